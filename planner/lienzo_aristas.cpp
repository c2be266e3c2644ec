// The builder's green edges. A large roadmap draws tens of thousands of them, so they step
// through the picture's memory: one store, one addition and one carry a pixel, where Linea
// computes each pixel's place from its coordinates. The pixels are Linea's (imaging/linea.h).
#include <cmath>

#include "planner/interno.h"
#include <imaging/linea.h>

namespace trazea {

void Lienzo::LineaDeArista(double x1, double y1, double x2, double y2, int32_t color) {
  // Linea's conversion: the nearest pixel, halves to even; nothing drawn beyond 32 bits or for NaN.
  const double ra = std::nearbyint(x1), rb = std::nearbyint(y1), rc = std::nearbyint(x2),
               rd = std::nearbyint(y2);
  for (const double r : {ra, rb, rc, rd})
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) return;
  const imaging::Linea l(static_cast<int64_t>(ra), static_cast<int64_t>(rb), static_cast<int64_t>(rc),
                         static_cast<int64_t>(rd));
  ++version_;
  if (ancho_ <= 0 || alto_ <= 0) return;
  int64_t k0, k1;
  l.RangoRecorte(0, 0, ancho_ - 1, alto_ - 1, k0, k1);
  if (k0 > k1) return;
  if (l.n == 0) {
    pixeles_[static_cast<size_t>(l.y1 * ancho_ + l.x1)] = color;
    return;
  }
  // Step k's minor offset is floor((k·m + floor(n/2)) / n): the remainder of that sum is carried,
  // and each time it passes n the offset moves one pixel.
  const bool mayorX = l.MayorX();
  const auto m = static_cast<uint64_t>(l.Menor()), n = static_cast<uint64_t>(l.n);
  const uint64_t inicio = static_cast<uint64_t>(k0) * m + n / 2;
  const auto desvio = static_cast<int64_t>(inicio / n);
  uint64_t resto = inicio % n;
  const int64_t sx = l.dx < 0 ? -1 : 1, sy = l.dy < 0 ? -1 : 1;
  const int64_t x = l.x1 + sx * (mayorX ? k0 : desvio), y = l.y1 + sy * (mayorX ? desvio : k0);
  const int64_t pasoMayor = mayorX ? sx : sy * ancho_, pasoMenor = mayorX ? sy * ancho_ : sx;
  int32_t* p = pixeles_.data() + y * ancho_ + x;
  for (int64_t k = k0;; ++k) {
    *p = color;
    if (k == k1) break;
    p += pasoMayor;
    resto += m;
    if (resto >= n) {
      resto -= n;
      p += pasoMenor;
    }
  }
}

}  // namespace trazea
