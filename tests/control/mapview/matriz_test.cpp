// Plane transforms: the worked points, what each writer leaves alone, products and inverses.
#include "control/mapview/matriz.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <utility>

namespace {

using namespace rovimo;

// A 3x3 matrix freed at the end of the scope.
struct M3 {
  Matriz m = NuevaMatriz(3);
  M3() = default;
  explicit M3(Matriz propia) : m(propia) {}
  M3(const M3&) = delete;
  ~M3() { LiberarMatriz(m, 3); }
  void Llenar(double v) {
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) m[i][j] = v;
  }
};

TEST(Matriz, NewMatrixIsAllZerosWithSeparateRows) {
  M3 a;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(a.m[i][j], 0.0);
  EXPECT_NE(a.m[0], a.m[1]);
}

TEST(Matriz, WorkedPointsTruncateTowardZero) {
  M3 rot, identidad, tras;
  MatrizRotacion(rot.m, 90);
  // cos of the converted angle is about 3.27e-7 and its sin just below 1.
  const Punto p = TransformarPunto(rot.m, 1000, 0);
  EXPECT_EQ(p.x, 0.0);
  EXPECT_EQ(p.y, 999.0);

  MatrizEscala(1, 1, identidad.m);
  const Punto q = TransformarPunto(identidad.m, -2.7, 3.9);
  EXPECT_EQ(q.x, -2.0);
  EXPECT_EQ(q.y, 3.0);
  const Punto cero = TransformarPunto(identidad.m, -0.5, -0.2);
  EXPECT_FALSE(std::signbit(cero.x));
  EXPECT_FALSE(std::signbit(cero.y));
  // Beyond any int the result is still the truncated double.
  const Punto lejos = TransformarPunto(identidad.m, 1e12 + 0.5, -3e15);
  EXPECT_EQ(lejos.x, 1e12);
  EXPECT_EQ(lejos.y, -3e15);

  MatrizTraslacion(tras.m, 10.9, -3.5);
  EXPECT_EQ(tras.m[2][0], 10.0);
  EXPECT_EQ(tras.m[2][1], -3.0);
  EXPECT_FALSE(std::signbit(TransformarPunto(tras.m, -10.5, 3.5).x));
}

TEST(Matriz, TransformIgnoresColumnTwo) {
  M3 a;
  MatrizTraslacion(a.m, 4, 5);
  a.m[0][2] = a.m[1][2] = a.m[2][2] = 1e9;
  const Punto p = TransformarPunto(a.m, 1, 2);
  EXPECT_EQ(p.x, 5.0);
  EXPECT_EQ(p.y, 7.0);
}

struct CasoEscritor {
  const char* nombre;
  std::function<void(Matriz)> escribir;
  std::set<std::pair<int, int>> escritos;
};

TEST(Matriz, WritersSetOnlyTheirElements) {
  using P = std::pair<int, int>;
  const double c = std::cos(30 * 3.141592 / 180), s = std::sin(30 * 3.141592 / 180);
  const CasoEscritor casos[] = {
      {.nombre = "rotation",
       .escribir = [](Matriz m) { MatrizRotacion(m, 30); },
       .escritos = {P{0, 0}, P{0, 1}, P{1, 0}, P{1, 1}, P{2, 0}, P{2, 1}, P{2, 2}}},
      {.nombre = "rotation about a point",
       .escribir = [](Matriz m) { MatrizRotacionCentro(m, 30, -5, 7); },
       .escritos = {P{0, 0}, P{0, 1}, P{1, 0}, P{1, 1}, P{2, 0}, P{2, 1}, P{2, 2}}},
      {.nombre = "translation",
       .escribir = [](Matriz m) { MatrizTraslacion(m, 3, 4); },
       .escritos = {P{0, 0}, P{1, 1}, P{2, 2}, P{2, 0}, P{2, 1}}},
      {.nombre = "mirror",
       .escribir = [](Matriz m) { MatrizEspejoY(m); },
       .escritos = {P{0, 0}, P{1, 1}, P{2, 2}}},
      {.nombre = "scale",
       .escribir = [](Matriz m) { MatrizEscala(2, 3, m); },
       .escritos = {P{0, 0}, P{1, 1}, P{2, 2}}},
  };
  constexpr double kCentinela = 77.25;
  for (const auto& caso : casos) {
    M3 a;
    a.Llenar(kCentinela);
    caso.escribir(a.m);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        if (caso.escritos.count({i, j}))
          EXPECT_NE(a.m[i][j], kCentinela) << caso.nombre << " " << i << j;
        else
          EXPECT_EQ(a.m[i][j], kCentinela) << caso.nombre << " " << i << j;
      }
  }
  // The values written.
  M3 r, rc, e, k;
  EXPECT_EQ(MatrizRotacion(r.m, 30), r.m);
  EXPECT_DOUBLE_EQ(r.m[0][0], c);
  EXPECT_DOUBLE_EQ(r.m[0][1], s);
  EXPECT_DOUBLE_EQ(r.m[1][0], -s);
  EXPECT_DOUBLE_EQ(r.m[1][1], c);
  EXPECT_EQ(r.m[2][2], 1.0);
  MatrizRotacionCentro(rc.m, 30, -5, 7);
  EXPECT_DOUBLE_EQ(rc.m[2][0], 7 * s + 5 * (1 - c));
  EXPECT_DOUBLE_EQ(rc.m[2][1], 7 * (1 - c) - 5 * s);
  MatrizEspejoY(e.m);
  EXPECT_EQ(TransformarPunto(e.m, 3, 4).y, -4.0);
  MatrizEscala(2, 3, k.m);
  EXPECT_EQ(TransformarPunto(k.m, 3, 4).x, 6.0);
  EXPECT_EQ(TransformarPunto(k.m, 3, 4).y, 12.0);
}

