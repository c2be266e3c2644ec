// Map view: the state it keeps between calls (map buffers, matrices, object table, zone, robot
// shapes, sonar echo store). Everything is zero at load; the host's calls write it, on its thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "control/mapview/descripcion.h"
#include "control/mapview/matriz.h"
#include <imaging/imaging.h>

namespace rovimo {

constexpr int kPuntosRobot = 12;  // octagon R0-R7, arrow R8-R11
constexpr int kPuntosCamara = 6;  // dart C0-C3, view line ends C4-C5
constexpr int kLecturasSonar = 100;

struct EstadoMapa {
  // Open map. Written by NuevoMapaMIL (and AbrirMapaMIL through it), cleared by CerrarMapaMIL;
  // while false every export that draws, shows, saves or reads the map does nothing.
  bool abierto = false;
  int32_t Display = 0;      // the display the open allocated; a second open closes the first map with it
  int32_t MapaVisible = 0;  // the buffer shown in the host's window (its id also went to the host)
  int32_t MapaBase = 0;     // the drawn map, plus trajectory dots and spline pieces since its last redraw
  int32_t MapaTrabajo = 0;  // composition: MapaBase with robot, head, zone and echoes, then shown
  int AnchoMapa = 0, AltoMapa = 0;  // buffer size in pixels, set by NuevoMapaMIL
  double EscalaInversa = 0.0;       // pixels per world unit; NuevoMapaMIL, RecalcularMapaMIL
  double AltoMundo = 0.0;           // map height in world units; NuevoMapaMIL, RecalcularMapaMIL

  // Matrices (3x3), replaced (the old one freed) at every view build: world <-> device, the last
  // view's rotation, translation and mirror (the first two also scratch of the obstacle and robot
  // placement), and the obstacle placement made by AbrirMapaMIL. They outlive a close, so the
  // conversions keep answering in the last map's frame.
  Matriz MundoADispositivo = nullptr;
  Matriz DispositivoAMundo = nullptr;
  Matriz MatrizGiro = nullptr;
  Matriz MatrizDesplazamiento = nullptr;
  Matriz MatrizEspejo = nullptr;
  Matriz MatrizObjeto = nullptr;

  // Objects of the open map's description, in file order; AbrirMapaMIL fills, CerrarMapaMIL frees.
  mapa::TablaMapa TablaObjetos{};
  // The grid of a map opened by AbrirMapaImagen (its world frame and black-and-white picture), drawn
  // again through the view at every redraw; null for a map of description files. CerrarMapaMIL frees it.
  std::unique_ptr<imaging::MapaRejilla> Rejilla;

  // High-resolution zone: world corners reset by NuevoMapaMIL and set by AjustarZonaAltaResolucion;
  // the flag (1 shown) is kept across maps and written by the three zone exports.
  double ZonaX1 = 0.0, ZonaY1 = 0.0, ZonaX2 = 0.0, ZonaY2 = 0.0;
  uint8_t ZonaActiva = 0;

  // Virtual robot. Shapes (robot frame and head frame, world units) and matrices are made by
  // PosicionarRobotVirtual and filled by ActualizarVista, which also stores the position. Until a
  // robot is placed every redraw leaves robot, head and echoes out.
  bool robot_colocado = false;
  std::array<Punto, kPuntosRobot> FormaRobot{};
  std::array<Punto, kPuntosCamara> FormaCamara{};
  double RobotX = 0.0, RobotY = 0.0;
  Matriz MatrizRobot = nullptr;
  Matriz MatrizCamara = nullptr;

  // Sonar echoes in the world (whole units), the last 100 distinct ones, and the slot of the next
  // new one. Written by ObtenerLecturaSonares and VaciarBufferLecturasSonares; they survive maps.
  // An empty slot holds (0, 0) like an echo there, and is compared as one; only the slots that
  // took an echo since the last emptying (SonarConEco) are drawn.
  std::array<Punto, kLecturasSonar> LecturasSonar{};
  std::array<bool, kLecturasSonar> SonarConEco{};
  int IndiceSonar = 0;
};

}  // namespace rovimo
