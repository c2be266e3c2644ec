// Helpers of the map view's tests: maps that close themselves, pixel reads, captured messages.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include "control/estado.h"
#include "tests/comun/errores.h"
#include <imaging/imaging.h>
#include <rovimo/rovimo.h>

namespace prueba {

using Rgb = std::array<uint8_t, 3>;

constexpr Rgb kNegro{0, 0, 0}, kBlanco{255, 255, 255}, kGris{100, 100, 100};

// Bands of a packed colour 0x40BBGGRR: red in the lowest byte.
constexpr Rgb Empaquetado(uint32_t c) {
  return {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16)};
}

inline Rgb Pixel(MIL_ID buf, int x, int y) {
  Rgb p{7, 7, 7};
  MbufGetPixel(buf, x, y, p.data());
  return p;
}

inline const rovimo::EstadoMapa& Mapa() {
  return rovimo::estado.mapa;
}

// A map open for the test's scope: an empty one (NuevoMapaMIL) or one from a description file.
struct MapaAbierto {
  int32_t display = 0, buffer = 0;
  double x = -1, y = -1, rumbo = -1;  // the start pose read from the file
  MapaAbierto(int alto, int ancho, double escala) {
    NuevoMapaMIL(nullptr, alto, ancho, escala, M_DEFAULT, &display, &buffer);
  }
  MapaAbierto(const std::filesystem::path& descripcion, int alto, int ancho, double escala) {
    const std::string prefijo = descripcion.parent_path().string() + "/";
    AbrirMapaMIL(nullptr, descripcion.c_str(), prefijo.c_str(), &alto, &ancho, escala, &x, &y, &rumbo,
                 M_DEFAULT, &display, &buffer);
  }
  ~MapaAbierto() { CerrarMapaMIL(display); }
  MapaAbierto(const MapaAbierto&) = delete;
  MapaAbierto& operator=(const MapaAbierto&) = delete;
};

}  // namespace prueba
