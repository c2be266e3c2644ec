/* A C host built against the installed package through pkg-config alone (trazea-rovimo): it opens a
 * blank map in the control library and takes a point of the world to the map and back.
 *   consumidor_c */
#include <math.h>
#include <stdio.h>

#include <rovimo/rovimo.h>

int main(void) {
  int32_t aplicacion = 0, sistema = 0, display = 0, buffer = 0;
  double columna = -1, fila = -1, x = 0, y = 0;
  InicializarSystemaMIL(&aplicacion, &sistema);
  NuevoMapaMIL(NULL, 300, 400, 40.0, sistema, &display, &buffer);
  if (buffer == 0) {
    fprintf(stderr, "no map buffer\n");
    return 1;
  }
  TransfMundoDispositivo(2000.0, 4000.0, &columna, &fila);
  TransfDispositivoMundo(columna, fila, &x, &y);
  CerrarMapaMIL(display);
  CerrarSystemaMIL(aplicacion, sistema, 0);
  printf("world (2000, 4000) mm is map pixel (%.1f, %.1f), back at (%.0f, %.0f) mm\n", columna, fila, x, y);
  /* 40 mm a pixel: the point lies inside the 400 x 300 map, and the way back is within a pixel. */
  if (columna < 0 || columna >= 400 || fila < 0 || fila >= 300 || fabs(x - 2000.0) > 40 ||
      fabs(y - 4000.0) > 40) {
    fprintf(stderr, "the transforms disagree\n");
    return 1;
  }
  return 0;
}
