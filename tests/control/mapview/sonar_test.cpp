// Sonar echoes: gathered from the robot layer's three buffers, placed in the world with the
// robot's placement, kept as the last 100 distinct points and drawn as small circles.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "control/mapview/vista.h"
#include "tests/control/mapview/ayuda_mapa.h"
#include "tests/control/robot_falso.h"

using namespace prueba;

namespace {

const Rgb kEco = Empaquetado(0x40FF8C11);

class Sonar : public testing::Test {
 protected:
  void SetUp() override {
    falso::Reiniciar();
    VaciarBufferLecturasSonares();
    falso::Reiniciar();  // the log starts after the emptying
  }
  // A robot placed at a pose on a 640 x 480 map at 20 mm a pixel.
  void Colocar(double x, double y, double rumbo) {
    PosicionarRobotVirtual(x, y, rumbo, 0, 2);
    ActualizarVista(x, y, rumbo, 0, 0);
  }
  static int Indice() { return Mapa().IndiceSonar; }
  static rovimo::Punto Ranura(int i) {
    return Mapa().LecturasSonar[static_cast<size_t>((i + rovimo::kLecturasSonar) % rovimo::kLecturasSonar)];
  }
  MapaAbierto mapa_{480, 640, 20.0};
};

}  // namespace

TEST_F(Sonar, AnEchoIsPlacedWithTheRobotsPoseInWholeWorldUnits) {
  struct Caso {
    double x, y, rumbo;
    float eco_x, eco_y;  // robot layer's frame: x ahead, y to the left
    double mundo_x, mundo_y;
  };
  const std::vector<Caso> casos = {
      {5000, 5000, 0, 1000, 0, 5000, 6000},
      {5000, 5000, 90, 1000, 0, 4000, 5000},
      {5000, 5000, 0, 0, 500, 4500, 5000},  // to the left of a robot facing up the map
      {3000, 2000, 0, 10.7f, 0.9f, 2999, 2010},
  };
  for (const Caso& c : casos) {
    Colocar(c.x, c.y, c.rumbo);
    const int antes = Indice();
    falso::PonerEcos(sr_buf, {{c.eco_x, c.eco_y, 1}});
    ObtenerLecturaSonares();
    ASSERT_EQ(Indice(), (antes + 1) % rovimo::kLecturasSonar) << c.eco_x << ", " << c.eco_y;
    EXPECT_EQ(Ranura(antes).x, c.mundo_x) << c.rumbo;
    EXPECT_EQ(Ranura(antes).y, c.mundo_y) << c.rumbo;
    falso::PonerEcos(sr_buf, {});
  }
}

TEST_F(Sonar, BuffersAreReadInOrderOnlyValidEntriesAndNoPointTwice) {
  Colocar(0, 0, 0);
  const int antes = Indice();
  falso::PonerEcos(sr_buf, {{100, 0, 1}, {200, 0, 0}, {100, 0, 1}});  // invalid one skipped, duplicate once
  falso::PonerEcos(sl_buf, {{0, -300, 1}});
  falso::PonerEcos(sraw_buf, {{100, 0, 1}, {400, 0, 7}, {0, 0, 1}});  // (0, 0) matches an empty slot
  ObtenerLecturaSonares();
  ASSERT_EQ(Indice(), antes + 3);
  EXPECT_EQ(Ranura(antes).y, 100);
  EXPECT_EQ(Ranura(antes + 1).x, 300);
  EXPECT_EQ(Ranura(antes + 2).y, 400);
  // A second reading of the same echoes stores nothing new.
  ObtenerLecturaSonares();
  EXPECT_EQ(Indice(), antes + 3);
}

TEST_F(Sonar, TheRingWrapsAfterAHundredNewPointsAndSurvivesTheMap) {
  Colocar(0, 0, 0);
  const int antes = Indice();
  for (int i = 1; i <= 101; ++i) {
    falso::PonerEcos(sr_buf, {{static_cast<float>(i), 0, 1}});
    ObtenerLecturaSonares();
  }
  EXPECT_EQ(Indice(), antes + 1);
  EXPECT_EQ(Ranura(antes).y, 101);  // the 101st point took the first one's slot
  EXPECT_EQ(Ranura(antes + 1).y, 2);
  // Closing and opening maps leaves the store as it was.
  { MapaAbierto otro(100, 100, 5.0); }
  EXPECT_EQ(Ranura(antes).y, 101);
  EXPECT_EQ(Indice(), antes + 1);
}

