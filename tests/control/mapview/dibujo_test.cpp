// Drawing of a map's objects, the seed search of the fill, the zone, and opening a map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "control/mapview/vista.h"
#include "tests/control/mapview/ayuda_mapa.h"
#include "tests/control/mapview/ficheros_mapa.h"

using namespace prueba;
namespace mapa = rovimo::mapa;

namespace {

// A 100 x 100 map at scale 1: world (x, y) is device (x, 100 - y).
const std::string kSala = "sala 001 4 10 10 90 10 90 90 10 90";
const std::string kCaja = "caja 002 4 -10 -10 10 -10 10 10 -10 10";

struct Caso {
  const char* nombre;
  std::vector<std::pair<std::string, std::string>> ficheros;  // mapa.txt first
  int relleno;
  std::vector<std::tuple<int, int, Rgb>> pixeles;
};

MapaAbierto Abrir(const std::string& carpeta,
                  const std::vector<std::pair<std::string, std::string>>& ficheros, int alto = 100,
                  int ancho = 100, double escala = 1.0) {
  return MapaAbierto(fixture::FicherosMapa(carpeta, ficheros) / "mapa.txt", alto, ancho, escala);
}

// MapaTrabajo drawn again with the given fill flag.
void Redibujar(int relleno) {
  MbufClear(Mapa().MapaTrabajo, 255);
  mapa::DibujarObjetos(Mapa().TablaObjetos, relleno);
}

}  // namespace

