// The roadmap that grows until start and goal are joined: every seed reaches the goal on the
// bundled maps and on floor plans with doors, a door narrower than the robot ends within the
// budget with the reason, the same seed gives the same plan (in one process and in two), and the
// clear spline takes a chord on a clear leg as clear.
#include "planner/planificar.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/comun/mapa_guardado.h"
#include "tests/comun/mapas_ascii.h"
#include "tests/comun/planificador.h"
#include "tests/comun/planos.h"
#include "tests/planner/forma_comun.h"
#include <rovimo/rovimo.h>
#include <trazea/trazea.h>

namespace {

using trazea::Matriu;

struct Mapa {
  std::string fichero;
  int32_t ancho, alto;
  double mmPorPixel;
  double inicioX, inicioY, metaX, metaY;  // pixels
};

Mapa Guardado(const std::string& carpeta, int ancho, int alto, double mm, double metaX, double metaY) {
  Mapa m{(fixture::Carpeta() / (carpeta + ".bmp")).string(), ancho, alto, mm, 0, 0, 0, 0};
  const prueba::MapaGuardado g =
      prueba::GuardarMapaIncluido(carpeta, ancho, alto, mm, metaX, metaY, m.fichero);
  m.inicioX = g.inicioX;
  m.inicioY = g.inicioY;
  m.metaX = g.metaX;
  m.metaY = g.metaY;
  return m;
}

Mapa DePlano(const planos::Plano& p) {
  std::string nombre = p.nombre;
  for (char& c : nombre)
    if (c == ' ') c = '_';
  return {fixture::Escribir(p.imagen, nombre + ".bmp"),
          p.imagen.ancho,
          p.imagen.alto,
          planos::kMmPorPixel,
          p.inicioX,
          p.inicioY,
          p.metaX,
          p.metaY};
}

const Mapa& MapaDe(const std::string& nombre) {
  static std::map<std::string, Mapa> mapas;
  auto it = mapas.find(nombre);
  if (it != mapas.end()) return it->second;
  Mapa m;
  if (nombre == "sala") m = Guardado("sala", 300, 200, 20, 5200, 3200);
  if (nombre == "oficina") m = Guardado("oficina", 400, 300, 40, 14600, 10800);
  if (nombre == "pasillo") m = Guardado("pasillo", 500, 300, 40, 19000, 2500);
  if (nombre == "nave") m = Guardado("nave", 500, 375, 40, 18000, 13000);
  if (nombre == "rooms") m = DePlano(planos::Habitaciones());
  if (nombre == "corridor") m = DePlano(planos::PasilloConHabitaciones());
  if (nombre == "shelves") m = DePlano(planos::Estanterias());
  if (nombre == "narrow_door") m = DePlano(planos::PuertaEstrecha());
  return mapas.emplace(nombre, m).first->second;
}

// One plan from the map file to the spline, as the example host makes it.
struct Resultado {
  int16_t ruta = 0;
  int16_t ultima = -1;
  trazea::InformeRuta informe;
  Matriu v7, tree7, dist7, cami;
  trazea::Arreglo2D<double> muestras;
};

class Plan : public prueba::Planificador {
 protected:
  void SetUp() override {
    trazea::InstalarManejadorMensajes([this](const std::string& t) { mensajes.push_back(t); });
    MappAlloc(M_DEFAULT, &app);
    MsysAlloc("milvga.dll", M_DEFAULT, M_DEFAULT, &sys);
  }
  void TearDown() override {
    MsysFree(sys);
    MappFree(app);
  }

