// Boundary nodes of the grid scan on small ASCII maps.
#include "planner/geom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "planner/interno.h"
#include "tests/comun/mapas_ascii.h"
#include "tests/comun/planificador.h"
#include <trazea/trazea.h>

namespace {

using trazea::Matriu;
using Nodo = std::pair<int16_t, int16_t>;

constexpr int16_t kSinEscribir = -999;

Matriu MatrizNodos(int32_t filas) {
  Matriu m;
  m.mat.Dimensionar(0, filas, 0, 2);
  for (int32_t i = 0; i <= filas; ++i)
    for (int32_t j = 0; j <= 2; ++j) m.mat(i, j) = kSinEscribir;
  return m;
}

std::vector<Nodo> Nodos(const Matriu& Vg, int32_t desde, int32_t hasta) {
  std::vector<Nodo> r;
  for (int32_t i = desde; i < hasta; ++i) r.emplace_back(Vg.mat(i, 0), Vg.mat(i, 1));
  return r;
}

class GeomTest : public prueba::Planificador {
 protected:
  void Cargar(const std::vector<std::string>& filas, const std::string& nombre) {
    trazea::Ventana().mapa.CargarImagen(fixture::EscribirAscii(filas, nombre));
  }
  int32_t Geom(Matriu& Vg, double ample, double alt, double rad, double paso) {
    int32_t cont = -5;
    planner.Geom(Vg, cont, ample, alt, rad, paso);
    return cont;
  }
  trazea::Velmor planner;
};

const std::vector<std::string> kBlanco = {"......", "......", "......", "......", "......", "......"};

// The flag starts true, so the first free point of the scan is a boundary crossing even with no
// obstacle anywhere; rad is added as given and the node may lie outside the map.
TEST_F(GeomTest, MapWithoutBlackGivesOneNodeBelowTheOrigin) {
  struct Caso {
    double paso, rad;
    Nodo nodo;
  };
  const Caso casos[] = {
      {.paso = 1.0, .rad = 0.0, .nodo = {0, 1}},
      {.paso = 2.0, .rad = 1.5, .nodo = {0, 4}},    // 3.5 rounds half to even
      {.paso = 2.0, .rad = 0.5, .nodo = {0, 2}},    // 2.5 as well
      {.paso = 3.0, .rad = 10.0, .nodo = {0, 13}},  // below the map's last row
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << "paso " << c.paso << " rad " << c.rad);
    Cargar(kBlanco, "blanco.bmp");
    Matriu Vg = MatrizNodos(4);
    EXPECT_EQ(Geom(Vg, 5, 5, c.rad, c.paso), 2);
    EXPECT_EQ(Nodos(Vg, 1, 2), std::vector<Nodo>{c.nodo});
    EXPECT_EQ(Vg.mat(1, 2), 0);
    EXPECT_EQ(Vg.mat(2, 0), kSinEscribir);
  }
}

// paso 1, rad 1: vertical lines x = 0 and 5, horizontal lines y = 0 and 5, set-back 2.
//   x=0: y0 free after the initial flag -> (0, 2), painted red over the black pixel at (0, 2),
//        so y2 then reads free and gives nothing;
//   x=5: starts on the black grid point (5, 0) after a line ending free -> (5, -2); y1 -> (5, 3);
//   y=0: starts free after a line ending free -> nothing; x5 black -> (3, 0);
//   y=5: x0 free after a line ending on an obstacle -> (2, 5), red over the black (2, 5), which
//        x2 then reads as free.
const std::vector<std::string> kBordes = {
    ".....#", "......", "#.....", "......", "......", "..#...",
};

TEST_F(GeomTest, FlagCarriesOverAndRedPaintCountsAsFree) {
  Cargar(kBordes, "bordes.bmp");
  Matriu Vg = MatrizNodos(8);
  EXPECT_EQ(Geom(Vg, 5, 5, 1, 1), 6);
  const std::vector<Nodo> esperado = {{0, 2}, {5, -2}, {5, 3}, {3, 0}, {2, 5}};
  EXPECT_EQ(Nodos(Vg, 1, 6), esperado);
  for (int32_t i = 1; i < 6; ++i) EXPECT_EQ(Vg.mat(i, 2), 0) << "row " << i;
  EXPECT_EQ(Vg.mat(6, 0), kSinEscribir);

  const trazea::Lienzo& mapa = trazea::Ventana().mapa;
  for (const Nodo& n : esperado) {
    if (n.second < 0) continue;  // off the picture: nothing to paint
    EXPECT_EQ(mapa.LeerPunto(n.first, n.second), trazea::kRojo) << n.first << "," << n.second;
  }
  EXPECT_EQ(mapa.LeerPunto(1, 1), 0xFFFFFF);
}

