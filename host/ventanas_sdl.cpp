#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "host/ventanas.h"

namespace anfitrion {

namespace {

// Without a display it makes no window and never starts SDL's video.
class VentanasSdl : public Ventanas {
 public:
  explicit VentanasSdl(bool conPantalla) : conPantalla_(conPantalla) {}
  ~VentanasSdl() override {
    for (SDL_Window* v : ventanas_) SDL_DestroyWindow(v);
    if (iniciado_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  void* Abrir(const std::string& titulo, int ancho, int alto) override {
    if (!conPantalla_) return nullptr;
    if (!iniciado_) {
      if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "no window: %s\n", SDL_GetError());
        return nullptr;
      }
      iniciado_ = true;
    }
    // Small maps are shown twice as large, so that a person can follow the robot.
    const int zoom = ancho <= 640 && alto <= 480 ? 2 : 1;
    SDL_Window* v = SDL_CreateWindow(titulo.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                     ancho * zoom, alto * zoom, 0);
    if (v == nullptr) {
      std::fprintf(stderr, "no window: %s\n", SDL_GetError());
      return nullptr;
    }
    ventanas_.push_back(v);
    return v;
  }
  bool Bombear() override {
    if (!iniciado_) return true;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_QUIT) cerrada_ = true;
      if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) cerrada_ = true;
    }
    return !cerrada_;
  }

 private:
  bool conPantalla_;
  bool iniciado_ = false;
  bool cerrada_ = false;
  std::vector<SDL_Window*> ventanas_;
};

}  // namespace

std::unique_ptr<Ventanas> CrearVentanas() {
  const char* d = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return std::make_unique<VentanasSdl>((d != nullptr && *d != '\0') || (w != nullptr && *w != '\0'));
}

}  // namespace anfitrion
