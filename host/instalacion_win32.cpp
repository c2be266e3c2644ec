// The running program's file on Windows, from its module's file name.
#include <windows.h>

#include "host/instalacion.h"

namespace anfitrion {

std::string ProgramaEnMarcha() {
  char programa[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameA(nullptr, programa, MAX_PATH);
  return n > 0 && n < MAX_PATH ? std::string(programa, n) : std::string();
}

}  // namespace anfitrion
