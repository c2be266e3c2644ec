// Trazea: the path planner for a disc-shaped robot on a map image.
//
// One class, Velmor. On a map image (24-bit Windows bitmap; black pixels are obstacles) it builds a
// probabilistic roadmap (RoadMap, RoadMap2 with boundary nodes from Geom), searches it depth first
// for the shortest of the routes it enumerates (backtracking, altrepath, elmescurt), cuts the
// route's corners (smooth), draws the turns with a fixed turning radius (RadiGir) and fits a
// uniform cubic B-spline through it (Splines). The segment test Recta answers whether the robot
// can travel a straight segment. Everything is in map pixels: x to the right, y downward, origin at
// the image's top-left corner; lengths in world units become pixels through the scale Escala
// (pixels per world unit). The debug window's canvas reads and paints a point (x, y) at the pixel
// under it, the one whose square [c, c + 1) x [r, r + 1) holds the point (floor x, floor y): so a
// grid point or a sample at 7.5 is on pixel 7. Lines, circles and arcs round their ends and
// centres to the nearest pixel, halves to even.
//
// Methods take their parameters by reference, as the published interface passes them. A run-time
// fault ends a method with a Falla carrying the number and text the host receives; whatever the
// method wrote before stays written.
//
// All objects on one thread share the module state (image buffers, debug window, spline store);
// the long methods yield to the host through the event pump, where a host hook may set `final`.
#pragma once

#include <cstdint>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#if defined(_WIN32)
// On Windows the planner links statically, into its host or into Trazea.dll, whose only exports
// are the automation server's entry points.
#define TRAZEA_API
#else
#define TRAZEA_API __attribute__((visibility("default")))
#endif

namespace trazea {

// ---- Faults --------------------------------------------------------------------------------------
// 5 invalid procedure call or argument, 6 overflow (also an invalid floating-point result),
// 7 out of memory, 9 subscript out of range, 11 division by zero, 13 type mismatch, 18 user interrupt (the
// host set `final` while a builder or Geom yielded), 53 file not found, 481 invalid picture.
class TRAZEA_API Falla : public std::runtime_error {
 public:
  Falla(int32_t numero, const std::string& texto);
  int32_t numero() const { return numero_; }

 private:
  int32_t numero_;
};
// Throws the fault with its standard text, or with `texto` when given.
[[noreturn]] TRAZEA_API void LanzarFalla(int32_t numero, const std::string& texto = {});
TRAZEA_API std::string TextoFalla(int32_t numero);

// Nearest 16-bit / 32-bit integer, halves to even; fault 6 when out of range or not a number.
TRAZEA_API int16_t AEntero16(double v);
TRAZEA_API int32_t AEntero32(double v);
// 16-bit sum and increment with fault 6 on overflow.
TRAZEA_API int16_t Sumar16(int32_t a, int32_t b);

// ---- Arrays with explicit bounds ------------------------------------------------------------------
// A two-dimensional array with inclusive lower and upper bounds per dimension, first index fastest
// in memory. An access outside the bounds (or to an array never dimensioned) is fault 9.
template <class T>
class Arreglo2D {
 public:
  Arreglo2D() = default;
  Arreglo2D(int32_t inf0, int32_t sup0, int32_t inf1, int32_t sup1) { Dimensionar(inf0, sup0, inf1, sup1); }

  // Zero-filled; an upper bound below its lower bound gives an empty dimension. A size that does
  // not fit in memory (or whose element count overflows) is fault 7, and the array stays as it was.
  void Dimensionar(int32_t inf0, int32_t sup0, int32_t inf1, int32_t sup1) {
    size_t elementos = 0;
    if (__builtin_mul_overflow(static_cast<size_t>(Extension(inf0, sup0)),
                               static_cast<size_t>(Extension(inf1, sup1)), &elementos) ||
        elementos > datos_.max_size()) {
      LanzarFalla(7);
    }
    try {
      datos_.assign(elementos, T{});  // leaves the old elements when it cannot allocate
    } catch (const std::bad_alloc&) {
      LanzarFalla(7);
    } catch (const std::length_error&) {
      LanzarFalla(7);
    }
    inf_[0] = inf0;
    sup_[0] = sup0;
    inf_[1] = inf1;
    sup_[1] = sup1;
    dimensionado_ = true;
  }
  bool Dimensionado() const { return dimensionado_; }
  int32_t Inferior(int d) const { return inf_[d]; }
  int32_t Superior(int d) const { return sup_[d]; }
  // Elements along dimension d; 64-bit, since bounds of opposite signs can span more than 2^31.
  int64_t Extension(int d) const { return Extension(inf_[d], sup_[d]); }

