// Splines: uniform cubic B-spline through the best route (row 2), sampled 11 times per segment.
#include "planner/interno.h"

namespace trazea {

namespace {

// Control points 0 to 100; a longer route runs past the table (fault 9).
constexpr int32_t kUltimoPuntoControl = 100;

}  // namespace

int16_t Velmor::Splines(Matriu& path10, Matriu& v10, Arreglo2D<double>& MatrizSplines) {
  const Arreglo2D<int16_t>& ruta = path10.mat;
  // The copy below takes position 1 before it looks for the ending 0, so a shorter route would
  // follow whatever the row holds after it.
  if (ruta(2, 0) == 0 || ruta(2, 1) == 0) LanzarFalla(9);

  Arreglo2D<double> P(0, kUltimoPuntoControl, 0, 1);
  auto copiar_nodo = [&](int32_t i, int16_t nodo) {
    P(i, 0) = v10.mat(nodo, 0);
    P(i, 1) = v10.mat(nodo, 1);
  };

  // P(1)..P(m) are the route's nodes; P(0) reflects the start through the second node so that
  // the curve starts on the first node; the last node stands three times so that it ends there.
  int32_t i = 2, j = 1;
  do {
    copiar_nodo(i, ruta(2, j));
    ++j;
    ++i;
  } while (ruta(2, j) != 0);
  const int32_t m = j;
  copiar_nodo(1, ruta(2, 0));
  for (int e = 0; e < 2; ++e) P(0, e) = 2 * P(1, e) - P(2, e);
  copiar_nodo(m + 1, ruta(2, m - 1));
  for (int e = 0; e < 2; ++e) P(m + 2, e) = 2 * P(m + 1, e) - P(m, e);

  Arreglo2D<double>& muestras = Estado().TablaSplines;
  Lienzo& lienzo = Ventana().mapa;
  int16_t c = 0;
  for (int32_t s = 1; s <= m; ++s) {
    // 0.1 is inexact, so t runs 0, 0.1, ..., 0.9999999999999999 and stops at 1.0999999999999999:
    // eleven samples, the last just short of 1.
    for (double t = 0.0; t <= 1.0; t += 0.1) {
      const double t2 = t * t, t3 = t2 * t;
      const double b0 = -t3 + 3 * t2 - 3 * t + 1;
      const double b1 = 3 * t3 - 6 * t2 + 4;
      const double b2 = -3 * t3 + 3 * t2 + 3 * t + 1;
      const double b3 = t3;
      double xy[2];
      for (int e = 0; e < 2; ++e) {
        xy[e] = (b0 * P(s - 1, e) + b1 * P(s, e) + b2 * P(s + 1, e) + b3 * P(s + 2, e)) * (1.0 / 6.0);
      }
      muestras(c, 0) = xy[0];
      muestras(c, 1) = xy[1];
      lienzo.PintarPunto(xy[0], xy[1], kMagenta);
      c = Sumar16(c, 1);
    }
  }

  MatrizSplines = muestras;
  Ventana().FijarEstado(EstadoVentana::Minimizada);
  return static_cast<int16_t>(c - 1);
}

}  // namespace trazea
