#include "planner/holgura.h"

#include <algorithm>

namespace trazea {

void ConstruirHolgura(MapaHolgura& h, int64_t ancho, int64_t alto, const uint64_t* bits, int64_t palabras) {
  h.ancho = std::max<int64_t>(ancho, 0);
  h.alto = std::max<int64_t>(alto, 0);
  const auto n = static_cast<size_t>(h.ancho * h.alto);
  h.d2.resize(n);
  h.g.resize(n);
  if (n == 0) return;
  // A vertical distance that stands for "no obstacle in the column": squared, with any
  // horizontal term added, it stays above every true squared distance of the map, and all of it
  // stays exact in a double.
  const int64_t lejos = h.ancho + h.alto + 1;
  if (lejos > 65535) {  // beyond any map the buffers hold: an empty map, which decides nothing
    h.ancho = h.alto = 0;
    return;
  }

  // Vertical distance to the nearest obstacle in the column, down and then up, row by row; 16
  // bits a pixel (a map's sides fit 15 bits each), so that the pass stays light on memory.
  uint16_t* g = h.g.data();
  const auto tope = static_cast<uint16_t>(lejos);
  for (int64_t y = 0; y < h.alto; ++y) {
    const uint64_t* fila = bits + y * palabras;
    uint16_t* __restrict__ gy = g + y * h.ancho;
    const uint16_t* __restrict__ arriba = y > 0 ? gy - h.ancho : nullptr;
    for (int64_t x = 0; x < h.ancho; ++x) {
      const bool obstaculo = ((fila[x >> 6] >> (x & 63)) & 1) != 0;
      const uint16_t seguido =
          arriba != nullptr ? static_cast<uint16_t>(std::min<int32_t>(arriba[x] + 1, tope)) : tope;
      gy[x] = obstaculo ? uint16_t{0} : seguido;
    }
  }
  for (int64_t y = h.alto - 2; y >= 0; --y) {
    uint16_t* __restrict__ gy = g + y * h.ancho;
    const uint16_t* __restrict__ abajo = gy + h.ancho;
    for (int64_t x = 0; x < h.ancho; ++x)
      gy[x] = static_cast<uint16_t>(std::min<int32_t>(gy[x], abajo[x] + 1));
  }

  // Each row: the lower envelope of the parabolas rooted at (x', g(x')²).
  h.f.resize(static_cast<size_t>(h.ancho));
  h.v.resize(static_cast<size_t>(h.ancho));
  h.z.resize(static_cast<size_t>(h.ancho) + 1);
  int64_t* f = h.f.data();
  int32_t* v = h.v.data();
  double* z = h.z.data();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  for (int64_t y = 0; y < h.alto; ++y) {
    const uint16_t* gy = g + y * h.ancho;
    for (int64_t x = 0; x < h.ancho; ++x) f[x] = static_cast<int64_t>(gy[x]) * gy[x];
    auto corte = [&](int64_t q, int64_t p) {  // where the parabolas of q and of p < q meet
      return static_cast<double>((f[q] + q * q) - (f[p] + p * p)) / static_cast<double>(2 * q - 2 * p);
    };
    int64_t k = 0;
    v[0] = 0;
    z[0] = -kInf;
    z[1] = kInf;
    for (int64_t q = 1; q < h.ancho; ++q) {
      double s = corte(q, v[k]);
      while (s <= z[k]) {
        --k;
        s = corte(q, v[k]);
      }
      ++k;
      v[k] = static_cast<int32_t>(q);
      z[k] = s;
      z[k + 1] = kInf;
    }
    uint16_t* salida = h.d2.data() + y * h.ancho;
    k = 0;
    for (int64_t q = 0; q < h.ancho; ++q) {
      while (z[k + 1] < static_cast<double>(q)) ++k;
      const int64_t dx = q - v[k];
      const int64_t d = dx * dx + f[v[k]];
      salida[q] = static_cast<uint16_t>(
          d >= static_cast<int64_t>(MapaHolgura::kLejos) || gy[v[k]] >= lejos ? MapaHolgura::kLejos : d);
    }
  }
}

}  // namespace trazea
