// Spline following through the recording robot layer: the goal in the layer's frame, the
// thread's calls for each way a process ends, and the finished flag.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <string>
#include <vector>

#include "control/estado.h"
#include "tests/control/esperar.h"
#include "tests/control/robot_falso.h"
#include <rovimo/rovimo.h>

namespace {

using Llamadas = std::vector<std::string>;

using prueba::Esperar;

bool EsperarFin() {
  return prueba::EsperarFinDeRun();
}

long Veces(const Llamadas& llamadas, const std::string& linea) {
  return std::count(llamadas.begin(), llamadas.end(), linea);
}

TEST(SeguirSpline, SendsTheGoalInTheLayersFrameAndRemovesThePointOnArrival) {
  falso::Reiniciar({.proceso = 7, .estados = {1, 3}});
  SeguirSpline(1000, 2000, 0, 11, 12, 13, 14);
  ASSERT_TRUE(EsperarFin());
  const Llamadas esperadas = {
      "sfCreateGlobalPoint(2000, -1000, 0)",
      "sfSetGlobalCoords(punto1)",
      "sfAddPointCheck(punto1)",
      R"(sfStartBehavior(sfAttendAtPos, "sfGotoPos", 0, 5, 0, 11, 12, punto1, 13, 14))",
      "sfGetProcessState(7)",
      "sfPause(1)",
      "sfGetProcessState(7)",
      "sfFinished(7)",
      "sfRemPoint(punto1)",
  };
  EXPECT_EQ(falso::Llamadas(), esperadas);
}

TEST(SeguirSpline, ThePointIsRemovedOnceForArrivalOrFailureAndKeptWhenRemovedByName) {
  struct Caso {
    std::vector<int> estados;
    long retiradas;
    long consultasFin;
  };
  const Caso casos[] = {
      {.estados = {3}, .retiradas = 1, .consultasFin = 1},
      {.estados = {1, 1, 2, 1, 5}, .retiradas = 1, .consultasFin = 0},
      {.estados = {4}, .retiradas = 0, .consultasFin = 0},
      // 4 seen after a pause is acted on only at the top of the loop.
      {.estados = {1, 4}, .retiradas = 0, .consultasFin = 0},
  };
  for (const auto& c : casos) {
    falso::Reiniciar({.estados = c.estados});
    SeguirSpline(0, 0, 0, 0, 0, 0, 0);
    ASSERT_TRUE(EsperarFin());
    const Llamadas llamadas = falso::Llamadas();
    const std::string estados = ::testing::PrintToString(c.estados);
    EXPECT_EQ(Veces(llamadas, "sfRemPoint(punto1)"), c.retiradas) << estados;
    EXPECT_EQ(Veces(llamadas, "sfFinished(7)"), c.consultasFin) << estados;
  }
  // Ending on 4 at the top makes no pause at all.
  falso::Reiniciar({.estados = {4}});
  SeguirSpline(0, 0, 0, 0, 0, 0, 0);
  ASSERT_TRUE(EsperarFin());
  EXPECT_EQ(Veces(falso::Llamadas(), "sfPause(1)"), 0);
}

TEST(SeguirSpline, ThreadStateIsZeroWhileTheRunIsHeldAndOneOnceItEnds) {
  falso::Reiniciar({.estados = {5}});
  falso::RetenerHilo();
  SeguirSpline(100, 200, 0, 0, 0, 0, 0);
  falso::EsperarRetenidos();
  EXPECT_EQ(ThreadState(), 0);
  falso::SoltarHilo();
  ASSERT_TRUE(EsperarFin());
  EXPECT_EQ(ThreadState(), 1);
  // The next run clears the flag before it returns.
  falso::Reiniciar({.estados = {5}});
  falso::RetenerHilo();
  SeguirSpline(100, 200, 0, 0, 0, 0, 0);
  EXPECT_EQ(ThreadState(), 0);
  falso::SoltarHilo();
  ASSERT_TRUE(EsperarFin());
}

TEST(SeguirSpline, TheThirdArgumentChangesNothing) {
  Llamadas anteriores;
  for (int c : {0, 99, INT_MIN}) {
    falso::Reiniciar({.estados = {1, 3}});
    SeguirSpline(-300, 450, c, 1, 2, 3, 4);
    ASSERT_TRUE(EsperarFin());
    if (!anteriores.empty()) {
      EXPECT_EQ(falso::Llamadas(), anteriores) << c;
    }
    anteriores = falso::Llamadas();
  }
  EXPECT_EQ(anteriores.front(), "sfCreateGlobalPoint(450, 300, 0)");
}

TEST(SeguirSpline, TheLowestIntGoalIsNegatedAfterWidening) {
  falso::Reiniciar({.estados = {4}});
  SeguirSpline(INT_MIN, INT_MIN, 0, 0, 0, 0, 0);
  ASSERT_TRUE(EsperarFin());
  EXPECT_EQ(falso::Llamadas().front(), "sfCreateGlobalPoint(-2.14748365e+09, 2.14748365e+09, 0)");
}

TEST(SeguirSpline, ARunStartedDuringAnotherLeavesTheFirstRunsGoalAndProcessAlone) {
  falso::Reiniciar({.proceso = 7, .estados = {3}});
  falso::RetenerHilo();
  SeguirSpline(1000, 2000, 0, 11, 12, 13, 14);
  falso::EsperarRetenidos(1);
  SeguirSpline(-50, 60, 0, 21, 22, 23, 24);
  falso::EsperarRetenidos(2);
  falso::SoltarHilo();
  ASSERT_TRUE(Esperar([] {
    return Veces(falso::Llamadas(), "sfRemPoint(punto1)") == 1 &&
           Veces(falso::Llamadas(), "sfRemPoint(punto2)") == 1;
  }));
  ASSERT_TRUE(EsperarFin());
  const Llamadas llamadas = falso::Llamadas();
  EXPECT_EQ(Veces(llamadas, "sfCreateGlobalPoint(2000, -1000, 0)"), 1);
  EXPECT_EQ(Veces(llamadas, "sfCreateGlobalPoint(60, 50, 0)"), 1);
  // Each thread starts its behaviour with its own parameters and polls its own process; which one
  // gets id 7 depends on which thread starts first.
  const std::string primero =
      R"(sfStartBehavior(sfAttendAtPos, "sfGotoPos", 0, 5, 0, 11, 12, punto1, 13, 14))";
  const std::string segundo =
      R"(sfStartBehavior(sfAttendAtPos, "sfGotoPos", 0, 5, 0, 21, 22, punto2, 23, 24))";
  EXPECT_EQ(Veces(llamadas, primero), 1);
  EXPECT_EQ(Veces(llamadas, segundo), 1);
  EXPECT_EQ(Veces(llamadas, "sfFinished(7)"), 1);
  EXPECT_EQ(Veces(llamadas, "sfFinished(8)"), 1);
}

// Counts the spline threads that have ended.
std::atomic<int> runsAcabados{0};
void AlAcabarRun() {
  runsAcabados.fetch_add(1);
}
bool EsperarRunsAcabados(int n) {
  return Esperar([n] { return runsAcabados.load() >= n; });
}

TEST(SeguirSpline, OnlyTheNewestRunsEndRaisesTheFinishedFlag) {
  // Two runs overlap (the host did not wait for ThreadState): process 7 is the older run's, 8 the
  // newest's, and each ends when the test lets it.
  struct Caso {
    const char* que;
    int primero, segundo;  // the process let end first, then the other
    int tras_primero;      // ThreadState once the first has ended
  };
  const Caso casos[] = {
      {.que = "older ends first", .primero = 7, .segundo = 8, .tras_primero = 0},
      {.que = "newest ends first", .primero = 8, .segundo = 7, .tras_primero = 1},
  };
  rovimo::estado.enlace.AlAcabarRun.store(AlAcabarRun);
  for (const Caso& c : casos) {
    falso::Reiniciar({.proceso = 7});
    falso::RetenerProceso(7);
    falso::RetenerProceso(8);
    const int antes = runsAcabados.load();
    SeguirSpline(1000, 2000, 0, 0, 0, 0, 0);
    falso::EsperarProcesoRetenido(7);
    SeguirSpline(-50, 60, 0, 0, 0, 0, 0);
    falso::EsperarProcesoRetenido(8);

    falso::SoltarProceso(c.primero, 5);
    ASSERT_TRUE(EsperarRunsAcabados(antes + 1)) << c.que;
    EXPECT_EQ(ThreadState(), c.tras_primero) << c.que;
    falso::SoltarProceso(c.segundo, 5);
    ASSERT_TRUE(EsperarRunsAcabados(antes + 2)) << c.que;
    EXPECT_EQ(ThreadState(), 1) << c.que;
  }
  rovimo::estado.enlace.AlAcabarRun.store(nullptr);
}

}  // namespace
