// Planner internals shared by the method files: the debug window with its canvas and timer, the
// event pump, the message box and the building blocks that both roadmap builders use. The module
// state and the random generator are in estado_trazea.h.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "planner/estado_trazea.h"
#include <imaging/imaging.h>
#include <trazea/trazea.h>

namespace pantalla {
class Ventana;
}

namespace trazea {

// Packed canvas colours, 0x00BBGGRR.
constexpr int32_t kAzul = 0xFF0000;
constexpr int32_t kVerde = 0x00FF00;
constexpr int32_t kRojo = 0x0000FF;
constexpr int32_t kMagenta = 0xFF00FF;
constexpr int32_t kNegro = 0;

// ---- Canvas ------------------------------------------------------------------------------------
// The picture `mapa`: the map image as a raster of packed colours with a user coordinate system.
// One user unit is one image pixel. A pixel is read and painted at the pixel under the point, the
// one whose square [c, c + 1) x [r, r + 1) holds (x, y), as the simulated world and the control
// library's device coordinates map pixels; lines, circles and arcs round their ends and centres to
// the nearest pixel, halves to even. Lines follow imaging::Linea.
class Lienzo {
 public:
  // Loads a 24-bit bitmap as the picture; the canvas takes its size. Fault 53 when the file does
  // not exist, 481 when it is not a readable bitmap; the old picture then stays. With `leida`,
  // the decoded picture is handed back, so that the image buffers need not read the file again.
  void CargarImagen(const std::string& fichero, imaging::Imagen* leida = nullptr);
  // CargarImagen in two halves, so that the map buffer can be filled in the same pass: Abrir
  // reads the file into `lectura` with CargarImagen's faults and makes room for the picture,
  // changing nothing; Tomar then makes the picture read the canvas, and with a system also a new
  // buffer of it (LecturaBmp::Volcar: its id, M_NULL when it cannot be allocated), and lets the
  // file go (LecturaBmp::Soltar). Nothing may fault between the two.
  void Abrir(const std::string& fichero, imaging::LecturaBmp& lectura);
  void Tomar(imaging::LecturaBmp& lectura);
  // A grid map's picture, already read and judged (LeerMapaRejilla).
  void TomarImagen(const imaging::Imagen& imagen);
  MIL_ID Tomar(imaging::LecturaBmp& lectura, MIL_ID sys);
  // Coordinate system (0, 0)-(ancho, alto): one user unit stays one image pixel whatever the
  // host passes, so there is nothing to keep.
  void FijarEscala(double /*ancho*/, double /*alto*/) {}

  int32_t Ancho() const { return ancho_; }
  int32_t Alto() const { return alto_; }

  // Packed colour of the pixel under user (x, y), (floor(x), floor(y)); -1 outside the picture.
  int32_t LeerPunto(double x, double y) const;
  void PintarPunto(double x, double y, int32_t color);
  void Linea(double x1, double y1, double x2, double y2, int32_t color);
  // Linea's pixels and version, drawn faster: the builder's edges.
  void LineaDeArista(double x1, double y1, double x2, double y2, int32_t color);
  // Outline of radius r in `color`; filled with the fill colour first when the fill style is
  // solid (0).
  void Circulo(double x, double y, double r, int32_t color);
  // Arc of radius r from angle `inicio` to `fin` in radians, increasing angle in the pixel frame
  // (0 along +x, pi/2 along +y), wrapping through 2 pi.
  void Arco(double x, double y, double r, int32_t color, double inicio, double fin);

  int estiloRelleno = 1;  // 0 solid, 1 transparent
  int32_t colorRelleno = 0;

  const std::vector<int32_t>& Pixeles() const { return pixeles_; }
  // Bumped on every change; the window repaints only when it moved.
  uint64_t Version() const { return version_; }
  bool GuardarPng(const std::string& fichero) const;

 private:
  void Tomado(imaging::LecturaBmp& lectura);

