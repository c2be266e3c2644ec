// Figures: lines and their clipping, rectangles, dots, discs, circle outlines and the seed fill.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "tests/imaging/ayuda.h"
#include <imaging/imaging.h>

namespace {

using prueba::Buf;
using prueba::Errores;
using prueba::Pixel;
using Punto = std::pair<int64_t, int64_t>;

// Pixels of a buffer whose red band is 255.
std::set<Punto> Encendidos(MIL_ID buf) {
  imaging::Vista v;
  EXPECT_TRUE(imaging::VistaDe(buf, &v));
  std::set<Punto> s;
  for (int32_t y = 0; y < v.alto; ++y)
    for (int32_t x = 0; x < v.ancho; ++x)
      if (v.banda[0][static_cast<size_t>(y) * static_cast<size_t>(v.paso) + static_cast<size_t>(x)] == 255)
        s.insert({x, y});
  return s;
}

// The unclipped line's pixels that fall in [0, ancho) × [0, alto), by walking every step whose
// major coordinate is in range (the major axis moves one pixel a step, so that range is plain).
std::set<Punto> PixelesDentro(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t ancho, int64_t alto) {
  const imaging::Linea l(x1, y1, x2, y2);
  const bool mayorX = l.MayorX();
  const int64_t origen = mayorX ? x1 : y1, signo = (mayorX ? l.dx : l.dy) < 0 ? -1 : 1;
  const int64_t limite = mayorX ? ancho : alto;
  std::set<Punto> s;
  for (int64_t c = 0; c < limite; ++c) {
    const int64_t k = (c - origen) * signo;
    if (k < 0 || k > l.n) continue;
    if (l.X(k) >= 0 && l.X(k) < ancho && l.Y(k) >= 0 && l.Y(k) < alto) s.insert({l.X(k), l.Y(k)});
  }
  return s;
}

class Figuras : public testing::Test {
 protected:
  void SetUp() override { MgraColor(M_DEFAULT, 255.0); }
  void TearDown() override { MgraColor(M_DEFAULT, 0.0); }
};

TEST_F(Figuras, LineFollowsTheTieRuleWithBothEnds) {
  // Halves round away from the first end, so a line and its reverse may differ.
  struct Caso {
    int x1, y1, x2, y2;
    std::set<Punto> pixeles;
  };
  const Caso casos[] = {
      {0, 0, 4, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}}},
      {4, 1, 0, 0, {{4, 1}, {3, 1}, {2, 0}, {1, 0}, {0, 0}}},
      {1, 0, 0, 3, {{1, 0}, {1, 1}, {0, 2}, {0, 3}}},
      {2, 2, 2, 2, {{2, 2}}},
      {0, 3, 3, 0, {{0, 3}, {1, 2}, {2, 1}, {3, 0}}},
  };
  for (const Caso& c : casos) {
    Buf b(6, 6);
    MgraLine(M_DEFAULT, b, c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(Encendidos(b), c.pixeles) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
  }
}

TEST_F(Figuras, ClippedLineIsTheInBufferPartOfTheUnclippedOne) {
  constexpr int kAncho = 23, kAlto = 17;
  std::mt19937 azar(12345);
  std::uniform_int_distribution<int> coord(-40, 60);
  for (int i = 0; i < 400; ++i) {
    const int x1 = coord(azar), y1 = coord(azar), x2 = coord(azar), y2 = coord(azar);
    Buf b(kAncho, kAlto);
    MgraLine(M_DEFAULT, b, x1, y1, x2, y2);
    ASSERT_EQ(Encendidos(b), PixelesDentro(x1, y1, x2, y2, kAncho, kAlto))
        << x1 << "," << y1 << " " << x2 << "," << y2;
  }
  // Ends far outside: the same rule, and no walk over the billions of steps outside.
  struct Lejos {
    MIL_INT x1, y1, x2, y2;
    size_t pixeles;  // how many fall in the buffer
  };
  for (const Lejos l :
       {Lejos{-2000000000, 3, 2000000000, 9, kAncho}, Lejos{5, -2147483647, 7, 2147483647, kAlto},
        Lejos{-2000000000, -2000000000, 2000000000, 2000000000, kAlto},
        Lejos{2000000000, -1999999990, -2000000000, 2000000010, 11}, Lejos{-100, -100, -1, 200, 0}}) {
    Buf b(kAncho, kAlto);
    MgraLine(M_DEFAULT, b, l.x1, l.y1, l.x2, l.y2);
    const auto dentro = Encendidos(b);
    EXPECT_EQ(dentro, PixelesDentro(l.x1, l.y1, l.x2, l.y2, kAncho, kAlto)) << l.x1 << "," << l.y1;
    EXPECT_EQ(dentro.size(), l.pixeles) << l.x1 << "," << l.y1;
  }
}

