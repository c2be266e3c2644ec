// Load: ended processes and the goal points of loaded tasks are let go, and a caller is never
// starved by a cycle thread that has more work than time.
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "tests/comun/mapas_ascii.h"
#include "tests/robot/simulado.h"

namespace {

using namespace prueba;

class Carga : public Simulado {};

TEST_F(Carga, EndedProcessesAreRememberedForTheNewestIdsOnly) {
  const int viejo = sfStartBehavior(sfStop, "viejo", 0, 1, 0);
  const int vivo = sfStartBehavior(sfStop, "vivo", 3, 1, 0);
  sfRemoveTask("viejo");
  int ultimo = 0;
  for (int i = 0; i < robot::kProcesosRecordados; ++i) ultimo = sfStartBehavior(sfStop, "x", 1, 1, 0);
  sfRemoveTask("x");
  simAvanzarCiclos(1);
  EXPECT_EQ(sfGetProcessState(ultimo), robot::kQuitado);
  EXPECT_EQ(sfGetProcessState(ultimo - robot::kProcesosRecordados + 1), robot::kQuitado);
  EXPECT_EQ(sfGetProcessState(viejo), robot::kFallido);  // forgotten: reads as unknown
  EXPECT_EQ(sfFinished(viejo), 1);
  // A process still running is never forgotten, however old, and ends as any other.
  EXPECT_EQ(sfGetProcessState(vivo), robot::kActivo);
  sfRemoveTask("vivo");
  EXPECT_EQ(sfGetProcessState(vivo), robot::kFallido);
  EXPECT_EQ(simContarTareas("x") + simContarTareas("vivo"), 0);
}

TEST_F(Carga, GoalPointsOfLoadedTasksGoWithTheirProcesses) {
  const std::string ruta = fixture::EscribirBytes(
      "cerca sfAttendAtPos 0 1 0 300 0 300 100 0 0\n"
      "lejos sfAttendAtPos 0 1 0 0 3000 300 100 0 0\n"
      "parar sfStop 3 1 0\n",
      "metas.txt");
  for (int vuelta = 0; vuelta < 3; ++vuelta) {
    ASSERT_EQ(sfLoadEvalFile(ruta.c_str()), 3);
    EXPECT_EQ(simContarPuntos(), 2);
    for (int i = 0; i < 600 && simContarTareas("cerca") + simContarTareas("lejos") > 0; ++i)
      simAvanzarCiclos(1);
    EXPECT_EQ(simContarPuntos(), 0) << vuelta;
    sfRemoveTask("parar");
  }
  // Removed or failed, the same.
  ASSERT_EQ(sfLoadEvalFile(ruta.c_str()), 3);
  sfRemoveTask("lejos");
  EXPECT_EQ(simContarPuntos(), 1);
  sfDisconnectFromRobot();
  EXPECT_EQ(simContarPuntos(), 0);
  // Points a caller made stay the caller's.
  PuntoGlobal* propio = sfCreateGlobalPoint(0.0f, 0.0f, 0.0f);
  EXPECT_EQ(sfGetProcessState(sfStartBehavior(sfAttendAtPos, "ir", 0, 1, 0, 300, 100, propio, 0, 0)),
            robot::kFallido);
  EXPECT_EQ(simContarPuntos(), 1);
}

// Involuntary context switches of the calling thread so far: a call during which the scheduler
// took the thread away measures the machine, not the layer.
long Expulsiones() {
  rusage uso{};
  getrusage(RUSAGE_THREAD, &uso);
  return uso.ru_nivcsw;
}

// The cycle thread paced far faster than it can run, with enough work in every cycle to be always
// late; a reader asks the layer over and over. Each call may wait for the batch under way when it
// read the cycle count and, should that batch end just as it asks, for one more: never longer.
TEST_F(Carga, ACallerWaitsForOneBatchOfCyclesAtMost) {
  ASSERT_EQ(robot::simFijarMundoImagen(fixture::ImagenDeAscii(Mapa(Pared::kCaja, 200)), kEscala), 1);
  sfMoveRobot(5000.0f, -5000.0f, 0.0f);
  for (int i = 0; i < 3000; ++i) sfStartBehavior(sfAvoidCollision, "carga", 1, 1, 0, 800.0, 300.0, 30.0, 1.0);
  simFijarEscalaTiempo(100000.0);
  simModoPasos(0);
  uint32_t peor = 0;
  int medidas = 0;
  // Two seconds of calls, and on a machine so loaded that few calls ran undisturbed, on until 200
  // did (a minute at most).
  const auto inicio = std::chrono::steady_clock::now();
  const auto seguir = [&] {
    const auto t = std::chrono::steady_clock::now() - inicio;
    return t < std::chrono::seconds(2) || (medidas < 200 && t < std::chrono::minutes(1));
  };
  std::thread lector([&] {
    for (int i = 0; seguir(); ++i) {
      const long expulsiones = Expulsiones();
      const uint32_t antes = Leer(sfRobot.ciclo);
      switch (i % 3) {
        case 0:
          sfGetProcessState(1);
          break;
        case 1:
          sfSetVelocity(100);
          break;
        case 2:
          simTiempoMs();
          break;
      }
      const uint32_t despues = Leer(sfRobot.ciclo);
      if (Expulsiones() != expulsiones) continue;
      peor = std::max(peor, despues - antes);
      ++medidas;
    }
  });
  lector.join();
  simModoPasos(1);
  EXPECT_LE(peor, 2u * robot::kLoteCiclos);
  EXPECT_GE(medidas, 200);
  EXPECT_GT(Leer(sfRobot.ciclo), 100u);  // the cycles ran meanwhile
}

}  // namespace
