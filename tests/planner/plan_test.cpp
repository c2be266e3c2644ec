// The whole planning chain on a small fixture map: roadmap, search, corner cutting, turning
// arcs and spline. Set TRAZEA_LIENZO_PNG to a file name to keep the canvas with all its drawings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/planner/forma_comun.h"

namespace {

using trazea::Matriu;

// 120 × 80: two walls with a gap each, so the best route has corners to cut.
const std::vector<std::string> kPlano = [] {
  std::vector<std::string> f(80, std::string(120, '.'));
  for (int y = 0; y < 80; ++y) {
    for (int x = 0; x < 120; ++x) {
      const bool muro1 = x >= 38 && x <= 42 && !(y >= 8 && y <= 22);
      const bool muro2 = x >= 78 && x <= 82 && !(y >= 58 && y <= 72);
      if (muro1 || muro2) f[static_cast<size_t>(y)][static_cast<size_t>(x)] = '#';
    }
  }
  return f;
}();

std::vector<int16_t> Fila2(const Matriu& cami) {
  std::vector<int16_t> r;
  for (int32_t j = 0; cami.mat(2, j) != 0; ++j) r.push_back(cami.mat(2, j));
  return r;
}

double Longitud(const std::vector<int16_t>& ruta, const Matriu& v) {
  double l = 0;
  for (size_t k = 1; k < ruta.size(); ++k) {
    l += std::hypot(v.mat(ruta[k], 0) - v.mat(ruta[k - 1], 0), v.mat(ruta[k], 1) - v.mat(ruta[k - 1], 1));
  }
  return l;
}

using PlanCompleto = prueba::Planificador;

TEST_F(PlanCompleto, RouteIsShortenedDrawnAndFitted) {
  trazea::FijarSemilla(7);
  trazea::InstalarReloj([] { return int64_t{0}; });  // the search's time limit never runs out
  MIL_ID app = 0, sys = 0;
  MappAlloc(M_DEFAULT, &app);
  MsysAlloc("milvga.dll", M_DEFAULT, M_DEFAULT, &sys);

  int16_t vmax = 60, ample = 120, alto = 80, dismax = 45, dismin = 0, kvehins = 2, conmax = 4;
  float rad = 2.0f;
  double escala = 1.0, sx = 8, sy = 70, gx = 112, gy = 10;
  bool replan = true, visualizar = false;
  trazea::Zona zona;
  Matriu v, arbol, dist, cami;
  v.mat.Dimensionar(0, vmax + 1, 0, 2);
  arbol.mat.Dimensionar(0, vmax + 1, 0, std::max<int>(conmax, kvehins + 1) + 3);
  dist.mat.Dimensionar(0, vmax, 0, vmax);
  cami.mat.Dimensionar(0, 2, 0, vmax + 2);
  std::string fichero = fixture::EscribirAscii(kPlano, "plano.bmp");

  trazea::Velmor p;
  p.RoadMap(fichero, v, arbol, dist, escala, ample, alto, rad, vmax, dismax, dismin, kvehins, conmax, sx, sy,
            gx, gy, app, sys, replan, zona, visualizar);
  int32_t meta = 2, inicio = 1, limIter = 20000, limTiempo = 1000;
  trazea::Variante minlong;
  double limRutas = 200;
  ASSERT_EQ(p.backtracking(meta, inicio, cami, arbol, dist, v, minlong, limRutas, limIter, limTiempo), 1);
  trazea::InstalarReloj(nullptr);
  const std::vector<int16_t> mejor = Fila2(cami);
  ASSERT_EQ(cami.n2, static_cast<int16_t>(mejor.size()));

  trazea::Matriu resultado;
  double radio = rad;
  p.smooth(cami, v, resultado, escala, radio);
  const std::vector<int16_t> corta = Fila2(cami);
  EXPECT_EQ(cami.n2, static_cast<int16_t>(corta.size()));

  // A subsequence of the best route with the same ends, never longer.
  ASSERT_GE(corta.size(), 2u);
  EXPECT_EQ(corta.front(), 1);
  EXPECT_EQ(corta.back(), 2);
  size_t desde = 0;
  for (const int16_t nodo : corta) {
    const auto it = std::find(mejor.begin() + static_cast<std::ptrdiff_t>(desde), mejor.end(), nodo);
    ASSERT_NE(it, mejor.end()) << "node " << nodo << " out of order or not on the best route";
    desde = static_cast<size_t>(it - mejor.begin()) + 1;
  }
  EXPECT_LE(Longitud(corta, v), Longitud(mejor, v));
  EXPECT_LT(corta.size(), mejor.size()) << "the fixture's route has corners to cut";

  // On the map loaded again, every cut is clear and one more smoothing changes nothing.
  trazea::CargarMapaCompleto(fichero, app, sys);
  for (size_t k = 1; k < corta.size(); ++k) {
    double ax = v.mat(corta[k - 1], 0), ay = v.mat(corta[k - 1], 1), bx = v.mat(corta[k], 0),
           by = v.mat(corta[k], 1);
    double iraux = 0, jraux = 0;
    bool bloqueado = false, re = true;
    const bool arista = std::adjacent_find(mejor.begin(), mejor.end(), [&](int16_t a, int16_t b) {
                          return a == corta[k - 1] && b == corta[k];
                        }) != mejor.end();
    if (arista) continue;  // a roadmap edge, tested from the unrounded sample
    p.Recta(ax, ay, bx, by, radio, bloqueado, re, iraux, jraux, escala);
    EXPECT_FALSE(bloqueado) << "segment " << k;
  }
  p.smooth(cami, v, resultado, escala, radio);
  EXPECT_EQ(Fila2(cami), corta);

  p.RadiGir(cami, v);
  trazea::Arreglo2D<double> curva;
  const int16_t ultima = p.Splines(cami, v, curva);
  EXPECT_EQ(ultima, 11 * static_cast<int>(corta.size()) - 1);
  EXPECT_EQ(curva(0, 0), v.mat(1, 0));
  EXPECT_EQ(curva(0, 1), v.mat(1, 1));
  EXPECT_NEAR(curva(ultima, 0), v.mat(2, 0), 1e-9);
  EXPECT_NEAR(curva(ultima, 1), v.mat(2, 1), 1e-9);

  const char* destino = std::getenv("TRAZEA_LIENZO_PNG");
  const std::string png = destino != nullptr ? destino : (fixture::Carpeta() / "plano.png").string();
  ASSERT_TRUE(trazea::GuardarLienzoPng(png));
  EXPECT_GT(std::filesystem::file_size(png), 0u);
}

}  // namespace
