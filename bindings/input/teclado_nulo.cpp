// Built without the X client library: no key is ever down.
#include "bindings/input/interno.h"

namespace input::interno {

std::bitset<256> TeclasDelServidor() {
  return {};
}

}  // namespace input::interno
