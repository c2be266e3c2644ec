// A window on the display that shows a picture of packed pixels: the seam under the planner's
// debug window and the imaging layer's displays. One back-end is linked (SDL2 when it is
// available, the null one otherwise); a caller works the same with either, so nothing but the
// picture on the screen depends on it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace pantalla {

// ancho × alto words 0x00BBGGRR, rows top-down. `version` changes whenever the pixels do: a
// window repaints only a picture whose version it has not shown yet.
struct Imagen {
  int32_t ancho = 0, alto = 0;
  const uint32_t* pixeles = nullptr;
  uint64_t version = 0;
};

class Ventana {
 public:
  virtual ~Ventana() = default;
  // Shows the window with the picture at its own pixel size.
  virtual void Mostrar(const std::string& titulo, const Imagen& imagen) = 0;
  virtual void Ocultar() = 0;
  virtual void Minimizar() = 0;
  virtual void Restaurar() = 0;
  // Handles the window's pending events and repaints when the picture changed; cheap when called
  // often (it looks at the screen only every few milliseconds).
  virtual void Refrescar(const Imagen& imagen) = 0;
  // The client area in pixels, the picture at its top-left corner, where the back-end sizes its
  // own windows (Windows); the others keep the window fitting the picture.
  virtual void Redimensionar(int32_t /*ancho*/, int32_t /*alto*/) {}
};

// A window on the display, or null when there is none (no display, or the null back-end). On
// Windows it is a top-level window of the calling thread whose surface is a DIB section of the
// picture, handed out by the window's property kPropiedadLienzo (an HBITMAP) for a reader.
std::shared_ptr<Ventana> Abrir();
inline constexpr wchar_t kPropiedadLienzo[] = L"TrazeaLienzo";

// A window the host made and pumps (with SDL2 an SDL_Window*), painted through its renderer (its
// own, or one made for it): the picture is scaled to the window. Showing, hiding and events stay
// the host's; Refrescar only repaints a changed picture. Null for a null window or back-end.
std::shared_ptr<Ventana> Adoptar(void* ventana_del_anfitrion);

}  // namespace pantalla