// paso 1.5 over 0..5: the only vertical line is x = 0 (7.5 > 5) with points y = 0, 1.5, 3, 4.5;
// the only horizontal line is y = 0 with points x = 0, 1.5, 3, 4.5 (pixels 0, 2, 3, 4).
TEST_F(GeomTest, OnlyGridPointsAreRead) {
  // Black at (4, 4) lies on neither line: missed.
  Cargar({"......", "......", "......", "......", "....#.", "......"}, "rejilla.bmp");
  Matriu Vg = MatrizNodos(4);
  EXPECT_EQ(Geom(Vg, 5, 5, 0, 1.5), 2);
  // Black at (3, 0): entered at x = 3, left at x = 4.5; set-backs 1.5 to either side.
  Cargar({"...#..", "......", "......", "......", "......", "......"}, "rejilla2.bmp");
  Matriu Vg2 = MatrizNodos(4);
  EXPECT_EQ(Geom(Vg2, 5, 5, 0, 1.5), 4);
  const std::vector<Nodo> esperado = {{0, 2}, {2, 0}, {6, 0}};
  EXPECT_EQ(Nodos(Vg2, 1, 4), esperado);
}

// The grid point (7.5, 0) of a step of 2.5 lies on pixel 7, a wall one column wide: the scan
// enters it there (node at 7.5 - 2.5 = 5) and leaves it at x = 10 (node at 12.5, stored as 12).
TEST_F(GeomTest, GridPointReadsThePixelUnderIt) {
  Cargar({".......#....", ".......#....", ".......#....", ".......#....", ".......#....", ".......#...."},
         "muro7.bmp");
  Matriu Vg = MatrizNodos(6);
  EXPECT_EQ(Geom(Vg, 11, 5, 0, 2.5), 4);
  EXPECT_EQ(Nodos(Vg, 1, 4), (std::vector<Nodo>{{0, 2}, {5, 0}, {12, 0}}));
}

// Arguments that leave the scan nothing sound to do, refused before anything is painted: a step
// of 0 never leaves the first point, one far below a pixel reads every pixel thousands of times
// over (1e-7 would run for days, 1e-300 has more lines than the scan can count), an infinite one
// has no set-back; a negative extent has no grid point on its axis while the other axis's lines
// are stepped through one by one without a yield (400 x -1 at 1e-300 never ended); with no
// picture every point reads as free and the scan handed back a node or two.
TEST_F(GeomTest, ArgumentsThatLeaveNothingToScanFaultFive) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Caso {
    const char* nombre;
    double ample, alt, paso;
    bool sinMapa;
    const char* texto;
  };
  const Caso casos[] = {
      {"step 0", 5, 5, 0.0, false, "paso must be a positive finite number"},
      {"step -1", 5, 5, -1.0, false, "paso must be a positive finite number"},
      {"step NaN", 5, 5, kNaN, false, "paso must be a positive finite number"},
      {"step +inf", 5, 5, kInf, false, "paso must be a positive finite number"},
      {"step 0.001", 5, 5, 0.001, false, "too small"},
      {"step 1e-7", 5, 5, 1e-7, false, "too small"},
      {"step 1e-300, more lines than a counter holds", 400, 300, 1e-300, false, "too small"},
      {"step 5e-324", 5, 5, 5e-324, false, "too small"},
      {"ample NaN", kNaN, 5, 1.0, false, "extent ample"},
      {"alt NaN", 5, kNaN, 1.0, false, "extent alt"},
      {"-1e12 x -1e12", -1e12, -1e12, 1.0, false, "extent ample"},
      {"ample -inf", -kInf, 5, 1.0, false, "extent ample"},
      {"400 x -1 at 1e-300", 400, -1, 1e-300, false, "extent alt"},
      {"-400 x 300 at 1e-9", -400, 300, 1e-9, false, "extent ample"},
      {"1e15 x -1", 1e15, -1, 1.0, false, "extent alt"},
      {"no map loaded", 5, 5, 1.0, true, "no map is loaded"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    Cargar(kBordes, "bordes.bmp");
    if (c.sinMapa) trazea::Ventana().mapa = trazea::Lienzo();
    Matriu Vg = MatrizNodos(4);
    int32_t cont = -5;
    double ample = c.ample, alt = c.alt, rad = 1, paso = c.paso;
    int bombeos = 0;
    trazea::InstalarGanchoEventos([&] { ++bombeos; });
    try {
      planner.Geom(Vg, cont, ample, alt, rad, paso);
      ADD_FAILURE() << "no fault";
    } catch (const trazea::Falla& f) {
      EXPECT_EQ(f.numero(), 5);
      EXPECT_NE(std::string(f.what()).find(c.texto), std::string::npos) << f.what();
    }
    trazea::InstalarGanchoEventos(nullptr);
    EXPECT_EQ(bombeos, 0);
    EXPECT_EQ(cont, 1);
    EXPECT_EQ(Vg.mat(1, 0), kSinEscribir);
    if (!c.sinMapa) {
      EXPECT_EQ(trazea::Ventana().mapa.LeerPunto(0, 2), trazea::kNegro);  // nothing painted
    }
  }
}

