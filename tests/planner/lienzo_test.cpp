// The debug window's canvas: picture loading, pixel reads and paints at user coordinates, and the
// figures, which must cover exactly the pixels the imaging layer draws for them.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <numbers>
#include <set>
#include <string>
#include <utility>

#include "planner/interno.h"
#include "tests/comun/mapas_ascii.h"
#include <trazea/trazea.h>

namespace {

using trazea::Lienzo;
using Pixeles = std::set<std::pair<int, int>>;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int32_t kBlanco = 0xFFFFFF;

Lienzo LienzoBlanco(int ancho, int alto, const std::string& nombre) {
  Lienzo l;
  l.CargarImagen(fixture::Escribir(fixture::ImagenLlena(ancho, alto, 255, 255, 255), nombre));
  return l;
}

// Pixels of the canvas that are not white.
Pixeles Pintados(const Lienzo& l) {
  Pixeles p;
  for (int y = 0; y < l.Alto(); ++y)
    for (int x = 0; x < l.Ancho(); ++x)
      if (l.LeerPunto(x, y) != kBlanco) p.insert({x, y});
  return p;
}

// Pixels that `dibujar` paints black on a white imaging buffer of the given size.
template <class F>
Pixeles PintadosPorImaging(int ancho, int alto, F&& dibujar) {
  MIL_ID buf = M_NULL;
  MbufAllocColor(M_DEFAULT, 3, ancho, alto, 8, M_ATRIB_MAPA, &buf);
  MbufClear(buf, 255.0);
  MgraColor(M_DEFAULT, 0.0);
  dibujar(buf);
  Pixeles p;
  for (int y = 0; y < alto; ++y)
    for (int x = 0; x < ancho; ++x) {
      uint8_t rgb[3];
      MbufGetPixel(buf, x, y, rgb);
      if (rgb[0] != 255) p.insert({x, y});
    }
  MbufFree(buf);
  return p;
}

// The pixel under (x, y) is the one whose square [c, c + 1) x [r, r + 1) holds the point.
TEST(Lienzo, ReadsPackedColoursAtThePixelUnderThePoint) {
  Lienzo l;
  l.CargarImagen(fixture::EscribirAscii({"#r.b1", ".....", "....#"}, "colores.bmp"));
  ASSERT_EQ(l.Ancho(), 5);
  ASSERT_EQ(l.Alto(), 3);
  const struct {
    double x, y;
    int32_t color;
  } casos[] = {
      {.x = 0, .y = 0, .color = 0},          {.x = 1, .y = 0, .color = 0x0000C8},
      {.x = 3, .y = 0, .color = 0xFF0000},   {.x = 4, .y = 0, .color = 0x010101},
      {.x = 4, .y = 2, .color = 0},          {.x = 0.5, .y = 0, .color = 0},
      {.x = 1.5, .y = 0, .color = 0x0000C8}, {.x = 2.5, .y = 0, .color = kBlanco},
      {.x = 3.5, .y = 2, .color = kBlanco},  {.x = 0.99, .y = 0.99, .color = 0},
      {.x = 4.99, .y = 2.99, .color = 0},    {.x = 4.5, .y = 2, .color = 0},
      {.x = -0.5, .y = 0, .color = -1},      {.x = -0.01, .y = 0, .color = -1},
      {.x = 5, .y = 0, .color = -1},         {.x = 0, .y = -1, .color = -1},
      {.x = 0, .y = 3, .color = -1},         {.x = kNaN, .y = 0, .color = -1},
      {.x = 0, .y = kInf, .color = -1},      {.x = -kInf, .y = 0, .color = -1},
      {.x = 1e300, .y = 1e300, .color = -1},
  };
  for (const auto& c : casos) EXPECT_EQ(l.LeerPunto(c.x, c.y), c.color) << c.x << ", " << c.y;
}

TEST(Lienzo, PaintsOnlyInsideAndBluePaintedOverBlackIsFree) {
  Lienzo l;
  l.CargarImagen(fixture::EscribirAscii({"###", "###"}, "negro3x2.bmp"));
  l.PintarPunto(1.4, 1.6, trazea::kAzul);  // the pixel under it is (1, 1)
  EXPECT_EQ(l.LeerPunto(1, 1), trazea::kAzul);
  EXPECT_NE(l.LeerPunto(1, 1), trazea::kNegro);
  const Pixeles antes = Pintados(l);
  for (double v : {kNaN, kInf, -0.5, 3.0, 1e12}) {
    l.PintarPunto(v, 0, trazea::kRojo);
    l.PintarPunto(0, v, trazea::kRojo);
  }
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(l.LeerPunto(x, y), x == 1 && y == 1 ? trazea::kAzul : 0);
  EXPECT_EQ(Pintados(l), antes);
}

TEST(Lienzo, LinesAreTheImagingLayersLinesClipped) {
  const int ancho = 21, alto = 15;
  const struct {
    double x1, y1, x2, y2;
  } casos[] = {
      {.x1 = 2, .y1 = 3, .x2 = 17, .y2 = 9},         {.x1 = 17, .y1 = 9, .x2 = 2, .y2 = 3},
      {.x1 = 3, .y1 = 1, .x2 = 6, .y2 = 13},         {.x1 = 0, .y1 = 0, .x2 = 20, .y2 = 14},
      {.x1 = 5, .y1 = 5, .x2 = 5, .y2 = 5},          {.x1 = 2.5, .y1 = 3.5, .x2 = 9, .y2 = 4},
      {.x1 = -1e6, .y1 = 3.4, .x2 = 25.5, .y2 = 12}, {.x1 = 10, .y1 = -40, .x2 = 12, .y2 = 60},
      {.x1 = -5, .y1 = -5, .x2 = -1, .y2 = -100},    {.x1 = 20, .y1 = 0, .x2 = 0, .y2 = 14},
  };
  for (const auto& c : casos) {
    Lienzo l = LienzoBlanco(ancho, alto, "blanco-lineas.bmp");
    l.Linea(c.x1, c.y1, c.x2, c.y2, trazea::kVerde);
    auto r = [](double v) { return static_cast<MIL_INT>(std::nearbyint(v)); };
    const Pixeles esperado = PintadosPorImaging(
        ancho, alto, [&](MIL_ID buf) { MgraLine(M_DEFAULT, buf, r(c.x1), r(c.y1), r(c.x2), r(c.y2)); });
    EXPECT_EQ(Pintados(l), esperado) << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2;
    for (const auto& [x, y] : esperado) EXPECT_EQ(l.LeerPunto(x, y), trazea::kVerde);
  }
  Lienzo l = LienzoBlanco(ancho, alto, "blanco-lineas.bmp");
  l.Linea(kNaN, 0, 5, 5, 0);
  l.Linea(0, 0, 5, kInf, 0);
  EXPECT_TRUE(Pintados(l).empty());
}

TEST(Lienzo, CirclesAreTheImagingLayersOutlineAndDisc) {
  const int ancho = 24, alto = 17;
  const struct {
    double x, y, r;
  } casos[] = {{.x = 11, .y = 8, .r = 5},  {.x = 11.5, .y = 8.4, .r = 4.6}, {.x = 2, .y = 3, .r = 6},
               {.x = 22, .y = 16, .r = 9}, {.x = 5, .y = 5, .r = 0},        {.x = 5, .y = 5, .r = 1},
               {.x = 12, .y = 8, .r = -3}};
  for (const auto& c : casos) {
    auto r = [](double v) { return static_cast<MIL_INT>(std::nearbyint(v)); };
    const MIL_INT R = r(std::fabs(c.r));
    const Pixeles disco = PintadosPorImaging(
        ancho, alto, [&](MIL_ID buf) { MgraArcFill(M_DEFAULT, buf, r(c.x), r(c.y), R, R, 0.0, 360.0); });
    const Pixeles borde = PintadosPorImaging(
        ancho, alto, [&](MIL_ID buf) { MgraArc(M_DEFAULT, buf, r(c.x), r(c.y), R, R, 0.0, 360.0); });

    Lienzo hueco = LienzoBlanco(ancho, alto, "blanco-circulos.bmp");
    hueco.estiloRelleno = 1;
    hueco.colorRelleno = trazea::kAzul;
    hueco.Circulo(c.x, c.y, c.r, trazea::kRojo);
    EXPECT_EQ(Pintados(hueco), borde) << c.x << "," << c.y << " r " << c.r;

    Lienzo lleno = LienzoBlanco(ancho, alto, "blanco-circulos.bmp");
    lleno.estiloRelleno = 0;
    lleno.colorRelleno = trazea::kAzul;
    lleno.Circulo(c.x, c.y, c.r, trazea::kRojo);
    EXPECT_EQ(Pintados(lleno), disco) << c.x << "," << c.y << " r " << c.r;
    for (const auto& [x, y] : disco) {
      EXPECT_EQ(lleno.LeerPunto(x, y), borde.count({x, y}) ? trazea::kRojo : trazea::kAzul) << x << "," << y;
    }
  }
}

TEST(Lienzo, ArcsRunFromStartToEndByIncreasingAngleInThePixelFrame) {
  constexpr double pi = std::numbers::pi;
  const struct {
    double inicio, fin;
    bool derecha, abajo, izquierda, arriba;  // the four axis pixels at distance 5
  } casos[] = {
      {.inicio = 0,
       .fin = pi / 2,
       .derecha = true,
       .abajo = true,
       .izquierda = false,
       .arriba = false},  // +x towards +y (down the picture)
      {.inicio = pi / 2, .fin = pi, .derecha = false, .abajo = true, .izquierda = true, .arriba = false},  //
      {.inicio = 3 * pi / 2,
       .fin = pi / 2,
       .derecha = true,
       .abajo = true,
       .izquierda = false,
       .arriba = true},  // wraps through 2 pi
      {.inicio = -pi / 2,
       .fin = 0,
       .derecha = true,
       .abajo = false,
       .izquierda = false,
       .arriba = true},  // negative angles count from 2 pi
      {.inicio = 0.3, .fin = 0.6, .derecha = false, .abajo = false, .izquierda = false, .arriba = false},
      {.inicio = 0,
       .fin = 2 * pi,
       .derecha = true,
       .abajo = true,
       .izquierda = true,
       .arriba = true},  // a whole turn is the whole circle
      {.inicio = 1.0,
       .fin = 1.0,
       .derecha = false,
       .abajo = false,
       .izquierda = false,
       .arriba = false},  // no turn: only the start's own pixel
  };
  for (const auto& c : casos) {
    Lienzo l = LienzoBlanco(21, 21, "blanco-arcos.bmp");
    l.estiloRelleno = 0;  // arcs are never filled
    l.Arco(10, 10, 5, trazea::kMagenta, c.inicio, c.fin);
    EXPECT_EQ(l.LeerPunto(15, 10) == trazea::kMagenta, c.derecha) << c.inicio << " " << c.fin;
    EXPECT_EQ(l.LeerPunto(10, 15) == trazea::kMagenta, c.abajo) << c.inicio << " " << c.fin;
    EXPECT_EQ(l.LeerPunto(5, 10) == trazea::kMagenta, c.izquierda) << c.inicio << " " << c.fin;
    EXPECT_EQ(l.LeerPunto(10, 5) == trazea::kMagenta, c.arriba) << c.inicio << " " << c.fin;
    EXPECT_EQ(l.LeerPunto(10, 10), kBlanco);
  }
  // Every pixel of a quarter arc lies on the circle's outline and in its quarter.
  Lienzo l = LienzoBlanco(21, 21, "blanco-arcos.bmp");
  l.Arco(10, 10, 6, trazea::kMagenta, 0, pi / 2);
  const Pixeles arco = Pintados(l);
  EXPECT_GE(arco.size(), 8u);
  for (const auto& [x, y] : arco) {
    EXPECT_GE(x, 10);
    EXPECT_GE(y, 10);
    const int d2 = (x - 10) * (x - 10) + (y - 10) * (y - 10);
    EXPECT_LE(d2, 36);
    EXPECT_GT(d2, 25);
  }
}

TEST(Lienzo, SavesAPngOfWhatIsDrawn) {
  trazea::PermitirPantalla(false);
  trazea::Ventana().mapa.CargarImagen(fixture::EscribirAscii({"#..", "..."}, "png.bmp"));
  trazea::Ventana().mapa.PintarPunto(2, 1, trazea::kAzul);
  const std::string ruta = (fixture::Carpeta() / "lienzo.png").string();
  ASSERT_TRUE(trazea::GuardarLienzoPng(ruta));
  std::ifstream f(ruta, std::ios::binary);
  std::string cabecera(8, '\0');
  f.read(cabecera.data(), 8);
  EXPECT_EQ(cabecera, "\x89PNG\r\n\x1a\n");
  EXPECT_FALSE(trazea::GuardarLienzoPng((fixture::Carpeta() / "no-such-dir" / "x.png").string()));
}

}  // namespace
