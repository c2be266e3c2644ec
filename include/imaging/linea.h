// One-pixel straight lines: the single rasterisation rule that every line of the system follows
// (imaging buffers, the planner's canvas and the segment test's outline), so that a line drawn
// in one place covers exactly the pixels that another place computes for it.
//
// A line from (x1, y1) to (x2, y2) has n + 1 pixels, n = max(|dx|, |dy|), both ends included.
// Pixel k (0 <= k <= n) steps k along the major axis; its minor offset is k·|dminor|/n rounded
// to nearest with halves away from the first end:
//     offset(k) = floor((2·k·|dminor| + n) / (2·n))
// The offset is monotone in k, so the pixels of any rectangle (a clip) form one interval of k,
// which RangoRecorte computes without visiting the pixels outside.
#pragma once

#include <algorithm>
#include <cstdint>

namespace imaging {

namespace detalle {
// ceil(a·b / c) for a, b, c >= 0 and c > 0, exact for 32-bit coordinates (the product needs 66 bits).
inline int64_t MulDivTecho(int64_t a, int64_t b, int64_t c) {
#ifdef __SIZEOF_INT128__
  __extension__ typedef __int128 Ancho128;
  const Ancho128 p = static_cast<Ancho128>(a) * b;
  return static_cast<int64_t>((p + c - 1) / c);
#else
  // Split b = q·c + r so that only a·r / c needs the wide product; a·r stays below 2^64 for the
  // extents the callers pass (both below 2^32).
  const uint64_t q = static_cast<uint64_t>(b) / static_cast<uint64_t>(c);
  const uint64_t r = static_cast<uint64_t>(b) % static_cast<uint64_t>(c);
  const uint64_t ar = static_cast<uint64_t>(a) * r;
  const uint64_t c64 = static_cast<uint64_t>(c);
  return static_cast<int64_t>(static_cast<uint64_t>(a) * q + (ar + c64 - 1) / c64);
#endif
}
}  // namespace detalle

struct Linea {
  int64_t x1 = 0, y1 = 0;
  int64_t dx = 0, dy = 0;  // signed extents, x2 - x1 and y2 - y1
  int64_t n = 0;           // number of steps: max(|dx|, |dy|)

  Linea() = default;
  Linea(int64_t ax, int64_t ay, int64_t bx, int64_t by)
      : x1(ax), y1(ay), dx(bx - ax), dy(by - ay), n(std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy)) {}

  bool MayorX() const { return (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy); }

  // Minor extent |dminor|.
  int64_t Menor() const { return MayorX() ? (dy < 0 ? -dy : dy) : (dx < 0 ? -dx : dx); }

  // Minor offset (unsigned) of step k: floor(k·m/n + 1/2), computed without a wide product.
  int64_t Desvio(int64_t k) const {
    if (n == 0) return 0;
    const uint64_t km = static_cast<uint64_t>(k) * static_cast<uint64_t>(Menor());
    const uint64_t un = static_cast<uint64_t>(n);
    const uint64_t q = km / un, r = km % un;
    return static_cast<int64_t>(q + (2 * r >= un ? 1 : 0));
  }

  int64_t X(int64_t k) const {
    if (MayorX()) return x1 + (dx < 0 ? -k : k);
    return x1 + (dx < 0 ? -Desvio(k) : Desvio(k));
  }
  int64_t Y(int64_t k) const {
    if (!MayorX()) return y1 + (dy < 0 ? -k : k);
    return y1 + (dy < 0 ? -Desvio(k) : Desvio(k));
  }

  // Smallest k in [0, n] whose minor offset is at least o (n + 1 when none).
  int64_t PrimerKConDesvio(int64_t o) const {
    if (o <= 0) return 0;
    const int64_t m = Menor();
    if (o > m) return n + 1;
    // offset(k) >= o  <=>  2·k·m >= (2·o - 1)·n  <=>  k >= ceil((2·o - 1)·n / (2·m))
    return std::min(detalle::MulDivTecho(2 * o - 1, n, 2 * m), n + 1);
  }

  // Interval [k0, k1] of the steps whose pixel lies in [xmin, xmax] × [ymin, ymax]; empty when
  // k0 > k1. Costs a few divisions whatever the line's length.
  void RangoRecorte(int64_t xmin, int64_t ymin, int64_t xmax, int64_t ymax, int64_t& k0, int64_t& k1) const {
    k0 = 0;
    k1 = n;
    auto limitar_mayor = [&](int64_t origen, int64_t d, int64_t lo, int64_t hi) {
      // coordinate = origen + sign(d)·k
      if (d >= 0) {
        k0 = std::max(k0, lo - origen);
        k1 = std::min(k1, hi - origen);
      } else {
        k0 = std::max(k0, origen - hi);
        k1 = std::min(k1, origen - lo);
      }
    };
    auto limitar_menor = [&](int64_t origen, int64_t d, int64_t lo, int64_t hi) {
      // coordinate = origen + sign(d)·offset(k), offset monotone non-decreasing in k
      int64_t olo, ohi;
      if (d >= 0) {
        olo = lo - origen;
        ohi = hi - origen;
      } else {
        olo = origen - hi;
        ohi = origen - lo;
      }
      if (ohi < 0) {
        k1 = -1;
        return;
      }
      k0 = std::max(k0, PrimerKConDesvio(olo));
      k1 = std::min(k1, PrimerKConDesvio(ohi + 1) - 1);
    };
    if (MayorX()) {
      limitar_mayor(x1, dx, xmin, xmax);
      limitar_menor(y1, dy, ymin, ymax);
    } else {
      limitar_mayor(y1, dy, ymin, ymax);
      limitar_menor(x1, dx, xmin, xmax);
    }
  }
};

// Visits the pixels of the line inside [0, ancho) × [0, alto), in order from the first end.
template <class F>
inline void RecorrerLineaRecortada(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t ancho,
                                   int64_t alto, F&& visitar) {
  if (ancho <= 0 || alto <= 0) return;
  const Linea l(x1, y1, x2, y2);
  int64_t k0, k1;
  l.RangoRecorte(0, 0, ancho - 1, alto - 1, k0, k1);
  if (k0 > k1) return;
  if (l.n == 0) {
    visitar(l.x1, l.y1);
    return;
  }
  // Desvio(k) kept as the quotient and remainder of k·m by n, advanced by m a step (m <= n, so
  // at most one carry): the same pixels as X(k), Y(k), without a division per pixel.
  const uint64_t m = static_cast<uint64_t>(l.Menor()), n = static_cast<uint64_t>(l.n);
  const uint64_t km = static_cast<uint64_t>(k0) * m;
  uint64_t q = km / n, r = km % n;
  auto recorrer = [&](int64_t origenMayor, int64_t dMayor, int64_t origenMenor, int64_t dMenor,
                      auto&& pixel) {
    const int64_t sMayor = dMayor < 0 ? -1 : 1, sMenor = dMenor < 0 ? -1 : 1;
    for (int64_t k = k0; k <= k1; ++k) {
      const int64_t o = static_cast<int64_t>(q + (2 * r >= n ? 1 : 0));
      pixel(origenMayor + sMayor * k, origenMenor + sMenor * o);
      r += m;
      if (r >= n) {
        r -= n;
        ++q;
      }
    }
  };
  if (l.MayorX()) {
    recorrer(l.x1, l.dx, l.y1, l.dy, [&](int64_t a, int64_t b) { visitar(a, b); });
  } else {
    recorrer(l.y1, l.dy, l.x1, l.dx, [&](int64_t a, int64_t b) { visitar(b, a); });
  }
}

}  // namespace imaging
