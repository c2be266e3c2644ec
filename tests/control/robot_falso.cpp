// The recording robot layer for the control library's tests.
#include "robot_falso.h"

namespace {
BufferSonar bufferFrontal{kPuntosBuffer, 0, 0, {}, {}, {}};
BufferSonar bufferLateral{kPuntosBuffer, 0, 0, {}, {}, {}};
BufferSonar bufferTodos{kPuntosBuffer, 0, 0, {}, {}, {}};
}  // namespace

extern "C" {
RegistroRobot sfRobot{};
int sfIsConnected = 0;
BufferSonar* sr_buf = &bufferFrontal;
BufferSonar* sl_buf = &bufferLateral;
BufferSonar* sraw_buf = &bufferTodos;
}
