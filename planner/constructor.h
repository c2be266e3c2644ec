// The steps of a roadmap build, as blocks that both builders call in their own order: RoadMap
// makes each new node look back at the earlier ones, RoadMap2 places every node first and then
// gives each node a turn over all the others. The blocks write the host's matrices in place and
// fault exactly where a builder does (9 outside a matrix or a local list, 6 on a 16-bit overflow).
//
// Order of a call:
//   ListasConstructor listas;                        // created zeroed first thing
//   AbrirConstruccion(...);                          // seed, window, map, coordinates, size
//   DibujarExtremos(..., RellenoExtremos::Transparente);
//   GuardarExtremos(v7, ...);  BombearEventos();
//   per node: MuestrearPunto -> RecogerCandidatos -> OrdenarCandidatos -> ProbarCandidatos
//             (each clear candidate goes through HacerArista) -> GuardarNodo
//   DibujarExtremos(..., RellenoExtremos::Solido);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "planner/interno.h"

namespace trazea {

// Window units per canvas pixel.
constexpr int32_t kTwipsPorPixel = 15;

// The widest edge window RoadMap's 16-bit dismax7 can ask for.
constexpr double kDismaxMayor16 = 32767.0;

// Fault 5 when the scale (pixels per world unit) is not a positive finite number, or so small
// that a window of max(dismaxMayor, 32767) world units is narrower than one pixel.
void ComprobarEscala(double Escala, double dismaxMayor = kDismaxMayor16);

// Fault 5 when the whole map is to be sampled (`muestrea`: the call samples a node, and the zone
// does not take every draw) over an extent that is negative or not a number: along such an axis
// only the draw 0 reaches the canvas.
void ComprobarArea(double ample, double alt, const Zona& zona, bool muestrea);

// Re-seeds the generator (once per call), shows the debug window when `visualizar` is true or
// hides it, restores its normal state, loads the map into the canvas and then into a new buffer
// pair (faults 53/481 before anything else is loaded), sets the canvas's coordinate system to
// (0, 0)-(ample, alt) and sizes the window to the canvas plus 70 by 300 twips.
void AbrirConstruccion(const std::string& fichero, double ample, double alt, int32_t App, int32_t Sys,
                       bool visualizar);

enum class RellenoExtremos {
  Transparente,  // outlines, at the start of a call
  Solido,        // blue discs, at its end
};
// The start and goal marks: blue circles of radius `radio` centred on the unrounded points. The
// caller computes the radius, (ample + alt) / 400, with its own arithmetic (16-bit sum in RoadMap).
void DibujarExtremos(double partidaX, double partidaY, double destinoX, double destinoY, double radio,
                     RellenoExtremos relleno);

// Nodes 1 and 2: v7(1, 0), v7(1, 1), v7(2, 0), v7(2, 1) = nearest 16-bit integers, in that order.
void GuardarExtremos(Matriu& v7, double partidaX, double partidaY, double destinoX, double destinoY);

// v7(i, 0) = nearest(x), v7(i, 1) = nearest(y). Column 2 is the caller's business.
void GuardarNodo(Matriu& v7, int32_t i, double x, double y);

// Which nodes j may join the point (x, y): scanned from `desde` to `hasta` in increasing order,
// skipping `excluido` (0 skips nothing). A node is a candidate when tree7(j, 1) < conmax and
// dmin <= d <= dmax, d the exact distance from (x, y) to node j; when `propio` is not 0,
// tree7(propio, 1) < limitePropio must hold as well (RoadMap2's own degree limit of node i).
class RejillaCandidatos;
class DiscosPropios;
struct ParametrosPrueba;
struct FiltroCandidatos {
  int32_t desde = 1;
  int32_t hasta = 0;
  int32_t excluido = 0;
  int32_t propio = 0;
  double limitePropio = 0.0;
  double conmax = 0.0;
  double dmax = 0.0;
  double dmin = 0.0;
  RejillaCandidatos* rejilla = nullptr;  // this build's buckets; none: the scan over every node
};

// Buckets over the nodes, a uniform grid of cells half as wide as the edge window over the
// canvas's extent (nodes off it are kept apart and always looked at), so that a point looks only
// at the cells within dmax of it. Each cell holds its nodes' numbers and positions side by side;
// a node found at its degree limit leaves the cells. The buckets follow v7 as the builder writes
// it: rows up to `hasta` are added as a scan first reaches them. The host may rewrite v7 and
// tree7 only from its own code while the builder yields; after any call into host code the kept
// positions are compared with v7's (one contiguous comparison) and the buckets rebuilt when they
// differ, and the nodes taken out are put back where their degree fell below the limit. A scan falls back on
// the plain one wherever the plain one could fault (a matrix without the rows it reads) or the window covers
// nearly the whole extent.
class RejillaCandidatos {
 public:
  RejillaCandidatos(double ancho, double alto, double dmax);
  // The candidates as the plain scan finds them, in its order; false when the plain scan must
  // run instead.
  bool Recoger(ListasConstructor& listas, const Matriu& v7, const Matriu& tree7, double x, double y,
               const FiltroCandidatos& f, int32_t& n);

