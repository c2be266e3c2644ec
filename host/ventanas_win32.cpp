// The host's windows on Windows: plain top-level windows that the control library paints into
// through their handles (HWND), pumped here. None is made where the window system refuses one.
#include <windows.h>

#include <cstdio>
#include <vector>

#include "host/ventanas.h"

namespace anfitrion {

namespace {

constexpr const char* kClase = "TrazeaDemoVentana";
bool cerrada = false;

LRESULT CALLBACK Procedimiento(HWND v, UINT mensaje, WPARAM w, LPARAM l) {
  if (mensaje == WM_CLOSE) {
    cerrada = true;
    return 0;
  }
  return DefWindowProcA(v, mensaje, w, l);
}

class VentanasWin32 : public Ventanas {
 public:
  ~VentanasWin32() override {
    for (HWND v : ventanas_) DestroyWindow(v);
  }
  void* Abrir(const std::string& titulo, int ancho, int alto) override {
    if (!registrada_) {
      WNDCLASSA clase{};
      clase.lpfnWndProc = Procedimiento;
      clase.hInstance = GetModuleHandleA(nullptr);
      clase.hCursor = LoadCursor(nullptr, IDC_ARROW);
      clase.lpszClassName = kClase;
      registrada_ = RegisterClassA(&clase) != 0;
      if (!registrada_) return nullptr;
    }
    // Small maps are shown twice as large, so that a person can follow the robot.
    const int zoom = ancho <= 640 && alto <= 480 ? 2 : 1;
    RECT r{0, 0, ancho * zoom, alto * zoom};
    const DWORD estilo = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    AdjustWindowRect(&r, estilo, FALSE);
    // Side by side, left to right, so that no window hides another.
    const HWND v = CreateWindowA(kClase, titulo.c_str(), estilo, izquierda_, 0, r.right - r.left,
                                 r.bottom - r.top, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (v == nullptr) {
      std::fprintf(stderr, "no window: error %lu\n", GetLastError());
      return nullptr;
    }
    ShowWindow(v, SW_SHOWNOACTIVATE);
    izquierda_ += r.right - r.left;
    ventanas_.push_back(v);
    return v;
  }
  bool Bombear() override {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    return !cerrada;
  }

 private:
  bool registrada_ = false;
  int izquierda_ = 0;
  std::vector<HWND> ventanas_;
};

}  // namespace

std::unique_ptr<Ventanas> CrearVentanas() {
  return std::make_unique<VentanasWin32>();
}

}  // namespace anfitrion
