/* A C host: the public header compiles as C, its records have the layout the host relies on, and
 * a program links and calls libtrazea-rovimo.so. */
#include <stddef.h>
#include <stdio.h>

#include <rovimo/rovimo.h>

_Static_assert(sizeof(EstadoEntrada) == 5 * 4, "five 32-bit ints");
_Static_assert(offsetof(EstadoEntrada, disparo) == 16, "fire last");
_Static_assert(sizeof(ParametrosBehaviors) == 19 * 8, "nineteen doubles");

int main(void) {
  /* No spline run has ended right after loading. */
  if (ThreadState() != 0) {
    fprintf(stderr, "ThreadState after loading: %d\n", ThreadState());
    return 1;
  }
  return 0;
}
