// Joystick and keyboard: the input source in use and its mode.
#pragma once

namespace rovimo {

struct EstadoMandos {};

}  // namespace rovimo