TEST(Matriz, RotationAboutAPointKeepsMinusPQ) {
  for (double grados : {30.0, 90.0, -135.0, 200.0}) {
    M3 a;
    MatrizRotacionCentro(a.m, grados, -5, 7);
    const double x = 5 * a.m[0][0] + 7 * a.m[1][0] + a.m[2][0];
    const double y = 5 * a.m[0][1] + 7 * a.m[1][1] + a.m[2][1];
    EXPECT_NEAR(x, 5, 1e-9) << grados;
    EXPECT_NEAR(y, 7, 1e-9) << grados;
    // Truncation may bring 4.999... down to 4.
    const Punto p = TransformarPunto(a.m, 5, 7);
    EXPECT_TRUE(p.x == 5 || p.x == 4) << grados << " " << p.x;
    EXPECT_TRUE(p.y == 7 || p.y == 6) << grados << " " << p.y;
  }
}

TEST(Matriz, ProductAppliesTheLeftMatrixFirst) {
  M3 tras, rot, producto;
  MatrizTraslacion(tras.m, 100, 0);
  MatrizRotacion(rot.m, 90);
  MultiplicarMatrices(tras.m, rot.m, producto.m);
  // (0, 0) moved to (100, 0) first, then turned to about (0, 100).
  const Punto p = TransformarPunto(producto.m, 0, 0);
  EXPECT_EQ(p.x, 0.0);
  EXPECT_EQ(p.y, 99.0);
  // The product overwrites whatever the result held.
  producto.Llenar(5);
  MultiplicarMatrices(tras.m, rot.m, producto.m);
  EXPECT_EQ(producto.m[0][2], 0.0);
}

TEST(Matriz, InverseUndoesAGeneralMatrixAndLeavesItUnchanged) {
  M3 a;
  const double valores[3][3] = {{2, 1, 0.5}, {-1, 3, 0.25}, {4, -2, 1.5}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) a.m[i][j] = valores[i][j];
  M3 inv(InvertirMatriz(a.m));
  M3 producto;
  MultiplicarMatrices(a.m, inv.m, producto.m);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      EXPECT_NEAR(producto.m[i][j], i == j ? 1 : 0, 1e-12) << i << j;
      EXPECT_EQ(a.m[i][j], valores[i][j]);
    }
}

TEST(Matriz, WorldToDeviceRoundTripStaysWithinAUnit) {
  // The map view's kind of matrix: mirror y, scale to pixels, then move the origin.
  M3 espejo, escala, tras, paso, mundoADispositivo;
  MatrizEspejoY(espejo.m);
  MatrizEscala(1 / 25.0, 1 / 25.0, escala.m);
  MatrizTraslacion(tras.m, 0, 480);
  MultiplicarMatrices(espejo.m, escala.m, paso.m);
  MultiplicarMatrices(paso.m, tras.m, mundoADispositivo.m);
  M3 dispositivoAMundo(InvertirMatriz(mundoADispositivo.m));
  for (const Punto mundo : {Punto{1000, 2000}, Punto{12.5, 11987.5}, Punto{15999, 1}}) {
    const Punto pixel = TransformarPunto(mundoADispositivo.m, mundo.x, mundo.y);
    const Punto vuelta = TransformarPunto(dispositivoAMundo.m, pixel.x, pixel.y);
    EXPECT_NEAR(vuelta.x, mundo.x, 25) << mundo.x;
    EXPECT_NEAR(vuelta.y, mundo.y, 25) << mundo.y;
    // A device point comes back to the same pixel up to the truncations.
    const Punto otra = TransformarPunto(mundoADispositivo.m, vuelta.x, vuelta.y);
    EXPECT_NEAR(otra.x, pixel.x, 1);
    EXPECT_NEAR(otra.y, pixel.y, 1);
  }
}

TEST(Matriz, SingularMatrixInvertsToZeros) {
  M3 a;
  MatrizEscala(0, 2, a.m);
  M3 inv(InvertirMatriz(a.m));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(inv.m[i][j], 0.0);
  EXPECT_EQ(TransformarPunto(inv.m, 5, 5).x, 0.0);
}

}  // namespace
