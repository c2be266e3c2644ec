// Sonar echoes against the world and the three point buffers.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "tests/comun/mapas_ascii.h"
#include "tests/robot/simulado.h"

namespace {

using namespace prueba;

constexpr double kGrado = 3.14159265358979323846 / 180.0;

class Sonar : public Simulado {
 protected:
  void Mundo(Pared pared, int lado = kLado) {
    ASSERT_EQ(robot::simFijarMundoImagen(fixture::ImagenDeAscii(Mapa(pared, lado)), kEscala), 1);
  }
  // Places the robot at a world point (map frame) with a heading.
  static void Colocar(double mundoX, double mundoY, double th) {
    sfMoveRobot(static_cast<float>(mundoY), static_cast<float>(-mundoX), static_cast<float>(th));
  }
  // An echo of the robot's own frame in world coordinates.
  static PuntoLeido AlMundo(const PuntoLeido& p) {
    const PoseLeida r = Pose();
    const double c = std::cos(r.th * kGrado), s = std::sin(r.th * kGrado);
    const double gx = r.x + p.x * c - p.y * s, gy = r.y + p.x * s + p.y * c;
    return {-gy, gx};
  }
};

// Where a transducer's ray meets the line `coordenada` = `valor` of the world (0: X, 1: Y) inside
// the 2 m image and within range; the count of transducers that do.
int EcosEsperados(double mundoX, double mundoY, double th, int coordenada, double valor, bool lateral) {
  int n = 0;
  for (const robot::Transductor& t : robot::kSonar) {
    if (robot::EsLateral(t) != lateral) continue;
    const double rim = (th + t.rimGrados) * kGrado, eje = (th + t.ejeGrados) * kGrado;
    // Heading a in the robot's frame points along world (-sin a, cos a).
    const double px = mundoX - robot::kRadio * std::sin(rim), py = mundoY + robot::kRadio * std::cos(rim);
    const double dx = -std::sin(eje), dy = std::cos(eje);
    const double d = coordenada == 0 ? dx : dy, p = coordenada == 0 ? px : py;
    if (std::abs(d) < 1e-9) continue;
    const double r = (valor - p) / d;
    const double otra = coordenada == 0 ? py + r * dy : px + r * dx;
    if (r > 0 && r < robot::kAlcanceSonar && otra > 0 && otra < kLado * kEscala) ++n;
  }
  return n;
}

TEST_F(Sonar, EchoesLieOnTheWallTheRayMeets) {
  const struct {
    Pared pared;
    double x, y, th;
    int coordenada;
    double cara;  // the wall's face (world)
  } casos[] = {
      {Pared::kArriba, 1000, 500, 0, 1, 1800},     {Pared::kArriba, 900, 700, 20, 1, 1800},
      {Pared::kIzquierda, 1000, 1000, 90, 0, 200}, {Pared::kIzquierda, 1300, 800, 120, 0, 200},
      {Pared::kAbajo, 1000, 1500, 180, 1, 200},    {Pared::kDerecha, 600, 1000, -75, 0, 1800},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(static_cast<int>(c.pared));
    Mundo(c.pared);
    Colocar(c.x, c.y, c.th);
    simAvanzarCiclos(1);
    const auto frente = Puntos(sr_buf), todos = Puntos(sraw_buf);
    EXPECT_EQ(static_cast<int>(frente.size()), EcosEsperados(c.x, c.y, c.th, c.coordenada, c.cara, false));
    ASSERT_FALSE(frente.empty());
    const auto lado = Puntos(sl_buf);
    EXPECT_EQ(static_cast<int>(lado.size()), EcosEsperados(c.x, c.y, c.th, c.coordenada, c.cara, true));
    EXPECT_EQ(todos.size(), frente.size() + lado.size());
    for (const PuntoLeido& e : todos) {
      const PuntoLeido m = AlMundo(e);
      EXPECT_NEAR(c.coordenada == 0 ? m.x : m.y, c.cara, 0.5);  // well within a pixel (50 mm)
      EXPECT_LE(std::hypot(e.x, e.y), robot::kRadio + robot::kAlcanceSonar);
    }
    sfMoveRobot(0.0f, 0.0f, 0.0f);
  }
}

// A grid map's world stands at its origin: the same wall, moved with the origin, echoes where it
// now is, read through the grid's YAML.
TEST_F(Sonar, AGridWorldStandsAtItsOrigin) {
  constexpr double kOx = -3000, kOy = 1250;
  const auto yaml = fixture::Carpeta() / "mundo-rejilla.yaml";
  std::string error;
  ASSERT_TRUE(imaging::GuardarMapaRejilla(yaml.string(), fixture::ImagenDeAscii(Mapa(Pared::kArriba)),
                                          kEscala, kOx, kOy, &error))
      << error;
  ASSERT_EQ(simFijarMundo(yaml.c_str(), 0.0), 1);
  Colocar(1000 + kOx, 500 + kOy, 0);
  simAvanzarCiclos(1);
  const auto frente = Puntos(sr_buf);
  EXPECT_EQ(static_cast<int>(frente.size()), EcosEsperados(1000, 500, 0, 1, 1800, false));
  ASSERT_FALSE(frente.empty());
  for (const PuntoLeido& e : frente) EXPECT_NEAR(AlMundo(e).y, 1800 + kOy, 0.5);
  sfMoveRobot(0.0f, 0.0f, 0.0f);
  ASSERT_EQ(simFijarMundo(nullptr, 0.0), 1);
}

TEST_F(Sonar, SideTransducersFillTheSideBuffer) {
  Mundo(Pared::kIzquierda);
  Colocar(600, 1000, 0);  // the wall 400 mm to the left
  simAvanzarCiclos(1);
  const auto lado = Puntos(sl_buf);
  ASSERT_EQ(static_cast<int>(lado.size()), EcosEsperados(600, 1000, 0, 0, 200, true));
  EXPECT_EQ(lado.size(), 2u);
  for (const PuntoLeido& e : lado) EXPECT_NEAR(e.y, 400.0, 0.5);  // robot's frame: y to the left
  EXPECT_EQ(Puntos(sraw_buf).size(), Puntos(sr_buf).size() + lado.size());
}

TEST_F(Sonar, BuffersKeepTheNewest400OnTheirSpotsAsTheRobotTurns) {
  Mundo(Pared::kCaja);
  Colocar(1000, 1000, 0);
  sfSetRVelocity(20);
  for (int i = 0; i < 60; ++i) {
    simAvanzarCiclos(1);
    EXPECT_LE(Leer(sr_buf->cuenta), kPuntosBuffer);
    EXPECT_LE(Leer(sraw_buf->cuenta), kPuntosBuffer);
  }
  EXPECT_EQ(Leer(sraw_buf->cuenta), kPuntosBuffer);
  // Echoes of many headings, each still on the box's inner face as seen from the current pose.
  const auto todos = Puntos(sraw_buf);
  ASSERT_EQ(todos.size(), static_cast<size_t>(kPuntosBuffer));
  for (const PuntoLeido& e : todos) {
    const PuntoLeido m = AlMundo(e);
    const double cara =
        std::min({std::abs(m.x - 100), std::abs(m.x - 1900), std::abs(m.y - 100), std::abs(m.y - 1900)});
    EXPECT_LT(cara, 0.5) << m.x << ", " << m.y;
  }
  // The newest 12 front echoes are the last cycle's: on the current rays of the 12 transducers.
  sfSetFrontBuffer(12);
  const auto ultimos = Puntos(sr_buf);
  ASSERT_EQ(ultimos.size(), 12u);
  EXPECT_EQ(Leer(sraw_buf->cuenta), 12);
  for (const PuntoLeido& e : ultimos) {
    bool enUnRayo = false;
    for (const robot::Transductor& t : robot::kSonar) {
      if (robot::EsLateral(t)) continue;
      const double px = robot::kRadio * std::cos(t.rimGrados * kGrado),
                   py = robot::kRadio * std::sin(t.rimGrados * kGrado);
      const double dx = std::cos(t.ejeGrados * kGrado), dy = std::sin(t.ejeGrados * kGrado);
      const double cruz = (e.x - px) * dy - (e.y - py) * dx, delante = (e.x - px) * dx + (e.y - py) * dy;
      enUnRayo = enUnRayo || (std::abs(cruz) < 0.5 && delante > 0);
    }
    EXPECT_TRUE(enUnRayo) << e.x << ", " << e.y;
  }
}

TEST_F(Sonar, EmptyingEachBuffer) {
  Mundo(Pared::kCaja);
  Colocar(1000, 1000, 0);
  simAvanzarCiclos(3);
  ASSERT_GT(Leer(sr_buf->cuenta), 0);
  ASSERT_GT(Leer(sl_buf->cuenta), 0);
  const int32_t frente = Leer(sr_buf->cuenta), todos = Leer(sraw_buf->cuenta);

  sfSetSideBuffer(0);
  EXPECT_EQ(Leer(sl_buf->cuenta), 0);
  EXPECT_EQ(Leer(sr_buf->cuenta), frente);
  EXPECT_EQ(Leer(sraw_buf->cuenta), todos);

  sfSetFrontBuffer(0);
  for (BufferSonar* b : {sr_buf, sl_buf, sraw_buf}) {
    EXPECT_EQ(Leer(b->cuenta), 0);
    for (int i = 0; i < kPuntosBuffer; ++i) ASSERT_EQ(Leer(b->valido[i]), 0) << i;
  }
  simAvanzarCiclos(1);
  EXPECT_EQ(Leer(sr_buf->cuenta), 12);
  EXPECT_EQ(Leer(sl_buf->cuenta), 4);
  EXPECT_EQ(Leer(sraw_buf->cuenta), 16);
}

// A reader that takes the count with an acquire load may read the entries below it as plain
// memory: they were written before the count was published. ThreadSanitizer holds the layer to it.
TEST_F(Sonar, EntriesBelowAnAcquiredCountAreThere) {
  Mundo(Pared::kCaja);
  Colocar(1000, 1000, 0);  // still: entries once written stay as they are
  std::atomic<bool> fin{false};
  int32_t leidas = 0;
  std::thread lector([&] {
    while (!fin.load()) {
      const int32_t n = std::atomic_ref<int32_t>(sraw_buf->cuenta).load(std::memory_order_acquire);
      for (int32_t i = 0; i < n; ++i) {
        ASSERT_EQ(sraw_buf->valido[i], 1) << i;
        ASSERT_TRUE(std::isfinite(sraw_buf->x[i]) && std::isfinite(sraw_buf->y[i])) << i;
      }
      leidas = std::max(leidas, n);
    }
  });
  for (int i = 0; i < 20; ++i) {  // 16 echoes a cycle: the ring does not fill and wrap meanwhile
    simAvanzarCiclos(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  fin = true;
  lector.join();
  EXPECT_EQ(Leer(sraw_buf->cuenta), 320);
  EXPECT_GT(leidas, 0);
}

TEST_F(Sonar, NoEchoesWithoutAWorldOrBeforeTheBasicProcesses) {
  simAvanzarCiclos(5);  // empty space
  EXPECT_EQ(Leer(sraw_buf->cuenta), 0);
  simReiniciar();
  sfStartup(0, 0, 1);
  ASSERT_EQ(sfConnectToRobot(6, kBuzon), 1);
  Mundo(Pared::kCaja);
  Colocar(1000, 1000, 0);
  simAvanzarCiclos(5);
  EXPECT_EQ(Leer(sraw_buf->cuenta), 0);
  sfInitBasicProcs();
  simAvanzarCiclos(1);
  EXPECT_EQ(Leer(sraw_buf->cuenta), 16);
}

}  // namespace
