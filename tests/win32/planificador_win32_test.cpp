// The planner's window-system side on Windows: its timer is a Win32 timer of the thread that armed
// it, whose tick comes as a message through the pump (or the host's own message loop); its debug
// window is a top-level window whose surface, a DIB section, holds the canvas (needs a display:
// run under Xvfb).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <new>
#include <numbers>
#include <string>
#include <vector>

#include "bindings/pantalla/pantalla.h"
#include "planner/interno.h"
#include "tests/comun/planificador.h"
#include "tests/win32/ventana_del_hilo.h"
#include <imaging/imaging.h>
#include <trazea/trazea.h>

namespace {

using Temporizador = prueba::Planificador;

// Pumps for `ms` milliseconds or until `final` is set; whether it was.
bool Bombear(const trazea::Velmor& v, DWORD ms) {
  const ULONGLONG fin = GetTickCount64() + ms;
  while (!v.final && GetTickCount64() < fin) {
    trazea::BombearEventos();
    Sleep(0);
  }
  return v.final;
}

TEST_F(Temporizador, TicksThroughThePumpOnceItsIntervalHasPassedAndAgainAfterIt) {
  trazea::Velmor v;
  trazea::Temporizador& t = trazea::Ventana().temporizador;
  t.Habilitar(&v, 300);
  EXPECT_TRUE(t.delSistema);
  EXPECT_FALSE(Bombear(v, 100));  // a third of the interval: no tick yet
  EXPECT_TRUE(Bombear(v, 10000));
  v.final = false;
  EXPECT_FALSE(Bombear(v, 50));  // the next interval starts at the tick
  EXPECT_TRUE(Bombear(v, 10000));
  t.Deshabilitar();
  v.final = false;
  EXPECT_FALSE(Bombear(v, 900));
}

// The tick is a message of the thread's queue: without a pump nothing happens however long the
// interval has passed; the host's own message loop dispatches it as the pump does.
TEST_F(Temporizador, TheTickIsAMessageThatAnyLoopOfTheThreadDispatches) {
  trazea::Velmor v;
  trazea::Temporizador& t = trazea::Ventana().temporizador;
  t.Habilitar(&v, 50);
  Sleep(200);
  EXPECT_FALSE(v.final);
  MSG m;
  const ULONGLONG fin = GetTickCount64() + 10000;
  while (!v.final && GetTickCount64() < fin) {
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    Sleep(1);
  }
  EXPECT_TRUE(v.final);
  // Disabled, a tick already due is dropped with it.
  v.final = false;
  Sleep(200);
  t.Deshabilitar();
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  trazea::BombearEventos();
  EXPECT_FALSE(v.final);
}

// What never ticks on the clock never arms a system timer either; a hand-driven clock keeps the
// timer on its readings.
TEST_F(Temporizador, NoIntervalNoTargetOrAHandClockArmNoSystemTimer) {
  trazea::Velmor v;
  trazea::Temporizador& t = trazea::Ventana().temporizador;
  for (int32_t intervalo : {0, -5}) {
    t.Habilitar(&v, intervalo);
    EXPECT_FALSE(t.delSistema) << intervalo;
    EXPECT_FALSE(Bombear(v, 100)) << intervalo;
  }
  t.Habilitar(nullptr, 10);
  Sleep(50);
  trazea::BombearEventos();  // must not touch any object
  int64_t reloj = 1000;
  trazea::InstalarReloj([&reloj] { return reloj; });
  t.Habilitar(&v, 100);
  EXPECT_FALSE(t.delSistema);
  Sleep(150);
  trazea::BombearEventos();
  EXPECT_FALSE(v.final);
  reloj = 1100;
  trazea::BombearEventos();
  EXPECT_TRUE(v.final);
}

// A search that ended with a fault leaves the timer on, aimed at its object; once the host has
// destroyed that object, the tick's message must not write into it.
TEST_F(Temporizador, TimerLeftOnByAFaultedSearchNeverReachesADestroyedObject) {
  alignas(trazea::Velmor) unsigned char sitio[sizeof(trazea::Velmor)];
  auto* v = new (sitio) trazea::Velmor;
  ASSERT_EQ(prueba::BusquedaQueFalla(*v, 50), 9);
  EXPECT_TRUE(trazea::Ventana().temporizador.delSistema);
  v->~Velmor();
  std::memset(sitio, 0, sizeof sitio);
  Sleep(150);
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  trazea::BombearEventos();
  for (unsigned char byte : sitio) ASSERT_EQ(byte, 0);
}

// ---- The debug window ------------------------------------------------------------------------------

class VentanaDepuracion : public prueba::Planificador {
 protected:
  VentanaDepuracion() { trazea::PermitirPantalla(true); }
  ~VentanaDepuracion() override {
    if (trazea::Estado().buffer) trazea::Ventana().Ocultar();
  }

