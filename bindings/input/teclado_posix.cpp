// The X server's key state, when a display can be opened; all keys up otherwise. The server's key
// codes are the kernel's input codes plus 8.
#include <X11/Xlib.h>

#include <mutex>

#include "bindings/input/interno.h"

namespace input::interno {

std::bitset<256> TeclasDelServidor() {
  static std::mutex cerrojo;
  static Display* pantalla = nullptr;  // kept for the process: one connection serves every read
  static bool intentado = false;
  std::lock_guard<std::mutex> l(cerrojo);
  if (!intentado) {
    intentado = true;
    pantalla = XOpenDisplay(nullptr);
  }
  std::bitset<256> t;
  if (pantalla == nullptr) return t;
  char mapa[32] = {};
  XQueryKeymap(pantalla, mapa);
  for (size_t codigo = 8; codigo < 256; ++codigo)
    if ((static_cast<unsigned char>(mapa[codigo / 8]) >> (codigo % 8)) & 1u) t.set(codigo - 8);
  return t;
}

}  // namespace input::interno
