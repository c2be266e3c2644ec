// A window on a display through SDL2. Opened only when a caller shows one; a machine without a
// display gets no window and the caller goes on as before.
#include <SDL.h>

#include <cstdio>
#include <mutex>

#include "bindings/pantalla/pantalla.h"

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

// A picture painted through a renderer: a streaming texture of the picture's size, drawn over the
// whole window. `al_cambiar` hears of a new texture size before it is painted.
class Lienzo {
 public:
  template <class AlCambiar>
  void Pintar(SDL_Renderer* pintor, const Imagen& imagen, AlCambiar&& al_cambiar) {
    if (!pintor || imagen.ancho <= 0 || imagen.alto <= 0 || imagen.pixeles == nullptr) return;
    if (!textura_ || ancho_ != imagen.ancho || alto_ != imagen.alto) {
      Soltar();
      // 0x00BBGGRR in a 32-bit word is the packed colour as it stands.
      textura_ = SDL_CreateTexture(pintor, SDL_PIXELFORMAT_BGR888, SDL_TEXTUREACCESS_STREAMING, imagen.ancho,
                                   imagen.alto);
      if (!textura_) return;
      ancho_ = imagen.ancho;
      alto_ = imagen.alto;
      al_cambiar(ancho_, alto_);
    }
    SDL_UpdateTexture(textura_, nullptr, imagen.pixeles, ancho_ * 4);
    SDL_RenderClear(pintor);
    SDL_RenderCopy(pintor, textura_, nullptr, nullptr);
    SDL_RenderPresent(pintor);
  }
  // Before the renderer goes, which would take the texture with it.
  void Soltar() {
    if (textura_) SDL_DestroyTexture(textura_);
    textura_ = nullptr;
  }

 private:
  SDL_Texture* textura_ = nullptr;
  int32_t ancho_ = 0, alto_ = 0;
};

class VentanaSdl final : public Ventana {
 public:
  ~VentanaSdl() override {
    lienzo_.Soltar();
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
    lienzo_.Pintar(pintor_, imagen,
                   [this](int32_t ancho, int32_t alto) { SDL_SetWindowSize(ventana_, ancho, alto); });
  }

  SDL_Window* ventana_ = nullptr;
  SDL_Renderer* pintor_ = nullptr;
  Lienzo lienzo_;
  uint64_t versionPintada_ = ~uint64_t{0};
  uint32_t cuenta_ = 0;
  uint32_t ultimoTick_ = 0;
};

// The host's window: it shows, hides and pumps it; this only paints the picture into it.
class VentanaAjena final : public Ventana {
 public:
  explicit VentanaAjena(SDL_Window* ventana) : pintor_(SDL_GetRenderer(ventana)) {
    if (!pintor_) {
      pintor_ = SDL_CreateRenderer(ventana, -1, 0);
      propio_ = pintor_ != nullptr;
    }
  }
  ~VentanaAjena() override {
    lienzo_.Soltar();
    if (propio_) SDL_DestroyRenderer(pintor_);
  }

  void Mostrar(const std::string& /*titulo*/, const Imagen& imagen) override { Pintar(imagen); }
  void Ocultar() override {}
  void Minimizar() override {}
  void Restaurar() override {}
  void Refrescar(const Imagen& imagen) override {
    if (imagen.version != versionPintada_) Pintar(imagen);
  }

 private:
  void Pintar(const Imagen& imagen) {
    versionPintada_ = imagen.version;
    lienzo_.Pintar(pintor_, imagen, [](int32_t, int32_t) {});  // the window keeps the host's size
  }

  SDL_Renderer* pintor_;
  bool propio_ = false;
  Lienzo lienzo_;
  uint64_t versionPintada_ = ~uint64_t{0};
};

}  // namespace

std::shared_ptr<Ventana> Adoptar(void* ventana_del_anfitrion) {
  if (ventana_del_anfitrion == nullptr) return nullptr;
  return std::make_shared<VentanaAjena>(static_cast<SDL_Window*>(ventana_del_anfitrion));
}

std::shared_ptr<Ventana> Abrir() {
  if (!IniciarVideo()) return nullptr;
  return std::make_shared<VentanaSdl>();
}

}  // namespace pantalla