  T& operator()(int64_t i, int64_t j) { return datos_[Indice(i, j)]; }
  const T& operator()(int64_t i, int64_t j) const { return datos_[Indice(i, j)]; }

  // Raw storage, first index fastest (for hosts that hand the array on).
  const std::vector<T>& Datos() const { return datos_; }

 private:
  size_t Indice(int64_t i, int64_t j) const {
    if (!dimensionado_ || i < inf_[0] || i > sup_[0] || j < inf_[1] || j > sup_[1]) LanzarFalla(9);
    return static_cast<size_t>(i - inf_[0]) +
           static_cast<size_t>(j - inf_[1]) * static_cast<size_t>(Extension(0));
  }
  static int64_t Extension(int32_t inf, int32_t sup) {
    return sup >= inf ? static_cast<int64_t>(sup) - inf + 1 : 0;
  }
  int32_t inf_[2] = {0, 0};
  int32_t sup_[2] = {-1, -1};
  bool dimensionado_ = false;
  std::vector<T> datos_;
};

// ---- Records ----------------------------------------------------------------------------------------
// Matrix of 16-bit integers with three counters; what the counters mean is set by the method
// that fills the record.
struct Matriu {
  Arreglo2D<int16_t> mat;
  int16_t n1 = 0;
  int16_t n2 = 0;
  int16_t n3 = 0;
};

// High-density sampling zone, map pixels.
struct Zona {
  double TopCornerX = 0.0;
  double TopCornerY = 0.0;
  double BottomCornerX = 0.0;
  double BottonCornerY = 0.0;
  bool UsarZona = false;
  int16_t Densidad = 0;  // percent of the samples that fall in the zone
};

// The variant where the held type shows to the host: empty, 16/32-bit integer, single, double,
// boolean or text.
using Variante = std::variant<std::monostate, int16_t, int32_t, float, double, bool, std::string>;
// Numeric value of a variant; fault 13 for text that is no number, 0 for empty.
TRAZEA_API double ValorNumerico(const Variante& v);

// ---- Settings of PlanificarRuta (C++ surface, off the published interface) --------------------
// The builder's settings, as RoadMap takes them (the map's extents, the nodes of the published
// build, the edge window in world units, the connection counts).
struct AjustesRoadMap {
  double Escala = 1.0;  // pixels per world unit
  int16_t ample7 = 0, alt7 = 0;
  int16_t vmax = 400;
  int16_t dismax7 = 3000, dismin = 0;
  int16_t kvehins = 3, conmax = 6;
  bool replanif = false;
  Zona ZonaAltaDensidad;
  bool Visualizar = false;
};

// What PlanificarRuta may spend: nodes in all (the published build's included) and milliseconds
// of the planner's clock (InstalarReloj). The budget is looked at between rounds of added nodes.
struct PresupuestoRuta {
  int32_t nodos = 3000;
  int32_t milisegundos = 200;
};

// How a PlanificarRuta call went, also handed to the progress callback after every round.
struct InformeRuta {
  bool unidos = false;          // start and goal in one component of the roadmap
  int32_t nodos = 0;            // nodes of the roadmap (1 the start, 2 the goal)
  int32_t nodosPublicados = 0;  // of them, those the published rule built (1 to this one)
  int32_t aristas = 0;
  int32_t rondas = 0;        // rounds of added nodes
  int64_t milisegundos = 0;  // since the call began, by the planner's clock
  double longitud = 0.0;     // the route's length as the route recorder sums it, pixels; 0 without
  std::string motivo;        // why there is no route, for a person; empty with a route
};

// ---- The planner class ---------------------------------------------------------------------------
class TRAZEA_API Velmor {
 public:
  Velmor();
  ~Velmor();
  // Deleted while one of its methods runs (by the host's hook at a yield, or by its message
  // handler), the object is destroyed and freed when that method ends, so that the method never
  // works on freed memory (mended fault; the method goes on to its normal end).
  static void operator delete(Velmor* p, std::destroying_delete_t);

  // Host storage; no method reads or writes them.
  Variante P1x;
  Variante P1y;
  Variante P2x;
  int16_t P2y = 0;
  // Stop flag of the route search: cleared at its start, set by the route recorder, the timer's
  // tick and the host (through the pump's hook while a long method yields).
  bool final = false;

