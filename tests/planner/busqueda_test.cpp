// Route search, route recording and best-route drawing on hand-made roadmaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "planner/interno.h"
#include "tests/comun/mapas_ascii.h"
#include "tests/comun/planificador.h"
#include <trazea/trazea.h>

namespace {

using trazea::Matriu;
using trazea::Variante;
using Ruta = std::vector<int16_t>;

const std::string kSinCaminos = "No hi han mes paths/ No se han unido los puntos";
const std::string kLimite = "Se ha sobrepasado el limite de iteraciones";

struct Grafo {
  Matriu arbre, distan, Nod;
};

// Neighbour lists of nodes 1..n (index 0 unused), lengths of the connections, and the last column
// of arbre. Node v sits at (10 v, 5 v).
Grafo Construir(const std::vector<Ruta>& listas, const std::vector<std::tuple<int, int, int>>& longitudes,
                int32_t ultimaColumna) {
  const int32_t n = static_cast<int32_t>(listas.size()) - 1;
  Grafo g;
  g.arbre.mat.Dimensionar(0, n, 0, ultimaColumna);
  g.distan.mat.Dimensionar(0, n, 0, n);
  g.Nod.mat.Dimensionar(0, n, 0, 2);
  for (int32_t v = 1; v <= n; ++v) {
    g.arbre.mat(v, 1) = static_cast<int16_t>(listas[v].size());
    for (size_t k = 0; k < listas[v].size(); ++k) g.arbre.mat(v, static_cast<int64_t>(k) + 2) = listas[v][k];
    g.Nod.mat(v, 0) = static_cast<int16_t>(10 * v);
    g.Nod.mat(v, 1) = static_cast<int16_t>(5 * v);
  }
  for (auto [a, b, d] : longitudes) {
    g.distan.mat(a, b) = static_cast<int16_t>(d);
    g.distan.mat(b, a) = static_cast<int16_t>(d);
  }
  return g;
}

// The roadmap of the worked example: start 1, goal 2.
Grafo Ejemplo(int32_t ultimaColumna = 6) {
  return Construir({{}, {3, 4}, {3, 5}, {1, 2, 4}, {1, 3, 5}, {2, 4}},
                   {{1, 3, 10}, {1, 4, 12}, {2, 3, 15}, {2, 5, 8}, {3, 4, 5}, {4, 5, 6}}, ultimaColumna);
}

Matriu Camino(int32_t ultimaColumna = 6) {
  Matriu c;
  c.mat.Dimensionar(0, 2, 0, ultimaColumna);
  return c;
}

Ruta Fila(const Matriu& m, int32_t fila) {
  Ruta r;
  for (int32_t j = m.mat.Inferior(1); j <= m.mat.Superior(1); ++j) r.push_back(m.mat(fila, j));
  return r;
}

// What a host sees while the search yields: every route handed to the recorder (seen at its
// second pump, when the working row has moved up) and the candidate test it came at.
struct Observacion {
  std::vector<Ruta> rutas;
  std::vector<int> pruebas;
  std::vector<std::string> mensajes;
  int bombeos = 0;
  int pruebasTotales() const { return bombeos - 3 * static_cast<int>(rutas.size()); }
};

class Busqueda : public prueba::Planificador {
 protected:
  void SetUp() override {
    trazea::InstalarManejadorMensajes([this](const std::string& t) { obs.mensajes.push_back(t); });
    trazea::InstalarGanchoEventos([this] { Bombeo(); });
  }

  void Bombeo() {
    ++obs.bombeos;
    if (cami != nullptr && cami->n1 == 1 && n1Anterior == 0) {
      Ruta r;
      for (int32_t j = 0; j <= cami->n2; ++j) r.push_back(cami->mat(0, j));
      obs.rutas.push_back(r);
      obs.pruebas.push_back(obs.bombeos - 2 - 3 * static_cast<int>(obs.rutas.size() - 1));
    }
    if (cami != nullptr) n1Anterior = cami->n1;
    if (alBombear) alBombear(obs.bombeos);
  }

  int16_t Buscar(Grafo& g, Matriu& c, int32_t sx, int32_t gx, double LimCamgener = 1000,
                 int32_t LimIteraciones = 1000000, int32_t LimTemporal = 0) {
    cami = &c;
    n1Anterior = c.n1;
    return obj.backtracking(gx, sx, c, g.arbre, g.distan, g.Nod, Minlong, LimCamgener, LimIteraciones,
                            LimTemporal);
  }

