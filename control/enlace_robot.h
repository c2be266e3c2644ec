// Robot link and spline following: the state they keep between calls.
#pragma once

#include <atomic>
#include <cstdint>

#include "control/cerrojo.h"

namespace rovimo {

// The goal of one spline run, in the robot layer's frame; SeguirSpline fills it and its thread
// takes a copy of it at its start.
struct BloqueObjetivo {
  double x = 0;                            // mm: the world y of the goal
  double y = 0;                            // mm: minus the world x of the goal
  int32_t p1 = 0, p2 = 0, p3 = 0, p4 = 0;  // passed on to the goal behaviour
};

struct EstadoEnlace {
  BloqueObjetivo objetivo;  // the last goal asked for; written by SeguirSpline
  std::atomic<int32_t>
      ProcesoSpline{};               // the running goal process, 0 when none; written by the spline thread
  std::atomic<uint8_t> FinSpline{};  // 1 once the last run ended; 0 by SeguirSpline, 1 by its thread
  // The number of the newest run: SeguirSpline counts it up as it clears FinSpline, and only the
  // thread of that run may raise the flag, so an older run ending never reports the newest done.
  // Both steps are taken under CambioRun, so neither falls between the other's test and write.
  uint32_t RunSpline = 0;
  Cerrojo CambioRun;
  // Called by each spline thread as it ends; tests set it to learn that a thread is done.
  std::atomic<void (*)()> AlAcabarRun{nullptr};
};

}  // namespace rovimo
