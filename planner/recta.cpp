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

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "planner/holgura.h"
#include "planner/interno.h"
#include <imaging/disco.h>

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

// Whether v is far enough from a half that two values within a few units of 2^-53 of it, scaled
// by `escala` (|v| <= escala), round to the same integer.
inline bool LejosDeMedio(double v, double escala) {
  const double f = v - std::floor(v);
  return std::fabs(f - 0.5) > 1e-9 * (1.0 + escala);
}

// The corner offsets dx = nearest(radi·cos θ·escala), dy = nearest(radi·sin θ·escala) for
// θ = kCuartoDeVuelta − atan(p), without the trigonometric functions, wherever that gives the
// integers the functions give. With t = atan(p) and δ = π/2 − kCuartoDeVuelta,
//   cos θ = sin(t + δ) = sin t + δ·cos t,  sin θ = cos(t + δ) = cos t − δ·sin t  (to δ²/2 < 2e-18),
//   cos t = 1/√(1 + p²),  sin t = p·cos t.
// Both ways land within about 1e-15 of the exact values, so wherever the scaled value lies
// farther than 1e-9 from a half they round alike; false (take the functions) otherwise, and for
// a slope whose square would overflow or a value that is not finite.
bool NormalSinTrigonometria(double p, double radi, double escala, double& dx, double& dy) {
  constexpr double kDelta = 1.5707963267948966 - kCuartoDeVuelta;
  if (!(std::fabs(p) < 1e150)) return false;
  const double cosT = 1.0 / std::sqrt(1.0 + p * p), senT = p * cosT;
  const double vx = radi * (senT + kDelta * cosT) * escala;
  const double vy = radi * (cosT - kDelta * senT) * escala;
  const double alcance = std::fabs(radi * escala);
  if (!std::isfinite(vx) || !std::isfinite(vy) || !std::isfinite(alcance) || !LejosDeMedio(vx, alcance) ||
      !LejosDeMedio(vy, alcance)) {
    return false;
  }
  dx = static_cast<double>(Cercano32(vx));
  dy = static_cast<double>(Cercano32(vy));
  return true;
}

// The outline's corners, P1 to P4.
void ConvertirEsquinas(Mascara& m, double axr, double ayr, double bxr, double byr, double radi,
                       double escala) {
  if (axr != bxr) {
    const double pendiente = (byr - ayr) / (bxr - axr);
    double dx, dy;
    if (!NormalSinTrigonometria(pendiente, radi, escala, dx, dy)) {
      const double theta = kCuartoDeVuelta - std::atan(pendiente);
      dx = static_cast<double>(Cercano32(radi * std::cos(theta) * escala));
      dy = static_cast<double>(Cercano32(radi * std::sin(theta) * escala));
    }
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
}

// Ends and radius within this bound leave every corner well inside 32 bits (each offset is at
// most the radius), so that converting the corners cannot fault.
constexpr double kCotaEsquinas = 1048576.0;

// All conversions that could fault before anything is looked at, so that a fault leaves nothing
// behind. The corners wait (`esquinas` false) where they cannot fault, since a prefilter that
// answers needs only the ends and the radius.
Mascara Convertir(double axr, double ayr, double bxr, double byr, double radi, double escala,
                  bool& esquinas) {
  if (std::isnan(axr) || std::isnan(ayr) || std::isnan(bxr) || std::isnan(byr)) LanzarFalla(6);
  Mascara m;
  const double r = escala * radi;
  esquinas = !(std::fabs(axr) <= kCotaEsquinas && std::fabs(ayr) <= kCotaEsquinas &&
               std::fabs(bxr) <= kCotaEsquinas && std::fabs(byr) <= kCotaEsquinas &&
               std::fabs(r) <= kCotaEsquinas && std::isfinite(radi) && std::isfinite(escala));
  if (esquinas) ConvertirEsquinas(m, axr, ayr, bxr, byr, radi, escala);
  // The midpoint of a seed fill needs no conversion of its own: it lies between two end points
  // that converted, so it converts too.
  m.ax = Cercano32(axr), m.ay = Cercano32(ayr);
  m.bx = Cercano32(bxr), m.by = Cercano32(byr);
  m.radio = Cercano32(r);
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
// [y0, y1] that the line crosses. Rows outside cost nothing; each row inside costs a few
// additions, whatever the line's length or slope.
template <class F>
void FilasDeLinea(int64_t xa, int64_t ya, int64_t xb, int64_t yb, int64_t y0, int64_t y1, F&& fila) {
  const imaging::Linea l(xa, ya, xb, yb);
  const int64_t sx = l.dx < 0 ? -1 : 1, sy = l.dy < 0 ? -1 : 1;
  const int64_t n = l.n, m = l.Menor();
  // Range of the row's distance o = |y - ya| from the first end inside [y0, y1].
  int64_t oLo, oHi;
  if (sy > 0) {
    oLo = std::max<int64_t>(0, y0 - ya);
    oHi = std::min<int64_t>(l.dy, y1 - ya);
  } else {
    oLo = std::max<int64_t>(0, ya - y1);
    oHi = std::min<int64_t>(-l.dy, ya - y0);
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

// ---- Obstacle bitmap of the map (MapaBits, estado_trazea.h) --------------------------------
constexpr uint64_t kSiete = 0x7F7F7F7F7F7F7F7FULL;

inline uint64_t Ocho(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// Bit i set where byte i (in memory order) of the eight is 0.
inline uint64_t BitsDeCeros(uint64_t v) {
  const uint64_t altos = ~(((v & kSiete) + kSiete) | v | kSiete);  // 0x80 exactly in the zero bytes
  if constexpr (std::endian::native == std::endian::little) {
    // Byte i's bit (8i + 7) lands on bit 56 + i, with no two products on one bit.
    return ((altos >> 7) * 0x0102040810204080ULL) >> 56;
  } else {
    uint64_t b = 0;
    for (int i = 0; i < 8; ++i) b |= ((altos >> (8 * (7 - i) + 7)) & 1) << i;
    return b;
  }
}

void Construir(MapaBits& mb, MIL_ID id, uint64_t generacion, const imaging::Vista& v) {
  mb.id = M_NULL;  // until it is complete
  mb.ancho = v.ancho;
  mb.alto = v.alto;
  mb.palabras = (mb.ancho + 63) / 64;
  mb.bits.assign(static_cast<size_t>(mb.palabras * mb.alto + 1), 0);  // a trailing clear word
  for (int64_t y = 0; y < mb.alto; ++y) {
    const int64_t o = y * v.paso;
    const uint8_t *r = v.banda[0] + o, *g = v.banda[1] + o, *b = v.banda[2] + o;
    uint64_t* fila = mb.bits.data() + y * mb.palabras;
    int64_t x = 0;
#ifdef __SSE2__
    // Sixteen pixels at once: a byte compare and its sign bits.
    const __m128i cero = _mm_setzero_si128();
    for (; x + 16 <= mb.ancho; x += 16) {
      const __m128i juntos =
          _mm_or_si128(_mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r + x)),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(g + x))),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x)));
      const auto negros = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(juntos, cero)));
      fila[x >> 6] |= static_cast<uint64_t>(negros) << (x & 63);
    }
