// No window system timer: the pump reads the clock for the timer.
#include "planner/interno.h"

namespace trazea {

bool ArmarTemporizadorSistema(Temporizador&) {
  return false;
}
void DesarmarTemporizadorSistema(Temporizador&) {}
void AtenderTemporizadorSistema(Temporizador&) {}
void SoltarTemporizadorSistema(Temporizador&) {}

}  // namespace trazea
