// The simulated world: a map image's obstacle pixels, and the two geometric questions the robot
// asks of it (how far is the nearest obstacle, where does a ray first hit one).
#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include "bindings/robot/interno.h"
#include <imaging/imaging.h>

namespace robot {
namespace {

// The map's world frame is the robot library's turned by +90 degrees.
inline double MundoX(double, double ry) {
  return -ry;
}
inline double MundoY(double rx, double) {
  return rx;
}

// Obstacle test with `g` counted from the bottom row.
inline bool Ocupado(const Mundo& m, int32_t col, int32_t g) {
  return m.ocupado[static_cast<size_t>(m.alto - 1 - g) * static_cast<size_t>(m.ancho) +
                   static_cast<size_t>(col)] != 0;
}

}  // namespace

double Holgura(const Mundo& m, double rx, double ry, double hasta) {
  if (m.Vacio()) return hasta;
  const double X = MundoX(rx, ry) - m.origenX, Y = MundoY(rx, ry) - m.origenY, e = m.escala;
  if (!(X > -hasta && X < m.ancho * e + hasta && Y > -hasta && Y < m.alto * e + hasta)) return hasta;
  // Clamped to the image before the conversion: no index from a number out of range.
  const auto celda = [e](double v, int32_t n) {
    return static_cast<int64_t>(std::clamp(std::floor(v / e), -1.0, static_cast<double>(n)));
  };
  const int64_t c0 = std::max<int64_t>(0, celda(X - hasta, m.ancho)),
                c1 = std::min<int64_t>(m.ancho - 1, celda(X + hasta, m.ancho));
  const int64_t g0 = std::max<int64_t>(0, celda(Y - hasta, m.alto)),
                g1 = std::min<int64_t>(m.alto - 1, celda(Y + hasta, m.alto));
  double mejor = hasta * hasta;
  for (int64_t g = g0; g <= g1; ++g) {
    const double dy = std::max({static_cast<double>(g) * e - Y, 0.0, Y - static_cast<double>(g + 1) * e});
    if (dy * dy >= mejor) continue;
    for (int64_t c = c0; c <= c1; ++c) {
      if (!Ocupado(m, static_cast<int32_t>(c), static_cast<int32_t>(g))) continue;
      const double dx = std::max({static_cast<double>(c) * e - X, 0.0, X - static_cast<double>(c + 1) * e});
      mejor = std::min(mejor, dx * dx + dy * dy);
    }
  }
  return std::sqrt(mejor);
}

double Alcance(const Mundo& m, double rx, double ry, double grados, double maximo) {
  if (m.Vacio() || !std::isfinite(rx) || !std::isfinite(ry) || !std::isfinite(grados)) return maximo;
  const double X = MundoX(rx, ry) - m.origenX, Y = MundoY(rx, ry) - m.origenY, e = m.escala;
  // A heading's direction in the map frame: robot (cos, sin) turned by +90 degrees.
  const double dx = -std::sin(Radianes(grados)), dy = std::cos(Radianes(grados));
  const double inf = std::numeric_limits<double>::infinity();
  const double ancho = m.ancho * e, alto = m.alto * e;

  // The part of the ray over the image.
  double t0 = 0.0, t1 = maximo;
  for (const auto& [p, d, lim] : {std::tuple{X, dx, ancho}, std::tuple{Y, dy, alto}}) {
    if (std::abs(d) < 1e-15) {
      if (p < 0.0 || p >= lim) return maximo;
      continue;
    }
    double a = (0.0 - p) / d, b = (lim - p) / d;
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
  }
  if (t0 > t1) return maximo;

  // Clamped before the conversion: far from the image the entry point carries rounding error.
  const auto entrada = [e](double v, int32_t n) {
    return static_cast<int32_t>(std::clamp(std::floor(v / e), 0.0, static_cast<double>(n - 1)));
  };
  int32_t c = entrada(X + t0 * dx, m.ancho);
  int32_t g = entrada(Y + t0 * dy, m.alto);
  const int32_t pasoC = dx > 0 ? 1 : -1, pasoG = dy > 0 ? 1 : -1;
  // Distances along the ray at which it crosses the next column and row boundary.
  double tc = std::abs(dx) < 1e-15 ? inf : ((c + (dx > 0 ? 1 : 0)) * e - X) / dx;
  double tg = std::abs(dy) < 1e-15 ? inf : ((g + (dy > 0 ? 1 : 0)) * e - Y) / dy;
  const double dtc = std::abs(dx) < 1e-15 ? inf : e / std::abs(dx);
  const double dtg = std::abs(dy) < 1e-15 ? inf : e / std::abs(dy);
  double t = t0;
  for (;;) {
    if (Ocupado(m, c, g)) return t;
    if (tc < tg) {
      t = tc;
      tc += dtc;
      c += pasoC;
    } else {
      t = tg;
      tg += dtg;
      g += pasoG;
    }
    if (t > t1 || c < 0 || c >= m.ancho || g < 0 || g >= m.alto) return maximo;
  }
}

int simFijarMundoImagen(const imaging::Imagen& imagen, double mm_por_pixel, double origen_x,
                        double origen_y) {
  // Outside this range the cell indices of the body's reach and the sonar's range (5 m / scale),
  // or the image's extent, no longer fit the conversions between millimetres and pixels.
  if (!(mm_por_pixel >= kEscalaMundoMinima && mm_por_pixel <= kEscalaMundoMaxima)) {
    Avisar("robot: a world's scale must be a number of millimetres per pixel from 0.001 to 1000000");
    return 0;
  }
  const size_t pixeles =
      static_cast<size_t>(std::max(imagen.ancho, 0)) * static_cast<size_t>(std::max(imagen.alto, 0));
  if (pixeles == 0 || imagen.rgb.size() != pixeles * 3) {
    Avisar("robot: a world's image must have pixels");
    return 0;
  }
  if (!std::isfinite(origen_x) || !std::isfinite(origen_y)) {
    Avisar("robot: a world's origin must be finite");
    return 0;
  }
  Mundo nuevo;
  nuevo.origenX = origen_x;
  nuevo.origenY = origen_y;
  nuevo.ancho = imagen.ancho;
  nuevo.alto = imagen.alto;
  nuevo.escala = mm_por_pixel;
  nuevo.ocupado.resize(pixeles);
  for (size_t i = 0; i < pixeles; ++i)
    nuevo.ocupado[i] = imagen.rgb[3 * i] == 0 && imagen.rgb[3 * i + 1] == 0 && imagen.rgb[3 * i + 2] == 0;
  Simulador& s = Sim();
  Guardia l(s.m);
  s.mundo = std::move(nuevo);
  MedirSonar(s);
  return 1;
}

}  // namespace robot

using namespace robot;

extern "C" int simFijarMundo(const char* fichero_bmp, double mm_por_pixel) {
  if (fichero_bmp == nullptr || *fichero_bmp == '\0') {
    Simulador& s = Sim();
    Guardia l(s.m);
    s.mundo = Mundo{};
    MedirSonar(s);
    return 1;
  }
  std::string error;
  if (imaging::EsNombreRejilla(fichero_bmp)) {
    imaging::MapaRejilla rejilla;
    if (!imaging::CargarMapaRejilla(fichero_bmp, mm_por_pixel, imaging::Desconocido::Obstaculo, &rejilla,
                                    &error)) {
      Avisar("robot: the world cannot be read: " + error);
      return 0;
    }
    return simFijarMundoImagen(rejilla.imagen, rejilla.mmPorPixel, rejilla.origenX, rejilla.origenY);
  }
  imaging::Imagen imagen;
  if (!imaging::CargarBmp(fichero_bmp, &imagen, &error)) {
    Avisar(std::string("robot: the world \"") + fichero_bmp + "\" cannot be read: " + error);
    return 0;
  }
  return simFijarMundoImagen(imagen, mm_por_pixel);
}