TEST(DibujoMapa, BoundaryAndObstaclesLookAsTheirFillFlagSays) {
  const std::vector<Caso> casos = {
      {.nombre = "relleno",
       .ficheros = {{"mapa.txt", "2 / sala / caja / 50 50 0 / 0 0 0"},
                    {"sala.dat", kSala},
                    {"caja.dat", kCaja}},
       .relleno = 1,
       .pixeles = {{5, 5, kNegro},      // outside the boundary
                   {10, 50, kBlanco},   // the boundary's outline
                   {25, 25, kBlanco},   // free space
                   {40, 50, kGris},     // the obstacle's outline
                   {50, 50, kNegro},    // inside the obstacle
                   {99, 99, kNegro}}},  // the outline (world y 10) is row 90; below it is outside
      {.nombre = "sin-relleno",
       .ficheros = {{"mapa.txt", "2 / sala / caja / 50 50 0 / 0 0 0"},
                    {"sala.dat", kSala},
                    {"caja.dat", kCaja}},
       .relleno = 0,
       .pixeles = {{5, 5, kBlanco},
                   {10, 50, kNegro},
                   {90, 90, kNegro},
                   {25, 25, kBlanco},
                   {60, 45, kGris},
                   {50, 50, kBlanco}}},
      {.nombre = "obstaculo-antes",
       .ficheros = {{"mapa.txt", "2 / caja / 50 50 0 / sala / 0 0 0"},
                    {"sala.dat", kSala},
                    {"caja.dat", kCaja}},
       .relleno = 1,
       .pixeles = {{40, 50, kBlanco}, {50, 50, kBlanco}, {5, 5, kNegro}}},
      {.nombre = "obstaculo-girado",
       .ficheros = {{"mapa.txt", "2 / sala / caja / 50 50 45 / 0 0 0"},
                    {"sala.dat", kSala},
                    {"caja.dat", kCaja}},
       .relleno = 1,
       .pixeles = {{50, 50, kNegro}, {50, 36, kGris}, {40, 40, kBlanco}, {50, 35, kBlanco}}},
      {.nombre = "otro-tipo",
       .ficheros = {{"mapa.txt", "2 / sala / caja / 50 50 0 / 0 0 0"},
                    {"sala.dat", kSala},
                    {"caja.dat", "caja 003 4 -10 -10 10 -10 10 10 -10 10"}},
       .relleno = 1,
       .pixeles = {{40, 50, kBlanco}, {50, 50, kBlanco}}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    MapaAbierto m = Abrir(std::string("aspecto/") + c.nombre, c.ficheros);
    if (c.relleno != 1) Redibujar(c.relleno);
    const MIL_ID buf = c.relleno == 1 ? Mapa().MapaBase : Mapa().MapaTrabajo;
    for (const auto& [x, y, color] : c.pixeles) EXPECT_EQ(Pixel(buf, x, y), color) << x << ", " << y;
  }
}

TEST(DibujoMapa, EveryPixelInsideATurnedObstacleIsBlackAndNoneOutside) {
  const auto dir =
      fixture::FicherosMapa("mesa-giros", {{"sala.dat", "habitacion 001 4 0 0 6000 0 6000 4000 0 4000"},
                                           {"mesa.dat", "mesa 002 4 -300 -200 300 -200 300 200 -300 200"}});
  for (const double escala : {5.0, 10.0, 20.0, 40.0}) {
    for (int angulo = 0; angulo < 360; angulo += 15) {
      SCOPED_TRACE(std::to_string(escala) + " mm a pixel, " + std::to_string(angulo) + " degrees");
      std::ofstream(dir / "mapa.txt") << "2 sala mesa 1500 2000 " << angulo << " 800 600 90\n";
      const int alto = static_cast<int>(4000 / escala), ancho = static_cast<int>(6000 / escala);
      MapaAbierto m(dir / "mapa.txt", alto, ancho, escala);
      // The mesa's corners on the map, placed as the drawing places them.
      rovimo::Matriz colocacion = rovimo::NuevaMatriz(3);
      rovimo::Matriz giro = rovimo::NuevaMatriz(3), traslacion = rovimo::NuevaMatriz(3);
      rovimo::MatrizRotacion(giro, angulo);
      rovimo::MatrizTraslacion(traslacion, 1500, 2000);
      rovimo::MultiplicarMatrices(giro, traslacion, colocacion);
      std::vector<rovimo::Punto> esquinas;
      for (const auto& [x, y] :
           std::vector<std::pair<double, double>>{{-300, -200}, {300, -200}, {300, 200}, {-300, 200}}) {
        const rovimo::Punto w = rovimo::TransformarPunto(colocacion, x, y);
        esquinas.push_back(rovimo::TransformarPunto(Mapa().MundoADispositivo, w.x, w.y));
      }
      for (rovimo::Matriz x : {colocacion, giro, traslacion}) rovimo::LiberarMatriz(x, 3);
      int dentro = 0;
      for (int y = 0; y < alto; ++y)
        for (int x = 0; x < ancho; ++x) {
          // Strictly inside by the cross products of a convex quadrilateral.
          int positivos = 0, negativos = 0;
          for (size_t i = 0; i < 4; ++i) {
            const rovimo::Punto a = esquinas[i], b = esquinas[(i + 1) % 4];
            const double z = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
            positivos += z > 0;
            negativos += z < 0;
          }
          const Rgb p = Pixel(Mapa().MapaBase, x, y);
          if (p == kGris) continue;  // the outline
          if (positivos == 4 || negativos == 4) {
            ++dentro;
            ASSERT_EQ(p, kNegro) << x << ", " << y;
          } else if (positivos > 0 && negativos > 0) {
            ASSERT_NE(p, kNegro) << x << ", " << y;
          }
        }
      EXPECT_GT(dentro, 0);
    }
  }
}

TEST(DibujoMapa, ObstaclesTooSmallForASeedAreBlack) {
  struct Pequeno {
    const char* nombre;
    std::string objeto;
    std::vector<std::pair<int, int>> negros;
  };
  const std::vector<Pequeno> casos = {
      {"dos-pixeles", "punto 002 2 0 0 1 0", {{50, 50}, {51, 50}}},
      {"delgado", "tira 002 4 -20 0 20 0 20 1 -20 1", {{30, 50}, {50, 49}, {70, 50}}},
  };
  for (const Pequeno& c : casos) {
    SCOPED_TRACE(c.nombre);
    MapaAbierto m =
        Abrir(std::string("pequeno/") + c.nombre,
              {{"mapa.txt", "2 / sala / o / 50 50 0 / 0 0 0"}, {"sala.dat", kSala}, {"o.dat", c.objeto}});
    const auto fichero = fixture::Carpeta() / (std::string(c.nombre) + ".bmp");
    SalvarMapaMIL(fichero.c_str());
    imaging::Imagen img;
    std::string error;
    ASSERT_TRUE(imaging::CargarBmp(fichero.string(), &img, &error)) << error;
    for (const auto& [x, y] : c.negros) {
      EXPECT_EQ(Pixel(Mapa().MapaBase, x, y), kNegro) << x << ", " << y;
      EXPECT_EQ(img.rgb.substr((static_cast<size_t>(y) * 100 + x) * 3, 3), std::string(3, '\0'))
          << x << ", " << y;
    }
    EXPECT_EQ(Pixel(Mapa().MapaBase, 50, 45), kBlanco);
  }
}

TEST(DibujoMapa, AnObstacleAcrossTheLastRowIsBlackInItsRowsInside) {
  // Centre at world y 2: device rows 88 to 108 of a 100-row map.
  MapaAbierto m = Abrir("ultima-fila", {{"mapa.txt", "2 / sala / caja / 50 2 0 / 0 0 0"},
                                        {"sala.dat", "sala 001 4 0 -50 100 -50 100 100 0 100"},
                                        {"caja.dat", kCaja}});
  for (int y = 89; y < 100; ++y)
    for (int x = 41; x < 60; ++x) ASSERT_EQ(Pixel(Mapa().MapaBase, x, y), kNegro) << x << ", " << y;
  EXPECT_EQ(Pixel(Mapa().MapaBase, 40, 99), kGris);
  EXPECT_EQ(Pixel(Mapa().MapaBase, 30, 99), kBlanco);
}

TEST(DibujoMapa, ABoundaryTooThinForAnyProbeIsDrawnButNotFilled) {
  MapaAbierto m = Abrir("limite-delgado",
                        {{"mapa.txt", "1 / sala / 0 0 0"}, {"sala.dat", "sala 001 3 10 50 90 50 90 51"}});
  EXPECT_EQ(Pixel(Mapa().MapaBase, 50, 50), kBlanco);  // the outline
  EXPECT_EQ(Pixel(Mapa().MapaBase, 50, 30), kNegro);
  EXPECT_EQ(Pixel(Mapa().MapaBase, 50, 70), kNegro);
}

TEST(PoligonoMapa, InsideMeansStrictlyInsideWithEdgesDecidedAsDocumented) {
  struct Prueba {
    std::vector<rovimo::Punto> anillo;
    double x, y;
    bool dentro;
  };
  const std::vector<rovimo::Punto> cuadrado = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const std::vector<Prueba> casos = {
      {cuadrado, 5, 5, true},
      {{{0, 10}, {10, 10}, {10, 0}, {0, 0}}, 5, 5, true},  // either way round
      {cuadrado, 10, 5, false},                            // on a vertical edge
      {cuadrado, 5, 0, false},                             // on a horizontal edge
      {cuadrado, 0, 0, false},                             // a corner
      {cuadrado, 15, 5, false},
      {cuadrado, -1, -1, false},
      // On a slanted edge the quarter-turn count decides: out here, in there.
      {{{0, 0}, {10, 0}, {0, 10}}, 5, 5, false},
      {{{0, 0}, {10, 0}, {10, 10}}, 5, 5, true},
      {{{0, 0}, {10, 0}, {10, 10}}, 6, 5, true},
      {{{0, 0}, {10, 0}, {10, 10}}, 4, 5, false},
  };
  for (const Prueba& c : casos)
    EXPECT_EQ(mapa::PuntoDentroPoligono(c.anillo, c.x, c.y), c.dentro)
        << c.anillo.size() << ": " << c.x << ", " << c.y;
  EXPECT_TRUE(mapa::PuntoEnSegmento({3, 0}, {3, 8}, 3, 8));
  EXPECT_FALSE(mapa::PuntoEnSegmento({3, 0}, {3, 8}, 3, 9));
  EXPECT_FALSE(mapa::PuntoEnSegmento({0, 0}, {8, 8}, 4, 4));
}

TEST(PoligonoMapa, PointsOnTheMapIncludeOnePastTheLastPixel) {
  MapaAbierto m(48, 64, 1.0);
  EXPECT_TRUE(mapa::PuntoEnImagen(0, 0));
  EXPECT_TRUE(mapa::PuntoEnImagen(64, 48));
  EXPECT_FALSE(mapa::PuntoEnImagen(65, 10));
  EXPECT_FALSE(mapa::PuntoEnImagen(10, 49));
  EXPECT_FALSE(mapa::PuntoEnImagen(-1, 10));
}

TEST(ZonaMapa, TheZoneIsARectangleInItsColourOnlyWhenItsFlagIsOne) {
  MapaAbierto m(100, 100, 10.0);
  MbufClear(Mapa().MapaTrabajo, 255);
  mapa::DibujarZona(0, 1000, 500, 500, 0);
  mapa::DibujarZona(0, 1000, 500, 500, 2);
  EXPECT_EQ(Pixel(Mapa().MapaTrabajo, 0, 0), kBlanco);
  MgraColor(M_DEFAULT, 100);
  mapa::DibujarZona(0, 1000, 500, 500, 1);
  const Rgb zona = Empaquetado(0x405CD701);
  EXPECT_EQ(zona, (Rgb{0x01, 0xD7, 0x5C}));
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {50, 0}, {0, 50}, {50, 50}, {25, 50}})
    EXPECT_EQ(Pixel(Mapa().MapaTrabajo, x, y), zona) << x << ", " << y;
  EXPECT_EQ(Pixel(Mapa().MapaTrabajo, 25, 25), kBlanco);
  MgraDot(M_DEFAULT, Mapa().MapaTrabajo, 80, 80);
  EXPECT_EQ(Pixel(Mapa().MapaTrabajo, 80, 80), kNegro);
  // A new map puts the corners on its upper-left quarter.
  EXPECT_EQ(Mapa().ZonaX1, 0);
  EXPECT_EQ(Mapa().ZonaY1, 1000);
  EXPECT_EQ(Mapa().ZonaX2, 500);
  EXPECT_EQ(Mapa().ZonaY2, 500);
}