  trazea::Velmor obj;
  Variante Minlong;
  Observacion obs;
  Matriu* cami = nullptr;
  int16_t n1Anterior = 0;
  std::function<void(int)> alBombear;
};

struct CasoEjemplo {
  const char* nombre;
  double LimCamgener;
  int32_t LimIteraciones;
  int16_t resultado;
  std::vector<Ruta> rutas;
  std::vector<int> pruebas;
  int pruebasTotales;
  std::vector<std::string> mensajes;
};

TEST_F(Busqueda, WorkedExampleWithItsLimits) {
  const std::vector<CasoEjemplo> casos = {
      {.nombre = "sin limites",
       .LimCamgener = 1000,
       .LimIteraciones = 1000000,
       .resultado = 1,
       .rutas = {{1, 3, 2}, {1, 4, 3, 2}, {1, 4, 5, 2}},
       .pruebas = {4, 10, 18},
       .pruebasTotales = 21,
       .mensajes = {kSinCaminos}},
      {.nombre = "LimIteraciones 3",
       .LimCamgener = 1000,
       .LimIteraciones = 3,
       .resultado = 0,
       .rutas = {},
       .pruebas = {},
       .pruebasTotales = 3,
       .mensajes = {kLimite}},
      {.nombre = "LimIteraciones 4",
       .LimCamgener = 1000,
       .LimIteraciones = 4,
       .resultado = 1,
       .rutas = {{1, 3, 2}},
       .pruebas = {4},
       .pruebasTotales = 4,
       .mensajes = {kLimite}},
      {.nombre = "LimIteraciones 1",
       .LimCamgener = 1000,
       .LimIteraciones = 1,
       .resultado = 0,
       .rutas = {},
       .pruebas = {},
       .pruebasTotales = 1,
       .mensajes = {kLimite}},
      {.nombre = "LimCamgener 2",
       .LimCamgener = 2,
       .LimIteraciones = 1000000,
       .resultado = 1,
       .rutas = {{1, 3, 2}, {1, 4, 3, 2}},
       .pruebas = {4, 10},
       .pruebasTotales = 10,
       .mensajes = {}},
      {.nombre = "LimCamgener 1",
       .LimCamgener = 1,
       .LimIteraciones = 1000000,
       .resultado = 1,
       .rutas = {{1, 3, 2}},
       .pruebas = {4},
       .pruebasTotales = 4,
       .mensajes = {}},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    Grafo g = Ejemplo();
    Matriu c = Camino();
    obs = {};
    const int16_t r = Buscar(g, c, 1, 2, caso.LimCamgener, caso.LimIteraciones);
    EXPECT_EQ(r, caso.resultado);
    EXPECT_EQ(obs.rutas, caso.rutas);
    EXPECT_EQ(obs.pruebas, caso.pruebas);
    EXPECT_EQ(obs.pruebasTotales(), caso.pruebasTotales);
    EXPECT_EQ(obs.mensajes, caso.mensajes);
    EXPECT_TRUE(obj.final);
    if (caso.resultado == 1) {
      EXPECT_EQ(Fila(c, 2), (Ruta{1, 3, 2, 0, 0, 0, 0}));
      ASSERT_TRUE(std::holds_alternative<float>(Minlong));
      EXPECT_EQ(std::get<float>(Minlong), 25.0f);
      EXPECT_EQ(c.n2, 3);
      EXPECT_EQ(c.n3, 2);
    } else {
      EXPECT_EQ(Fila(c, 2), (Ruta{0, 0, 0, 0, 0, 0, 0}));
      ASSERT_TRUE(std::holds_alternative<int32_t>(Minlong));
      EXPECT_EQ(std::get<int32_t>(Minlong), 1000000);
    }
  }
}

TEST_F(Busqueda, WorkedExampleLeavesTheExpectedRowsAndCounters) {
  Grafo g = Ejemplo();
  Matriu c = Camino();
  ASSERT_EQ(Buscar(g, c, 1, 2), 1);
  // The goal's slot keeps its number when a route is recorded; row 1 is the last route without
  // its goal; only the start's counter is left, at its list's length plus two.
  EXPECT_EQ(Fila(c, 0), (Ruta{1, 0, 0, 2, 0, 0, 0}));
  EXPECT_EQ(Fila(c, 1), (Ruta{1, 4, 5, 0, 0, 0, 0}));
  std::vector<int16_t> contadores;
  for (int v = 0; v <= 5; ++v) contadores.push_back(g.arbre.mat(v, 0));
  EXPECT_EQ(contadores, (std::vector<int16_t>{0, 4, 0, 0, 0, 0}));
  EXPECT_EQ(c.n1, 0);
}

TEST_F(Busqueda, DrawsTheBestRouteInBlue) {
  trazea::Ventana().mapa.CargarImagen(
      fixture::Escribir(fixture::ImagenLlena(80, 40, 255, 255, 255), "blanco.bmp"));
  Grafo g = Ejemplo();
  Matriu c = Camino();
  ASSERT_EQ(Buscar(g, c, 1, 2), 1);
  const trazea::Lienzo& m = trazea::Ventana().mapa;
  // 1 (10, 5) - 3 (30, 15) - 2 (20, 10); the edge 1 - 4 (40, 20) is not on the route.
  EXPECT_EQ(m.LeerPunto(20, 10), trazea::kAzul);
  EXPECT_EQ(m.LeerPunto(30, 15), trazea::kAzul);
  EXPECT_EQ(m.LeerPunto(10, 5), trazea::kAzul);
  EXPECT_EQ(m.LeerPunto(40, 20), 0xFFFFFF);
}

TEST_F(Busqueda, StartWithoutNeighbours) {
  Grafo g = Construir({{}, {}, {3}, {2}}, {{2, 3, 4}}, 4);
  Matriu c = Camino();
  c.mat(2, 0) = 7;
  c.mat(2, 2) = 9;
  EXPECT_EQ(Buscar(g, c, 1, 2), 0);
  EXPECT_EQ(obs.mensajes, (std::vector<std::string>{kSinCaminos}));
  EXPECT_EQ(obs.pruebasTotales(), 2);
  EXPECT_EQ(Fila(c, 2), (Ruta{7, 0, 9, 0, 0, 0, 0}));
  EXPECT_EQ(std::get<int32_t>(Minlong), 1000000);
}

TEST_F(Busqueda, StartEqualToGoal) {
  struct Caso {
    const char* nombre;
    Ruta fila2;
    int16_t resultado;
    int16_t n2;
  };
  // Without a route the start's exhausted list leaves n2 one before the start.
  for (const Caso& caso :
       {Caso{.nombre = "fila 2 vacia", .fila2 = {0, 0, 0, 0, 0, 0, 0}, .resultado = 0, .n2 = -1},
        Caso{.nombre = "fila 2 de una llamada anterior",
        .fila2 = {1, 4, 5, 2, 0, 0, 0},
        .resultado = 1,
        .n2 = 4}}) {
    SCOPED_TRACE(caso.nombre);
    Grafo g = Ejemplo();
    Matriu c = Camino();
    for (int j = 0; j < 7; ++j) c.mat(2, j) = caso.fila2[j];
    obs = {};
    EXPECT_EQ(Buscar(g, c, 1, 1), caso.resultado);
    EXPECT_TRUE(obs.rutas.empty());
    EXPECT_EQ(obs.mensajes, (std::vector<std::string>{kSinCaminos}));
    EXPECT_EQ(Fila(c, 2), caso.fila2);
    EXPECT_EQ(c.n2, caso.n2);
  }
}

// A roadmap whose search runs long: a complete graph on 9 nodes with the goal cut off.
Grafo Grande() {
  std::vector<Ruta> listas(11);
  std::vector<std::tuple<int, int, int>> longitudes;
  for (int a = 1; a <= 9; ++a) {
    if (a == 2) continue;
    for (int b = 1; b <= 9; ++b) {
      if (b == a || b == 2) continue;
      listas[a].push_back(static_cast<int16_t>(b));
      if (a < b) longitudes.emplace_back(a, b, 1);
    }
  }
  listas[10] = {};
  return Construir(listas, longitudes, 12);
}

TEST_F(Busqueda, TimerStopsTheSearchOnAHandDrivenClock) {
  int64_t reloj = 1000;
  trazea::InstalarReloj([&reloj] { return reloj; });
  int bombeoDelTic = 0;
  alBombear = [&](int n) {
    if (obj.final && bombeoDelTic == 0) bombeoDelTic = n;
    ++reloj;  // one millisecond per pump
  };
  Grafo g = Grande();
  Matriu c = Camino(12);
  EXPECT_EQ(Buscar(g, c, 1, 2, 1000, 1000000, 10), 0);
  // Armed at 1000, it ticks at the first pump that reads 1010: the 11th.
  EXPECT_EQ(bombeoDelTic, 11);
  EXPECT_LE(obs.bombeos - bombeoDelTic, 8);  // the pass in hand ends, then the loop stops
  EXPECT_TRUE(obs.mensajes.empty());
  EXPECT_TRUE(obj.final);
  EXPECT_FALSE(trazea::Ventana().temporizador.habilitado);
}

TEST_F(Busqueda, NoTimeLimitNoTick) {
  int64_t reloj = 0;
  trazea::InstalarReloj([&reloj] { return reloj; });
  alBombear = [&](int) { reloj += 1000; };
  for (int32_t lim : {0, -5}) {
    SCOPED_TRACE(lim);
    Grafo g = Ejemplo();
    Matriu c = Camino();
    obs = {};
    EXPECT_EQ(Buscar(g, c, 1, 2, 1000, 1000000, lim), 1);
    EXPECT_EQ(obs.rutas.size(), 3u);
    EXPECT_EQ(obs.mensajes, (std::vector<std::string>{kSinCaminos}));
  }
}

TEST_F(Busqueda, TheHostStopsTheSearch) {
  struct Caso {
    int bombeo;
    int16_t resultado;
    size_t rutas;
  };
  // Pump 2 comes before any route; pump 7 is the recorder's last pump for the first route.
  for (const Caso& caso :
       {Caso{.bombeo = 2, .resultado = 0, .rutas = 0}, Caso{.bombeo = 7, .resultado = 1, .rutas = 1}}) {
    SCOPED_TRACE(caso.bombeo);
    Grafo g = Ejemplo();
    Matriu c = Camino();
    obs = {};
    alBombear = [&](int n) {
      if (n == caso.bombeo) obj.final = true;
    };
    EXPECT_EQ(Buscar(g, c, 1, 2), caso.resultado);
    EXPECT_EQ(obs.rutas.size(), caso.rutas);
    EXPECT_TRUE(obs.mensajes.empty());
    EXPECT_LE(obs.bombeos, caso.bombeo + 2);
  }
}

TEST_F(Busqueda, SecondSearchOnTheSameArbre) {
  Grafo g = Ejemplo();
  Matriu c = Camino();
  ASSERT_EQ(Buscar(g, c, 1, 2, 1), 1);  // stops after 1-3-2 with 1 and 3 still marked
  EXPECT_EQ(g.arbre.mat(3, 0), 2);

  Matriu c2 = Camino();
  obs = {};
  EXPECT_EQ(Buscar(g, c2, 1, 2), 1);
  // Node 3 still counts as being on the path, so only 1-4-5-2 is left.
  EXPECT_EQ(obs.rutas, (std::vector<Ruta>{{1, 4, 5, 2}}));
  EXPECT_EQ(Fila(c2, 2), (Ruta{1, 4, 5, 2, 0, 0, 0}));
  EXPECT_EQ(std::get<float>(Minlong), 26.0f);
  EXPECT_EQ(c2.n2, 4);
}

TEST_F(Busqueda, MatricesTooSmall) {
  struct Caso {
    const char* nombre;
    int32_t columnasArbre, columnasCami;
    size_t rutasAntes;
  };
  // Node 3's list (3 long) runs out in the excursion past the goal, after two routes; cami has no
  // slot for the 0 that ends 1-3-2 in row 2.
  for (const Caso& caso :
       {Caso{.nombre = "arbre sin columnas tras las listas",
       .columnasArbre = 4,
       .columnasCami = 6,
       .rutasAntes = 2},
        Caso{.nombre = "cami corto", .columnasArbre = 6, .columnasCami = 2, .rutasAntes = 1}}) {
    SCOPED_TRACE(caso.nombre);
    Grafo g = Ejemplo(caso.columnasArbre);
    Matriu c = Camino(caso.columnasCami);
    obs = {};
    EXPECT_EQ(prueba::FallaDe([&] { Buscar(g, c, 1, 2); }), 9);
    EXPECT_EQ(obs.rutas.size(), caso.rutasAntes);
    EXPECT_FALSE(obj.final);
    EXPECT_TRUE(trazea::Ventana().temporizador.habilitado);  // left as the fault found it
    EXPECT_EQ(c.mat(2, 0), 1);
    EXPECT_EQ(c.mat(2, 1), 3);
    trazea::Ventana().temporizador.Deshabilitar();
  }
}

// When a list runs out, the column after it is read only to test whether that node is on the
// path: a free node there is never moved to, and a number beyond the roadmap is fault 9 at once.
TEST_F(Busqueda, ColumnAfterTheListIsOnlyTested) {
  struct Caso {
    const char* nombre;
    int16_t relleno;
    int32_t falla;
    size_t rutas;
  };
  for (const Caso& caso :
       {Caso{.nombre = "un nodo libre", .relleno = 5, .falla = 0, .rutas = 3},
        Caso{.nombre = "un nodo fuera del roadmap", .relleno = 9, .falla = 9, .rutas = 2}}) {
    SCOPED_TRACE(caso.nombre);
    Grafo g = Ejemplo();
    for (int v = 1; v <= 5; ++v) {
      for (int j = g.arbre.mat(v, 1) + 2; j <= 6; ++j) g.arbre.mat(v, j) = caso.relleno;
    }
    Matriu c = Camino();
    obs = {};
    int32_t falla = 0;
    int16_t r = -1;
    falla = prueba::FallaDe([&] { r = Buscar(g, c, 1, 2); });
    EXPECT_EQ(falla, caso.falla);
    EXPECT_EQ(obs.rutas.size(), caso.rutas);
    if (caso.falla == 0) {
      // The start's list runs out while 5 is off the path.
      EXPECT_EQ(r, 1);
      EXPECT_EQ(obs.rutas, (std::vector<Ruta>{{1, 3, 2}, {1, 4, 3, 2}, {1, 4, 5, 2}}));
      EXPECT_EQ(obs.mensajes, (std::vector<std::string>{kSinCaminos}));
      EXPECT_EQ(Fila(c, 2), (Ruta{1, 3, 2, 0, 0, 0, 0}));
    }
    trazea::Ventana().temporizador.Deshabilitar();
  }
}

TEST_F(Busqueda, OverflowedSixteenBitCounter) {
  Grafo g = Ejemplo();
  g.arbre.mat(1, 0) = 32767;  // left by the host; the first advance passes 16 bits
  Matriu c = Camino();
  EXPECT_EQ(prueba::FallaDe([&] { Buscar(g, c, 1, 2); }), 6);
  EXPECT_EQ(g.arbre.mat(1, 0), 32767);
  EXPECT_EQ(c.mat(0, 0), 1);
  EXPECT_TRUE(trazea::Ventana().temporizador.habilitado);
}

TEST_F(Busqueda, StartAndGoalJoinedDirectly) {
  struct Caso {
    const char* nombre;
    std::vector<Ruta> listas;
  };
  // 1-3-2 (20) is shorter, but recording 1-2 takes the start's turn with it.
  const std::vector<std::tuple<int, int, int>> longitudes = {{1, 2, 30}, {1, 3, 10}, {2, 3, 10}};
  for (const Caso& caso :
       {Caso{.nombre = "el destino es el unico vecino", .listas = {{}, {2}, {1, 3}, {2}}},
        Caso{.nombre = "el inicio tiene mas vecinos", .listas = {{}, {2, 3}, {1, 3}, {1, 2}}}}) {
    SCOPED_TRACE(caso.nombre);
    Grafo g = Construir(caso.listas, longitudes, 6);
    Matriu c = Camino();
    obs = {};
    EXPECT_EQ(Buscar(g, c, 1, 2), 1);
    EXPECT_EQ(obs.rutas, (std::vector<Ruta>{{1, 2}}));
    EXPECT_EQ(c.mat(2, 0), 1);
    EXPECT_EQ(c.mat(2, 1), 2);
    EXPECT_EQ(c.mat(2, 2), 0);
    EXPECT_EQ(c.n2, 2);
    ASSERT_TRUE(std::holds_alternative<float>(Minlong));
    EXPECT_EQ(std::get<float>(Minlong), 30.0f);
    EXPECT_EQ(obs.mensajes, (std::vector<std::string>{kSinCaminos}));
  }
}

TEST_F(Busqueda, NoReentryFromThePump) {
  Grafo g = Ejemplo();
  Matriu c = Camino();
  int fallaInterna = 0;
  alBombear = [&](int n) {
    if (n != 1) return;
    Grafo g2 = Ejemplo();
    Matriu c2 = Camino();
    Variante m2;
    int32_t s = 1, d = 2, it = 100, t = 0;
    double lc = 10;
    try {
      trazea::Velmor otro;
      otro.backtracking(d, s, c2, g2.arbre, g2.distan, g2.Nod, m2, lc, it, t);
    } catch (const trazea::Falla& f) {
      fallaInterna = f.numero();
    }
  };
  EXPECT_EQ(Buscar(g, c, 1, 2), 1);
  EXPECT_EQ(fallaInterna, 5);
  EXPECT_EQ(obs.rutas.size(), 3u);
}

// ---- altrepath -----------------------------------------------------------------------------------

TEST_F(Busqueda, RecordKeepsOnlyAStrictlyShorterRoute) {
  Grafo g = Ejemplo();
  struct Caso {
    const char* nombre;
    Ruta ruta;
    Variante longmin;
    float longitudEsperada;
    bool guardada;
  };
  const std::vector<Caso> casos = {
      {.nombre = "la primera ruta",
       .ruta = {1, 3, 2},
       .longmin = Variante{int32_t{1000000}},
       .longitudEsperada = 25.0f,
       .guardada = true},
      {.nombre = "igual de larga",
       .ruta = {1, 4, 5, 2},
       .longmin = Variante{26.0f},
       .longitudEsperada = 26.0f,
       .guardada = false},
      {.nombre = "mas corta",
       .ruta = {1, 4, 5, 2},
       .longmin = Variante{26.5f},
       .longitudEsperada = 26.0f,
       .guardada = true},
      {.nombre = "dos nodos",
       .ruta = {2, 5},
       .longmin = Variante{int32_t{1000000}},
       .longitudEsperada = 8.0f,
       .guardada = true},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    Matriu c = Camino();
    for (int j = 0; j < 7; ++j) c.mat(2, j) = 9;
    for (size_t j = 0; j < caso.ruta.size(); ++j) c.mat(0, static_cast<int64_t>(j)) = caso.ruta[j];
    c.n2 = static_cast<int16_t>(caso.ruta.size() - 1);
    Variante longmin = caso.longmin;
    bool fin = false;
    int16_t contados = 4;
    double lim = 6;
    Variante temp;
    obj.altrepath(c, g.distan, longmin, fin, contados, lim, temp);
    EXPECT_EQ(contados, 5);
    EXPECT_FALSE(fin);
    EXPECT_EQ(c.n1, 0);
    EXPECT_EQ(c.n2, static_cast<int16_t>(caso.ruta.size() - 2));
    const Ruta sinDestino(caso.ruta.begin(), caso.ruta.end() - 1);
    const Ruta fila1 = Fila(c, 1);
    EXPECT_EQ(Ruta(fila1.begin(), fila1.begin() + static_cast<long>(sinDestino.size())), sinDestino);
    Ruta fila2 = Fila(c, 2);
    if (caso.guardada) {
      EXPECT_EQ(std::get<float>(longmin), caso.longitudEsperada);
      Ruta esperada = caso.ruta;
      esperada.push_back(0);
      while (esperada.size() < 7) esperada.push_back(9);  // beyond the ending 0 stays
      EXPECT_EQ(fila2, esperada);
      EXPECT_EQ(c.n3, 2);
    } else {
      EXPECT_EQ(longmin, caso.longmin);
      EXPECT_EQ(fila2, (Ruta{9, 9, 9, 9, 9, 9, 9}));
    }
  }
}

TEST_F(Busqueda, RecordRaisesFinalAtTheLimit) {
  Grafo g = Ejemplo();
  for (double lim : {0.0, 1.0, 2.0}) {
    SCOPED_TRACE(lim);
    Matriu c = Camino();
    c.mat(0, 0) = 1;
    c.mat(0, 1) = 3;
    c.mat(0, 2) = 2;
    c.n2 = 2;
    Variante longmin = int32_t{1000000}, temp;
    bool fin = false;
    int16_t contados = 0;
    obj.altrepath(c, g.distan, longmin, fin, contados, lim, temp);
    EXPECT_EQ(fin, lim <= 1.0);
  }
}

TEST_F(Busqueda, RecordWithANodeOutsideDistan) {
  Grafo g = Ejemplo();
  Matriu c = Camino();
  c.mat(0, 0) = 1;
  c.mat(0, 1) = 6;  // no such node
  c.n2 = 1;
  Variante longmin = int32_t{1000000}, temp;
  bool fin = false;
  int16_t contados = 0;
  double lim = 5;
  EXPECT_EQ(prueba::FallaDe([&] { obj.altrepath(c, g.distan, longmin, fin, contados, lim, temp); }), 9);
  EXPECT_EQ(c.n1, 1);
  EXPECT_EQ(contados, 1);
}

// ---- elmescurt -----------------------------------------------------------------------------------

TEST_F(Busqueda, DrawingTheBestRouteCountsItsNodes) {
  struct Caso {
    const char* nombre;
    Ruta fila2;
    int16_t n2;
    bool dibuja;
  };
  const std::vector<Caso> casos = {
      {.nombre = "dos nodos", .fila2 = {1, 2, 0, 5, 5, 5, 5}, .n2 = 2, .dibuja = true},
      {.nombre = "un nodo", .fila2 = {3, 0, 4, 4, 4, 4, 4}, .n2 = 1, .dibuja = false},
      {.nombre = "posiciones 0 y 1 a cero", .fila2 = {0, 0, 4, 4, 4, 4, 4}, .n2 = 1, .dibuja = false},
      {.nombre = "cuatro nodos", .fila2 = {1, 4, 5, 2, 0, 1, 1}, .n2 = 4, .dibuja = true},
  };
  const std::string blanco = fixture::Escribir(fixture::ImagenLlena(80, 40, 255, 255, 255), "blanco.bmp");
  Grafo g = Ejemplo();
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    trazea::Lienzo& m = trazea::Ventana().mapa;
    m.CargarImagen(blanco);
    Matriu c = Camino();
    for (int j = 0; j < 7; ++j) c.mat(2, j) = caso.fila2[j];
    c.n3 = 1;  // whatever it held, row 2 is the one drawn
    EXPECT_EQ(obj.elmescurt(g.Nod, c), 0);
    EXPECT_EQ(c.n2, caso.n2);
    EXPECT_EQ(c.n3, 2);
    const auto azules = std::count(m.Pixeles().begin(), m.Pixeles().end(), trazea::kAzul);
    EXPECT_EQ(azules > 0, caso.dibuja);
  }
  // The last route passes node 2 (20, 10) and runs 4 (40, 20) - 5 (50, 25).
  EXPECT_EQ(trazea::Ventana().mapa.LeerPunto(20, 10), trazea::kAzul);
  EXPECT_EQ(trazea::Ventana().mapa.LeerPunto(45, 23), trazea::kAzul);
}

