// The pieces of replanning around what the sonar heard that need the robot layer or the view: the
// echoes new since the last look, each placed on the ray of the transducer that heard it; the
// marks and the replanned splines painted over the view; the disc test on the marked map.
#pragma once

#include <cstdint>
#include <vector>

#include "host/marcas.h"
#include <imaging/imaging.h>

namespace anfitrion {

class LectorEcos {
 public:
  // The echoes the robot layer added since the last call, in world mm. An echo heard at an
  // earlier pose than the one read with it (the host looked less often than once a cycle) lies on
  // no transducer's ray as the robot stands now: its place is known (the layer keeps its echoes in
  // the robot's frame of the moment), its transducer is not (-1). More than a ring's worth of new
  // echoes between two looks loses the oldest.
  std::vector<Lectura> Nuevas();
  int64_t Leidos() const { return leidos_; }
  int64_t SinRayo() const { return sinRayo_; }

 private:
  int64_t leidos_ = 0, sinRayo_ = 0;
  int32_t siguiente_ = 0, cuenta_ = 0;
};

// The transducer on whose ray the point (ahead, left; mm, the robot's own frame) lies, within
// `tolerancia` mm, or -1.
int32_t TransductorDe(double adelante, double izquierda, double tolerancia);

// What the host paints over the view after each update: the marks, and every spline a replan gave,
// in colours of their own (the first spline is the map view's own, in black).
class Superposicion {
 public:
  void AnadirSpline(const std::vector<PuntoMm>& pixeles);  // samples in map pixels
  void Pintar(uint32_t buffer, const CapaMarcas& marcas) const;

 private:
  std::vector<std::vector<PuntoMm>> splines_;
};

// Whether the disc of `radio` pixels about (columna, fila) covers no obstacle of `img`.
bool DiscoLibre(const imaging::Imagen& img, double columna, double fila, double radio);
// The free pixel centre nearest to (columna, fila) whose disc of `radio` is clear, no farther than
// `hasta` pixels, and reached from it along a straight line whose disc of `radioPaso` stays clear.
bool PixelLibreCercano(const imaging::Imagen& img, double columna, double fila, double radio,
                       double radioPaso, double hasta, double* c, double* f);

}  // namespace anfitrion
