// The spline that keeps clear: refits around blocked chords, Splines' own rows where nothing is
// blocked, a blocked leg reported without a trace, and the capacity of the sample store.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/planner/forma_comun.h"

namespace {

using forma::Pos;
using forma::Ruta;
using trazea::Arreglo2D;
using trazea::EstadoVentana;
using trazea::Ventana;

// A map of ancho × alto, white but for the obstacle pixels given.
std::string Mapa(int32_t ancho, int32_t alto, const std::vector<Pos>& negros, const std::string& nombre) {
  imaging::Imagen img = fixture::ImagenLlena(ancho, alto, 255, 255, 255);
  for (const Pos& p : negros) fixture::PonerPixel(img, p.first, p.second, 0, 0, 0);
  return fixture::Escribir(img, nombre);
}

std::vector<Pos> Bloque(int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
  std::vector<Pos> p;
  for (int16_t y = y0; y <= y1; ++y)
    for (int16_t x = x0; x <= x1; ++x) p.emplace_back(x, y);
  return p;
}

// An L from (5, 5) down to (5, 40) and right to (40, 40); Splines' curve cuts the corner through
// (10.8, 34.2), where the corner block lies, 4 pixels from either leg.
const std::vector<Pos> kEle = {{5, 5}, {5, 40}, {40, 40}};
const std::vector<Pos> kBloqueEsquina = Bloque(9, 30, 14, 36);

class SplinesLibre : public prueba::Planificador {
 protected:
  void SetUp() override {
    forma::LienzoBlanco(260, 60);
    Ventana().FijarEstado(EstadoVentana::Normal);
    MappAlloc(M_DEFAULT, &app);
    MsysAlloc("milvga.dll", M_DEFAULT, M_DEFAULT, &sys);
  }
  void TearDown() override {
    MsysFree(sys);
    MappFree(app);
  }

  int16_t Libre(Ruta& r, std::string fichero, double radio = 1.5) {
    double escala = 1.0;
    int32_t a = app, s = sys;
    return planificador.SplinesLibre(r.camino, r.nodos, matriz, fichero, a, s, radio, escala);
  }

  // The blocked chords between consecutive samples 0..ultima of m, on the map `fichero`.
  std::vector<int> Bloqueadas(const Arreglo2D<double>& m, int16_t ultima, std::string fichero,
                              double radio = 1.5) {
    int32_t a = app, s = sys;
    planificador.CargarMapaRecta(fichero, a, s);
    std::vector<int> r;
    for (int c = 0; c < ultima; ++c) {
      double ax = m(c, 0), ay = m(c, 1), bx = m(c + 1, 0), by = m(c + 1, 1), rad = radio, escala = 1;
      double i = 0, j = 0;
      bool obst = false, replan = false;
      planificador.Recta(ax, ay, bx, by, rad, obst, replan, i, j, escala);
      if (obst) r.push_back(c);
    }
    planificador.DesalocatarMIL();
    return r;
  }