TEST(AbrirMapa, ReadsSizesWritesThePoseAndReplacesTheObjectsOfAnEarlierMap) {
  const int32_t vivos = imaging::ObjetosVivos();
  const auto uno = fixture::FicherosMapa(
      "abrir/uno",
      {{"mapa.txt", "2 / sala / caja / 50 50 0 / 15 25 35"}, {"sala.dat", kSala}, {"caja.dat", kCaja}});
  const auto dos =
      fixture::FicherosMapa("abrir/dos", {{"mapa.txt", "1 / sala / 1 2 3"}, {"sala.dat", kSala}});
  int alto = 100, ancho = 120;
  double x = 0, y = 0, rumbo = 0;
  int32_t display = 0, buffer = 0;
  AbrirMapaMIL(nullptr, (uno / "mapa.txt").c_str(), (uno.string() + "/").c_str(), &alto, &ancho, 1.0, &x, &y,
               &rumbo, M_DEFAULT, &display, &buffer);
  EXPECT_EQ(alto, 100);
  EXPECT_EQ(ancho, 120);
  EXPECT_EQ(x, 15);
  EXPECT_EQ(y, 25);
  EXPECT_EQ(rumbo, 35);
  EXPECT_EQ(buffer, Mapa().MapaVisible);
  EXPECT_EQ(Pixel(buffer, 50, 50), kBlanco);  // shown only at the next redraw
  EXPECT_EQ(Pixel(Mapa().MapaBase, 50, 50), kNegro);
  MIL_INT columnas = 0;
  MbufInquire(Mapa().MapaBase, M_SIZE_X, &columnas);
  EXPECT_EQ(columnas, 120);
  // Opened again over it from another description: one map's worth of objects.
  AbrirMapaMIL(nullptr, (dos / "mapa.txt").c_str(), (dos.string() + "/").c_str(), &alto, &ancho, 1.0, &x, &y,
               &rumbo, M_DEFAULT, &display, &buffer);
  EXPECT_EQ(imaging::ObjetosVivos(), vivos + 4);
  EXPECT_EQ(Mapa().TablaObjetos[1], nullptr);
  EXPECT_EQ(Pixel(Mapa().MapaBase, 50, 50), kBlanco);
  EXPECT_EQ(x, 1);
  CerrarMapaMIL(display);
  EXPECT_EQ(imaging::ObjetosVivos(), vivos);
  EXPECT_EQ(Mapa().TablaObjetos[0], nullptr);
}

