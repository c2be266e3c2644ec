// The two-phase builder on small ASCII maps: node layout, turns and degree limits, double edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "planner/geom.h"
#include "planner/interno.h"
#include "tests/comun/mapas_ascii.h"
#include "tests/comun/planificador.h"
#include <trazea/trazea.h>

namespace {

using prueba::Nodo;
using trazea::Matriu;

constexpr int16_t kSinEscribir = -999;

std::vector<std::string> Blanco(int ancho, int alto) {
  return std::vector<std::string>(static_cast<size_t>(alto), std::string(static_cast<size_t>(ancho), '.'));
}

struct Parametros {
  std::vector<std::string> mapa;
  double ample7 = 0, alt7 = 0;  // 0: the map's size
  double rad7 = 1, vmax = 0, dismax7 = 1000, dismin = 0, kvehins = 5, conmax = 10;
  double partidaX = 0, partidaY = 0, destinoX = 0, destinoY = 0;
  double paso = 2;
  bool adicion = false;
  double Escala = 1;
  int32_t filas = 80;  // rows of the host's matrices
};

// The host's matrices: v7 full of a value the builder never writes, tree7 with exactly the columns
// that the builder may write (max(conmax, 2) + kvehins + 1), tree7 and dist7 zeroed.
struct Red {
  Matriu v7, tree7, dist7;

  std::vector<int16_t> Vecinos(int32_t i) const { return prueba::Vecinos(tree7, i); }
  Nodo Posicion(int32_t i) const { return prueba::Posicion(v7, i); }
};

class RoadMap2 : public prueba::Planificador {
 protected:
  static void SetUpTestSuite() {
    MappAlloc(M_DEFAULT, &app_);
    MsysAlloc("milvga.dll", M_DEFAULT, M_DEFAULT, &sys_);
  }
  void SetUp() override { trazea::FijarSemilla(7); }

  static std::string Fichero(const std::vector<std::string>& mapa) {
    static int cuenta = 0;
    return fixture::EscribirAscii(mapa, "rm2_" + std::to_string(cuenta++) + ".bmp");
  }

  void Dimensionar(Red& red, const Parametros& p) {
    red.v7.mat.Dimensionar(0, p.filas, 0, 2);
    for (int32_t i = 0; i <= p.filas; ++i)
      for (int32_t j = 0; j <= 2; ++j) red.v7.mat(i, j) = kSinEscribir;
    red.v7.n1 = kSinEscribir;
    const auto columnas = static_cast<int32_t>(std::max(p.conmax, 2.0) + p.kvehins + 1);
    red.tree7.mat.Dimensionar(0, p.filas, 0, columnas);
    red.dist7.mat.Dimensionar(0, p.filas, 0, p.filas);
  }

  void Construir(Red& red, Parametros p) {
    Dimensionar(red, p);
    std::string fichero = Fichero(p.mapa);
    if (p.ample7 == 0) p.ample7 = static_cast<double>(p.mapa[0].size());
    if (p.alt7 == 0) p.alt7 = static_cast<double>(p.mapa.size());
    int32_t app = app_, sys = sys_;
    bool replanif = false, visualizar = false;
    trazea::Zona zona;
    planner.RoadMap2(fichero, red.v7, red.tree7, red.dist7, p.Escala, p.ample7, p.alt7, p.rad7, p.vmax,
                     p.dismax7, p.dismin, p.kvehins, p.conmax, p.partidaX, p.partidaY, p.destinoX, p.destinoY,
                     app, sys, replanif, p.paso, p.adicion, zona, visualizar);
  }

  // What Geom finds on a fresh load of the map, over the extent the builder scans.
  std::vector<Nodo> NodosDeGeom(const Parametros& p) {
    trazea::Ventana().mapa.CargarImagen(Fichero(p.mapa));
    Matriu Vg;
    Vg.mat.Dimensionar(0, p.filas, 0, 2);
    int32_t cont = 0;
    double ample = p.ample7 == 0 ? static_cast<double>(p.mapa[0].size()) : p.ample7;
    double alt = p.alt7 == 0 ? static_cast<double>(p.mapa.size()) : p.alt7;
    double rad = p.rad7, paso = p.paso;
    planner.Geom(Vg, cont, ample, alt, rad, paso);
    std::vector<Nodo> r;
    for (int32_t i = 1; i < cont; ++i) r.emplace_back(Vg.mat(i, 0), Vg.mat(i, 1));
    return r;
  }

