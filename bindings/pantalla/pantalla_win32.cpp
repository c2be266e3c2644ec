// The Windows back-end: a host's window (an HWND) painted through its device context, the picture
// scaled to the window's client area; and a window of our own (the planner's debug window), whose
// surface is a DIB section that holds the picture at its pixel size at the client area's top-left
// corner, painted from there on WM_PAINT.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "bindings/pantalla/pantalla.h"

namespace pantalla {

namespace {

// Words 0x00BBGGRR to a device-independent bitmap's 0x00RRGGBB.
uint32_t ADib(uint32_t p) {
  return (p & 0xFF) << 16 | (p & 0xFF00) | (p >> 16 & 0xFF);
}

constexpr wchar_t kClase[] = L"TrazeaVentana";
constexpr ULONGLONG kMsEntreMiradas = 10;

HINSTANCE Modulo();

class VentanaPropia final : public Ventana {
 public:
  static std::shared_ptr<VentanaPropia> Crear() {
    if (!Registrar()) return nullptr;
    auto v = std::shared_ptr<VentanaPropia>(new VentanaPropia);
    v->ventana_ = CreateWindowExW(0, kClase, L"", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 400, 300,
                                  nullptr, nullptr, Modulo(), nullptr);
    if (v->ventana_ == nullptr) return nullptr;
    SetWindowLongPtrW(v->ventana_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(v.get()));
    return v;
  }
  ~VentanaPropia() override {
    // Only its own thread may destroy it; at the process's end the system takes it anyway.
    if (ventana_ != nullptr && IsWindow(ventana_) &&
        GetWindowThreadProcessId(ventana_, nullptr) == GetCurrentThreadId()) {
      RemovePropW(ventana_, kPropiedadLienzo);
      SetWindowLongPtrW(ventana_, GWLP_USERDATA, 0);
      DestroyWindow(ventana_);
    }
    if (dc_ != nullptr) DeleteDC(dc_);
    if (dib_ != nullptr) DeleteObject(dib_);
  }

  // Shown without taking the focus and without waiting for anything.
  void Mostrar(const std::string& titulo, const Imagen& imagen) override {
    SetWindowTextA(ventana_, titulo.c_str());
    Copiar(imagen);
    if (!IsWindowVisible(ventana_)) ShowWindow(ventana_, SW_SHOWNOACTIVATE);
    Atender();
  }
  void Ocultar() override {
    // Some window systems wait for the screen on every hide: none when there is nothing to hide.
    if (!IsWindowVisible(ventana_)) return;
    ShowWindow(ventana_, SW_HIDE);
    Atender();
  }
  void Minimizar() override {
    ShowWindow(ventana_, SW_SHOWMINNOACTIVE);
    Atender();
  }
  void Restaurar() override {
    if (IsIconic(ventana_)) ShowWindow(ventana_, SW_SHOWNOACTIVATE);
    Atender();
  }
  void Redimensionar(int32_t ancho, int32_t alto) override {
    RECT r{0, 0, ancho, alto};
    AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongW(ventana_, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongW(ventana_, GWL_EXSTYLE)));
    SetWindowPos(ventana_, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Atender();
  }
  void Refrescar(const Imagen& imagen) override {
    const ULONGLONG ahora = GetTickCount64();
    if (ahora - mirada_ < kMsEntreMiradas) return;
    mirada_ = ahora;
    Copiar(imagen);
    Atender();
  }

 private:
  VentanaPropia() = default;

  static bool Registrar() {
    WNDCLASSW clase{};
    clase.lpfnWndProc = Procedimiento;
    clase.hInstance = Modulo();
    clase.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    clase.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    clase.lpszClassName = kClase;
    return RegisterClassW(&clase) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }

  static LRESULT CALLBACK Procedimiento(HWND v, UINT mensaje, WPARAM w, LPARAM l) {
    auto* propia = reinterpret_cast<VentanaPropia*>(GetWindowLongPtrW(v, GWLP_USERDATA));
    if (propia != nullptr) {
      if (mensaje == WM_PAINT) {
        propia->Pintar();
        return 0;
      }
      // The planner never closes its window: closing it hides it.
      if (mensaje == WM_CLOSE) {
        ShowWindow(v, SW_HIDE);
        return 0;
      }
    }
    return DefWindowProcW(v, mensaje, w, l);
  }

  // The picture into the DIB section, made again when its size changed.
  void Copiar(const Imagen& imagen) {
    if (imagen.pixeles == nullptr || imagen.ancho <= 0 || imagen.alto <= 0) return;
    if (dib_ != nullptr && imagen.version == version_) return;
    if (dib_ == nullptr || imagen.ancho != ancho_ || imagen.alto != alto_) {
      BITMAPINFO info{};
      info.bmiHeader.biSize = sizeof info.bmiHeader;
      info.bmiHeader.biWidth = imagen.ancho;
      info.bmiHeader.biHeight = -imagen.alto;  // rows top-down, as the picture's
      info.bmiHeader.biPlanes = 1;
      info.bmiHeader.biBitCount = 32;
      info.bmiHeader.biCompression = BI_RGB;
      void* bits = nullptr;
      const HBITMAP nuevo = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
      if (nuevo == nullptr) return;
      if (dc_ == nullptr) dc_ = CreateCompatibleDC(nullptr);
      SelectObject(dc_, nuevo);
      if (dib_ != nullptr) DeleteObject(dib_);
      dib_ = nuevo;
      bits_ = static_cast<uint32_t*>(bits);
      ancho_ = imagen.ancho;
      alto_ = imagen.alto;
      SetPropW(ventana_, kPropiedadLienzo, dib_);
    }
    GdiFlush();
    const size_t n = static_cast<size_t>(ancho_) * static_cast<size_t>(alto_);
    for (size_t i = 0; i < n; ++i) bits_[i] = ADib(imagen.pixeles[i]);
    version_ = imagen.version;
    InvalidateRect(ventana_, nullptr, FALSE);
  }

  void Pintar() {
    PAINTSTRUCT ps;
    const HDC dc = BeginPaint(ventana_, &ps);
    RECT area{};
    GetClientRect(ventana_, &area);
    if (dib_ != nullptr) BitBlt(dc, 0, 0, ancho_, alto_, dc_, 0, 0, SRCCOPY);
    // What the picture does not cover.
    const HBRUSH fondo = GetSysColorBrush(COLOR_BTNFACE);
    const RECT derecha{ancho_, 0, area.right, area.bottom}, abajo{0, alto_, ancho_, area.bottom};
    if (derecha.left < derecha.right) FillRect(dc, &derecha, fondo);
    if (abajo.top < abajo.bottom) FillRect(dc, &abajo, fondo);
    EndPaint(ventana_, &ps);
  }

  // The window's own pending messages (a host's loop would dispatch them too).
  void Atender() {
    MSG m;
    while (PeekMessageW(&m, ventana_, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
  }

  HWND ventana_ = nullptr;
  HDC dc_ = nullptr;
  HBITMAP dib_ = nullptr;
  uint32_t* bits_ = nullptr;
  int32_t ancho_ = 0, alto_ = 0;
  uint64_t version_ = 0;
  ULONGLONG mirada_ = 0;
};

HINSTANCE Modulo() {
  HMODULE m = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&Modulo), &m);
  return m;
}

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
    const size_t n = static_cast<size_t>(imagen.ancho) * static_cast<size_t>(imagen.alto);
    dib_.resize(n);
    for (size_t i = 0; i < n; ++i) dib_[i] = ADib(imagen.pixeles[i]);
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
  return VentanaPropia::Crear();
}

std::shared_ptr<Ventana> Adoptar(void* ventana_del_anfitrion) {
  if (ventana_del_anfitrion == nullptr) return nullptr;
  return std::make_shared<VentanaAdoptada>(static_cast<HWND>(ventana_del_anfitrion));
}

}  // namespace pantalla
