// Motion: speeds with their acceleration limits, arcs, heading control, and walls of the world in
// the map's frame.
#include <cmath>
#include <string>
#include <vector>

#include "tests/comun/mapas_ascii.h"
#include "tests/robot/simulado.h"

namespace {

using namespace prueba;

constexpr double kGrado = 3.14159265358979323846 / 180.0;

class Movimiento : public Simulado {};

TEST_F(Movimiento, StraightAtTheSpeedAskedAlongTheHeading) {
  const struct {
    double th;
    int vel;
  } casos[] = {{0, 400}, {90, 400}, {-135, 250}, {30, -300}, {0, 5000}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.th);
    sfMoveRobot(1000.0f, -500.0f, static_cast<float>(c.th));
    const double v = std::clamp<double>(c.vel, -robot::kVelMax, robot::kVelMax);
    const double cx = std::cos(c.th * kGrado), cy = std::sin(c.th * kGrado);
    sfSetVelocity(c.vel);
    simAvanzarCiclos(1);
    // One cycle of acceleration from rest.
    const double primer = std::copysign(robot::kAcel * 0.1 * 0.1, v);
    EXPECT_NEAR(Pose().x, 1000.0 + primer * cx, 1e-3);
    EXPECT_NEAR(Pose().y, -500.0 + primer * cy, 1e-3);
    simAvanzarCiclos(25);
    EXPECT_FLOAT_EQ(Leer(sfRobot.vel), static_cast<float>(v));
    const PoseLeida a = Pose();
    simAvanzarCiclos(10);
    const PoseLeida b = Pose();
    EXPECT_NEAR(b.x - a.x, v * cx, 0.02);
    EXPECT_NEAR(b.y - a.y, v * cy, 0.02);
    EXPECT_NEAR(DiferenciaGrados(b.th, c.th), 0.0, 1e-4);
    sfSetVelocity(0);
    simAvanzarCiclos(30);
  }
}

TEST_F(Movimiento, TurnsOnTheSpotAtTheTurnSpeedAsked) {
  const struct {
    int giro;
    double efectivo;
  } casos[] = {{30, 30}, {-45, -45}, {500, robot::kVelGiroMax}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.giro);
    sfMoveRobot(100.0f, 200.0f, 170.0f);
    sfSetRVelocity(c.giro);
    simAvanzarCiclos(15);
    const PoseLeida a = Pose();
    simAvanzarCiclos(10);
    const PoseLeida b = Pose();
    EXPECT_NEAR(DiferenciaGrados(b.th, a.th), std::remainder(c.efectivo, 360.0), 1e-3);
    EXPECT_GT(b.th, -180.0);
    EXPECT_LE(b.th, 180.0);
    EXPECT_DOUBLE_EQ(b.x, 100.0);
    EXPECT_DOUBLE_EQ(b.y, 200.0);
    sfSetRVelocity(0);
    simAvanzarCiclos(20);
  }
}

TEST_F(Movimiento, SpeedAndTurnTogetherDriveAClosedCircle) {
  sfSetVelocity(300);
  sfSetRVelocity(30);
  simAvanzarCiclos(10);
  const PoseLeida inicio = Pose();
  simAvanzarCiclos(60);  // half a turn: across the diameter
  const PoseLeida medio = Pose();
  const double diametro = 2.0 * 300.0 / (30.0 * kGrado);
  EXPECT_NEAR(std::hypot(medio.x - inicio.x, medio.y - inicio.y), diametro, 0.05);
  EXPECT_NEAR(std::abs(DiferenciaGrados(medio.th, inicio.th)), 180.0, 1e-3);
  simAvanzarCiclos(60);
  const PoseLeida fin = Pose();
  EXPECT_NEAR(fin.x, inicio.x, 0.05);
  EXPECT_NEAR(fin.y, inicio.y, 0.05);
  EXPECT_NEAR(DiferenciaGrados(fin.th, inicio.th), 0.0, 1e-3);
}

