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

#include "interno.h"
#include "mapas_ascii.h"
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
      {0, 0, 0},          {1, 0, 0x0000C8},   {3, 0, 0xFF0000},  {4, 0, 0x010101},  {4, 2, 0},
      {0.5, 0, 0},        {1.5, 0, 0x0000C8}, {2.5, 0, kBlanco}, {3.5, 2, kBlanco}, {0.99, 0.99, 0},
      {4.99, 2.99, 0},    {4.5, 2, 0},        {-0.5, 0, -1},     {-0.01, 0, -1},    {5, 0, -1},
      {0, -1, -1},        {0, 3, -1},         {kNaN, 0, -1},     {0, kInf, -1},     {-kInf, 0, -1},
      {1e300, 1e300, -1},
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
      {2, 3, 17, 9},    {17, 9, 2, 3},         {3, 1, 6, 13},     {0, 0, 20, 14},     {5, 5, 5, 5},
      {2.5, 3.5, 9, 4}, {-1e6, 3.4, 25.5, 12}, {10, -40, 12, 60}, {-5, -5, -1, -100}, {20, 0, 0, 14},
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
  } casos[] = {{11, 8, 5}, {11.5, 8.4, 4.6}, {2, 3, 6}, {22, 16, 9}, {5, 5, 0}, {5, 5, 1}, {12, 8, -3}};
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
      {0, pi / 2, true, true, false, false},          // +x towards +y (down the picture)
      {pi / 2, pi, false, true, true, false},         //
      {3 * pi / 2, pi / 2, true, true, false, true},  // wraps through 2 pi
      {-pi / 2, 0, true, false, false, true},         // negative angles count from 2 pi
      {0.3, 0.6, false, false, false, false},
      {0, 2 * pi, true, true, true, true},     // a whole turn is the whole circle
      {1.0, 1.0, false, false, false, false},  // no turn: only the start's own pixel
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
