#include "host/replanificar.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>

#include <robot/robot.h>

namespace anfitrion {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kSobreRayo = 10.0;  // mm off a transducer's ray a fresh echo can lie (float rounding)

template <typename T>
T Cargar(T& v, std::memory_order orden = std::memory_order_relaxed) {
  return std::atomic_ref<T>(v).load(orden);
}

void PonerPixel(imaging::Vista& v, int64_t x, int64_t y, uint8_t r, uint8_t g, uint8_t b) {
  if (x < 0 || y < 0 || x >= v.ancho || y >= v.alto) return;
  const size_t i = static_cast<size_t>(y) * static_cast<size_t>(v.paso) + static_cast<size_t>(x);
  v.banda[0][i] = r;
  v.banda[1][i] = g;
  v.banda[2][i] = b;
}

bool Obstaculo(const imaging::Imagen& img, int64_t c, int64_t f) {
  if (c < 0 || f < 0 || c >= img.ancho || f >= img.alto) return true;
  const size_t i = (static_cast<size_t>(f) * static_cast<size_t>(img.ancho) + static_cast<size_t>(c)) * 3;
  return img.rgb[i] == 0 && img.rgb[i + 1] == 0 && img.rgb[i + 2] == 0;
}

}  // namespace

int32_t TransductorDe(double adelante, double izquierda, double tolerancia) {
  int32_t mejor = -1;
  double menor = tolerancia;
  for (int32_t s = 0; s < robot::kTransductores; ++s) {
    const robot::Transductor& t = robot::kSonar[s];
    const double ox = robot::kRadio * std::cos(t.rimGrados * kPi / 180),
                 oy = robot::kRadio * std::sin(t.rimGrados * kPi / 180);
    const double dx = std::cos(t.ejeGrados * kPi / 180), dy = std::sin(t.ejeGrados * kPi / 180);
    const double vx = adelante - ox, vy = izquierda - oy;
    if (vx * dx + vy * dy <= 0) continue;
    const double fuera = std::fabs(vx * dy - vy * dx);
    if (fuera <= menor) {
      menor = fuera;
      mejor = s;
    }
  }
  return mejor;
}

std::vector<Lectura> LectorEcos::Nuevas() {
  std::vector<Lectura> nuevas;
  BufferSonar* b = Cargar(sraw_buf);
  if (b == nullptr) return nuevas;
  // The pose and the entries of one cycle: read again when a cycle ended meanwhile.
  float lx[kPuntosBuffer], ly[kPuntosBuffer];
  int32_t valido[kPuntosBuffer];
  int32_t cuenta = 0, siguiente = 0;
  float x = 0, y = 0, th = 0;
  for (int intento = 0; intento < 8; ++intento) {
    const uint32_t antes = Cargar(sfRobot.ciclo, std::memory_order_acquire);
    cuenta = std::clamp(Cargar(b->cuenta, std::memory_order_acquire), 0, kPuntosBuffer);
    siguiente = std::clamp(Cargar(b->siguiente), 0, kPuntosBuffer - 1);
    for (int32_t i = 0; i < cuenta; ++i) {
      lx[i] = Cargar(b->x[i]);
      ly[i] = Cargar(b->y[i]);
      valido[i] = Cargar(b->valido[i]);
    }
    x = Cargar(sfRobot.x);
    y = Cargar(sfRobot.y);
    th = Cargar(sfRobot.th);
    // A cycle writes the echoes before the pose: read in between, the pose would be the last
    // cycle's. A moment later that cycle's pose is out, and the count of cycles with it.
    const auto espera = std::chrono::steady_clock::now() + std::chrono::microseconds(20);
    while (std::chrono::steady_clock::now() < espera) {
    }
    if (Cargar(sfRobot.ciclo, std::memory_order_acquire) == antes && Cargar(sfRobot.x) == x &&
        Cargar(sfRobot.y) == y && Cargar(sfRobot.th) == th)
      break;
  }
  // The ring's new slots: from where the last look left off up to the next one to be written. A
  // ring that shrank was emptied: all it holds is new.
  int32_t desde = cuenta < cuenta_ ? 0 : siguiente_;
  if (cuenta < cuenta_ && cuenta == kPuntosBuffer) desde = siguiente;
  const int32_t cuantas = cuenta < cuenta_ ? cuenta : (siguiente - desde + kPuntosBuffer) % kPuntosBuffer;
  siguiente_ = siguiente;
  cuenta_ = cuenta;
  const double c = std::cos(th * kPi / 180), s = std::sin(th * kPi / 180);
  // The robot layer's frame is the world's turned: world x = -its y, world y = its x.
  auto mundo = [&](double a, double l) {
    const double gx = x + a * c - l * s, gy = y + a * s + l * c;
    return PuntoMm{-gy, gx};
  };
  for (int32_t k = 0; k < cuantas; ++k) {
    const int32_t i = (desde + k) % kPuntosBuffer;
    if (i >= cuenta || valido[i] == 0) continue;
    ++leidos_;
    Lectura l;
    l.transductor = TransductorDe(lx[i], ly[i], kSobreRayo);
    l.eco = mundo(lx[i], ly[i]);
    if (l.transductor < 0) {
      // Heard at an earlier pose: its place is sure, the ray it came along is not.
      ++sinRayo_;
      l.origen = mundo(0, 0);
      l.distancia = std::hypot(lx[i], ly[i]) - robot::kRadio;
    } else {
      const robot::Transductor& tr = robot::kSonar[l.transductor];
      const double ox = robot::kRadio * std::cos(tr.rimGrados * kPi / 180),
                   oy = robot::kRadio * std::sin(tr.rimGrados * kPi / 180);
      l.origen = mundo(ox, oy);
      l.distancia = std::hypot(lx[i] - ox, ly[i] - oy);
    }
    nuevas.push_back(l);
  }
  return nuevas;
}