TEST_F(Sonar, CountsOutsideTheBufferAreClamped) {
  Colocar(0, 0, 0);
  falso::PonerEcos(sl_buf, {});
  for (int32_t cuenta : {-1, 401, 1000000}) {
    SCOPED_TRACE(cuenta);
    falso::PonerEcos(sr_buf, {{50, 0, 1}});
    std::atomic_ref<int32_t>(sr_buf->cuenta).store(cuenta);
    std::atomic_ref<int32_t>(sraw_buf->cuenta).store(cuenta);
    ObtenerLecturaSonares();  // no read past the 400 entries (the sanitizers watch)
  }
  // With 401 and more, entry 0 counted: the point (0, 50) is in the store once.
  EXPECT_EQ(std::count_if(Mapa().LecturasSonar.begin(), Mapa().LecturasSonar.end(),
                          [](const rovimo::Punto& p) { return p.x == 0 && p.y == 50; }),
            1);
}

TEST_F(Sonar, EchoesAreCirclesOfRadius5InTheWorkBufferAndEmptyingLeavesNone) {
  Colocar(6400, 4800, 0);
  falso::PonerEcos(sr_buf, {{1000, 0, 1}});  // world (6400, 5800): device (320, 190)
  MbufCopy(Mapa().MapaBase, Mapa().MapaTrabajo);
  ObtenerLecturaSonares();
  const MIL_ID t = Mapa().MapaTrabajo;
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{325, 190}, {315, 190}, {320, 185}, {320, 195}})
    EXPECT_EQ(Pixel(t, x, y), kEco) << x << ", " << y;
  EXPECT_EQ(Pixel(t, 320, 190), kBlanco);
  MgraDot(M_DEFAULT, t, 1, 1);
  EXPECT_EQ(Pixel(t, 1, 1), kNegro);                  // the colour is set back to 0
  EXPECT_EQ(Pixel(mapa_.buffer, 325, 190), kBlanco);  // nothing shown by itself

  const int indice = Indice();
  VaciarBufferLecturasSonares();
  EXPECT_EQ(Indice(), indice);
  EXPECT_TRUE(std::all_of(Mapa().LecturasSonar.begin(), Mapa().LecturasSonar.end(),
                          [](const rovimo::Punto& p) { return p.x == 0 && p.y == 0; }));
  EXPECT_EQ(falso::Llamadas(), (std::vector<std::string>{"sfSetFrontBuffer(0)", "sfSetSideBuffer(0)"}));
  // The emptied slots hold world (0, 0), device (0, 480), but no echo: nothing is drawn.
  MbufCopy(Mapa().MapaBase, t);
  ObtenerLecturaSonares();
  EXPECT_EQ(Pixel(t, 0, 475), kBlanco);
  EXPECT_EQ(Pixel(t, 325, 190), kBlanco);
}

// Empty slots sit at world (0, 0): with the view shifted so that the origin is on the map, device
// (50, 430), a circle there would show an echo that was never heard.
TEST_F(Sonar, OnlySlotsHoldingAnEchoAreDrawn) {
  struct Caso {
    const char* nombre;
    bool eco;     // one echo 1000 ahead of a robot at (1000, 1000): world (1000, 2000)
    bool vaciar;  // the store emptied after the reading
    bool eco_dibujado;
  };
  const std::vector<Caso> casos = {
      {"emptied store", false, true, false},
      {"one echo", true, false, true},
      {"an echo, then emptied", true, true, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    VaciarBufferLecturasSonares();
    RecalcularMapaMIL(20, 1000, 1000, 0, 0, 0, 1);
    Colocar(1000, 1000, 0);
    if (c.eco) falso::PonerEcos(sr_buf, {{1000, 0, 1}});
    ObtenerLecturaSonares();
    falso::PonerEcos(sr_buf, {});
    if (c.vaciar) VaciarBufferLecturasSonares();
    const MIL_ID t = Mapa().MapaTrabajo;
    MbufCopy(Mapa().MapaBase, t);
    ObtenerLecturaSonares();
    // World (0, 0) at device (50, 430); world (1000, 2000) at (100, 330).
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{55, 430}, {45, 430}, {50, 425}, {50, 435}})
      EXPECT_EQ(Pixel(t, x, y), kBlanco) << x << ", " << y;
    EXPECT_EQ(Pixel(t, 105, 330) == kEco, c.eco_dibujado);
  }
}
