// The map shows in a window that the host made, and every redraw shows in it at once. Under the
// SDL2 dummy video driver the window has a framebuffer that the test reads back.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/control/mapview/ayuda_mapa.h"

using namespace prueba;

namespace {

class VentanaDelAnfitrion : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    ventana_ = SDL_CreateWindow("mapa", 0, 0, kAncho, kAlto, SDL_WINDOW_HIDDEN);
    ASSERT_NE(ventana_, nullptr) << SDL_GetError();
    pintor_ = SDL_CreateRenderer(ventana_, -1, SDL_RENDERER_SOFTWARE);
    ASSERT_NE(pintor_, nullptr) << SDL_GetError();
  }
  void TearDown() override {
    if (pintor_) SDL_DestroyRenderer(pintor_);
    if (ventana_) SDL_DestroyWindow(ventana_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  // What the window shows, as bands like the imaging layer's.
  std::vector<Rgb> Mostrado() {
    std::vector<uint32_t> p(static_cast<size_t>(kAncho) * kAlto);
    EXPECT_EQ(SDL_RenderReadPixels(pintor_, nullptr, SDL_PIXELFORMAT_ABGR8888, p.data(), kAncho * 4), 0);
    std::vector<Rgb> r;
    for (uint32_t w : p)
      r.push_back({static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w >> 16)});
    return r;
  }
  static std::vector<Rgb> Buffer(MIL_ID buf) {
    std::vector<Rgb> r;
    for (int y = 0; y < kAlto; ++y)
      for (int x = 0; x < kAncho; ++x) r.push_back(Pixel(buf, x, y));
    return r;
  }
  static constexpr int kAncho = 300, kAlto = 200;
  SDL_Window* ventana_ = nullptr;
  SDL_Renderer* pintor_ = nullptr;
};

}  // namespace

TEST_F(VentanaDelAnfitrion, TheVisibleBufferShowsAndEveryWriteOfItIsRepainted) {
  const std::string dir = std::string(RUTA_MAPAS) + "/sala/";
  int alto = kAlto, ancho = kAncho, display = 0, buffer = 0;
  double x, y, rumbo;
  SDL_SetRenderDrawColor(pintor_, 9, 9, 9, 255);
  SDL_RenderClear(pintor_);
  AbrirMapaMIL(ventana_, (dir + "sala.txt").c_str(), dir.c_str(), &alto, &ancho, 20.0, &x, &y, &rumbo,
               M_DEFAULT, &display, &buffer);
  EXPECT_EQ(Mostrado(),
            std::vector<Rgb>(static_cast<size_t>(kAncho) * kAlto, kBlanco));  // white until a redraw

  PosicionarRobotVirtual(x, y, rumbo, 0, 0);
  EXPECT_EQ(Mostrado(), Buffer(buffer));
  SplineTracer(3000, 3000, 5000, 1000);
  PintarPuntoTrayectoria(4000, 3500);
  EXPECT_EQ(Mostrado(), Buffer(buffer));
  ActualizarVista(3000, 2000, 90, 0, 1);
  EXPECT_EQ(Mostrado(), Buffer(buffer));

  // Writes into the other buffers do not reach the window; after the close nothing does.
  const auto antes = Mostrado();
  MbufClear(Mapa().MapaBase, 0);
  EXPECT_EQ(Mostrado(), antes);
  CerrarMapaMIL(display);
  MIL_ID otro = M_NULL;
  MbufAllocColor(M_DEFAULT, 3, kAncho, kAlto, 8, M_ATRIB_MAPA, &otro);
  MbufClear(otro, 0);
  EXPECT_EQ(Mostrado(), antes);
  MbufFree(otro);
}