 private:
  friend int32_t TurnoDeNodo(Velmor&, ListasConstructor&, int32_t, double, double, Matriu&, Matriu&, Matriu&,
                             const FiltroCandidatos&, const ParametrosPrueba&);
  struct Nodo {
    int32_t j;
    int16_t x, y;
  };
  struct Hallado {
    int32_t j;
    double d;
  };
  struct Orden {
    int32_t j;
    int16_t d;
  };
  // The candidates into hallados_ in no particular order, with their distances; with `basta`,
  // the first one found only. With `discos` (the builder's, brought up to date for this turn)
  // nodes new to the buckets whose own disc is known to be blocked go to cegados_, and of those
  // at most one is looked for, only when no other candidate was found: such a node is never
  // joined, so it only tells whether the turn has a candidate at all. Without them every
  // candidate is found, cegados_ included. False when the plain scan must run instead.
  bool Reunir(const Matriu& v7, const Matriu& tree7, double x, double y, const FiltroCandidatos& f,
              bool basta, const DiscosPropios* discos = nullptr);
  std::vector<Nodo>& Celda(int16_t x, int16_t y);
  void Anadir(int32_t j, int16_t x, int16_t y, const DiscosPropios* discos = nullptr);
  void Reconstruir(const Matriu& v7, int32_t hasta);
  // Nodes taken out at their degree limit whose degree is below conmax again go back.
  void Reponer(const Arreglo2D<int16_t>& t, double conmax);