  MIL_ID app = 0, sys = 0;
  trazea::Velmor planificador;
  Arreglo2D<double> matriz;
};

TEST_F(SplinesLibre, RefitsACurveThatCutsACornerIntoAnObstacleUntilEveryChordIsClear) {
  const std::string mapa = Mapa(50, 50, kBloqueEsquina, "esquina.bmp");
  Ruta publicada(kEle);
  Arreglo2D<double> suya;
  const int16_t ultimaSuya = planificador.Splines(publicada.camino, publicada.nodos, suya);
  ASSERT_FALSE(Bloqueadas(suya, ultimaSuya, mapa).empty());  // the fixture shows the fault

  forma::LienzoBlanco(260, 60);
  const int32_t vivos = imaging::ObjetosVivos();
  Ruta r(kEle);
  const int16_t ultima = Libre(r, mapa);
  EXPECT_EQ(imaging::ObjetosVivos(), vivos);  // the map it loaded is released
  ASSERT_GT(ultima, ultimaSuya);              // the corner node now stands more than once
  EXPECT_EQ((ultima + 1) % 11, 0);
  EXPECT_EQ(Bloqueadas(matriz, ultima, mapa), std::vector<int>{});
  EXPECT_NEAR(matriz(0, 0), 5, 1e-9);
  EXPECT_NEAR(matriz(0, 1), 5, 1e-9);
  EXPECT_NEAR(matriz(ultima, 0), 40, 1e-9);
  EXPECT_NEAR(matriz(ultima, 1), 40, 1e-9);
  // The matrix is the store, as Splines hands it; only the accepted curve is painted.
  EXPECT_EQ(matriz.Datos(), trazea::Estado().TablaSplines.Datos());
  EXPECT_EQ(Ventana().estado, EstadoVentana::Minimizada);
  EXPECT_EQ(forma::Color(std::round(suya(11, 0)), std::round(suya(11, 1))), 0xFFFFFF);
  EXPECT_EQ(r.Fila(), publicada.Fila());  // the route is only read
}

TEST_F(SplinesLibre, OnAClearMapGivesSplinesRowsExactly) {
  const std::string blanco = Mapa(260, 60, {}, "libre.bmp");
  struct Caso {
    const char* nombre;
    std::vector<Pos> nodos;
  };
  const Caso casos[] = {
      {.nombre = "two nodes", .nodos = {{0, 0}, {60, 0}}},
      {.nombre = "the L", .nodos = kEle},
      {.nombre = "a zig-zag", .nodos = {{10, 5}, {30, 50}, {50, 5}, {70, 50}, {90, 5}, {95, 40}}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    forma::LienzoBlanco(260, 60);
    Ruta a(caso.nodos);
    Arreglo2D<double> suya;
    const int16_t ultimaSuya = planificador.Splines(a.camino, a.nodos, suya);
    const std::vector<int32_t> lienzoSuyo = Ventana().mapa.Pixeles();

    forma::LienzoBlanco(260, 60);
    Ruta b(caso.nodos);
    EXPECT_EQ(Libre(b, blanco), ultimaSuya);
    EXPECT_EQ(matriz.Datos(), suya.Datos());
    EXPECT_EQ(Ventana().mapa.Pixeles(), lienzoSuyo);
  }
}

TEST_F(SplinesLibre, ABlockedLegIsReportedAndNothingIsWritten) {
  // A wall across the first leg: no curve through these nodes keeps clear.
  const std::string mapa = Mapa(50, 50, Bloque(0, 20, 12, 21), "tramo.bmp");
  Ruta otra({{1, 1}, {30, 2}});
  Arreglo2D<double> previa;
  planificador.Splines(otra.camino, otra.nodos, previa);
  Ventana().FijarEstado(EstadoVentana::Normal);
  const std::vector<double> tabla = trazea::Estado().TablaSplines.Datos();
  const std::vector<int32_t> lienzo = Ventana().mapa.Pixeles();
  matriz.Dimensionar(0, 1, 0, 0);
  matriz(1, 0) = 7.5;
  const int32_t vivos = imaging::ObjetosVivos();

  Ruta r(kEle);
  EXPECT_EQ(Libre(r, mapa), -1);
  EXPECT_EQ(matriz.Superior(0), 1);
  EXPECT_EQ(matriz(1, 0), 7.5);
  EXPECT_EQ(trazea::Estado().TablaSplines.Datos(), tabla);
  EXPECT_EQ(Ventana().mapa.Pixeles(), lienzo);
  EXPECT_EQ(Ventana().estado, EstadoVentana::Normal);
  EXPECT_EQ(imaging::ObjetosVivos(), vivos);
}

// A zig-zag of n nodes between rows 5 and 25, 4 pixels apart; with `bloquear` an obstacle pixel
// sits where the curve passes each inner node, 7 pixels off the node, clear of both legs.
struct ZigZag {
  std::vector<Pos> nodos;
  std::vector<Pos> negros;
  ZigZag(int n, bool bloquear) {
    for (int k = 0; k < n; ++k) {
      const auto x = static_cast<int16_t>(4 * k + 2);
      const bool arriba = k % 2 == 0;
      nodos.emplace_back(x, static_cast<int16_t>(arriba ? 5 : 25));
      if (bloquear && k > 0 && k < n - 1) negros.emplace_back(x, static_cast<int16_t>(arriba ? 12 : 18));
    }
  }
};

TEST_F(SplinesLibre, MoreThanTheStoreHoldsIsFaultNineBeforeAnythingIsWritten) {
  struct Caso {
    const char* nombre;
    int nodos;
    bool bloquear;
    bool mapaExiste;
    int32_t falla;
  };
  const Caso casos[] = {
      // Splines itself stores and paints 1001 samples before its fault here.
      {.nombre = "92 nodes", .nodos = 92, .bloquear = false, .mapaExiste = true, .falla = 9},
      // 60 nodes fit, but every inner corner asks for one more control point: 118.
      {.nombre = "refits past the store", .nodos = 60, .bloquear = true, .mapaExiste = true, .falla = 9},
      {.nombre = "no map file", .nodos = 3, .bloquear = false, .mapaExiste = false, .falla = 53},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    const ZigZag z(caso.nodos, caso.bloquear);
    const std::string mapa = caso.mapaExiste ? Mapa(260, 30, z.negros, "zigzag.bmp") : "no-such-map.bmp";
    const std::vector<double> tabla = trazea::Estado().TablaSplines.Datos();
    const std::vector<int32_t> lienzo = Ventana().mapa.Pixeles();
    matriz.Dimensionar(0, 0, 0, 0);
    const int32_t vivos = imaging::ObjetosVivos();

    Ruta r(z.nodos);
    EXPECT_EQ(prueba::FallaDe([&] { Libre(r, mapa, 0.4); }), caso.falla);
    EXPECT_EQ(matriz.Superior(0), 0);
    EXPECT_EQ(trazea::Estado().TablaSplines.Datos(), tabla);
    EXPECT_EQ(Ventana().mapa.Pixeles(), lienzo);
    EXPECT_EQ(imaging::ObjetosVivos(), vivos);
  }
}

TEST_F(SplinesLibre, EveryInnerNodeThreeTimesFollowsTheLegs) {
  // Fewer nodes of the same zig-zag fit with their inner nodes tripled: the curve then runs along
  // the legs, which are clear.
  const ZigZag z(12, true);
  const std::string mapa = Mapa(260, 30, z.negros, "zigzag-corto.bmp");
  Ruta r(z.nodos);
  const int16_t ultima = Libre(r, mapa, 0.4);
  ASSERT_GE(ultima, 0);
  EXPECT_EQ(Bloqueadas(matriz, ultima, mapa, 0.4), std::vector<int>{});
}

}  // namespace