TEST_F(Figuras, RectangleOutlineAndDot) {
  Buf b(8, 6);
  MgraRect(M_DEFAULT, b, 6, 4, 2, 1);  // corners in either order
  std::set<Punto> esperado;
  for (int x = 2; x <= 6; ++x) esperado.insert({x, 1}), esperado.insert({x, 4});
  for (int y = 1; y <= 4; ++y) esperado.insert({2, y}), esperado.insert({6, y});
  EXPECT_EQ(Encendidos(b), esperado);

  MgraDot(M_DEFAULT, b, 0, 5);
  MgraDot(M_DEFAULT, b, 8, 0);
  MgraDot(M_DEFAULT, b, -1, 3);
  esperado.insert({0, 5});
  EXPECT_EQ(Encendidos(b), esperado);
}

TEST_F(Figuras, DiscIsExactlyThePixelsWithinTheRadius) {
  struct Caso {
    int xc, yc, r;
  };
  // Centred, touching the edges, and centred outside the buffer.
  for (const Caso c : {Caso{10, 10, 0}, Caso{10, 10, 1}, Caso{10, 10, 2}, Caso{10, 10, 5}, Caso{9, 9, 7},
                       Caso{1, 18, 6}, Caso{-3, 4, 5}, Caso{10, 10, 40}}) {
    Buf b(21, 21);
    MgraArcFill(M_DEFAULT, b, c.xc, c.yc, c.r, c.r, 0.0, 360.0);
    std::set<Punto> esperado;
    for (int y = 0; y < 21; ++y)
      for (int x = 0; x < 21; ++x)
        if ((x - c.xc) * (x - c.xc) + (y - c.yc) * (y - c.yc) <= c.r * c.r) esperado.insert({x, y});
    EXPECT_EQ(Encendidos(b), esperado) << c.xc << "," << c.yc << " r " << c.r;
  }
}

// A centre anywhere in the 32-bit range, its ends included (a far-off point the control library
// converted), is clipped like any other: nothing drawn, no overflow (the sanitizers watch).
TEST_F(Figuras, CirclesCentredAtTheEndsOfThe32BitRangeAreClippedAway) {
  constexpr MIL_INT kMin = INT32_MIN, kMax = INT32_MAX;
  const std::vector<std::pair<MIL_INT, MIL_INT>> centros = {{kMin, 10}, {kMax, 10},   {10, kMin},
                                                            {10, kMax}, {kMin, kMin}, {kMax, kMax}};
  for (const auto& [xc, yc] : centros) {
    Buf arco(21, 21), disco(21, 21);
    MgraArc(M_DEFAULT, arco, xc, yc, 5, 5, 0.0, 360.0);
    MgraArc(M_DEFAULT, arco, xc, yc, 5, 5, 0.0, 90.0);
    MgraArcFill(M_DEFAULT, disco, xc, yc, 5, 5, 0.0, 360.0);
    EXPECT_TRUE(Encendidos(arco).empty()) << xc << ", " << yc;
    EXPECT_TRUE(Encendidos(disco).empty()) << xc << ", " << yc;
  }
}

