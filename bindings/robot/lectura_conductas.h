// The behaviour file's text read into tasks, apart from reading the file and from starting
// anything: text in, every task or the first fault out. Internal to the robot layer (a fuzz target
// and the file loader share it).
//
//   # a comment; blank lines are skipped
//   <name> <behaviour> <priority> <weight> <interrupted> <parameters...>
//
// The name is one word or a text in double quotes; the behaviour is the name of its exported
// variable; then the three ints of sfStartBehavior and the behaviour's numbers. sfAttendAtPos takes
// the goal's global x and y (mm) and then its four ints.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace robot {

enum class TipoConducta { kVelocidadConstante, kApartarse, kEvitarChoque, kParar, kIrAPunto };

// Behaviour parameters as the behaviour file gives them (attend: x, y, then its four ints).
int32_t ParametrosDeArchivo(TipoConducta tipo);

struct TareaLeida {
  std::string nombre;
  TipoConducta tipo = TipoConducta::kParar;
  int32_t prioridad = 0, peso = 0, interrumpido = 0;
  double numeros[6] = {0, 0, 0, 0, 0, 0};  // finite; the attend behaviour's last four are whole
};

struct LecturaConductas {
  std::vector<TareaLeida> tareas;  // every task, in file order, when the text reads whole
  int32_t linea = 0;               // else the line of the first fault (from 1) ...
  std::string porque;              // ... and why; empty when the text reads whole
  bool Valida() const { return porque.empty(); }
};

LecturaConductas AnalizarConductas(std::string_view texto);

}  // namespace robot
