// The control library over the simulated robot, through its public header only: connection,
// pose, motion, behaviours and a goal reached. Stepping mode, so simulated time moves only by the
// library's own pauses and the cycles run here.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/control/esperar.h"
#include <robot/robot.h>
#include <rovimo/rovimo.h>

namespace {

struct Pose {
  double x, y, rumbo;
};
Pose Posicion() {
  Pose p{};
  GetRobotPosition(&p.x, &p.y, &p.rumbo);
  return p;
}

class Simulador : public testing::Test {
 protected:
  void SetUp() override {
    simModoPasos(1);
    simReiniciar();
  }
  void TearDown() override {
    DesconexionRobot();
    simReiniciar();
  }
};

TEST_F(Simulador, ConnectsAfterTheFullWaitAndReadsTheStartPoseBack) {
  ASSERT_EQ(ConexionConRobot(0, 1000, 2000, 30, nullptr), 1);
  // Nothing is connected before sfConnectToRobot, so all 50 pauses of 50 ms run.
  EXPECT_EQ(simTiempoMs(), 2500);
  const Pose p = Posicion();
  EXPECT_EQ(p.x, 1000.0);
  EXPECT_EQ(p.y, 2000.0);
  EXPECT_EQ(p.rumbo, 30.0);
  // Connecting again while connected waits no more.
  ASSERT_EQ(ConexionConRobot(1, -500, 250, -90, "simulador"), 1);
  EXPECT_EQ(simTiempoMs(), 2500);
  EXPECT_EQ(Posicion().x, -500.0);
  EXPECT_EQ(Posicion().y, 250.0);
  // A name nothing answers to.
  DesconexionRobot();
  EXPECT_EQ(ConexionConRobot(1, 0, 0, 0, "COM1"), 0);
}

TEST_F(Simulador, MotionCommandsMoveTheRobotInTheWorldFrame) {
  ASSERT_EQ(ConexionConRobot(0, 0, 0, 0, nullptr), 1);
  AvanzarRobot(500);
  simAvanzarCiclos(20);
  const Pose adelante = Posicion();
  EXPECT_GT(adelante.y, 300);  // heading 0 is up the map
  EXPECT_NEAR(adelante.x, 0, 1);
  RetrocederRobot(500);
  simAvanzarCiclos(40);
  EXPECT_LT(Posicion().y, adelante.y);
  DetenerTraslacionRobot();
  GirarRobotIzquierda(30);
  simAvanzarCiclos(10);
  EXPECT_GT(Posicion().rumbo, 5);
  GirarRobotDerecha(30);
  simAvanzarCiclos(30);
  EXPECT_LT(Posicion().rumbo, 0);
  DetenerGiroRobot();
  GirarRobotHastaAnguloN(-90.7);
  simAvanzarCiclos(60);
  EXPECT_NEAR(Posicion().rumbo, -90, 0.5);
}

TEST_F(Simulador, BehavioursStartPauseAndGoByName) {
  ASSERT_EQ(ConexionConRobot(0, 0, 0, 0, nullptr), 1);
  ParametrosBehaviors p{};
  p.valores[15] = 200;  // constant speed
  p.valores[10] = 800;  // keep-off distance
  p.valores[11] = 150;
  p.valores[3] = 700;  // avoid-collision distances and turn speed
  p.valores[4] = 300;
  p.valores[5] = 45;
  p.valores[6] = 1;
  p.valores[17] = 3;  // stop: priority 3, below the rest (a group's second value is the priority)
  CargarBehaviors(&p);
  for (const char* n : {"Velocidad Constante", "Mantener Distancias", "Evita Colision", "Detener Robot"})
    EXPECT_EQ(simContarTareas(n), 1) << n;
  simAvanzarCiclos(20);
  EXPECT_GT(Posicion().y, 100);  // the constant speed drives it on
  Behav_Pause("Velocidad Constante");
  EXPECT_EQ(simContarTareas("Velocidad Constante"), 1);
  Behav_Resume("Velocidad Constante");
  Behav_Kill("Detener Robot");
  EXPECT_EQ(simContarTareas("Detener Robot"), 0);
  DescargarBehaviors();
  for (const char* n : {"Velocidad Constante", "Mantener Distancias", "Evita Colision"})
    EXPECT_EQ(simContarTareas(n), 0) << n;
}

TEST_F(Simulador, AGoalOneMetreAheadIsReached) {
  ASSERT_EQ(ConexionConRobot(0, 1000, 2000, 0, nullptr), 1);
  SeguirSpline(1000, 3000, 0, 0, 0, 0, 0);
  // In stepping mode the thread's own pauses drive the run to its end.
  ASSERT_TRUE(prueba::EsperarFinDeRun());
  const Pose p = Posicion();
  EXPECT_LT(std::hypot(p.x - 1000, p.y - 3000), 100.0);  // the default arrival radius
  EXPECT_EQ(simContarTareas("sfGotoPos"), 0);
}

}  // namespace