TEST_F(Busqueda, DrawingWithoutAnEndingZeroFaults) {
  Grafo g = Ejemplo();
  Matriu c = Camino(3);
  for (int j = 0; j <= 3; ++j) c.mat(2, j) = static_cast<int16_t>(j % 2 == 0 ? 1 : 3);
  c.n2 = 77;
  EXPECT_EQ(prueba::FallaDe([&] { obj.elmescurt(g.Nod, c); }), 9);
  EXPECT_EQ(c.n2, 77);
}

// ---- RutaMasCorta --------------------------------------------------------------------------------

class RutaMasCorta : public Busqueda {
 protected:
  int16_t Corta(Grafo& g, Matriu& c, int32_t sx, int32_t gx) {
    cami = &c;
    n1Anterior = c.n1;
    return obj.RutaMasCorta(gx, sx, c, g.arbre, g.distan, g.Nod, Minlong);
  }
};

// Shortest lengths from `inicio` by Floyd and Warshall's relaxation, -1 where unreachable.
std::vector<int64_t> DistanciasFloyd(const Grafo& g, int32_t inicio) {
  const int32_t n = g.arbre.mat.Superior(0);
  constexpr int64_t kInf = INT64_MAX / 4;
  std::vector<std::vector<int64_t>> d(n + 1, std::vector<int64_t>(n + 1, kInf));
  for (int32_t v = 1; v <= n; ++v) {
    d[v][v] = 0;
    for (int32_t k = 1; k <= g.arbre.mat(v, 1); ++k) {
      const int16_t w = g.arbre.mat(v, k + 1);
      d[v][w] = std::min<int64_t>(d[v][w], g.distan.mat(v, w));
    }
  }
  for (int32_t k = 1; k <= n; ++k)
    for (int32_t i = 1; i <= n; ++i)
      for (int32_t j = 1; j <= n; ++j) d[i][j] = std::min(d[i][j], d[i][k] + d[k][j]);
  std::vector<int64_t> r(n + 1);
  for (int32_t v = 0; v <= n; ++v) r[v] = v == 0 || d[inicio][v] >= kInf ? -1 : d[inicio][v];
  return r;
}