#endif
    for (; x + 8 <= mb.ancho; x += 8) {
      fila[x >> 6] |= BitsDeCeros(Ocho(r + x) | Ocho(g + x) | Ocho(b + x)) << (x & 63);
    }
    for (; x < mb.ancho; ++x) {
      if ((r[x] | g[x] | b[x]) == 0) fila[x >> 6] |= uint64_t{1} << (x & 63);
    }
  }
  const int64_t nBandas = (mb.alto + MapaBits::kFilasBanda - 1) / MapaBits::kFilasBanda;
  mb.bandas.assign(static_cast<size_t>(nBandas * mb.palabras + 1), 0);  // a trailing clear word
  for (int64_t y = 0; y < mb.alto; ++y) {
    const uint64_t* fila = mb.bits.data() + y * mb.palabras;
    uint64_t* banda = mb.bandas.data() + (y / MapaBits::kFilasBanda) * mb.palabras;
    for (int64_t w = 0; w < mb.palabras; ++w) banda[w] |= fila[w];
  }
  mb.id = id;
  mb.generacion = generacion;
}

// Whether a bit of [x0, x1] is set, 0 <= x0 <= x1 < the row's width. A span of up to 64 pixels is
// read as the two words it may straddle, shifted together, with no branch on where it falls
// (the word after a row's last is the next row's first, or the bitmap's trailing word).
inline bool HayEnTramo(const uint64_t* fila, int64_t x0, int64_t x1) {
  const int64_t w0 = x0 >> 6, n = x1 - x0 + 1;
  const int s = static_cast<int>(x0 & 63);
  if (n <= 64) {
    const uint64_t v = (fila[w0] >> s) | ((fila[w0 + 1] << 1) << (63 - s));
    return (v & (~uint64_t{0} >> (64 - n))) != 0;
  }
  const int64_t w1 = x1 >> 6;
  if ((fila[w0] & (~uint64_t{0} << s)) != 0) return true;
  for (int64_t w = w0 + 1; w < w1; ++w) {
    if (fila[w] != 0) return true;
  }
  return (fila[w1] & (~uint64_t{0} >> (63 - (x1 & 63)))) != 0;
}

// Discs up to this radius take their half-widths from a table built without square roots.
constexpr int64_t kRadioTabla = 1024;

// A part of the image, both ends included.
struct Recuadro {
  int64_t x0, y0, x1, y1;
};

