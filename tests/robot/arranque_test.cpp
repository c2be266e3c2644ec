// Start-up, callbacks, connection and the simulated clock.
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/robot/simulado.h"

namespace {

using namespace prueba;

std::atomic<int> conexionesA{0}, conexionesB{0}, arranques{0};
void AlConectarA() {
  ++conexionesA;
  sfInitBasicProcs();
}
void AlConectarB() {
  ++conexionesB;
}
void AlArrancar() {
  ++arranques;
  sfSetDisplayState(1, 1);
}
// Pausing inside a callback must not stall the cycle that called it.
void AlArrancarYPausar() {
  ++arranques;
  sfPause(1);
}

void Salir() {
  std::exit(0);
}

void CeroContadores() {
  conexionesA = conexionesB = arranques = 0;
}

// The control library's connection sequence; returns the result and counts the waiting pauses.
int ConexionComoLaBiblioteca(FuncionSf alConectar, int* pausas) {
  sfOnConnectFn(alConectar);
  sfOnStartupFn(AlArrancar);
  sfStartup(0, 0, 1);
  *pausas = 0;
  for (int i = 0; i < 50 && Leer(sfIsConnected) == 0; ++i, ++*pausas) sfPause(50);
  sfInitControlProcs();
  sfRunEvaluator();
  const int r = sfConnectToRobot(6, kBuzon);
  if (r == 1) {
    sfRobotComInt(4, 1);
    sfMoveRobot(2000.0f, -1000.0f, 30.0f);
  }
  return r;
}

class Arranque : public ::testing::Test {
 protected:
  void SetUp() override {
    simModoPasos(1);
    simReiniciar();
    CeroContadores();
  }
  void TearDown() override {
    simModoPasos(1);
    simReiniciar();
    simFijarEscalaTiempo(1.0);
  }
};

TEST_F(Arranque, ConnectionAsTheControlLibraryMakesIt) {
  int pausas = 0;
  ASSERT_EQ(ConexionComoLaBiblioteca(AlConectarA, &pausas), 1);
  // Not connected before: the full 50 pauses of 50 ms of simulated time, during which the start-up
  // callback ran.
  EXPECT_EQ(pausas, 50);
  EXPECT_EQ(simTiempoMs(), 2500);
  EXPECT_EQ(arranques.load(), 1);
  EXPECT_EQ(conexionesA.load(), 0);  // due on the next cycle
  EXPECT_NE(Leer(sfIsConnected), 0);
  EXPECT_EQ(Leer(sfRobot.motores), 1);
  simAvanzarCiclos(1);
  EXPECT_EQ(conexionesA.load(), 1);
  EXPECT_FLOAT_EQ(Leer(sfRobot.x), 2000.0f);
  EXPECT_FLOAT_EQ(Leer(sfRobot.y), -1000.0f);
  EXPECT_FLOAT_EQ(Leer(sfRobot.th), 30.0f);

  // Again, with another connect callback: no waiting, the new callback replaces the first.
  ASSERT_EQ(ConexionComoLaBiblioteca(AlConectarB, &pausas), 1);
  EXPECT_EQ(pausas, 0);
  simAvanzarCiclos(1);
  EXPECT_EQ(conexionesA.load(), 1);
  EXPECT_EQ(conexionesB.load(), 1);
  EXPECT_EQ(arranques.load(), 2);
  EXPECT_EQ(sfStartup(0, 0, 1), 0);  // the cycle runs already
}

TEST_F(Arranque, CallbacksRunOnTheCycleThreadWhenPaced) {
  simFijarEscalaTiempo(100.0);
  simModoPasos(0);
  sfOnStartupFn(AlArrancarYPausar);
  sfOnConnectFn(AlConectarA);
  sfStartup(0, 0, 1);
  // Two cycles' worth: the cycle that ran the callback has let go of it before the next one.
  sfPause(200);
  EXPECT_EQ(arranques.load(), 1);
  const int64_t antes = simTiempoMs();
  ASSERT_EQ(sfConnectToRobot(6, kBuzon), 1);
  sfPause(200);
  EXPECT_EQ(conexionesA.load(), 1);
  EXPECT_EQ(arranques.load(), 1);
  EXPECT_GE(simTiempoMs() - antes, 200);
}

TEST_F(Arranque, SteppingPauseRunsTheCyclesItPasses) {
  sfStartup(0, 0, 1);
  const struct {
    int pausa;
    int64_t reloj;
    uint32_t ciclos;
  } pasos[] = {{250, 250, 2}, {49, 299, 2}, {1, 300, 3}, {0, 300, 3}, {-5, 300, 3}, {1000, 1300, 13}};
  for (const auto& p : pasos) {
    sfPause(p.pausa);
    EXPECT_EQ(simTiempoMs(), p.reloj) << p.pausa;
    EXPECT_EQ(Leer(sfRobot.ciclo), p.ciclos) << p.pausa;
  }
  simAvanzarCiclos(2);
  EXPECT_EQ(simTiempoMs(), 1500);
  EXPECT_EQ(Leer(sfRobot.ciclo), 15u);
}

// Another thread's pause drives the clock, as the spline follower's do; the holder looks at each
// cycle it holds, and its own pauses and steps are never held.
TEST_F(Arranque, AHoldStopsOtherThreadsPausesWhereTheHolderLooks) {
  sfStartup(0, 0, 1);
  simRetenerReloj(300);
  std::thread conductor([] { sfPause(1000); });
  EXPECT_EQ(simEsperarReloj(300, 10000), 300);
  // Held: the clock and the cycles stand still however long the holder takes.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(simTiempoMs(), 300);
  EXPECT_EQ(Leer(sfRobot.ciclo), 3u);
  EXPECT_EQ(simEsperarReloj(400, 1), 300);  // not there within the wait
  simRetenerReloj(600);
  EXPECT_EQ(simEsperarReloj(600, 10000), 600);
  EXPECT_EQ(Leer(sfRobot.ciclo), 6u);
  // The holder's own pause and steps pass the hold; the held thread follows from where they left it.
  sfPause(50);
  EXPECT_EQ(simTiempoMs(), 650);
  simAvanzarCiclos(2);
  EXPECT_EQ(simTiempoMs(), 850);
  simRetenerReloj(-1);
  conductor.join();
  // The held pause ends where it was to end from the start.
  EXPECT_EQ(simTiempoMs(), 1000);
  EXPECT_EQ(Leer(sfRobot.ciclo), 10u);
}

// Paced, a hold holds nothing: a pause stopped at it goes on by the clock, to where it was to end.
TEST_F(Arranque, AHoldLetsGoWhenTheClockBecomesPaced) {
  sfStartup(0, 0, 1);
  simRetenerReloj(100);
  std::atomic<int64_t> fin{-1};
  std::thread conductor([&] {
    sfPause(500);
    fin = simTiempoMs();
  });
  EXPECT_EQ(simEsperarReloj(100, 10000), 100);
  simModoPasos(0);  // real time: the 400 ms left take 0.4 s
  conductor.join();
  EXPECT_GE(fin.load(), 500);
  EXPECT_LT(fin.load(), 600) << "the pause started over when the clock became paced";
  simRetenerReloj(-1);
}

// A scale so slow that a cycle's real period, or a long pause's, no longer fits the clock's
// count would make the clock race instead of crawl: refused, as a scale that is not positive.
TEST_F(Arranque, TimeScalesOutOfRangeAreRefused) {
  const struct {
    double escala;
    bool aceptada;
  } casos[] = {{1.0, true},   {1e-3, true},    {1e6, true},           {0.0, false},     {-2.0, false},
               {1e-4, false}, {1e-300, false}, {std::nan(""), false}, {HUGE_VAL, false}};
  for (const auto& c : casos) {
    testing::internal::CaptureStderr();
    simFijarEscalaTiempo(c.escala);
    const std::string aviso = testing::internal::GetCapturedStderr();
    EXPECT_EQ(aviso.empty(), c.aceptada) << c.escala << ": " << aviso;
  }
}

TEST_F(Arranque, OnlyTheSimulatorAnswers) {
  sfStartup(0, 0, 1);
  const struct {
    int tipo;
    const char* nombre;
    int resultado;
  } casos[] = {
      {6, kBuzon, 1}, {0, "simulador", 1}, {0, kBuzon, 1},  {0, "COM1", 0},
      {6, "otro", 0}, {3, kBuzon, 0},      {6, nullptr, 0}, {6, R"(\.\mailslot\saphira_slot)", 0},
  };
  for (const auto& c : casos) {
    simReiniciar();
    testing::internal::CaptureStderr();
    EXPECT_EQ(sfConnectToRobot(c.tipo, c.nombre), c.resultado)
        << c.tipo << " " << (c.nombre ? c.nombre : "null");
    const std::string aviso = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Leer(sfIsConnected), c.resultado);
    EXPECT_EQ(Leer(sfRobot.conectado), c.resultado);
    EXPECT_EQ(aviso.empty(), c.resultado == 1) << aviso;
  }
  testing::internal::CaptureStderr();
  sfConnectToRobot(0, "COM1");
  EXPECT_NE(testing::internal::GetCapturedStderr().find("simulador"), std::string::npos);
}

