// Grid maps in the map view: the base map is the grid, world coordinates follow its origin and
// resolution, every redraw draws it through the view, and the map goes back out as PGM + YAML.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/control/mapview/ayuda_mapa.h"
#include "tests/control/mapview/ficheros_mapa.h"
#include <imaging/imaging.h>

using namespace prueba;
namespace fs = std::filesystem;

namespace {

constexpr int kAncho = 40, kAlto = 30;
constexpr double kMm = 50.0, kOrigenX = -1200.0, kOrigenY = 800.0;

// 40 x 30 cells of 50 mm, origin (-1.2, 0.8) m; black at cell (17, 12) and at the bottom-left cell.
fs::path Rejilla() {
  const fs::path carpeta = fixture::Carpeta() / "vista-rejilla";
  fs::create_directories(carpeta);
  std::string pgm = "P2 " + std::to_string(kAncho) + " " + std::to_string(kAlto) + " 255\n";
  for (int f = 0; f < kAlto; ++f)
    for (int c = 0; c < kAncho; ++c)
      pgm += (c == 17 && f == 12) || (c == 0 && f == kAlto - 1) ? "0 " : "255 ";
  std::ofstream(carpeta / "celdas.pgm") << pgm;
  std::ofstream(carpeta / "celdas.yaml") << "image: celdas.pgm\nresolution: 0.05\norigin: [-1.2, 0.8, 0]\n"
                                            "negate: 0\noccupied_thresh: 0.65\nfree_thresh: 0.196\n";
  return carpeta / "celdas.yaml";
}

struct MapaRejillaAbierto {
  int32_t display = 0, buffer = 0;
  int alto = -1, ancho = -1;
  double escala = -1;
  int abierto = 0;
  explicit MapaRejillaAbierto(const fs::path& fichero, double escala_dada = 0) {
    abierto = AbrirMapaImagen(nullptr, fichero.c_str(), escala_dada, M_DEFAULT, &alto, &ancho, &escala,
                              &display, &buffer);
  }
  ~MapaRejillaAbierto() { CerrarMapaMIL(display); }
};

std::pair<double, double> ADispositivo(double x, double y) {
  double c = -1, f = -1;
  TransfMundoDispositivo(x, y, &c, &f);
  return {c, f};
}

TEST(VistaRejilla, WorldCoordinatesFollowTheGridsOriginAndResolution) {
  MapaRejillaAbierto m(Rejilla());
  ASSERT_EQ(m.abierto, 1);
  EXPECT_EQ(m.ancho, kAncho);
  EXPECT_EQ(m.alto, kAlto);
  EXPECT_EQ(m.escala, kMm);
  // The world point inside cell (c, f) of the grid, a quarter cell from its lower-left corner.
  auto dentro = [](int c, int f) {
    return std::pair{kOrigenX + (c + 0.25) * kMm, kOrigenY + (kAlto - 1 - f + 0.25) * kMm};
  };
  for (const auto& [c, f] : {std::pair{0, 0}, {17, 12}, {39, 29}, {0, 29}, {21, 3}}) {
    const auto [x, y] = dentro(c, f);
    EXPECT_EQ(ADispositivo(x, y), (std::pair<double, double>(c, f))) << "cell " << c << ", " << f;
  }
  // The base map is the grid, pixel for pixel.
  EXPECT_EQ(Pixel(Mapa().MapaBase, 17, 12), kNegro);
  EXPECT_EQ(Pixel(Mapa().MapaBase, 0, 29), kNegro);
  EXPECT_EQ(Pixel(Mapa().MapaBase, 18, 12), kBlanco);
  EXPECT_EQ(Pixel(Mapa().MapaBase, 1, 29), kBlanco);
  // Back: a pixel's corner is the world point origin + (c, rows below) cells, within the one
  // unit that the inverse matrix's truncation may take.
  double x = 0, y = 0;
  TransfDispositivoMundo(17, 12, &x, &y);
  EXPECT_NEAR(x, kOrigenX + 17 * kMm, 1.0);
  EXPECT_NEAR(y, kOrigenY + (kAlto - 12) * kMm, 1.0);
}

TEST(VistaRejilla, ARedrawDrawsTheGridThroughTheNewView) {
  MapaRejillaAbierto m(Rejilla());
  ASSERT_EQ(m.abierto, 1);
  // Ten cells to the left and five down: the bottom-left corner shows world (-700, 550).
  RecalcularMapaMIL(kMm, 700, -550, 0, 0, 0, 1);
  EXPECT_EQ(Pixel(Mapa().MapaBase, 7, 7), kNegro);
  EXPECT_EQ(Pixel(Mapa().MapaBase, 17, 12), kBlanco);
  // What lies beyond the grid is drawn black, as outside a boundary.
  EXPECT_EQ(Pixel(Mapa().MapaBase, 39, 0), kNegro);
  EXPECT_EQ(Pixel(Mapa().MapaBase, 0, 0), kBlanco);
  // At twice the scale a cell covers half a pixel.
  RecalcularMapaMIL(2 * kMm, -kOrigenX, -kOrigenY, 0, 0, 0, 1);
  EXPECT_EQ(Pixel(Mapa().MapaBase, 8, 21), kNegro);
}

TEST(VistaRejilla, TheMapGoesOutAsPgmAndYamlAndComesBackTheSame) {
  const fs::path salida = fixture::Carpeta() / "vista-rejilla" / "salida.yaml";
  {
    MapaRejillaAbierto m(Rejilla());
    ASSERT_EQ(m.abierto, 1);
    ASSERT_EQ(SalvarMapaRejilla(salida.c_str()), 1);
    // A turned view has no grid file.
    RecalcularMapaMIL(kMm, -kOrigenX, -kOrigenY, 30, 0, 0, 1);
    int r = -1;
    const std::string linea =
        Errores([&] { r = SalvarMapaRejilla((salida.parent_path() / "girado.yaml").c_str()); });
    EXPECT_EQ(r, 0);
    EXPECT_NE(linea.find("the view is turned"), std::string::npos) << linea;
    EXPECT_FALSE(fs::exists(salida.parent_path() / "girado.pgm"));
  }
  imaging::MapaRejilla leido;
  std::string error;
  ASSERT_TRUE(imaging::CargarMapaRejilla(salida.string(), 0, imaging::Desconocido::Obstaculo, &leido, &error))
      << error;
  EXPECT_EQ(leido.mmPorPixel, kMm);
  EXPECT_EQ(leido.origenX, kOrigenX);
  EXPECT_EQ(leido.origenY, kOrigenY);
  MapaRejillaAbierto otra(salida);
  ASSERT_EQ(otra.abierto, 1);
  EXPECT_EQ(Pixel(Mapa().MapaBase, 17, 12), kNegro);
  EXPECT_EQ(ADispositivo(kOrigenX + 17.5 * kMm, kOrigenY + 17.5 * kMm), (std::pair<double, double>(17, 12)));
}

TEST(VistaRejilla, AMapThatCannotBeReadOpensNothingAndSaysWhyInOneLine) {
  const fs::path carpeta = fixture::Carpeta() / "vista-rejilla-mal";
  fs::create_directories(carpeta);
  std::ofstream(carpeta / "sin-origen.yaml") << "image: x.pgm\nresolution: 0.05\nnegate: 0\n";
  std::ofstream(carpeta / "dibujo.pgm") << "P2 2 1 255 0 255";
  MapaRejillaAbierto antes(Rejilla());
  ASSERT_EQ(antes.abierto, 1);
  struct Caso {
    fs::path fichero;
    double escala;
    std::string linea;
  } casos[] = {
      {carpeta / "sin-origen.yaml", 0, (carpeta / "sin-origen.yaml").string() + ": missing field origin"},
      {carpeta / "falta.yaml", 0, (carpeta / "falta.yaml").string() + ": no such file"},
      {carpeta / "dibujo.pgm", 0, "2 x 1 pixels at 0.000000 world units a pixel"},
  };
  for (const Caso& c : casos) {
    int32_t display = 0, buffer = 0;
    int alto = 0, ancho = 0;
    double escala = 0;
    int r = -1;
    const std::string salida = Errores([&] {
      r = AbrirMapaImagen(nullptr, c.fichero.c_str(), c.escala, M_DEFAULT, &alto, &ancho, &escala, &display,
                          &buffer);
    });
    EXPECT_EQ(r, 0) << c.fichero;
    EXPECT_EQ(salida.find("Rovimo: AbrirMapaImagen: no map opened: "), 0u) << salida;
    EXPECT_NE(salida.find(c.linea), std::string::npos) << salida;
    EXPECT_EQ(std::count(salida.begin(), salida.end(), '\n'), 1) << salida;
    // The map open before stays as it was.
    EXPECT_TRUE(Mapa().abierto);
    EXPECT_EQ(Pixel(Mapa().MapaBase, 17, 12), kNegro);
  }
  // The same picture with its scale opens.
  MapaRejillaAbierto dibujo(carpeta / "dibujo.pgm", 25.0);
  EXPECT_EQ(dibujo.abierto, 1);
  EXPECT_EQ(dibujo.escala, 25.0);
  EXPECT_EQ(Pixel(Mapa().MapaBase, 0, 0), kNegro);
  EXPECT_EQ(Pixel(Mapa().MapaBase, 1, 0), kBlanco);
}

}  // namespace