// The rows [yLo, yHi] narrowed to those from the first to the last band whose rows of the mask
// may reach an obstacle; false when none may. A pixel of an outline line lies within 1/2 of the
// line between its two corners along each axis, so the mask's pixels on the rows of a band lie,
// along x, within 1/2 of the part of the outline's sides that crosses the band's rows widened by
// 1/2 (the row fill runs between outline pixels), or on a disc's rows within its radius of its
// centre. A band whose OR has no bit there has no obstacle under the mask.
bool AcotarPorBandas(const Mascara& m, const MapaBits& mapa, const Recuadro& v, int64_t R, int64_t& yLo,
                     int64_t& yHi) {
  constexpr int64_t kFilas = MapaBits::kFilasBanda;
  if (static_cast<int64_t>(mapa.bandas.size()) != (mapa.alto + kFilas - 1) / kFilas * mapa.palabras + 1)
    return true;
  static constexpr int kLadosBanda[4][2] = {{0, 1}, {2, 3}, {0, 2}, {1, 3}};
  int64_t primera = -1, ultima = -1;
  for (int64_t banda = yLo / kFilas; banda <= yHi / kFilas; ++banda) {
    const int64_t f0 = std::max(yLo, banda * kFilas), f1 = std::min(yHi, banda * kFilas + kFilas - 1);
    const double s0 = static_cast<double>(f0) - 0.5, s1 = static_cast<double>(f1) + 0.5;
    double xMin = HUGE_VAL, xMax = -HUGE_VAL;
    for (const auto& lado : kLadosBanda) {
      const double x1 = static_cast<double>(m.x[lado[0]]), y1 = static_cast<double>(m.y[lado[0]]);
      const double x2 = static_cast<double>(m.x[lado[1]]), y2 = static_cast<double>(m.y[lado[1]]);
      double t0 = 0.0, t1 = 1.0;
      if (y1 == y2) {
        if (y1 < s0 || y1 > s1) continue;
      } else {
        t0 = (s0 - y1) / (y2 - y1);
        t1 = (s1 - y1) / (y2 - y1);
        if (t0 > t1) std::swap(t0, t1);
        t0 = std::max(t0, 0.0);
        t1 = std::min(t1, 1.0);
        if (t0 > t1) continue;
      }
      const double xa = x1 + (x2 - x1) * t0, xb = x1 + (x2 - x1) * t1;
      xMin = std::min({xMin, xa, xb});
      xMax = std::max({xMax, xa, xb});
    }
    for (const auto& [xc, yc] : {std::pair{m.ax, m.ay}, std::pair{m.bx, m.by}}) {
      if (R < 0 || yc + R < f0 || yc - R > f1) continue;
      xMin = std::min(xMin, static_cast<double>(xc - R));
      xMax = std::max(xMax, static_cast<double>(xc + R));
    }
    if (!(xMin <= xMax)) continue;
    // A pixel more on each side covers the rounding of these figures.
    const double a = std::max(std::floor(xMin - 0.5) - 1.0, static_cast<double>(std::max<int64_t>(v.x0, 0)));
    const double b =
        std::min(std::ceil(xMax + 0.5) + 1.0, static_cast<double>(std::min(v.x1, mapa.ancho - 1)));
    if (a > b || !HayEnTramo(mapa.bandas.data() + banda * mapa.palabras, static_cast<int64_t>(a),
                             static_cast<int64_t>(b)))
      continue;
    if (primera < 0) primera = banda;
    ultima = banda;
  }
  if (primera < 0) return false;
  yLo = std::max(yLo, primera * kFilas);
  yHi = std::min(yHi, ultima * kFilas + kFilas - 1);
  return true;
}

