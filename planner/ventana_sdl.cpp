// The debug window on a display through SDL2. Opened only when a method shows the window; a
// machine without a display gets no window and the canvas goes on as before.
#include <SDL.h>

#include <cstdio>
#include <mutex>

#include "interno.h"
#include "pantalla.h"

namespace trazea {

namespace {

bool IniciarVideo() {
  static std::once_flag una;
  static bool listo = false;
  std::call_once(una, [] {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
      listo = true;
    } else {
      std::fprintf(stderr, "debug window: no display (%s)\n", SDL_GetError());
    }
  });
  return listo;
}

class PantallaSdl final : public Pantalla {
 public:
  ~PantallaSdl() override {
    if (textura_) SDL_DestroyTexture(textura_);
    if (pintor_) SDL_DestroyRenderer(pintor_);
    if (ventana_) SDL_DestroyWindow(ventana_);
  }

  void Mostrar(const std::string& titulo, const Lienzo& lienzo) override {
    if (!ventana_) {
      ventana_ = SDL_CreateWindow(titulo.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                  Lado(lienzo.Ancho()), Lado(lienzo.Alto()), SDL_WINDOW_HIDDEN);
      if (!ventana_) return;
      pintor_ = SDL_CreateRenderer(ventana_, -1, 0);
    }
    SDL_ShowWindow(ventana_);
    Pintar(lienzo);
  }

  void Ocultar() override {
    if (ventana_) SDL_HideWindow(ventana_);
  }
  void Minimizar() override {
    if (ventana_) SDL_MinimizeWindow(ventana_);
  }
  void Restaurar() override {
    if (ventana_) SDL_RestoreWindow(ventana_);
  }

  void Refrescar(const Lienzo& lienzo) override {
    // Looking at the screen costs microseconds; a pump in a tight loop only counts.
    if (++cuenta_ < 256) return;
    cuenta_ = 0;
    const uint32_t ahora = SDL_GetTicks();
    if (ahora - ultimoTick_ < 16) return;
    ultimoTick_ = ahora;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
      // Closing the window only hides it: the planner never closes its debug window.
      if (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_CLOSE) Ocultar();
    }
    if (lienzo.Version() != versionPintada_) Pintar(lienzo);
  }

 private:
  static int Lado(int32_t n) { return n > 0 ? n : 1; }

  void Pintar(const Lienzo& lienzo) {
    versionPintada_ = lienzo.Version();
    if (!pintor_ || lienzo.Ancho() <= 0 || lienzo.Alto() <= 0) return;
    if (!textura_ || anchoTextura_ != lienzo.Ancho() || altoTextura_ != lienzo.Alto()) {
      if (textura_) SDL_DestroyTexture(textura_);
      // 0x00BBGGRR in a 32-bit word is the packed canvas colour as it stands.
      textura_ = SDL_CreateTexture(pintor_, SDL_PIXELFORMAT_BGR888, SDL_TEXTUREACCESS_STREAMING,
                                   lienzo.Ancho(), lienzo.Alto());
      if (!textura_) return;
      anchoTextura_ = lienzo.Ancho();
      altoTextura_ = lienzo.Alto();
      SDL_SetWindowSize(ventana_, anchoTextura_, altoTextura_);
    }
    SDL_UpdateTexture(textura_, nullptr, lienzo.Pixeles().data(), anchoTextura_ * 4);
    SDL_RenderClear(pintor_);
    SDL_RenderCopy(pintor_, textura_, nullptr, nullptr);
    SDL_RenderPresent(pintor_);
  }

  SDL_Window* ventana_ = nullptr;
  SDL_Renderer* pintor_ = nullptr;
  SDL_Texture* textura_ = nullptr;
  int32_t anchoTextura_ = 0, altoTextura_ = 0;
  uint64_t versionPintada_ = ~uint64_t{0};
  uint32_t cuenta_ = 0;
  uint32_t ultimoTick_ = 0;
};

}  // namespace

std::shared_ptr<Pantalla> AbrirPantalla() {
  if (!IniciarVideo()) return nullptr;
  return std::make_shared<PantallaSdl>();
}

}  // namespace trazea
