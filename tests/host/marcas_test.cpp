// The host's layer of what the sonar heard: which echoes mark the planning map, which later echoes
// clear a mark, which are ignored; the transducer an echo's place tells; the objects that go into
// the simulated world only.
#include "host/marcas.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/obstaculos.h"
#include "host/replanificar.h"
#include <robot/robot.h>

namespace fs = std::filesystem;

namespace {

using anfitrion::CapaMarcas;
using anfitrion::Celda;
using anfitrion::Lectura;
using anfitrion::PuntoMm;

constexpr double kMm = 40;

// A free 200 x 50 pixel map (8 x 2 m) with a wall down column 90 (3.6 m from the left).
imaging::Imagen Plano() {
  imaging::Imagen img;
  img.ancho = 200;
  img.alto = 50;
  img.rgb.assign(static_cast<size_t>(img.ancho * img.alto * 3), static_cast<char>(255));
  for (int f = 0; f < img.alto; ++f)
    for (int b = 0; b < 3; ++b) img.rgb[static_cast<size_t>((f * img.ancho + 90) * 3 + b)] = 0;
  return img;
}

Lectura Eco(int32_t transductor, PuntoMm desde, PuntoMm eco) {
  return {transductor, desde, eco, std::hypot(eco.x - desde.x, eco.y - desde.y)};
}

TEST(SonarMarks, AnEchoTheMapDoesNotExplainMarksItsCellWithinTheTrustedRangeOnly) {
  struct Caso {
    const char* que;
    PuntoMm desde, eco;
    bool marca, ignorado;
  };
  const Caso casos[] = {
      {"free space 1 m away", {400, 1000}, {1400, 1000}, true, false},
      {"free space just inside the range", {4000, 1000}, {6990, 1000}, true, false},
      {"free space beyond the range", {4000, 1000}, {7010, 1000}, false, true},
      {"on the map's wall", {2000, 1000}, {90 * kMm + 10, 1000}, false, false},
      {"the free pixel beside the wall", {2000, 1000}, {89 * kMm + 20, 1000}, false, false},
      {"two pixels off the wall", {2000, 1000}, {88 * kMm + 20, 1000}, true, false},
      {"off the map", {400, 1000}, {-500, 1000}, false, false},
  };
  for (const Caso& c : casos) {
    CapaMarcas capa(Plano(), kMm, 3000);
    EXPECT_EQ(capa.Anotar(Eco(3, c.desde, c.eco)), c.marca) << c.que;
    EXPECT_EQ(capa.Marcada(capa.CeldaDe(c.eco)), c.marca) << c.que;
    EXPECT_EQ(capa.Ignorados(), c.ignorado ? 1 : 0) << c.que;
  }
}

TEST(SonarMarks, ALaterEchoOfTheSameTransducerBeyondAMarkClearsIt) {
  CapaMarcas capa(Plano(), kMm, 3000);
  const PuntoMm robot{400, 1000}, caja{1400, 1000};
  ASSERT_TRUE(capa.Anotar(Eco(3, robot, caja)));
  ASSERT_FALSE(capa.Anotar(Eco(3, robot, caja))) << "a cell already marked is no new mark";
  // Another transducer's ray through the cell, and an echo short of it, leave it.
  capa.Anotar(Eco(5, robot, {2400, 1000}));
  capa.Anotar(Eco(7, robot, {1000, 1000}));
  EXPECT_TRUE(capa.Marcada(capa.CeldaDe(caja)));
  // An echo of a transducer the host could not tell clears nothing.
  Lectura sinSaber = Eco(3, robot, {2400, 1000});
  sinSaber.transductor = -1;
  capa.Anotar(sinSaber);
  EXPECT_TRUE(capa.Marcada(capa.CeldaDe(caja)));
  // The same transducer now hears something farther along the same line: the box is gone.
  capa.Anotar(Eco(3, robot, {2400, 1000}));
  EXPECT_FALSE(capa.Marcada(capa.CeldaDe(caja)));
  EXPECT_EQ(capa.Borradas(), 1);
  // The mark transducer 7 made on the same line stays: only transducer 3 saw through it.
  EXPECT_TRUE(capa.Marcada(capa.CeldaDe({1000, 1000})));
  EXPECT_TRUE(capa.Marcada(capa.CeldaDe({2400, 1000})));
  EXPECT_EQ(capa.Marcas(), 2);  // the far echoes of transducers 5, -1 and 3 share one cell
  EXPECT_EQ(capa.EcosMarcados(), 3);
}

TEST(SonarMarks, TheMarkedMapAndTheMarksOnTheChordAhead) {
  CapaMarcas capa(Plano(), kMm, 3000);
  const PuntoMm robot{400, 1000};
  capa.Anotar(Eco(3, robot, {2000, 1000}));
  capa.Anotar(Eco(3, robot, {600, 1100}));  // beside the robot
  const imaging::Imagen img = capa.Mapa();
  const Celda c = capa.CeldaDe({2000, 1000});
  EXPECT_EQ(img.rgb[static_cast<size_t>((c.fila * img.ancho + c.columna) * 3)], 0);
  EXPECT_EQ(capa.Todas().size(), 2U);
  Celda cual;
  // Ahead on the chord; the chord passing 300 mm by it at a radius of 400; one that ends short.
  EXPECT_TRUE(capa.MarcaCerca(robot, {3000, 1000}, 400, capa.Todas(), &cual));
  EXPECT_EQ(cual, c);
  EXPECT_TRUE(capa.MarcaCerca(robot, {3000, 1300}, 400, capa.Todas(), nullptr));
  EXPECT_FALSE(capa.MarcaCerca(robot, {1200, 1000}, 400, {c}, nullptr));
  // The mark beside the robot is not in the way of a chord that leads away from it.
  EXPECT_FALSE(capa.MarcaCerca(robot, {400, 200}, 400, {capa.CeldaDe({600, 1100})}, nullptr));
  EXPECT_TRUE(capa.MarcaCerca(robot, {900, 1100}, 400, {capa.CeldaDe({600, 1100})}, nullptr));
}

// A map whose bottom-left corner is elsewhere in the world (a grid map's origin).
TEST(SonarMarks, CellsCountFromTheMapsCorner) {
  CapaMarcas capa(Plano(), kMm, 3000, {1000, 500});
  EXPECT_EQ(capa.CeldaDe({1020, 520}), (Celda{0, 49}));
  EXPECT_EQ(capa.CeldaDe({1000 + 10 * kMm + 1, 500 + 2 * kMm - 1}), (Celda{10, 48}));
  EXPECT_NEAR(capa.Centro({0, 49}).x, 1020, 1e-9);
  EXPECT_NEAR(capa.Centro({0, 49}).y, 520, 1e-9);
}

TEST(SonarMarks, AnEchosPlaceTellsTheTransducerWhoseRayItLiesOn) {
  for (int32_t s = 0; s < robot::kTransductores; ++s) {
    const robot::Transductor& t = robot::kSonar[s];
    const double rim = t.rimGrados * M_PI / 180, eje = t.ejeGrados * M_PI / 180;
    const double x = robot::kRadio * std::cos(rim) + 1234 * std::cos(eje),
                 y = robot::kRadio * std::sin(rim) + 1234 * std::sin(eje);
    EXPECT_EQ(anfitrion::TransductorDe(x, y, 10), s);
    // 60 mm off the ray: heard at another pose.
    EXPECT_EQ(anfitrion::TransductorDe(x - 60 * std::sin(eje), y + 60 * std::cos(eje), 10), -1) << s;
  }
}

class ObstaclesFile : public testing::Test {
 protected:
  void SetUp() override {
    carpeta_ = fs::path(testing::TempDir()) / ("obstaculos_" + std::to_string(getpid()));
    fs::create_directories(carpeta_);
    std::ofstream(carpeta_ / "caja.dat") << "caja\n002\n4\n-300 -100\n300 -100\n300 100\n-300 100\n";
    std::ofstream(carpeta_ / "suelo.dat") << "suelo\n001\n4\n0 0\n100 0\n100 100\n0 100\n";
  }
  void TearDown() override { fs::remove_all(carpeta_); }
  std::string Fichero(const std::string& texto) {
    const fs::path f = carpeta_ / "obstaculos.txt";
    std::ofstream(f) << texto;
    return f.string();
  }
  fs::path carpeta_;
};

TEST_F(ObstaclesFile, ObjectsArePlacedByTheirPosesAndFilledIntoTheWorldOnly) {
  std::vector<anfitrion::Contorno> objetos;
  std::string error;
  // Two boxes, the second turned a quarter, and the start pose line the description file ends with.
  ASSERT_TRUE(anfitrion::LeerObstaculos(Fichero("2\ncaja\n1000 1000 0\ncaja\n3000 1000 90\n1500 2000 90\n"),
                                        objetos, error))
      << error;
  ASSERT_EQ(objetos.size(), 2U);
  EXPECT_NEAR(objetos[1][0].x, 3100, 1e-9);  // (-300, -100) turned a quarter: (100, -300)
  EXPECT_NEAR(objetos[1][0].y, 700, 1e-9);
  imaging::Imagen img = Plano();
  anfitrion::PintarObstaculos(img, objetos, [](double x, double y, double* c, double* f) {
    *c = x / kMm;
    *f = 50 - y / kMm;
  });
  auto negro = [&](double x, double y) {
    const auto c = static_cast<size_t>(x / kMm), f = static_cast<size_t>(50 - y / kMm);
    return img.rgb[(f * 200 + c) * 3] == 0;
  };
  EXPECT_TRUE(negro(1000, 1000));
  EXPECT_TRUE(negro(1280, 920));
  EXPECT_FALSE(negro(1000, 1150));  // the first box is 200 mm tall
  EXPECT_TRUE(negro(3000, 1250));   // the second stands 600 mm tall
  EXPECT_FALSE(negro(3250, 1000));
}

TEST_F(ObstaclesFile, AFileThatDoesNotReadSaysWhy) {
  struct Caso {
    const char* texto;
    const char* dice;
  };
  const Caso casos[] = {
      {"", "a count of 0 to 30"},
      {"31\n", "a count of 0 to 30"},
      {"1\nmesa\n0 0 0\n", "mesa.dat does not read"},
      {"1\ncaja\n100 200\n", "the pose of caja"},
      {"1\nsuelo\n", "map boundary"},
  };
  for (const Caso& c : casos) {
    std::vector<anfitrion::Contorno> objetos;
    std::string error;
    EXPECT_FALSE(anfitrion::LeerObstaculos(Fichero(c.texto), objetos, error)) << c.texto;
    EXPECT_NE(error.find(c.dice), std::string::npos) << c.texto << ": " << error;
  }
}

}  // namespace
