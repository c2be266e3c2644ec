// Filled discs: the single rule that every disc of the system follows (the imaging layer's arcs
// and arc fills, the planner's canvas and the segment test's end discs), beside the line rule.
//
// The disc of whole radius r >= 0 around (xc, yc) is the pixels with dx² + dy² <= r²
// (dx = x − xc, dy = y − yc). On row dy it is the span |dx| <= SemiAnchoDisco(r, dy); its
// outline is the disc's pixels with a 4-neighbour off the disc, which on that row are those with
// |dx| >= BordeDisco(r, dy).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace imaging {

// floor(sqrt(n)) for 0 <= n <= 2^62 (the square of any 32-bit radius), exact.
inline int64_t RaizEntera(int64_t n) {
  auto s = static_cast<int64_t>(std::sqrt(static_cast<double>(n)));
  while (s > 0 && s * s > n) --s;
  while ((s + 1) * (s + 1) <= n) ++s;
  return s;
}

// Half-width of the disc of radius r on the row dy away from its centre; -1 off the disc.
inline int64_t SemiAnchoDisco(int64_t r, int64_t dy) {
  if (dy < 0) dy = -dy;
  if (dy > r) return -1;
  return RaizEntera(r * r - dy * dy);
}

// Smallest |dx| of the outline on row dy (0 when the whole row is outline); meaningful on the
// disc's rows only.
inline int64_t BordeDisco(int64_t r, int64_t dy) {
  const int64_t vecino = std::min(SemiAnchoDisco(r, dy - 1), SemiAnchoDisco(r, dy + 1));
  return std::max<int64_t>(0, std::min(SemiAnchoDisco(r, dy), vecino + 1));
}

// Visits the rows of the disc of radius r around row yc that fall in [0, alto), top to bottom:
// fila(dy, SemiAnchoDisco(r, dy)).
template <class F>
void RecorrerFilasDisco(int64_t yc, int64_t r, int64_t alto, F&& fila) {
  const int64_t d0 = std::max(-r, -yc), d1 = std::min(r, alto - 1 - yc);
  for (int64_t dy = d0; dy <= d1; ++dy) fila(dy, SemiAnchoDisco(r, dy));
}

}  // namespace imaging