// A random roadmap as RoadMap would leave it: symmetric lists, no node twice in a list.
Grafo GrafoAleatorio(uint32_t semilla, int32_t n, int32_t aristas) {
  std::mt19937 gen(semilla);
  std::vector<Ruta> listas(n + 1);
  std::vector<std::tuple<int, int, int>> longitudes;
  for (int32_t e = 0; e < aristas; ++e) {
    const int a = 1 + static_cast<int>(gen() % static_cast<uint32_t>(n));
    const int b = 1 + static_cast<int>(gen() % static_cast<uint32_t>(n));
    if (a == b || std::find(listas[a].begin(), listas[a].end(), b) != listas[a].end()) continue;
    listas[a].push_back(static_cast<int16_t>(b));
    listas[b].push_back(static_cast<int16_t>(a));
    longitudes.emplace_back(a, b, 1 + static_cast<int>(gen() % 40));
  }
  size_t grado = 0;
  for (const Ruta& l : listas) grado = std::max(grado, l.size());
  return Construir(listas, longitudes, static_cast<int32_t>(grado) + 3);
}

TEST_F(RutaMasCorta, MatchesAnIndependentShortestPathAndNeverLosesToBacktracking) {
  struct Caso {
    uint32_t semilla;
    int32_t nodos, aristas;
  };
  int conRuta = 0, mejorQueBacktracking = 0;
  for (const Caso& caso :
       {Caso{.semilla = 1, .nodos = 8, .aristas = 14}, Caso{.semilla = 2, .nodos = 12, .aristas = 20},
        Caso{.semilla = 3, .nodos = 12, .aristas = 12}, Caso{.semilla = 4, .nodos = 16, .aristas = 30},
        Caso{.semilla = 5, .nodos = 16, .aristas = 18}, Caso{.semilla = 6, .nodos = 40, .aristas = 60},
        Caso{.semilla = 7, .nodos = 60, .aristas = 150}, Caso{.semilla = 8, .nodos = 10, .aristas = 6}}) {
    SCOPED_TRACE(caso.semilla);
    Grafo g = GrafoAleatorio(caso.semilla, caso.nodos, caso.aristas);
    const int64_t esperado = DistanciasFloyd(g, 1)[2];
    Matriu c = Camino(caso.nodos + 1);
    obs = {};
    const int16_t r = Corta(g, c, 1, 2);
    ASSERT_EQ(r, esperado >= 0 ? 1 : 0);
    for (int32_t v = 0; v <= caso.nodos; ++v) ASSERT_EQ(g.arbre.mat(v, 0), 0);  // column 0 untouched
    if (r == 0) {
      EXPECT_EQ(obs.mensajes, (std::vector<std::string>{kSinCaminos}));
      continue;
    }
    ++conRuta;
    // A real route of that length: start to goal over edges of the roadmap.
    ASSERT_TRUE(std::holds_alternative<float>(Minlong));
    EXPECT_EQ(std::get<float>(Minlong), static_cast<float>(esperado));
    ASSERT_EQ(c.mat(2, 0), 1);
    ASSERT_EQ(c.mat(2, c.n2 - 1), 2);
    EXPECT_EQ(c.mat(2, c.n2), 0);
    int64_t suma = 0;
    for (int32_t j = 0; j + 1 < c.n2; ++j) {
      const int16_t a = c.mat(2, j), b = c.mat(2, j + 1);
      bool vecinos = false;
      for (int32_t k = 1; k <= g.arbre.mat(a, 1); ++k) vecinos = vecinos || g.arbre.mat(a, k + 1) == b;
      ASSERT_TRUE(vecinos) << a << "-" << b;
      suma += g.distan.mat(a, b);
    }
    EXPECT_EQ(suma, esperado);
    EXPECT_EQ(c.n3, 2);
    EXPECT_EQ(c.n1, 0);
    EXPECT_TRUE(obj.final);

    // backtracking, run after it on the same adjacency, keeps nothing shorter (30000 routes keep
    // its route counter within 16 bits).
    Matriu c2 = Camino(caso.nodos + 1);
    Variante corta = Minlong;
    ASSERT_EQ(Buscar(g, c2, 1, 2, 30000, 10000000), 1);
    EXPECT_GE(std::get<float>(Minlong), std::get<float>(corta));
    mejorQueBacktracking += std::get<float>(Minlong) > std::get<float>(corta) ? 1 : 0;
  }
  // The table holds roadmaps with and without a route, and one where the search's skipped
  // prefixes miss the shortest route.
  EXPECT_GE(conRuta, 4);
  EXPECT_GE(mejorQueBacktracking, 1);
}