  static inline MIL_ID app_ = 0, sys_ = 0;
  trazea::Velmor planner;
};

// Start (3, 3) and goal (15, 12), 15 pixels apart, the only nodes. Each has a turn, so both
// turns can make the same edge: listed twice, counted twice.
TEST_F(RoadMap2, StartAndGoalAloneAreJoinedInTheirOwnTurns) {
  std::vector<std::string> muro = Blanco(20, 20);
  for (auto& fila : muro) fila[9] = '#';
  struct Caso {
    const char* nombre;
    std::vector<std::string> mapa;
    double conmax;
    std::vector<int16_t> vecinos1, vecinos2;
  };
  const Caso casos[] = {
      {.nombre = "both turns join them",
       .mapa = Blanco(20, 20),
       .conmax = 10,
       .vecinos1 = {2, 2},
       .vecinos2 = {1, 1}},
      {.nombre = "goal at conmax in its turn",
       .mapa = Blanco(20, 20),
       .conmax = 1,
       .vecinos1 = {2},
       .vecinos2 = {1}},
      {.nombre = "conmax 0", .mapa = Blanco(20, 20), .conmax = 0, .vecinos1 = {}, .vecinos2 = {}},
      {.nombre = "wall between them", .mapa = muro, .conmax = 10, .vecinos1 = {}, .vecinos2 = {}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    Parametros p;
    p.mapa = c.mapa;
    p.conmax = c.conmax;
    p.partidaX = 3, p.partidaY = 3, p.destinoX = 15, p.destinoY = 12;
    Red red;
    Construir(red, p);
    EXPECT_EQ(red.v7.n1, 2);
    EXPECT_EQ(red.Posicion(1), Nodo(3, 3));
    EXPECT_EQ(red.Posicion(2), Nodo(15, 12));
    EXPECT_EQ(red.Vecinos(1), c.vecinos1);
    EXPECT_EQ(red.Vecinos(2), c.vecinos2);
    if (c.vecinos1.empty()) {
      // No flag pass: the host's values stay where no edge was made.
      EXPECT_EQ(red.v7.mat(1, 2), kSinEscribir);
      EXPECT_EQ(red.v7.mat(2, 2), kSinEscribir);
      EXPECT_EQ(red.dist7.mat(1, 2), 0);
    } else {
      EXPECT_EQ(red.v7.mat(1, 2), 1);
      EXPECT_EQ(red.v7.mat(2, 2), 1);
      EXPECT_EQ(red.dist7.mat(1, 2), 15);
      EXPECT_EQ(red.dist7.mat(2, 1), 15);
    }
    EXPECT_EQ(red.Posicion(3), Nodo(kSinEscribir, kSinEscribir));
  }
}

// A white 20 × 20 map gives one boundary node, (0, paso + rad) = (0, 3), in row 3; cnt = 4, so
// the start, the goal and that node have the degree limit 2. Start (10, 3), goal (10, 15):
// d(1,3) = 10, d(1,2) = 12, d(2,3) = 15.6.
//   turn 1 (degree 0): candidates 3, 2 -> edges to both;
//   turn 2 (degree 1): candidates 1, 3 while their degrees are below conmax;
//   turn 3: degree 2 already, its limit -> no candidates, whatever conmax allows.
TEST_F(RoadMap2, RowsBelowCntHaveDegreeLimitTwo) {
  struct Caso {
    double conmax;
    std::vector<int16_t> vecinos1, vecinos2, vecinos3;
  };
  const Caso casos[] = {
      {.conmax = 10, .vecinos1 = {3, 2, 2}, .vecinos2 = {1, 1, 3}, .vecinos3 = {1, 2}},
      {.conmax = 2,
       .vecinos1 = {3, 2},
       .vecinos2 = {1, 3},
       .vecinos3 = {1, 2}},  // node 1 is at conmax in turn 2
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.conmax);
    Parametros p;
    p.mapa = Blanco(20, 20);
    p.adicion = true;
    p.conmax = c.conmax;
    p.partidaX = 10, p.partidaY = 3, p.destinoX = 10, p.destinoY = 15;
    Red red;
    Construir(red, p);
    ASSERT_EQ(red.v7.n1, 3);
    EXPECT_EQ(red.Posicion(3), Nodo(0, 3));
    EXPECT_EQ(red.Vecinos(1), c.vecinos1);
    EXPECT_EQ(red.Vecinos(2), c.vecinos2);
    EXPECT_EQ(red.Vecinos(3), c.vecinos3);
    EXPECT_EQ(red.dist7.mat(2, 3), 16);
    EXPECT_EQ(red.dist7.mat(3, 1), 10);
  }
}

// Without node addition cnt is 2: only the start has the limit 2. Start (10, 3), goal (10, 15)
// and one sampled node on a white map, all within reach of each other:
//   turn 1: the start joins 2 and 3; turn 2: the goal joins 1 and 3 again;
//   turn 3: the sampled node has degree 2 but its limit is conmax, so it joins 1 and 2 again.
// Every pair ends doubly joined; only the order within each list depends on where 3 fell.
TEST_F(RoadMap2, SampledRowsUseConmaxInTheirTurn) {
  Parametros p;
  p.mapa = Blanco(20, 20);
  p.vmax = 1;
  p.partidaX = 10, p.partidaY = 3, p.destinoX = 10, p.destinoY = 15;
  Red red;
  Construir(red, p);
  ASSERT_EQ(red.v7.n1, 3);
  const std::vector<std::vector<int16_t>> esperado = {{2, 2, 3, 3}, {1, 1, 3, 3}, {1, 1, 2, 2}};
  for (int32_t i = 1; i <= 3; ++i) {
    std::vector<int16_t> v = red.Vecinos(i);
    std::sort(v.begin(), v.end());
    EXPECT_EQ(v, esperado[static_cast<size_t>(i - 1)]) << "node " << i;
    EXPECT_EQ(red.v7.mat(i, 2), 1) << "node " << i;
  }
}

struct CasoDisposicion {
  const char* nombre;
  std::vector<std::string> mapa;
  double ample7, alt7;
  bool adicion;
  int32_t minimoG, maximoG;  // boundary nodes expected
};

// Black everywhere on the grid lines (x = 0, 10 and y = 0, 10 for paso 2 over 0..11), free only
// in a block between them: no boundary node, yet room to sample.
std::vector<std::string> MapaSinBordes() {
  std::vector<std::string> m(12, std::string(12, '#'));
  for (int y = 3; y <= 7; ++y)
    for (int x = 3; x <= 7; ++x) m[static_cast<size_t>(y)][static_cast<size_t>(x)] = '.';
  return m;
}

// 40 × 30 with a black frame, a room divider and a block: many crossings.
std::vector<std::string> MapaHabitaciones() {
  std::vector<std::string> m = Blanco(40, 30);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool marco = x == 0 || y == 0 || x == 39 || y == 29;
      const bool tabique = x >= 18 && x <= 21 && (y < 12 || y > 16);
      const bool bloque = x >= 28 && x <= 33 && y >= 20 && y <= 25;
      if (marco || tabique || bloque) m[static_cast<size_t>(y)][static_cast<size_t>(x)] = '#';
    }
  return m;
}