  // Probabilistic roadmap on the map file: start and goal are nodes 1 and 2, nodes 3 to vmax
  // are sampled, each joined to up to kvehins + 1 earlier nodes by clear segments.
  //
  // Both builders (mended faults):
  // - Fault 5 before any sampling when Escala is not a positive finite number (the edge window
  //   would be empty) or so small that a window of 32767 world units (RoadMap2: of max(32767,
  //   dismax7)) is narrower than a pixel, when the whole map is to be sampled and ample7 or alt7
  //   is negative or not a number (only the draw 0 reaches the canvas along it: the sampling ran
  //   for ever), or when Sys names no imaging system (0 or freed); fault 7 when the map is larger
  //   than the image buffers take (decided on the file's headers, before the file is read), or an
  //   allocation fails. These used to give an empty roadmap after lines on standard error.
  // - `final` is cleared at the start, and a timer that a faulted search left running is stopped
  //   (a build has no time limit). Set at any yield (by the host's hook) it ends the call with
  //   fault 18, what was written staying written. Besides the yield before the nodes and the one
  //   per node, a sampling that has failed 65536 draws yields after every 65536 more.
  // - Fault 5 when the sampling area or zone has no free pixel that the draws reach: x and y come
  //   from two draws, so a pixel counts by the pairs of draws that land on it, and pixels that
  //   fewer than 256 of the 2^48 pairs reach in all count as none (with both extents negative only
  //   the pair of two zero draws reaches pixel (0, 0); it would take some 10^14 draws).
  void RoadMap(std::string& NombreFichero, Matriu& v7, Matriu& tree7, Matriu& dist7, double& Escala,
               int16_t& ample7, int16_t& alt7, float& rad7, int16_t& vmax, int16_t& dismax7, int16_t& dismin,
               int16_t& kvehins, int16_t& conmax, double& PuntoPartidaX, double& PuntoPartidaY,
               double& PuntoDestinoX, double& puntoDestinoY, int32_t& App, int32_t& Sys, bool& replanif,
               Zona& ZonaAltaDensidad, bool& Visualizar);

  // Two-phase roadmap: optional boundary nodes (Geom), then all nodes placed, then each node
  // connected in turn to any other node. Rows: 1 the start, 2 the goal, then the G boundary nodes
  // of the scan (rows 3 to G + 2, none without node addition), then the vmax sampled nodes;
  // v7.n1 = G + 2 + vmax. v7, tree7 (and dist7 in both dimensions) need rows 0 to G + 2 + vmax:
  // with node addition one row more than Vgcont + vmax (Geom's Vgcont is G + 1), the row that
  // keeps all G boundary nodes behind the start and the goal.
  void RoadMap2(std::string& NombreFichero, Matriu& v7, Matriu& tree7, Matriu& dist7, double& Escala,
                double& ample7, double& alt7, double& rad7, double& vmax, double& dismax7, double& dismin,
                double& kvehins, double& conmax, double& PuntoPartidaX, double& PuntoPartidaY,
                double& PuntoDestinoX, double& puntoDestinoY, int32_t& App, int32_t& Sys, bool& replanif,
                double& paso, bool& AdicionNodos, Zona& ZonaAltaDensidad, bool& Visualizar);

  // Can a disc of radius radi_minim (world units) travel from A to B (map pixels) without
  // covering an obstacle pixel? talla_obst becomes true when it cannot. replan, iraux and jraux
  // have no effect.
  void Recta(double& axr, double& ayr, double& bxr, double& byr, double& radi_minim, bool& talla_obst,
             bool& replan, double& iraux, double& jraux, double& Escala);

  // Depth-first route search from node sx to node gx; 1 when row 2 of cami holds a route.
  int16_t backtracking(int32_t& gx, int32_t& sx, Matriu& cami, Matriu& arbre, Matriu& distan, Matriu& Nod,
                       Variante& Minlong, double& LimCamgener, int32_t& LimIteraciones, int32_t& LimTemporal);
  // Records the route in the working row; keeps it in row 2 when strictly shorter than Longmin.
  void altrepath(Matriu& cami2, Matriu& distan2, Variante& Longmin, bool& fin, int16_t& CaminosGenerados,
                 double& LimCamgener, Variante& temp);
  // Draws the best route (row 2) and sets n3 = 2, n2 = its node count; returns 0.
  int16_t elmescurt(Matriu& Nodes, Matriu& cami3);

