// The virtual robot and its head on the map, the view update, trajectory dots, rescales and the
// zone switches.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "control/mapview/vista.h"
#include "tests/control/mapview/ayuda_mapa.h"
#include "tests/control/robot_falso.h"

using namespace prueba;
namespace mapa = rovimo::mapa;

namespace {

const Rgb kFlecha = Empaquetado(0x40002DFF), kVisual = Empaquetado(0x40F9A267),
          kPunto = Empaquetado(0x400000C8), kZona = Empaquetado(0x405CD701), kEco = Empaquetado(0x40FF8C11);

// Pixels of a buffer's column or row between two positions that have the colour.
int Cuenta(MIL_ID buf, int x0, int y0, int x1, int y1, Rgb color) {
  int n = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) n += Pixel(buf, x, y) == color;
  return n;
}

// Every test starts with no zone and no echoes of earlier ones: a robot layer with empty buffers
// and the store emptied.
class VistaRobot : public testing::Test {
 protected:
  void SetUp() override {
    falso::Reiniciar();
    VaciarBufferLecturasSonares();
    {
      MapaAbierto m(10, 10, 1.0);
      NoUsarZonaAltaResolucion();
    }
  }
};

}  // namespace

TEST_F(VistaRobot, TheOctagonAndArrowSitWhereTheirWorldPointsFall) {
  MapaAbierto m(480, 640, 20.0);
  PosicionarRobotVirtual(6400, 4800, 0, 0, 0);
  // The robot alone, as the update draws it first.
  mapa::DibujarRobot(Mapa().MatrizRobot);
  const MIL_ID t = Mapa().MapaTrabajo;
  for (int x = 315; x <= 324; ++x) {
    EXPECT_EQ(Pixel(t, x, 230), x == 320 ? kFlecha : kNegro) << x;  // front edge R7-R0, the arrow's base
    EXPECT_EQ(Pixel(t, x, 249), kNegro) << x;                       // back edge R4-R3
  }
  EXPECT_EQ(Pixel(t, 314, 230), kBlanco);
  EXPECT_EQ(Pixel(t, 325, 249), kBlanco);
  EXPECT_EQ(Cuenta(t, 320, 199, 320, 231, kFlecha), 31);  // R8 (320, 230) to the tip R9 (320, 200)
  EXPECT_EQ(Pixel(t, 320, 199), kBlanco);
}

TEST_F(VistaRobot, EachFigureShowsInItsColourAfterAnUpdate) {
  MapaAbierto m(480, 640, 20.0);
  PosicionarRobotVirtual(6400, 4800, 0, 180, 0);  // the head looks back, away from the arrow
  PintarPuntoTrayectoria(1000, 1000);
  MgraDot(M_DEFAULT, Mapa().MapaTrabajo, 1, 1);  // the dot's colour stays current
  EXPECT_EQ(Pixel(Mapa().MapaTrabajo, 1, 1), kPunto);
  AjustarZonaAltaResolucion(0, 4000, 2000, 2000);
  falso::PonerEcos(sr_buf, {{1000, 0, 1}});  // 1000 ahead: world (6400, 5800), device (320, 190)
  ActualizarVista(6400, 4800, 0, 180, 0);
  struct Muestra {
    const char* que;
    int x, y;
    Rgb color;
  };
  const std::vector<Muestra> muestras = {
      {"octagon", 315, 249, kNegro},    {"arrow", 320, 215, kFlecha},      {"dart", 315, 235, kNegro},
      {"view line", 336, 326, kVisual}, {"dot", 50, 430, kPunto},          {"zone", 50, 280, kZona},
      {"echo", 325, 190, kEco},         {"free space", 200, 100, kBlanco},
  };
  for (const Muestra& s : muestras) EXPECT_EQ(Pixel(m.buffer, s.x, s.y), s.color) << s.que;
  // The dot stays in the base map and under every later redraw.
  EXPECT_EQ(Pixel(Mapa().MapaBase, 50, 430), kPunto);
  ActualizarVista(3000, 3000, 0, 180, 0);
  EXPECT_EQ(Pixel(m.buffer, 50, 430), kPunto);
  EXPECT_EQ(Pixel(m.buffer, 320, 215), kBlanco);  // the robot moved
}

TEST_F(VistaRobot, AHeadingOf90PointsTheArrowLeft) {
  MapaAbierto m(480, 640, 20.0);
  PosicionarRobotVirtual(6400, 4800, 90, 180, 0);
  EXPECT_EQ(Cuenta(m.buffer, 281, 240, 309, 240, kFlecha), 29);  // R8 (310, 240) to R9 (280, 240)
  EXPECT_EQ(Cuenta(m.buffer, 320, 195, 320, 230, kFlecha), 0);
}

