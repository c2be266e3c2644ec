// The window system's key state of the calling thread, as the window-system poll reads it.
#include <windows.h>

#include "bindings/input/interno.h"

namespace input::interno {

std::bitset<256> TeclasDelServidor() {
  EstadoTeclas estado{};
  if (!GetKeyboardState(estado.data())) return {};
  return TeclasDesdeVirtuales(estado);
}

}  // namespace input::interno
