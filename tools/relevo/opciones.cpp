#include "tools/relevo/opciones.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace relevo {

namespace {

bool LeerNumero(const char* texto, double& v) {
  char* fin = nullptr;
  errno = 0;
  v = std::strtod(texto, &fin);
  return errno == 0 && fin != texto && *fin == '\0' && std::isfinite(v) && v > 0;
}

constexpr const char* kUso = "usage: relevo_pantilt [ADDRESS] [--escala N] [--espera MS]\n";

int Ayuda() {
  std::fputs(kUso, stdout);
  std::fputs(R"(
Plays the pan-tilt relay and its unit on TCP port 8000 of ADDRESS, a dotted-decimal IPv4 address of
this machine (127.0.0.1 by default; any of 127.0.0.0/8 lets several run at once). It serves one
connection at a time and runs until it is ended; every frame, reply and unit command goes to the
standard output, one line each.

  --escala N    the unit's time runs N times faster than real time (1)
  --espera MS   how long a byte request waits for the unit before the relay answers "-1" (500)
  --help        this text
  --version     the program's version

Exit status: 2 bad arguments; 3 the address cannot be listened on (taken, or not this machine's).
)",
             stdout);
  return 0;
}

}  // namespace

int Uso() {
  std::fputs(kUso, stderr);
  std::fputs("(relevo_pantilt --help tells more)\n", stderr);
  return 2;
}

std::optional<int> LeerOpciones(int argc, char** argv, Opciones& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      return Ayuda();
    } else if (a == "--version") {
      std::printf("relevo_pantilt %s\n", TRAZEA_VERSION);
      return 0;
    } else if ((a == "--escala" || a == "--espera") && i + 1 < argc) {
      if (!LeerNumero(argv[++i], a == "--escala" ? o.escala : o.espera_ms)) return Uso();
    } else if (a.starts_with("-")) {
      return Uso();
    } else {
      o.direccion = argv[i];
    }
  }
  return std::nullopt;
}

double Ahora() {
  static const auto inicio = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
}

}  // namespace relevo
