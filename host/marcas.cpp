#include "host/marcas.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace anfitrion {

namespace {

// Pixels around a map obstacle within which an echo is the map's own: the echo of a wall lands on
// its outer pixel or the free one beside it.
constexpr int32_t kExplicado = 1;
// An echo's own cell and the pixel or so before it are never cleared by its own ray.
constexpr double kAntesDelEco = 1.5;

double DistanciaASegmento(const PuntoMm& p, const PuntoMm& a, const PuntoMm& b) {
  const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
  const double t = l2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / l2, 0.0, 1.0) : 0.0;
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

}  // namespace

CapaMarcas::CapaMarcas(const imaging::Imagen& mapa, double mmPorPixel, double alcance, PuntoMm esquina)
    : mapa_(mapa),
      mm_(mmPorPixel),
      alcance_(alcance),
      esquina_(esquina),
      marca_(static_cast<size_t>(std::max(mapa.ancho, 0)) * static_cast<size_t>(std::max(mapa.alto, 0)), -1) {
}

bool CapaMarcas::Dentro(const Celda& c) const {
  return c.columna >= 0 && c.fila >= 0 && c.columna < mapa_.ancho && c.fila < mapa_.alto;
}

size_t CapaMarcas::Indice(const Celda& c) const {
  return static_cast<size_t>(c.fila) * static_cast<size_t>(mapa_.ancho) + static_cast<size_t>(c.columna);
}

Celda CapaMarcas::CeldaDe(const PuntoMm& p) const {
  return {static_cast<int32_t>(std::floor((p.x - esquina_.x) / mm_)),
          static_cast<int32_t>(std::floor(mapa_.alto - (p.y - esquina_.y) / mm_))};
}

PuntoMm CapaMarcas::Centro(const Celda& c) const {
  return {esquina_.x + (c.columna + 0.5) * mm_, esquina_.y + (mapa_.alto - c.fila - 0.5) * mm_};
}

bool CapaMarcas::Marcada(const Celda& c) const {
  return Dentro(c) && marca_[Indice(c)] >= 0;
}

bool CapaMarcas::ExplicadaPorElMapa(const Celda& c) const {
  for (int32_t f = c.fila - kExplicado; f <= c.fila + kExplicado; ++f)
    for (int32_t k = c.columna - kExplicado; k <= c.columna + kExplicado; ++k) {
      const Celda v{k, f};
      if (!Dentro(v)) return true;  // off the map: the map's edge
      const size_t i = Indice(v) * 3;
      if (mapa_.rgb[i] == 0 && mapa_.rgb[i + 1] == 0 && mapa_.rgb[i + 2] == 0) return true;
    }
  return false;
}

bool CapaMarcas::Anotar(const Lectura& l) {
  if (!(l.distancia <= alcance_)) {
    ++ignorados_;
    return false;
  }
  // Along the ray, half a pixel at a time, up to just before the echo.
  const double dx = l.eco.x - l.origen.x, dy = l.eco.y - l.origen.y, d = std::hypot(dx, dy);
  const double paso = mm_ / 2, hasta = l.transductor >= 0 ? d - kAntesDelEco * mm_ : 0.0;
  for (double t = 0; t < hasta; t += paso) {
    const Celda c = CeldaDe({l.origen.x + dx * t / d, l.origen.y + dy * t / d});
    if (!Dentro(c)) continue;
    int8_t& m = marca_[Indice(c)];
    if (m == l.transductor) {
      m = -1;
      cambio_ = true;
      --marcas_;
      ++borradas_;
    }
  }
  const Celda c = CeldaDe(l.eco);
  if (!Dentro(c) || ExplicadaPorElMapa(c)) return false;
  int8_t& m = marca_[Indice(c)];
  const bool nueva = m < 0;
  // The latest known transducer to hear it answers for it.
  if (l.transductor >= 0 || nueva) m = static_cast<int8_t>(l.transductor);
  if (!nueva) return false;
  cambio_ = true;
  ++marcas_;
  ++ecosMarcados_;
  nuevas_.push_back(c);
  return true;
}

std::vector<Celda> CapaMarcas::TomarNuevas() {
  std::vector<Celda> n;
  n.swap(nuevas_);
  return n;
}

const std::vector<Celda>& CapaMarcas::Todas() const {
  if (cambio_) {
    todas_.clear();
    for (int32_t f = 0; f < mapa_.alto; ++f)
      for (int32_t k = 0; k < mapa_.ancho; ++k)
        if (marca_[Indice({k, f})] >= 0) todas_.push_back({k, f});
    cambio_ = false;
  }
  return todas_;
}

bool CapaMarcas::MarcaCerca(const PuntoMm& a, const PuntoMm& b, double radio, const std::vector<Celda>& entre,
                            Celda* cual) const {
  double mejor = std::numeric_limits<double>::infinity();
  for (const Celda& c : entre) {
    if (!Marcada(c)) continue;
    // Only a mark the chord comes nearer to than its start: one beside the robot that the chord
    // leads away from is not in the way.
    const PuntoMm p = Centro(c);
    const double d = DistanciaASegmento(p, a, b);
    if (d >= std::hypot(p.x - a.x, p.y - a.y) - 1.0) continue;
    if (d <= radio && d < mejor) {
      mejor = d;
      if (cual != nullptr) *cual = c;
    }
  }
  return std::isfinite(mejor);
}

imaging::Imagen CapaMarcas::Mapa() const {
  imaging::Imagen img = mapa_;
  for (size_t i = 0; i < marca_.size(); ++i)
    if (marca_[i] >= 0) img.rgb[i * 3] = img.rgb[i * 3 + 1] = img.rgb[i * 3 + 2] = 0;
  return img;
}

}  // namespace anfitrion
