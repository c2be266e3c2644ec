// A window on a display through SDL2. Opened only when a caller shows one; a machine without a
// display gets no window and the caller goes on as before.
#include <SDL.h>

#include <cstdio>
#include <mutex>

#include "pantalla.h"

namespace pantalla {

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

class VentanaSdl final : public Ventana {
 public:
  ~VentanaSdl() override {
    if (textura_) SDL_DestroyTexture(textura_);
    if (pintor_) SDL_DestroyRenderer(pintor_);
    if (ventana_) SDL_DestroyWindow(ventana_);
  }

  void Mostrar(const std::string& titulo, const Imagen& imagen) override {
    if (!ventana_) {
      ventana_ = SDL_CreateWindow(titulo.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                  Lado(imagen.ancho), Lado(imagen.alto), SDL_WINDOW_HIDDEN);
      if (!ventana_) return;
      pintor_ = SDL_CreateRenderer(ventana_, -1, 0);
    }
    SDL_ShowWindow(ventana_);
    Pintar(imagen);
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

  void Refrescar(const Imagen& imagen) override {
    // Looking at the screen costs microseconds; a pump in a tight loop only counts.
    if (++cuenta_ < 256) return;
    cuenta_ = 0;
    const uint32_t ahora = SDL_GetTicks();
    if (ahora - ultimoTick_ < 16) return;
    ultimoTick_ = ahora;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
      // Closing the window only hides it: its owner decides when it goes.
      if (ev.type == SDL_WINDOWEVENT && ev.window.event == SDL_WINDOWEVENT_CLOSE) Ocultar();
    }
    if (imagen.version != versionPintada_) Pintar(imagen);
  }

 private:
  static int Lado(int32_t n) { return n > 0 ? n : 1; }

  void Pintar(const Imagen& imagen) {
    versionPintada_ = imagen.version;
    if (!pintor_ || imagen.ancho <= 0 || imagen.alto <= 0 || imagen.pixeles == nullptr) return;
    if (!textura_ || anchoTextura_ != imagen.ancho || altoTextura_ != imagen.alto) {
      if (textura_) SDL_DestroyTexture(textura_);
      // 0x00BBGGRR in a 32-bit word is the packed colour as it stands.
      textura_ = SDL_CreateTexture(pintor_, SDL_PIXELFORMAT_BGR888, SDL_TEXTUREACCESS_STREAMING, imagen.ancho,
                                   imagen.alto);
      if (!textura_) return;
      anchoTextura_ = imagen.ancho;
      altoTextura_ = imagen.alto;
      SDL_SetWindowSize(ventana_, anchoTextura_, altoTextura_);
    }
    SDL_UpdateTexture(textura_, nullptr, imagen.pixeles, anchoTextura_ * 4);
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

std::shared_ptr<Ventana> Abrir() {
  if (!IniciarVideo()) return nullptr;
  return std::make_shared<VentanaSdl>();
}

}  // namespace pantalla
