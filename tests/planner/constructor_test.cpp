// The builder's blocks on their own: the candidate ordering, the random generator and the edges'
// lines.
#include "planner/constructor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "planner/interno.h"
#include "tests/comun/mapas_ascii.h"
#include "tests/comun/planificador.h"
#include <trazea/trazea.h>

namespace {

using Constructor = prueba::Planificador;

using Fila = std::pair<int16_t, int16_t>;  // (node, rounded distance)

std::vector<Fila> Ordenar(const std::vector<Fila>& filas) {
  trazea::ListasConstructor listas;
  for (size_t r = 0; r < filas.size(); ++r) {
    listas.Candidatos(static_cast<int64_t>(r) + 1, 0) = filas[r].first;
    listas.Candidatos(static_cast<int64_t>(r) + 1, 1) = filas[r].second;
  }
  const auto n = static_cast<int32_t>(filas.size());
  trazea::OrdenarCandidatos(listas, n);
  std::vector<Fila> r;
  for (int32_t i = 1; i <= n; ++i) r.emplace_back(listas.Candidatos(i, 0), listas.Candidatos(i, 1));
  return r;
}

// The edges' lines cover exactly the pixels of the canvas's own lines and move its version alike:
// clipped at every side, from either end, steep and shallow, halves rounded to even, ends far off
// the picture, and ends that name no pixel.
TEST(AristasDelLienzo, AnEdgeLineIsTheCanvasLine) {
  const int ancho = 23, alto = 17;
  const std::string fichero =
      fixture::Escribir(fixture::ImagenLlena(ancho, alto, 255, 255, 255), "aristas.bmp");
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Linea {
    double x1, y1, x2, y2;
  };
  std::vector<Linea> casos = {
      {2, 3, 17, 9},         {17, 9, 2, 3},     {3, 1, 6, 16},          {0, 0, 22, 16},
      {22, 16, 0, 0},        {5, 5, 5, 5},      {2.5, 3.5, 9, 4},       {1.5, 0.5, 20.5, 15.5},
      {-1e6, 3.4, 25.5, 12}, {10, -40, 12, 60}, {-5, -5, -1, -100},     {22, 0, 0, 16},
      {-30, 8, 50, 8},       {11, -3, 11, 40},  {-2e9, -1e9, 2e9, 1e9}, {3, 3, 3e9, 4},
      {nan, 0, 5, 5},        {0, 0, 5, -3e9},   {24, 5, 30, 9},         {-1, -1, -1, -1},
  };
  std::mt19937 g(3);
  std::uniform_real_distribution<double> u(-12.0, 36.0);
  for (int i = 0; i < 400; ++i) casos.push_back({u(g), u(g), std::floor(u(g)), std::floor(u(g))});
  for (const Linea& c : casos) {
    trazea::Lienzo a, b;
    a.CargarImagen(fichero);
    b.CargarImagen(fichero);
    const uint64_t va = a.Version(), vb = b.Version();
    a.Linea(c.x1, c.y1, c.x2, c.y2, trazea::kVerde);
    b.LineaDeArista(c.x1, c.y1, c.x2, c.y2, trazea::kVerde);
    EXPECT_EQ(b.Pixeles(), a.Pixeles()) << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
    EXPECT_EQ(b.Version() - vb, a.Version() - va) << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
  }
}

TEST_F(Constructor, CandidateOrder) {
  struct Caso {
    const char* nombre;
    std::vector<Fila> entrada, salida;
  };
  const std::vector<Caso> casos = {
      {.nombre = "ya ordenados", .entrada = {{1, 2}, {2, 5}, {3, 9}}, .salida = {{1, 2}, {2, 5}, {3, 9}}},
      {.nombre = "al reves", .entrada = {{1, 9}, {2, 5}, {3, 2}}, .salida = {{3, 2}, {2, 5}, {1, 9}}},
      {.nombre = "empates: el recogido despues delante",
       .entrada = {{1, 5}, {2, 3}, {3, 5}, {4, 5}, {5, 3}},
       .salida = {{5, 3}, {2, 3}, {4, 5}, {3, 5}, {1, 5}}},
      // Above the running minimum's start no row is ever chosen: such rows only move when a
      // nearer one is swapped past them.
      {.nombre = "distancias por encima de 10000",
       .entrada = {{1, 12000}, {2, 11000}, {3, 7}},
       .salida = {{3, 7}, {2, 11000}, {1, 12000}}},
      {.nombre = "solo por encima de 10000",
       .entrada = {{1, 12000}, {2, 11000}},
       .salida = {{1, 12000}, {2, 11000}}},
      {.nombre = "uno solo", .entrada = {{4, 0}}, .salida = {{4, 0}}},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    EXPECT_EQ(Ordenar(caso.entrada), caso.salida);
  }
}

// The reference passes, row by row.
std::vector<Fila> OrdenarComoSeDocumenta(std::vector<Fila> c) {
  for (size_t r = 0; r < c.size(); ++r) {
    int32_t minimo = 10000;
    for (size_t s = r; s < c.size(); ++s) {
      if (c[s].second <= minimo) {
        std::swap(c[r], c[s]);
        minimo = c[r].second;
      }
    }
  }
  return c;
}

TEST_F(Constructor, OrderMatchesTheReferencePasses) {
  std::mt19937 g(12345);
  for (int caso = 0; caso < 3000; ++caso) {
    const int n = 1 + static_cast<int>(g() % 12);
    const bool grandes = caso % 3 == 0;  // some distances above 10000
    std::vector<Fila> filas;
    for (int k = 0; k < n; ++k) {
      int16_t d = static_cast<int16_t>(g() % 5);
      if (grandes && g() % 2 == 0) d = static_cast<int16_t>(9999 + g() % 3);
      filas.emplace_back(static_cast<int16_t>(k + 1), d);
    }
    ASSERT_EQ(Ordenar(filas), OrdenarComoSeDocumenta(filas)) << "case " << caso;
  }
}

TEST_F(Constructor, CapacityOfTheLists) {
  EXPECT_EQ(trazea::CapacidadListas(), 1001);
  {
    trazea::ListasConstructor listas;
    EXPECT_EQ(listas.Candidatos.Filas(), 1001);
    EXPECT_EQ(listas.Aristas.Filas(), 1001);
    EXPECT_EQ(listas.Aristas(1000, 2), 0);
    for (auto [i, j] : {std::pair{1001, 0}, std::pair{-1, 0}, std::pair{0, 3}}) {
      try {
        listas.Aristas(i, j);
        ADD_FAILURE() << i << ", " << j;
      } catch (const trazea::Falla& f) {
        EXPECT_EQ(f.numero(), 9);
      }
    }
  }
  EXPECT_EQ(prueba::FallaDe([&] { trazea::FijarCapacidadListas(0); }), 5);
  EXPECT_EQ(trazea::CapacidadListas(), 1001);
}

TEST_F(Constructor, GeneratorWithAFixedSeed) {
  trazea::FijarSemilla(5);
  trazea::Aleatorio& g = trazea::Generador();
  g.Sembrar();
  std::vector<float> a;
  for (int i = 0; i < 2000; ++i) {
    a.push_back(g.Siguiente());
    ASSERT_TRUE(a.back() >= 0.0f && a.back() < 1.0f);
  }
  // The re-seed points change nothing under a fixed seed, and a new call starts over.
  g.Sembrar();
  std::vector<float> b;
  for (int i = 0; i < 2000; ++i) {
    if (i % 7 == 0) g.Resembrar();
    b.push_back(g.Siguiente());
  }
  EXPECT_EQ(a, b);
  trazea::FijarSemilla(6);
  g.Sembrar();
  EXPECT_NE(g.Siguiente(), a[0]);
}

}  // namespace