// Whether an obstacle pixel of the map lies under the mask, looking only inside `v`, which must
// hold every obstacle pixel that could be under it (the whole image when nothing narrower is
// known). With `conDiscos` false the end discs are known to cover no obstacle: the mask's rows are
// the outline's spans joined with the discs' where they touch, so an obstacle under it then lies
// under the outline's spans, and only those are looked at.
bool Barrer(const Mascara& m, const MapaBits& mapa, Borrador& b, const Recuadro& v, bool conDiscos = true) {
  const int64_t ancho = mapa.ancho, alto = mapa.alto;
  if (ancho <= 0 || alto <= 0) return false;
  // A negative radius draws no disc (the imaging layer refuses it); the outline still counts.
  const int64_t R = conDiscos ? m.radio : -1;
  int64_t yLo = std::min({m.y[0], m.y[1], m.y[2], m.y[3]});
  int64_t yHi = std::max({m.y[0], m.y[1], m.y[2], m.y[3]});
  if (R >= 0) {
    yLo = std::min({yLo, m.ay - R, m.by - R});
    yHi = std::max({yHi, m.ay + R, m.by + R});
  }
  yLo = std::max(yLo, v.y0);
  yHi = std::min(yHi, v.y1);
  if (yLo > yHi) return false;
  if (!AcotarPorBandas(m, mapa, v, R, yLo, yHi)) return false;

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
    FilasDeLinea(m.x[lado[0]], m.y[lado[0]], m.x[lado[1]], m.y[lado[1]], yLo, yHi, anotar);
  }

  // Half-widths of the discs, dx² + dy² <= R², by row distance |dy|.
  const int64_t* semi = nullptr;
  if (R >= 0 && R <= kRadioTabla) {
    if (b.radioSemiancho != R) {
      if (static_cast<int64_t>(b.semiancho.size()) < R + 1) b.semiancho.resize(static_cast<size_t>(R + 1));
      for (int64_t d = 0; d <= R; ++d) b.semiancho[static_cast<size_t>(d)] = imaging::SemiAnchoDisco(R, d);
      b.radioSemiancho = R;
    }
    semi = b.semiancho.data();
  }
  auto semiancho = [&](int64_t d) { return semi != nullptr ? semi[d] : imaging::SemiAnchoDisco(R, d); };
  // Spans are clipped here.
  auto tramo = [&](const uint64_t* fila, int64_t x0, int64_t x1) {
    x0 = std::max(x0, v.x0);
    x1 = std::min(x1, v.x1);
    return x0 <= x1 && HayEnTramo(fila, x0, x1);
  };

  const int64_t palabras = mapa.palabras;
  const uint64_t* bits = mapa.bits.data();
  // A disc's span joins the row's outline span where the two touch or the row has none (nearly
  // always), so that the row is looked at once; otherwise it is looked at on its own.
  auto disco = [&](int64_t xc, int64_t yc) {
    const int64_t d0 = std::max(-R, yLo - yc), d1 = std::min(R, yHi - yc);
    for (int64_t d = d0; d <= d1; ++d) {
      const int64_t w = semiancho(d < 0 ? -d : d), y = yc + d;
      const int64_t x0 = xc - w, x1 = xc + w;
      if (izq[y] > der[y] || (x0 <= der[y] + 1 && x1 + 1 >= izq[y])) {
        izq[y] = std::min(izq[y], x0);
        der[y] = std::max(der[y], x1);
      } else if (tramo(bits + y * palabras, x0, x1)) {
        return true;
      }
    }
    return false;
  };
  if (R >= 0 && (disco(m.ax, m.ay) || disco(m.bx, m.by))) return true;
  for (int64_t y = yLo; y <= yHi; ++y) {
    if (tramo(bits + y * palabras, izq[y], der[y])) return true;
  }
  return false;
}

// The bitmap of the current map, rebuilt when the map buffer or its generation changed; false
// when there is no map (VistaDe then reports it).
bool PrepararMapa(Borrador& b) {
  const MIL_ID id = Estado().BufferMapa;
  const uint64_t generacion = imaging::Generacion(id);
  if (generacion != 0 && generacion == b.mapa.generacion && id == b.mapa.id) return true;
  // The generation is read before the pixels, so a write after it shows at the next test.
  imaging::Vista v;
  if (!imaging::VistaDe(id, &v) || generacion == 0) return false;
  Construir(b.mapa, id, generacion, v);
  b.holguraLista = false;
  b.pruebasDelMapa = 0;
  b.dilatadoListo = false;
  b.pruebasDelRadio = 0;
  return true;
}

// Radii up to this many pixels bound every corner of the mask well inside 32 bits for points
// of a 16-bit map, so that no conversion of the test can fault.
constexpr double kRadioAcotado = 1048576.0;

// ---- Clearance prefilter --------------------------------------------------------------------------
// With r = radi × Escala and the segment AB as given (unrounded), the mask holds only pixels
// within r + kMargenFuera of AB, and every pixel within r − kMargenDentro of AB away from its
// ends; a sample pixel p along AB with no obstacle within ρ of it, or one within ρ', then
// answers for the whole mask. The margins come from how the mask is rasterised:
//   - corners: the offsets dx, dy are rounded (each by up to 1/2, so the offset vector by up to
//     √2/2 from the normal of length r), then each corner is rounded (another √2/2): a corner
//     lies within √2 of its ideal place at distance r from A or B.
//   - outline lines: every pixel of a line lies within 1/2 of the line between its two integer
//     corners, along the minor axis, so within 1/2 of it.
//   - disc radius: R = nearest(r) <= r + 1/2 around the centre nearest(A), √2/2 from A: the disc
//     lies within r + 1/2 + √2/2 of A.
//   - row fill: a row's span lies between two outline pixels of that row, so within the convex
//     hull of the outline pixels.
// Outside: the corners lie within r + √2 of AB and the stadium of that radius is convex, so the
// filled outline lies within r + √2 + 1/2 ≈ r + 1.914 of AB and the discs within r + 1.207:
// kMargenFuera = 2. Inside: a point at depth ε + δ in the ideal rectangle (half-width r along AB,
// between the lines across A and B) is at depth δ in the rasterised quadrilateral (each side
// moves by at most ε = √2 when its corners move by that much), and a point at depth δ = 1 has
// on its row an outline pixel of each crossing side within 1 of the crossing (the line rule
// puts one within 1/2, 1 with its ties), so it is filled. With the sample pixel p within √2/2 of
// its point s on AB: an obstacle within r − (√2 + 1 + √2/2) ≈ r − 3.121 of p lies within
// r − 2.414 of s, across AB, and within r − 2.414 + 2.414 = r of s along AB, so it is in the mask
// when s is at least r from both ends: kMargenDentro = 3.2. That holds where the quadrilateral is a
// proper convex one, which kRadioMinimoDentro = 4 keeps. The end discs themselves are decided
// exactly: the disc of radius R around pixel c covers an obstacle exactly when the squared
// clearance at c is at most R².
// The samples: a mask pixel whose nearest point u of AB is an end lies within r + 2 of that end,
// whose pixel is sampled; one whose u is inside lies within r + 2 of u across AB, so within
// √((r + 2)² + a²) of a sample point a along AB from u, and √2/2 more of its pixel. A sample whose
// clearance exceeds that clears the stretch of AB within a of it; the next sample goes where the
// stretch ends (and where none is cleared, every (r + 2) / 2 along AB, for the blocked side).
constexpr double kMargenFuera = 2.0;
constexpr double kMargenDentro = 3.2;
constexpr double kRadioMinimoDentro = 4.0;
constexpr double kRedondeoMuestra = 0.7072;  // √2/2, rounded up
// Below a pixel the mask is the segment's line and its end pixels; above this the samples would
// be few and the margins small against the radius: both take the exact test.
constexpr double kRadioMinimo = 1.0;
constexpr double kRadioMaximo = 1000.0;
constexpr int64_t kMuestrasMaximas = 8192;
// About what an exact test costs, in word operations: what a prefilter built for the tests must
// be weighed against.
constexpr int64_t kOperacionesPorPrueba = 400;

