// Joystick and keyboard: the input mode and the input layer's interface and devices.
#pragma once

#include <cstdint>

#include <input/input.h>

namespace rovimo {

constexpr int32_t kModoTeclado = 0;
constexpr int32_t kModoJoystick = 2;

struct EstadoMandos {
  // Which device the poll reads: kModoTeclado or kModoJoystick. IniciarDInput writes it (the
  // joystick only when it asked for one and one was made).
  int32_t ModoEntrada = kModoTeclado;
  // The input layer's interface and its keyboard and joystick devices, 0 when there is none.
  // IniciarDInput makes them, CerrarDInput releases and forgets what exists.
  input::Id Interfaz = 0;
  input::Id Teclado = 0;
  input::Id Joystick = 0;
};

}  // namespace rovimo
