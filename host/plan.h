// The planning part of the example host: roadmap, both searches, shaping, and the goals of the
// drive, all on the map image that the map view saved.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/opciones.h"
#include <trazea/trazea.h>

namespace anfitrion {

struct MapaGuardado {
  std::string fichero;  // the saved map image
  int32_t ancho = 0, alto = 0;
  int32_t app = 0, sys = 0;  // the imaging system the map view works on
};

struct Plan {
  trazea::Matriu v7, tree7, dist7;
  trazea::Matriu corta, publicada;  // route matrices of the two searches
  int32_t ultimoNodo = 0;           // nodes 1 to this one
  int32_t aristas = 0;
  int16_t nodosCorta = 0, nodosPublicada = 0;       // route nodes before corner cutting
  double longitudCorta = 0, longitudPublicada = 0;  // pixels, before corner cutting
  int16_t nodosSuavizada = 0;
  double longitudSuavizada = 0;  // pixels, the shaped route after corner cutting
  trazea::Arreglo2D<double> muestras;
  int16_t ultima = -1;  // last valid sample
  bool elegidaPublicada = false;
  trazea::InformeRuta informe;  // how the growing roadmap went (the default planning only)
  trazea::Matriu& Elegida() { return elegidaPublicada ? publicada : corta; }
};

// What a planning run ended with; `motivo` says why there is no plan.
enum class Resultado { Plan, SinRuta };

// Route from (inicioX, inicioY) to (metaX, metaY), map pixels: by default the roadmap grown until
// the two are joined and its shortest route (PlanificarRuta); with --busqueda publicada the
// published builder and depth-first search, with --fases 2 the two-phase builder and the
// shortest route. Only the search whose route is shaped runs. Then the shaping of that route. Writes the
// canvas PNGs into `carpeta`. `ultimoMensaje` is where the host's message handler keeps the planner's last
// message. Planner faults go through.
Resultado Planificar(trazea::Velmor& planificador, const MapaGuardado& mapa, const Opciones& o,
                     double inicioX, double inicioY, double metaX, double metaY, const std::string& carpeta,
                     Plan& plan, std::string& ultimoMensaje, std::string& motivo);

// A new route from (inicioX, inicioY), map pixels, to the same goal, on the roadmap the last
// planning left in `plan`, for the map in `mapa` (the planning map with what the sonar heard):
// what the new obstacles cut goes, the start moves, the roadmap grows where it must
// (ReplanificarRuta); then the same shaping. No canvas PNGs.
Resultado Replanificar(trazea::Velmor& planificador, const MapaGuardado& mapa, const Opciones& o,
                       double inicioX, double inicioY, Plan& plan, std::string& motivo);

// The map with both searches' routes drawn on it, as a PNG.
void DibujarRutas(const MapaGuardado& mapa, const Plan& plan, const std::string& fichero);

// The goals of the moves: from each goal, the farthest later sample whose chord passes the segment
// test at `radio` (mm); at least the next sample. Sample indices, the last sample last.
std::vector<int> ElegirMetas(trazea::Velmor& planificador, const MapaGuardado& mapa, const Plan& plan,
                             double radio, double mmPorPixel);

}  // namespace anfitrion