// A scan of many points yields to the host as it goes; a stop request made there ends it with
// fault 18, keeping the nodes written so far. A request left over from before the call is not one.
TEST_F(GeomTest, LongScanYieldsAndTheHostCanStopIt) {
  // 60 x 60 white but for a black column at x = 30; paso 0.3 visits some 16000 points.
  std::vector<std::string> mapa(60, std::string(60, '.'));
  for (auto& fila : mapa) fila[30] = '#';
  Cargar(mapa, "largo.bmp");
  Matriu Vg = MatrizNodos(400);
  int bombeos = 0;
  trazea::InstalarGanchoEventos([&] {
    if (++bombeos == 2) planner.final = true;
  });
  int32_t cont = 0;
  double ample = 59, alt = 59, rad = 1, paso = 0.3;
  EXPECT_EQ(prueba::FallaDe([&] { planner.Geom(Vg, cont, ample, alt, rad, paso); }), 18);
  trazea::InstalarGanchoEventos(nullptr);
  EXPECT_EQ(bombeos, 2);
  EXPECT_GT(cont, 1);
  EXPECT_NE(Vg.mat(cont - 1, 0), kSinEscribir);
  EXPECT_EQ(Vg.mat(cont, 0), kSinEscribir);

  Cargar(mapa, "largo.bmp");
  planner.final = true;
  Matriu Vg2 = MatrizNodos(400);
  const int32_t todos = Geom(Vg2, ample, alt, rad, paso);
  EXPECT_GT(todos, cont);
  EXPECT_FALSE(planner.final);
}

TEST_F(GeomTest, FaultsKeepWhatWasWritten) {
  // Fault 9 at the first row outside Vg: rows 1 and 2 hold the first two nodes.
  Cargar(kBordes, "bordes.bmp");
  Matriu Vg = MatrizNodos(2);
  int32_t cont = 0;
  double ample = 5, alt = 5, rad = 1, paso = 1;
  EXPECT_EQ(prueba::FallaDe([&] { planner.Geom(Vg, cont, ample, alt, rad, paso); }), 9);
  EXPECT_EQ(cont, 3);
  EXPECT_EQ(Nodos(Vg, 1, 3), (std::vector<Nodo>{{0, 2}, {5, -2}}));

  // Fault 6 for a coordinate beyond 16 bits.
  Cargar(kBlanco, "blanco.bmp");
  Matriu Vg2 = MatrizNodos(2);
  rad = 40000;
  EXPECT_EQ(prueba::FallaDe([&] { planner.Geom(Vg2, cont, ample, alt, rad, paso); }), 6);
  EXPECT_EQ(cont, 1);

  // An infinite extent has no last grid point.
  Matriu Vg3 = MatrizNodos(2);
  rad = 1;
  ample = std::numeric_limits<double>::infinity();
  EXPECT_EQ(prueba::FallaDe([&] { planner.Geom(Vg3, cont, ample, alt, rad, paso); }), 6);
  EXPECT_EQ(Vg3.mat(1, 0), kSinEscribir);
}

// Beyond the picture every point reads as free, so a scan far past it ends with what the first
// points past the edge give. All black 6 x 6, paso 1, rad 1, extents of 1e15:
//   x=0: y6 is the first free point -> (0, 8); x=5: y0 enters the obstacle -> (5, -2), y6 leaves
//   it -> (5, 8); x=10 gives nothing;
//   y=0 and y=5: x0 enters the obstacle -> (-2, y), x6 leaves it -> (8, y); y=10 gives nothing.
TEST_F(GeomTest, ExtentFarBeyondThePictureEndsAtItsEdge) {
  Cargar(std::vector<std::string>(6, "######"), "negro.bmp");
  Matriu Vg = MatrizNodos(8);
  EXPECT_EQ(Geom(Vg, 1e15, 1e15, 1, 1), 8);
  EXPECT_EQ(Nodos(Vg, 1, 8), (std::vector<Nodo>{{0, 8}, {5, -2}, {5, 8}, {-2, 0}, {8, 0}, {-2, 5}, {8, 5}}));
}

// The builder's entry: the same scan, writing from a later row.
TEST_F(GeomTest, ScanCanStartAtAnyRow) {
  Cargar(kBordes, "bordes.bmp");
  Matriu Vg = MatrizNodos(8);
  int32_t cont = 0;
  trazea::EscanearBordes(planner, trazea::Ventana().mapa, Vg, cont, 3, 5, 5, 1, 1);
  EXPECT_EQ(cont, 8);
  EXPECT_EQ(Vg.mat(2, 0), kSinEscribir);
  EXPECT_EQ(Nodos(Vg, 3, 8), (std::vector<Nodo>{{0, 2}, {5, -2}, {5, 3}, {3, 0}, {2, 5}}));
}

}  // namespace
