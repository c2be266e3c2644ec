#include <cstdio>
#include <string>

#include "control/depuracion.h"

namespace rovimo {

void Depurar(std::string_view linea) noexcept {
  // One write per line, so that lines from several threads do not interleave.
  try {
    std::string texto(linea);
    texto += '\n';
    std::fwrite(texto.data(), 1, texto.size(), stderr);
  } catch (...) {
  }
}

}  // namespace rovimo
