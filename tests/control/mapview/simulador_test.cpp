// The map view following the simulated robot while its cycle thread moves it and writes echoes,
// through the public header only, as a host does it.
#include <gtest/gtest.h>

#include <string>

#include "tests/comun/mapas_ascii.h"
#include <imaging/imaging.h>
#include <robot/robot.h>
#include <rovimo/rovimo.h>

TEST(VistaSobreSimulador, UpdatesWhileTheRobotRunsAndEchoesArrive) {
  simModoPasos(0);
  simFijarEscalaTiempo(20.0);
  simReiniciar();
  const std::string dir = std::string(RUTA_MAPAS) + "/sala/";
  int alto = 200, ancho = 300, display = 0, buffer = 0;
  double x = 0, y = 0, rumbo = 0;
  AbrirMapaMIL(nullptr, (dir + "sala.txt").c_str(), dir.c_str(), &alto, &ancho, 20.0, &x, &y, &rumbo,
               M_DEFAULT, &display, &buffer);
  const std::string mundo = (fixture::Carpeta() / "sala-mundo.bmp").string();
  SalvarMapaMIL(mundo.c_str());
  ASSERT_EQ(simFijarMundo(mundo.c_str(), 20.0), 1);
  ASSERT_EQ(ConexionConRobot(0, x, y, rumbo, nullptr), 1);
  sfRobotComInt(4, 1);
  PosicionarRobotVirtual(x, y, rumbo, 0, 0);
  GirarRobotIzquierda(20);
  AvanzarRobot(200);
  for (int i = 0; i < 200; ++i) {
    GetRobotPosition(&x, &y, &rumbo);
    ActualizarVista(x, y, rumbo, 0, i % 50 == 49 ? 1 : 0);
    PintarPuntoTrayectoria(x, y);
    if (i % 20 == 0) UsarZonaAltaResolucion();
    sfPause(100);
  }
  GetRobotPosition(&x, &y, &rumbo);
  ActualizarVista(x, y, rumbo, 0, 0);
  // The walls of the room are within the sonar's reach, so echoes show.
  int ecos = 0;
  for (int py = 0; py < alto; ++py)
    for (int px = 0; px < ancho; ++px) {
      uint8_t rgb[3];
      MbufGetPixel(buffer, px, py, rgb);
      ecos += rgb[0] == 0x11 && rgb[1] == 0x8C && rgb[2] == 0xFF;
    }
  EXPECT_GT(ecos, 0);
  DesconexionRobot();
  CerrarMapaMIL(display);
}
