// Graphics contexts and the figures drawn with them: lines, rectangles, dots, circle outlines,
// filled discs and the seed fill. Every figure is clipped to the buffer (a child's region).
#include <cmath>
#include <vector>

#include "bindings/imaging/registro.h"
#include <imaging/disco.h>
#include <imaging/imaging.h>

using namespace imaging::interno;
using imaging::Vista;

namespace {

Color& ColorPorDefecto() {
  static Color c;  // the default context: always there, black until told otherwise
  return c;
}

// Buffer and colour of a drawing call; false after a message. The buffer counts as written even
// when the figure ends up clipped away.
bool Preparar(MIL_ID ctx, MIL_ID buf, const char* operacion, Vista* v, Color* c) {
  if (!ColorDeContexto(ctx, operacion, c)) return false;
  const Objeto* o = Buscar(buf, Tipo::Buffer, operacion);
  if (o == nullptr) return false;
  Escrito(*o);
  *v = VistaDeObjeto(*o);
  return true;
}

inline size_t Indice(const Vista& v, int64_t x, int64_t y) {
  return static_cast<size_t>(y) * static_cast<size_t>(v.paso) + static_cast<size_t>(x);
}

inline void Pintar(const Vista& v, const Color& c, int64_t x, int64_t y) {
  const size_t i = Indice(v, x, y);
  for (int b = 0; b < 3; ++b) v.banda[b][i] = c.banda[b];
}

// Pixels x1..x2 of row y, clipped.
void Tramo(const Vista& v, const Color& c, int64_t x1, int64_t x2, int64_t y) {
  if (y < 0 || y >= v.alto) return;
  x1 = std::max<int64_t>(x1, 0);
  x2 = std::min<int64_t>(x2, v.ancho - 1);
  for (int64_t x = x1; x <= x2; ++x) Pintar(v, c, x, y);
}

void Linea(const Vista& v, const Color& c, int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  imaging::RecorrerLineaRecortada(x1, y1, x2, y2, v.ancho, v.alto,
                                  [&](int64_t x, int64_t y) { Pintar(v, c, x, y); });
}

// Which part of a circle an arc covers. Angles in degrees, counter-clockwise as the picture is
// seen (y downward on the screen, so 90 points up), 0 along +x.
struct Sector {
  bool completo = true;
  double inicio = 0.0, amplitud = 360.0;

  Sector(double desde, double hasta) {
    const double a = hasta - desde;
    if (!std::isfinite(a)) {
      completo = false;
      amplitud = -1.0;  // nothing
    } else if (std::fabs(a) < 360.0) {
      completo = false;
      inicio = std::fmod(desde, 360.0);
      if (inicio < 0) inicio += 360.0;
      amplitud = a < 0 ? a + 360.0 : a;
    }
  }
  bool Contiene(int64_t dx, int64_t dy) const {
    if (completo) return true;
    if (dx == 0 && dy == 0) return amplitud >= 0.0;
    double t =
        std::atan2(static_cast<double>(-dy), static_cast<double>(dx)) * (180.0 / 3.14159265358979323846);
    t -= inicio;
    if (t < 0) t += 360.0;
    if (t < 0) t += 360.0;
    return t <= amplitud + 1e-9;  // the axes' own angles come out a rounding step off
  }
};

bool RadioValido(MIL_INT rx, const char* operacion) {
  if (rx >= 0) return true;
  Avisar(operacion, "negative radius " + std::to_string(rx));
  return false;
}

}  // namespace

namespace imaging::interno {

bool ColorDeContexto(MIL_ID ctx, const char* operacion, Color* color) {
  if (ctx == M_DEFAULT) {
    *color = ColorPorDefecto();
    return true;
  }
  const Objeto* o = Buscar(ctx, Tipo::Grafico, operacion);
  if (o == nullptr) return false;
  *color = o->color;
  return true;
}

}  // namespace imaging::interno

MIL_ID MgraAlloc(MIL_ID sys, MIL_ID* ctx) {
  std::lock_guard<std::mutex> l(Cerrojo());
  MIL_ID id = M_NULL;
  if (SistemaValido(sys, "MgraAlloc")) {
    Objeto o;
    o.tipo = Tipo::Grafico;
    id = Registrar(std::move(o), "MgraAlloc");
  }
  if (ctx != nullptr) *ctx = id;
  return id;
}

void MgraFree(MIL_ID ctx) {
  std::lock_guard<std::mutex> l(Cerrojo());
  if (Buscar(ctx, Tipo::Grafico, "MgraFree") != nullptr) Borrar(ctx);
}

void MgraColor(MIL_ID ctx, double color) {
  std::lock_guard<std::mutex> l(Cerrojo());
  if (ctx == M_DEFAULT) {
    ColorPorDefecto() = ColorDe(color);
    return;
  }
  Objeto* o = Buscar(ctx, Tipo::Grafico, "MgraColor");
  if (o != nullptr) o->color = ColorDe(color);
}

void MgraLine(MIL_ID ctx, MIL_ID buf, MIL_INT x1, MIL_INT y1, MIL_INT x2, MIL_INT y2) {
  Escritura l;
  Vista v;
  Color c;
  if (Preparar(ctx, buf, "MgraLine", &v, &c)) Linea(v, c, x1, y1, x2, y2);
}