  // Corner cutting on row n3 of cami4, then the buffers are released (DesalocatarMIL).
  void smooth(Matriu& cami4, Matriu& nodes4, Matriu& resultado, double& reso, double& rad);
  // Boundary nodes along a grid of step paso; Vgcont is one past the last row written.
  // Mended faults: fault 5 before any node when no map is loaded, when paso is not a positive
  // finite number (0 never ended), when ample or alt is negative or not a number (with one extent
  // negative a tiny step stepped through its lines without ever yielding), or when the scan would
  // visit more than 16 grid points per pixel of the canvas (a step far below a pixel, which ran
  // for hours, or one whose count of lines overflows); `final` is cleared at the start, the scan
  // yields every 4096 points and a stop request made there ends it with fault 18.
  void Geom(Matriu& Vg, int32_t& Vgcont, double& ample, double& alt, double& rad, double& paso);
  // Draws the route's corners as arcs of radius 20 pixels.
  void RadiGir(Matriu& Camino, Matriu& Nodos);
  // Uniform cubic B-spline through row 2's route: MatrizSplines becomes (0 To 1000, 0 To 1)
  // samples in map pixels; returns the index of the last valid sample (11 per segment, minus 1).
  int16_t Splines(Matriu& path10, Matriu& v10, Arreglo2D<double>& MatrizSplines);

  // Frees the two image buffers of the last map load.
  void DesalocatarMIL();

  // ---- Extensions (C++ surface, off the published interface) ----------------------------------

  // The shortest route from node sx to node gx on the roadmap that backtracking searches, by the
  // length its recorder measures (the sum of distan along the route), found with Dijkstra's
  // algorithm. arbre is only read (column 0 is neither read nor written, so backtracking may run
  // on it afterwards). The route is handed to altrepath and elmescurt as the one route found, so
  // cami, Minlong, the counters and the drawing end as backtracking leaves them for that route,
  // and final is true. Returns 1 with a route; with none (start = goal, start without
  // neighbours, goal unreachable) 0, the message "No hi han mes paths/ No se han unido los
  // puntos", row 2 untouched and Minlong 1000000. Yields once per settled node; final set from
  // the hook stops it with 0 and no message. Fault 9 for a start, neighbour or distance outside
  // the matrices, fault 5 for a negative distance.
  int16_t RutaMasCorta(int32_t& gx, int32_t& sx, Matriu& cami, Matriu& arbre, Matriu& distan, Matriu& Nod,
                       Variante& Minlong);

  // Splines' curve made to keep clear of the map: the curve is fitted as Splines fits it, every
  // chord between consecutive samples is tested with Recta at radi_minim (world units) and Escala,
  // and around each blocked chord the control point of the nearest route node is repeated (an
  // inner node at most three times, when the curve passes through it; the start node twice), and
  // the curve is fitted again until every chord is clear. Recta is neither symmetric nor
  // monotone (a piece of a clear segment, or the segment reversed, can come out blocked), so the
  // route's legs are tested first, each clear when it passes either way, and a chord that lies on
  // a clear leg (within 1e-7 pixels, the curve's own rounding) counts as clear; at the last every
  // node stands as often as it can and the curve runs along the legs. Where Splines' curve is
  // clear, rows and result are Splines' own. The map is loaded as the builders load it (faults
  // 53/481) and released at the end. Returns the index of the last valid sample, or -1 when a
  // leg of the route itself is blocked both ways at this radius: then nothing is written
  // (MatrizSplines, the sample store, the canvas and the window's state stay as they were). A
  // curve of more than 1001 samples (over 91 control points) is fault 9 before anything is
  // written.
  int16_t SplinesLibre(Matriu& path10, Matriu& v10, Arreglo2D<double>& MatrizSplines,
                       std::string& NombreFichero, int32_t& App, int32_t& Sys, double& radi_minim,
                       double& Escala);

  // Loads the map's image buffers for Recta, as the builders load them (faults 53/481 first),
  // without touching the debug window; DesalocatarMIL releases them. For hosts that test
  // segments after smooth has released the builders' pair.
  void CargarMapaRecta(std::string& NombreFichero, int32_t& App, int32_t& Sys);

