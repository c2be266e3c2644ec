// Fixtures for the route shaping tests: routes built from pixel positions, a white canvas, and
// pixel checks on the debug window's canvas.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "planner/interno.h"
#include "tests/comun/mapas_ascii.h"
#include "tests/comun/planificador.h"
#include <trazea/trazea.h>

namespace forma {

using Pos = std::pair<int16_t, int16_t>;

// Node v (from 1) at posiciones[v - 1]; route row 2 lists `orden` (node numbers) followed by
// `sobrante` columns: the ending 0, then `relleno` (sobrante 0: a row without its ending 0).
// n3 = 2, n2 = the count.
struct Ruta {
  trazea::Matriu camino;
  trazea::Matriu nodos;

  Ruta(const std::vector<Pos>& posiciones, const std::vector<int16_t>& orden, int32_t sobrante = 1,
       int16_t relleno = 0) {
    nodos.mat.Dimensionar(0, static_cast<int32_t>(posiciones.size()), 0, 1);
    for (size_t i = 0; i < posiciones.size(); ++i) {
      nodos.mat(static_cast<int64_t>(i) + 1, 0) = posiciones[i].first;
      nodos.mat(static_cast<int64_t>(i) + 1, 1) = posiciones[i].second;
    }
    const auto n = static_cast<int32_t>(orden.size());
    camino.mat.Dimensionar(0, 2, 0, n + sobrante - 1);
    for (int32_t j = 0; j < n; ++j) camino.mat(2, j) = orden[static_cast<size_t>(j)];
    for (int32_t j = n + 1; j < n + sobrante; ++j) camino.mat(2, j) = relleno;
    camino.n3 = 2;
    camino.n2 = static_cast<int16_t>(n);
  }

  // Nodes 1..n in order.
  explicit Ruta(const std::vector<Pos>& posiciones) : Ruta(posiciones, Secuencia(posiciones.size())) {}

  std::vector<int16_t> Fila() const {
    std::vector<int16_t> f;
    for (int32_t j = 0; j <= camino.mat.Superior(1); ++j) f.push_back(camino.mat(2, j));
    return f;
  }

  static std::vector<int16_t> Secuencia(size_t n) {
    std::vector<int16_t> s;
    for (size_t i = 1; i <= n; ++i) s.push_back(static_cast<int16_t>(i));
    return s;
  }
};

// A white map of the given size as the debug window's picture (no image buffers).
inline void LienzoBlanco(int32_t ancho, int32_t alto) {
  static int cuenta = 0;
  const std::string f = fixture::Escribir(fixture::ImagenLlena(ancho, alto, 255, 255, 255),
                                          "blanco" + std::to_string(cuenta++) + ".bmp");
  trazea::Ventana().mapa.CargarImagen(f);
}

// The colour at the nearest pixel of (x, y), where lines and arcs put the points they pass through.
inline int32_t Color(double x, double y) {
  return trazea::Ventana().mapa.LeerPunto(std::nearbyint(x), std::nearbyint(y));
}

inline int32_t Contar(int32_t color) {
  int32_t n = 0;
  for (const int32_t p : trazea::Ventana().mapa.Pixeles()) n += p == color ? 1 : 0;
  return n;
}

// Some pixel within one pixel of (x, y) has the colour: arcs are rasterised to the nearest pixels.
inline bool CercaDe(double x, double y, int32_t color) {
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      if (Color(std::round(x) + dx, std::round(y) + dy) == color) return true;
    }
  }
  return false;
}

}  // namespace forma
