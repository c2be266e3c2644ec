#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "tests/planner/forma_comun.h"

namespace {

using forma::CercaDe;
using forma::Color;
using forma::Contar;
using forma::Pos;
using forma::Ruta;
using trazea::kAzul;
using trazea::kMagenta;

constexpr int32_t kBlanco = 0xFFFFFF;
constexpr double kPi = std::numbers::pi;

class RadiGir : public prueba::Planificador {
 protected:
  void SetUp() override { forma::LienzoBlanco(200, 200); }
  void Dibujar(Ruta& r) { planificador.RadiGir(r.camino, r.nodos); }
  trazea::Velmor planificador;
};

struct Esquina {
  const char* nombre;
  std::vector<Pos> nodos;
  double cx, cy;    // centre of the turning circle, on the corner's inner side
  double t1x, t1y;  // tangent point on the incoming segment
  double t2x, t2y;  // tangent point on the outgoing segment
};

// One corner per case, hand-computed: the second segment vertical (a right angle), the first
// segment vertical (arc drawn from T2 to T1), both segments sloped.
const Esquina kEsquinas[] = {
    {.nombre = "right angle",
     .nodos = {{0, 0}, {100, 0}, {100, 100}},
     .cx = 80,
     .cy = 20,
     .t1x = 80,
     .t1y = 0,
     .t2x = 100,
     .t2y = 20},
    {.nombre = "first segment vertical",
     .nodos = {{10, 10}, {10, 110}, {110, 160}},
     .cx = 30,
     .cy = 97.63932022500210,
     .t1x = 10,
     .t1y = 97.63932022500210,
     .t2x = 21.05572809000084,
     .t2y = 115.52786404500042},
    {.nombre = "both sloped",
     .nodos = {{10, 150}, {100, 60}, {190, 150}},
     .cx = 100,
     .cy = 88.28427124746190,
     .t1x = 85.85786437626905,
     .t1y = 74.14213562373095,
     .t2x = 114.14213562373095,
     .t2y = 74.14213562373095},
};

TEST_F(RadiGir, OneCornerIsAnArcTangentToBothSegments) {
  for (const auto& e : kEsquinas) {
    SCOPED_TRACE(e.nombre);
    forma::LienzoBlanco(200, 200);
    Ruta r(e.nodos);
    Dibujar(r);

    // Magenta from the start node to T1, blue from T2 to the goal.
    EXPECT_EQ(Color(e.nodos[0].first, e.nodos[0].second), kMagenta);
    EXPECT_EQ(Color(e.t1x, e.t1y), kMagenta);
    EXPECT_EQ(Color((e.nodos[0].first + e.t1x) / 2, (e.nodos[0].second + e.t1y) / 2), kMagenta);
    EXPECT_EQ(Color(e.t2x, e.t2y), kAzul);
    EXPECT_EQ(Color(e.nodos[2].first, e.nodos[2].second), kAzul);
    // Nothing runs through the corner node itself.
    EXPECT_EQ(Color(e.nodos[1].first, e.nodos[1].second), kBlanco);

    // The short arc: its middle is drawn, the opposite side of the circle is not.
    const double ux = e.t1x + e.t2x - 2 * e.cx, uy = e.t1y + e.t2y - 2 * e.cy;
    const double l = std::hypot(ux, uy);
    EXPECT_TRUE(CercaDe(e.cx + 20 * ux / l, e.cy + 20 * uy / l, kMagenta));
    EXPECT_FALSE(CercaDe(e.cx - 20 * ux / l, e.cy - 20 * uy / l, kMagenta));
    EXPECT_FALSE(CercaDe(e.cx - 20 * uy / l, e.cy + 20 * ux / l, kMagenta));
    EXPECT_FALSE(CercaDe(e.cx + 20 * uy / l, e.cy - 20 * ux / l, kMagenta));
    EXPECT_EQ(Color(e.cx, e.cy), kBlanco);
  }
}

TEST_F(RadiGir, RightAngleArcCoversItsQuarterOnly) {
  Ruta r({{0, 0}, {100, 0}, {100, 100}});
  Dibujar(r);
  // From 3π/2 up through 2π: the quarter at x > 80, y < 20 of the circle around (80, 20).
  for (double a = 1.55 * kPi; a < 1.95 * kPi; a += 0.05) {
    EXPECT_TRUE(CercaDe(80 + 20 * std::cos(a), 20 + 20 * std::sin(a), kMagenta)) << a;
  }
  for (double a = 0.1 * kPi; a < 1.3 * kPi; a += 0.05) {
    EXPECT_FALSE(CercaDe(80 + 20 * std::cos(a), 20 + 20 * std::sin(a), kMagenta)) << a;
  }
}

TEST_F(RadiGir, TwoCornersJoinTheirTangentPointsWithMagenta) {
  // A U-turn in two right angles: T2 of the first corner is (100, 20), T1 of the second (100, 80).
  Ruta r({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
  Dibujar(r);
  EXPECT_EQ(Color(100, 50), kMagenta);
  EXPECT_EQ(Color(100, 80), kMagenta);
  EXPECT_TRUE(CercaDe(80 + 20 * std::cos(kPi / 4), 80 + 20 * std::sin(kPi / 4), kMagenta));
  EXPECT_EQ(Color(80, 100), kAzul);
  EXPECT_EQ(Color(0, 100), kAzul);
}

// Corners closer together than their arcs: each is drawn by itself, so the piece from the first
// corner's T2 (100, 70) back up to the second corner's T1 (100, 40) runs against the route.
TEST_F(RadiGir, CloseCornersAreDrawnEachByItself) {
  Ruta r({{0, 50}, {100, 50}, {100, 60}, {190, 60}});
  Dibujar(r);
  for (const int y : {40, 45, 55, 65, 70}) EXPECT_EQ(Color(100, y), kMagenta) << y;
  EXPECT_TRUE(CercaDe(80 + 20 * std::cos(1.75 * kPi), 70 + 20 * std::sin(1.75 * kPi), kMagenta));
  EXPECT_TRUE(CercaDe(120 + 20 * std::cos(0.75 * kPi), 40 + 20 * std::sin(0.75 * kPi), kMagenta));
  EXPECT_EQ(Color(120, 60), kAzul);
  EXPECT_EQ(Color(150, 60), kAzul);
}

// Corners without a circle of their own leave the pen where it was, so one blue line runs from
// the last point drawn to the goal.
TEST_F(RadiGir, CornersWithoutACircleDrawOnlyTheBlueLine) {
  const struct {
    const char* nombre;
    std::vector<Pos> nodos;
  } casos[] = {
      {.nombre = "two nodes", .nodos = {{10, 10}, {150, 60}}},
      {.nombre = "collinear", .nodos = {{10, 10}, {60, 10}, {110, 10}}},
      {.nombre = "reversal", .nodos = {{10, 10}, {110, 10}, {50, 10}}},
      {.nombre = "tie between centres", .nodos = {{0, 0}, {100, 5}, {0, 10}}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    forma::LienzoBlanco(200, 200);
    Ruta r(c.nodos);
    Dibujar(r);
    EXPECT_EQ(Contar(kMagenta), 0);
    const Pos& a = c.nodos.front();
    const Pos& b = c.nodos.back();
    EXPECT_EQ(Color(a.first, a.second), kAzul);
    EXPECT_EQ(Color(b.first, b.second), kAzul);
    EXPECT_EQ(Color((a.first + b.first) / 2.0, (a.second + b.second) / 2.0), kAzul);
    // Only the straight line: its pixel count is the longer extent plus one.
    EXPECT_EQ(Contar(kAzul), std::max(std::abs(b.first - a.first), std::abs(b.second - a.second)) + 1);
  }
}

TEST_F(RadiGir, RouteAndNodesAreOnlyRead) {
  Ruta r({{0, 0}, {100, 0}, {100, 100}});
  const auto fila = r.Fila();
  const int16_t n2 = r.camino.n2, n3 = r.camino.n3;
  Dibujar(r);
  EXPECT_EQ(r.Fila(), fila);
  EXPECT_EQ(r.camino.n2, n2);
  EXPECT_EQ(r.camino.n3, n3);
  EXPECT_EQ(r.nodos.mat(3, 0), 100);
  EXPECT_EQ(r.nodos.mat(3, 1), 100);
}

TEST_F(RadiGir, VerticalTripleIsDivisionByZeroAfterTheEarlierCorners) {
  Ruta r({{10, 10}, {100, 10}, {100, 100}, {100, 150}});
  EXPECT_EQ(prueba::FallaDe([&] { Dibujar(r); }), 11);
  // The first corner stays drawn; the last blue line never came.
  EXPECT_TRUE(CercaDe(80 + 20 * std::cos(1.75 * kPi), 30 + 20 * std::sin(1.75 * kPi), kMagenta));
  EXPECT_EQ(Color(50, 10), kMagenta);
  EXPECT_EQ(Contar(kAzul), 0);
}

TEST_F(RadiGir, OutOfBoundsReadsAreFault9) {
  Ruta largo({{0, 0}, {100, 0}, {100, 100}});
  largo.camino.n2 = 6;  // more nodes than the row holds
  EXPECT_EQ(prueba::FallaDe([&] { Dibujar(largo); }), 9);

  Ruta ajeno({{0, 0}, {100, 0}}, {1, 9});
  EXPECT_EQ(prueba::FallaDe([&] { Dibujar(ajeno); }), 9);
}

}  // namespace
