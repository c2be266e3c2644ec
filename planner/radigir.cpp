// RadiGir: the route's corners drawn as arcs of a fixed turning radius, tangent to both segments.
#include <cmath>
#include <initializer_list>
#include <numbers>

#include "planner/interno.h"

namespace trazea {

namespace {

constexpr int16_t kRadioGiro = 20;  // map pixels; deliberately not scaled by the map scale

struct Punto2 {
  double x = 0, y = 0;
};

// A segment's line y = m·x + b; vertical segments have no slope and are handled apart.
struct Recta2 {
  bool vertical = false;
  double m = 0, b = 0, s = 0;  // s = sqrt(1 + m²): the vertical offset of a parallel at distance 1
};

Recta2 LineaPor(const Punto2& p, const Punto2& q) {
  Recta2 l;
  if (q.x == p.x) {
    l.vertical = true;
    return l;
  }
  l.m = (q.y - p.y) / (q.x - p.x);
  l.b = (p.y * q.x - p.x * q.y) / (q.x - p.x);
  l.s = std::sqrt(1 + l.m * l.m);
  return l;
}

// Foot of the perpendicular from c to the line; `xv` is the x of a vertical line.
Punto2 Pie(const Recta2& l, double xv, const Punto2& c) {
  if (l.vertical) return {xv, c.y};
  if (l.m == 0) return {c.x, l.b};
  const double c1 = c.y + c.x / l.m;
  const double x = (c1 - l.b) / (l.m + 1 / l.m);
  return {x, l.m * x + l.b};
}

// Direction of (dx, dy) in [0, 2π), pixel frame (y downward).
double Angulo(double dx, double dy) {
  constexpr double pi = std::numbers::pi;
  if (dx != 0) {
    const double t = std::atan(dy / dx);
    if (dx < 0 && t != 0) return t + pi;
    if (dx < 0) return pi;
    if (t < 0) return t + 2 * pi;
    return t;
  }
  if (dy < 0) return 3 * pi / 2;
  if (dy > 0) return pi / 2;
  return 0;  // unreachable for a centre at distance R from the line
}

Punto2 PosicionEnRuta(const Matriu& camino, const Matriu& nodos, int32_t j) {
  const int16_t u = camino.mat(camino.n3, j);
  return {static_cast<double>(nodos.mat(u, 0)), static_cast<double>(nodos.mat(u, 1))};
}

// Centre of the circle of radius R tangent to both lines on the inner side of the corner p0, p1,
// p2: the candidate nearest to both outer nodes. False when the corner has no circle of its own
// (equal slopes) or no candidate is strictly nearest.
bool Centro(const Punto2& p0, const Punto2& p1, const Punto2& p2, const Recta2& l1, const Recta2& l2,
            Punto2& centro) {
  const double r = kRadioGiro;
  Punto2 candidatos[4];
  int n = 0;
  for (const int sa : {1, -1}) {
    for (const int sb : {1, -1}) {
      Punto2& c = candidatos[n++];
      if (l1.vertical) {
        c.x = p1.x + sa * r;
        c.y = l2.m * c.x + l2.b + sb * r * l2.s;
      } else if (l2.vertical) {
        c.x = p1.x + sa * r;
        c.y = l1.m * c.x + l1.b + sb * r * l1.s;
      } else {
        if (l1.m == l2.m) return false;
        const double b1 = l1.b + sa * r * l1.s;
        const double b2 = l2.b + sb * r * l2.s;
        c.x = (b2 - b1) / (l1.m - l2.m);
        c.y = l1.m * c.x + b1;
      }
    }
  }
  double d[4];
  for (int k = 0; k < 4; ++k) {
    d[k] = std::hypot(candidatos[k].x - p0.x, candidatos[k].y - p0.y) +
           std::hypot(candidatos[k].x - p2.x, candidatos[k].y - p2.y);
  }
  for (int k = 0; k < 4; ++k) {
    bool menor = true;
    for (int o = 0; o < 4; ++o) {
      if (o != k && !(d[k] < d[o])) menor = false;
    }
    if (menor) {
      centro = candidatos[k];
      return true;
    }
  }
  return false;
}

}  // namespace

void Velmor::RadiGir(Matriu& Camino, Matriu& Nodos) {
  Lienzo& lienzo = Ventana().mapa;
  const int32_t n = Camino.n2;
  Punto2 pluma = PosicionEnRuta(Camino, Nodos, 0);

  for (int32_t k = 0; k <= n - 3; ++k) {
    const Punto2 p0 = PosicionEnRuta(Camino, Nodos, k);
    const Punto2 p1 = PosicionEnRuta(Camino, Nodos, k + 1);
    const Punto2 p2 = PosicionEnRuta(Camino, Nodos, k + 2);
    // Both slopes undefined: the corner's computation divides by zero.
    if (p0.x == p1.x && p1.x == p2.x) LanzarFalla(11);

    const Recta2 l1 = LineaPor(p0, p1);
    const Recta2 l2 = LineaPor(p1, p2);
    Punto2 c;
    if (!Centro(p0, p1, p2, l1, l2, c)) continue;  // collinear, reversal or tie: pen stays

    const Punto2 t1 = Pie(l1, p1.x, c);
    const Punto2 t2 = Pie(l2, p1.x, c);
    const double a1 = Angulo(t1.x - c.x, t1.y - c.y);
    const double a2 = Angulo(t2.x - c.x, t2.y - c.y);
    // Increasing angle from start to end then covers the shorter arc between the tangent points.
    const double cruz = (t1.x - c.x) * (t2.y - c.y) - (t1.y - c.y) * (t2.x - c.x);
    const double inicio = cruz > 0 ? a1 : a2;
    const double fin = cruz > 0 ? a2 : a1;

    lienzo.Arco(c.x, c.y, kRadioGiro, kMagenta, inicio, fin);
    lienzo.Linea(pluma.x, pluma.y, t1.x, t1.y, kMagenta);
    pluma = t2;
  }

  const Punto2 ultimo = PosicionEnRuta(Camino, Nodos, n - 1);
  lienzo.Linea(pluma.x, pluma.y, ultimo.x, ultimo.y, kAzul);
}

}  // namespace trazea