  // A white map of the given size with a black block at its top-left corner, as the canvas.
  static void Cargar(int ancho, int alto) {
    imaging::Imagen img;
    img.ancho = ancho;
    img.alto = alto;
    img.rgb.assign(static_cast<size_t>(ancho) * alto * 3, static_cast<char>(255));
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x)
        for (int c = 0; c < 3; ++c) img.rgb[(static_cast<size_t>(y) * ancho + x) * 3 + c] = 0;
    char carpeta[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, carpeta);
    const std::string ruta = std::string(carpeta) + "trazea-ventana.bmp";
    ASSERT_TRUE(imaging::GuardarBmp(ruta, img));
    trazea::Ventana().mapa.CargarImagen(ruta);
  }
  // The window's repaint comes at the pump's next look.
  static void Refrescar() {
    Sleep(20);
    trazea::Ventana().Refrescar();
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  }
  // This thread's debug window (other test programs may show theirs at the same time).
  static HWND Buscar() { return VentanaDelHilo(L"Debug Window"); }

  // The canvas's pixels as COLORREF (0x00BBGGRR too).
  static std::vector<uint32_t> Lienzo() {
    const auto& p = trazea::Ventana().mapa.Pixeles();
    return {p.begin(), p.end()};
  }
  // The DIB section the window paints from, read back (GetDIBits, rows top-down) as 0x00BBGGRR.
  static std::vector<uint32_t> Dib(HWND v) {
    const auto dib = static_cast<HBITMAP>(GetPropW(v, pantalla::kPropiedadLienzo));
    BITMAP bm{};
    if (dib == nullptr || GetObjectW(dib, sizeof bm, &bm) == 0) return {};
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = bm.bmWidth;
    info.bmiHeader.biHeight = -bm.bmHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    std::vector<uint32_t> r(static_cast<size_t>(bm.bmWidth) * bm.bmHeight);
    const HDC dc = GetDC(nullptr);
    const int filas = GetDIBits(dc, dib, 0, static_cast<UINT>(bm.bmHeight), r.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    if (filas != bm.bmHeight) return {};
    for (uint32_t& p : r) p = Bgr(p) & 0xFFFFFF;
    return r;
  }
  // The client area's top-left ancho × alto pixels as the screen shows them, 0x00BBGGRR.
  static std::vector<uint32_t> Pantalla(HWND v, int ancho, int alto) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = ancho;
    info.bmiHeader.biHeight = -alto;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    const HBITMAP copia = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HDC memoria = CreateCompatibleDC(nullptr);
    SelectObject(memoria, copia);
    const HDC dc = GetDC(v);
    BitBlt(memoria, 0, 0, ancho, alto, dc, 0, 0, SRCCOPY);
    ReleaseDC(v, dc);
    GdiFlush();
    std::vector<uint32_t> r;
    for (int i = 0; i < ancho * alto; ++i) r.push_back(Bgr(static_cast<const uint32_t*>(bits)[i]) & 0xFFFFFF);
    DeleteDC(memoria);
    DeleteObject(copia);
    return r;
  }
  static uint32_t Bgr(uint32_t rgb) { return (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF); }
};