TEST_F(RutaMasCorta, FindsTheRouteThatTheSearchSkipsAndLeavesItAsTheRecorderDoes) {
  // Recording 1-3-2 takes 3 off the path, so backtracking never tries 1-3-4-5-2, the shortest.
  Grafo g = Construir({{}, {3, 4}, {3, 5}, {1, 2, 4}, {1, 3, 5}, {2, 4}},
                      {{1, 3, 1}, {1, 4, 50}, {2, 3, 50}, {2, 5, 1}, {3, 4, 1}, {4, 5, 1}}, 6);
  trazea::Ventana().mapa.CargarImagen(
      fixture::Escribir(fixture::ImagenLlena(80, 40, 255, 255, 255), "blanco-corta.bmp"));
  Matriu c = Camino();
  ASSERT_EQ(Corta(g, c, 1, 2), 1);
  EXPECT_EQ(Fila(c, 2), (Ruta{1, 3, 4, 5, 2, 0, 0}));
  EXPECT_EQ(Fila(c, 1), (Ruta{1, 3, 4, 5, 0, 0, 0}));  // the recorder's copy without the goal
  EXPECT_EQ(obs.rutas, (std::vector<Ruta>{{1, 3, 4, 5, 2}}));
  EXPECT_EQ(std::get<float>(Minlong), 4.0f);
  EXPECT_EQ(c.n1, 0);
  EXPECT_EQ(c.n2, 5);
  EXPECT_EQ(c.n3, 2);
  EXPECT_TRUE(obs.mensajes.empty());
  // Drawn in blue node to node, from 1 (10, 5) out to 5 (50, 25) and back to 2 (20, 10).
  const trazea::Lienzo& m = trazea::Ventana().mapa;
  EXPECT_EQ(m.LeerPunto(50, 25), trazea::kAzul);
  EXPECT_EQ(m.LeerPunto(10, 5), trazea::kAzul);
  EXPECT_EQ(m.LeerPunto(30, 5), 0xFFFFFF);

  Matriu c2 = Camino();
  ASSERT_EQ(Buscar(g, c2, 1, 2), 1);
  EXPECT_EQ(std::get<float>(Minlong), 51.0f);
}