  // A route from the start to the goal, growing the roadmap until it has one. Builds the roadmap
  // with RoadMap's rule and settings (nodes 1 to Ajustes.vmax; the list capacity is raised for
  // the call so that the build never ends in fault 9); while the start and the goal are apart, it
  // adds rounds of nodes where they help (where the published rule leaves gaps: narrow passages,
  // doorways, around the start's and the goal's components), each joined by segments that pass
  // Recta at rad7 to the nodes already there, which are never rebuilt. As soon as start and goal
  // are joined, the shortest route is left in cami as RutaMasCorta leaves it and the call returns
  // 1. When the budget ends first, it returns 0 with informe.motivo saying why in English. Either
  // way v7, tree7 and dist7 are dimensioned anew and hold the whole roadmap as RoadMap leaves one
  // (v7.n1 one past the last node; tree7 with two columns more than the largest degree needs,
  // for a search), so that smooth, RadiGir, Splines and the canvas work on it unchanged; dist7
  // takes 2 bytes per pair of nodes, so the node budget bounds its memory. Same fixed seed
  // (FijarSemilla) and inputs, same roadmap and route (unless the time budget is what ends the
  // growth). `progreso`, when set, is called after the published build and after every round.
  int16_t PlanificarRuta(std::string& NombreFichero, Matriu& v7, Matriu& tree7, Matriu& dist7, Matriu& cami,
                         double& PuntoPartidaX, double& PuntoPartidaY, double& PuntoDestinoX,
                         double& puntoDestinoY, float& rad7, AjustesRoadMap& Ajustes,
                         PresupuestoRuta& presupuesto, int32_t& App, int32_t& Sys, InformeRuta& informe,
                         const std::function<void(const InformeRuta&)>& progreso = nullptr);

  // A new route from a new start on the roadmap that PlanificarRuta, or an earlier call of this
  // one, left in v7, tree7 and dist7 (nodes 1 to v7.n1 - 1), for a map that has changed since
  // (new obstacles in NombreFichero, same size). The map is loaded for the segment test as
  // CargarMapaRecta loads it; every edge that no longer passes Recta at rad7 goes (so a node whose
  // disc now covers an obstacle keeps none, and no new edge reaches it); node 1 moves to the
  // start's pixel and is joined anew; node 2 stays the goal. Then rounds of new nodes as
  // PlanificarRuta adds them, within the budget, and the shortest route: results, informe
  // (nodosPublicados: the nodes the call began with), matrices and canvas as PlanificarRuta leaves
  // them, the map left loaded for smooth. Fault 9 for matrices that hold no such roadmap.
  int16_t ReplanificarRuta(std::string& NombreFichero, Matriu& v7, Matriu& tree7, Matriu& dist7, Matriu& cami,
                           double& PuntoPartidaX, double& PuntoPartidaY, float& rad7, AjustesRoadMap& Ajustes,
                           PresupuestoRuta& presupuesto, int32_t& App, int32_t& Sys, InformeRuta& informe,
                           const std::function<void(const InformeRuta&)>& progreso = nullptr);
};

// ---- Host settings (C++ surface, off the published interface) ----------------------------------
// Called at every yield of a long method, after the timer's tick; a host sets `final` here.
TRAZEA_API void InstalarGanchoEventos(std::function<void()> gancho);
// Receives the texts of the message boxes; the default writes them to the standard error stream.
TRAZEA_API void InstalarManejadorMensajes(std::function<void(const std::string& texto)> manejador);
// Milliseconds of a monotonic clock, read by the timer; null restores the steady clock. Readings
// beyond the nanoseconds that 64 bits hold (about 9.2e12 ms) saturate (mended overflow).
TRAZEA_API void InstalarReloj(std::function<int64_t()> milisegundos);
// Fixes the seed of the roadmap builders' random generator (same seed and inputs, same roadmap);
// QuitarSemilla returns to seeding from the clock.
TRAZEA_API void FijarSemilla(uint64_t semilla);
TRAZEA_API void QuitarSemilla();
// Rows of the builders' local lists (Candidatos, Aristas); default 1001. The lists take memory as
// a build uses their rows, so a large capacity costs nothing until it is used.
TRAZEA_API void FijarCapacidadListas(int32_t filas);
TRAZEA_API int32_t CapacidadListas();
// Whether the debug window may appear on a screen when a method asks to show it (default yes,
// when a display exists). The canvas is drawn either way.
TRAZEA_API void PermitirPantalla(bool permitir);
// A map name ending in .yaml, .yml, .pgm or .png names an occupancy grid (the imaging layer's grid
// reader, <imaging/imaging.h>) instead of a bitmap: its unknown cells are obstacles, unless this
// says otherwise (CeldasDesconocidas::Libres). A bad grid map ends the call with fault 53 when the
// named file is missing, else 481 whose text names the file and what is wrong.
enum class CeldasDesconocidas { Obstaculos, Libres };
TRAZEA_API void TratarCeldasDesconocidas(CeldasDesconocidas trato);
// Writes the debug window's canvas (the map and everything drawn on it) as a PNG file.
TRAZEA_API bool GuardarLienzoPng(const std::string& fichero);

}  // namespace trazea
