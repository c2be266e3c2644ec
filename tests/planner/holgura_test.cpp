// The clearance map (saturated where it says so) and the grown bitmaps against the distances
// counted pixel by pixel.
#include "planner/holgura.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "planner/dilatado.h"

namespace {

// A random obstacle bitmap in the segment test's layout, and its obstacle pixels.
struct Obstaculos {
  int64_t palabras;
  std::vector<uint64_t> bits;
  std::vector<std::pair<int64_t, int64_t>> pixeles;
  // The squared distance from (x, y) to the nearest obstacle pixel (INT64_MAX: none).
  int64_t Cerca(int64_t x, int64_t y) const {
    int64_t d = INT64_MAX;
    for (const auto& [ox, oy] : pixeles) d = std::min(d, (ox - x) * (ox - x) + (oy - y) * (oy - y));
    return d;
  }
};

Obstaculos Aleatorios(std::mt19937& g, int ancho, int alto, double densidad) {
  Obstaculos o;
  o.palabras = (ancho + 63) / 64;
  o.bits.assign(static_cast<size_t>(o.palabras * alto + 1), 0);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (int64_t y = 0; y < alto; ++y)
    for (int64_t x = 0; x < ancho; ++x)
      if (u(g) < densidad) {
        o.bits[static_cast<size_t>(y * o.palabras + (x >> 6))] |= uint64_t{1} << (x & 63);
        o.pixeles.push_back({x, y});
      }
  return o;
}

TEST(Holgura, SquaredDistancesAreThoseToTheNearestObstaclePixel) {
  std::mt19937 g(4);
  const struct {
    int ancho, alto;
    double densidad;
  } casos[] = {{1, 1, 1.0},   {1, 1, 0.0},     {1, 17, 0.1},   {17, 1, 0.1},  {64, 3, 0.02},  {65, 9, 0.01},
               {70, 40, 0.0}, {70, 40, 0.001}, {53, 31, 0.05}, {30, 30, 0.5}, {400, 2, 0.003}};
  for (const auto& c : casos) {
    const Obstaculos o = Aleatorios(g, c.ancho, c.alto, c.densidad);
    trazea::MapaHolgura h;
    trazea::ConstruirHolgura(h, c.ancho, c.alto, o.bits.data(), o.palabras);
    for (int64_t y = 0; y < c.alto; ++y)
      for (int64_t x = 0; x < c.ancho; ++x) {
        const int64_t esperado = std::min<int64_t>(o.Cerca(x, y), trazea::MapaHolgura::kLejos);
        ASSERT_EQ(h.En(x, y), esperado) << x << ", " << y << " on " << c.ancho << "x" << c.alto;
      }
  }
}

TEST(Dilatado, SetExactlyWithinTheSquaredDistanceOfAnObstaclePixel) {
  std::mt19937 g(8);
  const struct {
    int ancho, alto;
    double densidad;
    int64_t fuera, dentro;
  } casos[] = {
      {.ancho = 1, .alto = 1, .densidad = 1.0, .fuera = 0, .dentro = -1},
      {.ancho = 1, .alto = 9, .densidad = 0.2, .fuera = 2, .dentro = 1},
      {.ancho = 17, .alto = 1, .densidad = 0.1, .fuera = 5, .dentro = 0},
      {.ancho = 64, .alto = 5, .densidad = 0.02, .fuera = 188, .dentro = 46},  // a row of one word
      {.ancho = 65, .alto = 12, .densidad = 0.01, .fuera = 30, .dentro = 9},   // a bit into the next word
      {.ancho = 130, .alto = 20, .densidad = 0.005, .fuera = 4096, .dentro = 3969},  // past a word of growth
      {.ancho = 70, .alto = 40, .densidad = 0.0, .fuera = 100, .dentro = 50},
      {.ancho = 53, .alto = 31, .densidad = 0.05, .fuera = 24, .dentro = 8},
      {.ancho = 30, .alto = 30, .densidad = 0.5, .fuera = 3, .dentro = 2},
      {.ancho = 200, .alto = 3, .densidad = 0.01, .fuera = 10000, .dentro = -1},  // grows past the image
  };
  trazea::BorradorDilatado borrador;  // shared, as between rebuilds
  for (const auto& c : casos) {
    const Obstaculos o = Aleatorios(g, c.ancho, c.alto, c.densidad);
    // A third in between, first in the list: one pass serves any number, in any order.
    trazea::MapaDilatado fuera, dentro, medio;
    const int64_t r2Medio = (c.fuera + std::max<int64_t>(c.dentro, 0) + 1) / 2;
    const trazea::Crecimiento crecimientos[] = {{&medio, r2Medio}, {&fuera, c.fuera}, {&dentro, c.dentro}};
    trazea::ConstruirDilatados(crecimientos, borrador, c.ancho, c.alto, o.bits.data(), o.palabras);
    for (int64_t y = 0; y < c.alto; ++y) {
      for (int64_t x = 0; x < c.ancho; ++x) {
        const int64_t cerca = o.Cerca(x, y);
        ASSERT_EQ(fuera.En(x, y), cerca <= c.fuera) << x << ", " << y << " on " << c.ancho << "x" << c.alto;
        ASSERT_EQ(dentro.En(x, y), cerca <= c.dentro) << x << ", " << y << " on " << c.ancho << "x" << c.alto;
        ASSERT_EQ(medio.En(x, y), cerca <= r2Medio) << x << ", " << y << " on " << c.ancho << "x" << c.alto;
      }
    }
  }
}

}  // namespace