TEST_F(Figuras, CircleOutlineIsClosedForTheFill) {
  for (int r = 0; r <= 14; ++r) {
    SCOPED_TRACE(r);
    Buf contorno(33, 33), disco(33, 33);
    MgraArc(M_DEFAULT, contorno, 16, 16, r, r, 0.0, 360.0);
    MgraArcFill(M_DEFAULT, disco, 16, 16, r, r, 0.0, 360.0);
    const std::set<Punto> borde = Encendidos(contorno), lleno = Encendidos(disco);
    EXPECT_TRUE(std::includes(lleno.begin(), lleno.end(), borde.begin(), borde.end()));
    for (const Punto& p : {Punto{16 + r, 16}, Punto{16 - r, 16}, Punto{16, 16 + r}, Punto{16, 16 - r}})
      EXPECT_TRUE(borde.count(p)) << p.first << "," << p.second;
    // A fill from outside colours everything but the disc: nothing leaks in.
    MgraColor(M_DEFAULT, 0x40000080);
    MgraFill(M_DEFAULT, contorno, 0, 0);
    MgraColor(M_DEFAULT, 255.0);
    for (int y = 0; y < 33; ++y)
      for (int x = 0; x < 33; ++x) {
        const bool fuera = !lleno.count({x, y});
        ASSERT_EQ(Pixel(contorno, x, y)[0] == 0x80, fuera) << x << "," << y;
      }
  }
}

TEST_F(Figuras, PartialArcDrawsItsPartCounterClockwiseOnScreen) {
  Buf completo(21, 21), cuarto(21, 21), envuelto(21, 21);
  MgraArc(M_DEFAULT, completo, 10, 10, 8, 8, 0.0, 360.0);
  MgraArc(M_DEFAULT, cuarto, 10, 10, 8, 8, 0.0, 90.0);       // right to top
  MgraArc(M_DEFAULT, envuelto, 10, 10, 8, 8, 270.0, 450.0);  // bottom through right to top
  const auto todo = Encendidos(completo), q = Encendidos(cuarto), e = Encendidos(envuelto);
  std::set<Punto> esperadoQ, esperadoE;
  for (const Punto& p : todo) {
    if (p.first >= 10 && p.second <= 10) esperadoQ.insert(p);
    if (p.first >= 10) esperadoE.insert(p);
  }
  EXPECT_EQ(q, esperadoQ);
  EXPECT_EQ(e, esperadoE);
  EXPECT_TRUE(q.count({18, 10}) && q.count({10, 2}));
}

TEST_F(Figuras, FillStaysInsideADiagonalOutline) {
  // A diamond of one-pixel diagonal lines: only corners touch, so an 8-connected fill would leak.
  Buf b(21, 21);
  MgraLine(M_DEFAULT, b, 10, 2, 18, 10);
  MgraLine(M_DEFAULT, b, 18, 10, 10, 18);
  MgraLine(M_DEFAULT, b, 10, 18, 2, 10);
  MgraLine(M_DEFAULT, b, 2, 10, 10, 2);
  MgraColor(M_DEFAULT, 0x4000FF00);
  MgraFill(M_DEFAULT, b, 10, 10);
  for (int y = 0; y < 21; ++y)
    for (int x = 0; x < 21; ++x) {
      const int d = std::abs(x - 10) + std::abs(y - 10);
      const prueba::Rgb esperado = d < 8    ? prueba::Rgb{0, 255, 0}
                                   : d == 8 ? prueba::Rgb{255, 255, 255}
                                            : prueba::Rgb{0, 0, 0};
      ASSERT_EQ(Pixel(b, x, y), esperado) << x << "," << y;
    }
}

TEST_F(Figuras, FillWithSeedOutsideOrAlreadyColouredDoesNothing) {
  Buf b(10, 10);
  MgraRect(M_DEFAULT, b, 2, 2, 7, 7);
  const std::string antes = prueba::Volcado(b);
  for (const Punto& s : {Punto{-1, 5}, Punto{10, 5}, Punto{5, -1}, Punto{5, 10}, Punto{-100000, -100000}}) {
    MgraColor(M_DEFAULT, 100.0);
    MgraFill(M_DEFAULT, b, static_cast<MIL_INT>(s.first), static_cast<MIL_INT>(s.second));
  }
  MgraColor(M_DEFAULT, 255.0);
  MgraFill(M_DEFAULT, b, 2, 2);  // on the outline, which has the current colour
  MgraColor(M_DEFAULT, 0.0);
  MgraFill(M_DEFAULT, b, 0, 0);  // black on black
  EXPECT_EQ(prueba::Volcado(b), antes);
}

