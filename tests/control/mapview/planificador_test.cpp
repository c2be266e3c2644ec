// A map saved by the map view is the map the planner reads: its segment test sees the obstacles,
// the outside of the boundary and the spline pieces drawn on the map as occupied.
#include <gtest/gtest.h>

#include <string>

#include "planner/interno.h"
#include "tests/comun/mapas_ascii.h"
#include "tests/control/mapview/ayuda_mapa.h"
#include <trazea/trazea.h>

using namespace prueba;

namespace {

struct Tramo {
  const char* que;
  double x1, y1, x2, y2;  // world mm
  bool bloqueado;
};

bool Bloqueado(const Tramo& t) {
  double ax, ay, bx, by;
  TransfMundoDispositivo(t.x1, t.y1, &ax, &ay);
  TransfMundoDispositivo(t.x2, t.y2, &bx, &by);
  trazea::Velmor v;
  double radio = 2.0, escala = 1.0, i = 0, j = 0;
  bool talla = false, replan = false;
  v.Recta(ax, ay, bx, by, radio, talla, replan, i, j, escala);
  return talla;
}

}  // namespace

TEST(MapaParaPlanificador, TheSegmentTestSeesWhatTheSavedMapHolds) {
  const std::string sala = std::string(RUTA_MAPAS) + "/sala/";
  // Wider and taller than the room, so that the map holds black outside its walls.
  MapaAbierto mapa(sala + "sala.txt", 220, 320, 20.0);
  const Tramo pieza{"a spline piece", 2500, 3000, 4500, 1000, false};
  SplineTracer(pieza.x1, pieza.y1, pieza.x2, pieza.y2);
  const auto fichero = fixture::Carpeta() / "sala.bmp";
  SalvarMapaMIL(fichero.c_str());
  trazea::CargarMapaCompleto(fichero.string(), 0, M_DEFAULT);
  const Tramo tramos[] = {
      {"across the mesa", 500, 2000, 2500, 2000, true},
      {"in the free room", 3000, 500, 3000, 3500, true},  // crosses the spline piece
      {"beside the piece", 3000, 500, 3800, 500, false},
      {"along the room", 600, 3400, 2800, 3400, false},
      {"out through the wall", 5000, 2000, 6300, 2000, true},
      {"out through the ceiling", 5000, 3000, 5000, 4300, true},
  };
  for (const Tramo& t : tramos) EXPECT_EQ(Bloqueado(t), t.bloqueado) << t.que;
}

namespace {

// The planner's canvas as text: '#' where black, '.' elsewhere.
std::string Lienzo() {
  const trazea::Lienzo& l = trazea::Ventana().mapa;
  std::string s;
  for (int32_t v : l.Pixeles()) s.push_back(v == 0 ? '#' : '.');
  return s;
}

int32_t Falla(const std::string& fichero) {
  try {
    trazea::CargarMapaCompleto(fichero, 0, M_DEFAULT);
  } catch (const trazea::Falla& f) {
    return f.numero();
  }
  return 0;
}

}  // namespace