TEST_F(RutaMasCorta, WithoutARouteLeavesRowTwoAndSaysSo) {
  struct Caso {
    const char* nombre;
    std::vector<Ruta> listas;
    int32_t inicio, meta;
  };
  const std::vector<std::tuple<int, int, int>> longitudes = {{2, 3, 4}, {1, 4, 3}};
  for (const Caso& caso :
       {Caso{.nombre = "start without neighbours", .listas = {{}, {}, {3}, {2}, {}}, .inicio = 1, .meta = 2},
        Caso{.nombre = "goal unreachable", .listas = {{}, {4}, {3}, {2}, {1}}, .inicio = 1, .meta = 2},
        Caso{.nombre = "start equal to goal", .listas = {{}, {4}, {3}, {2}, {1}}, .inicio = 1, .meta = 1},
        Caso{.nombre = "goal names no node", .listas = {{}, {4}, {3}, {2}, {1}}, .inicio = 1, .meta = 9}}) {
    SCOPED_TRACE(caso.nombre);
    Grafo g = Construir(caso.listas, longitudes, 4);
    Matriu c = Camino();
    c.mat(2, 0) = 7;
    c.mat(2, 1) = 8;
    obs = {};
    EXPECT_EQ(Corta(g, c, caso.inicio, caso.meta), 0);
    EXPECT_EQ(obs.mensajes, (std::vector<std::string>{kSinCaminos}));
    EXPECT_EQ(Fila(c, 2), (Ruta{7, 8, 0, 0, 0, 0, 0}));
    ASSERT_TRUE(std::holds_alternative<int32_t>(Minlong));
    EXPECT_EQ(std::get<int32_t>(Minlong), 1000000);
    EXPECT_TRUE(obj.final);
  }
}

