// The relay program's command line and clock, the same on every platform.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace relevo {

inline constexpr std::uint16_t kPuertoRelevo = 8000;

struct Opciones {
  std::string direccion = "127.0.0.1";
  double escala = 1.0, espera_ms = 500.0;
};

// The usage lines on the standard error stream; the exit status of bad arguments, 2.
int Uso();
// The options into `opciones`; an exit status when the program ends here instead: 0 after --help
// or --version (their text on the standard output), 2 after the usage lines. The address is
// checked by the caller, which parses it.
std::optional<int> LeerOpciones(int argc, char** argv, Opciones& opciones);
// Real seconds since the first call.
double Ahora();

}  // namespace relevo
