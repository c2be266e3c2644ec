// smooth: corner cutting on the best route, in place in row n3 of the route matrix.
#include "planner/interno.h"

namespace trazea {

namespace {

// Node v's position in map pixels.
void PosicionNodo(const Matriu& nodos, int16_t v, double& x, double& y) {
  x = nodos.mat(v, 0);
  y = nodos.mat(v, 1);
}

}  // namespace

void Velmor::smooth(Matriu& cami4, Matriu& nodes4, Matriu& /*resultado*/, double& reso, double& rad) {
  EnUso uso(this);
  Arreglo2D<int16_t>& ruta = cami4.mat;
  const int16_t fila = cami4.n3;

  // Passes until one removes nothing. n2 is only compared, never trusted as the count: the route
  // ends at the first 0 of the row.
  int16_t anterior = 0;
  do {
    anterior = cami4.n2;
    int16_t a = 0, b = 1, c = 2, out = 1;
    while (ruta(fila, c) != 0) {
      double ax = 0, ay = 0, bx = 0, by = 0;
      PosicionNodo(nodes4, ruta(fila, a), ax, ay);
      PosicionNodo(nodes4, ruta(fila, c), bx, by);
      bool bloqueado = false;
      bool replan = true;
      double iraux = 0, jraux = 0;
      Recta(ax, ay, bx, by, rad, bloqueado, replan, iraux, jraux, reso);
      if (!bloqueado) {
        // b is dropped unless a later corridor stops at it.
        b = c;
        c = Sumar16(c, 1);
      } else {
        ruta(fila, out) = ruta(fila, b);
        a = b;
        b = c;
        out = Sumar16(out, 1);
        c = Sumar16(c, 1);
      }
    }
    // b = c - 1 is the goal here.
    ruta(fila, out) = ruta(fila, b);
    ruta(fila, Sumar16(out, 1)) = 0;
    cami4.n2 = Sumar16(out, 1);
  } while (cami4.n2 != anterior);

  // One pump per step, the last step included, so the host sees each segment as it appears.
  VentanaDepuracion& ventana = Ventana();
  int16_t i = 0;
  for (;;) {
    const int16_t siguiente = ruta(fila, Sumar16(i, 1));
    if (siguiente != 0) {
      double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
      PosicionNodo(nodes4, ruta(fila, i), x1, y1);
      PosicionNodo(nodes4, siguiente, x2, y2);
      ventana.mapa.Linea(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                         static_cast<float>(y2), kRojo);
    }
    BombearEventos();
    i = Sumar16(i, 1);
    if (ruta(fila, i) == 0) break;
  }
  DesalocatarMIL();
}

}  // namespace trazea
