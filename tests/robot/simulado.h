// Shared helpers for the robot layer's tests: lock-free reads of the exported records, and a
// fixture with a connected robot in stepping mode, started as the control library starts it.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <vector>

#include <robot/robot.h>

namespace prueba {

inline const char* const kBuzon = R"(\\.\mailslot\saphira_slot)";

template <class T>
T Leer(T& palabra) {
  return std::atomic_ref<T>(palabra).load(std::memory_order_relaxed);
}

struct PoseLeida {
  double x, y, th;
};
inline PoseLeida Pose() {
  return {Leer(sfRobot.x), Leer(sfRobot.y), Leer(sfRobot.th)};
}

struct PuntoLeido {
  double x, y;
};
// The valid entries of a buffer, in slot order.
inline std::vector<PuntoLeido> Puntos(BufferSonar* b) {
  std::vector<PuntoLeido> v;
  const int32_t n = std::atomic_ref<int32_t>(b->cuenta).load(std::memory_order_acquire);
  for (int32_t i = 0; i < n; ++i)
    if (Leer(b->valido[i]) != 0) v.push_back({Leer(b->x[i]), Leer(b->y[i])});
  return v;
}

inline double DiferenciaGrados(double a, double b) {
  return std::remainder(a - b, 360.0);
}

// Square worlds of `lado` pixels at 50 mm per pixel: one wall four pixels thick, a one-pixel
// wall across, or a box with a two-pixel border.
constexpr int kLado = 40;
constexpr double kEscala = 50.0;
enum class Pared { kArriba, kIzquierda, kAbajo, kDerecha, kFinaArriba, kCaja };

inline std::vector<std::string> Mapa(Pared pared, int lado = kLado) {
  std::vector<std::string> filas(lado, std::string(lado, '.'));
  for (int f = 0; f < lado; ++f)
    for (int c = 0; c < lado; ++c) {
      const bool borde = f < 2 || c < 2 || f >= lado - 2 || c >= lado - 2;
      const bool negro = (pared == Pared::kArriba && f < 4) || (pared == Pared::kAbajo && f >= lado - 4) ||
                         (pared == Pared::kIzquierda && c < 4) ||
                         (pared == Pared::kDerecha && c >= lado - 4) ||
                         (pared == Pared::kFinaArriba && f == 10) || (pared == Pared::kCaja && borde);
      if (negro) filas[f][c] = '#';
    }
  return filas;
}

// A robot connected, motors on, behaviours evaluated, sonar buffers filling; cycles run only when
// a test asks.
class Simulado : public ::testing::Test {
 protected:
  void SetUp() override {
    simModoPasos(1);
    simReiniciar();
    sfStartup(0, 0, 1);
    sfInitControlProcs();
    sfRunEvaluator();
    ASSERT_EQ(sfConnectToRobot(6, kBuzon), 1);
    sfRobotComInt(robot::kOrdenMotores, 1);
    sfInitBasicProcs();
  }
  void TearDown() override {
    simModoPasos(1);
    simFijarEscalaTiempo(1.0);
    simReiniciar();
  }

  // Cycles until the process ends (at most `ciclos`); its final state.
  static int HastaFin(int proceso, int ciclos) {
    for (int i = 0; i < ciclos && !sfFinished(proceso); ++i) simAvanzarCiclos(1);
    return sfGetProcessState(proceso);
  }
  // Starts attend-at-position on a new global point, as the spline follower does.
  static int IrA(double x, double y, int velocidad, int radio, int limite, int giro = 0) {
    PuntoGlobal* p = sfCreateGlobalPoint(static_cast<float>(x), static_cast<float>(y), 0.0f);
    sfSetGlobalCoords(p);
    sfAddPointCheck(p);
    return sfStartBehavior(sfAttendAtPos, "sfGotoPos", 0, 5, 0, velocidad, radio, p, limite, giro);
  }
};

}  // namespace prueba
