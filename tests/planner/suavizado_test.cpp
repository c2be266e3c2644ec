#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/planner/forma_comun.h"

namespace {

using forma::Color;
using forma::Pos;
using forma::Ruta;
using trazea::kRojo;

// '.' free, '#' obstacle; blocks are inclusive pixel rectangles.
struct Bloque {
  int x0, y0, x1, y1;
};
std::vector<std::string> Mapa(int ancho, int alto, const std::vector<Bloque>& bloques) {
  std::vector<std::string> filas(static_cast<size_t>(alto), std::string(static_cast<size_t>(ancho), '.'));
  for (const auto& b : bloques) {
    for (int y = b.y0; y <= b.y1; ++y) {
      for (int x = b.x0; x <= b.x1; ++x) filas[static_cast<size_t>(y)][static_cast<size_t>(x)] = '#';
    }
  }
  return filas;
}

// 40 × 20 with a wall standing on the bottom edge in the middle: the top rows are open.
const std::vector<std::string>& MapaMuro() {
  static const auto m = Mapa(40, 20, {{18, 12, 21, 19}});
  return m;
}

class Smooth : public prueba::Planificador {
 protected:
  static void SetUpTestSuite() {
    MappAlloc(M_DEFAULT, &app_);
    MsysAlloc("milvga.dll", M_DEFAULT, M_DEFAULT, &sys_);
  }

  void Cargar(const std::vector<std::string>& filas) {
    static int cuenta = 0;
    trazea::CargarMapaCompleto(fixture::EscribirAscii(filas, "suave" + std::to_string(cuenta++) + ".bmp"),
                               app_, sys_);
  }

  void Suavizar(Ruta& r) { planificador.smooth(r.camino, r.nodos, resultado, escala, radio); }

  bool Libre(Pos a, Pos b) {
    double ax = a.first, ay = a.second, bx = b.first, by = b.second, iraux = 0, jraux = 0;
    bool bloqueado = false, replan = true;
    planificador.Recta(ax, ay, bx, by, radio, bloqueado, replan, iraux, jraux, escala);
    return !bloqueado;
  }