void Superposicion::AnadirSpline(const std::vector<PuntoMm>& pixeles) {
  splines_.push_back(pixeles);
}

void Superposicion::Pintar(uint32_t buffer, const CapaMarcas& marcas) const {
  imaging::Vista v;
  if (!imaging::VistaDe(buffer, &v)) return;
  for (const auto& spline : splines_) {
    for (size_t k = 0; k + 1 < spline.size(); ++k) {
      const PuntoMm a = spline[k], b = spline[k + 1];
      const int pasos = static_cast<int>(std::ceil(std::max(std::fabs(b.x - a.x), std::fabs(b.y - a.y)))) + 1;
      for (int i = 0; i <= pasos; ++i) {
        const double t = static_cast<double>(i) / pasos;
        PonerPixel(v, static_cast<int64_t>(std::floor(a.x + t * (b.x - a.x) + 0.5)),
                   static_cast<int64_t>(std::floor(a.y + t * (b.y - a.y) + 0.5)), 200, 0, 200);
      }
    }
  }
  // A mark is one pixel of the map; three across, so that it shows.
  for (const Celda& c : marcas.Todas())
    for (int64_t dy = -1; dy <= 1; ++dy)
      for (int64_t dx = -1; dx <= 1; ++dx) PonerPixel(v, c.columna + dx, c.fila + dy, 255, 130, 0);
}

bool DiscoLibre(const imaging::Imagen& img, double columna, double fila, double radio) {
  const auto c0 = static_cast<int64_t>(std::floor(columna - radio)),
             c1 = static_cast<int64_t>(std::ceil(columna + radio));
  const auto f0 = static_cast<int64_t>(std::floor(fila - radio)),
             f1 = static_cast<int64_t>(std::ceil(fila + radio));
  for (int64_t f = f0; f <= f1; ++f)
    for (int64_t c = c0; c <= c1; ++c) {
      const double dx = static_cast<double>(c) + 0.5 - columna, dy = static_cast<double>(f) + 0.5 - fila;
      if (dx * dx + dy * dy <= radio * radio && Obstaculo(img, c, f)) return false;
    }
  return true;
}

bool PixelLibreCercano(const imaging::Imagen& img, double columna, double fila, double radio,
                       double radioPaso, double hasta, double* c, double* f) {
  double mejor = std::numeric_limits<double>::infinity();
  const auto h = static_cast<int64_t>(std::ceil(hasta));
  const auto c0 = static_cast<int64_t>(std::floor(columna)), f0 = static_cast<int64_t>(std::floor(fila));
  for (int64_t dy = -h; dy <= h; ++dy)
    for (int64_t dx = -h; dx <= h; ++dx) {
      const double pc = static_cast<double>(c0 + dx) + 0.5, pf = static_cast<double>(f0 + dy) + 0.5;
      const double d = std::hypot(pc - columna, pf - fila);
      if (d > hasta || d >= mejor || !DiscoLibre(img, pc, pf, radio)) continue;
      bool paso = true;
      const int pasos = static_cast<int>(std::ceil(d)) + 1;
      for (int i = 0; i <= pasos && paso; ++i) {
        const double t = static_cast<double>(i) / pasos;
        paso = DiscoLibre(img, columna + t * (pc - columna), fila + t * (pf - fila), radioPaso);
      }
      if (!paso) continue;
      mejor = d;
      *c = pc;
      *f = pf;
    }
  return std::isfinite(mejor);
}

}  // namespace anfitrion