enum class Veredicto { Libre, Bloqueado, Exacto };

Veredicto Prefiltrar(const Borrador& b, double ax, double ay, double bx, double by, double r,
                     const Mascara& m) {
  if (!(r >= kRadioMinimo && r <= kRadioMaximo)) return Veredicto::Exacto;
  const MapaHolgura& h = b.holgura;
  const int64_t ancho = h.ancho, alto = h.alto;
  auto dentro = [&](int64_t x, int64_t y) { return x >= 0 && y >= 0 && x < ancho && y < alto; };
  // The ends' pixels are the discs' centres; a segment leaving the image takes the exact test.
  if (!dentro(m.ax, m.ay) || !dentro(m.bx, m.by)) return Veredicto::Exacto;
  // A stored value below kLejos is the squared distance itself; kLejos says "at least that".
  auto exacta = [](uint32_t d2) { return d2 < MapaHolgura::kLejos; };
  const double radioDisco = static_cast<double>(m.radio);
  const double r2Disco = radioDisco * radioDisco;
  const uint32_t dA = h.En(m.ax, m.ay), dB = h.En(m.bx, m.by);
  if (m.radio >= 0 && ((exacta(dA) && dA <= r2Disco) || (exacta(dB) && dB <= r2Disco)))
    return Veredicto::Bloqueado;

  const double ex = bx - ax, ey = by - ay;
  const double largo = std::sqrt(ex * ex + ey * ey);
  const double alcance = r + kMargenFuera;  // the mask lies within this of AB
  // Half the stretch of AB that a sample of squared clearance d2 clears: a mask pixel whose
  // nearest point of AB lies within a of the sample point lies within √(alcance² + a²) of it,
  // and √2/2 more of its pixel, so nearer than the nearest obstacle. -1: none.
  auto tramo = [&](uint32_t d2) {
    const double c = std::sqrt(static_cast<double>(d2)) - kRedondeoMuestra;
    return c > alcance ? std::sqrt(c * c - alcance * alcance) : -1.0;
  };
  const double tramoB = tramo(dB);
  double cubierto = tramo(dA);  // AB is cleared from A up to here
  bool libre = cubierto >= 0.0 && tramoB >= 0.0;
  const double rDentro = r - kMargenDentro;
  const double dentro2 = r >= kRadioMinimoDentro ? rDentro * rDentro : -1.0;
  if (!libre && dentro2 < 0.0) return Veredicto::Exacto;
  // Where nothing is cleared, samples at this step still look for an obstacle well inside.
  const double paso = std::max(1.0, alcance / 2.0);
  double t = libre ? cubierto : paso;
  for (int64_t muestras = 0; t < largo; ++muestras) {
    if (libre && t + tramoB >= largo) break;  // B's own stretch reaches back to here
    if (muestras >= kMuestrasMaximas) return Veredicto::Exacto;
    const double f = t / largo;
    const auto px = static_cast<int64_t>(std::floor(ax + ex * f + 0.5));
    const auto py = static_cast<int64_t>(std::floor(ay + ey * f + 0.5));
    if (!dentro(px, py)) return Veredicto::Exacto;
    const uint32_t d2 = h.En(px, py);
    if (exacta(d2) && static_cast<double>(d2) <= dentro2 && t >= r && largo - t >= r)
      return Veredicto::Bloqueado;
    if (libre) {
      // Sphere tracing: the next sample where this one's stretch ends.
      const double a = tramo(d2);
      if (a >= 0.5) {
        t += a;
        continue;
      }
      libre = false;
      if (dentro2 < 0.0) return Veredicto::Exacto;
    }
    t += paso;
  }
  return libre ? Veredicto::Libre : Veredicto::Exacto;
}

