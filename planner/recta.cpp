// The segment test. The swept area (a rectangle along the segment as wide as the robot, closed by
// a disc at each end) is never drawn: its rows are computed from the outline's lines and the
// discs, and only those spans of the map are looked at, so the cost follows the swept area and
// not the image.
//
// The mask on a row runs from the leftmost to the rightmost pixel of the outline in that row,
// the outline taken as if the image had no edge; the two discs are added to it. That is the
// outline plus everything it encloses, with no seed to miss thin pockets or to fall off the
// image, and it equals a seed fill from the midpoint wherever such a fill reaches the interior.
#include <bit>
#include <cfloat>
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

// Nearest 32-bit integer, halves to even, fault 6 outside (NaN included): the library's
// conversion, inlined for the hot path. Adding and removing 1.5·2^52 rounds a double below 2^51
// to an integer by the current (default: nearest, halves to even) rounding mode.
inline int64_t Cercano32(double v) {
#if FLT_EVAL_METHOD == 0
  constexpr double kMagia = 6755399441055744.0;
  const double r = std::fabs(v) < 2251799813685248.0 ? (v + kMagia) - kMagia : v;
#else
  const double r = std::nearbyint(v);
#endif
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) LanzarFalla(6);
  return static_cast<int64_t>(r);
}

// All conversions before anything is looked at, so that a fault leaves nothing behind.
Mascara Convertir(double axr, double ayr, double bxr, double byr, double radi, double escala) {
  if (std::isnan(axr) || std::isnan(ayr) || std::isnan(bxr) || std::isnan(byr)) LanzarFalla(6);
  Mascara m;
  if (axr != bxr) {
    const double pendiente = (byr - ayr) / (bxr - axr);
    const double theta = kCuartoDeVuelta - std::atan(pendiente);
    const double dx = static_cast<double>(Cercano32(radi * std::cos(theta) * escala));
    const double dy = static_cast<double>(Cercano32(radi * std::sin(theta) * escala));
    m.x[0] = Cercano32(axr - dx), m.y[0] = Cercano32(ayr + dy);
    m.x[1] = Cercano32(axr + dx), m.y[1] = Cercano32(ayr - dy);
    m.x[2] = Cercano32(bxr - dx), m.y[2] = Cercano32(byr + dy);
    m.x[3] = Cercano32(bxr + dx), m.y[3] = Cercano32(byr - dy);
  } else {
    const double r = radi * escala;
    m.x[0] = Cercano32(axr - r), m.y[0] = Cercano32(ayr);
    m.x[1] = Cercano32(axr + r), m.y[1] = Cercano32(ayr);
    m.x[2] = Cercano32(bxr - r), m.y[2] = Cercano32(byr);
    m.x[3] = Cercano32(bxr + r), m.y[3] = Cercano32(byr);
  }
  // The midpoint of a seed fill needs no conversion of its own: it lies between two end points
  // that converted, so it converts too.
  m.ax = Cercano32(axr), m.ay = Cercano32(ayr);
  m.bx = Cercano32(bxr), m.by = Cercano32(byr);
  m.radio = Cercano32(escala * radi);
  return m;
}

// ceil(a·b / c) and the excess ceil·c − a·b, for 0 <= a, b < 2^34 and 0 < c < 2^34.
void DivisionTecho(uint64_t a, uint64_t b, uint64_t c, uint64_t& cociente, uint64_t& exceso) {
  uint64_t p64;
  if (!__builtin_mul_overflow(a, b, &p64)) {  // the usual case: no wide division needed
    cociente = p64 / c + (p64 % c != 0 ? 1 : 0);
    exceso = cociente * c - p64;
    return;
  }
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
    uint64_t q = 0, r = 0;
    if (oLo > 0 && um > 0) {
      const uint64_t km = static_cast<uint64_t>(oLo) * um;
      q = km / un, r = km % un;
    }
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
  auto siguiente = [&](uint64_t& k, uint64_t& e) {  // K(o) to K(o + 1)
    k += saltoQ;
    if (e >= saltoR) {
      e -= saltoR;
    } else {
      e = e + dos_m - saltoR;
      ++k;
    }
  };
  uint64_t kActual = 0, k, e;
  if (oLo == 0) {
    DivisionTecho(1, un, dos_m, k, e);
  } else {
    DivisionTecho(static_cast<uint64_t>(2 * oLo - 1), un, dos_m, kActual, e);
    k = kActual;
    siguiente(k, e);
  }
  for (int64_t o = oLo; o <= oHi; ++o) {
    const uint64_t kFin = std::min<uint64_t>(k, un + 1) - 1;
    const int64_t x0 = xa + sx * static_cast<int64_t>(kActual), x1 = xa + sx * static_cast<int64_t>(kFin);
    fila(ya + sy * o, std::min(x0, x1), std::max(x0, x1));
    kActual = k;
    siguiente(k, e);
  }
}

