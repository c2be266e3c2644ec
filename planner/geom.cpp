// Grid geometry: nodes next to obstacle boundaries, found on a coarse grid over the canvas.
#include "planner/geom.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace trazea {

namespace {

class Barrido {
 public:
  Barrido(Lienzo& mapa, Matriu& Vg, int32_t& Vgcont) : mapa_(mapa), Vg_(Vg), Vgcont_(Vgcont) {}

  // One grid point. Both tests read the canvas afresh: a set-back point painted red earlier in
  // the scan may be the very pixel read here, and red counts as free.
  // (lx, ly) is the set-back point on entering free space, (ox, oy) on entering an obstacle.
  void Punto(double x, double y, double lx, double ly, double ox, double oy) {
    if (mapa_.LeerPunto(x, y) != kNegro && obstaculo_) {
      obstaculo_ = false;
      mapa_.PintarPunto(lx, ly, kRojo);
      Anadir(lx, ly);
    }
    if (mapa_.LeerPunto(x, y) == kNegro && !obstaculo_) {
      mapa_.PintarPunto(ox, oy, kRojo);
      obstaculo_ = true;
      Anadir(ox, oy);
    }
  }

 private:
  void Anadir(double x, double y) {
    Vg_.mat(Vgcont_, 0) = AEntero16(x);
    Vg_.mat(Vgcont_, 1) = AEntero16(y);
    Vg_.mat(Vgcont_, 2) = 0;
    if (Vgcont_ == std::numeric_limits<int32_t>::max()) LanzarFalla(6);
    ++Vgcont_;
  }

  Lienzo& mapa_;
  Matriu& Vg_;
  int32_t& Vgcont_;
  // Starts true and is never reset: the first free point of the scan always gives a node, and a
  // line inherits the state in which the previous one ended.
  bool obstaculo_ = true;
};

// Grid points between two yields to the host.
constexpr int32_t kPuntosPorCesion = 4096;
// A step whose scan would visit more grid points than this per pixel of the canvas reads every
// pixel many times over (a step far below one pixel) and could run for hours: refused. Since each
// pass has at least one point per line, this also refuses a step whose count of lines would not
// fit the scan's counters.
constexpr double kPuntosPorPixel = 16.0;

// Points of one line, or lines of one pass, at `paso` apart from 0 up to `extension`, and never
// more than up to the first one past the picture's `n` pixels (where the scan stops).
double PuntosHasta(double extension, double paso, int32_t n) {
  if (!(extension >= 0.0)) return 0.0;
  return std::min(std::floor(extension / paso), std::ceil(n / paso)) + 1.0;
}

}  // namespace

void EscanearBordes(const Velmor& obj, Lienzo& mapa, Matriu& Vg, int32_t& Vgcont, int32_t fila, double ample,
                    double alt, double rad, double paso) {
  Vgcont = fila;
  // With no picture every point reads as free: the scan would hand back a node or two that no
  // map put there.
  if (mapa.Ancho() < 1 || mapa.Alto() < 1)
    LanzarFalla(5, "Invalid procedure call or argument: no map is loaded for the grid scan");
  // A zero step would never leave the first point; NaN compares false like a negative step; an
  // infinite one has no grid point but 0 and no finite set-back.
  constexpr double kInfinito = std::numeric_limits<double>::infinity();
  if (!(paso > 0.0) || paso == kInfinito)
    LanzarFalla(5, "Invalid procedure call or argument: the grid step paso must be a positive finite number");
  // A negative extent has no grid point on its axis, while the other axis's lines would still be
  // stepped through one by one, however many a tiny step makes of them.
  if (!(ample >= 0.0))
    LanzarFalla(5, "Invalid procedure call or argument: the extent ample must be a number 0 or more");
  if (!(alt >= 0.0))
    LanzarFalla(5, "Invalid procedure call or argument: the extent alt must be a number 0 or more");
  // A scan out to plus infinity has no last grid point.
  if (ample == kInfinito || alt == kInfinito) LanzarFalla(6);
  const double puntos = PuntosHasta(ample, 5.0 * paso, mapa.Ancho()) * PuntosHasta(alt, paso, mapa.Alto()) +
                        PuntosHasta(alt, 5.0 * paso, mapa.Alto()) * PuntosHasta(ample, paso, mapa.Ancho());
  const double pixeles = std::max(static_cast<double>(mapa.Ancho()) * mapa.Alto(), 1.0);
  if (puntos > kPuntosPorPixel * pixeles) {
    LanzarFalla(5,
                "Invalid procedure call or argument: the grid step is too small for the canvas (more than " +
                    std::to_string(static_cast<int>(kPuntosPorPixel)) + " grid points per pixel)");
  }
  // Point k of a line. The refusal above bounds k far inside 64 bits.
  auto punto = [paso](int64_t k, double lineas) { return (lineas * static_cast<double>(k)) * paso; };

  // Past the picture's far edge every point reads as free (-1 is not black): the first such point
  // of a line leaves the flag false and the rest of the line, and every later line of the pass,
  // change nothing. Stopping there keeps a scan far beyond the picture from running on.
  auto pasado = [](double v, int32_t n) { return std::floor(v) >= n; };

  Barrido barrido(mapa, Vg, Vgcont);
  int32_t hastaCeder = kPuntosPorCesion;
  auto contarPunto = [&] {
    if (--hastaCeder > 0) return;
    hastaCeder = kPuntosPorCesion;
    Ceder(obj);
  };
  // Grid points are whole multiples of the step, never running sums, so rounding cannot drift
  // the grid and a step too small to change a sum cannot stall it.
  for (int64_t k = 0;; ++k) {
    const double x = punto(k, 5.0);
    if (!(x <= ample)) break;
    const bool lineaFuera = pasado(x, mapa.Ancho());
    for (int64_t j = 0;; ++j) {
      const double y = punto(j, 1.0);
      if (!(y <= alt)) break;
      contarPunto();
      barrido.Punto(x, y, x, y + paso + rad, x, y - paso - rad);
      if (lineaFuera || pasado(y, mapa.Alto())) break;
    }
    if (lineaFuera) break;
  }
  for (int64_t k = 0;; ++k) {
    const double y = punto(k, 5.0);
    if (!(y <= alt)) break;
    const bool lineaFuera = pasado(y, mapa.Alto());
    for (int64_t j = 0;; ++j) {
      const double x = punto(j, 1.0);
      if (!(x <= ample)) break;
      contarPunto();
      barrido.Punto(x, y, x + paso + rad, y, x - paso - rad, y);
      if (lineaFuera || pasado(x, mapa.Ancho())) break;
    }
    if (lineaFuera) break;
  }
}

// `rad` is added to the set-back as given, in canvas units: the two-phase builder hands over its
// robot radius unscaled.
void Velmor::Geom(Matriu& Vg, int32_t& Vgcont, double& ample, double& alt, double& rad, double& paso) {
  EnUso uso(this);
  final = false;  // a stop request is one made during this call
  EscanearBordes(*this, Ventana().mapa, Vg, Vgcont, 1, ample, alt, rad, paso);
}

}  // namespace trazea