// ---- Bitmap prefilter ------------------------------------------------------------------------------
// The same bounds with the grown bitmaps in place of the clearance map, which a short build cannot
// afford. The samples s go along AB at most δ = (r + kMargenFuera) / 2 apart, both ends included,
// and each is looked at in its pixel p (within kRedondeoMuestra of s).
//   - clear: a mask pixel m lies within r + kMargenFuera of its nearest point u of AB. Where u is
//     an end, it is a sample; otherwise m − u is square to AB and u lies within δ/2 of a sample s
//     along AB, so |m − s|² <= (r + kMargenFuera)² + (δ/2)², and m lies within
//     √((r + kMargenFuera)² + (δ/2)²) + kRedondeoMuestra of the pixel of s. `fuera` is the map grown by
//     the square of that, rounded up: no sample pixel set in it, no obstacle under the mask.
//   - blocked: as for the clearance map, an obstacle within r − kMargenDentro of the pixel of a sample
//     at least r from both ends is under the mask. `dentro` is the map grown by the square of
//     r − kMargenDentro, rounded down, for r >= kRadioMinimoDentro: a sample pixel set in it blocks
//     the test.
//   - end discs: `disco` is the map grown by R², R the discs' rounded radius: an end pixel set in
//     it has an obstacle under its disc, exactly.
//   - otherwise the exact test, but only where an obstacle under the mask can be: each lies within
//     `fuera`'s distance of a sample pixel set in `fuera`, so inside the bounding box of those pixels
//     grown by that distance along each axis.
// Bitmaps are kept for radii up to kRadioMaximoBits, where growing them stays cheap.
constexpr double kRadioMaximoBits = 60.0;

double PasoBits(double r) {
  return (r + kMargenFuera) / 2.0;
}

Veredicto PrefiltrarBits(const Borrador& b, double ax, double ay, double bx, double by, double r,
                         const Mascara& m, Recuadro& ventana) {
  const MapaDilatado &fuera = b.fuera, &dentro = b.dentro;
  const int64_t ancho = fuera.ancho, alto = fuera.alto;
  auto enImagen = [&](int64_t x, int64_t y) { return x >= 0 && y >= 0 && x < ancho && y < alto; };
  // As with the clearance map, a segment leaving the image takes the exact test.
  if (!enImagen(m.ax, m.ay) || !enImagen(m.bx, m.by)) return Veredicto::Exacto;
  // The end discs exactly: `disco` is the map grown by their own radius.
  if (b.disco.radio2 == m.radio * m.radio && (b.disco.En(m.ax, m.ay) || b.disco.En(m.bx, m.by)))
    return Veredicto::Bloqueado;
  const double ex = bx - ax, ey = by - ay;
  const double largo = std::sqrt(ex * ex + ey * ey);
  const bool cierra = dentro.radio2 >= 0 && largo >= 2.0 * r;  // some sample can block
  const auto n = static_cast<int64_t>(std::ceil(largo / PasoBits(r)));
  if (n > kMuestrasMaximas) return Veredicto::Exacto;
  const double inverso = n > 0 ? 1.0 / static_cast<double>(n) : 0.0;
  // The pixels of the samples set in `fuera`: every obstacle under the mask lies within its
  // growth of one of them, so within their bounding box grown by as much.
  int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
  // Every sample lies between the ends, up to a rounding far below this margin: with both ends this
  // far inside the image, no sample needs its own look at the edges.
  constexpr double kHolguraBorde = 1e-6;
  const bool muestrasDentro = std::min(ax, bx) + 0.5 >= kHolguraBorde &&
                              std::min(ay, by) + 0.5 >= kHolguraBorde &&
                              std::max(ax, bx) + 0.5 <= static_cast<double>(ancho) - kHolguraBorde &&
                              std::max(ay, by) + 0.5 <= static_cast<double>(alto) - kHolguraBorde;
  for (int64_t k = 0; k <= n; ++k) {
    const double f = static_cast<double>(k) * inverso;
    // The nearest pixel: a truncation where it is not negative, which is all the image holds.
    const double sx = ax + ex * f + 0.5, sy = ay + ey * f + 0.5;
    if (!muestrasDentro &&
        !(sx >= 0.0 && sy >= 0.0 && sx < static_cast<double>(ancho) && sy < static_cast<double>(alto)))
      return Veredicto::Exacto;
    const auto px = static_cast<int64_t>(sx), py = static_cast<int64_t>(sy);
    if (!fuera.En(px, py)) continue;        // `dentro` lies inside `fuera`
    if (!cierra) return Veredicto::Exacto;  // neither clear nor blocked: no use looking further
    x0 = std::min(x0, px), y0 = std::min(y0, py), x1 = std::max(x1, px), y1 = std::max(y1, py);
    const double t = largo * f;
    if (t >= r && largo - t >= r && dentro.En(px, py)) return Veredicto::Bloqueado;
  }
  if (x0 > x1) return Veredicto::Libre;
  const int64_t a = fuera.alcance;
  ventana = {std::max<int64_t>(x0 - a, 0), std::max<int64_t>(y0 - a, 0), std::min(x1 + a, ancho - 1),
             std::min(y1 + a, alto - 1)};
  return Veredicto::Exacto;
}

