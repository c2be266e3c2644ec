// Built when SDL2 is not available: the debug window never reaches a screen.
#include "pantalla.h"

namespace trazea {

std::shared_ptr<Pantalla> AbrirPantalla() {
  return nullptr;
}

}  // namespace trazea