TEST_F(Movimiento, HeadingControlSettlesTheShortWayRound) {
  const struct {
    double desde;
    int hacia;
  } casos[] = {{0, 90}, {170, -170}, {-30, 45}, {0, 180}, {10, -100}, {45, 45}};
  for (const auto& c : casos) {
    SCOPED_TRACE(std::to_string(c.desde) + " -> " + std::to_string(c.hacia));
    sfMoveRobot(0.0f, 0.0f, static_cast<float>(c.desde));
    sfSetHeading(c.hacia);
    const double total = DiferenciaGrados(c.hacia, c.desde);
    double hecho = 0.0, antes = c.desde;
    for (int i = 0; i < 60; ++i) {
      simAvanzarCiclos(1);
      hecho += DiferenciaGrados(Pose().th, antes);
      antes = Pose().th;
      // Never the long way, never far past the heading.
      EXPECT_GE(hecho * total, -1e-9);
      EXPECT_LE(std::abs(hecho), std::abs(total) + 0.5);
    }
    EXPECT_NEAR(DiferenciaGrados(Pose().th, c.hacia), 0.0, 0.05);
    EXPECT_NEAR(Leer(sfRobot.rvel), 0.0, 0.5);
    simAvanzarCiclos(20);
    EXPECT_NEAR(DiferenciaGrados(Pose().th, c.hacia), 0.0, 0.05);
    EXPECT_EQ(Pose().x, 0.0);
  }
}

// From rest, to every whole heading: never past it, and on it exactly once settled.
TEST_F(Movimiento, HeadingControlNeverOvershoots) {
  for (double desde : {0.0, 37.5, -120.0})
    for (int hacia = -179; hacia <= 180; ++hacia) {
      SCOPED_TRACE(std::to_string(desde) + " -> " + std::to_string(hacia));
      sfSetRVelocity(0);
      sfMoveRobot(0.0f, 0.0f, static_cast<float>(desde));
      simAvanzarCiclos(15);  // at rest
      sfSetHeading(hacia);
      const double total = DiferenciaGrados(hacia, desde);
      double hecho = 0.0, antes = Pose().th;
      for (int i = 0; i < 40; ++i) {
        simAvanzarCiclos(1);
        hecho += DiferenciaGrados(Pose().th, antes);
        antes = Pose().th;
        ASSERT_LE(std::abs(hecho), std::abs(total) + 1e-4) << "cycle " << i;
      }
      ASSERT_NEAR(DiferenciaGrados(Pose().th, hacia), 0.0, 1e-4);
    }
}

TEST_F(Movimiento, StopsAtTheWallItDrivesAtInTheMapsFrame) {
  // Poses and stops in world coordinates (origin at the image's bottom-left corner, y up); the
  // robot is placed in its own frame: x = world Y, y = -world X.
  const struct {
    Pared pared;
    double mundoX, mundoY, th;
    int vel;
    double paradaX, paradaY;  // world
  } casos[] = {
      {Pared::kArriba, 1000, 500, 0, 600, 1000, 1800 - robot::kRadio},
      {Pared::kIzquierda, 1000, 1000, 90, 600, 200 + robot::kRadio, 1000},
      {Pared::kAbajo, 1000, 1000, 180, 600, 1000, 200 + robot::kRadio},
      {Pared::kDerecha, 1000, 1000, -90, 600, 1800 - robot::kRadio, 1000},
      // One pixel thick, at full speed.
      {Pared::kFinaArriba, 1000, 300, 0, 1000, 1000, 1450 - robot::kRadio},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(static_cast<int>(c.pared));
    ASSERT_EQ(robot::simFijarMundoImagen(fixture::ImagenDeAscii(Mapa(c.pared)), kEscala), 1);
    sfMoveRobot(static_cast<float>(c.mundoY), static_cast<float>(-c.mundoX), static_cast<float>(c.th));
    const int contactos = simContactos();
    sfSetVelocity(c.vel);
    simAvanzarCiclos(60);
    const PoseLeida p = Pose();
    EXPECT_NEAR(-p.y, c.paradaX, 0.05);
    EXPECT_NEAR(p.x, c.paradaY, 0.05);
    EXPECT_EQ(Leer(sfRobot.contacto), 1);
    EXPECT_EQ(Leer(sfRobot.vel), 0.0f);
    // Still pressing: it stays; backing off: it leaves the wall.
    simAvanzarCiclos(10);
    EXPECT_NEAR(Pose().x, p.x, 1e-3);
    EXPECT_NEAR(Pose().y, p.y, 1e-3);
    sfSetVelocity(-200);
    simAvanzarCiclos(10);
    EXPECT_EQ(Leer(sfRobot.contacto), 0);
    // Pressing on counts as the one touch it is.
    EXPECT_EQ(simContactos(), contactos + 1);
    EXPECT_GT(std::hypot(Pose().x - p.x, Pose().y - p.y), 50.0);
    sfSetVelocity(0);
    simAvanzarCiclos(10);
  }
}

