// Built when SDL2 is not available: no window ever reaches a screen.
#include "bindings/pantalla/pantalla.h"

namespace pantalla {

std::shared_ptr<Ventana> Abrir() {
  return nullptr;
}

std::shared_ptr<Ventana> Adoptar(void*) {
  return nullptr;
}

}  // namespace pantalla