TEST_F(VistaRobot, Mode1CentresAndTurnsTheMapSoTheArrowPointsUp) {
  MapaAbierto m(std::string(RUTA_MAPAS) + "/sala/sala.txt", 200, 300, 20.0);
  PosicionarRobotVirtual(3000, 2000, 90, 180, 0);
  PintarPuntoTrayectoria(4000, 1000);
  ASSERT_EQ(Pixel(Mapa().MapaBase, 200, 150), kPunto);
  // The mesa lies 1500 mm ahead of a robot facing left: with the view turned it shows above it.
  ActualizarVista(3000, 2000, 90, 180, 1);
  // Straight up from R8 (row 90) to the tip (row 60); 2999.99... of the turned frame truncates
  // to column 149.
  EXPECT_EQ(Cuenta(m.buffer, 149, 50, 149, 99, kFlecha), 31);
  EXPECT_EQ(Cuenta(m.buffer, 0, 0, 299, 199, kFlecha), 31 + 2 * 5);  // and the two barbs
  EXPECT_GT(Cuenta(m.buffer, 125, 5, 175, 45, kGris), 20);
  EXPECT_EQ(Cuenta(m.buffer, 50, 80, 100, 120, kGris), 0);
  EXPECT_EQ(Pixel(m.buffer, 150, 25), kBlanco);  // outlines only
  EXPECT_EQ(Cuenta(Mapa().MapaBase, 0, 0, 299, 199, kPunto), 0);
}

TEST_F(VistaRobot, Mode2OnlyStoresThePosition) {
  MapaAbierto m(120, 160, 20.0);
  PosicionarRobotVirtual(1600, 1200, 0, 0, 0);
  imaging::Vista v;
  ASSERT_TRUE(imaging::VistaDe(m.buffer, &v));
  const uint64_t antes = imaging::Generacion(m.buffer);
  ActualizarVista(500, 700, 45, 0, 2);
  EXPECT_EQ(imaging::Generacion(m.buffer), antes);
  EXPECT_EQ(Mapa().RobotX, 500);
  EXPECT_EQ(Mapa().RobotY, 700);
}

