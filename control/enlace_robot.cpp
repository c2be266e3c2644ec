// Robot link: connection, motion commands, the robot's pose and the end of a spline run.
//
// The world frame is the robot layer's turned by +90 degrees: world X = -y, world Y = x; headings
// pass unchanged. This file and the spline goal are the only places the two frames meet.
#include <atomic>

#include "control/depuracion.h"
#include "control/entero.h"
#include "control/estado.h"
#include "control/frontera.h"
#include <robot/robot.h>
#include <rovimo/rovimo.h>

namespace {

using rovimo::Entero;
using rovimo::estado;
using rovimo::Frontera;
using rovimo::Negado;

constexpr const char* kBuzon = R"(\\.\mailslot\saphira_slot)";
constexpr int kPuertoBuzon = 6;
constexpr int kPuertoNombre = 0;
constexpr int kMaxPausas = 50;  // of 50 ms each: about 2.5 s for the layer to come up
constexpr int kPausaMs = 50;

// The layer writes these from its own threads, word by word.
template <class T>
T Leer(T& palabra) {
  return std::atomic_ref<T>(palabra).load();
}

// Run by the robot layer itself, after each connection and each start-up.
void AlConectar() {
  sfInitBasicProcs();
}
void AlArrancar() {
  sfSetDisplayState(1, 1);
}

}  // namespace

extern "C" {

int ROVIMO_LLAMADA ConexionConRobot(int modo, double x, double y, double rumbo, const char* nombre) {
  return Frontera("ConexionConRobot", [&] {
    int puerto;
    const char* destino;
    if (modo == 0) {
      puerto = kPuertoBuzon;
      destino = kBuzon;
    } else if (modo == 1) {
      if (nombre == nullptr) {
        rovimo::Depurar("Rovimo: ConexionConRobot: mode 1 with no name, not connected");
        return 0;
      }
      puerto = kPuertoNombre;
      destino = nombre;
    } else {
      return 0;
    }
    sfOnConnectFn(AlConectar);
    sfOnStartupFn(AlArrancar);
    sfStartup(0, 0, 1);
    for (int pausas = 0; pausas < kMaxPausas && Leer(sfIsConnected) == 0; ++pausas) sfPause(kPausaMs);
    sfInitControlProcs();
    sfRunEvaluator();
    const int r = sfConnectToRobot(puerto, destino);
    if (r == 1) {
      sfRobotComInt(4, 1);  // motors on
      sfMoveRobot(static_cast<float>(y), static_cast<float>(-x), static_cast<float>(rumbo));
    }
    return r;
  });
}

void ROVIMO_LLAMADA DesconexionRobot(void) {
  Frontera("DesconexionRobot", [] { sfDisconnectFromRobot(); });
}

void ROVIMO_LLAMADA AvanzarRobot(int velocidad) {
  Frontera("AvanzarRobot", [=] { sfSetVelocity(velocidad); });
}

void ROVIMO_LLAMADA RetrocederRobot(int velocidad) {
  Frontera("RetrocederRobot", [=] { sfSetVelocity(Negado(velocidad)); });
}

void ROVIMO_LLAMADA GirarRobotIzquierda(int velocidad) {
  Frontera("GirarRobotIzquierda", [=] { sfSetRVelocity(velocidad); });
}

void ROVIMO_LLAMADA GirarRobotDerecha(int velocidad) {
  Frontera("GirarRobotDerecha", [=] { sfSetRVelocity(Negado(velocidad)); });
}

void ROVIMO_LLAMADA DetenerTraslacionRobot(void) {
  Frontera("DetenerTraslacionRobot", [] { sfSetVelocity(0); });
}

void ROVIMO_LLAMADA DetenerGiroRobot(void) {
  Frontera("DetenerGiroRobot", [] { sfSetRVelocity(0); });
}

void ROVIMO_LLAMADA GirarRobotHastaAnguloN(double rumbo) {
  Frontera("GirarRobotHastaAnguloN", [=] { sfSetHeading(Entero(rumbo)); });
}

void ROVIMO_LLAMADA GetRobotPosition(double* x, double* y, double* rumbo) {
  Frontera("GetRobotPosition", [=] {
    const double rx = Leer(sfRobot.x), ry = Leer(sfRobot.y), rth = Leer(sfRobot.th);
    // A null pointer is skipped, as the map view's coordinate functions skip theirs.
    if (x != nullptr) *x = -ry;
    if (y != nullptr) *y = rx;
    if (rumbo != nullptr) *rumbo = rth;
  });
}

int ROVIMO_LLAMADA ThreadState(void) {
  return Frontera("ThreadState", [] { return estado.enlace.FinSpline.load() == 1 ? 1 : 0; });
}

}  // extern "C"