TEST_F(RoadMap2, LayoutPutsBoundaryNodesAfterTheGoalAndWritesEveryRow) {
  const CasoDisposicion casos[] = {
      {.nombre = "no node addition",
       .mapa = Blanco(20, 20),
       .ample7 = 0,
       .alt7 = 0,
       .adicion = false,
       .minimoG = 0,
       .maximoG = 0},
      {.nombre = "G = 0",
       .mapa = MapaSinBordes(),
       .ample7 = 11,
       .alt7 = 11,
       .adicion = true,
       .minimoG = 0,
       .maximoG = 0},
      {.nombre = "G = 1",
       .mapa = Blanco(20, 20),
       .ample7 = 0,
       .alt7 = 0,
       .adicion = true,
       .minimoG = 1,
       .maximoG = 1},
      {.nombre = "many",
       .mapa = MapaHabitaciones(),
       .ample7 = 38,
       .alt7 = 28,
       .adicion = true,
       .minimoG = 10,
       .maximoG = 70},
  };
  for (const CasoDisposicion& c : casos) {
    SCOPED_TRACE(c.nombre);
    Parametros p;
    p.mapa = c.mapa;
    p.ample7 = c.ample7;
    p.alt7 = c.alt7;
    p.adicion = c.adicion;
    p.vmax = 3;
    p.kvehins = 1;
    p.conmax = 4;
    p.partidaX = 5, p.partidaY = 5, p.destinoX = 6, p.destinoY = 7;
    const std::vector<Nodo> bordes = c.adicion ? NodosDeGeom(p) : std::vector<Nodo>{};
    const auto G = static_cast<int32_t>(bordes.size());
    ASSERT_GE(G, c.minimoG);
    ASSERT_LE(G, c.maximoG);
    ASSERT_LE(G + 5, p.filas);

    Red red;
    Construir(red, p);
    const int32_t ultimo = G + 2 + 3;
    EXPECT_EQ(red.v7.n1, ultimo);
    EXPECT_EQ(red.Posicion(1), Nodo(5, 5));
    EXPECT_EQ(red.Posicion(2), Nodo(6, 7));
    for (int32_t k = 0; k < G; ++k)
      EXPECT_EQ(red.Posicion(k + 3), bordes[static_cast<size_t>(k)]) << "row " << k + 3;
    for (int32_t i = 1; i <= ultimo; ++i) {
      EXPECT_NE(red.v7.mat(i, 0), kSinEscribir) << "row " << i;
      EXPECT_NE(red.v7.mat(i, 1), kSinEscribir) << "row " << i;
      // Rows from 3 on are written with their flag; rows 1 and 2 keep the host's until an edge.
      if (i >= 3) {
        EXPECT_TRUE(red.v7.mat(i, 2) == 0 || red.v7.mat(i, 2) == 1) << "row " << i;
      }
      for (int16_t v : red.Vecinos(i)) {
        EXPECT_GE(v, 1) << "row " << i;
        EXPECT_LE(v, ultimo) << "row " << i;
        EXPECT_NE(v, i) << "row " << i;
      }
    }
    // Sampled rows hold pixels of the sampling area that the map leaves free.
    for (int32_t i = G + 3; i <= ultimo; ++i) {
      const Nodo n = red.Posicion(i);
      ASSERT_GE(n.first, 0);
      ASSERT_GE(n.second, 0);
      EXPECT_LT(n.first, c.ample7 == 0 ? 20 : c.ample7) << "row " << i;
      EXPECT_LT(n.second, c.alt7 == 0 ? 20 : c.alt7) << "row " << i;
      // Black only where the scan painted a boundary node red over it.
      const bool libre = c.mapa[static_cast<size_t>(n.second)][static_cast<size_t>(n.first)] != '#';
      EXPECT_TRUE(libre || std::find(bordes.begin(), bordes.end(), n) != bordes.end()) << "row " << i;
    }
    EXPECT_EQ(red.Posicion(ultimo + 1), Nodo(kSinEscribir, kSinEscribir));
    EXPECT_EQ(red.tree7.mat(ultimo + 1, 1), 0);
  }
}