TEST_F(VistaRobot, ARescaleZoomsEverythingAndTheShapesKeepTheirPlacementScale) {
  MapaAbierto m(480, 640, 20.0);
  PosicionarRobotVirtual(3200, 2400, 0, 180, 0);
  EXPECT_EQ(Cuenta(m.buffer, 160, 300, 160, 360, kFlecha), 31);  // device (160, 360)
  PintarPuntoTrayectoria(1000, 1000);
  RecalcularMapaMIL(10, 0, 0, 0, 0, 0, 1);
  double col, fila;
  TransfMundoDispositivo(1010, 2030, &col, &fila);
  EXPECT_EQ(col, 101);
  EXPECT_EQ(fila, 277);
  MIL_INT ancho = 0;
  MbufInquire(Mapa().MapaBase, M_SIZE_X, &ancho);
  EXPECT_EQ(ancho, 640);
  // Made at scale 20, drawn at scale 10: the arrow is 60 pixels long until the robot is placed again.
  EXPECT_EQ(Cuenta(m.buffer, 320, 100, 320, 240, kFlecha), 61);
  EXPECT_EQ(Cuenta(Mapa().MapaBase, 0, 0, 639, 479, kPunto), 0);  // the dots went with the redraw
  PosicionarRobotVirtual(3200, 2400, 0, 180, 0);
  EXPECT_EQ(Cuenta(m.buffer, 320, 100, 320, 240, kFlecha), 31);
  // Back to the plain frame.
  RecalcularMapaMIL(20, 0, 0, 0, 0, 0, 1);
  TransfMundoDispositivo(1010, 2030, &col, &fila);
  EXPECT_EQ(col, 50);
  EXPECT_EQ(fila, 378);
  // A scale that is no positive finite number changes nothing.
  for (double escala : {0.0, -5.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
    const std::string salida = Errores([&] { RecalcularMapaMIL(escala, 0, 0, 0, 0, 0, 1); });
    EXPECT_NE(salida.find("keeps its scale"), std::string::npos) << escala;
    TransfMundoDispositivo(1010, 2030, &col, &fila);
    EXPECT_EQ(col, 50) << escala;
  }
}

// Offsets that send everything beyond what a pixel number holds: the robot and the echo circle
// fall off the map (their centres become INT32_MIN or INT32_MAX, clipped without an overflow),
// and the call ends without a fault.
TEST_F(VistaRobot, ARescaleThatSendsEverythingFarOffTheMapDrawsNothingOfIt) {
  MapaAbierto m(480, 640, 20.0);
  PosicionarRobotVirtual(6400, 4800, 0, 0, 0);
  falso::PonerEcos(sr_buf, {{1000, 0, 1}});  // one echo at world (6400, 5800)
  ObtenerLecturaSonares();
  falso::PonerEcos(sr_buf, {});
  const std::vector<std::pair<double, double>> desplazamientos = {
      {-1e300, 0}, {1e300, 0}, {0, -1e300}, {0, 1e300}, {-1e300, 1e300}};
  for (const auto& d : desplazamientos) {
    SCOPED_TRACE(testing::Message() << d.first << ", " << d.second);
    EXPECT_EQ(Errores([&] { RecalcularMapaMIL(40, d.first, d.second, 0, 0, 0, 0); }), "");
    EXPECT_EQ(Cuenta(m.buffer, 0, 0, 639, 479, kEco), 0);
    EXPECT_EQ(Cuenta(m.buffer, 0, 0, 639, 479, kNegro), 0);
  }
  RecalcularMapaMIL(20, 0, 0, 0, 0, 0, 1);
  EXPECT_GT(Cuenta(m.buffer, 0, 0, 639, 479, kEco), 0);
}

TEST_F(VistaRobot, TheZoneSwitchesRedrawAtOnceAndLeaveTheEchoesOut) {
  MapaAbierto m(480, 640, 20.0);
  PosicionarRobotVirtual(6400, 4800, 0, 180, 0);
  falso::PonerEcos(sr_buf, {{1000, 0, 1}});
  ActualizarVista(6400, 4800, 0, 180, 0);
  ASSERT_EQ(Pixel(m.buffer, 325, 190), kEco);
  AjustarZonaAltaResolucion(0, 4000, 2000, 2000);  // on, although it was off
  EXPECT_EQ(Pixel(m.buffer, 50, 280), kZona);
  EXPECT_EQ(Pixel(m.buffer, 325, 190), kBlanco);
  EXPECT_EQ(Pixel(m.buffer, 320, 215), kFlecha);
  NoUsarZonaAltaResolucion();
  EXPECT_EQ(Pixel(m.buffer, 50, 280), kBlanco);
  UsarZonaAltaResolucion();
  EXPECT_EQ(Pixel(m.buffer, 50, 280), kZona);
  // A new map puts the corners back on its upper-left quarter and keeps the flag.
  MapaAbierto otro(480, 640, 20.0);
  ActualizarVista(6400, 4800, 0, 180, 0);
  EXPECT_EQ(Pixel(otro.buffer, 0, 240), kZona);
  EXPECT_EQ(Pixel(otro.buffer, 50, 280), kBlanco);
}

TEST_F(VistaRobot, HeadMatrixKeepsThePivotExact) {
  MapaAbierto m(100, 100, 10.0);
  PosicionarRobotVirtual(0, 0, 0, 0, 2);
  ActualizarVista(0, 0, 0, 0, 0);
  EXPECT_EQ(Mapa().MatrizCamara[2][0], -69.86);
  EXPECT_EQ(Mapa().MatrizCamara[2][1], 69.86);
  // With a pan of 90 the dart's tip (0, 49.9) turns to (-49.9, 0) about the pivot.
  ActualizarVista(1000, 500, 0, 90, 0);
  const rovimo::Punto tip = rovimo::TransformarPunto(Mapa().MatrizCamara, 0, 49.9);
  EXPECT_EQ(tip.x, 880);  // 1000 - 69.86 - 49.9, truncated once
  EXPECT_EQ(tip.y, 569);
}

TEST_F(VistaRobot, ManyRedrawsLeaveTheImagingObjectsAsTheyWere) {
  MapaAbierto m(std::string(RUTA_MAPAS) + "/sala/sala.txt", 200, 300, 20.0);
  const int32_t vivos = imaging::ObjetosVivos();
  for (int i = 0; i < 1000; ++i) {
    if (i % 100 == 0) PosicionarRobotVirtual(3000, 2000, i, 0, 0);
    ActualizarVista(1000 + i, 2000, i, 0, i % 3);
    if (i % 50 == 0) RecalcularMapaMIL(i % 100 == 0 ? 20 : 10, 0, 0, i, 0, 0, 1);
    if (i % 10 == 0) UsarZonaAltaResolucion();
  }
  EXPECT_EQ(imaging::ObjetosVivos(), vivos);
}

// The state at load is a process's own: the death-test machinery runs one for it.
void SinRobotColocado() {
  const auto dir = std::string(RUTA_MAPAS) + "/sala/";
  int alto = 200, ancho = 300, display = 0, buffer = 0;
  double x, y, r;
  AbrirMapaMIL(nullptr, (dir + "sala.txt").c_str(), dir.c_str(), &alto, &ancho, 20.0, &x, &y, &r, M_DEFAULT,
               &display, &buffer);
  falso::PonerEcos(sr_buf, {{1000, 0, 1}});
  UsarZonaAltaResolucion();
  RecalcularMapaMIL(20, 0, 0, 0, 0, 0, 1);
  ActualizarVista(3000, 2000, 0, 0, 0);
  ActualizarVista(3000, 2000, 0, 0, 1);
  ObtenerLecturaSonares();
  const bool bien = Pixel(buffer, 0, 100) == kZona && Pixel(buffer, 150, 190) == kBlanco &&
                    Cuenta(buffer, 0, 0, 299, 199, kGris) > 0 &&
                    Cuenta(buffer, 0, 0, 299, 199, kFlecha) == 0 &&
                    Cuenta(buffer, 0, 0, 299, 199, kEco) == 0 && Mapa().LecturasSonar[0].x == 0;
  std::exit(bien ? 0 : 1);
}

TEST(VistaRobotDeathTest, WithNoRobotPlacedEveryRedrawShowsMapAndZoneOnly) {
  EXPECT_EXIT(SinRobotColocado(), testing::ExitedWithCode(0), "");
}
