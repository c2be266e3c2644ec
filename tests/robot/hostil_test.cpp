// Hostile values: whatever numbers a caller hands the behaviours, the direct commands or the
// placement calls, the pose and every exported number stay finite and nothing reads outside the
// world.
#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <random>

#include "tests/comun/mapas_ascii.h"
#include "tests/robot/simulado.h"

namespace {

using namespace prueba;

class Hostil : public Simulado {
 protected:
  void SetUp() override {
    Simulado::SetUp();
    ASSERT_EQ(robot::simFijarMundoImagen(fixture::ImagenDeAscii(Mapa(Pared::kCaja)), kEscala), 1);
    sfMoveRobot(1000.0f, -1000.0f, 0.0f);
  }

  // Every number the layer exports: the pose, the speeds and the echoes of the three buffers.
  static void EsperarFinito(const char* donde) {
    SCOPED_TRACE(donde);
    for (float v :
         {Leer(sfRobot.x), Leer(sfRobot.y), Leer(sfRobot.th), Leer(sfRobot.vel), Leer(sfRobot.rvel)})
      ASSERT_TRUE(std::isfinite(v)) << v;
    for (BufferSonar* b : {sr_buf, sl_buf, sraw_buf})
      for (const PuntoLeido& p : Puntos(b)) ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
  }
};

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNan = std::nan("");

TEST_F(Hostil, MaskedLevelWhoseSumOverflowsLeavesThePoseFinite) {
  sfStartBehavior(sfStop, "alto", 0, 1, 0);
  sfStartBehavior(sfConstantVelocity, "rapido", 1, 1, 0, 1e308);
  sfStartBehavior(sfConstantVelocity, "rapido", 1, 1, 0, 1e308);
  simAvanzarCiclos(1);
  EsperarFinito("masked");
  EXPECT_EQ(Leer(sfRobot.vel), 0.0f);  // stop masks the level below it
  // Unmasked, the same overflowing level asks for the fastest speed there is: the robot speeds up
  // at its full acceleration.
  sfRemoveTask("alto");
  simAvanzarCiclos(5);
  EsperarFinito("unmasked");
  EXPECT_FLOAT_EQ(Leer(sfRobot.vel), static_cast<float>(5 * robot::kAcel * 0.1));
}

TEST_F(Hostil, NonFiniteBehaviourValuesAreRefusedAndStartNothing) {
  const struct {
    const Conducta* const* conducta;
    int cuantos;
  } conductas[] = {{&sfConstantVelocity, 1}, {&sfKeepOff, 2}, {&sfAvoidCollision, 4}};
  for (const auto& c : conductas)
    for (int malo = 0; malo < c.cuantos; ++malo)
      for (double valor : {kNan, kInf, -kInf}) {
        double p[4] = {100, 100, 10, 1};
        p[malo] = valor;
        testing::internal::CaptureStderr();
        EXPECT_EQ(sfStartBehavior(*c.conducta, "malo", 0, 1, 0, p[0], p[1], p[2], p[3]), 0);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("not a finite number"), std::string::npos);
        EXPECT_EQ(simContarTareas("malo"), 0);
      }
}

TEST_F(Hostil, FarGoalRunsOnASaturatedTimeLimit) {
  const std::string ruta =
      fixture::EscribirBytes("lejos sfAttendAtPos 0 1 0 1e300 0 300 100 0 0\n", "lejos.txt");
  ASSERT_EQ(sfLoadEvalFile(ruta.c_str()), 1);
  simAvanzarCiclos(20);
  EXPECT_EQ(simContarTareas("lejos"), 1);
  EsperarFinito("far goal");
}

// Random finite and non-finite values through every behaviour, the direct commands and the
// placement calls, a cycle after each; a fixed seed so that a failure repeats.
TEST_F(Hostil, RandomValuesThroughEveryCallKeepEverythingFinite) {
  const double reales[] = {0.0,   1.0,    -1.0,  250.0,  -3000.0, 1e-308,   5e-324, 1e10,  -1e10,
                           1e300, -1e300, 1e308, -1e308, DBL_MAX, -DBL_MAX, kInf,   -kInf, kNan};
  const int enteros[] = {0, 1, -1, 100, -100, 5000, INT_MAX, INT_MIN, INT_MAX - 1, INT_MIN + 1};
  const float flotantes[] = {0.0f, 500.0f, -1500.0f, 1e30f, -1e30f, FLT_MAX, -FLT_MAX, FLT_MIN, 1e-45f};
  std::mt19937 azar(20261224);
  const auto elegir = [&azar](const auto& tabla) {
    return tabla[std::uniform_int_distribution<size_t>(0, std::size(tabla) - 1)(azar)];
  };
  const auto real = [&] {
    return std::bernoulli_distribution(0.5)(azar) ? elegir(reales)
                                                  : std::uniform_real_distribution<double>(-2e3, 2e3)(azar);
  };
  for (int i = 0; i < 3000; ++i) {
    const int prioridad = elegir(enteros) % 4, peso = elegir(enteros);
    switch (i % 9) {
      case 0:
        sfStartBehavior(sfConstantVelocity, "t", prioridad, peso, 0, real());
        break;
      case 1:
        sfStartBehavior(sfKeepOff, "t", prioridad, peso, 0, real(), real());
        break;
      case 2:
        sfStartBehavior(sfAvoidCollision, "t", prioridad, peso, 0, real(), real(), real(), real());
        break;
      case 3:
        sfStartBehavior(sfStop, "t", prioridad, peso, i % 2);
        break;
      case 4: {
        PuntoGlobal* p = sfCreateGlobalPoint(elegir(flotantes), elegir(flotantes), elegir(flotantes));
        sfStartBehavior(sfAttendAtPos, "t", prioridad, peso, 0, elegir(enteros), elegir(enteros), p,
                        elegir(enteros), elegir(enteros));
        break;
      }
      case 5:
        sfSetVelocity(elegir(enteros));
        sfSetRVelocity(elegir(enteros));
        break;
      case 6:
        sfSetHeading(elegir(enteros));
        break;
      case 7:
        if (i % 5 == 0) sfMoveRobot(elegir(flotantes), elegir(flotantes), elegir(flotantes));
        break;
      case 8:
        if (i % 4 == 0) sfRemoveTask("t");
        break;
    }
    simAvanzarCiclos(1);
    EsperarFinito("random");
    if (HasFatalFailure()) {
      ADD_FAILURE() << "step " << i;
      return;
    }
  }
}

}  // namespace