// Matrices sized as the README gives them (rows 0 to G + 2 + vmax, G the nodes Geom finds on the
// map just loaded) are enough; one row fewer, the Vgcont + vmax that the boundary rows would
// suggest, is fault 9.
TEST_F(RoadMap2, MatricesSizedAsTheReadmeSaysAreEnough) {
  Parametros p;
  p.mapa = MapaHabitaciones();
  p.ample7 = 38, p.alt7 = 28;
  p.adicion = true;
  p.vmax = 6;
  p.kvehins = 1;
  p.conmax = 4;
  p.partidaX = 5, p.partidaY = 5, p.destinoX = 30, p.destinoY = 10;
  const auto G = static_cast<int32_t>(NodosDeGeom(p).size());
  ASSERT_GT(G, 0);
  p.filas = G + 2 + 6;
  Red red;
  Construir(red, p);
  EXPECT_EQ(red.v7.n1, p.filas);
  EXPECT_GT(red.tree7.mat(p.filas, 1), 0);  // the last sampled node took its turn

  p.filas = G + 1 + 6;
  Red corta;
  EXPECT_EQ(prueba::FallaDe([&] { Construir(corta, p); }), 9);
}

TEST_F(RoadMap2, LastNodeBeyondSixteenBitsIsOverflow) {
  struct Caso {
    bool adicion;
    double vmax;  // last = G + 2 + vmax = 32768
  };
  for (const Caso& c : {Caso{.adicion = false, .vmax = 32766}, Caso{.adicion = true, .vmax = 32765}}) {
    SCOPED_TRACE(c.adicion);
    Parametros p;
    p.mapa = Blanco(20, 20);  // G = 1 with node addition
    p.adicion = c.adicion;
    p.vmax = c.vmax;
    p.partidaX = 3, p.partidaY = 3, p.destinoX = 15, p.destinoY = 12;
    Red red;
    EXPECT_EQ(prueba::FallaDe([&] { Construir(red, p); }), 6);
    // Nothing sampled, nothing connected.
    EXPECT_EQ(red.Posicion(c.adicion ? 4 : 3), Nodo(kSinEscribir, kSinEscribir));
    EXPECT_EQ(red.tree7.mat(1, 1), 0);
  }
}

}  // namespace