  static inline MIL_ID app_ = 0, sys_ = 0;
  trazea::Velmor planificador;
  trazea::Matriu resultado;
  double escala = 2.0;  // pixels per world unit
  double radio = 0.5;   // world units: one pixel
};

TEST_F(Smooth, TwoNodeRouteIsDrawnAndTheBuffersAreReleased) {
  Cargar(MapaMuro());
  const int32_t vivos = imaging::ObjetosVivos();
  int bombeos = 0;
  trazea::InstalarGanchoEventos([&] { ++bombeos; });
  // Straight through the wall: two consecutive nodes are never tested.
  Ruta r({{5, 15}, {35, 15}}, {1, 2}, 2, 4);
  Suavizar(r);

  EXPECT_EQ(r.Fila(), (std::vector<int16_t>{1, 2, 0, 4}));
  EXPECT_EQ(r.camino.n2, 2);
  EXPECT_EQ(Color(20, 15), kRojo);
  EXPECT_EQ(Color(5, 15), kRojo);
  EXPECT_EQ(Color(35, 15), kRojo);
  EXPECT_EQ(bombeos, 2);  // one per route node
  EXPECT_EQ(imaging::ObjetosVivos(), vivos - 2);
}

TEST_F(Smooth, ThreeNodeRouteWhoseEndsSeeEachOtherKeepsTheEnds) {
  Cargar(MapaMuro());
  int bombeos = 0;
  trazea::InstalarGanchoEventos([&] { ++bombeos; });
  Ruta r({{5, 5}, {20, 9}, {35, 5}}, {1, 2, 3}, 2, 7);
  Suavizar(r);

  // Entries after the new ending 0 keep what they held.
  EXPECT_EQ(r.Fila(), (std::vector<int16_t>{1, 3, 0, 0, 7}));
  EXPECT_EQ(r.camino.n2, 2);
  EXPECT_EQ(Color(20, 5), kRojo);
  EXPECT_NE(Color(20, 9), kRojo);
  EXPECT_EQ(bombeos, 2);
}

// Greedy: from s the cut stops at the first blocked corridor, even though s sees g directly.
TEST_F(Smooth, CornerCuttingIsGreedy) {
  const std::vector<Pos> nodos = {{5, 5}, {10, 20}, {25, 30}, {40, 20}, {45, 5}};  // s p q r g
  // One block on each of the corridors s–q, p–r and q–g; the row y = 5 stays open.
  Cargar(Mapa(50, 40, {{14, 16, 16, 19}, {24, 19, 26, 21}, {34, 16, 36, 19}}));
  ASSERT_TRUE(Libre(nodos[0], nodos[4]));
  ASSERT_FALSE(Libre(nodos[0], nodos[2]));
  ASSERT_FALSE(Libre(nodos[1], nodos[3]));
  ASSERT_FALSE(Libre(nodos[2], nodos[4]));

  Ruta r(nodos);
  Suavizar(r);
  EXPECT_EQ(r.Fila(), (std::vector<int16_t>{1, 2, 3, 4, 5, 0}));
  EXPECT_EQ(r.camino.n2, 5);
  EXPECT_NE(Color(25, 5), kRojo);
  EXPECT_EQ(Color(40, 20), kRojo);
}

TEST_F(Smooth, PassesRepeatUntilNothingIsCut) {
  // s a b c g: s–c is blocked, so the first pass keeps s, b, g; the second pass then tests s–g,
  // which the first pass never looked at.
  const std::vector<Pos> nodos = {{2, 10}, {10, 2}, {20, 2}, {30, 18}, {38, 10}};
  Cargar(Mapa(40, 20, {{14, 12, 16, 19}}));
  ASSERT_TRUE(Libre(nodos[0], nodos[2]));
  ASSERT_FALSE(Libre(nodos[0], nodos[3]));
  ASSERT_TRUE(Libre(nodos[2], nodos[4]));
  ASSERT_TRUE(Libre(nodos[0], nodos[4]));

  Ruta r(nodos);
  Suavizar(r);
  EXPECT_EQ(r.Fila(), (std::vector<int16_t>{1, 5, 0, 0, 5, 0}));
  EXPECT_EQ(r.camino.n2, 2);
}

TEST_F(Smooth, StaleCountIsReplacedWhenNoCornerCanBeCut) {
  Cargar(MapaMuro());
  Ruta r({{5, 15}, {20, 3}, {35, 15}});
  r.camino.n2 = 9;
  Suavizar(r);
  EXPECT_EQ(r.Fila(), (std::vector<int16_t>{1, 2, 3, 0}));
  EXPECT_EQ(r.camino.n2, 3);
}

// After the release the segment test has no map: every corridor is blocked, nothing is cut.
TEST_F(Smooth, SecondCallAfterTheReleaseCutsNothing) {
  Cargar(MapaMuro());
  Ruta primera({{5, 5}, {20, 9}, {35, 5}});
  Suavizar(primera);
  ASSERT_EQ(primera.camino.n2, 2);
  const int32_t vivos = imaging::ObjetosVivos();

  Ruta segunda({{5, 5}, {20, 9}, {35, 5}});
  Suavizar(segunda);
  EXPECT_EQ(segunda.Fila(), (std::vector<int16_t>{1, 2, 3, 0}));
  EXPECT_EQ(segunda.camino.n2, 3);
  EXPECT_EQ(imaging::ObjetosVivos(), vivos);
}

TEST_F(Smooth, FaultsEndTheCallAndKeepTheBuffers) {
  const struct {
    const char* nombre;
    std::vector<int16_t> orden;
    int32_t sobrante;
    double radio;
    int32_t falla;
  } casos[] = {
      {.nombre = "no ending 0", .orden = {1, 2, 3}, .sobrante = 0, .radio = 0.5, .falla = 9},
      {.nombre = "node outside the node matrix",
       .orden = {1, 2, 8, 3},
       .sobrante = 1,
       .radio = 0.5,
       .falla = 9},
      {.nombre = "the segment test's own fault",
       .orden = {1, 2, 3},
       .sobrante = 1,
       .radio = std::nan(""),
       .falla = 6},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    Cargar(MapaMuro());
    const int32_t vivos = imaging::ObjetosVivos();
    Ruta r({{5, 15}, {20, 3}, {35, 15}}, c.orden, c.sobrante);
    radio = c.radio;
    EXPECT_EQ(prueba::FallaDe([&] { Suavizar(r); }), c.falla);
    EXPECT_EQ(imaging::ObjetosVivos(), vivos);
    planificador.DesalocatarMIL();
  }
}

}  // namespace
