// Plane transforms as 3x3 homogeneous matrices. A point is a row vector multiplied on the left,
// [x' y' 1] = [x y 1] * M, so the translation sits in row 2 and A * B applies A first. Angles in
// degrees. Every point that leaves TransformarPunto is whole (truncated toward zero).
#pragma once

namespace rovimo {

// n row pointers, each row its own block of n numbers; m[i][j] is row i, column j.
using Matriz = double**;

struct Punto {
  double x, y;
};

Matriz NuevaMatriz(int n);  // all zeros; freed with LiberarMatriz
void LiberarMatriz(Matriz m, int n);
void MultiplicarMatrices(Matriz a, Matriz b, Matriz c);  // c := a * b; c is neither a nor b

// The writers set only the elements they name and leave every other one as it was.
Matriz MatrizRotacion(Matriz m, double grados);  // counter-clockwise with y up; returns m
// A rotation that leaves (-p, q) in place.
void MatrizRotacionCentro(Matriz m, double grados, double p, double q);
void MatrizTraslacion(Matriz m, double x, double y);  // by whole units, truncated toward zero
void MatrizEspejoY(Matriz m);                         // y -> -y
void MatrizEscala(double sx, double sy, Matriz m);

Punto TransformarPunto(Matriz m, double x, double y);  // column 2 is not read
// A new matrix; m is unchanged. A singular m (determinant 0) gives the zero matrix, which sends
// every point to the origin instead of to infinities.
Matriz InvertirMatriz(Matriz m);

// Truncation toward zero that stays a double: no int in between, and never -0.
double Truncado(double v);

}  // namespace rovimo
