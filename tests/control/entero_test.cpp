// The library's one double -> int conversion and its wrapping negation.
#include "control/entero.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using rovimo::Entero;
using rovimo::kEnteroFuera;
using rovimo::Negado;

struct CasoEntero {
  double valor;
  int32_t esperado;
};

TEST(Entero, TruncatesTowardZeroAndMapsNaNAndOutOfRangeToTheLowestInt) {
  const CasoEntero casos[] = {
      {.valor = 2.9, .esperado = 2},
      {.valor = -1.5, .esperado = -1},
      {.valor = -0.9, .esperado = 0},
      {.valor = 45.9, .esperado = 45},
      {.valor = -45.9, .esperado = -45},
      {.valor = 2147483647.9, .esperado = 2147483647},
      {.valor = -2147483648.9, .esperado = -2147483647 - 1},
      {.valor = 2147483648.0, .esperado = kEnteroFuera},
      {.valor = -2147483649.0, .esperado = kEnteroFuera},
      {.valor = 1e10, .esperado = kEnteroFuera},
      {.valor = std::numeric_limits<double>::quiet_NaN(), .esperado = kEnteroFuera},
      {.valor = std::numeric_limits<double>::infinity(), .esperado = kEnteroFuera},
      {.valor = -std::numeric_limits<double>::infinity(), .esperado = kEnteroFuera},
  };
  for (const auto& c : casos) EXPECT_EQ(Entero(c.valor), c.esperado) << c.valor;
}

TEST(Entero, NegationWrapsTheLowestIntToItself) {
  EXPECT_EQ(Negado(kEnteroFuera), kEnteroFuera);
  EXPECT_EQ(Negado(100), -100);
  EXPECT_EQ(Negado(-2147483647), 2147483647);
  EXPECT_EQ(Negado(0), 0);
}

}  // namespace
