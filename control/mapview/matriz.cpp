#include "control/mapview/matriz.h"

#include <cmath>

namespace rovimo {

namespace {
// The value the map view has always turned degrees into radians with; its rounding shows in the
// truncated points (1000 turned by 90 degrees lands on 999), so it stays.
constexpr double kPi = 3.141592;

double Radianes(double grados) {
  return grados * kPi / 180.0;
}
}  // namespace

double Truncado(double v) {
  return std::trunc(v) + 0.0;
}

Matriz NuevaMatriz(int n) {
  Matriz m = new double*[n];
  for (int i = 0; i < n; ++i) m[i] = new double[n]{};
  return m;
}

void LiberarMatriz(Matriz m, int n) {
  if (m == nullptr) return;
  for (int i = 0; i < n; ++i) delete[] m[i];
  delete[] m;
}

void MultiplicarMatrices(Matriz a, Matriz b, Matriz c) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      c[i][j] = 0;
      for (int k = 0; k < 3; ++k) c[i][j] += a[i][k] * b[k][j];
    }
}

Matriz MatrizRotacion(Matriz m, double grados) {
  const double r = Radianes(grados);
  const double c = std::cos(r), s = std::sin(r);
  m[0][0] = c;
  m[1][1] = c;
  m[0][1] = s;
  m[1][0] = -s;
  m[2][0] = 0;
  m[2][1] = 0;
  m[2][2] = 1;
  return m;
}

void MatrizRotacionCentro(Matriz m, double grados, double p, double q) {
  MatrizRotacion(m, grados);
  const double r = Radianes(grados);
  const double c = std::cos(r), s = std::sin(r);
  m[2][0] = q * s - p * (1 - c);
  m[2][1] = q * (1 - c) + p * s;
}

void MatrizTraslacion(Matriz m, double x, double y) {
  m[0][0] = 1;
  m[1][1] = 1;
  m[2][2] = 1;
  m[2][0] = Truncado(x);
  m[2][1] = Truncado(y);
}

void MatrizEspejoY(Matriz m) {
  m[0][0] = 1;
  m[1][1] = -1;
  m[2][2] = 1;
}

void MatrizEscala(double sx, double sy, Matriz m) {
  m[0][0] = sx;
  m[1][1] = sy;
  m[2][2] = 1;
}

Punto TransformarPunto(Matriz m, double x, double y) {
  return {Truncado(x * m[0][0] + y * m[1][0] + m[2][0]), Truncado(x * m[0][1] + y * m[1][1] + m[2][1])};
}

Matriz InvertirMatriz(Matriz m) {
  const double m00 = m[0][0], m01 = m[0][1], m02 = m[0][2];
  const double m10 = m[1][0], m11 = m[1][1], m12 = m[1][2];
  const double m20 = m[2][0], m21 = m[2][1], m22 = m[2][2];
  const double det = m00 * m11 * m22 + m10 * m02 * m21 + m20 * m01 * m12 - m00 * m12 * m21 - m10 * m01 * m22 -
                     m20 * m02 * m11;
  Matriz r = NuevaMatriz(3);
  if (det == 0) return r;
  r[0][0] = (m11 * m22 - m12 * m21) / det;
  r[0][1] = -(m01 * m22 - m02 * m21) / det;
  r[0][2] = (m01 * m12 - m02 * m11) / det;
  r[1][0] = -(m10 * m22 - m12 * m20) / det;
  r[1][1] = (m00 * m22 - m02 * m20) / det;
  r[1][2] = -(m00 * m12 - m02 * m10) / det;
  r[2][0] = (m10 * m21 - m11 * m20) / det;
  r[2][1] = -(m00 * m21 - m01 * m20) / det;
  r[2][2] = (m00 * m11 - m01 * m10) / det;
  return r;
}

}  // namespace rovimo