// Matrices one row short: the scan runs first, so the fault in the sampling finds the start, the
// goal, the boundary node and the first sample written, in their rows.
TEST_F(RoadMap2, MatrixTooSmallFaultsAtTheFirstRowOutside) {
  Parametros p;
  p.mapa = Blanco(20, 20);  // G = 1: last = 3 + vmax = 5
  p.adicion = true;
  p.vmax = 2;
  p.filas = 4;
  p.partidaX = 3, p.partidaY = 3, p.destinoX = 15, p.destinoY = 12;
  Red red;
  EXPECT_EQ(prueba::FallaDe([&] { Construir(red, p); }), 9);
  EXPECT_EQ(red.Posicion(1), Nodo(3, 3));
  EXPECT_EQ(red.Posicion(2), Nodo(15, 12));
  EXPECT_EQ(red.Posicion(3), Nodo(0, 3));
  EXPECT_NE(red.Posicion(4), Nodo(kSinEscribir, kSinEscribir));
  EXPECT_EQ(red.v7.n1, kSinEscribir);
  EXPECT_EQ(red.tree7.mat(1, 1), 0);  // no turn was taken
}

namespace {

// 60 × 40 with a black frame and a wall five pixels thick across the whole height, broken only by
// a door five pixels high (rows 18 to 22); the robot's radius is one pixel, so its centre has
// three rows to pass in. The vertical grid line x = 30 runs inside the wall and puts two boundary
// nodes into the doorway.
std::vector<std::string> MapaPuerta() {
  std::vector<std::string> m = Blanco(60, 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) {
      const bool marco = x == 0 || y == 0 || x == 59 || y == 39;
      const bool muro = x >= 26 && x <= 34 && (y < 18 || y > 22);
      if (marco || muro) m[static_cast<size_t>(y)][static_cast<size_t>(x)] = '#';
    }
  return m;
}

bool Unidos(const Matriu& tree7, int32_t desde, int32_t hasta) {
  std::vector<char> visto(static_cast<size_t>(tree7.mat.Superior(0)) + 1, 0);
  std::vector<int32_t> pila{desde};
  visto[static_cast<size_t>(desde)] = 1;
  while (!pila.empty()) {
    const int32_t v = pila.back();
    pila.pop_back();
    for (int32_t k = 2; k <= tree7.mat(v, 1) + 1; ++k) {
      const int32_t w = tree7.mat(v, k);
      if (!visto[static_cast<size_t>(w)]) {
        visto[static_cast<size_t>(w)] = 1;
        pila.push_back(w);
      }
    }
  }
  return visto[static_cast<size_t>(hasta)] != 0;
}

}  // namespace

