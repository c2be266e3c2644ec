// The guard of the exported functions: a fault ends the call with one line and a zero result.
#include "control/frontera.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include <rovimo/rovimo.h>

namespace {

using rovimo::Frontera;

TEST(Frontera, AFaultEndsTheCallWithOneLineAndAZeroResult) {
  testing::internal::CaptureStderr();
  const int r = Frontera("Prueba", []() -> int { throw std::runtime_error("no room"); });
  const EstadoEntrada e = Frontera("Entrada", []() -> EstadoEntrada { throw 7; });
  Frontera("Nada", [] { throw std::bad_alloc(); });
  const std::string salida = testing::internal::GetCapturedStderr();
  EXPECT_EQ(r, 0);
  EXPECT_EQ(e.arriba + e.abajo + e.derecha + e.izquierda + e.disparo, 0);
  EXPECT_EQ(salida,
            "Rovimo: Prueba: no room\n"
            "Rovimo: Entrada: unknown fault\n"
            "Rovimo: Nada: std::bad_alloc\n");
}

TEST(Frontera, ACallThatSucceedsPassesItsResultAndWritesNothing) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(Frontera("Prueba", [] { return 41 + 1; }), 42);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