  Resultado Planificar(const Mapa& m, uint64_t semilla, trazea::PresupuestoRuta presupuesto = {},
                       bool forma = true,
                       const std::function<void(const trazea::InformeRuta&)>& progreso = nullptr) {
    trazea::FijarSemilla(semilla);
    Resultado r;
    std::string fichero = m.fichero;
    trazea::AjustesRoadMap ajustes;
    ajustes.Escala = 1.0 / m.mmPorPixel;
    ajustes.ample7 = static_cast<int16_t>(m.ancho);
    ajustes.alt7 = static_cast<int16_t>(m.alto);
    float rad = planos::kRadioMm;
    double ix = m.inicioX, iy = m.inicioY, gx = m.metaX, gy = m.metaY;
    int32_t a = app, s = sys;
    r.ruta = p.PlanificarRuta(fichero, r.v7, r.tree7, r.dist7, r.cami, ix, iy, gx, gy, rad, ajustes,
                              presupuesto, a, s, r.informe, progreso);
    if (r.ruta == 0 || !forma) return r;
    double escala = ajustes.Escala, radio = rad;
    Matriu resultado;
    p.smooth(r.cami, r.v7, resultado, escala, radio);
    p.RadiGir(r.cami, r.v7);
    r.ultima = p.SplinesLibre(r.cami, r.v7, r.muestras, fichero, a, s, radio, escala);
    return r;
  }

