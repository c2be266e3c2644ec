// Robot link: connection, motion commands, the robot's pose and the end of a spline run.
#include <rovimo/rovimo.h>

#include "estado.h"
#include "frontera.h"

using rovimo::estado;
using rovimo::Frontera;

extern "C" {

int ROVIMO_LLAMADA ThreadState(void) {
  return Frontera("ThreadState", [] { return estado.enlace.FinSpline.load() == 1 ? 1 : 0; });
}

}  // extern "C"
