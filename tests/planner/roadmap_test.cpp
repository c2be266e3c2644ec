// The roadmap builder on small fixture maps with a fixed seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "planner/interno.h"
#include "tests/comun/mapas_ascii.h"
#include "tests/comun/planificador.h"
#include <imaging/imaging.h>
#include <trazea/trazea.h>

namespace {

using prueba::Vecinos;
using trazea::Matriu;

// Two rooms joined by a gap, a few blocks; 32 x 16.
const std::vector<std::string> kHabitaciones = {
    "................................",  //
    "................................",  //
    "..######..........#.............",  //
    "..######..........#.............",  //
    "..................#.............",  //
    "..................#.......####..",  //
    "..........##......#.......####..",  //
    "..........##....................",  //
    "..........##....................",  //
    "..................#.............",  //
    "..................#.....#.......",  //
    "..................#.....#.......",  //
    "...####...........#.....#.......",  //
    "..................#.............",  //
    "................................",  //
    "................................",  //
};

// A corridor with pillars, 40 x 12; the start and goal sit at its ends.
const std::vector<std::string> kPasillo = {
    "########################################",  //
    "#......................................#",  //
    "#......#.......#.......#.......#.......#",  //
    "#......#.......#.......#.......#.......#",  //
    "#..............................#.......#",  //
    "#......#.......#.......................#",  //
    "#......#.......#.......#.......#.......#",  //
    "#......................#.......#.......#",  //
    "#......#.......#.......#...............#",  //
    "#......#.......#.......#.......#.......#",  //
    "#......................................#",  //
    "########################################",  //
};

struct Sistema {
  MIL_ID app = 0, sys = 0;
  Sistema() {
    MappAlloc(M_DEFAULT, &app);
    MsysAlloc("milvga.dll", M_DEFAULT, 0, &sys);
  }
};
const Sistema& Sys() {
  static const Sistema s;
  return s;
}

struct Parametros {
  std::string fichero;
  double Escala = 1.0;
  int16_t ample7 = 0, alt7 = 0;
  float rad7 = 0.5f;
  int16_t vmax = 20, dismax7 = 12, dismin = 0, kvehins = 2, conmax = 6;
  double px = 1, py = 1, gx = 30, gy = 14;
  bool replanif = false;
  trazea::Zona zona;
  bool Visualizar = false;
  bool dosFases = false;  // RoadMap2 (without node addition), with the extents below
  double ample2 = 0, alt2 = 0;
  MIL_ID sys = M_DEFAULT - 1;  // this value: the suite's system
};

struct Roadmap {
  Matriu v7, tree7, dist7;
};

// The sizes the builder documents; v7 and column 0 of tree7 filled with `relleno` (the host
// passes degrees and lengths zeroed).
Roadmap Dimensionar(const Parametros& p, int16_t relleno = 0) {
  Roadmap r;
  const int32_t filas = std::max<int32_t>(p.vmax, 2) + 1;
  r.v7.mat.Dimensionar(0, filas, 0, 2);
  const int32_t columnas = p.dosFases ? std::max<int32_t>(p.conmax, 2) + p.kvehins + 1
                                      : std::max<int32_t>(p.conmax, p.kvehins + 1) + 1;
  r.tree7.mat.Dimensionar(0, filas, 0, columnas);
  r.dist7.mat.Dimensionar(0, filas - 1, 0, filas - 1);
  for (int64_t i = 0; i <= filas; ++i) {
    for (int64_t j = 0; j <= 2; ++j) r.v7.mat(i, j) = relleno;
    r.tree7.mat(i, 0) = relleno;
  }
  return r;
}

void Construir(trazea::Velmor& obj, Parametros& p, Roadmap& r) {
  int32_t app = Sys().app, sys = p.sys == M_DEFAULT - 1 ? Sys().sys : p.sys;
  if (!p.dosFases) {
    obj.RoadMap(p.fichero, r.v7, r.tree7, r.dist7, p.Escala, p.ample7, p.alt7, p.rad7, p.vmax, p.dismax7,
                p.dismin, p.kvehins, p.conmax, p.px, p.py, p.gx, p.gy, app, sys, p.replanif, p.zona,
                p.Visualizar);
    return;
  }
  double rad = p.rad7, vmax = p.vmax - 2, dismax = p.dismax7, dismin = p.dismin;
  double kvehins = p.kvehins, conmax = p.conmax, paso = 1;
  bool adicion = false;
  obj.RoadMap2(p.fichero, r.v7, r.tree7, r.dist7, p.Escala, p.ample2, p.alt2, rad, vmax, dismax, dismin,
               kvehins, conmax, p.px, p.py, p.gx, p.gy, app, sys, p.replanif, paso, adicion, p.zona,
               p.Visualizar);
}

double Distancia(const Matriu& v7, int32_t a, int32_t b) {
  const double dx = v7.mat(a, 0) - v7.mat(b, 0), dy = v7.mat(a, 1) - v7.mat(b, 1);
  return std::sqrt(dx * dx + dy * dy);
}

bool Libre(trazea::Velmor& obj, const Matriu& v7, int32_t a, int32_t b, const Parametros& p) {
  double ax = v7.mat(a, 0), ay = v7.mat(a, 1), bx = v7.mat(b, 0), by = v7.mat(b, 1);
  double radio = p.rad7, escala = p.Escala, aux1 = 0, aux2 = 0;
  bool obstaculo = true, replan = false;
  obj.Recta(ax, ay, bx, by, radio, obstaculo, replan, aux1, aux2, escala);
  return !obstaculo;
}

int SumaGrados(const Roadmap& r, int32_t hasta) {
  int s = 0;
  for (int32_t v = 1; v <= hasta; ++v) s += r.tree7.mat(v, 1);
  return s;
}

class RoadMap : public prueba::Planificador {
 protected:
  void SetUp() override { trazea::FijarSemilla(20240611); }
  trazea::Velmor obj;
};

// ---- Invariants of every roadmap sampled on the whole map ----------------------------------------

struct CasoInvariantes {
  const char* nombre;
  const std::vector<std::string>* mapa;
  int16_t vmax, dismax7, dismin, kvehins, conmax;
  float rad7;
  double Escala;
  double px, py, gx, gy;
};

TEST_F(RoadMap, InvariantsOfTheBuild) {
  const std::vector<CasoInvariantes> casos = {
      {.nombre = "habitaciones",
       .mapa = &kHabitaciones,
       .vmax = 40,
       .dismax7 = 12,
       .dismin = 0,
       .kvehins = 2,
       .conmax = 5,
       .rad7 = 0.5f,
       .Escala = 1.0,
       .px = 1,
       .py = 1,
       .gx = 30,
       .gy = 14},
      {.nombre = "habitaciones, conmax 2",
       .mapa = &kHabitaciones,
       .vmax = 40,
       .dismax7 = 14,
       .dismin = 2,
       .kvehins = 3,
       .conmax = 2,
       .rad7 = 0.5f,
       .Escala = 1.0,
       .px = 1,
       .py = 1,
       .gx = 30,
       .gy = 14},
      {.nombre = "pasillo, kvehins 0",
       .mapa = &kPasillo,
       .vmax = 50,
       .dismax7 = 10,
       .dismin = 0,
       .kvehins = 0,
       .conmax = 4,
       .rad7 = 0.8f,
       .Escala = 1.25,
       .px = 3,
       .py = 3,
       .gx = 37,
       .gy = 9},
      {.nombre = "pasillo, radio grande",
       .mapa = &kPasillo,
       .vmax = 50,
       .dismax7 = 16,
       .dismin = 3,
       .kvehins = 1,
       .conmax = 8,
       .rad7 = 1.2f,
       .Escala = 1.0,
       .px = 3,
       .py = 3,
       .gx = 37,
       .gy = 9},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    const imaging::Imagen img = fixture::ImagenDeAscii(*caso.mapa);
    Parametros p;
    p.fichero = fixture::Escribir(img, std::string("inv-") + caso.nombre + ".bmp");
    p.ample7 = static_cast<int16_t>(img.ancho);
    p.alt7 = static_cast<int16_t>(img.alto);
    p.vmax = caso.vmax;
    p.dismax7 = caso.dismax7;
    p.dismin = caso.dismin;
    p.kvehins = caso.kvehins;
    p.conmax = caso.conmax;
    p.rad7 = caso.rad7;
    p.Escala = caso.Escala;
    p.px = caso.px;
    p.py = caso.py;
    p.gx = caso.gx;
    p.gy = caso.gy;
    Roadmap r = Dimensionar(p);
    Construir(obj, p, r);

    const double dmax = caso.dismax7 * caso.Escala, dmin = caso.dismin * caso.Escala;
    const trazea::Lienzo& lienzo = trazea::Ventana().mapa;
    EXPECT_EQ(r.v7.n1, caso.vmax + 1);
    int aristas = 0;
    for (int32_t v = 1; v <= caso.vmax; ++v) {
      SCOPED_TRACE(v);
      const int32_t x = r.v7.mat(v, 0), y = r.v7.mat(v, 1);
      if (v >= 3) {
        ASSERT_TRUE(x >= 0 && x < img.ancho && y >= 0 && y < img.alto);
        EXPECT_NE((*caso.mapa)[y][x], '#');
      }
      const std::vector<int16_t> vecinos = Vecinos(r.tree7, v);
      EXPECT_EQ(r.v7.mat(v, 2), vecinos.empty() ? 0 : 1);
      int anteriores = 0, posteriores = 0;
      for (int32_t w : vecinos) {
        ASSERT_TRUE(w >= 1 && w <= caso.vmax && w != v);
        (w < v ? anteriores : posteriores)++;
        // Listed back once for every time it is listed here.
        const std::vector<int16_t> deVuelta = Vecinos(r.tree7, w);
        EXPECT_EQ(std::count(deVuelta.begin(), deVuelta.end(), v),
                  std::count(vecinos.begin(), vecinos.end(), w));
        const double d = Distancia(r.v7, v, w);
        EXPECT_EQ(r.dist7.mat(v, w), trazea::AEntero16(d));
        EXPECT_EQ(r.dist7.mat(v, w), r.dist7.mat(w, v));
        EXPECT_TRUE(d >= dmin && d <= dmax) << d;
        if (w < v) {
          EXPECT_TRUE(Libre(obj, r.v7, v, w, p)) << "edge " << v << "-" << w;
          // Its green line may be crossed by later marks and lines, but not wholly.
          const imaging::Linea l(r.v7.mat(w, 0), r.v7.mat(w, 1), x, y);
          bool verde = false;
          for (int64_t k = 0; k <= l.n && !verde; ++k)
            verde =
                lienzo.LeerPunto(static_cast<double>(l.X(k)), static_cast<double>(l.Y(k))) == trazea::kVerde;
          EXPECT_TRUE(verde) << "edge " << v << "-" << w;
        }
      }
      aristas += anteriores;
      EXPECT_LE(anteriores, caso.kvehins + 1);
      // Each later edge came while the node's degree was below conmax.
      EXPECT_LE(posteriores, std::max(0, caso.conmax - anteriores));
      for (int32_t w = 0; w <= caso.vmax; ++w) {
        if (std::find(vecinos.begin(), vecinos.end(), w) == vecinos.end()) {
          EXPECT_EQ(r.dist7.mat(v, w), 0);
        }
      }
    }
    EXPECT_GT(aristas, 5);  // the fixture does build a roadmap
    // Nodes 1 and 2 never make edges between themselves.
    const std::vector<int16_t> deInicio = Vecinos(r.tree7, 1);
    EXPECT_EQ(std::count(deInicio.begin(), deInicio.end(), 2), 0);
  }
}

// With no degree limit a new node joins the kvehins + 1 nearest clear candidates, nearest first,
// and of two at the same rounded distance the later node first.
TEST_F(RoadMap, EachNewNodeJoinsTheNearestClearCandidates) {
  const imaging::Imagen img = fixture::ImagenDeAscii(kHabitaciones);
  struct Caso {
    int16_t kvehins, dismin, dismax7;
  };
  int saltados = 0, empates = 0;
  for (const Caso& caso :
       {Caso{.kvehins = 0, .dismin = 0, .dismax7 = 10}, Caso{.kvehins = 1, .dismin = 2, .dismax7 = 12},
        Caso{.kvehins = 3, .dismin = 0, .dismax7 = 40}}) {
    SCOPED_TRACE(caso.kvehins);
    Parametros p;
    p.fichero = fixture::Escribir(img, "cercanos.bmp");
    p.ample7 = 32;
    p.alt7 = 16;
    p.vmax = 45;
    p.kvehins = caso.kvehins;
    p.dismin = caso.dismin;
    p.dismax7 = caso.dismax7;
    p.conmax = 1000;
    p.px = 1;
    p.py = 14;
    p.gx = 30;
    p.gy = 1;
    Roadmap r = Dimensionar(p);
    Construir(obj, p, r);
    for (int32_t i = 3; i <= p.vmax; ++i) {
      std::vector<std::tuple<int16_t, int32_t, int32_t>> candidatos;  // (rounded d, -k, k)
      for (int32_t k = 1; k < i; ++k) {
        const double d = Distancia(r.v7, i, k);
        if (d <= p.dismax7 && d >= p.dismin) candidatos.emplace_back(trazea::AEntero16(d), -k, k);
      }
      std::sort(candidatos.begin(), candidatos.end());
      std::vector<int32_t> esperados;
      size_t probados = 0;
      for (const auto& [d, menosK, k] : candidatos) {
        if (static_cast<int>(esperados.size()) > caso.kvehins) break;
        ++probados;
        if (Libre(obj, r.v7, i, k, p)) {
          esperados.push_back(k);
        } else {
          ++saltados;
        }
      }
      for (size_t a = 1; a < probados; ++a)
        empates += std::get<0>(candidatos[a]) == std::get<0>(candidatos[a - 1]);
      std::vector<int32_t> anteriores;
      for (int32_t w : Vecinos(r.tree7, i))
        if (w < i) anteriores.push_back(w);
      EXPECT_EQ(anteriores, esperados) << "node " << i;
    }
  }
  // The fixture does exercise a blocked candidate and equal distances among the tried ones.
  EXPECT_GT(saltados, 0);
  EXPECT_GT(empates, 0);
}

// ---- Documented edge cases -----------------------------------------------------------------------

TEST_F(RoadMap, WithoutSampledNodesStartAndGoalRemain) {
  for (int16_t vmax : {int16_t{2}, int16_t{0}, int16_t{-4}}) {
    SCOPED_TRACE(vmax);
    Parametros p;
    p.fichero = fixture::Escribir(fixture::ImagenLlena(800, 400, 255, 255, 255), "grande.bmp");
    p.ample7 = 800;
    p.alt7 = 400;
    p.vmax = vmax;
    p.px = 100.5;
    p.py = 50.5;
    p.gx = 700.5;
    p.gy = 301.5;
    Roadmap r = Dimensionar(p, 7);
    r.v7.n2 = 5;
    r.v7.n3 = 6;
    r.tree7.mat(3, 1) = 1;  // row vmax + 1 takes part in the flag pass
    Construir(obj, p, r);
    EXPECT_EQ(r.v7.mat(1, 0), 100);
    EXPECT_EQ(r.v7.mat(1, 1), 50);
    EXPECT_EQ(r.v7.mat(2, 0), 700);
    EXPECT_EQ(r.v7.mat(2, 1), 302);
    EXPECT_EQ(r.v7.mat(1, 2), 0);
    EXPECT_EQ(r.v7.mat(2, 2), 0);
    EXPECT_EQ(r.v7.mat(3, 2), 1);
    EXPECT_EQ(r.v7.mat(3, 0), 7);
    EXPECT_EQ(r.v7.mat(0, 2), 7);
    EXPECT_EQ(r.v7.n1, 3);
    EXPECT_EQ(r.v7.n2, 5);
    EXPECT_EQ(r.v7.n3, 6);
    EXPECT_EQ(r.tree7.mat(1, 0), 7);  // column 0 is not the builder's
    // The marks, radius (800 + 400) / 400 = 3, end as solid blue discs.
    const trazea::Lienzo& m = trazea::Ventana().mapa;
    EXPECT_EQ(m.LeerPunto(100.5, 50.5), trazea::kAzul);
    EXPECT_EQ(m.LeerPunto(700.5, 301.5), trazea::kAzul);
    EXPECT_EQ(m.LeerPunto(103, 50), trazea::kAzul);
    EXPECT_EQ(m.LeerPunto(105, 50), 0xFFFFFF);
  }
}

TEST_F(RoadMap, NoCandidatesNoEdges) {
  struct Caso {
    const char* nombre;
    int16_t conmax, dismin, dismax7;
  };
  for (const Caso& caso :
       {Caso{.nombre = "conmax 0", .conmax = 0, .dismin = 0, .dismax7 = 50},
        Caso{.nombre = "dmin por encima de dmax", .conmax = 4, .dismin = 9, .dismax7 = 8}}) {
    SCOPED_TRACE(caso.nombre);
    Parametros p;
    p.fichero = fixture::EscribirAscii(kHabitaciones, "sincand.bmp");
    p.ample7 = 32;
    p.alt7 = 16;
    p.conmax = caso.conmax;
    p.dismin = caso.dismin;
    p.dismax7 = caso.dismax7;
    Roadmap r = Dimensionar(p);
    Construir(obj, p, r);
    EXPECT_EQ(SumaGrados(r, p.vmax + 1), 0);
    for (int32_t v = 1; v <= p.vmax + 1; ++v) EXPECT_EQ(r.v7.mat(v, 2), 0);
    for (int32_t v = 3; v <= p.vmax; ++v)
      EXPECT_EQ(trazea::Ventana().mapa.LeerPunto(r.v7.mat(v, 0), r.v7.mat(v, 1)), trazea::kAzul);
  }
}

// Every node sampled on one point of the zone, (15, 7.5), between a start and a goal 5 pixels
// to either side: equal distances, a fractional y, and the zone's share at 99.
TEST_F(RoadMap, OnePointZoneTiesAndUnroundedSample) {
  struct Caso {
    const char* nombre;
    int16_t vmax, dismin, dismax7, kvehins;
    double Escala;
    std::vector<std::vector<int16_t>> listas;  // nodes 1..vmax
  };
  const std::vector<Caso> casos = {
      // sqrt(25 + 0.25) = 5.02 is above dmax = 5.01; the rounded node would be at 5.
      {.nombre = "la distancia usa la muestra",
       .vmax = 3,
       .dismin = 1,
       .dismax7 = 5,
       .kvehins = 0,
       .Escala = 1.002,
       .listas = {{}, {}, {}}},
      {.nombre = "empate: el recogido despues va delante",
       .vmax = 3,
       .dismin = 1,
       .dismax7 = 6,
       .kvehins = 0,
       .Escala = 1.0,
       .listas = {{}, {3}, {2}}},
      {.nombre = "kvehins 1",
       .vmax = 3,
       .dismin = 1,
       .dismax7 = 6,
       .kvehins = 1,
       .Escala = 1.0,
       .listas = {{3}, {3}, {2, 1}}},
      {.nombre = "distancia 0 con dmin 0",
       .vmax = 4,
       .dismin = 0,
       .dismax7 = 6,
       .kvehins = 1,
       .Escala = 1.0,
       .listas = {{3}, {3, 4}, {2, 1, 4}, {3, 2}}},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    Parametros p;
    p.fichero = fixture::Escribir(fixture::ImagenLlena(30, 16, 255, 255, 255), "punto.bmp");
    p.ample7 = 30;
    p.alt7 = 16;
    p.vmax = caso.vmax;
    p.dismin = caso.dismin;
    p.dismax7 = caso.dismax7;
    p.kvehins = caso.kvehins;
    p.Escala = caso.Escala;
    p.conmax = 10;
    p.rad7 = 0.4f;
    p.px = 10;
    p.py = 8;
    p.gx = 20;
    p.gy = 8;
    p.zona = {15.0, 7.5, 15.0, 7.5, true, 99};
    Roadmap r = Dimensionar(p);
    Construir(obj, p, r);
    for (int32_t v = 1; v <= caso.vmax; ++v) {
      SCOPED_TRACE(v);
      EXPECT_EQ(Vecinos(r.tree7, v), caso.listas[v - 1]);
      if (v >= 3) {
        EXPECT_EQ(r.v7.mat(v, 0), 15);
        EXPECT_EQ(r.v7.mat(v, 1), 8);  // 7.5 to even
      }
    }
    if (!caso.listas[2].empty()) {
      EXPECT_EQ(r.dist7.mat(3, caso.listas[2][0]), 5);
    }
  }
}

TEST_F(RoadMap, SplitsTheSamplesBetweenZoneAndMap) {
  // The zone's y counts down from TopCornerY = 20.5 over 10.5 pixels: samples at 20.5, 19.5 ...
  // 10.5, stored to even.
  const trazea::Zona zona{10.0, 20.5, 30.0, 10.0, true, 99};
  Parametros p;
  p.fichero = fixture::Escribir(fixture::ImagenLlena(60, 40, 255, 255, 255), "zona.bmp");
  p.ample7 = 60;
  p.alt7 = 40;
  p.vmax = 150;
  p.conmax = 0;
  p.zona = zona;
  Roadmap r = Dimensionar(p);
  Construir(obj, p, r);
  std::vector<int> ys;
  for (int32_t v = 3; v <= p.vmax; ++v) {
    const int x = r.v7.mat(v, 0), y = r.v7.mat(v, 1);
    EXPECT_TRUE(x >= 10 && x <= 29) << x;
    ys.push_back(y);
  }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  EXPECT_EQ(ys, (std::vector<int>{10, 12, 14, 16, 18, 20}));

  // Not using the zone, or a share below 0, samples the whole map; the zone is black here, so a
  // single sample drawn in it would end the call.
  imaging::Imagen img = fixture::ImagenLlena(60, 40, 255, 255, 255);
  for (int y = 10; y <= 21; ++y)
    for (int x = 10; x <= 30; ++x) fixture::PonerPixel(img, x, y, 0, 0, 0);
  struct Caso {
    bool usar;
    int16_t densidad;
  };
  for (const Caso& caso : {Caso{.usar = false, .densidad = 99}, Caso{.usar = true, .densidad = -1}}) {
    SCOPED_TRACE(caso.densidad);
    Parametros q = p;
    q.fichero = fixture::Escribir(img, "zonanegra.bmp");
    q.zona.UsarZona = caso.usar;
    q.zona.Densidad = caso.densidad;
    Roadmap s = Dimensionar(q);
    EXPECT_NO_THROW(Construir(obj, q, s));
  }
}

TEST_F(RoadMap, SameSeedSameRoadmap) {
  struct Caso {
    const char* nombre;
    trazea::Zona zona;
  };
  for (const Caso& caso : {Caso{.nombre = "mapa entero", .zona = {}},
                           Caso{.nombre = "con zona", .zona = {4.0, 12.0, 20.0, 3.0, true, 50}}}) {
    SCOPED_TRACE(caso.nombre);
    Parametros p;
    p.fichero = fixture::EscribirAscii(kHabitaciones, "semilla.bmp");
    p.ample7 = 32;
    p.alt7 = 16;
    p.vmax = 30;
    p.zona = caso.zona;
    auto construir = [&](uint64_t semilla) {
      trazea::FijarSemilla(semilla);
      Roadmap r = Dimensionar(p);
      Construir(obj, p, r);
      return std::make_tuple(r.v7.mat.Datos(), r.tree7.mat.Datos(), r.dist7.mat.Datos());
    };
    const auto a = construir(77), b = construir(77), c = construir(78);
    EXPECT_EQ(a, b);
    EXPECT_NE(std::get<0>(a), std::get<0>(c));
  }
}

// ---- Faults and mends ----------------------------------------------------------------------------

TEST_F(RoadMap, SmallMatricesFaultWithNine) {
  struct Caso {
    const char* nombre;
    int32_t filasV7, columnasTree7, filasDist7;
    bool conAristas;  // edges made before the fault
  };
  const std::vector<Caso> casos = {
      {.nombre = "v7 sin la fila vmax + 1",
       .filasV7 = 20,
       .columnasTree7 = -1,
       .filasDist7 = -1,
       .conAristas = true},
      {.nombre = "tree7 sin columna para la primera arista",
       .filasV7 = -1,
       .columnasTree7 = 1,
       .filasDist7 = -1,
       .conAristas = false},
      {.nombre = "dist7 sin la fila del ultimo nodo",
       .filasV7 = -1,
       .columnasTree7 = -1,
       .filasDist7 = 19,
       .conAristas = true},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    Parametros p;
    p.fichero = fixture::EscribirAscii(kHabitaciones, "pequenas.bmp");
    p.ample7 = 32;
    p.alt7 = 16;
    p.vmax = 20;
    p.kvehins = 0;
    p.conmax = 3;
    p.dismax7 = 40;
    Roadmap r = Dimensionar(p);
    if (caso.filasV7 >= 0) r.v7.mat.Dimensionar(0, caso.filasV7, 0, 2);
    if (caso.columnasTree7 >= 0) r.tree7.mat.Dimensionar(0, 21, 0, caso.columnasTree7);
    if (caso.filasDist7 >= 0) r.dist7.mat.Dimensionar(0, caso.filasDist7, 0, 20);
    EXPECT_EQ(prueba::FallaDe([&] { Construir(obj, p, r); }), 9);
    // What was written before the fault stays.
    EXPECT_EQ(r.v7.mat(1, 0), 1);
    if (caso.conAristas) {
      EXPECT_GT(SumaGrados(r, 19), 0);
    } else {
      // The first edge got as far as its degree: lengths and flag written, the list slot missing.
      int32_t c = 0;
      for (int32_t v = 1; v <= 20 && c == 0; ++v)
        if (r.tree7.mat(v, 1) == 1) c = v;
      ASSERT_NE(c, 0);
      EXPECT_EQ(r.v7.mat(c, 2), 1);
      EXPECT_EQ(SumaGrados(r, 20), 1);
    }
  }
}

TEST_F(RoadMap, BoundsOfTheLocalLists) {
  struct Caso {
    const char* nombre;
    int16_t vmax, kvehins;
    int32_t capacidad;
    bool falla;
    int aristas;         // edges in place when the call ends
    int32_t ultimoNodo;  // last node stored
  };
  // Open map, every earlier node a candidate. With kvehins 2, node 3 makes 2 edges and each later
  // node 3: node 336 brings the total to 1001 and node 337's first edge is the 1002nd. With kvehins
  // 0, node 1002 is the first with 1001 candidates.
  const std::vector<Caso> casos = {
      {.nombre = "arista 1002",
       .vmax = 400,
       .kvehins = 2,
       .capacidad = 1001,
       .falla = true,
       .aristas = 1001,
       .ultimoNodo = 336},
      {.nombre = "capacidad elevada",
       .vmax = 400,
       .kvehins = 2,
       .capacidad = 1200,
       .falla = false,
       .aristas = 2 + 3 * 397,
       .ultimoNodo = 400},
      {.nombre = "candidato 1001",
       .vmax = 1010,
       .kvehins = 0,
       .capacidad = 1001,
       .falla = true,
       .aristas = 999,
       .ultimoNodo = 1001},
      {.nombre = "capacidad 3: tercer candidato",
       .vmax = 10,
       .kvehins = 5,
       .capacidad = 3,
       .falla = true,
       .aristas = 2,
       .ultimoNodo = 3},
      // The lists take memory as rows are used, not as the capacity allows.
      {.nombre = "capacidad INT32_MAX",
       .vmax = 400,
       .kvehins = 2,
       .capacidad = INT32_MAX,
       .falla = false,
       .aristas = 2 + 3 * 397,
       .ultimoNodo = 400},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    trazea::FijarCapacidadListas(caso.capacidad);
    Parametros p;
    p.fichero = fixture::Escribir(fixture::ImagenLlena(40, 40, 255, 255, 255), "abierto.bmp");
    p.ample7 = 40;
    p.alt7 = 40;
    p.vmax = caso.vmax;
    p.kvehins = caso.kvehins;
    p.conmax = 2000;
    p.dismax7 = 1000;
    p.rad7 = 0.3f;
    Roadmap r = Dimensionar(p, -1);
    EXPECT_EQ(prueba::FallaDe([&] { Construir(obj, p, r); }), caso.falla ? 9 : 0);
    EXPECT_EQ(SumaGrados(r, caso.vmax), 2 * caso.aristas);
    EXPECT_NE(r.v7.mat(caso.ultimoNodo, 0), -1);
    if (caso.ultimoNodo < caso.vmax) {
      EXPECT_EQ(r.v7.mat(caso.ultimoNodo + 1, 0), -1);
    }
  }
}

TEST_F(RoadMap, OverflowedSixteenBitValues) {
  struct Caso {
    const char* nombre;
    int16_t ample7, alt7;
    double px;
  };
  // The marks' radius needs ample7 + alt7 as a 16-bit sum; node 1 needs a 16-bit x.
  for (const Caso& caso : {Caso{.nombre = "ample7 + alt7", .ample7 = 30000, .alt7 = 30000, .px = 1.0},
                           Caso{.nombre = "x del inicio", .ample7 = 32, .alt7 = 16, .px = 32767.5}}) {
    SCOPED_TRACE(caso.nombre);
    Parametros p;
    p.fichero = fixture::EscribirAscii(kHabitaciones, "desborde.bmp");
    p.ample7 = caso.ample7;
    p.alt7 = caso.alt7;
    p.px = caso.px;
    Roadmap r = Dimensionar(p, 4);
    EXPECT_EQ(prueba::FallaDe([&] { Construir(obj, p, r); }), 6);
    EXPECT_EQ(r.v7.mat(1, 0), 4);
    EXPECT_EQ(r.v7.mat(3, 0), 4);
  }
}

TEST_F(RoadMap, RegionWithoutAFreePixelEndsWithFive) {
  struct Caso {
    const char* nombre;
    imaging::Imagen img;
    trazea::Zona zona;
    const char* texto;
  };
  imaging::Imagen conBloque = fixture::ImagenLlena(40, 20, 255, 255, 255);
  for (int y = 5; y < 15; ++y)
    for (int x = 5; x < 20; ++x) fixture::PonerPixel(conBloque, x, y, 0, 0, 0);
  // Column 0 black, the rest white.
  imaging::Imagen columnaNegra = fixture::ImagenLlena(40, 20, 255, 255, 255);
  for (int y = 0; y < 20; ++y) fixture::PonerPixel(columnaNegra, 0, y, 0, 0, 0);
  const std::vector<Caso> casos = {
      {.nombre = "mapa negro",
       .img = fixture::ImagenLlena(40, 20, 0, 0, 0),
       .zona = {},
       .texto = "no free pixel"},
      {.nombre = "zona negra",
       .img = conBloque,
       .zona = {5.0, 14.5, 20.0, 4.5, true, 99},
       .texto = "zone has no free pixel"},
      // A draw is a multiple of 2^-24: across 1e9 pixels x only takes every 60th value or so,
      // and of the canvas only column 0, which is black.
      {.nombre = "zona mas ancha que los pasos de un sorteo",
       .img = columnaNegra,
       .zona = {0.0, 19.0, 1e9, 0.0, true, 99},
       .texto = "zone has no free pixel"},
      // Rows near 1e17, far below the canvas, where doubles are 16 apart.
      {.nombre = "zona lejos del lienzo",
       .img = fixture::ImagenLlena(40, 20, 255, 255, 255),
       .zona = {5.0, 1e17, 20.0, 0.0, true, 99},
       .texto = "zone has no free pixel"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    Parametros p;
    p.fichero = fixture::Escribir(caso.img, "sinlibre.bmp");
    p.ample7 = 40;
    p.alt7 = 20;
    p.vmax = 5;
    p.zona = caso.zona;
    p.px = -10;  // the marks fall off the canvas, so they offer no blue pixel
    p.py = -10;
    p.gx = -20;
    p.gy = -20;
    Roadmap r = Dimensionar(p, 3);
    try {
      Construir(obj, p, r);
      ADD_FAILURE() << "no fault";
    } catch (const trazea::Falla& f) {
      EXPECT_EQ(f.numero(), 5);
      EXPECT_NE(std::string(f.what()).find(caso.texto), std::string::npos) << f.what();
    }
    EXPECT_EQ(r.v7.mat(2, 0), -20);  // written before the sampling
    EXPECT_EQ(r.v7.mat(3, 0), 3);
  }
}

// Both builders' sampling on a white 40 x 20 map whose marks lie off the canvas, one sampled node.
struct Muestreo {
  const char* nombre;
  bool dosFases;
  double ample7, alt7;
  trazea::Zona zona;
};

void ConstruirMuestreo(trazea::Velmor& obj, const Muestreo& m, Roadmap& r) {
  Parametros p;
  p.fichero = fixture::Escribir(fixture::ImagenLlena(40, 20, 255, 255, 255), "muestreo.bmp");
  p.vmax = 3;
  p.zona = m.zona;
  p.px = -10, p.py = -10, p.gx = -20, p.gy = -20;
  p.dosFases = m.dosFases;
  p.ample7 = static_cast<int16_t>(m.ample7);
  p.alt7 = static_cast<int16_t>(m.alt7);
  p.ample2 = m.ample7;
  p.alt2 = m.alt7;
  r = Dimensionar(p);
  Construir(obj, p, r);
}

// Along a negative extent x (or y) is negative unless its draw is exactly 0, so one draw in 2^24
// reaches the canvas on that axis: with one extent negative the sampling ran for ever, yielding
// but placing nothing. Refused at once, naming the extent, before the map is loaded; a zone that
// takes every draw never samples the whole map, so there the extents do not matter.
TEST_F(RoadMap, NegativeSamplingExtentFaultsFiveAtOnce) {
  struct Caso {
    Muestreo m;
    const char* texto;  // empty: builds
  };
  const Caso casos[] = {
      {{.nombre = "RoadMap, -1 x -1", .dosFases = false, .ample7 = -1, .alt7 = -1, .zona = {}}, "ample7"},
      {{.nombre = "RoadMap, -16384 x 300", .dosFases = false, .ample7 = -16384, .alt7 = 300, .zona = {}},
       "ample7"},
      {{.nombre = "RoadMap, 40 x -30000", .dosFases = false, .ample7 = 40, .alt7 = -30000, .zona = {}},
       "alt7"},
      {{.nombre = "RoadMap2, -0.5 x -0.5", .dosFases = true, .ample7 = -0.5, .alt7 = -0.5, .zona = {}},
       "ample7"},
      {{.nombre = "RoadMap2, 40 x -32769", .dosFases = true, .ample7 = 40, .alt7 = -32769, .zona = {}},
       "alt7"},
      {{.nombre = "RoadMap2, zone on half the draws",
        .dosFases = true,
        .ample7 = -3,
        .alt7 = 20,
        .zona = {5.0, 14.5, 20.0, 4.5, true, 50}},
       "ample7"},
      {{.nombre = "RoadMap, zone on every draw",
        .dosFases = false,
        .ample7 = -16384,
        .alt7 = -1,
        .zona = {5.0, 14.5, 20.0, 4.5, true, 99}},
       ""},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.m.nombre);
    int bombeos = 0;
    trazea::InstalarGanchoEventos([&] { ++bombeos; });
    Roadmap r;
    try {
      ConstruirMuestreo(obj, c.m, r);
      EXPECT_STREQ(c.texto, "") << "no fault";
      EXPECT_EQ(r.v7.n1, c.m.dosFases ? 3 : 4);
    } catch (const trazea::Falla& f) {
      EXPECT_EQ(f.numero(), 5);
      EXPECT_NE(std::string(f.what()).find(std::string(c.texto) + " is negative"), std::string::npos)
          << f.what();
      EXPECT_NE(std::string(f.what()).find("no free pixel"), std::string::npos) << f.what();
      EXPECT_EQ(bombeos, 0);
      EXPECT_EQ(r.v7.mat(1, 0), 0);  // the start not yet written
    }
    trazea::InstalarGanchoEventos(nullptr);
  }
}

// An area whose free pixels the draws reach only rarely (a huge area over a small map) is
// sampled on, yielding to the host as it goes: a stop request made there ends the call with
// fault 18. A request left over from before the call is not one.
TEST_F(RoadMap, HostStopsASamplingThatWouldRunForHours) {
  const Muestreo casos[] = {
      {.nombre = "RoadMap, zone of +-1e6",
       .dosFases = false,
       .ample7 = 40,
       .alt7 = 20,
       .zona = {-1e6, 1e6, 1e6, -1e6, true, 99}},
      {.nombre = "RoadMap2, extents of 1e7", .dosFases = true, .ample7 = 1e7, .alt7 = 1e7, .zona = {}},
  };
  for (const Muestreo& m : casos) {
    SCOPED_TRACE(m.nombre);
    // Pumps 1 and 2 come before and at the first sampled node; the third from inside its sampling.
    int bombeos = 0;
    trazea::InstalarGanchoEventos([&] {
      if (++bombeos == 3) obj.final = true;
    });
    Roadmap r;
    try {
      ConstruirMuestreo(obj, m, r);
      ADD_FAILURE() << "no fault";
    } catch (const trazea::Falla& f) {
      EXPECT_EQ(f.numero(), 18);
      EXPECT_STREQ(f.what(), "User interrupt occurred");
    }
    EXPECT_EQ(bombeos, 3);
    EXPECT_EQ(r.v7.mat(2, 0), -20);  // written before the sampling
  }
  trazea::InstalarGanchoEventos(nullptr);
  obj.final = true;
  Roadmap r;
  ConstruirMuestreo(obj, {"RoadMap, whole map", false, 40, 20, {}}, r);
  EXPECT_EQ(r.v7.n1, 4);
  EXPECT_FALSE(obj.final);
}

// Each of these used to build an empty roadmap and return normally after lines on the standard
// error stream: an edge window of no width, buffers on no system, a map that the buffers refuse
// (27000 x 27000, whose headers the test file carries alone).
TEST_F(RoadMap, ArgumentsThatLeaveNothingToBuildFaultBeforeAnySampling) {
  MIL_ID caducado = 0;
  MsysAlloc("milvga.dll", M_DEFAULT, 0, &caducado);
  MsysFree(caducado);
  std::string enorme = imaging::EscribirBmp(fixture::ImagenLlena(1, 1, 255, 255, 255));
  for (int k = 0; k < 4; ++k) {
    enorme[18 + k] = static_cast<char>((27000 >> (8 * k)) & 0xFF);
    enorme[22 + k] = static_cast<char>((27000 >> (8 * k)) & 0xFF);
  }
  const std::string ficheroEnorme = fixture::EscribirBytes(enorme, "enorme.bmp");
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Caso {
    const char* nombre;
    bool dosFases;
    double Escala;
    MIL_ID sys;
    bool mapaEnorme;
    int32_t falla;
    const char* texto;
  };
  const Caso casos[] = {
      {.nombre = "Escala NaN",
       .dosFases = false,
       .Escala = kNaN,
       .sys = M_DEFAULT,
       .mapaEnorme = false,
       .falla = 5,
       .texto = "Escala"},
      {.nombre = "Escala infinite",
       .dosFases = false,
       .Escala = kInf,
       .sys = M_DEFAULT,
       .mapaEnorme = false,
       .falla = 5,
       .texto = "Escala"},
      {.nombre = "Escala 0",
       .dosFases = false,
       .Escala = 0.0,
       .sys = M_DEFAULT,
       .mapaEnorme = false,
       .falla = 5,
       .texto = "Escala"},
      {.nombre = "Escala negative, two phases",
       .dosFases = true,
       .Escala = -1.0,
       .sys = M_DEFAULT,
       .mapaEnorme = false,
       .falla = 5,
       .texto = "Escala"},
      // The widest window RoadMap can be given, 32767 world units, is below a pixel: nodes and no
      // edge. RoadMap2 takes a window as wide as its dismax7.
      {.nombre = "Escala 1e-6",
       .dosFases = false,
       .Escala = 1e-6,
       .sys = M_DEFAULT,
       .mapaEnorme = false,
       .falla = 5,
       .texto = "Escala is too small"},
      {.nombre = "Escala 5e-324",
       .dosFases = false,
       .Escala = 5e-324,
       .sys = M_DEFAULT,
       .mapaEnorme = false,
       .falla = 5,
       .texto = "Escala is too small"},
      {.nombre = "Escala 1e-6, two phases",
       .dosFases = true,
       .Escala = 1e-6,
       .sys = M_DEFAULT,
       .mapaEnorme = false,
       .falla = 5,
       .texto = "Escala is too small"},
      {.nombre = "Escala NaN, two phases",
       .dosFases = true,
       .Escala = kNaN,
       .sys = M_DEFAULT,
       .mapaEnorme = false,
       .falla = 5,
       .texto = "Escala"},
      {.nombre = "Sys 0",
       .dosFases = false,
       .Escala = 1.0,
       .sys = 0,
       .mapaEnorme = false,
       .falla = 5,
       .texto = "Sys"},
      {.nombre = "Sys freed, two phases",
       .dosFases = true,
       .Escala = 1.0,
       .sys = caducado,
       .mapaEnorme = false,
       .falla = 5,
       .texto = "Sys"},
      {.nombre = "map too large for the buffers",
       .dosFases = false,
       .Escala = 1.0,
       .sys = M_DEFAULT,
       .mapaEnorme = true,
       .falla = 7,
       .texto = "27000 x 27000 pixels does not fit"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    Parametros p;
    p.fichero = c.mapaEnorme ? ficheroEnorme : fixture::EscribirAscii(kHabitaciones, "argumentos.bmp");
    p.ample7 = 32, p.alt7 = 16, p.ample2 = 32, p.alt2 = 16;
    p.dosFases = c.dosFases;
    p.Escala = c.Escala;
    p.sys = c.sys;
    Roadmap r = Dimensionar(p, 4);
    testing::internal::CaptureStderr();
    try {
      Construir(obj, p, r);
      ADD_FAILURE() << "no fault";
    } catch (const trazea::Falla& f) {
      EXPECT_EQ(f.numero(), c.falla);
      EXPECT_NE(std::string(f.what()).find(c.texto), std::string::npos) << f.what();
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(r.v7.mat(1, 0), 4);
    EXPECT_EQ(r.v7.mat(3, 0), 4);
  }
}

// RoadMap2's dismax7 is not held to 16 bits: 10^7 world units at Escala 1e-6 are a window of 10
// pixels, and the small scale builds edges.
TEST_F(RoadMap, TwoPhaseWindowWiderThanSixteenBitsKeepsASmallScale) {
  Parametros p;
  p.fichero = fixture::EscribirAscii(kHabitaciones, "escala.bmp");
  p.dosFases = true;
  Roadmap r = Dimensionar(p);
  int32_t app = Sys().app, sys = Sys().sys;
  double Escala = 1e-6, ample = 32, alt = 16, rad = 0.5e6, vmax = p.vmax - 2, dismax = 1e7, dismin = 0;
  double kvehins = p.kvehins, conmax = p.conmax, paso = 1;
  bool adicion = false;
  obj.RoadMap2(p.fichero, r.v7, r.tree7, r.dist7, Escala, ample, alt, rad, vmax, dismax, dismin, kvehins,
               conmax, p.px, p.py, p.gx, p.gy, app, sys, p.replanif, paso, adicion, p.zona, p.Visualizar);
  EXPECT_GT(SumaGrados(r, p.vmax), 0);
}

// A search that ends with a fault leaves its timer running, aimed at the object; the next build
// on that object has no time limit, so the timer's tick must not stop it.
TEST_F(RoadMap, TimerLeftByAFaultedSearchDoesNotStopTheNextBuild) {
  int64_t ms = 0;
  trazea::InstalarReloj([&] { return ms += 50; });
  trazea::Ventana().temporizador.Habilitar(&obj, 10);
  Parametros p;
  p.fichero = fixture::EscribirAscii(kHabitaciones, "temporizador.bmp");
  p.ample7 = 32, p.alt7 = 16;
  Roadmap r = Dimensionar(p);
  Construir(obj, p, r);
  trazea::InstalarReloj(nullptr);
  EXPECT_EQ(r.v7.n1, p.vmax + 1);
  EXPECT_FALSE(obj.final);
}

// A hook that deletes the object whose method is running: the object lives on until the method
// ends, which finishes its work as usual (a freed object under the method is what the sanitizer
// build would report), and is freed then (or the leak check reports it).
TEST_F(RoadMap, ObjectDeletedFromTheHookLivesUntilItsMethodEnds) {
  for (bool dosFases : {false, true}) {
    SCOPED_TRACE(dosFases ? "RoadMap2" : "RoadMap");
    auto* otro = new trazea::Velmor;
    bool borrado = false;
    trazea::InstalarGanchoEventos([&] {
      if (!borrado) delete otro;
      borrado = true;
    });
    Parametros p;
    p.fichero = fixture::EscribirAscii(kHabitaciones, "borrado.bmp");
    p.ample7 = 32, p.alt7 = 16, p.ample2 = 32, p.alt2 = 16;
    p.dosFases = dosFases;
    Roadmap r = Dimensionar(p);
    Construir(*otro, p, r);
    EXPECT_TRUE(borrado);
    EXPECT_EQ(r.v7.n1, dosFases ? p.vmax : p.vmax + 1);
    EXPECT_GT(SumaGrados(r, p.vmax), 0);
  }
  // Deleted inside a scan that runs inside nothing else: freed when the scan ends.
  auto* otro = new trazea::Velmor;
  std::vector<std::string> mapa(60, std::string(60, '.'));
  trazea::Ventana().mapa.CargarImagen(fixture::EscribirAscii(mapa, "borrado.bmp"));
  bool borrado = false;
  trazea::InstalarGanchoEventos([&] {
    if (!borrado) delete otro;
    borrado = true;
  });
  Matriu Vg;
  Vg.mat.Dimensionar(0, 4, 0, 2);
  int32_t cont = 0;
  double ample = 59, alt = 59, rad = 1, paso = 0.3;
  otro->Geom(Vg, cont, ample, alt, rad, paso);
  EXPECT_TRUE(borrado);
  EXPECT_EQ(cont, 2);
}

TEST_F(RoadMap, OneFreePixelIsEnough) {
  struct Caso {
    const char* nombre;
    trazea::Zona zona;
  };
  // On 600 x 400 a single pixel takes far more draws than the search threshold.
  for (const Caso& caso :
       {Caso{.nombre = "mapa entero", .zona = {}},
        Caso{.nombre = "zona con y fraccionaria", .zona = {0.0, 399.5, 600.0, -0.5, true, 99}}}) {
    SCOPED_TRACE(caso.nombre);
    imaging::Imagen img = fixture::ImagenLlena(600, 400, 0, 0, 0);
    fixture::PonerPixel(img, 300, 200, 200, 0, 0);
    Parametros p;
    p.fichero = fixture::Escribir(img, "unpixel.bmp");
    p.ample7 = 600;
    p.alt7 = 400;
    p.vmax = 5;
    p.conmax = 0;
    p.zona = caso.zona;
    p.px = -10;
    p.py = -10;
    p.gx = -20;
    p.gy = -20;
    Roadmap r = Dimensionar(p);
    Construir(obj, p, r);
    for (int32_t v = 3; v <= 5; ++v) {
      EXPECT_EQ(r.v7.mat(v, 0), 300);
      EXPECT_EQ(r.v7.mat(v, 1), 200);
    }
    EXPECT_EQ(trazea::Ventana().mapa.LeerPunto(300, 200), trazea::kAzul);
  }
}

TEST_F(RoadMap, MissingFileAndReentry) {
  Parametros p;
  p.fichero = (fixture::Carpeta() / "no-existe.bmp").string();
  p.ample7 = 32;
  p.alt7 = 16;
  Roadmap r = Dimensionar(p, 4);
  EXPECT_EQ(prueba::FallaDe([&] { Construir(obj, p, r); }), 53);
  EXPECT_EQ(r.v7.mat(1, 0), 4);

  // A planning call made from inside the pump is refused at once; the running one goes on.
  p.fichero = fixture::EscribirAscii(kHabitaciones, "reentrada.bmp");
  int fallaInterna = 0;
  trazea::InstalarGanchoEventos([&] {
    if (fallaInterna != 0) return;
    Parametros q = p;
    Roadmap otra = Dimensionar(q, 4);
    try {
      trazea::Velmor otro;
      Construir(otro, q, otra);
      fallaInterna = -1;
    } catch (const trazea::Falla& f) {
      fallaInterna = f.numero();
    }
    EXPECT_EQ(otra.v7.mat(1, 0), 4);
  });
  Roadmap s = Dimensionar(p);
  Construir(obj, p, s);
  EXPECT_EQ(fallaInterna, 5);
  EXPECT_EQ(s.v7.n1, p.vmax + 1);
}

TEST_F(RoadMap, ShowOrHideTheWindow) {
  for (bool visualizar : {true, false}) {
    Parametros p;
    p.fichero = fixture::EscribirAscii(kHabitaciones, "ventana.bmp");
    p.ample7 = 32;
    p.alt7 = 16;
    p.vmax = 3;
    p.Visualizar = visualizar;
    trazea::Ventana().FijarEstado(trazea::EstadoVentana::Minimizada);
    Roadmap r = Dimensionar(p);
    Construir(obj, p, r);
    EXPECT_EQ(trazea::Ventana().visible, visualizar);
    EXPECT_EQ(trazea::Ventana().estado, trazea::EstadoVentana::Normal);
  }
}

}  // namespace

// A node whose end disc covers an obstacle makes no edge; when the host clears the map during a
// yield, the next turns see the cleared map: with room for every candidate, a new node joins
// every earlier node within the window. A window over the whole map, one of a few buckets (the
// plain scan still), and one of many, where the nodes whose disc was blocked were kept apart.
TEST_F(RoadMap, AMapClearedDuringAYieldIsSeenByTheNextTurns) {
  trazea::FijarCapacidadListas(5000);
  const struct {
    int ancho, alto;
    int16_t vmax, dismax7;
  } casos[] = {{32, 16, 40, 100}, {90, 90, 150, 30}, {160, 120, 400, 20}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.ancho);
    std::vector<std::string> mapa(static_cast<size_t>(c.alto),
                                  std::string(static_cast<size_t>(c.ancho), '.'));
    for (size_t y = 0; y < mapa.size(); ++y)
      for (size_t x = 0; x < mapa[y].size(); ++x)
        if ((x * 7 + y * 3) % 5 == 0) mapa[y][x] = '#';
    Parametros p;
    p.fichero = fixture::EscribirAscii(mapa, "despejado.bmp");
    p.ample7 = static_cast<int16_t>(c.ancho);
    p.alt7 = static_cast<int16_t>(c.alto);
    p.vmax = c.vmax;
    p.dismax7 = c.dismax7;
    p.kvehins = 300;
    p.conmax = 300;
    p.rad7 = 1.0f;
    const int kBombeoDespeje = c.vmax / 2;  // precedes the turn of node vmax / 2 + 1
    int bombeos = 0;
    trazea::InstalarGanchoEventos([&] {
      if (++bombeos == kBombeoDespeje) MbufClear(trazea::Estado().BufferMapa, 255.0);
    });
    Roadmap r = Dimensionar(p);
    Construir(obj, p, r);
    trazea::InstalarGanchoEventos(nullptr);
    // In RoadMap a node's neighbours of lower number are the edges of its own turn.
    auto propias = [&](int32_t i) {
      const std::vector<int16_t> v = Vecinos(r.tree7, i);
      return std::count_if(v.begin(), v.end(), [i](int32_t w) { return w < i; });
    };
    int32_t antesSinAristas = 0;
    for (int32_t i = 3; i <= p.vmax; ++i) {
      if (i > kBombeoDespeje) {
        int64_t enVentana = 0;
        for (int32_t j = 1; j < i; ++j) enVentana += Distancia(r.v7, i, j) <= p.dismax7 ? 1 : 0;
        EXPECT_EQ(propias(i), enVentana) << i;
      } else {
        antesSinAristas += propias(i) == 0 ? 1 : 0;
      }
    }
    EXPECT_GT(antesSinAristas, 5);
  }
}

// A host that moves a node while the builder yields: every later turn finds its candidates among
// the nodes where they are now. On a white map with room for every candidate, a new node joins
// exactly the earlier nodes within the window.
TEST_F(RoadMap, ANodeMovedDuringAYieldIsFoundWhereItIsNow) {
  trazea::FijarCapacidadListas(5000);
  Parametros p;
  p.fichero = fixture::Escribir(fixture::ImagenLlena(64, 64, 255, 255, 255), "movido.bmp");
  p.ample7 = 64;
  p.alt7 = 64;
  p.vmax = 200;
  p.dismax7 = 8;
  p.kvehins = 300;
  p.conmax = 300;
  p.rad7 = 0.5f;
  p.px = 2, p.py = 2, p.gx = 61, p.gy = 61;
  constexpr int kBombeoMovida = 60;  // precedes the turn of node 61
  Roadmap r = Dimensionar(p);
  int bombeos = 0;
  trazea::InstalarGanchoEventos([&] {
    if (++bombeos != kBombeoMovida) return;
    // Node 3 to the far corner from where it was sampled.
    r.v7.mat(3, 0) = r.v7.mat(3, 0) < 32 ? 58 : 5;
    r.v7.mat(3, 1) = r.v7.mat(3, 1) < 32 ? 58 : 5;
  });
  Construir(obj, p, r);
  int64_t vecinosDelMovido = 0;
  for (int32_t i = kBombeoMovida + 1; i <= p.vmax; ++i) {
    std::vector<int32_t> esperados, propios;
    for (int32_t j = 1; j < i; ++j)
      if (Distancia(r.v7, i, j) <= p.dismax7) esperados.push_back(j);
    for (int32_t w : Vecinos(r.tree7, i))
      if (w < i) propios.push_back(w);
    std::sort(propios.begin(), propios.end());
    EXPECT_EQ(propios, esperados) << i;
    vecinosDelMovido += std::count(propios.begin(), propios.end(), 3);
  }
  EXPECT_GT(vecinosDelMovido, 0);
}

// A node at its degree limit is no candidate for the rest of a build unless the host lowers its
// degree while the builder yields: the turn after the host zeroes every degree finds all the
// earlier nodes within the window again, those that were at the limit included.
TEST_F(RoadMap, ADegreeLoweredDuringAYieldMakesTheNodeACandidateAgain) {
  trazea::FijarCapacidadListas(5000);
  Parametros p;
  p.fichero = fixture::Escribir(fixture::ImagenLlena(64, 64, 255, 255, 255), "grados.bmp");
  p.ample7 = 64;
  p.alt7 = 64;
  p.vmax = 200;
  p.dismax7 = 8;
  p.kvehins = 300;
  p.conmax = 3;
  p.rad7 = 0.5f;
  p.px = 2, p.py = 2, p.gx = 61, p.gy = 61;
  constexpr int kBombeoRebaje = 150;  // precedes the turn of node 151
  Roadmap r = Dimensionar(p);
  int bombeos = 0, enElLimite = 0;
  trazea::InstalarGanchoEventos([&] {
    if (++bombeos != kBombeoRebaje) return;
    for (int32_t j = 1; j <= kBombeoRebaje; ++j) {
      enElLimite += r.tree7.mat(j, 1) >= p.conmax;
      r.tree7.mat(j, 1) = 0;
    }
  });
  Construir(obj, p, r);
  EXPECT_GT(enElLimite, 20);
  constexpr int32_t i = kBombeoRebaje + 1;
  std::vector<int32_t> esperados, propios;
  for (int32_t j = 1; j < i; ++j)
    if (Distancia(r.v7, i, j) <= p.dismax7) esperados.push_back(j);
  for (int32_t w : Vecinos(r.tree7, i))
    if (w < i) propios.push_back(w);
  std::sort(propios.begin(), propios.end());
  EXPECT_EQ(propios, esperados);
  EXPECT_GT(esperados.size(), 3u);
}
