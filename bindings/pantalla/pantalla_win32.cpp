// The Windows back-end: a host's window (an HWND) painted through its device context, the picture
// scaled to the window's client area. The build makes no windows of its own (the planner's debug
// window stays off-screen), so Abrir gives none.
#include <windows.h>

#include <vector>

#include "bindings/pantalla/pantalla.h"

namespace pantalla {

namespace {

class VentanaAdoptada final : public Ventana {
 public:
  explicit VentanaAdoptada(HWND ventana) : ventana_(ventana) {}

  // Showing, hiding and the window's events stay the host's.
  void Mostrar(const std::string&, const Imagen& imagen) override { Refrescar(imagen); }
  void Ocultar() override {}
  void Minimizar() override {}
  void Restaurar() override {}

  void Refrescar(const Imagen& imagen) override {
    if (imagen.pixeles == nullptr || imagen.ancho <= 0 || imagen.alto <= 0) return;
    if (pintada_ && imagen.version == version_) return;
    if (!IsWindow(ventana_)) return;
    // Words 0x00BBGGRR to the device-independent bitmap's 0x00RRGGBB.
    const size_t n = static_cast<size_t>(imagen.ancho) * static_cast<size_t>(imagen.alto);
    dib_.resize(n);
    for (size_t i = 0; i < n; ++i) {
      const uint32_t p = imagen.pixeles[i];
      dib_[i] = (p & 0xFF) << 16 | (p & 0xFF00) | (p >> 16 & 0xFF);
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = imagen.ancho;
    info.bmiHeader.biHeight = -imagen.alto;  // rows top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    RECT area{};
    GetClientRect(ventana_, &area);
    const HDC dc = GetDC(ventana_);
    if (dc == nullptr) return;
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, 0, 0, area.right - area.left, area.bottom - area.top, 0, 0, imagen.ancho, imagen.alto,
                  dib_.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    ReleaseDC(ventana_, dc);
    pintada_ = true;
    version_ = imagen.version;
  }

 private:
  HWND ventana_;
  bool pintada_ = false;
  uint64_t version_ = 0;
  std::vector<uint32_t> dib_;
};

}  // namespace

std::shared_ptr<Ventana> Abrir() {
  return nullptr;
}

std::shared_ptr<Ventana> Adoptar(void* ventana_del_anfitrion) {
  if (ventana_del_anfitrion == nullptr) return nullptr;
  return std::make_shared<VentanaAdoptada>(static_cast<HWND>(ventana_del_anfitrion));
}

}  // namespace pantalla
