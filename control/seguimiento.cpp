// Spline following: one goal point per call, driven by the robot layer's attend-at-position
// behaviour and watched on a detached thread until its process is over.
#include <cstdint>
#include <mutex>
#include <thread>

#include "control/estado.h"
#include "control/frontera.h"
#include <robot/robot.h>
#include <rovimo/rovimo.h>

namespace {

using rovimo::BloqueObjetivo;
using rovimo::estado;
using rovimo::Frontera;

constexpr const char* kProceso = "sfGotoPos";

// Works on its own copy of the goal and its own process id, so a second SeguirSpline during a
// run cannot change what this run removes or polls.
void SeguirObjetivo(const BloqueObjetivo objetivo, const std::uint32_t run) {
  Frontera("SeguirSpline", [&] {
    PuntoGlobal* punto =
        sfCreateGlobalPoint(static_cast<float>(objetivo.x), static_cast<float>(objetivo.y), 0.0f);
    sfSetGlobalCoords(punto);
    sfAddPointCheck(punto);
    const int proceso = sfStartBehavior(sfAttendAtPos, kProceso, 0, 5, 0, objetivo.p1, objetivo.p2, punto,
                                        objetivo.p3, objetivo.p4);
    estado.enlace.ProcesoSpline.store(proceso);
    // 3 arrived and 5 failed leave the point to remove; 4 (removed by name) ends the run as it is.
    while (sfGetProcessState(proceso) != robot::kQuitado) {
      sfPause(1);
      const int s = sfGetProcessState(proceso);
      if (s == robot::kLlegado) sfFinished(proceso);
      if (s == robot::kLlegado || s == robot::kFallido) {
        estado.enlace.ProcesoSpline.store(0);
        sfRemPoint(punto);
        break;
      }
    }
  });
  {
    std::lock_guard l(estado.enlace.CambioRun);
    if (estado.enlace.RunSpline == run) estado.enlace.FinSpline.store(1);
  }
  if (auto aviso = estado.enlace.AlAcabarRun.load()) aviso();
}

}  // namespace

extern "C" {

void ROVIMO_LLAMADA SeguirSpline(int x, int y, int, int p1, int p2, int p3, int p4) {
  Frontera("SeguirSpline", [=] {
    std::uint32_t run = 0;
    {
      std::lock_guard l(estado.enlace.CambioRun);
      estado.enlace.FinSpline.store(0);
      run = ++estado.enlace.RunSpline;
    }
    // The robot layer's frame: x = world y, y = -world x (negated once widened, so it never wraps).
    estado.enlace.objetivo = BloqueObjetivo{static_cast<double>(y), -static_cast<double>(x), p1, p2, p3, p4};
    std::thread(SeguirObjetivo, estado.enlace.objetivo, run).detach();
  });
}

}  // extern "C"