  MIL_ID app = 0, sys = 0;
  trazea::Velmor p;
  std::vector<std::string> mensajes;
};

class CadaSemilla : public Plan, public ::testing::WithParamInterface<const char*> {};

TEST_P(CadaSemilla, ReachesTheGoalWithAClearSpline) {
  const Mapa& m = MapaDe(GetParam());
  for (uint64_t semilla = 1; semilla <= 100; ++semilla) {
    const Resultado r = Planificar(m, semilla);
    ASSERT_EQ(r.ruta, 1) << "seed " << semilla << ": " << r.informe.motivo;
    ASSERT_GE(r.ultima, 0) << "seed " << semilla;
    EXPECT_NEAR(r.muestras(r.ultima, 0), r.v7.mat(2, 0), 1e-9) << "seed " << semilla;
    EXPECT_NEAR(r.muestras(r.ultima, 1), r.v7.mat(2, 1), 1e-9) << "seed " << semilla;
    EXPECT_LE(r.informe.nodos, trazea::PresupuestoRuta{}.nodos);
    EXPECT_TRUE(r.informe.motivo.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Mapas, CadaSemilla,
                         ::testing::Values("sala", "oficina", "pasillo", "nave", "rooms", "corridor",
                                           "shelves"),
                         [](const auto& i) { return std::string(i.param); });

TEST_F(Plan, ADoorNarrowerThanTheRobotEndsAtTheNodeBudgetWithTheReason) {
  std::vector<trazea::InformeRuta> informes;
  const Resultado r = Planificar(MapaDe("narrow_door"), 3, {900, 1000000}, true,
                                 [&informes](const trazea::InformeRuta& i) { informes.push_back(i); });
  EXPECT_EQ(r.ruta, 0);
  // A report after the published build, then one a round, the roadmap growing by a quarter.
  ASSERT_GE(informes.size(), 3u);
  EXPECT_EQ(informes[0].rondas, 0);
  EXPECT_EQ(informes[0].nodos, 400);
  for (size_t k = 1; k < informes.size(); ++k) {
    EXPECT_EQ(informes[k].rondas, static_cast<int32_t>(k));
    EXPECT_EQ(informes[k].nodos,
              std::min(900, informes[k - 1].nodos + std::max(32, informes[k - 1].nodos / 4)));
  }
  EXPECT_EQ(informes.back().nodos, 900);
  EXPECT_FALSE(r.informe.unidos);
  EXPECT_EQ(r.informe.nodos, 900);
  EXPECT_EQ(r.informe.motivo.rfind("start and goal not joined after 900 nodes and ", 0), 0u)
      << r.informe.motivo;
  EXPECT_NE(
      r.informe.motivo.find("; the narrowest gap on the way may be narrower than the robot, radius 400 (10.0 "
                            "pixels)"),
      std::string::npos)
      << r.informe.motivo;
  // The search's own message comes too, and the roadmap is in the matrices as RoadMap leaves one.
  EXPECT_EQ(mensajes, std::vector<std::string>{"No hi han mes paths/ No se han unido los puntos"});
  EXPECT_EQ(r.v7.n1, 901);
  EXPECT_EQ(r.v7.mat.Superior(0), 901);
  EXPECT_EQ(r.dist7.mat.Superior(0), 900);
}

TEST_F(Plan, ADoorNarrowerThanTheRobotEndsAtTheTimeBudget) {
  int64_t ms = 0;
  trazea::InstalarReloj([&ms] { return ms++; });  // every reading a millisecond later
  const Resultado r = Planificar(MapaDe("narrow_door"), 3, {30000, 150});
  EXPECT_EQ(r.ruta, 0);
  EXPECT_LT(r.informe.nodos, 30000);
  EXPECT_GE(r.informe.milisegundos, 150);
  EXPECT_NE(r.informe.motivo.find(" nodes and " + std::to_string(r.informe.milisegundos) + " ms;"),
            std::string::npos)
      << r.informe.motivo;
}

TEST_F(Plan, AStartTooNearAWallIsSaidWithoutGrowing) {
  Mapa m = MapaDe("narrow_door");
  m.inicioX = 8;  // 4 pixels from the outer wall's inside, the robot is 10
  const Resultado r = Planificar(m, 3);
  EXPECT_EQ(r.ruta, 0);
  EXPECT_EQ(r.informe.rondas, 0);
  EXPECT_EQ(r.informe.motivo,
            "the start is closer to an obstacle than the robot's radius, 400 (10.0 pixels)");
}

TEST_F(Plan, EveryAddedEdgePassesTheSegmentTestAndThePublishedBuildStaysAsItWas) {
  const Mapa& m = MapaDe("corridor");
  // The first seed whose published build leaves start and goal apart on this plan.
  Resultado r;
  uint64_t semilla = 1;
  for (; semilla <= 100; ++semilla) {
    r = Planificar(m, semilla, {}, false);
    if (r.informe.nodos > r.informe.nodosPublicados) break;
  }
  ASSERT_LE(semilla, 100u) << "no seed needs nodes added on this plan";
  ASSERT_EQ(r.ruta, 1);

  // RoadMap alone with the same seed and settings gives the first nodes and their first edges.
  trazea::FijarSemilla(semilla);
  const int16_t n = 400;
  Matriu v, t, d;
  v.mat.Dimensionar(0, n + 1, 0, 2);
  t.mat.Dimensionar(0, n + 1, 0, 12);
  d.mat.Dimensionar(0, n, 0, n);
  trazea::FijarCapacidadListas(2000);
  std::string fichero = m.fichero;
  double escala = 1.0 / 40, ix = m.inicioX, iy = m.inicioY, gx = m.metaX, gy = m.metaY;
  int16_t ample = static_cast<int16_t>(m.ancho), alt = static_cast<int16_t>(m.alto), vmax = n, dmax = 3000,
          dmin = 0, kv = 3, cm = 6;
  float rad = 400;
  bool replan = false, ver = false;
  trazea::Zona zona;
  int32_t a = app, s = sys;
  p.RoadMap(fichero, v, t, d, escala, ample, alt, rad, vmax, dmax, dmin, kv, cm, ix, iy, gx, gy, a, s, replan,
            zona, ver);
  for (int32_t i = 1; i <= n; ++i) {
    ASSERT_EQ(prueba::Posicion(r.v7, i), prueba::Posicion(v, i)) << "node " << i;
    const auto antes = prueba::Vecinos(t, i), ahora = prueba::Vecinos(r.tree7, i);
    ASSERT_GE(ahora.size(), antes.size());
    EXPECT_TRUE(std::equal(antes.begin(), antes.end(), ahora.begin())) << "node " << i;
  }
  // Every edge a grown node made is clear from that node, and its length is the rounded distance.
  for (int32_t i = n + 1; i <= r.informe.nodos; ++i) {
    for (const int16_t j : prueba::Vecinos(r.tree7, i)) {
      if (j > i) continue;  // tested from the later node
      double ax = r.v7.mat(i, 0), ay = r.v7.mat(i, 1), bx = r.v7.mat(j, 0), by = r.v7.mat(j, 1), radio = 400;
      double x = 0, y = 0;
      bool obst = false, re = false;
      p.Recta(ax, ay, bx, by, radio, obst, re, x, y, escala);
      EXPECT_FALSE(obst) << i << "-" << j;
      EXPECT_EQ(r.dist7.mat(i, j), std::nearbyint(std::hypot(bx - ax, by - ay)));
      EXPECT_EQ(r.dist7.mat(j, i), r.dist7.mat(i, j));
    }
  }
}

// What a plan leaves, in one string: the matrices, the route and the samples.
std::string Huella(const Resultado& r) {
  std::string h;
  auto poner = [&h](const void* p, size_t n) { h.append(static_cast<const char*>(p), n); };
  for (const Matriu* m : {&r.v7, &r.tree7, &r.dist7, &r.cami})
    poner(m->mat.Datos().data(), m->mat.Datos().size() * 2);
  poner(r.muestras.Datos().data(), static_cast<size_t>(r.ultima + 1) * sizeof(double));
  return h;
}

TEST_F(Plan, TheSameSeedGivesTheSamePlanTwiceInOneProcessAndInAnother) {
  const Mapa& m = MapaDe("rooms");
  const std::string primera = Huella(Planificar(m, 29));
  EXPECT_EQ(Huella(Planificar(m, 29)), primera);
  EXPECT_NE(Huella(Planificar(m, 30)), primera);

  int tubo[2];
  ASSERT_EQ(pipe(tubo), 0);
  const pid_t hijo = fork();
  ASSERT_GE(hijo, 0);
  if (hijo == 0) {
    close(tubo[0]);
    const std::string h = Huella(Planificar(m, 29));
    const char* q = h.data();
    for (size_t quedan = h.size(); quedan > 0;) {
      const ssize_t n = write(tubo[1], q, quedan);
      if (n <= 0) _exit(1);
      q += n;
      quedan -= static_cast<size_t>(n);
    }
    _exit(0);
  }
  close(tubo[1]);
  std::string otra;
  char buf[65536];
  for (ssize_t n; (n = read(tubo[0], buf, sizeof buf)) > 0;) otra.append(buf, static_cast<size_t>(n));
  close(tubo[0]);
  int estado = 0;
  waitpid(hijo, &estado, 0);
  EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0);
  EXPECT_EQ(otra, primera);
}

TEST_F(Plan, OnAChangedMapTheBlockedEdgesGoAndTheStartMovesOnTheSameNodes) {
  const Mapa& m = MapaDe("rooms");
  Resultado r = Planificar(m, 5, {}, false);
  ASSERT_EQ(r.ruta, 1);
  // The door between the top-middle and the top-right rooms shut; the roadmap kept, its edges
  // through the door dropped.
  imaging::Imagen img;
  std::string error;
  ASSERT_TRUE(imaging::CargarBmp(m.fichero, &img, &error));
  planos::Lienzo l(img.ancho, img.alto);
  l.img_ = img;
  l.Rect(264, 90, 267, 124, true);
  std::string cambiado = fixture::Escribir(l.img_, "rooms_shut.bmp");
  int32_t a = app, s = sys;
  p.CargarMapaRecta(cambiado, a, s);
  trazea::ReglaCrecimiento regla;
  regla.radio = 400;
  regla.Escala = 1.0 / 40;
  regla.dmax = 75;
  trazea::RoadmapCreciente g(m.ancho, m.alto, regla);
  g.DesdeMatrices(r.v7, r.tree7, r.dist7, r.informe.nodos);
  const int32_t aristas = g.Aristas();
  EXPECT_GT(g.QuitarAristasBloqueadas(p), 0);
  EXPECT_LT(g.Aristas(), aristas);
  // A new start elsewhere in the first room, then rounds until it reaches the goal again.
  g.MoverNodo(p, 1, 100, 110);
  trazea::Aleatorio azar;
  for (int k = 0; k < 20 && !g.Unidos(1, 2); ++k) g.Ronda(p, azar, 64, 5000, nullptr);
  EXPECT_TRUE(g.Unidos(1, 2));
  Matriu v, t, d;
  g.Exportar(v, t, d, 12);
  EXPECT_EQ(prueba::Posicion(v, 1), prueba::Nodo(100, 110));
  for (int32_t i = 1; i <= g.Nodos(); ++i)
    for (const int16_t j : prueba::Vecinos(t, i)) {
      double ax = v.mat(i, 0), ay = v.mat(i, 1), bx = v.mat(j, 0), by = v.mat(j, 1), radio = 400,
             escala = 1.0 / 40;
      double x = 0, y = 0;
      bool obst = false, re = false, otro = false;
      p.Recta(ax, ay, bx, by, radio, obst, re, x, y, escala);
      p.Recta(bx, by, ax, ay, radio, otro, re, x, y, escala);
      EXPECT_FALSE(obst && otro) << i << "-" << j;
    }
  p.DesalocatarMIL();
}

// ReplanificarRuta on the roadmap PlanificarRuta left, for a map that changed since: the start
// moved, the door the route took shut. The nodes stay where they were, no edge of the new roadmap
// is blocked on the changed map, and the route goes through other doors; a goal walled in ends
// within the budget with the reason.
TEST_F(Plan, ReplanningReusesTheRoadmapAroundWhatChangedAndSaysWhenTheGoalIsCutOff) {
  const Mapa& m = MapaDe("rooms");
  Resultado r = Planificar(m, 5, {}, false);
  ASSERT_EQ(r.ruta, 1);
  const Matriu antes = r.v7;
  imaging::Imagen img;
  std::string error;
  ASSERT_TRUE(imaging::CargarBmp(m.fichero, &img, &error));
  planos::Lienzo l(img.ancho, img.alto);
  l.img_ = img;
  l.Rect(264, 90, 267, 124, true);
  std::string cambiado = fixture::Escribir(l.img_, "rooms_shut_again.bmp");
  auto replanificar = [&](std::string& fichero, double ix, double iy, trazea::PresupuestoRuta presupuesto) {
    trazea::AjustesRoadMap ajustes;
    ajustes.Escala = 1.0 / m.mmPorPixel;
    ajustes.ample7 = static_cast<int16_t>(m.ancho);
    ajustes.alt7 = static_cast<int16_t>(m.alto);
    float rad = planos::kRadioMm;
    int32_t a = app, s = sys;
    return p.ReplanificarRuta(fichero, r.v7, r.tree7, r.dist7, r.cami, ix, iy, rad, ajustes, presupuesto, a,
                              s, r.informe);
  };
  ASSERT_EQ(replanificar(cambiado, 100, 110, {}), 1) << r.informe.motivo;
  EXPECT_EQ(r.informe.nodosPublicados, antes.n1 - 1);
  EXPECT_EQ(prueba::Posicion(r.v7, 1), prueba::Nodo(100, 110));
  for (int32_t i = 2; i < antes.n1; ++i)
    EXPECT_EQ(prueba::Posicion(r.v7, i), prueba::Posicion(antes, i)) << i;
  for (int32_t i = 1; i < r.v7.n1; ++i)
    for (const int16_t j : prueba::Vecinos(r.tree7, i)) {
      double ax = r.v7.mat(i, 0), ay = r.v7.mat(i, 1), bx = r.v7.mat(j, 0), by = r.v7.mat(j, 1), radio = 400,
             escala = 1.0 / 40;
      double x = 0, y = 0;
      bool obst = false, re = false, otro = false;
      p.Recta(ax, ay, bx, by, radio, obst, re, x, y, escala);
      p.Recta(bx, by, ax, ay, radio, otro, re, x, y, escala);
      EXPECT_FALSE(obst && otro) << i << "-" << j;
    }
  // The route runs from the moved start to the goal, on those edges.
  std::vector<int16_t> ruta;
  for (int32_t j = 0; j <= r.cami.mat.Superior(1) && (j == 0 || r.cami.mat(2, j) != 0); ++j)
    ruta.push_back(r.cami.mat(2, j));
  ASSERT_GE(ruta.size(), 2U);
  EXPECT_EQ(ruta.front(), 1);
  EXPECT_EQ(ruta.back(), 2);
  p.DesalocatarMIL();

  // The goal's room walled in: no way, within the node budget.
  const int gx = static_cast<int>(m.metaX), gy = static_cast<int>(m.metaY);
  l.Rect(gx - 30, gy - 30, gx + 30, gy - 28, true);
  l.Rect(gx - 30, gy + 28, gx + 30, gy + 30, true);
  l.Rect(gx - 30, gy - 30, gx - 28, gy + 30, true);
  l.Rect(gx + 28, gy - 30, gx + 30, gy + 30, true);
  std::string cerrado = fixture::Escribir(l.img_, "rooms_goal_walled.bmp");
  EXPECT_EQ(replanificar(cerrado, 100, 110, {1500, 100000}), 0);
  EXPECT_FALSE(r.informe.unidos);
  EXPECT_LE(r.informe.nodos, 1500);
  EXPECT_NE(r.informe.motivo.find("not joined"), std::string::npos) << r.informe.motivo;
  p.DesalocatarMIL();
}

// The demo's saved map at its radius: the leg (375, 81)-(365, 30) is clear, its piece
// (372.160, 66.516)-(371.473, 63.014) is blocked one way and clear the other.
TEST_F(Plan, AChordOnAClearLegIsClearThoughTheSegmentTestBlocksItOneWay) {
  const Mapa& m = MapaDe("oficina");
  std::string fichero = m.fichero;
  int32_t a = app, s = sys;
  p.CargarMapaRecta(fichero, a, s);
  auto bloqueado = [&](double ax, double ay, double bx, double by) {
    double radio = 400, escala = 1.0 / 40, x = 0, y = 0;
    bool obst = false, re = false;
    p.Recta(ax, ay, bx, by, radio, obst, re, x, y, escala);
    return obst;
  };
  ASSERT_FALSE(bloqueado(375, 81, 365, 30));
  ASSERT_TRUE(bloqueado(372.160, 66.516, 371.473, 63.014));
  ASSERT_FALSE(bloqueado(371.473, 63.014, 372.160, 66.516));
  p.DesalocatarMIL();

  // The route of that one leg, the start standing twice: the curve runs along the leg, and some
  // of its chords are pieces that the test blocks.
  forma::Ruta r({{375, 81}, {365, 30}}, {1, 1, 2});
  trazea::Arreglo2D<double> curva;
  double radio = 400, escala = 1.0 / 40;
  const int16_t ultima = p.SplinesLibre(r.camino, r.nodos, curva, fichero, a, s, radio, escala);
  ASSERT_GE(ultima, 0);
  p.CargarMapaRecta(fichero, a, s);
  auto enTramo = [](double px, double py, double ax, double ay, double bx, double by) {
    const double t = std::clamp(
        ((px - ax) * (bx - ax) + (py - ay) * (by - ay)) / ((bx - ax) * (bx - ax) + (by - ay) * (by - ay)),
        0.0, 1.0);
    return std::hypot(px - (ax + t * (bx - ax)), py - (ay + t * (by - ay))) < 1e-6;
  };
  int bloqueadas = 0;
  for (int c = 0; c < ultima; ++c) {
    const double ax = curva(c, 0), ay = curva(c, 1), bx = curva(c + 1, 0), by = curva(c + 1, 1);
    if (!bloqueado(ax, ay, bx, by)) continue;
    ++bloqueadas;
    EXPECT_TRUE(enTramo(ax, ay, 375, 81, 365, 30) && enTramo(bx, by, 375, 81, 365, 30))
        << "chord " << c << " is blocked and on no leg";
  }
  EXPECT_GT(bloqueadas, 0) << "the fixture no longer has a chord that the test blocks on a clear leg";
  p.DesalocatarMIL();
}

}  // namespace
