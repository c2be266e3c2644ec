// The module state of the control library: one struct, one part per subsystem, each defined in
// its subsystem's own header. It is constant-initialised, so loading the library runs none of our
// code; everything starts at zero except what a part's own initialisers say.
#pragma once

#include "control/camera/estado_camara.h"
#include "control/enlace_robot.h"
#include "control/input/estado_entrada.h"
#include "control/mapview/estado_mapa.h"
#include "control/pantilt/estado_pantilt.h"

namespace rovimo {

struct Estado {
  EstadoEnlace enlace;    // robot link and spline following
  EstadoMapa mapa;        // map view and sonar echoes
  EstadoPanTilt pantilt;  // pan-tilt relay and unit
  EstadoCamara camara;    // camera and recordings
  EstadoMandos mandos;    // joystick and keyboard
};

extern constinit Estado estado;

}  // namespace rovimo
