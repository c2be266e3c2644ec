// The obstacle bitmap grown by a disc: a pixel is set when an obstacle pixel lies within a given
// distance of it (between pixel centres). Built with word operations over the whole bitmap, in a
// small fraction of what a clearance map costs, so that even a short build can afford it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace trazea {

struct MapaDilatado {
  int64_t ancho = 0, alto = 0;
  int64_t radio2 = -1;   // the squared distance it was grown by; -1: nothing built
  int64_t alcance = -1;  // the farthest a set pixel lies from its obstacle, along x or y
  // Rows of `paso` words, pixel x of row y at bit x & 63 of word y·paso + margen + (x >> 6); the
  // words on either side hold what grew off the image (set or not, they mean nothing).
  int64_t paso = 0, margen = 0;
  std::vector<uint64_t> bits;

  bool En(int64_t x, int64_t y) const {
    return ((bits[static_cast<size_t>(y * paso + margen + (x >> 6))] >> (x & 63)) & 1) != 0;
  }
};

// Scratch of the growing, kept so that a rebuild allocates nothing new.
struct BorradorDilatado {
  std::vector<uint64_t> a, b;
};

// One bitmap to grow and the squared distance to grow it by (-1: nothing set).
struct Crecimiento {
  MapaDilatado* destino;
  int64_t radio2;
};

// Sets pixel p of each destination exactly when some obstacle pixel o of the source has
// |o - p|² <= its radio2, all in one pass. The source: one bit per pixel, `palabras` 64-bit words
// per row, bit x & 63 of word x >> 6 set where pixel x is an obstacle, bits past the width clear.
void ConstruirDilatados(std::span<const Crecimiento> crecimientos, BorradorDilatado& borrador, int64_t ancho,
                        int64_t alto, const uint64_t* bits, int64_t palabras);

}  // namespace trazea
