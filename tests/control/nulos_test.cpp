// Null pointers where the header allows them: the robot link's and the behaviours' exports skip
// a null out-pointer, or end the call with one line and pass nothing on to the robot layer.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/comun/errores.h"
#include "tests/control/robot_falso.h"
#include <rovimo/rovimo.h>

namespace {

using Llamadas = std::vector<std::string>;
using prueba::Errores;

TEST(GetRobotPosition, ANullOutPointerIsSkippedAndTheOthersAreWritten) {
  struct Caso {
    bool x, y, rumbo;  // which pointers are given
  };
  const Caso casos[] = {
      {.x = false, .y = false, .rumbo = false}, {.x = true, .y = false, .rumbo = false},
      {.x = false, .y = true, .rumbo = false},  {.x = false, .y = false, .rumbo = true},
      {.x = true, .y = true, .rumbo = false},
  };
  for (const Caso& c : casos) {
    falso::Reiniciar();
    falso::PonerPose(2000, -1000, 30);
    double x = -1, y = -1, rumbo = -1;
    const std::string salida = Errores(
        [&] { GetRobotPosition(c.x ? &x : nullptr, c.y ? &y : nullptr, c.rumbo ? &rumbo : nullptr); });
    const std::string que = ::testing::PrintToString(std::vector<bool>{c.x, c.y, c.rumbo});
    EXPECT_EQ(salida, "") << que;
    EXPECT_EQ(x, c.x ? 1000.0 : -1) << que;
    EXPECT_EQ(y, c.y ? 2000.0 : -1) << que;
    EXPECT_EQ(rumbo, c.rumbo ? 30.0 : -1) << que;
  }
}

TEST(PunterosNulos, ANullRecordOrNameEndsTheCallWithOneLineAndNothingPassedOn) {
  struct Caso {
    const char* que;
    std::function<void()> llamada;
    const char* linea;
  };
  const Caso casos[] = {
      {"CargarBehaviors", [] { CargarBehaviors(nullptr); },
       "Rovimo: CargarBehaviors: no parameters given, nothing started\n"},
      {"Behav_Loaded", [] { Behav_Loaded(nullptr, 0); },
       "Rovimo: Behav_Loaded: no name given, nothing done\n"},
      {"Behav_Kill", [] { Behav_Kill(nullptr); }, "Rovimo: Behav_Kill: no name given, nothing done\n"},
      {"Behav_Pause", [] { Behav_Pause(nullptr); }, "Rovimo: Behav_Pause: no name given, nothing done\n"},
      {"Behav_Resume", [] { Behav_Resume(nullptr); }, "Rovimo: Behav_Resume: no name given, nothing done\n"},
      {"ConexionConRobot mode 1", [] { EXPECT_EQ(ConexionConRobot(1, 0, 0, 0, nullptr), 0); },
       "Rovimo: ConexionConRobot: mode 1 with no name, not connected\n"},
  };
  for (const Caso& c : casos) {
    falso::Reiniciar();
    EXPECT_EQ(Errores(c.llamada), c.linea) << c.que;
    EXPECT_EQ(falso::Llamadas(), Llamadas{}) << c.que;
  }
}

}  // namespace
