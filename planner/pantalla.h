// The on-screen seam of the debug window: a real window on a display, or nothing. One back-end is
// linked (SDL2 when it is available, the null one otherwise); the canvas works the same with
// either, so nothing but the picture on the screen depends on it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace trazea {

class Lienzo;

class Pantalla {
 public:
  virtual ~Pantalla() = default;
  // Shows the window with the canvas at its own pixel size.
  virtual void Mostrar(const std::string& titulo, const Lienzo& lienzo) = 0;
  virtual void Ocultar() = 0;
  virtual void Minimizar() = 0;
  virtual void Restaurar() = 0;
  // Handles the window's pending events and repaints when the canvas changed; cheap when called
  // often (it looks at the screen only every few milliseconds).
  virtual void Refrescar(const Lienzo& lienzo) = 0;
};

// A window on the display, or null when there is none (no display, or the null back-end).
std::shared_ptr<Pantalla> AbrirPantalla();

}  // namespace trazea