  int32_t ancho_ = 0, alto_ = 0;
  std::vector<int32_t> pixeles_;
  uint64_t version_ = 0;
};

// ---- Timer ---------------------------------------------------------------------------------------
// Ticks at most once per pump once `intervalo` milliseconds have passed since it was enabled (or
// since its last tick); an interval of 0 or less never ticks. Its tick sets `final` of the object
// that armed it. Without a host clock, where the window system has timers (Windows) it is one of
// them on the thread that armed it: its tick is a message, which the pump dispatches, as does any
// message loop of the host's on that thread. Otherwise the pump reads the clock.
struct Temporizador {
  int32_t intervalo = 0;
  bool habilitado = false;
  int64_t inicio = 0;  // clock reading (ns) at enabling or at the last tick
  Velmor* objetivo = nullptr;
  bool delSistema = false;  // armed as the window system's timer
  void* sistema = nullptr;  // what the window system's side keeps (its message window)
  void Habilitar(Velmor* obj, int32_t ms);
  void Deshabilitar();
  Temporizador() = default;
  Temporizador(const Temporizador&) = delete;
  Temporizador& operator=(const Temporizador&) = delete;
  ~Temporizador();
};

// The window system's side of the timer (temporizador_win32.cpp; temporizador_nulo.cpp where there
// is none). Armar starts its timer for `t.intervalo` (false: no system timer, the pump reads the
// clock); Desarmar stops it, if any; Atender dispatches a tick that is due (the pump's look);
// Soltar gives back what it kept, on the timer's own thread.
bool ArmarTemporizadorSistema(Temporizador& t);
void DesarmarTemporizadorSistema(Temporizador& t);
void AtenderTemporizadorSistema(Temporizador& t);
void SoltarTemporizadorSistema(Temporizador& t);

// ---- Debug window ---------------------------------------------------------------------------------
enum class EstadoVentana { Normal = 0, Minimizada = 1 };

struct VentanaDepuracion {
  Lienzo mapa;
  Temporizador temporizador;
  bool visible = false;
  EstadoVentana estado = EstadoVentana::Normal;
  int32_t anchoTwips = 5565, altoTwips = 4260;
  const std::string titulo = "Debug Window";
  std::shared_ptr<pantalla::Ventana> pantalla;  // the window on a display, once one was opened

  void Mostrar();  // shown without blocking
  void Ocultar();
  void FijarEstado(EstadoVentana e);
  void FijarTamano(int32_t anchoTw, int32_t altoTw);
  // Puts the canvas on the screen when the window is shown and a display exists; costs a branch
  // otherwise.
  void Refrescar();
};

// ---- Module state: see estado_trazea.h ----------------------------------------------------------
VentanaDepuracion& Ventana();  // creates the debug window on first use

// Loads the map into the canvas, then into a new buffer pair (CargarMapa); the pair it replaces
// is freed. Faults 53/481 before the imaging layer is asked for anything.
void CargarMapaCompleto(const std::string& fichero, int32_t App, int32_t Sys);
// With `leida`, the file's picture as the canvas decoded it: the map buffer is filled from it
// instead of reading the file once more.
void CargarMapa(const std::string& fichero, int32_t App, int32_t Sys, const imaging::Imagen* leida = nullptr);
// A grid map (imaging::EsNombreRejilla): its black-and-white picture, fault 53 when the named file is
// missing, 481 with the reader's line when it cannot be read, 7 when memory runs out.
imaging::Imagen LeerMapaRejilla(const std::string& fichero);
// A new buffer pair of a picture already in memory, as CargarMapa makes it of a file.
void CargarParDeImagen(const imaging::Imagen& imagen, int32_t App, int32_t Sys);

// ---- Event pump, messages, clock ----------------------------------------------------------------
// The search pumps once per iteration, so the pump's common case is a counter
// (rapido.bombasEnVacio: pumps that may still pass without doing anything): it stays 0 while a
// hook is installed, the window is shown or the clock is hand-driven, and otherwise lets through
// as many pumps as fit between two readings of the clock (so a timer still stops within a
// millisecond). Whatever gives the pump work sets it back to 0.
void BombearEventosCompleto();
// Processes the host's pending events: the timer's tick, the shown window, the host's hook.
inline void BombearEventos() {
  if (rapido.bombasEnVacio > 0) {
    --rapido.bombasEnVacio;
    return;
  }
  BombearEventosCompleto();
}
// A yield of a long method running on `obj`: the pump, then the host's stop request. The builders
// and Geom clear `final` when they start, so it is a request made during the call; it ends the
// call with fault 18.
void Ceder(const Velmor& obj);
// A message box: the installed handler or the standard error stream; never blocks.
void MostrarMensaje(const std::string& texto);
int64_t AhoraMs();

// Marks a long planning call for its whole run; a second one entered from inside the pump on the
// same thread ends at once with fault 5, before it touches anything.
class GuardiaPlanificacion {
 public:
  GuardiaPlanificacion();
  ~GuardiaPlanificacion();
  GuardiaPlanificacion(const GuardiaPlanificacion&) = delete;
  GuardiaPlanificacion& operator=(const GuardiaPlanificacion&) = delete;
};

// Marks a method running on `obj` for its whole run: first thing in every method that yields or
// shows a message, so that it ends last. An object deleted meanwhile (Velmor::operator delete) is
// destroyed and freed when the last of its running methods ends.
class EnUso {
 public:
  explicit EnUso(Velmor* obj);
  ~EnUso();
  EnUso(const EnUso&) = delete;
  EnUso& operator=(const EnUso&) = delete;