TEST_F(RutaMasCorta, DirectStartGoalEdge) {
  // The edge is the only route here; with a detour it is still kept when no longer.
  const std::vector<std::tuple<int, int, int>> longitudes = {{1, 2, 20}, {1, 3, 10}, {2, 3, 10}};
  Grafo g = Construir({{}, {2, 3}, {1, 3}, {1, 2}}, longitudes, 6);
  Matriu c = Camino();
  ASSERT_EQ(Corta(g, c, 1, 2), 1);
  EXPECT_EQ(Fila(c, 2), (Ruta{1, 2, 0, 0, 0, 0, 0}));
  EXPECT_EQ(c.n2, 2);
  EXPECT_EQ(std::get<float>(Minlong), 20.0f);
}

TEST_F(RutaMasCorta, FinalSetFromTheHookStopsIt) {
  Grafo g = Grande();
  Matriu c = Camino(12);
  c.mat(2, 0) = 7;
  alBombear = [&](int n) {
    if (n == 3) obj.final = true;
  };
  // Nodes settle one per pump, 1 first and then 3 to 9 at distance 1: 9 would come at pump 8.
  EXPECT_EQ(Corta(g, c, 1, 9), 0);
  EXPECT_EQ(obs.bombeos, 3);
  EXPECT_TRUE(obs.mensajes.empty());
  EXPECT_EQ(c.mat(2, 0), 7);
  EXPECT_TRUE(obj.final);
  // Without the stop the same call finds the route.
  alBombear = nullptr;
  EXPECT_EQ(Corta(g, c, 1, 9), 1);
}

