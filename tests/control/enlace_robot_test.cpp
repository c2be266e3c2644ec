// Robot link through the recording robot layer: the start-up sequence, the motion commands and
// the frame conversion of the pose.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tests/control/robot_falso.h"
#include <rovimo/rovimo.h>

namespace {

using Llamadas = std::vector<std::string>;

const std::string kConexionBuzon = R"(sfConnectToRobot(6, "\\.\mailslot\saphira_slot"))";

void Conectado() {
  std::atomic_ref<int>(sfIsConnected).store(1);
}

TEST(ConexionConRobot, ModeZeroStartsUpInOrderAndPlacesTheRobotInTheLayersFrame) {
  falso::Reiniciar();
  Conectado();
  EXPECT_EQ(ConexionConRobot(0, 1000, 2000, 30, "ignored"), 1);
  const Llamadas esperadas = {
      "sfOnConnectFn",  "sfOnStartupFn", "sfStartup(0, 0, 1)",  "sfInitControlProcs",
      "sfRunEvaluator", kConexionBuzon,  "sfRobotComInt(4, 1)", "sfMoveRobot(2000, -1000, 30)"};
  EXPECT_EQ(falso::Llamadas(), esperadas);
}

TEST(ConexionConRobot, CallbacksInitialiseTheBasicProcessesAndTheDisplayState) {
  falso::Reiniciar();
  Conectado();
  ConexionConRobot(1, 0, 0, 0, "simulador");
  const size_t antes = falso::Llamadas().size();
  falso::LlamarAlConectar();
  falso::LlamarAlArrancar();
  const Llamadas todas = falso::Llamadas();
  EXPECT_EQ(Llamadas(todas.begin() + static_cast<long>(antes), todas.end()),
            (Llamadas{"sfInitBasicProcs", "sfSetDisplayState(1, 1)"}));
}

TEST(ConexionConRobot, ModeOnePassesTheCallersName) {
  falso::Reiniciar();
  Conectado();
  EXPECT_EQ(ConexionConRobot(1, 0, 0, 0, "simulador"), 1);
  EXPECT_EQ(falso::Llamadas().at(5), R"(sfConnectToRobot(0, "simulador"))");
}

TEST(ConexionConRobot, OtherModesCallNothing) {
  for (int modo : {2, -1}) {
    falso::Reiniciar();
    EXPECT_EQ(ConexionConRobot(modo, 1000, 2000, 30, "simulador"), 0) << modo;
    EXPECT_EQ(falso::Llamadas(), Llamadas{}) << modo;
  }
}

TEST(ConexionConRobot, AFailedConnectionReturnsTheLayersResultWithNoMotorsOrPose) {
  for (int resultado : {0, 2}) {
    falso::Reiniciar({.resultadoConexion = resultado});
    Conectado();
    EXPECT_EQ(ConexionConRobot(0, 1000, 2000, 30, nullptr), resultado);
    EXPECT_EQ(falso::Llamadas().back(), kConexionBuzon) << resultado;
  }
}

int Pausas(const Llamadas& llamadas) {
  int n = 0;
  for (const auto& l : llamadas) {
    if (l == "sfInitControlProcs") break;
    n += l == "sfPause(50)";
  }
  return n;
}

TEST(ConexionConRobot, WaitsAtMostFiftyPausesForTheLayerAndNoneOnceConnected) {
  struct Caso {
    int pausasHastaConectar;
    bool conectadoAntes;
    int pausas;
  };
  const Caso casos[] = {
      {.pausasHastaConectar = -1, .conectadoAntes = false, .pausas = 50},
      {.pausasHastaConectar = 3, .conectadoAntes = false, .pausas = 3},
      {.pausasHastaConectar = 50, .conectadoAntes = false, .pausas = 50},
      {.pausasHastaConectar = -1, .conectadoAntes = true, .pausas = 0},
  };
  for (const auto& c : casos) {
    falso::Reiniciar({.pausasHastaConectar = c.pausasHastaConectar});
    if (c.conectadoAntes) Conectado();
    EXPECT_EQ(ConexionConRobot(0, 0, 0, 0, nullptr), 1);
    const Llamadas llamadas = falso::Llamadas();
    EXPECT_EQ(Pausas(llamadas), c.pausas) << c.pausasHastaConectar;
    // Every pause comes between the start-up and the control processes.
    EXPECT_EQ(llamadas.at(3 + static_cast<size_t>(c.pausas)), "sfInitControlProcs");
  }
}

TEST(OrdenesRobot, EachCommandMakesItsOneCallWithTheSignConventions) {
  constexpr int kMin = std::numeric_limits<int>::min();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Caso {
    const char* que;
    std::function<void()> orden;
    std::string llamada;
  };
  const Caso casos[] = {
      {.que = "forward", .orden = [] { AvanzarRobot(300); }, .llamada = "sfSetVelocity(300)"},
      {.que = "back", .orden = [] { RetrocederRobot(-100); }, .llamada = "sfSetVelocity(100)"},
      {.que = "back at the lowest int",
       .orden = [] { RetrocederRobot(kMin); },
       .llamada = "sfSetVelocity(-2147483648)"},
      {.que = "left", .orden = [] { GirarRobotIzquierda(15); }, .llamada = "sfSetRVelocity(15)"},
      {.que = "right", .orden = [] { GirarRobotDerecha(15); }, .llamada = "sfSetRVelocity(-15)"},
      {.que = "right at the lowest int",
       .orden = [] { GirarRobotDerecha(kMin); },
       .llamada = "sfSetRVelocity(-2147483648)"},
      {.que = "stop", .orden = [] { DetenerTraslacionRobot(); }, .llamada = "sfSetVelocity(0)"},
      {.que = "stop turning", .orden = [] { DetenerGiroRobot(); }, .llamada = "sfSetRVelocity(0)"},
      {.que = "heading", .orden = [] { GirarRobotHastaAnguloN(45.9); }, .llamada = "sfSetHeading(45)"},
      {.que = "negative heading",
       .orden = [] { GirarRobotHastaAnguloN(-45.9); },
       .llamada = "sfSetHeading(-45)"},
      {.que = "huge heading",
       .orden = [] { GirarRobotHastaAnguloN(1e10); },
       .llamada = "sfSetHeading(-2147483648)"},
      {.que = "NaN heading",
       .orden = [=] { GirarRobotHastaAnguloN(nan); },
       .llamada = "sfSetHeading(-2147483648)"},
      {.que = "disconnect", .orden = [] { DesconexionRobot(); }, .llamada = "sfDisconnectFromRobot"},
  };
  for (const auto& c : casos) {
    falso::Reiniciar();
    c.orden();
    EXPECT_EQ(falso::Llamadas(), Llamadas{c.llamada}) << c.que;
  }
}

TEST(GetRobotPosition, TurnsTheLayersPoseIntoTheWorldFrame) {
  falso::Reiniciar();
  falso::PonerPose(2000, -1000, 30);
  double x = 0, y = 0, rumbo = 0;
  GetRobotPosition(&x, &y, &rumbo);
  EXPECT_EQ(x, 1000.0);
  EXPECT_EQ(y, 2000.0);
  EXPECT_EQ(rumbo, 30.0);
  // Widened, not rounded: a float's exact value comes through.
  falso::PonerPose(0.1f, -2.5f, -179.9f);
  GetRobotPosition(&x, &y, &rumbo);
  EXPECT_EQ(x, 2.5);
  EXPECT_EQ(y, double{0.1f});
  EXPECT_EQ(rumbo, double{-179.9f});
  EXPECT_EQ(falso::Llamadas(), Llamadas{});
}

}  // namespace