// The figures of the canvas reach the window's DIB section and the screen pixel for pixel, and a
// later paint follows at the next look.
TEST_F(VentanaDepuracion, ShowsTheCanvasThroughItsDibSection) {
  Cargar(48, 36);
  trazea::Lienzo& l = trazea::Ventana().mapa;
  l.PintarPunto(3.5, 4.2, trazea::kMagenta);
  l.Linea(1, 1, 40, 30, trazea::kVerde);
  l.estiloRelleno = 0;
  l.colorRelleno = trazea::kRojo;
  l.Circulo(20, 18, 7, trazea::kAzul);
  l.estiloRelleno = 1;
  l.Circulo(36, 10, 5, trazea::kNegro);
  l.Arco(12, 26, 8, trazea::kMagenta, 0.3, std::numbers::pi * 1.3);
  trazea::Ventana().Mostrar();
  Refrescar();
  const HWND v = Buscar();
  ASSERT_NE(v, nullptr) << "no window: is there a display?";
  EXPECT_TRUE(IsWindowVisible(v));
  const std::vector<uint32_t> lienzo = Lienzo();
  EXPECT_EQ(Dib(v), lienzo);
  EXPECT_EQ(Pantalla(v, 48, 36), lienzo);
  // Colours the figures left where the canvas says.
  EXPECT_EQ(lienzo[4 * 48 + 3], static_cast<uint32_t>(trazea::kMagenta));
  EXPECT_EQ(lienzo[18 * 48 + 20], static_cast<uint32_t>(trazea::kRojo));  // the solid disc's fill

  l.PintarPunto(47, 35, trazea::kAzul);
  Refrescar();
  EXPECT_EQ(Dib(v), Lienzo());
  EXPECT_EQ(Pantalla(v, 48, 36)[35 * 48 + 47], static_cast<uint32_t>(trazea::kAzul));
}

// Shown without blocking, hidden, minimised and restored, its client area set from the size in
// twips; closing it only hides it, as the planner never closes its window.
TEST_F(VentanaDepuracion, IsShownHiddenMinimisedRestoredAndResized) {
  Cargar(200, 160);
  trazea::VentanaDepuracion& w = trazea::Ventana();
  w.Mostrar();
  const HWND v = Buscar();
  ASSERT_NE(v, nullptr) << "no window: is there a display?";
  EXPECT_TRUE(IsWindowVisible(v));
  const struct {
    int32_t anchoTw, altoTw;
    LONG ancho, alto;
  } tamanos[] = {{200 * 15 + 70, 160 * 15 + 300, 204, 180}, {5565, 4260, 371, 284}, {9000, 3000, 600, 200}};
  for (const auto& t : tamanos) {
    w.FijarTamano(t.anchoTw, t.altoTw);
    RECT area{};
    GetClientRect(v, &area);
    EXPECT_EQ(area.right - area.left, t.ancho) << t.anchoTw;
    EXPECT_EQ(area.bottom - area.top, t.alto) << t.altoTw;
  }
  w.FijarEstado(trazea::EstadoVentana::Minimizada);
  EXPECT_TRUE(IsIconic(v));
  w.FijarEstado(trazea::EstadoVentana::Normal);
  EXPECT_FALSE(IsIconic(v));
  EXPECT_TRUE(IsWindowVisible(v));
  w.Ocultar();
  EXPECT_FALSE(IsWindowVisible(v));
  w.Mostrar();
  EXPECT_TRUE(IsWindowVisible(v));
  EXPECT_EQ(Buscar(), v);  // the same window again
  SendMessageW(v, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(v));
  EXPECT_FALSE(IsWindowVisible(v));
  // Minimised while hidden, it comes up minimised when shown.
  w.FijarEstado(trazea::EstadoVentana::Minimizada);
  w.Mostrar();
  EXPECT_TRUE(IsIconic(v));
  w.FijarEstado(trazea::EstadoVentana::Normal);
  EXPECT_FALSE(IsIconic(v));
}

// Splines minimises the window once it has its samples.
TEST_F(VentanaDepuracion, SplinesMinimisesIt) {
  Cargar(200, 160);
  trazea::Ventana().Mostrar();
  const HWND v = Buscar();
  ASSERT_NE(v, nullptr) << "no window: is there a display?";
  ASSERT_FALSE(IsIconic(v));
  trazea::Matriu path, nodos;
  path.mat.Dimensionar(0, 2, 0, 3);
  nodos.mat.Dimensionar(0, 3, 0, 1);
  const int16_t puntos[][2] = {{20, 30}, {180, 150}, {60, 40}};
  for (int16_t i = 1; i <= 3; ++i) {
    nodos.mat(i, 0) = puntos[i - 1][0];
    nodos.mat(i, 1) = puntos[i - 1][1];
  }
  path.mat(2, 0) = 1;
  path.mat(2, 1) = 3;
  path.mat(2, 2) = 2;
  path.n2 = 3;
  path.n3 = 2;
  trazea::Velmor velmor;
  trazea::Arreglo2D<double> muestras;
  EXPECT_GT(velmor.Splines(path, nodos, muestras), 0);
  EXPECT_TRUE(IsIconic(v));
  Refrescar();
  EXPECT_EQ(Dib(v), Lienzo());  // the samples painted in magenta reach it too
}

}  // namespace