// Scales whose cell indices or extents the world's conversions cannot hold are refused as a scale
// that is not positive is.
TEST_F(Movimiento, WorldScalesOutsideTheirRangeAreRefused) {
  const imaging::Imagen mapa = fixture::ImagenDeAscii(Mapa(Pared::kArriba));
  const struct {
    double escala;
    bool aceptada;
  } casos[] = {{1e-3, true},   {kEscala, true}, {1e6, true},    {9e-4, false},
               {3e-17, false}, {1e-300, false}, {1.1e6, false}, {1e300, false}};
  for (const auto& c : casos) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(robot::simFijarMundoImagen(mapa, c.escala), c.aceptada ? 1 : 0) << c.escala;
    const std::string aviso = testing::internal::GetCapturedStderr();
    EXPECT_EQ(aviso.empty(), c.aceptada) << c.escala << ": " << aviso;
  }
}

TEST_F(Movimiento, WorldFromABitmapFileAndBackToEmptySpace) {
  const std::string ruta = fixture::EscribirAscii(Mapa(Pared::kArriba), "arriba.bmp");
  testing::internal::CaptureStderr();
  EXPECT_EQ(simFijarMundo("no-existe.bmp", kEscala), 0);
  EXPECT_EQ(simFijarMundo(ruta.c_str(), 0.0), 0);
  EXPECT_EQ(simFijarMundo(fixture::EscribirBytes("BM no bitmap", "roto.bmp").c_str(), kEscala), 0);
  const std::string avisos = testing::internal::GetCapturedStderr();
  EXPECT_NE(avisos.find("no-existe.bmp"), std::string::npos);
  EXPECT_NE(avisos.find("roto.bmp"), std::string::npos);

  ASSERT_EQ(simFijarMundo(ruta.c_str(), kEscala), 1);
  // A refused world keeps the one before.
  EXPECT_EQ(simFijarMundo("no-existe.bmp", kEscala), 0);
  sfMoveRobot(500.0f, -1000.0f, 0.0f);
  sfSetVelocity(600);
  simAvanzarCiclos(60);
  EXPECT_NEAR(Pose().x, 1800 - robot::kRadio, 0.05);

  // Far off the image is free space; a place that is not a number is refused.
  sfMoveRobot(4e6f, -4e6f, 0.0f);
  sfMoveRobot(std::nanf(""), 0.0f, 0.0f);
  simAvanzarCiclos(5);
  EXPECT_GT(Pose().x, 4e6);
  EXPECT_EQ(Leer(sfRobot.contacto), 0);
  sfMoveRobot(500.0f, -1000.0f, 0.0f);

  ASSERT_EQ(simFijarMundo(nullptr, 0.0), 1);
  simAvanzarCiclos(40);
  EXPECT_GT(Pose().x, 2500.0);
  EXPECT_EQ(Leer(sfRobot.contacto), 0);
}

}  // namespace