TEST(AbrirMapa, ADescriptionWithoutAReadableBoundaryGivesAnAllBlackMap) {
  const auto dir = fixture::FicherosMapa("negro", {{"sin-limite.txt", "1 / caja / 50 50 0 / 1 1 1"},
                                                   {"roto.txt", "1 / sala / 1 1"},
                                                   {"sala.dat", kSala},
                                                   {"caja.dat", kCaja}});
  for (const char* nombre : {"sin-limite.txt", "roto.txt", "no-existe.txt"}) {
    SCOPED_TRACE(nombre);
    double x = 7, y = 8, rumbo = 9;
    int alto = 20, ancho = 20;
    int32_t display = 0, buffer = 0;
    const std::string salida = Errores([&] {
      AbrirMapaMIL(nullptr, (dir / nombre).c_str(), (dir.string() + "/").c_str(), &alto, &ancho, 5.0, &x, &y,
                   &rumbo, M_DEFAULT, &display, &buffer);
    });
    for (int py = 0; py < 20; ++py)
      for (int px = 0; px < 20; ++px)
        if (Pixel(Mapa().MapaBase, px, py) != kGris) {
          ASSERT_EQ(Pixel(Mapa().MapaBase, px, py), kNegro);
        }
    if (std::string(nombre) != "sin-limite.txt") {
      EXPECT_NE(salida.find(nombre), std::string::npos) << salida;
      EXPECT_EQ(x, 7);
      EXPECT_EQ(rumbo, 9);
    }
    CerrarMapaMIL(display);
  }
}

