// The host's own windows on the display (the map view, the camera), made and pumped here; the
// control library paints into them. Without a display, or in a build without SDL2, no window is
// made and the handles are null, which the control library takes as "show nothing".
#pragma once

#include <memory>
#include <string>

namespace anfitrion {

class Ventanas {
 public:
  virtual ~Ventanas() = default;
  // A window of that size, as the handle the control library takes; null when there is none.
  virtual void* Abrir(const std::string& titulo, int ancho, int alto) = 0;
  // Handles pending events; false once the person closed a window.
  virtual bool Bombear() = 0;
};

// The display's windows when a display is there, else windows that are never made.
std::unique_ptr<Ventanas> CrearVentanas();

}  // namespace anfitrion