void MgraRect(MIL_ID ctx, MIL_ID buf, MIL_INT x1, MIL_INT y1, MIL_INT x2, MIL_INT y2) {
  Escritura l;
  Vista v;
  Color c;
  if (!Preparar(ctx, buf, "MgraRect", &v, &c)) return;
  Linea(v, c, x1, y1, x2, y1);
  Linea(v, c, x2, y1, x2, y2);
  Linea(v, c, x2, y2, x1, y2);
  Linea(v, c, x1, y2, x1, y1);
}

void MgraDot(MIL_ID ctx, MIL_ID buf, MIL_INT x, MIL_INT y) {
  Escritura l;
  Vista v;
  Color c;
  if (!Preparar(ctx, buf, "MgraDot", &v, &c)) return;
  if (x >= 0 && y >= 0 && x < v.ancho && y < v.alto) Pintar(v, c, x, y);
}

// The outline is the disc's own border: the pixels of the filled disc with a 4-neighbour outside
// it. Any 4-connected path from inside the disc to outside crosses such a pixel, so a fill
// seeded inside stays inside, and outline and disc agree pixel for pixel. `ry` is not used: the
// callers draw circles.
void MgraArc(MIL_ID ctx, MIL_ID buf, MIL_INT xc, MIL_INT yc, MIL_INT rx, MIL_INT /*ry*/, double inicio,
             double fin) {
  constexpr const char* kOp = "MgraArc";
  Escritura l;
  Vista v;
  Color c;
  if (!Preparar(ctx, buf, kOp, &v, &c) || !RadioValido(rx, kOp)) return;
  const Sector sector(inicio, fin);
  // In 64 bits: a centre anywhere in the 32-bit range, INT32_MIN included, has a negation.
  const int64_t cx = xc;
  imaging::RecorrerFilasDisco(yc, rx, v.alto, [&](int64_t dy, int64_t w) {
    const int64_t desde = imaging::BordeDisco(rx, dy);
    const int64_t fila = yc + dy;
    auto tramo = [&](int64_t a, int64_t b) {
      a = std::max<int64_t>(a, -cx);
      b = std::min<int64_t>(b, v.ancho - 1 - cx);
      for (int64_t dx = a; dx <= b; ++dx)
        if (sector.Contiene(dx, dy)) Pintar(v, c, cx + dx, fila);
    };
    if (desde <= 0) {
      tramo(-w, w);
    } else {
      tramo(-w, -desde);
      tramo(desde, w);
    }
  });
}

// Exactly the pixels with dx² + dy² <= rx², clipped; partial angles give that sector of it.
void MgraArcFill(MIL_ID ctx, MIL_ID buf, MIL_INT xc, MIL_INT yc, MIL_INT rx, MIL_INT /*ry*/, double inicio,
                 double fin) {
  constexpr const char* kOp = "MgraArcFill";
  Escritura l;
  Vista v;
  Color c;
  if (!Preparar(ctx, buf, kOp, &v, &c) || !RadioValido(rx, kOp)) return;
  const Sector sector(inicio, fin);
  imaging::RecorrerFilasDisco(yc, rx, v.alto, [&](int64_t dy, int64_t w) {
    if (sector.completo) {
      Tramo(v, c, xc - w, xc + w, yc + dy);
      return;
    }
    const int64_t x1 = std::max<int64_t>(xc - w, 0), x2 = std::min<int64_t>(xc + w, v.ancho - 1);
    for (int64_t x = x1; x <= x2; ++x)
      if (sector.Contiene(x - xc, dy)) Pintar(v, c, x, yc + dy);
  });
}

// Scanline fill: each popped seed grows into its whole row span, which is painted at once, and
// the rows above and below get one seed per run of matching pixels under that span. A painted
// pixel no longer matches (the fill colour differs from the seed's), so every span is painted
// once and the stack never holds more than about two seeds per pixel.
void MgraFill(MIL_ID ctx, MIL_ID buf, MIL_INT x, MIL_INT y) {
  Escritura l;
  Vista v;
  Color c;
  if (!Preparar(ctx, buf, "MgraFill", &v, &c)) return;
  if (x < 0 || y < 0 || x >= v.ancho || y >= v.alto) return;
  Color semilla;
  for (int b = 0; b < 3; ++b) semilla.banda[b] = v.banda[b][Indice(v, x, y)];
  if (semilla == c) return;
  auto igual = [&](int32_t px, int32_t py) {
    const size_t i = Indice(v, px, py);
    return v.banda[0][i] == semilla.banda[0] && v.banda[1][i] == semilla.banda[1] &&
           v.banda[2][i] == semilla.banda[2];
  };
  struct Punto {
    int32_t x, y;
  };
  std::vector<Punto> pila{{x, y}};
  while (!pila.empty()) {
    const Punto p = pila.back();
    pila.pop_back();
    if (!igual(p.x, p.y)) continue;
    int32_t i = p.x, d = p.x;
    while (i > 0 && igual(i - 1, p.y)) --i;
    while (d < v.ancho - 1 && igual(d + 1, p.y)) ++d;
    for (int32_t k = i; k <= d; ++k) Pintar(v, c, k, p.y);
    for (const int32_t fila : {p.y - 1, p.y + 1}) {
      if (fila < 0 || fila >= v.alto) continue;
      bool enTramo = false;
      for (int32_t k = i; k <= d; ++k) {
        const bool si = igual(k, fila);
        if (si && !enTramo) pila.push_back({k, fila});
        enTramo = si;
      }
    }
  }
}
