// Reading a behaviour file's text into tasks; nothing here starts anything.
#include "bindings/robot/lectura_conductas.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <type_traits>

namespace robot {
namespace {

struct Lector {
  std::string_view resto;

  void Espacios() {
    while (!resto.empty() && (resto.front() == ' ' || resto.front() == '\t')) resto.remove_prefix(1);
  }
  bool Fin() {
    Espacios();
    return resto.empty();
  }
  std::string_view Palabra() {
    Espacios();
    size_t n = 0;
    while (n < resto.size() && resto[n] != ' ' && resto[n] != '\t') ++n;
    const std::string_view p = resto.substr(0, n);
    resto.remove_prefix(n);
    return p;
  }
};

std::optional<TipoConducta> TipoDe(std::string_view palabra) {
  if (palabra == "sfConstantVelocity") return TipoConducta::kVelocidadConstante;
  if (palabra == "sfKeepOff") return TipoConducta::kApartarse;
  if (palabra == "sfAvoidCollision") return TipoConducta::kEvitarChoque;
  if (palabra == "sfStop") return TipoConducta::kParar;
  if (palabra == "sfAttendAtPos") return TipoConducta::kIrAPunto;
  return std::nullopt;
}

template <class T>
bool Numero(std::string_view palabra, T* valor) {
  if (palabra.empty()) return false;
  const char* fin = palabra.data() + palabra.size();
  const auto r = std::from_chars(palabra.data(), fin, *valor);
  if constexpr (std::is_floating_point_v<T>)
    if (!std::isfinite(*valor)) return false;
  return r.ec == std::errc{} && r.ptr == fin;
}

// One line into a task; an empty text for success, else why not.
std::string LeerLinea(std::string_view linea, TareaLeida* t) {
  Lector l{linea};
  l.Espacios();
  if (!l.resto.empty() && l.resto.front() == '"') {
    const size_t cierre = l.resto.find('"', 1);
    if (cierre == std::string_view::npos) return "the name's closing quote is missing";
    t->nombre = std::string(l.resto.substr(1, cierre - 1));
    l.resto.remove_prefix(cierre + 1);
  } else {
    t->nombre = std::string(l.Palabra());
  }
  if (t->nombre.empty()) return "empty task name";
  const std::string_view palabra = l.Palabra();
  const auto tipo = TipoDe(palabra);
  if (!tipo) return "unknown behaviour \"" + std::string(palabra) + "\"";
  t->tipo = *tipo;
  int32_t* const enteros[3] = {&t->prioridad, &t->peso, &t->interrumpido};
  static const char* const kEnteros[3] = {"priority", "weight", "interrupted flag"};
  for (int i = 0; i < 3; ++i)
    if (!Numero(l.Palabra(), enteros[i])) return std::string("missing or bad ") + kEnteros[i];
  const int32_t n = ParametrosDeArchivo(t->tipo);
  for (int32_t i = 0; i < n; ++i) {
    const std::string_view p = l.Palabra();
    // The attend behaviour's last four numbers are ints, as sfStartBehavior takes them.
    if (t->tipo == TipoConducta::kIrAPunto && i >= 2) {
      int32_t entero;
      if (!Numero(p, &entero)) return "parameter " + std::to_string(i + 1) + " is not an integer";
      t->numeros[i] = entero;
    } else if (!Numero(p, &t->numeros[i])) {
      return "parameter " + std::to_string(i + 1) + " of " + std::to_string(n) +
             " is missing or not a number";
    }
  }
  if (!l.Fin()) return "more than " + std::to_string(n) + " parameters";
  return {};
}

}  // namespace

int32_t ParametrosDeArchivo(TipoConducta tipo) {
  switch (tipo) {
    case TipoConducta::kVelocidadConstante:
      return 1;
    case TipoConducta::kApartarse:
      return 2;
    case TipoConducta::kEvitarChoque:
      return 4;
    case TipoConducta::kParar:
      return 0;
    case TipoConducta::kIrAPunto:
      return 6;
  }
  return 0;
}

LecturaConductas AnalizarConductas(std::string_view texto) {
  LecturaConductas r;
  for (int32_t numero = 1; !texto.empty(); ++numero) {
    const size_t fin = texto.find('\n');
    std::string_view linea = texto.substr(0, fin);
    texto.remove_prefix(fin == std::string_view::npos ? texto.size() : fin + 1);
    if (!linea.empty() && linea.back() == '\r') linea.remove_suffix(1);
    const size_t primero = linea.find_first_not_of(" \t");
    if (primero == std::string_view::npos || linea[primero] == '#') continue;
    TareaLeida t;
    std::string porque = LeerLinea(linea, &t);
    if (!porque.empty()) {
      r.tareas.clear();
      r.linea = numero;
      r.porque = std::move(porque);
      return r;
    }
    r.tareas.push_back(std::move(t));
  }
  return r;
}
}  // namespace robot
