// The pan-tilt relay program as a child process of the host, on a loopback address of its own.
#pragma once

#include <random>
#include <string>

namespace anfitrion {

// The same on every platform (relevo.cpp): an address of 127.0.0.0/8 for the relay, none of its
// last three parts 0 or 255; and whether the relay's log starts with its listening line (a taken
// address ends it with status 3 instead).
std::string DireccionAlAzar(std::mt19937& azar);
bool RelevoEscucha(const std::string& registro);

class ProgramaRelevo {
 public:
  ProgramaRelevo() = default;
  ProgramaRelevo(const ProgramaRelevo&) = delete;
  ProgramaRelevo& operator=(const ProgramaRelevo&) = delete;
  ~ProgramaRelevo() { Parar(); }

  // Starts `programa` on a free address of 127.0.0.0/8, its unit's time `escala` times real time,
  // its output into `registro`; true once it listens. False, with the reason, when it cannot be
  // started or never listens.
  bool Arrancar(const std::string& programa, const std::string& registro, double escala, std::string& error);
  // Ends the child by its pid and waits for it; nothing when none runs.
  void Parar();
  const std::string& Direccion() const { return direccion_; }
  int Pid() const { return pid_; }

 private:
  int pid_ = -1;
  std::string direccion_;
};

}  // namespace anfitrion
