// The clearance map against the distances counted pixel by pixel (saturated where it says so).
#include "holgura.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

TEST(ClearanceMap, SquaredDistancesAreThoseToTheNearestObstaclePixel) {
  std::mt19937 g(4);
  const struct {
    int ancho, alto;
    double densidad;
  } casos[] = {{1, 1, 1.0},   {1, 1, 0.0},     {1, 17, 0.1},   {17, 1, 0.1},  {64, 3, 0.02},  {65, 9, 0.01},
               {70, 40, 0.0}, {70, 40, 0.001}, {53, 31, 0.05}, {30, 30, 0.5}, {400, 2, 0.003}};
  for (const auto& c : casos) {
    const int64_t palabras = (c.ancho + 63) / 64;
    std::vector<uint64_t> bits(static_cast<size_t>(palabras * c.alto + 1), 0);
    std::vector<std::pair<int64_t, int64_t>> obstaculos;
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int64_t y = 0; y < c.alto; ++y)
      for (int64_t x = 0; x < c.ancho; ++x)
        if (u(g) < c.densidad) {
          bits[static_cast<size_t>(y * palabras + (x >> 6))] |= uint64_t{1} << (x & 63);
          obstaculos.push_back({x, y});
        }
    trazea::MapaHolgura h;
    trazea::ConstruirHolgura(h, c.ancho, c.alto, bits.data(), palabras);
    for (int64_t y = 0; y < c.alto; ++y)
      for (int64_t x = 0; x < c.ancho; ++x) {
        uint32_t esperado = trazea::MapaHolgura::kLejos;
        for (const auto& [ox, oy] : obstaculos)
          esperado = std::min(esperado, static_cast<uint32_t>((ox - x) * (ox - x) + (oy - y) * (oy - y)));
        ASSERT_EQ(h.En(x, y), std::min(esperado, trazea::MapaHolgura::kLejos))
            << x << ", " << y << " on " << c.ancho << "x" << c.alto;
      }
  }
}

}  // namespace
