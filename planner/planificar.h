// The roadmap that grows until a query is solved, behind Velmor::PlanificarRuta. It starts from
// what a builder left in the host's matrices and only ever adds: a new node is joined by segments
// that pass Recta to the nodes already there, whose edges stay as they are. Kept apart from the
// method so that a later query can reuse the nodes: another start, or the same roadmap on a map
// with new obstacles (QuitarAristasBloqueadas, then MoverNodo for the start, then more rounds).
//
// Steps of a query:
//   RoadmapCreciente r(ancho, alto, regla);  r.DesdeMatrices(v7, tree7, dist7, ultimo);
//   while (!r.Unidos(1, 2) && budget left) r.Ronda(...);       // adds nodes, stops once joined
//   r.Exportar(v7, tree7, dist7, columnas);                     // back into the host's matrices
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "planner/interno.h"

namespace trazea {

// How a new node is drawn.
//   Uniforme  a uniform pixel of the map whose disc is clear.
//   Puente    the bridge test: two points near each other whose discs both cover an obstacle and
//             whose midpoint's disc is clear, so the midpoint lies in a gap between obstacles.
//   Frontera  a point within the edge window of a node of the start's or the goal's component,
//             the two in turn, so that the two grow towards each other.
enum class Muestreo : int8_t { Uniforme, Puente, Frontera };

// Shares of the three ways in a round, in draws out of their sum.
struct MezclaMuestreo {
  int32_t uniforme = 1, puente = 1, frontera = 2;
};

// The mix PlanificarRuta draws with on this thread (MezclaMuestreo's defaults unless set); for
// the benchmark that compares the ways.
MezclaMuestreo& MezclaDelHilo();

struct ReglaCrecimiento {
  double radio = 0.0;             // robot radius, world units, as handed to Recta
  double Escala = 1.0;            // pixels per world unit
  double dmax = 0.0, dmin = 0.0;  // edge window, pixels
  // A new node keeps making edges to the nearest nodes until it has this many; after that only
  // to a node of a component it does not reach yet.
  int32_t aristas = 4;
  int32_t pruebas = 24;  // segment tests per new node at most
  MezclaMuestreo mezcla;
};

class RoadmapCreciente {
 public:
  // The map's extent in pixels, where new nodes are drawn.
  RoadmapCreciente(int32_t ancho, int32_t alto, const ReglaCrecimiento& regla);

  // Nodes 1 to ultimo of v7 with their lists in tree7 (in the builder's order) and lengths in dist7.
  void DesdeMatrices(const Matriu& v7, const Matriu& tree7, const Matriu& dist7, int32_t ultimo);

  int32_t Nodos() const { return static_cast<int32_t>(nodos_.size()) - 1; }
  int32_t Aristas() const;
  bool Unidos(int32_t a, int32_t b);

  // Whether the robot's disc at the pixel (x, y) covers no obstacle of the map the segment test
  // looks at; a point off the map is never free.
  bool Libre(int32_t x, int32_t y) const;

  // A node at the whole pixel (x, y), joined to the nodes already there by the rule; its number.
  int32_t Anadir(Velmor& obj, int32_t x, int32_t y);

  // Draws and adds new nodes until `cuantos` were added, start and goal (nodes 1 and 2) are
  // joined, the roadmap has `tope` nodes or `seguir` says no (looked at after every node), or a
  // long run of draws finds no place. Returns the nodes added.
  int32_t Ronda(Velmor& obj, Aleatorio& azar, int32_t cuantos, int32_t tope,
                const std::function<bool()>& seguir);

  // Into the host's matrices, dimensioned anew as RoadMap's caller dimensions them: v7 rows 0 to
  // Nodos() + 1 (n1 = Nodos() + 1, column 2 = has an edge), tree7 as many rows and columns 0 to
  // max(columnas, largest degree + 3), dist7 rows and columns 0 to Nodos().
  void Exportar(Matriu& v7, Matriu& tree7, Matriu& dist7, int32_t columnas) const;

  // For a query on a changed map: every edge that no longer passes Recta goes. Returns how many.
  int32_t QuitarAristasBloqueadas(Velmor& obj);
  // Node `nodo` (the start, for a new query) moves to (x, y): its edges go and it is joined anew.
  void MoverNodo(Velmor& obj, int32_t nodo, int32_t x, int32_t y);

 private:
  struct Nodo {
    int16_t x, y;
  };
  struct Vecino {
    int32_t nodo;
    int16_t d;  // rounded length, pixels
  };
  int32_t Raiz(int32_t n);
  void Juntar(int32_t a, int32_t b);
  void RecalcularComponentes();
  void Meter(int32_t n);  // into the buckets
  void Conectar(Velmor& obj, int32_t n);
  bool Clara(Velmor& obj, int32_t desde, int32_t hasta);
  bool Muestra(Aleatorio& azar, Muestreo forma, int32_t& x, int32_t& y);

  int32_t ancho_, alto_;
  ReglaCrecimiento regla_;
  double radioPx_;
  std::vector<Nodo> nodos_{{0, 0}};  // row 0 unused, as in v7
  std::vector<std::vector<Vecino>> vecinos_{{}};
  std::vector<int32_t> padre_{0};
  std::vector<int8_t> disco_{0};  // -1 not known, 0 clear, 1 covers an obstacle
  double lado_ = 1.0;
  int64_t columnas_ = 1, filas_ = 1;
  std::vector<std::vector<int32_t>> celdas_;
  int32_t turno_ = 0;  // whose component the frontier grows next
  // The start's and the goal's components as the frontier last listed them, and at how many nodes.
  std::vector<int32_t> componentes_[2];
  int32_t hechoCon_[2] = {-1, -1};
};

}  // namespace trazea
