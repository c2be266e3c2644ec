// The behaviour file's parse on any text: it reads whole or names the line of its first fault, and
// whatever it reads whole writes back as a file that reads to the same tasks.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bindings/robot/lectura_conductas.h"

namespace {

const char* Nombre(robot::TipoConducta tipo) {
  switch (tipo) {
    case robot::TipoConducta::kVelocidadConstante:
      return "sfConstantVelocity";
    case robot::TipoConducta::kApartarse:
      return "sfKeepOff";
    case robot::TipoConducta::kEvitarChoque:
      return "sfAvoidCollision";
    case robot::TipoConducta::kParar:
      return "sfStop";
    case robot::TipoConducta::kIrAPunto:
      return "sfAttendAtPos";
  }
  std::abort();
}

// One task as a line of the file, or nothing when its name has no written form (a quote in it).
bool Escribir(const robot::TareaLeida& t, std::string& texto) {
  if (t.nombre.find('"') != std::string::npos) return false;
  texto += '"' + t.nombre + "\" " + Nombre(t.tipo);
  char numero[64];
  std::snprintf(numero, sizeof numero, " %d %d %d", t.prioridad, t.peso, t.interrumpido);
  texto += numero;
  const int32_t n = robot::ParametrosDeArchivo(t.tipo);
  for (int32_t k = 0; k < n; ++k) {
    std::snprintf(numero, sizeof numero, " %.17g", t.numeros[k]);
    texto += numero;
  }
  texto += '\n';
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t n) {
  const std::string_view texto(reinterpret_cast<const char*>(datos), n);
  const robot::LecturaConductas lectura = robot::AnalizarConductas(texto);
  if (!lectura.Valida()) {
    if (lectura.linea < 1 || !lectura.tareas.empty())
      std::abort();  // a fault names its line and starts nothing
    return 0;
  }
  std::string otra;
  for (const robot::TareaLeida& t : lectura.tareas) {
    if (t.nombre.empty()) std::abort();
    for (const double v : t.numeros)
      if (!std::isfinite(v)) std::abort();
    if (!Escribir(t, otra)) return 0;
  }
  const robot::LecturaConductas de_nuevo = robot::AnalizarConductas(otra);
  if (!de_nuevo.Valida() || de_nuevo.tareas.size() != lectura.tareas.size()) std::abort();
  for (size_t i = 0; i < lectura.tareas.size(); ++i) {
    const robot::TareaLeida &a = lectura.tareas[i], &b = de_nuevo.tareas[i];
    if (a.nombre != b.nombre || a.tipo != b.tipo || a.prioridad != b.prioridad || a.peso != b.peso ||
        a.interrumpido != b.interrumpido)
      std::abort();
    for (int k = 0; k < 6; ++k)
      if (a.numeros[k] != b.numeros[k]) std::abort();
  }
  return 0;
}