// The fill against a breadth-first search on random two-colour pictures, also inside a child.
TEST_F(Figuras, FillMatchesA4ConnectedSearch) {
  constexpr int kAncho = 37, kAlto = 29;
  std::mt19937 azar(777);
  for (int vuelta = 0; vuelta < 40; ++vuelta) {
    Buf padre(kAncho + 4, kAlto + 4);
    MIL_ID b = M_NULL;
    MbufChild2d(padre, 2, 2, kAncho, kAlto, &b);
    std::vector<int> mapa(kAncho * kAlto);
    const int densidad = 30 + vuelta % 5 * 5;
    for (int y = 0; y < kAlto; ++y)
      for (int x = 0; x < kAncho; ++x)
        if (static_cast<int>(azar() % 100) < densidad) {
          mapa[y * kAncho + x] = 1;
          MgraDot(M_DEFAULT, b, x, y);
        }
    const int sx = static_cast<int>(azar() % kAncho), sy = static_cast<int>(azar() % kAlto);
    const int semilla = mapa[sy * kAncho + sx];
    std::deque<Punto> cola{{sx, sy}};
    std::vector<int> lleno(mapa.size(), 0);
    lleno[sy * kAncho + sx] = 1;
    while (!cola.empty()) {
      const auto [x, y] = cola.front();
      cola.pop_front();
      for (const Punto& d : {Punto{1, 0}, Punto{-1, 0}, Punto{0, 1}, Punto{0, -1}}) {
        const int64_t nx = x + d.first, ny = y + d.second;
        if (nx < 0 || ny < 0 || nx >= kAncho || ny >= kAlto) continue;
        const size_t i = static_cast<size_t>(ny * kAncho + nx);
        if (lleno[i] || mapa[i] != semilla) continue;
        lleno[i] = 1;
        cola.push_back({nx, ny});
      }
    }
    MgraColor(M_DEFAULT, 0x40FF0000);
    MgraFill(M_DEFAULT, b, sx, sy);
    MgraColor(M_DEFAULT, 255.0);
    for (int y = 0; y < kAlto + 4; ++y)
      for (int x = 0; x < kAncho + 4; ++x) {
        const bool enHijo = x >= 2 && y >= 2 && x < kAncho + 2 && y < kAlto + 2;
        const size_t i = static_cast<size_t>((y - 2) * kAncho + (x - 2));
        const prueba::Rgb esperado = !enHijo        ? prueba::Rgb{0, 0, 0}
                                     : lleno[i]     ? prueba::Rgb{0, 0, 255}
                                     : mapa[i] == 1 ? prueba::Rgb{255, 255, 255}
                                                    : prueba::Rgb{0, 0, 0};
        ASSERT_EQ(Pixel(padre, x, y), esperado) << "round " << vuelta << " at " << x << "," << y;
      }
  }
}

TEST_F(Figuras, FillOfALargeOpenBufferEnds) {
  Buf b(2000, 1500);
  MgraColor(M_DEFAULT, 3.0);
  MgraFill(M_DEFAULT, b, 1999, 0);
  imaging::Vista v;
  ASSERT_TRUE(imaging::VistaDe(b, &v));
  EXPECT_EQ(std::count(v.banda[2], v.banda[2] + size_t{2000} * 1500, 3), 2000 * 1500);
}

TEST_F(Figuras, ContextsKeepTheirOwnColour) {
  MIL_ID ctx = M_NULL;
  MgraAlloc(M_DEFAULT, &ctx);
  Buf b(3, 1);
  MgraDot(ctx, b, 0, 0);  // a new context starts black
  MgraColor(ctx, 0x40445566);
  MgraDot(ctx, b, 1, 0);
  MgraDot(M_DEFAULT, b, 2, 0);
  EXPECT_EQ(Pixel(b, 0, 0), (prueba::Rgb{0, 0, 0}));
  EXPECT_EQ(Pixel(b, 1, 0), (prueba::Rgb{0x66, 0x55, 0x44}));
  EXPECT_EQ(Pixel(b, 2, 0), (prueba::Rgb{255, 255, 255}));
  MgraFree(ctx);
  EXPECT_FALSE(Errores([&] { MgraDot(ctx, b, 0, 0); }).empty());
  EXPECT_FALSE(Errores([&] { MgraColor(ctx, 1.0); }).empty());
}

}  // namespace
