#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/ventanas.h"

namespace anfitrion {

namespace {

// Without a display it makes no window and never starts SDL's video; a display that cannot be
// opened is said once, and then there is none.
class VentanasSdl : public Ventanas {
 public:
  VentanasSdl(std::string pantalla, std::string controlador)
      : pantalla_(std::move(pantalla)), controlador_(std::move(controlador)) {}
  ~VentanasSdl() override {
    for (SDL_Window* v : ventanas_) SDL_DestroyWindow(v);
    if (!iniciado_) return;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // What SDL set up beside its subsystems (its session bus connection among it) goes with the last
    // of them.
    if (SDL_WasInit(0) == 0) SDL_Quit();
  }
  void* Abrir(const std::string& titulo, int ancho, int alto) override {
    if (pantalla_.empty()) return nullptr;
    if (!iniciado_) {
      // Left to itself SDL falls back on a driver that shows nothing when the display named cannot
      // be opened; the driver for that display is asked for instead, unless the environment names one.
      const char* propio = std::getenv("SDL_VIDEODRIVER");
      if (propio == nullptr || *propio == '\0') SDL_SetHint(SDL_HINT_VIDEODRIVER, controlador_.c_str());
      if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "display %s cannot be opened (%s): going on without windows\n",
                     pantalla_.c_str(), SDL_GetError());
        pantalla_.clear();
        return nullptr;
      }
      iniciado_ = true;
    }
    // Small maps are shown twice as large, so that a person can follow the robot.
    const int zoom = ancho <= 640 && alto <= 480 ? 2 : 1;
    // Side by side from the left, so that no window hides another.
    SDL_Window* v = SDL_CreateWindow(titulo.c_str(), siguienteX_, 0, ancho * zoom, alto * zoom, 0);
    if (v == nullptr) {
      std::fprintf(stderr, "no window: %s\n", SDL_GetError());
      return nullptr;
    }
    ventanas_.push_back(v);
    siguienteX_ += ancho * zoom + kSeparacion;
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
  static constexpr int kSeparacion = 8;  // pixels between two windows
  std::string pantalla_;                 // the display's name; empty: none
  std::string controlador_;              // SDL's video driver for it
  int siguienteX_ = 0;
  bool iniciado_ = false;
  bool cerrada_ = false;
  std::vector<SDL_Window*> ventanas_;
};

}  // namespace

std::unique_ptr<Ventanas> CrearVentanas() {
  const char* d = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  if (d != nullptr && *d != '\0') return std::make_unique<VentanasSdl>(d, "x11");
  if (w != nullptr && *w != '\0') return std::make_unique<VentanasSdl>(w, "wayland");
  return std::make_unique<VentanasSdl>("", "");
}

}  // namespace anfitrion
