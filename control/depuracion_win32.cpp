// The debugger output on Windows, one string per line. The texts come in the Windows Latin-1 code
// page ("¡" as the byte A1), as the debugger reads them.
#include <windows.h>

#include <string>

#include "control/depuracion.h"

namespace rovimo {

void Depurar(std::string_view linea) noexcept {
  try {
    OutputDebugStringA((std::string(linea) + '\n').c_str());
  } catch (...) {
  }
}

}  // namespace rovimo