 private:
  Velmor* obj_;
};

// ---- The segment test's end discs, for the builders ---------------------------------------------
// The map buffer that the segment test looks at and its write generation (0: no map).
struct IdentidadMapa {
  MIL_ID id = 0;
  uint64_t generacion = 0;
  bool operator==(const IdentidadMapa&) const = default;
};
IdentidadMapa MapaDeLaPrueba();
enum class EstadoDisco : int8_t { Desconocido, Libre, Bloqueado };
// Whether the disc that Recta draws around the end (x, y) for radi × escala covers an obstacle
// pixel of the current map. Desconocido where only Recta can tell: no map, a radius that is not a
// number, negative (no disc is drawn) or too large to bound the mask's corners, an end off any
// 16-bit map.
EstadoDisco DiscoDeExtremo(double x, double y, double radi, double escala);
// The exact answer of the segment test, mask against `mapa`, with none of Recta's state: for a
// comparison that must judge segments by the same rule on a bitmap of its own. `borrador` is
// scratch. Faults as Recta's conversions do.
bool MascaraCubreObstaculo(const MapaBits& mapa, Borrador& borrador, double ax, double ay, double bx,
                           double by, double radi, double escala);
// The segment tests of one builder turn, which no yield separates: each answers as Recta with
// the same arguments would (talla_obst), with the map looked up at the first test only and
// without Recta's setting of the default context's colour, which the caller makes once before
// the turn's first test.
// A builder that knows how many of its turns are done and how many remain passes them: the grown
// bitmaps are then built only when the tests still to come, at the rate of the turns so far, pay
// for growing them (a short build on a large map would spend more on them than they save).
class PruebasDeTurno {
 public:
  PruebasDeTurno();
  PruebasDeTurno(int64_t turnosHechos, int64_t turnosQuedan);
  // With `extremosLibres` the caller knows from DiscoDeExtremo, on the map of this turn, that
  // neither end disc covers an obstacle.
  bool Obstaculo(double ax, double ay, double bx, double by, double radi, double escala,
                 bool extremosLibres = false);

 private:
  Borrador& borrador_;
  int estadoMapa_ = 0;        // 0 not looked up yet, 1 ready, -1 no map
  int64_t turnosHechos_ = 0;  // 0: not known, the usual rule
  int64_t turnosQuedan_ = 0;
};
// How this thread's segment tests were answered (Borrador::cuentas).
CuentasPrefiltro& CuentasDelPrefiltro();
// The prefilters, on by default; off, every test takes the exact path (for comparisons).
void ActivarPrefiltro(bool activo);
// Each prefilter on or off on its own: the clearance map's and the grown bitmaps'.
void ElegirPrefiltros(bool holgura, bool bits);
// The squared distances the segment test's bitmaps for radius r (pixels) are grown by.
ClavesBits ClavesDilatado(double r);

// ---- Builder blocks shared by RoadMap and RoadMap2 ---------------------------------------------------
// A local list of the builders: rows 0 to filas - 1, columns 0 to 2 of 16-bit integers, zeroed;
// fault 9 outside. Its storage follows the highest row reached, so that a large capacity costs
// nothing until a build uses it; an allocation that fails is fault 7.
class ListaLocal {
 public:
  explicit ListaLocal(int32_t filas) : filas_(filas) {}
  int32_t Filas() const { return filas_; }
  int16_t& operator()(int64_t i, int64_t j) {
    if (i < 0 || i >= filas_ || j < 0 || j > 2) LanzarFalla(9);
    const auto fila = static_cast<size_t>(i);
    if (fila >= datos_.size()) Crecer(fila);
    return datos_[fila][static_cast<size_t>(j)];
  }

 private:
  void Crecer(size_t fila);
  int32_t filas_;
  std::vector<std::array<int16_t, 3>> datos_;
};

// The local lists, rows 0 to CapacidadListas() - 1.
struct ListasConstructor {
  ListaLocal Candidatos;
  ListaLocal Aristas;
  int32_t e = 0;  // edges made in this call (next row of Aristas)
  ListasConstructor();
};

struct ParametrosMuestreo {
  double ample = 0, alt = 0;  // sampling area, map pixels
  const Zona* zona = nullptr;
  const Velmor* objeto = nullptr;  // whose `final` stops a long sampling (none: the pump only)
};
// Draws a free point with the paint rule (whole map or zone); fault 5 when the region has no
// pixel that the rule accepts. Yields (Ceder) every so many failed draws.
void MuestrearPunto(const ParametrosMuestreo& p, double& x, double& y);

}  // namespace trazea