TEST_F(Arranque, DisconnectedOrMotorsOffTheRobotStaysPut) {
  sfStartup(0, 0, 1);
  ASSERT_EQ(sfConnectToRobot(6, kBuzon), 1);
  sfSetVelocity(300);
  sfSetRVelocity(20);
  simAvanzarCiclos(10);  // motors not yet on
  EXPECT_EQ(Pose().x, 0.0);
  EXPECT_EQ(Pose().th, 0.0);
  sfRobotComInt(4, 1);
  simAvanzarCiclos(10);
  EXPECT_GT(Pose().x, 0.0);
  sfRobotComInt(4, 0);
  const PoseLeida parado = Pose();
  simAvanzarCiclos(10);
  EXPECT_EQ(Pose().x, parado.x);
  EXPECT_EQ(Leer(sfRobot.vel), 0.0f);

  sfRobotComInt(4, 1);
  sfDisconnectFromRobot();
  EXPECT_EQ(Leer(sfIsConnected), 0);
  EXPECT_EQ(Leer(sfRobot.motores), 0);
  sfRobotComInt(4, 1);  // no robot to take it
  simAvanzarCiclos(10);
  EXPECT_EQ(Pose().x, parado.x);
  EXPECT_EQ(Leer(sfRobot.motores), 0);
}

// The host may end the process whatever runs in the layer: a callback on the cycle thread, or a
// spline follower still polling from a thread nobody waits for.
TEST(Salida, TheProcessEndsCleanlyWhileTheLayerRuns) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        sfOnStartupFn(Salir);
        sfStartup(0, 0, 1);
        for (;;) sfPause(50);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        simFijarEscalaTiempo(100.0);
        sfStartup(0, 0, 1);
        sfConnectToRobot(6, kBuzon);
        sfRobotComInt(4, 1);
        sfRunEvaluator();
        PuntoGlobal* p = sfCreateGlobalPoint(1e5f, 0.0f, 0.0f);
        const int proceso = sfStartBehavior(sfAttendAtPos, "sfGotoPos", 0, 5, 0, 400, 100, p, 0, 0);
        std::thread([proceso] {
          while (sfGetProcessState(proceso) == robot::kActivo) sfPause(1);
        }).detach();
        sfPause(300);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