// floor(sqrt(n)) for 0 <= n < 2^63.
int64_t RaizEntera(int64_t n) {
  auto s = static_cast<int64_t>(std::sqrt(static_cast<double>(n)));
  while (s > 0 && s * s > n) --s;
  while ((s + 1) * (s + 1) <= n) ++s;
  return s;
}

// Scratch kept between calls so that a test allocates nothing: per-row outline extremes and
// the discs' half-widths by row distance.
struct Borrador {
  std::vector<int64_t> izquierda, derecha;
  std::vector<int64_t> semiancho;
};
thread_local Borrador borrador;
constinit thread_local Borrador* borradorRapido TRAZEA_TLS_RAPIDO = nullptr;  // see Estado()

// Discs up to this radius take their half-widths from a table built without square roots.
constexpr int64_t kRadioTabla = 1024;

// ---- Obstacle search over a span ----------------------------------------------------------------
// A byte of r | g | b is 0 exactly at an obstacle; eight pixels are tested at once.
constexpr uint64_t kUnos = 0x0101010101010101ULL, kAltos = 0x8080808080808080ULL;

inline uint64_t Ocho(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
inline uint64_t OchoBandas(const uint8_t* r, const uint8_t* g, const uint8_t* b, int64_t i) {
  return Ocho(r + i) | Ocho(g + i) | Ocho(b + i);
}
inline bool TieneCero(uint64_t v) {
  return ((v - kUnos) & ~v & kAltos) != 0;
}

// 0xFF in the bytes of a loaded word that lie outside memory offsets [desde, desde + n), n < 8.
inline uint64_t Fuera(int64_t desde, int64_t n) {
  const uint64_t unos = (uint64_t{1} << (8 * n)) - 1;
  if constexpr (std::endian::native == std::endian::little) {
    return ~(unos << (8 * desde));
  } else {
    return ~(unos << (8 * (8 - desde - n)));
  }
}

// Whether a pixel of [x0, x1] (inside a row of `ancho` pixels) is an obstacle. Short spans are
// read as one word of the row masked to the span; long ones word by word, the last word
// overlapping the one before.
bool HayObstaculo(const uint8_t* r, const uint8_t* g, const uint8_t* b, int64_t x0, int64_t x1,
                  int64_t ancho) {
  const int64_t n = x1 - x0 + 1;
  if (n >= 8) {
    int64_t i = x0;
    for (; i + 32 <= x1 + 1; i += 32) {
      const uint64_t c = ((OchoBandas(r, g, b, i) - kUnos) & ~OchoBandas(r, g, b, i)) |
                         ((OchoBandas(r, g, b, i + 8) - kUnos) & ~OchoBandas(r, g, b, i + 8)) |
                         ((OchoBandas(r, g, b, i + 16) - kUnos) & ~OchoBandas(r, g, b, i + 16)) |
                         ((OchoBandas(r, g, b, i + 24) - kUnos) & ~OchoBandas(r, g, b, i + 24));
      if ((c & kAltos) != 0) return true;
    }
    for (; i + 8 <= x1 + 1; i += 8) {
      if (TieneCero(OchoBandas(r, g, b, i))) return true;
    }
    return i <= x1 && TieneCero(OchoBandas(r, g, b, x1 - 7));
  }
  if (ancho >= 8) {
    const int64_t base = x0 + 8 <= ancho ? x0 : ancho - 8;
    return TieneCero(OchoBandas(r, g, b, base) | Fuera(x0 - base, n));
  }
  for (int64_t i = x0; i <= x1; ++i) {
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

  if (borradorRapido == nullptr) borradorRapido = &borrador;
  Borrador& b = *borradorRapido;
  if (static_cast<int64_t>(b.izquierda.size()) < alto) {
    b.izquierda.resize(static_cast<size_t>(alto));
    b.derecha.resize(static_cast<size_t>(alto));
  }
  int64_t* izq = b.izquierda.data();
  int64_t* der = b.derecha.data();
  for (int64_t y = yLo; y <= yHi; ++y) {
    izq[y] = INT64_MAX;
    der[y] = INT64_MIN;
  }
  auto anotar = [izq, der](int64_t y, int64_t x0, int64_t x1) {
    if (x0 < izq[y]) izq[y] = x0;
    if (x1 > der[y]) der[y] = x1;
  };
  // The outline in its fixed order, each line drawn from its own first end (the tie rule
  // depends on it): P1–P2, P3–P4, P1–P3, P2–P4.
  static constexpr int kLados[4][2] = {{0, 1}, {2, 3}, {0, 2}, {1, 3}};
  for (const auto& lado : kLados) {
    FilasDeLinea(m.x[lado[0]], m.y[lado[0]], m.x[lado[1]], m.y[lado[1]], alto, anotar);
  }

  // Half-widths of the discs, dx² + dy² <= R², by row distance |dy|.
  const int64_t R2 = R * R;
  const int64_t* semi = nullptr;
  if (R >= 0 && R <= kRadioTabla) {
    if (static_cast<int64_t>(b.semiancho.size()) < R + 1) b.semiancho.resize(static_cast<size_t>(R + 1));
    int64_t w = R;
    for (int64_t d = 0; d <= R; ++d) {
      while (w * w + d * d > R2) --w;
      b.semiancho[static_cast<size_t>(d)] = w;
    }
    semi = b.semiancho.data();
  }
  auto semiancho = [&](int64_t d) { return semi != nullptr ? semi[d] : RaizEntera(R2 - d * d); };

  const int64_t paso = v.paso;
  for (int64_t y = yLo; y <= yHi; ++y) {
    const uint8_t* r = v.banda[0] + y * paso;
    const uint8_t* g = v.banda[1] + y * paso;
    const uint8_t* bl = v.banda[2] + y * paso;
    const int64_t dA = y - m.ay, dB = y - m.by;
    const bool enA = R >= 0 && dA >= -R && dA <= R, enB = R >= 0 && dB >= -R && dB <= R;
    if (!enA && !enB) {
      // Most rows: the outline's span alone.
      const int64_t x0 = std::max<int64_t>(izq[y], 0), x1 = std::min<int64_t>(der[y], ancho - 1);
      if (x0 <= x1 && HayObstaculo(r, g, bl, x0, x1, ancho)) return true;
      continue;
    }
    // Up to three spans: the outline's and one per disc, merged so that no pixel is read twice.
    int64_t a[3][2];
    int c = 0;
    if (izq[y] <= der[y]) a[c][0] = izq[y], a[c][1] = der[y], ++c;
    if (enA) {
      const int64_t w = semiancho(dA < 0 ? -dA : dA);
      a[c][0] = m.ax - w, a[c][1] = m.ax + w, ++c;
    }
    if (enB) {
      const int64_t w = semiancho(dB < 0 ? -dB : dB);
      a[c][0] = m.bx - w, a[c][1] = m.bx + w, ++c;
    }
    for (int i = 1; i < c; ++i) {
      for (int j = i; j > 0 && a[j][0] < a[j - 1][0]; --j) {
        std::swap(a[j][0], a[j - 1][0]);
        std::swap(a[j][1], a[j - 1][1]);
      }
    }
    int64_t hasta = -1;  // last column already looked at on this row
    for (int i = 0; i < c; ++i) {
      const int64_t x0 = std::max(a[i][0], hasta + 1), x1 = std::min<int64_t>(a[i][1], ancho - 1);
      if (x0 > x1) continue;
      if (HayObstaculo(r, g, bl, x0, x1, ancho)) return true;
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
