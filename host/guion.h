// The script of --manual: what the scripted input source holds, step after step, so that manual
// driving runs without a person or a device.
#pragma once

#include <string>
#include <vector>

namespace anfitrion {

struct PasoGuion {
  int ticks = 0;  // cycles of the simulated robot this step lasts
  bool arriba = false, abajo = false, izquierda = false, derecha = false, disparo = false;
};

// One step a line: a tick count, then any of arriba, abajo, izquierda, derecha, disparo (the
// joystick pushed that way, its first button down); nothing after the count: at rest. Blank lines
// and lines from '#' on are skipped. False, with the line and the reason in `error`.
bool LeerGuion(const std::string& fichero, std::vector<PasoGuion>& pasos, std::string& error);

}  // namespace anfitrion
