#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/planner/forma_comun.h"

namespace {

using forma::Pos;
using forma::Ruta;
using trazea::Arreglo2D;
using trazea::EstadoVentana;
using trazea::Ventana;

constexpr double kTol = 1e-9;

class Splines : public prueba::Planificador {
 protected:
  void SetUp() override {
    forma::LienzoBlanco(200, 200);
    Ventana().FijarEstado(EstadoVentana::Normal);
  }

  int16_t Ajustar(Ruta& r) { return planificador.Splines(r.camino, r.nodos, matriz); }

  trazea::Velmor planificador;
  Arreglo2D<double> matriz;
};

// A zig-zag of n nodes inside the canvas, no two consecutive nodes equal.
std::vector<Pos> ZigZag(int n) {
  std::vector<Pos> p;
  for (int k = 0; k < n; ++k)
    p.emplace_back(static_cast<int16_t>(2 * k), static_cast<int16_t>(k % 2 == 0 ? 5 : 15));
  return p;
}

// The curve at the start of segment i (1-based): (P(i-1) + 4 P(i) + P(i+1)) / 6, where P(1)..P(m)
// are the route's nodes and the last node stands again after them.
double Junta(const std::vector<Pos>& nodos, int i, bool y) {
  auto c = [&](int k) {
    const Pos& p = nodos[static_cast<size_t>(std::min<int>(k, static_cast<int>(nodos.size())) - 1)];
    return static_cast<double>(y ? p.second : p.first);
  };
  return (c(i - 1) + 4 * c(i) + c(i + 1)) / 6;
}

TEST_F(Splines, TwoNodeRouteStartsExactlyOnTheFirstNodeAndEndsOnTheLast) {
  Ruta r({{0, 0}, {60, 0}});
  matriz.Dimensionar(0, 3, 0, 0);
  ASSERT_EQ(Ajustar(r), 21);

  ASSERT_EQ(matriz.Inferior(0), 0);
  ASSERT_EQ(matriz.Superior(0), 1000);
  ASSERT_EQ(matriz.Inferior(1), 0);
  ASSERT_EQ(matriz.Superior(1), 1);
  EXPECT_EQ(matriz(0, 0), 0.0);
  EXPECT_EQ(matriz(0, 1), 0.0);
  const struct {
    int s;
    double x, y;
  } casos[] = {{.s = 5, .x = 28.75, .y = 0},
               {.s = 10, .x = 50, .y = 0},
               {.s = 11, .x = 50, .y = 0},
               {.s = 21, .x = 60, .y = 0}};
  for (const auto& c : casos) {
    EXPECT_NEAR(matriz(c.s, 0), c.x, kTol) << "sample " << c.s;
    EXPECT_NEAR(matriz(c.s, 1), c.y, kTol) << "sample " << c.s;
  }
  // Every sample is painted at the pixel under it: 28.75 on pixel 28.
  EXPECT_EQ(forma::Color(28, 0), trazea::kMagenta);
  EXPECT_EQ(forma::Color(29, 0), 0xFFFFFF);
  EXPECT_EQ(forma::Color(50, 0), trazea::kMagenta);
  EXPECT_EQ(forma::Color(60, 0), trazea::kMagenta);
  EXPECT_EQ(forma::Color(30, 5), 0xFFFFFF);
  EXPECT_EQ(Ventana().estado, EstadoVentana::Minimizada);
}

TEST_F(Splines, CornerRoutePassesNearTheInnerNode) {
  Ruta r({{0, 0}, {60, 0}, {60, 60}});
  ASSERT_EQ(Ajustar(r), 32);
  const struct {
    int s;
    double x, y;
  } casos[] = {{.s = 0, .x = 0, .y = 0},
               {.s = 11, .x = 50, .y = 10},
               {.s = 22, .x = 60, .y = 50},
               {.s = 32, .x = 60, .y = 60}};
  for (const auto& c : casos) {
    EXPECT_NEAR(matriz(c.s, 0), c.x, kTol) << "sample " << c.s;
    EXPECT_NEAR(matriz(c.s, 1), c.y, kTol) << "sample " << c.s;
  }
  EXPECT_EQ(forma::Color(50, 10), trazea::kMagenta);
}

TEST_F(Splines, ShorterCallHandsOnTheLaterRowsOfTheStore) {
  Ruta larga({{0, 0}, {60, 0}, {60, 60}});
  ASSERT_EQ(Ajustar(larga), 32);
  const Arreglo2D<double> primera = matriz;

  Ruta corta({{10, 100}, {70, 100}});
  ASSERT_EQ(Ajustar(corta), 21);
  EXPECT_EQ(matriz(0, 0), 10.0);
  EXPECT_EQ(matriz(0, 1), 100.0);
  for (int s = 22; s <= 1000; ++s) {
    ASSERT_EQ(matriz(s, 0), primera(s, 0)) << "sample " << s;
    ASSERT_EQ(matriz(s, 1), primera(s, 1)) << "sample " << s;
  }
}

TEST_F(Splines, NinetyOneNodesFillTheStoreExactly) {
  const auto nodos = ZigZag(91);
  Ruta r(nodos);
  ASSERT_EQ(Ajustar(r), 1000);
  EXPECT_NEAR(matriz(1000, 0), nodos.back().first, kTol);
  EXPECT_NEAR(matriz(1000, 1), nodos.back().second, kTol);
  // Segment i starts at sample 11 (i - 1).
  EXPECT_NEAR(matriz(11 * 49, 0), Junta(nodos, 50, false), kTol);
  EXPECT_NEAR(matriz(11 * 49, 1), Junta(nodos, 50, true), kTol);
}

// 92 to 98 nodes: the store overflows at sample 1001, after samples 0 to 1000 were stored and
// painted; the host's matrix and the window stay as they were.
TEST_F(Splines, NinetyTwoNodesFailAfterTheStoreIsFull) {
  const auto nodos = ZigZag(92);
  Ruta r(nodos);
  matriz.Dimensionar(0, 4, 0, 0);
  matriz(2, 0) = 7.0;
  EXPECT_EQ(prueba::FallaDe([&] { Ajustar(r); }), 9);
  EXPECT_EQ(matriz.Superior(0), 4);
  EXPECT_EQ(matriz(2, 0), 7.0);
  EXPECT_EQ(Ventana().estado, EstadoVentana::Normal);
  // Painted before the fault: the joint at sample 990.
  EXPECT_EQ(forma::Color(Junta(nodos, 91, false), Junta(nodos, 91, true)), trazea::kMagenta);

  // Samples 0 to 1000 of the failed call stay in the store: a later call hands them on.
  Ruta corta({{10, 100}, {70, 100}});
  ASSERT_EQ(Ajustar(corta), 21);
  EXPECT_NEAR(matriz(11 * 90, 0), Junta(nodos, 91, false), kTol);
  EXPECT_NEAR(matriz(11 * 90, 1), Junta(nodos, 91, true), kTol);
  // Sample 1000 is segment 91 at t just below 1, the start of the segment that never came.
  EXPECT_NEAR(matriz(1000, 0), Junta(nodos, 92, false), kTol);
  EXPECT_NEAR(matriz(1000, 1), Junta(nodos, 92, true), kTol);
}

// These fail before any sample is written: the store, the canvas, the host's matrix and the
// window all stay as they were.
TEST_F(Splines, FaultsBeforeAnySample) {
  struct Caso {
    const char* nombre;
    std::vector<int16_t> orden;  // node numbers in route order
  };
  std::vector<int16_t> largo99 = Ruta::Secuencia(99), largo120 = Ruta::Secuencia(120);
  const Caso casos[] = {
      {.nombre = "one node", .orden = {1}},
      {.nombre = "one node, stale entries after its 0", .orden = {1, 0, 2}},
      {.nombre = "no start node", .orden = {0, 2, 3}},
      {.nombre = "99 nodes", .orden = largo99},
      {.nombre = "120 nodes", .orden = largo120},
  };
  const auto nodos = ZigZag(120);

  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    forma::LienzoBlanco(200, 200);
    Ruta base({{0, 0}, {60, 0}, {60, 60}});
    ASSERT_EQ(Ajustar(base), 32);
    const Arreglo2D<double> antes = matriz;
    Ventana().FijarEstado(EstadoVentana::Normal);
    const int32_t magenta = forma::Contar(trazea::kMagenta);

    Ruta r(nodos, c.orden);
    matriz.Dimensionar(0, 4, 0, 0);
    EXPECT_EQ(prueba::FallaDe([&] { Ajustar(r); }), 9);
    EXPECT_EQ(matriz.Superior(0), 4);
    EXPECT_EQ(Ventana().estado, EstadoVentana::Normal);
    EXPECT_EQ(forma::Contar(trazea::kMagenta), magenta);

    Ruta corta({{10, 100}, {70, 100}});
    ASSERT_EQ(Ajustar(corta), 21);
    for (int s = 22; s <= 32; ++s) {
      ASSERT_EQ(matriz(s, 0), antes(s, 0)) << "sample " << s;
      ASSERT_EQ(matriz(s, 1), antes(s, 1)) << "sample " << s;
    }
  }
}

TEST_F(Splines, NodeNumberOutsideTheNodeMatrixIsFault9) {
  Ruta r({{0, 0}, {60, 0}}, {1, 5});
  EXPECT_EQ(prueba::FallaDe([&] { Ajustar(r); }), 9);
}

}  // namespace
