// Behaviours through the recording robot layer: the record's mapping onto the four starts, the
// four removals, and the requests by name.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "tests/control/robot_falso.h"
#include <rovimo/rovimo.h>

namespace {

using Llamadas = std::vector<std::string>;

TEST(CargarBehaviors, StartsTheFourInOrderWithTheRecordsGroupsSwappedAndTruncated) {
  falso::Reiniciar();
  ParametrosBehaviors p{};
  const double valores[19] = {
      2.9, -1.5, 1.0,  700.5, 300,    45, 0.5,  // "Evita Colision"
      3.7, 4.2,  0,    800,   150.25,           // "Mantener Distancias"
      5.5, 6,    1,    300.5,                   // "Velocidad Constante"
      7.9, -8.9, 1e10,                          // "Detener Robot"
  };
  for (int i = 0; i < 19; ++i) p.valores[i] = valores[i];
  CargarBehaviors(&p);
  const Llamadas esperadas = {
      R"(sfStartBehavior(sfConstantVelocity, "Velocidad Constante", 6, 5, 1, 300.5))",
      R"(sfStartBehavior(sfKeepOff, "Mantener Distancias", 4, 3, 0, 800, 150.25))",
      R"(sfStartBehavior(sfAvoidCollision, "Evita Colision", -1, 2, 1, 700.5, 300, 45, 0.5))",
      R"(sfStartBehavior(sfStop, "Detener Robot", -8, 7, -2147483648))",
  };
  EXPECT_EQ(falso::Llamadas(), esperadas);
}

TEST(DescargarBehaviors, RemovesAllFourByNameEvenIfNeverStarted) {
  falso::Reiniciar();
  DescargarBehaviors();
  const Llamadas esperadas = {
      R"(sfRemoveTask("Velocidad Constante"))",
      R"(sfRemoveTask("Mantener Distancias"))",
      R"(sfRemoveTask("Evita Colision"))",
      R"(sfRemoveTask("Detener Robot"))",
  };
  EXPECT_EQ(falso::Llamadas(), esperadas);
}

TEST(Conductas, RequestsByNamePassTheNameOnlyWhateverTheSecondArgument) {
  falso::Reiniciar();
  for (int ignorado : {0, -1, INT_MAX}) Behav_Loaded("conductas.txt", ignorado);
  Behav_Kill("lejos");
  Behav_Pause("evita");
  Behav_Resume("evita");
  const Llamadas esperadas = {
      R"(sfLoadEvalFile("conductas.txt"))", R"(sfLoadEvalFile("conductas.txt"))",
      R"(sfLoadEvalFile("conductas.txt"))", R"(sfRemoveTask("lejos"))",
      R"(sfInterruptTask("evita"))",        R"(sfResumeTask("evita"))",
  };
  EXPECT_EQ(falso::Llamadas(), esperadas);
}

}  // namespace
