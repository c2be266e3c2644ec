// What the sonar heard that the map does not know, kept on the host's own copy of the planning
// map. An echo within the trusted range whose cell the map leaves free (and not hard by one of the
// map's obstacles, whose echoes the map explains) marks its cell; a later echo of the same
// transducer whose ray passes a cell that transducer marked, on the way to an echo beyond it,
// clears that cell: what is seen through is not there any more. The marks are cells; the planner
// and the chord test grow them by the robot's radius, as they grow the map's own obstacles.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/obstaculos.h"
#include <imaging/imaging.h>

namespace anfitrion {

// One echo in world mm: the transducer that heard it (0 to 15, or -1 when the host cannot tell),
// where that transducer was, where the echo came from, and how far it was (mm from the
// transducer; from the robot's rim when the transducer is not known).
struct Lectura {
  int32_t transductor = 0;
  PuntoMm origen, eco;
  double distancia = 0;
};

struct Celda {
  int32_t columna = 0, fila = 0;
  bool operator==(const Celda&) const = default;
};

class CapaMarcas {
 public:
  // `mapa`: the planning map as saved (rows top-down, all-zero pixels obstacles), its bottom-left
  // corner at the world point `esquina`; `alcance`: the trusted range, mm from the transducer.
  CapaMarcas(const imaging::Imagen& mapa, double mmPorPixel, double alcance, PuntoMm esquina = {});

  // One echo: first the clearing along its ray (a known transducer's only), then its own mark.
  // True when it made a new mark.
  bool Anotar(const Lectura& l);

  bool Marcada(const Celda& c) const;
  int32_t Marcas() const { return marcas_; }
  int64_t EcosMarcados() const { return ecosMarcados_; }  // echoes that made a new mark
  int64_t Borradas() const { return borradas_; }          // marks cleared by a later echo
  int64_t Ignorados() const { return ignorados_; }        // echoes beyond the trusted range
  // The marks made since the last call, in the order they were made; some may be cleared since.
  std::vector<Celda> TomarNuevas();
  const std::vector<Celda>& Todas() const;

  Celda CeldaDe(const PuntoMm& p) const;
  PuntoMm Centro(const Celda& c) const;
  // The mark of `entre` nearest to the segment a-b within `radio` mm of it, if there is one; a
  // mark no nearer to the segment than to a is not counted.
  bool MarcaCerca(const PuntoMm& a, const PuntoMm& b, double radio, const std::vector<Celda>& entre,
                  Celda* cual) const;
  // The planning map with every mark an obstacle.
  imaging::Imagen Mapa() const;

 private:
  bool Dentro(const Celda& c) const;
  size_t Indice(const Celda& c) const;
  bool ExplicadaPorElMapa(const Celda& c) const;

  imaging::Imagen mapa_;
  double mm_, alcance_;
  PuntoMm esquina_;
  std::vector<int8_t> marca_;  // per pixel: -1 none, else the transducer that marked it
  std::vector<Celda> nuevas_;
  mutable std::vector<Celda> todas_;  // the marks in row order, made again after a change
  mutable bool cambio_ = false;
  int32_t marcas_ = 0;
  int64_t ecosMarcados_ = 0, borradas_ = 0, ignorados_ = 0;
};

}  // namespace anfitrion
