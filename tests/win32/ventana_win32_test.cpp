// The map view shown in a host's window: the buffer's pixels reach the window's client area,
// scaled to it, through the window system's device context. Needs a display (run under Xvfb).
#include <gtest/gtest.h>
#include <windows.h>

#include <rovimo/rovimo.h>

namespace {

HWND CrearVentana(int ancho, int alto) {
  WNDCLASSA clase{};
  clase.lpfnWndProc = DefWindowProcA;
  clase.hInstance = GetModuleHandleA(nullptr);
  clase.lpszClassName = "PruebaVista";
  RegisterClassA(&clase);
  RECT r{0, 0, ancho, alto};
  AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
  const HWND v = CreateWindowA("PruebaVista", "vista", WS_OVERLAPPEDWINDOW, 0, 0, r.right - r.left,
                               r.bottom - r.top, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  ShowWindow(v, SW_SHOW);
  UpdateWindow(v);
  return v;
}

void Bombear() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

COLORREF Color(HWND v, int x, int y) {
  const HDC dc = GetDC(v);
  const COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(v, dc);
  return c;
}

TEST(MapWindow, ShowsTheVisibleBufferScaledToTheClientArea) {
  // Twice the map's size: each map pixel covers 2 x 2 window pixels.
  const HWND v = CrearVentana(200, 100);
  ASSERT_NE(v, nullptr) << "no window: is there a display?";
  Bombear();
  int32_t app = 0, sys = 0, disp = 0, buf = 0;
  InicializarSystemaMIL(&app, &sys);
  NuevoMapaMIL(v, 50, 100, 10, sys, &disp, &buf);
  Bombear();
  EXPECT_EQ(Color(v, 10, 10), RGB(255, 255, 255)) << "the new map is white";
  // A dot at world (500, 250): map pixel (50, 25), window (100, 50); redrawn into the visible buffer.
  PosicionarRobotVirtual(200, 200, 0, 0, 0);
  PintarPuntoTrayectoria(500, 250);
  ActualizarVista(200, 200, 0, 0, 0);
  Bombear();
  EXPECT_NE(Color(v, 101, 51), RGB(255, 255, 255)) << "the trajectory dot shows";
  EXPECT_EQ(Color(v, 180, 10), RGB(255, 255, 255));
  CerrarMapaMIL(disp);
  CerrarSystemaMIL(app, sys, 0);
  DestroyWindow(v);
}

}  // namespace