TEST_F(RutaMasCorta, BadMatricesFault) {
  struct Caso {
    const char* nombre;
    std::function<void(Grafo&)> estropear;
    int32_t inicio;
    int32_t falla;
  };
  const Caso casos[] = {
      {.nombre = "neighbour past arbre",
       .estropear = [](Grafo& g) { g.arbre.mat(3, 2) = 6; },
       .inicio = 1,
       .falla = 9},
      {.nombre = "neighbour 0",
       .estropear = [](Grafo& g) { g.arbre.mat(3, 2) = 0; },
       .inicio = 1,
       .falla = 9},
      {.nombre = "list past its columns",
       .estropear = [](Grafo& g) { g.arbre.mat(4, 1) = 6; },
       .inicio = 1,
       .falla = 9},
      {.nombre = "distan too small",
       .estropear = [](Grafo& g) { g.distan.mat.Dimensionar(0, 3, 0, 3); },
       .inicio = 1,
       .falla = 9},
      {.nombre = "start past arbre", .estropear = [](Grafo&) {}, .inicio = 6, .falla = 9},
      {.nombre = "start 0", .estropear = [](Grafo&) {}, .inicio = 0, .falla = 9},
      {.nombre = "negative distance",
       .estropear = [](Grafo& g) { g.distan.mat(1, 4) = -3; },
       .inicio = 1,
       .falla = 5},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    Grafo g = Ejemplo();
    caso.estropear(g);
    Matriu c = Camino();
    const int32_t numero = prueba::FallaDe([&] { Corta(g, c, caso.inicio, 2); });
    EXPECT_EQ(numero, caso.falla);
    EXPECT_EQ(c.mat(2, 0), 0);
  }
}

}  // namespace
