// The tests' side of an X server: the host's windows found by their titles, what they show, and
// the close request a window manager sends. The X client library's names stay in the .cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace prueba {

struct Imagen {
  int ancho = 0, alto = 0;
  std::vector<uint8_t> rgb;  // rows top-down, 3 bytes a pixel
  uint32_t En(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(ancho) + static_cast<size_t>(x)) * 3;
    return uint32_t{rgb[i]} << 16 | uint32_t{rgb[i + 1]} << 8 | rgb[i + 2];
  }
};

using Ventana = uint64_t;  // 0: none

class Conexion {
 public:
  explicit Conexion(const std::string& pantalla);
  ~Conexion();
  Conexion(const Conexion&) = delete;
  Conexion& operator=(const Conexion&) = delete;
  bool Abierta() const { return d_ != nullptr; }

  // A top-level window with that title; 0 when there is none.
  Ventana Buscar(const std::string& titulo);
  // What the window shows, as the server holds it; nothing while it is not shown.
  std::optional<Imagen> Captura(Ventana v);
  // What a window manager's close button sends.
  void PedirCierre(Ventana v);

 private:
  void* d_;
};

}  // namespace prueba