TEST(MapaParaPlanificador, ADescriptionFileWrittenAsAGridPlansOnTheSameFreePixels) {
  const std::string sala = std::string(RUTA_MAPAS) + "/sala/";
  const auto carpeta = fixture::Carpeta() / "sala-rejilla";
  std::filesystem::create_directories(carpeta);
  {
    MapaAbierto mapa(sala + "sala.txt", 220, 320, 20.0);
    SalvarMapaMIL((carpeta / "sala.bmp").c_str());
    ASSERT_EQ(SalvarMapaRejilla((carpeta / "sala.yaml").c_str()), 1);
  }
  trazea::CargarMapaCompleto((carpeta / "sala.bmp").string(), 0, M_DEFAULT);
  const std::string deBmp = Lienzo();
  trazea::CargarMapaCompleto((carpeta / "sala.yaml").string(), 0, M_DEFAULT);
  const std::string deRejilla = Lienzo();
  ASSERT_EQ(deRejilla.size(), size_t{320} * 220);
  EXPECT_EQ(deRejilla, deBmp);
  EXPECT_NE(deRejilla.find('.'), std::string::npos);
  EXPECT_NE(deRejilla.find('#'), std::string::npos);
  // The segment test reads the grid too.
  const Tramo tramos[] = {{"across the mesa", 500, 2000, 2500, 2000, true},
                          {"along the room", 600, 3400, 2800, 3400, false}};
  for (const Tramo& t : tramos) EXPECT_EQ(Bloqueado(t), t.bloqueado) << t.que;

  // And a roadmap: every node on a free pixel of the grid.
  trazea::Velmor v;
  trazea::Matriu v7, tree7, dist7;
  v7.mat.Dimensionar(0, 42, 0, 2);
  tree7.mat.Dimensionar(0, 42, 0, 12);
  dist7.mat.Dimensionar(0, 42, 0, 42);
  std::string nombre = (carpeta / "sala.yaml").string();
  double escala = 1.0 / 20, sx = 100, sy = 60, gx = 250, gy = 60;
  int16_t ample = 320, alt = 220, nodos = 40, dmax = 2000, dmin = 0, vecinos = 3, grado = 6;
  float rad = 100;
  int32_t app = 0, sys = M_DEFAULT;
  bool replanif = false, ver = false;
  trazea::Zona zona;
  trazea::FijarSemilla(7);
  v.RoadMap(nombre, v7, tree7, dist7, escala, ample, alt, rad, nodos, dmax, dmin, vecinos, grado, sx, sy, gx,
            gy, app, sys, replanif, zona, ver);
  trazea::QuitarSemilla();
  for (int32_t i = 1; i <= 42; ++i) {
    const int32_t x = v7.mat(i, 0), y = v7.mat(i, 1);
    if (x == 0 && y == 0) continue;
    EXPECT_EQ(deBmp[static_cast<size_t>(y) * 320 + static_cast<size_t>(x)], '.') << "node " << i;
  }
  v.DesalocatarMIL();
}

TEST(MapaParaPlanificador, AGridMapsUnknownCellsAreObstaclesUnlessToldAndABadOneFaults) {
  const auto carpeta = fixture::Carpeta() / "rejilla-planificador";
  std::filesystem::create_directories(carpeta);
  // Black, unknown grey, white.
  std::ofstream(carpeta / "tres.pgm") << "P2 3 1 255 0 128 255";
  std::ofstream(carpeta / "tres.yaml") << "image: tres.pgm\nresolution: 0.05\norigin: [0, 0, 0]\nnegate: 0\n"
                                          "occupied_thresh: 0.65\nfree_thresh: 0.196\n";
  std::ofstream(carpeta / "mala.yaml") << "image: tres.pgm\nresolution: 0.05\n";
  trazea::CargarMapaCompleto((carpeta / "tres.yaml").string(), 0, M_DEFAULT);
  EXPECT_EQ(Lienzo(), "##.");
  trazea::TratarCeldasDesconocidas(trazea::CeldasDesconocidas::Libres);
  trazea::CargarMapaCompleto((carpeta / "tres.pgm").string(), 0, M_DEFAULT);
  trazea::TratarCeldasDesconocidas(trazea::CeldasDesconocidas::Obstaculos);
  EXPECT_EQ(Lienzo(), "#..");

  EXPECT_EQ(Falla((carpeta / "falta.yaml").string()), 53);
  EXPECT_EQ(Falla((carpeta / "mala.yaml").string()), 481);
  try {
    trazea::CargarMapaCompleto((carpeta / "mala.yaml").string(), 0, M_DEFAULT);
  } catch (const trazea::Falla& f) {
    EXPECT_NE(std::string(f.what()).find("mala.yaml: missing field origin"), std::string::npos) << f.what();
  }
  // The canvas keeps the last map that loaded.
  EXPECT_EQ(Lienzo(), "#..");
}
