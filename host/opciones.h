// The example host's command line: every option has a default, so the bare command runs the
// bundled office map from end to end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace anfitrion {

// Exit statuses, one per way a run can end; --help lists them.
enum Salida : int {
  kHecho = 0,           // the robot reached the goal
  kArgumentos = 1,      // bad options, an output that cannot be written, a planner fault
  kMapaIlegible = 2,    // the description file cannot be read (no free space), or the grid map
  kPosicionMala = 3,    // start or goal outside the map or on an obstacle
  kSinRuta = 4,         // no route between start and goal (the search's reason on the line)
  kMetaNoAlcanzada = 5  // the drive ended farther from the goal than the success radius
};

struct PoseMundo {
  double x = 0, y = 0, rumbo = 0;  // mm, degrees (0 up the map, counter-clockwise)
};

struct Opciones {
  std::string descripcion;          // empty: the bundled office map
  std::string prefijo;              // empty: the description file's folder
  int32_t ancho = 400, alto = 300;  // map pixels
  double mmPorPixel = 40.0;
  bool escalaDada = false;          // --escala was given (a PNG or PGM map without its YAML needs it)
  std::optional<PoseMundo> inicio;  // empty: the description file's pose
  double metaX = 14600, metaY = 10800;
  double radio = 400;      // mm: the planner's corridor around the route
  double radioExito = 60;  // mm: how near the goal the last move must end
  double radioPaso = 150;  // mm: how near its goal a move on the way counts as arrived
  int32_t nodos = 400;
  int32_t distanciaMax = 3000, distanciaMin = 0;  // mm: the edge window
  int32_t vecinos = 3, gradoMax = 6;
  int32_t fases = 1;  // 1: RoadMap, 2: RoadMap2 (all nodes placed, then connected)
  uint64_t semilla = 20261224;
  double limiteRutas = 200;
  int32_t limiteIteraciones = 20000000, limiteTiempoMs = 5000;
  bool publicada = false;  // the published builder, search and Splines instead of the grown roadmap
  int32_t presupuestoNodos = 3000, presupuestoMs = 200;  // what the grown roadmap may spend
  std::string salida = "build/demo";
  std::optional<double> escalaTiempo;  // empty: 4 with a display, stepping without; 0: stepping
  bool manual = false;
  std::string guion;  // the scripted input source for --manual
  bool visualizar = false;
  bool pantilt = true;
  bool camara = true;
  std::string camaraDispositivo;  // empty: the first camera found, else synthetic frames
  std::string relevo;             // the relay program; empty: the one built with the host
  int32_t grabarCada = 3;         // moves between recordings of the map view
  std::vector<int32_t> pararEn;   // looks of the view (from 1) at which the host shows and waits
  std::string obstaculos;         // objects in the simulated world only, not on the map; empty: none
  double alcanceFiable = 3000;    // mm: echoes farther from their transducer are not marked
  int32_t replanesMax = 12;       // replans before the drive gives up as blocked
  bool ayuda = false;
  bool version = false;
};

// False, with the reason in `error`, when the arguments do not read.
bool Analizar(int argc, char** argv, Opciones& o, std::string& error);
const char* TextoAyuda();

}  // namespace anfitrion
