// The segment test. The swept area (a rectangle along the segment as wide as the robot, closed by
// a disc at each end) is never drawn: its rows are computed from the outline's lines and the
// discs, and only those spans of the map are looked at, so the cost follows the swept area and
// not the image.
//
// The mask on a row runs from the leftmost to the rightmost pixel of the outline in that row,
// the outline taken as if the image had no edge; the two discs are added to it. That is the
// outline plus everything it encloses, with no seed to miss thin pockets or to fall off the
// image, and it equals a seed fill from the midpoint wherever such a fill reaches the interior.
#include <cmath>
#include <cstring>

#include "interno.h"

namespace trazea {

namespace {

// Not a closer value of pi/2: the corners depend on it.
constexpr double kCuartoDeVuelta = 1.570796325;

struct Mascara {
  int64_t x[4], y[4];  // P1, P2, P3, P4
  int64_t ax, ay, bx, by;
  int64_t radio;  // of the two discs, whole pixels
};

// All conversions before anything is looked at, so that a fault leaves nothing behind.
Mascara Convertir(double axr, double ayr, double bxr, double byr, double radi, double escala) {
  if (std::isnan(axr) || std::isnan(ayr) || std::isnan(bxr) || std::isnan(byr)) LanzarFalla(6);
  Mascara m{};
  if (axr != bxr) {
    const double pendiente = (byr - ayr) / (bxr - axr);
    const double theta = kCuartoDeVuelta - std::atan(pendiente);
    const double dx = AEntero32(radi * std::cos(theta) * escala);
    const double dy = AEntero32(radi * std::sin(theta) * escala);
    m.x[0] = AEntero32(axr - dx), m.y[0] = AEntero32(ayr + dy);
    m.x[1] = AEntero32(axr + dx), m.y[1] = AEntero32(ayr - dy);
    m.x[2] = AEntero32(bxr - dx), m.y[2] = AEntero32(byr + dy);
    m.x[3] = AEntero32(bxr + dx), m.y[3] = AEntero32(byr - dy);
  } else {
    const double r = radi * escala;
    m.x[0] = AEntero32(axr - r), m.y[0] = AEntero32(ayr);
    m.x[1] = AEntero32(axr + r), m.y[1] = AEntero32(ayr);
    m.x[2] = AEntero32(bxr - r), m.y[2] = AEntero32(byr);
    m.x[3] = AEntero32(bxr + r), m.y[3] = AEntero32(byr);
  }
  // The midpoint of a seed fill needs no conversion of its own: it lies between two end points
  // that converted, so it converts too.
  m.ax = AEntero32(axr), m.ay = AEntero32(ayr);
  m.bx = AEntero32(bxr), m.by = AEntero32(byr);
  m.radio = AEntero32(escala * radi);
  return m;
}

// ceil(a·b / c) and the excess ceil·c − a·b, for 0 <= a, b < 2^34 and 0 < c < 2^34.
void DivisionTecho(uint64_t a, uint64_t b, uint64_t c, uint64_t& cociente, uint64_t& exceso) {
#ifdef __SIZEOF_INT128__
  __extension__ typedef unsigned __int128 Ancho128;
  const Ancho128 p = static_cast<Ancho128>(a) * b;
  const Ancho128 q = (p + c - 1) / c;
  cociente = static_cast<uint64_t>(q);
  exceso = static_cast<uint64_t>(q * c - p);
#else
  // a·b = a·qb·c + a·rb with b = qb·c + rb; a·rb / c is done bit by bit so that nothing passes
  // 64 bits. Runs once per line, not per row.
  const uint64_t qb = b / c, rb = b % c;
  uint64_t q = 0, r = 0;  // q·c + r = (bits of a so far)·rb, r < c
  for (int bit = 63; bit >= 0; --bit) {
    q <<= 1;
    r <<= 1;
    if (r >= c) r -= c, ++q;
    if ((a >> bit) & 1) {
      r += rb;
      if (r >= c) r -= c, ++q;
    }
  }
  q += a * qb;
  if (r != 0) ++q;
  cociente = q;
  exceso = r != 0 ? c - r : 0;
#endif
}

// Calls fila(y, x0, x1) with the leftmost and rightmost pixel of the line in each row y of
// [0, alto) that the line crosses. Rows outside cost nothing; each row inside costs a few
// additions, whatever the line's length or slope.
template <class F>
void FilasDeLinea(int64_t xa, int64_t ya, int64_t xb, int64_t yb, int64_t alto, F&& fila) {
  const imaging::Linea l(xa, ya, xb, yb);
  const int64_t sx = l.dx < 0 ? -1 : 1, sy = l.dy < 0 ? -1 : 1;
  const int64_t n = l.n, m = l.Menor();
  // Range of the row's distance o = |y - ya| from the first end inside [0, alto).
  int64_t oLo, oHi;
  if (sy > 0) {
    oLo = std::max<int64_t>(0, -ya);
    oHi = std::min<int64_t>(l.dy, alto - 1 - ya);
  } else {
    oLo = std::max<int64_t>(0, ya - (alto - 1));
    oHi = std::min<int64_t>(-l.dy, ya);
  }
  if (oLo > oHi) return;

  if (!l.MayorX()) {
    // One pixel per row: step k = o, minor offset floor(k·m/n + 1/2), carried as k·m = q·n + r.
    const auto un = static_cast<uint64_t>(n), um = static_cast<uint64_t>(m);
    const uint64_t km = static_cast<uint64_t>(oLo) * um;
    uint64_t q = km / un, r = km % un;
    for (int64_t o = oLo; o <= oHi; ++o) {
      const int64_t desvio = static_cast<int64_t>(q) + (2 * r >= un ? 1 : 0);
      const int64_t x = xa + sx * desvio;
      fila(ya + sy * o, x, x);
      r += um;
      if (r >= un) {
        r -= un;
        ++q;
      }
    }
    return;
  }

  if (m == 0) {  // horizontal: one row
    fila(ya, std::min(xa, xb), std::max(xa, xb));
    return;
  }
  // Row o holds the steps [K(o), K(o + 1) - 1], K(o) = ceil((2o - 1)·n / 2m) the first step
  // whose offset reaches o (K(0) = 0, and no step past n). K is carried as K·2m − (2o − 1)·n = e.
  const auto un = static_cast<uint64_t>(n), dos_m = 2 * static_cast<uint64_t>(m);
  const uint64_t saltoQ = (2 * un) / dos_m, saltoR = (2 * un) % dos_m;
  uint64_t k, e;
  const int64_t oSig = oLo + 1;  // K of the row after the first
  DivisionTecho(static_cast<uint64_t>(2 * oSig - 1), un, dos_m, k, e);
  uint64_t kActual = 0;
  if (oLo > 0) {
    uint64_t e0;
    DivisionTecho(static_cast<uint64_t>(2 * oLo - 1), un, dos_m, kActual, e0);
  }
  for (int64_t o = oLo; o <= oHi; ++o) {
    const uint64_t kFin = std::min<uint64_t>(k, un + 1) - 1;
    const int64_t x0 = xa + sx * static_cast<int64_t>(kActual), x1 = xa + sx * static_cast<int64_t>(kFin);
    fila(ya + sy * o, std::min(x0, x1), std::max(x0, x1));
    kActual = k;
    k += saltoQ;
    if (e >= saltoR) {
      e -= saltoR;
    } else {
      e = e + dos_m - saltoR;
      ++k;
    }
  }
}

// floor(sqrt(n)) for 0 <= n < 2^63.
int64_t RaizEntera(int64_t n) {
  auto s = static_cast<int64_t>(std::sqrt(static_cast<double>(n)));
  while (s > 0 && s * s > n) --s;
  while ((s + 1) * (s + 1) <= n) ++s;
  return s;
}

// Per-row spans of the outline, kept between calls so that a test allocates nothing.
struct Filas {
  std::vector<int64_t> izquierda, derecha;
};
thread_local Filas filas;

// True when one of the n pixels has all three bands 0. Eight pixels at a time: a byte of
// r | g | b is 0 exactly at an obstacle.
bool HayObstaculo(const uint8_t* r, const uint8_t* g, const uint8_t* b, int64_t n) {
  constexpr uint64_t kUnos = 0x0101010101010101ULL, kAltos = 0x8080808080808080ULL;
  int64_t i = 0;
  for (; i + 32 <= n; i += 32) {
    uint64_t cero = 0;
    for (int j = 0; j < 32; j += 8) {
      uint64_t vr, vg, vb;
      std::memcpy(&vr, r + i + j, 8);
      std::memcpy(&vg, g + i + j, 8);
      std::memcpy(&vb, b + i + j, 8);
      const uint64_t v = vr | vg | vb;
      cero |= (v - kUnos) & ~v & kAltos;
    }
    if (cero != 0) return true;
  }
  for (; i + 8 <= n; i += 8) {
    uint64_t vr, vg, vb;
    std::memcpy(&vr, r + i, 8);
    std::memcpy(&vg, g + i, 8);
    std::memcpy(&vb, b + i, 8);
    const uint64_t v = vr | vg | vb;
    if (((v - kUnos) & ~v & kAltos) != 0) return true;
  }
  for (; i < n; ++i) {
    if ((r[i] | g[i] | b[i]) == 0) return true;
  }
  return false;
}

// Whether an obstacle pixel of the map lies under the mask.
bool Barrer(const Mascara& m, const imaging::Vista& v) {
  const int64_t ancho = v.ancho, alto = v.alto;
  if (ancho <= 0 || alto <= 0) return false;
  // A negative radius draws no disc (the imaging layer refuses it); the outline still counts.
  const int64_t R = m.radio;
  int64_t yLo = std::min({m.y[0], m.y[1], m.y[2], m.y[3]});
  int64_t yHi = std::max({m.y[0], m.y[1], m.y[2], m.y[3]});
  if (R >= 0) {
    yLo = std::min({yLo, m.ay - R, m.by - R});
    yHi = std::max({yHi, m.ay + R, m.by + R});
  }
  yLo = std::max<int64_t>(yLo, 0);
  yHi = std::min<int64_t>(yHi, alto - 1);
  if (yLo > yHi) return false;

  if (static_cast<int64_t>(filas.izquierda.size()) < alto) {
    filas.izquierda.resize(static_cast<size_t>(alto));
    filas.derecha.resize(static_cast<size_t>(alto));
  }
  int64_t* izq = filas.izquierda.data();
  int64_t* der = filas.derecha.data();
  for (int64_t y = yLo; y <= yHi; ++y) {
    izq[y] = INT64_MAX;
    der[y] = INT64_MIN;
  }
  auto anotar = [&](int64_t y, int64_t x0, int64_t x1) {
    if (x0 < izq[y]) izq[y] = x0;
    if (x1 > der[y]) der[y] = x1;
  };
  // The outline in the documented order, each line from its documented first end (the tie rule
  // depends on it): P1–P2, P3–P4, P1–P3, P2–P4.
  static constexpr int kLados[4][2] = {{0, 1}, {2, 3}, {0, 2}, {1, 3}};
  for (const auto& lado : kLados) {
    FilasDeLinea(m.x[lado[0]], m.y[lado[0]], m.x[lado[1]], m.y[lado[1]], alto, anotar);
  }

  const int64_t R2 = R * R;
  for (int64_t y = yLo; y <= yHi; ++y) {
    // Up to three spans on the row: the outline's and one per disc, merged before scanning so
    // that no pixel is read twice.
    int64_t a[3][2];
    int c = 0;
    if (izq[y] <= der[y]) a[c][0] = izq[y], a[c][1] = der[y], ++c;
    for (int d = 0; d < 2; ++d) {
      const int64_t cx = d == 0 ? m.ax : m.bx, cy = d == 0 ? m.ay : m.by;
      const int64_t dy = y - cy;
      if (R < 0 || dy < -R || dy > R) continue;
      const int64_t w = RaizEntera(R2 - dy * dy);
      a[c][0] = cx - w, a[c][1] = cx + w, ++c;
    }
    for (int i = 0; i < c; ++i) {
      a[i][0] = std::max<int64_t>(a[i][0], 0);
      a[i][1] = std::min<int64_t>(a[i][1], ancho - 1);
    }
    // Sort the (at most three) spans by their start.
    for (int i = 1; i < c; ++i) {
      for (int j = i; j > 0 && a[j][0] < a[j - 1][0]; --j) {
        std::swap(a[j][0], a[j - 1][0]);
        std::swap(a[j][1], a[j - 1][1]);
      }
    }
    const int64_t fila = y * static_cast<int64_t>(v.paso);
    int64_t hasta = -1;  // last column already scanned on this row
    for (int i = 0; i < c; ++i) {
      const int64_t x0 = std::max(a[i][0], hasta + 1), x1 = a[i][1];
      if (x0 > x1) continue;
      if (HayObstaculo(v.banda[0] + fila + x0, v.banda[1] + fila + x0, v.banda[2] + fila + x0, x1 - x0 + 1)) {
        return true;
      }
      hasta = x1;
    }
  }
  return false;
}

}  // namespace

void Velmor::Recta(double& axr, double& ayr, double& bxr, double& byr, double& radi_minim, bool& talla_obst,
                   bool& replan, double& iraux, double& jraux, double& Escala) {
  static_cast<void>(replan);
  static_cast<void>(iraux);
  static_cast<void>(jraux);
  talla_obst = false;
  // The default context's colour is 0 after every test, as later drawing may rely on.
  MgraColor(M_DEFAULT, 0.0);
  const Mascara m = Convertir(axr, ayr, bxr, byr, radi_minim, Escala);
  imaging::Vista v;
  if (!imaging::VistaDe(Estado().BufferMapa, &v)) {
    // No map: on the safe side, since "clear" would let a route run through walls.
    talla_obst = true;
    return;
  }
  talla_obst = Barrer(m, v);
}

}  // namespace trazea