  bool util_ = false;
  double lado_ = 1.0;
  int64_t columnas_ = 0, filas_ = 0;
  std::vector<std::vector<Nodo>> celdas_;
  std::vector<Nodo> fuera_;
  // Nodes found at their degree limit (tree7(j, 1) >= conmax), out of the cells: while only the
  // builder writes tree7 a degree never falls, so a scan need not read them again.
  std::vector<Nodo> saturados_;
  // Nodes whose own end disc was known to be blocked when they came in, out of the cells: every
  // test with them answers "blocked". They go back into the cells after any call into host code,
  // which may have changed the map.
  std::vector<Nodo> cegados_;
  std::vector<int16_t> xs_, ys_;  // kept positions of rows 1 to xs_.size()
  bool sincronizada_ = false;     // the buckets were brought up to date by a scan
  uint64_t llamadas_ = 0;         // EstadoRapido::llamadasAlHost then
  double conmax_ = 0.0;           // the limit the nodes were taken out for
  std::vector<Hallado> hallados_;
  std::vector<Orden> orden_;
};
// Writes the candidates into Candidatos from row 1 as (node, nearest(d)) and returns their count.
// Rows of earlier nodes beyond the count are left as they were.
int32_t RecogerCandidatos(ListasConstructor& listas, const Matriu& v7, const Matriu& tree7, double x,
                          double y, const FiltroCandidatos& filtro);

// Orders rows 1 to n of Candidatos in place by increasing rounded distance: for each row r a
// running minimum starts at 10000 and every row from r on whose distance is at most that minimum
// is swapped into row r. Among equal distances the row collected later ends in front.
void OrdenarCandidatos(ListasConstructor& listas, int32_t n);

// The end disc of each node, tested once per build. The mask of Recta holds the disc of radius
// nearest(radio × Escala) around each end, centred on the end's nearest pixel; so when that disc
// alone covers an obstacle pixel, every test with that end answers "blocked", whatever the other
// end. The test is then skipped and taken as blocked. Only where the disc's answer is certain
// (DiscoDeExtremo: a map, a bounded radius that draws a disc, ends on a 16-bit map) is a test
// skipped: there no conversion of Recta can fault and it reports nothing, so skipping it changes
// no result, fault or message. A node's answer is kept with the pixel it was found for and
// forgotten when the map buffer or its generation changes; both can change only while the
// builder yields, so they are looked at once per node turn (Renovar).
class DiscosPropios {
 public:
  void Renovar();
  // Whether the end disc of node `nodo`, now at (x, y), is known to cover an obstacle.
  bool Bloqueado(int32_t nodo, double x, double y, double radio, double Escala);
  // What is known of it without testing.
  EstadoDisco Conocido(int32_t nodo, double x, double y) const;

 private:
  struct Entrada {
    double x = 0.0, y = 0.0;  // nearest pixel it was found for
    EstadoDisco estado = EstadoDisco::Desconocido;
    bool hecho = false;
  };
  std::vector<Entrada> nodos_;
  IdentidadMapa mapa_;
};

struct ParametrosPrueba {
  double radio = 0.0;   // robot radius, world units, as handed to Recta
  double Escala = 0.0;  // pixels per world unit
  bool replanif = false;
  double kvehins = 0.0;             // the node stops once it has made more than kvehins edges
  DiscosPropios* discos = nullptr;  // this build's end discs
  // The builder's turns run from primerTurno to ultimoTurno (0: not said), so that its tests know
  // how many are still to come.
  int32_t primerTurno = 0, ultimoTurno = 0;
};
// Tries the candidates of rows 1 to n in order with Recta from (x, y) to the candidate, until the
// node has made more than kvehins edges or the rows run out; every clear candidate c becomes the
// edge (c, nuevo) through HacerArista. Returns the number of edges made.
int32_t ProbarCandidatos(Velmor& obj, ListasConstructor& listas, int32_t n, int32_t nuevo, double x, double y,
                         Matriu& v7, Matriu& tree7, Matriu& dist7, const ParametrosPrueba& p);

// One node's turn, as RecogerCandidatos, OrdenarCandidatos and ProbarCandidatos make it, with
// the same edges, writes and faults: through the buckets and the end discs, ordering only as
// many candidates as are tried, wherever nothing in the plain blocks could fault; by those blocks
// otherwise. Returns the number of edges made.
int32_t TurnoDeNodo(Velmor& obj, ListasConstructor& listas, int32_t nuevo, double x, double y, Matriu& v7,
                    Matriu& tree7, Matriu& dist7, const FiltroCandidatos& f, const ParametrosPrueba& p);

// The bookkeeping of one edge between the earlier node c and the node `nuevo` at (x, y), of
// rounded length d, in this order: Aristas(e) = (c, nuevo) (fault 9 past the list's last row);
// v7(c, 2) = 1; dist7(c, nuevo) = dist7(nuevo, c) = d; both degrees in tree7 column 1 raised (fault
// 6 above 32767) with the other node appended to each list; v7(nuevo, 2) = 1; a green line on the
// canvas from node c to (x, y); e raised.
void HacerArista(ListasConstructor& listas, int32_t c, int32_t nuevo, int16_t d, double x, double y,
                 Matriu& v7, Matriu& tree7, Matriu& dist7);

}  // namespace trazea
