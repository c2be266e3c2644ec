// Diagnostics go to the standard error stream here (the debugger output on Windows).
#include <cstdio>

#include "bindings/robot/interno.h"

namespace robot {

void Avisar(const std::string& texto) {
  std::fprintf(stderr, "%s\n", texto.c_str());
}

}  // namespace robot