// What a builder knows of the tests still to come: its turns done and remaining (none: unknown).
struct Prevision {
  int64_t hechos = 0, quedan = 0;
};

// The grown bitmaps for radius r, built once they are likely to pay. Growing costs about a word
// operation per word of the map and pixel of the radius, the three bitmaps together; tests are
// counted against a quarter of that. Without a forecast those are the tests in a row that asked for
// the same radius, since tests that come in a row with one radius are a build's, which goes on
// asking for it. With one they are the tests still to come at the rate of the builder's turns so
// far: a short build on a large map is done before growing would have paid.
bool DilatadoPara(Borrador& b, double r, const Prevision& p = {}) {
  if (b.dilatadoListo && r == b.radioHecho) return true;  // the usual case: a build's radius
  if (!(r >= kRadioMinimo && r <= kRadioMaximoBits)) return false;
  const ClavesBits c = ClavesDilatado(r);
  if (b.dilatadoListo && b.clavesHechas == c) {
    b.radioHecho = r;
    return true;
  }
  if (b.clavesPedidas != c) {
    b.clavesPedidas = c;
    b.pruebasDelRadio = 0;
  }
  const MapaBits& mb = b.mapa;
  const int64_t coste = mb.alto * mb.palabras * (2 * static_cast<int64_t>(r) + 8);
  ++b.pruebasDelRadio;
  if (p.hechos > 0) {
    const double previstas = static_cast<double>(b.pruebasDelRadio) * static_cast<double>(p.quedan) /
                             static_cast<double>(p.hechos);
    if (b.pruebasDelRadio < 8 || previstas < static_cast<double>(coste / kOperacionesPorPrueba / 4))
      return false;
  } else if (b.pruebasDelRadio < std::max<int64_t>(8, coste / kOperacionesPorPrueba / 4)) {
    return false;
  }
  const Crecimiento crecimientos[] = {{&b.fuera, c.fuera}, {&b.dentro, c.dentro}, {&b.disco, c.disco}};
  ConstruirDilatados(crecimientos, b.crecer, mb.ancho, mb.alto, mb.bits.data(), mb.palabras);
  b.clavesHechas = c;
  b.radioHecho = r;
  b.dilatadoListo = true;
  return true;
}

}  // namespace

ClavesBits ClavesDilatado(double r) {
  ClavesBits c;
  const double lado = r + kMargenFuera, medio = PasoBits(r) / 2.0;
  const double af = std::sqrt(lado * lado + medio * medio) + kRedondeoMuestra;
  c.fuera = static_cast<int64_t>(std::ceil(af * af));
  const double ad = r - kMargenDentro;
  c.dentro = r >= kRadioMinimoDentro ? static_cast<int64_t>(std::floor(ad * ad)) : -1;
  const int64_t R = Cercano32(r);
  c.disco = R * R;
  return c;
}

CuentasPrefiltro& CuentasDelPrefiltro() {
  return Estado().borrador.cuentas;
}

void ActivarPrefiltro(bool activo) {
  ElegirPrefiltros(activo, activo);
}

void ElegirPrefiltros(bool holgura, bool bits) {
  ajustes.prefiltroHolgura.store(holgura, std::memory_order_relaxed);
  ajustes.prefiltroBits.store(bits, std::memory_order_relaxed);
  ajustes.prefiltro.store(holgura || bits, std::memory_order_relaxed);
}

IdentidadMapa MapaDeLaPrueba() {
  const MIL_ID id = Estado().BufferMapa;
  return {id, imaging::Generacion(id)};
}

EstadoDisco DiscoDeExtremo(double x, double y, double radi, double escala) {
  const double r = radi * escala;
  if (!std::isfinite(radi) || !std::isfinite(escala) || !(r >= 0.0 && r <= kRadioAcotado)) {
    return EstadoDisco::Desconocido;
  }
  if (!(std::fabs(x) <= 32768.0 && std::fabs(y) <= 32768.0)) return EstadoDisco::Desconocido;
  // Without a map only the test itself answers (and reports it).
  if (MapaDeLaPrueba().generacion == 0) return EstadoDisco::Desconocido;
  Borrador& b = Estado().borrador;
  if (!PrepararMapa(b)) return EstadoDisco::Desconocido;
  // Centre and radius converted as Convertir converts them.
  const int64_t xc = Cercano32(x), yc = Cercano32(y), R = Cercano32(r);
  const MapaBits& mapa = b.mapa;
  // The map grown by this disc, where the prefilter has it: one pixel says it.
  if (b.dilatadoListo && b.disco.radio2 == R * R && xc >= 0 && yc >= 0 && xc < mapa.ancho && yc < mapa.alto)
    return b.disco.En(xc, yc) ? EstadoDisco::Bloqueado : EstadoDisco::Libre;
  const int64_t d0 = std::max(-R, -yc), d1 = std::min(R, mapa.alto - 1 - yc);
  for (int64_t d = d0; d <= d1; ++d) {
    const int64_t w = imaging::SemiAnchoDisco(R, d);
    const int64_t x0 = std::max<int64_t>(xc - w, 0), x1 = std::min<int64_t>(xc + w, mapa.ancho - 1);
    if (x0 <= x1 && HayEnTramo(mapa.bits.data() + (yc + d) * mapa.palabras, x0, x1))
      return EstadoDisco::Bloqueado;
  }
  return EstadoDisco::Libre;
}

