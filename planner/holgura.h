// Clearance map of an obstacle bitmap: for every pixel, the squared Euclidean distance (in
// pixels, between pixel centres) to the nearest obstacle pixel, exact, in O(width × height): a
// pass down the columns for the vertical distances, then, row by row, the lower envelope of the
// parabolas (x − x')² + g(x')² (Felzenszwalb and Huttenlocher's method).
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace trazea {

struct MapaHolgura {
  // Stored in 16 bits, so that a large map's clearance stays in cache: squared distances from
  // kLejos up are stored as kLejos, which then means "at least that far" (255 px).
  static constexpr uint32_t kLejos = std::numeric_limits<uint16_t>::max();
  int64_t ancho = 0, alto = 0;
  std::vector<uint16_t> d2;  // row by row
  // Scratch of the row pass, kept so that a rebuild allocates nothing new.
  std::vector<uint16_t> g;  // vertical distances, at most width + height + 1
  std::vector<int64_t> f;
  std::vector<int32_t> v;
  std::vector<double> z;

  uint32_t En(int64_t x, int64_t y) const { return d2[static_cast<size_t>(y * ancho + x)]; }
};

// From a bitmap with one bit per pixel, `palabras` 64-bit words per row, bit x & 63 of word
// x >> 6 set where pixel x of the row is an obstacle.
void ConstruirHolgura(MapaHolgura& h, int64_t ancho, int64_t alto, const uint64_t* bits, int64_t palabras);

}  // namespace trazea