// Seed 3, 20 sampled nodes plus the boundary nodes against the one-phase builder with as many
// nodes in all; the same radius, edge window and connection counts. The seed is one where the
// comparison comes out this way, not every seed does (the README has the tally).
TEST_F(RoadMap2, BoundaryNodesCarryTheRouteThroughANarrowDoor) {
  trazea::InstalarManejadorMensajes([](const std::string&) {});
  const std::vector<std::string> mapa = MapaPuerta();
  Parametros p;
  p.mapa = mapa;
  p.ample7 = 59, p.alt7 = 39;  // keeps the scan on the map
  p.adicion = true;
  p.vmax = 20;
  p.dismax7 = 20;
  p.kvehins = 3;
  p.conmax = 8;
  p.partidaX = 10, p.partidaY = 20, p.destinoX = 50, p.destinoY = 20;
  p.filas = 120;
  const auto G = static_cast<int32_t>(NodosDeGeom(p).size());

  auto buscar = [&](Red& red, int32_t nodos, std::vector<int16_t>& ruta) {
    Matriu cami;
    cami.mat.Dimensionar(0, 2, 0, nodos + 1);
    Matriu arbre = red.tree7;
    arbre.mat.Dimensionar(0, p.filas, 0, red.tree7.mat.Superior(1) + 3);  // two more columns for the search
    for (int32_t i = 0; i <= p.filas; ++i)
      for (int32_t j = 1; j <= red.tree7.mat.Superior(1); ++j) arbre.mat(i, j) = red.tree7.mat(i, j);
    int32_t meta = 2, inicio = 1, iteraciones = 1000000, tiempo = 0;
    double rutas = 1;
    trazea::Variante longitud;
    const int16_t r = planner.backtracking(meta, inicio, cami, arbre, red.dist7, red.v7, longitud, rutas,
                                           iteraciones, tiempo);
    for (int32_t j = 0; j <= nodos && cami.mat(2, j) != 0; ++j) ruta.push_back(cami.mat(2, j));
    return r;
  };

  trazea::FijarSemilla(3);
  Red dos;
  Construir(dos, p);
  const int32_t ultimo = dos.v7.n1;
  ASSERT_EQ(ultimo, G + 22);
  std::vector<int16_t> ruta;
  ASSERT_EQ(buscar(dos, ultimo, ruta), 1);
  ASSERT_GE(ruta.size(), 3u);
  EXPECT_EQ(ruta.front(), 1);
  EXPECT_EQ(ruta.back(), 2);
  bool porLaPuerta = false;
  for (size_t k = 0; k < ruta.size(); ++k) {
    const Nodo n = dos.Posicion(ruta[k]);
    if (n.first >= 26 && n.first <= 34) {
      EXPECT_GE(n.second, 18);
      EXPECT_LE(n.second, 22);
      // It is one of the scan's nodes in the doorway.
      porLaPuerta = porLaPuerta || (ruta[k] >= 3 && ruta[k] < G + 3);
    }
    if (k > 0) {
      const std::vector<int16_t> v = dos.Vecinos(ruta[k - 1]);
      EXPECT_NE(std::find(v.begin(), v.end(), ruta[k]), v.end()) << ruta[k - 1] << "-" << ruta[k];
    }
  }
  EXPECT_TRUE(porLaPuerta);

  // The one-phase builder, same seed, nodes 1 to `ultimo`: start and goal stay apart.
  trazea::FijarSemilla(3);
  Red uno;
  Dimensionar(uno, p);
  std::string fichero = Fichero(mapa);
  double escala = 1;
  int16_t ample = 59, alt = 39, vmax = static_cast<int16_t>(ultimo), dismax = 20, dismin = 0, kvehins = 3,
          conmax = 8;
  float rad = 1;
  int32_t app = app_, sys = sys_;
  bool replanif = false, visualizar = false;
  trazea::Zona zona;
  planner.RoadMap(fichero, uno.v7, uno.tree7, uno.dist7, escala, ample, alt, rad, vmax, dismax, dismin,
                  kvehins, conmax, p.partidaX, p.partidaY, p.destinoX, p.destinoY, app, sys, replanif, zona,
                  visualizar);
  EXPECT_FALSE(Unidos(uno.tree7, 1, 2));
  std::vector<int16_t> otra;
  EXPECT_EQ(buscar(uno, ultimo, otra), 0);
  EXPECT_TRUE(Unidos(dos.tree7, 1, 2));
  trazea::InstalarManejadorMensajes(nullptr);
}
