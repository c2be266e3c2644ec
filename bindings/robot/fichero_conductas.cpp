// Behaviour files: one task a line, read whole before anything starts, so a file with a fault in
// it starts nothing.
//
//   # a comment; blank lines are skipped
//   <name> <behaviour> <priority> <weight> <interrupted> <parameters...>
//
// The name is one word or a text in double quotes; the behaviour is the name of its exported
// variable; then the three ints of sfStartBehavior and the behaviour's numbers. sfAttendAtPos takes
// the goal's global x and y (mm) and then its four ints; its goal point is created for it.
#include <charconv>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>

#include "interno.h"

namespace robot {
namespace {

struct Tarea {
  std::string nombre;
  TipoConducta tipo;
  int32_t enteros[3];
  double numeros[6];
};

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
std::string LeerLinea(std::string_view linea, Tarea* t) {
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
  static const char* const kEnteros[3] = {"priority", "weight", "interrupted flag"};
  for (int i = 0; i < 3; ++i)
    if (!Numero(l.Palabra(), &t->enteros[i])) return std::string("missing or bad ") + kEnteros[i];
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
}  // namespace robot

using namespace robot;

extern "C" int sfLoadEvalFile(const char* fichero) {
  const std::string nombre = fichero ? fichero : "";
  std::ifstream f(nombre, std::ios::binary);
  if (!f) {
    Avisar("robot: behaviour file \"" + nombre + "\" cannot be opened; nothing started");
    return -1;
  }
  std::vector<Tarea> tareas;
  std::string linea;
  for (int numero = 1; std::getline(f, linea); ++numero) {
    if (!linea.empty() && linea.back() == '\r') linea.pop_back();
    const size_t primero = linea.find_first_not_of(" \t");
    if (primero == std::string::npos || linea[primero] == '#') continue;
    Tarea t{};
    const std::string porque = LeerLinea(linea, &t);
    if (!porque.empty()) {
      Avisar("robot: " + nombre + ":" + std::to_string(numero) + ": " + porque + "; nothing started");
      return -1;
    }
    tareas.push_back(std::move(t));
  }
  if (f.bad()) {
    Avisar("robot: behaviour file \"" + nombre + "\" could not be read whole; nothing started");
    return -1;
  }
  Simulador& s = Sim();
  Guardia l(s.m);
  for (const Tarea& t : tareas) {
    if (t.tipo == TipoConducta::kIrAPunto) {
      const int32_t id = CrearPunto(s, t.numeros[0], t.numeros[1], 0.0);
      Punto& meta = s.puntos[id];
      meta.vigilado = true;
      ALocal(s.pose, meta.x, meta.y, &meta.lx, &meta.ly);
      IniciarProceso(s, t.tipo, t.nombre, t.enteros[0], t.enteros[1], t.enteros[2], t.numeros + 2, &meta, id);
    } else {
      IniciarProceso(s, t.tipo, t.nombre, t.enteros[0], t.enteros[1], t.enteros[2], t.numeros, nullptr);
    }
  }
  return static_cast<int>(tareas.size());
}