// A description or object file that is no regular file, or one that cannot be read: the map opens
// at once, all black, with one line naming the file and why. A pipe would block the open until a
// writer came, /dev/zero never end, a folder make the file stream throw past the refusal.
TEST(AbrirMapa, FilesThatAreNoRegularFilesGiveAnAllBlackMapAndOneLine) {
  namespace fs = std::filesystem;
  struct Caso {
    const char* nombre;
    const char* descripcion;  // in the case's folder; an object file there is o.dat
    const char* objeto;       // "fifo", "cero" (a link to /dev/zero), "carpeta", or null: a good one
    const char* motivo;
  };
  const std::vector<Caso> casos = {
      {"description pipe", "fifo", nullptr, "is not a regular file"},
      {"description /dev/zero", "/dev/zero", nullptr, "is not a regular file"},
      {"description folder", ".", nullptr, "is not a regular file"},
      {"object pipe", "mapa.txt", "fifo", "o.dat is not a regular file"},
      {"object /dev/zero", "mapa.txt", "cero", "o.dat is not a regular file"},
      {"object folder", "mapa.txt", "carpeta", "o.dat is not a regular file"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    const std::string carpeta = std::string("no-regulares/") + c.nombre;
    const fs::path dir =
        fixture::FicherosMapa(carpeta, {{"mapa.txt", "2 / sala / o / 50 50 0 / 1 1 1"}, {"sala.dat", kSala}});
    if (std::string(c.descripcion) == "fifo") fixture::Fifo(carpeta + "/fifo");
    const std::string objeto = c.objeto != nullptr ? c.objeto : "";
    if (objeto == "fifo") fixture::Fifo(carpeta + "/o.dat");
    if (objeto == "cero") fs::create_symlink("/dev/zero", dir / "o.dat");
    if (objeto == "carpeta") fs::create_directory(dir / "o.dat");
    if (objeto.empty()) std::ofstream(dir / "o.dat") << kCaja;
    const std::string descripcion =
        c.descripcion[0] == '/' ? std::string(c.descripcion) : (dir / c.descripcion).string();
    double x = 7, y = 8, rumbo = 9;
    int alto = 20, ancho = 20;
    int32_t display = 0, buffer = 0;
    const std::string salida = Errores([&] {
      AbrirMapaMIL(nullptr, descripcion.c_str(), (dir.string() + "/").c_str(), &alto, &ancho, 5.0, &x, &y,
                   &rumbo, M_DEFAULT, &display, &buffer);
    });
    for (int py = 0; py < 20; ++py)
      for (int px = 0; px < 20; ++px) ASSERT_EQ(Pixel(Mapa().MapaBase, px, py), kNegro) << px << ", " << py;
    EXPECT_NE(salida.find("\"" + descripcion + "\" rejected"), std::string::npos) << salida;
    EXPECT_NE(salida.find(c.motivo), std::string::npos) << salida;
    EXPECT_EQ(std::count(salida.begin(), salida.end(), '\n'), 1) << salida;
    EXPECT_EQ(x, 7);
    EXPECT_EQ(Mapa().TablaObjetos[0], nullptr);
    CerrarMapaMIL(display);
  }
}

// Obstacles whose outline cuts their inside in two: one seed fill reaches one part only. Each
// fixture is given by its outline and by the convex parts its inside is made of (obstacle frame,
// placed at (50, 50) of a 100 x 100 map at scale 1: device (50 + x, 50 - y)). In the saved map,
// every pixel strictly inside a part is black, and no pixel strictly outside all parts is.
TEST(DibujoMapa, APinchedObstacleIsBlackInEveryPartOfItsInside) {
  using Poligono = std::vector<std::pair<int, int>>;
  struct Pellizco {
    const char* nombre;
    Poligono contorno;
    std::vector<Poligono> partes;
  };
  const std::vector<Pellizco> casos = {
      {"dumbbell with a one-pixel neck",
       {{-20, -7},
        {-5, -7},
        {-5, 0},
        {5, 0},
        {5, -7},
        {20, -7},
        {20, 7},
        {5, 7},
        {5, 1},
        {-5, 1},
        {-5, 7},
        {-20, 7}},
       {{{-20, -7}, {-5, -7}, {-5, 7}, {-20, 7}},
        {{5, -7}, {20, -7}, {20, 7}, {5, 7}},
        {{-5, 0}, {5, 0}, {5, 1}, {-5, 1}}}},
      {"bowtie",
       {{-15, -10}, {15, 10}, {15, -10}, {-15, 10}},
       {{{-15, -10}, {0, 0}, {-15, 10}}, {{15, 10}, {0, 0}, {15, -10}}}},
      {"two squares touching at a corner",
       {{-10, -10}, {0, -10}, {0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {-10, 0}},
       {{{-10, -10}, {0, -10}, {0, 0}, {-10, 0}}, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}}},
  };
  for (const Pellizco& c : casos) {
    SCOPED_TRACE(c.nombre);
    std::string objeto = "o 002 " + std::to_string(c.contorno.size());
    for (const auto& [x, y] : c.contorno) objeto += " " + std::to_string(x) + " " + std::to_string(y);
    MapaAbierto m =
        Abrir(std::string("pellizco/") + c.nombre,
              {{"mapa.txt", "2 / sala / o / 50 50 0 / 0 0 0"}, {"sala.dat", kSala}, {"o.dat", objeto}});
    const auto fichero = fixture::Carpeta() / "pellizco" / c.nombre / "mapa.bmp";
    SalvarMapaMIL(fichero.c_str());
    imaging::Imagen img;
    std::string error;
    ASSERT_TRUE(imaging::CargarBmp(fichero.string(), &img, &error)) << error;
    auto pixel = [&](int x, int y) {
      const size_t i = (static_cast<size_t>(y) * 100 + static_cast<size_t>(x)) * 3;
      return Rgb{static_cast<uint8_t>(img.rgb[i]), static_cast<uint8_t>(img.rgb[i + 1]),
                 static_cast<uint8_t>(img.rgb[i + 2])};
    };
    std::vector<int> dentro(c.partes.size(), 0);
    int libres = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x) {
        const Rgb p = pixel(x, y);
        if (p == kGris) continue;  // the outline
        const double ox = x - 50, oy = 50 - y;
        bool fuera = true;
        for (size_t k = 0; k < c.partes.size(); ++k) {
          // Strictly inside, or on the part's edge, by the cross products of a convex polygon.
          int positivos = 0, negativos = 0;
          const Poligono& parte = c.partes[k];
          for (size_t i = 0; i < parte.size(); ++i) {
            const auto [ax, ay] = parte[i];
            const auto [bx, by] = parte[(i + 1) % parte.size()];
            const double z = (bx - ax) * (oy - ay) - (by - ay) * (ox - ax);
            positivos += z > 0;
            negativos += z < 0;
          }
          const int n = static_cast<int>(parte.size());
          if (positivos == n || negativos == n) {
            ++dentro[k];
            libres += p != kNegro;
          }
          if (positivos == 0 || negativos == 0) fuera = false;  // inside or on an edge
        }
        if (fuera && x > 10 && x < 90 && y > 10 && y < 90) {
          EXPECT_NE(p, kNegro) << x << ", " << y;
        }
      }
    EXPECT_EQ(libres, 0) << "free pixels inside the obstacle";
    EXPECT_GT(dentro[0], 0);
    EXPECT_GT(dentro[1], 0);
  }
}

// A boundary none of whose vertices is near the picture finds its seed on the picture itself, so
// the free space inside it is white: one larger than the map, and one that a rescale has moved
// far off it (ten pixels a mm, the picture showing world (20, 20) to (30, 30)).
TEST(DibujoMapa, ABoundaryWithNoVertexNearThePictureIsFilledFromThePicture) {
  struct Caso {
    const char* nombre;
    std::string sala;
    bool reescalar;
  };
  const std::vector<Caso> casos = {
      {"larger than the map", "sala 001 4 -500 -500 600 -500 600 600 -500 600", false},
      {"moved off by a rescale", kSala, true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    MapaAbierto m = Abrir(std::string("limite-lejano/") + c.nombre,
                          {{"mapa.txt", "1 / sala / 0 0 0"}, {"sala.dat", c.sala}});
    if (c.reescalar) RecalcularMapaMIL(0.1, -20, -20, 0, 0, 0, 1);
    int negros = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x) negros += Pixel(Mapa().MapaBase, x, y) != kBlanco;
    EXPECT_EQ(negros, 0);
  }
}
