// Behaviours: the four named instances CargarBehaviors starts with the host's parameters, and
// the requests by task name passed to the robot layer.
#include <string>

#include "control/depuracion.h"
#include "control/entero.h"
#include "control/frontera.h"
#include <robot/robot.h>
#include <rovimo/rovimo.h>

namespace {

using rovimo::Entero;
using rovimo::Frontera;

constexpr const char* kVelocidadConstante = "Velocidad Constante";
constexpr const char* kMantenerDistancias = "Mantener Distancias";
constexpr const char* kEvitaColision = "Evita Colision";
constexpr const char* kDetenerRobot = "Detener Robot";

// A null name goes no further than one line: the robot layer reads every name it is given.
bool Nombrado(const char* funcion, const char* nombre) {
  if (nombre != nullptr) return true;
  rovimo::Depurar(std::string("Rovimo: ") + funcion + ": no name given, nothing done");
  return false;
}

}  // namespace

extern "C" {

void ROVIMO_LLAMADA CargarBehaviors(const ParametrosBehaviors* parametros) {
  Frontera("CargarBehaviors", [=] {
    if (parametros == nullptr) {
      rovimo::Depurar("Rovimo: CargarBehaviors: no parameters given, nothing started");
      return;
    }
    const double* v = parametros->valores;
    // Each group's first value is the second start int, its second the first.
    sfStartBehavior(sfConstantVelocity, kVelocidadConstante, Entero(v[13]), Entero(v[12]), Entero(v[14]),
                    v[15]);
    sfStartBehavior(sfKeepOff, kMantenerDistancias, Entero(v[8]), Entero(v[7]), Entero(v[9]), v[10], v[11]);
    sfStartBehavior(sfAvoidCollision, kEvitaColision, Entero(v[1]), Entero(v[0]), Entero(v[2]), v[3], v[4],
                    v[5], v[6]);
    sfStartBehavior(sfStop, kDetenerRobot, Entero(v[17]), Entero(v[16]), Entero(v[18]));
  });
}

void ROVIMO_LLAMADA DescargarBehaviors(void) {
  Frontera("DescargarBehaviors", [] {
    for (const char* nombre : {kVelocidadConstante, kMantenerDistancias, kEvitaColision, kDetenerRobot})
      sfRemoveTask(nombre);
  });
}

void ROVIMO_LLAMADA Behav_Loaded(const char* fichero, int) {
  Frontera("Behav_Loaded", [=] {
    if (Nombrado("Behav_Loaded", fichero)) sfLoadEvalFile(fichero);
  });
}

void ROVIMO_LLAMADA Behav_Kill(const char* tarea) {
  Frontera("Behav_Kill", [=] {
    if (Nombrado("Behav_Kill", tarea)) sfRemoveTask(tarea);
  });
}

void ROVIMO_LLAMADA Behav_Pause(const char* tarea) {
  Frontera("Behav_Pause", [=] {
    if (Nombrado("Behav_Pause", tarea)) sfInterruptTask(tarea);
  });
}

void ROVIMO_LLAMADA Behav_Resume(const char* tarea) {
  Frontera("Behav_Resume", [=] {
    if (Nombrado("Behav_Resume", tarea)) sfResumeTask(tarea);
  });
}

}  // extern "C"
