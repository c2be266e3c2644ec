// Diagnostics go to the debugger output here (the standard error stream on Linux).
#include <windows.h>

#include "bindings/robot/interno.h"

namespace robot {

void Avisar(const std::string& texto) {
  OutputDebugStringA((texto + "\n").c_str());
}

}  // namespace robot
