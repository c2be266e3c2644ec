// A map saved by the map view is the map the planner reads: its segment test sees the obstacles,
// the outside of the boundary and the spline pieces drawn on the map as occupied.
#include <gtest/gtest.h>

#include <string>

#include "tests/control/mapview/ayuda_mapa.h"
#include "planner/interno.h"
#include "tests/comun/mapas_ascii.h"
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