bool MascaraCubreObstaculo(const MapaBits& mapa, Borrador& borrador, double ax, double ay, double bx,
                           double by, double radi, double escala) {
  bool esquinas;
  Mascara m = Convertir(ax, ay, bx, by, radi, escala, esquinas);
  if (!esquinas) ConvertirEsquinas(m, ax, ay, bx, by, radi, escala);
  return Barrer(m, mapa, borrador, {0, 0, mapa.ancho - 1, mapa.alto - 1});
}

namespace {

// Recta's answer once its ends are converted and the map is ready: the prefilters where they
// decide, the exact test over the mask's spans otherwise.
// With `extremosLibres` both end discs are known to cover no obstacle (DiscoDeExtremo said so on
// this map).
bool Responder(Borrador& b, Mascara& m, bool esquinas, double axr, double ayr, double bxr, double byr,
               double radi_minim, double Escala, const Prevision& prevision = {},
               bool extremosLibres = false) {
  Recuadro ventana{0, 0, b.mapa.ancho - 1, b.mapa.alto - 1};
  if (ajustes.prefiltro.load(std::memory_order_relaxed)) {
    const double r = radi_minim * Escala;
    Veredicto v = Veredicto::Exacto;
    bool porBits = false;
    if (ajustes.prefiltroBits.load(std::memory_order_relaxed) && DilatadoPara(b, r, prevision)) {
      v = PrefiltrarBits(b, axr, ayr, bxr, byr, r, m, ventana);
      porBits = true;
    } else if (ajustes.prefiltroHolgura.load(std::memory_order_relaxed)) {
      // For the tests the bitmaps do not serve (radii that change from test to test, or beyond
      // what they are kept for). The clearance map costs a few passes over the image: built once
      // those tests on this map would have cost as much.
      if (!b.holguraLista && ++b.pruebasDelMapa >= std::max<int64_t>(64, b.mapa.ancho * b.mapa.alto / 64)) {
        ConstruirHolgura(b.holgura, b.mapa.ancho, b.mapa.alto, b.mapa.bits.data(), b.mapa.palabras);
        b.holguraLista = true;
      }
      if (b.holguraLista) v = Prefiltrar(b, axr, ayr, bxr, byr, r, m);
    }
    switch (v) {
      case Veredicto::Libre:
        ++b.cuentas.libres;
        b.cuentas.bitsLibres += porBits;
        return false;
      case Veredicto::Bloqueado:
        ++b.cuentas.bloqueados;
        b.cuentas.bitsBloqueados += porBits;
        return true;
      case Veredicto::Exacto:
        break;
    }
  }
  ++b.cuentas.exactas;
  b.cuentas.ventanas +=
      ventana.x0 > 0 || ventana.y0 > 0 || ventana.x1 < b.mapa.ancho - 1 || ventana.y1 < b.mapa.alto - 1;
  if (!esquinas) ConvertirEsquinas(m, axr, ayr, bxr, byr, radi_minim, Escala);
  return Barrer(m, b.mapa, b, ventana, !extremosLibres);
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
  bool esquinas;
  Mascara m = Convertir(axr, ayr, bxr, byr, radi_minim, Escala, esquinas);
  Borrador& b = Estado().borrador;
  if (!PrepararMapa(b)) {
    // No map: on the safe side, since "clear" would let a route run through walls.
    talla_obst = true;
    return;
  }
  talla_obst = Responder(b, m, esquinas, axr, ayr, bxr, byr, radi_minim, Escala);
}

PruebasDeTurno::PruebasDeTurno() : borrador_(Estado().borrador) {}

PruebasDeTurno::PruebasDeTurno(int64_t turnosHechos, int64_t turnosQuedan)
    : borrador_(Estado().borrador),
      turnosHechos_(turnosHechos),
      turnosQuedan_(std::max<int64_t>(turnosQuedan, 0)) {}

bool PruebasDeTurno::Obstaculo(double ax, double ay, double bx, double by, double radi, double escala,
                               bool extremosLibres) {
  bool esquinas;
  Mascara m = Convertir(ax, ay, bx, by, radi, escala, esquinas);
  if (estadoMapa_ == 0) estadoMapa_ = PrepararMapa(borrador_) ? 1 : -1;
  if (estadoMapa_ < 0) return true;
  return Responder(borrador_, m, esquinas, ax, ay, bx, by, radi, escala, {turnosHechos_, turnosQuedan_},
                   extremosLibres);
}

}  // namespace trazea
