// Map buffers, the world/device frame, saving, closing and the spline pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "tests/comun/limite_fichero.h"
#include "tests/comun/mapas_ascii.h"
#include "tests/control/mapview/ayuda_mapa.h"

using namespace prueba;

namespace {

struct Conversion {
  double entrada_x, entrada_y;
  double salida_x, salida_y;
};

}  // namespace

TEST(MarcoMapa, WorldAndDeviceConvertThroughTruncatingMatrices) {
  MapaAbierto mapa(480, 640, 20.0);
  const std::vector<Conversion> mundo_a_dispositivo = {
      {1010, 2030, 50, 378},
      {-10, 9590, 0, 0},  // -0.5 and 0.5 both truncate to 0: column 0 and row 0 are twice as wide
      {10, 9610, 0, 0},
      {6400, 0, 320, 480},  // y = 0 falls one row below the image
      {12799, 1, 639, 479},
  };
  for (const Conversion& c : mundo_a_dispositivo) {
    double col = -7, fila = -7;
    TransfMundoDispositivo(c.entrada_x, c.entrada_y, &col, &fila);
    EXPECT_EQ(col, c.salida_x) << c.entrada_x << ", " << c.entrada_y;
    EXPECT_EQ(fila, c.salida_y) << c.entrada_x << ", " << c.entrada_y;
  }
  const std::vector<Conversion> dispositivo_a_mundo = {
      // 1/20 is not exact: the inverse holds 19.999999999999996 a pixel and a shift of
      // 9599.999999999998, and the results are truncated.
      {10, 10, 199, 9399},
      {0, 0, 0, 9599},
      {0, 480, 0, 0},
  };
  for (const Conversion& c : dispositivo_a_mundo) {
    double x = -7, y = -7;
    TransfDispositivoMundo(c.entrada_x, c.entrada_y, &x, &y);
    EXPECT_EQ(x, c.salida_x) << c.entrada_x << ", " << c.entrada_y;
    EXPECT_EQ(y, c.salida_y) << c.entrada_x << ", " << c.entrada_y;
  }
}

TEST(MarcoMapa, ARoundTripStaysWithinOnePixelAndOneScaleStep) {
  MapaAbierto mapa(300, 400, 7.5);
  for (double x = -100; x < 3000; x += 37.3)
    for (double y = -100; y < 2250; y += 41.9) {
      double col, fila, xm, ym, col2, fila2;
      TransfMundoDispositivo(x, y, &col, &fila);
      TransfDispositivoMundo(col, fila, &xm, &ym);
      EXPECT_LE(std::fabs(xm - x), 2 * 7.5 + 1) << x << ", " << y;
      EXPECT_LE(std::fabs(ym - y), 2 * 7.5 + 1) << x << ", " << y;
      TransfMundoDispositivo(xm, ym, &col2, &fila2);
      EXPECT_LE(std::fabs(col2 - col), 1) << x << ", " << y;
      EXPECT_LE(std::fabs(fila2 - fila), 1) << x << ", " << y;
    }
}

TEST(MarcoMapa, ANewMapIsWhiteInItsVisibleAndBaseBuffers) {
  const int32_t vivos = imaging::ObjetosVivos();
  {
    MapaAbierto mapa(30, 50, 10.0);
    ASSERT_NE(mapa.buffer, 0);
    ASSERT_NE(mapa.display, 0);
    EXPECT_EQ(mapa.buffer, Mapa().MapaVisible);
    for (MIL_ID b : {Mapa().MapaVisible, Mapa().MapaBase, Mapa().MapaTrabajo}) {
      MIL_INT ancho = 0, alto = 0, bandas = 0;
      MbufInquire(b, M_SIZE_X, &ancho);
      MbufInquire(b, M_SIZE_Y, &alto);
      MbufInquire(b, M_SIZE_BAND, &bandas);
      EXPECT_EQ(ancho, 50);
      EXPECT_EQ(alto, 30);
      EXPECT_EQ(bandas, 3);
    }
    EXPECT_EQ(Pixel(Mapa().MapaVisible, 0, 0), kBlanco);
    EXPECT_EQ(Pixel(Mapa().MapaBase, 49, 29), kBlanco);
    EXPECT_EQ(imaging::ObjetosVivos(), vivos + 4);  // display and three buffers
  }
  EXPECT_EQ(imaging::ObjetosVivos(), vivos);
}

TEST(MarcoMapa, SizesAndScalesThatMakeNoMapOpenNone) {
  struct Caso {
    int alto, ancho;
    double escala;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<Caso> casos = {
      {0, 10, 1.0},     {10, -1, 1.0},   {10, 10, 0.0},
      {10, 10, -2.0},   {10, 10, inf},   {10, 10, -inf},
      {10, 10, 1e-320}, {10, 10, 1e308}, {10, 10, std::numeric_limits<double>::quiet_NaN()}};
  const int32_t vivos = imaging::ObjetosVivos();
  for (const Caso& c : casos) {
    int32_t display = 77, buffer = 77;
    const std::string salida =
        Errores([&] { NuevoMapaMIL(nullptr, c.alto, c.ancho, c.escala, M_DEFAULT, &display, &buffer); });
    EXPECT_EQ(display, 77) << c.alto << " " << c.ancho << " " << c.escala;
    EXPECT_EQ(buffer, 77);
    EXPECT_FALSE(Mapa().abierto);
    EXPECT_NE(salida.find("no map opened"), std::string::npos) << salida;
  }
  EXPECT_EQ(imaging::ObjetosVivos(), vivos);
}

TEST(MarcoMapa, ASecondOpenClosesTheFirstAndACloseFreesEverything) {
  const int32_t vivos = imaging::ObjetosVivos();
  int32_t d1 = 0, b1 = 0, d2 = 0, b2 = 0;
  NuevoMapaMIL(nullptr, 20, 20, 1.0, M_DEFAULT, &d1, &b1);
  NuevoMapaMIL(nullptr, 40, 30, 2.0, M_DEFAULT, &d2, &b2);
  EXPECT_NE(b1, b2);
  EXPECT_EQ(imaging::ObjetosVivos(), vivos + 4);
  MIL_INT ancho = 0;
  MbufInquire(Mapa().MapaBase, M_SIZE_X, &ancho);
  EXPECT_EQ(ancho, 30);
  CerrarMapaMIL(d2);
  EXPECT_EQ(imaging::ObjetosVivos(), vivos);
  EXPECT_FALSE(Mapa().abierto);
}

TEST(MarcoMapa, WithNoMapOpenTheExportsDoNothing) {
  { MapaAbierto mapa(10, 10, 1.0); }
  const auto fichero = fixture::Carpeta() / "sin-mapa.bmp";
  double col = -3, fila = -3;
  const std::string salida = Errores([&] {
    SalvarMapaMIL(fichero.c_str());
    SplineTracer(0, 0, 5, 5);
    CerrarMapaMIL(12345);
    PosicionarRobotVirtual(5, 5, 0, 0, 0);
    ActualizarVista(5, 5, 0, 0, 1);
    PintarPuntoTrayectoria(5, 5);
    RecalcularMapaMIL(2, 0, 0, 0, 0, 0, 1);
    UsarZonaAltaResolucion();
    AjustarZonaAltaResolucion(0, 0, 5, 5);
    NoUsarZonaAltaResolucion();
    ObtenerLecturaSonares();
    TransfMundoDispositivo(5, 5, &col, &fila);  // the last map's frame still answers
  });
  EXPECT_EQ(salida, "");
  EXPECT_FALSE(std::filesystem::exists(fichero));
  EXPECT_EQ(col, 5);
  EXPECT_EQ(fila, 5);
}

// Only a process of its own shows the state at load: the death-test machinery runs one.
void ConvertirAntesDeAbrir() {
  double a = -3, b = -4;
  TransfMundoDispositivo(10, 10, &a, &b);
  TransfDispositivoMundo(10, 10, &a, &b);
  std::exit(a == -3 && b == -4 ? 0 : 1);
}

TEST(MarcoMapaDeathTest, BeforeTheFirstOpenTheConversionsWriteNothing) {
  EXPECT_EXIT(ConvertirAntesDeAbrir(), testing::ExitedWithCode(0), "");
}

TEST(MarcoMapa, TheSavedMapIsTheBaseBufferAsA24BitBitmap) {
  MapaAbierto mapa(60, 80, 10.0);
  SplineTracer(0, 600, 790, 0);  // a diagonal in black over the white map
  const auto fichero = fixture::Carpeta() / "guardado.bmp";
  SalvarMapaMIL(fichero.c_str());
  imaging::Imagen img;
  std::string error;
  ASSERT_TRUE(imaging::CargarBmp(fichero.string(), &img, &error)) << error;
  ASSERT_EQ(img.ancho, 80);
  ASSERT_EQ(img.alto, 60);
  imaging::Vista v;
  ASSERT_TRUE(imaging::VistaDe(Mapa().MapaBase, &v));
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 80; ++x)
      for (int b = 0; b < 3; ++b)
        ASSERT_EQ(static_cast<uint8_t>(img.rgb[(static_cast<size_t>(y) * 80 + x) * 3 + b]),
                  v.banda[b][static_cast<size_t>(y) * v.paso + x])
            << x << ", " << y;
  EXPECT_EQ(Pixel(Mapa().MapaBase, 0, 0), kNegro);
}

TEST(TrazadorSpline, DrawsTheBlackPieceInBaseAndVisibleAndLeavesTheColourBlack) {
  struct Caso {
    double x1, y1, x2, y2;
    std::vector<std::pair<int, int>> negros;  // every black pixel afterwards
  };
  const std::vector<Caso> casos = {
      {0,
       1000,
       100,
       990,
       {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}}},
      {55, 555, 55, 555, {{5, 44}}},
      {-1000, 500, -10, 500, {}},  // wholly off the map
      // Ends far beyond what a pixel number holds: clipped before they become whole pixels, so
      // the line still runs towards them.
      {100,
       500,
       3e11,
       500,
       {{10, 50}, {11, 50}, {12, 50}, {13, 50}, {14, 50}, {15, 50}, {16, 50}, {17, 50}, {18, 50}, {19, 50}}},
      {3e11,
       500,
       100,
       500,
       {{10, 50}, {11, 50}, {12, 50}, {13, 50}, {14, 50}, {15, 50}, {16, 50}, {17, 50}, {18, 50}, {19, 50}}},
      {-3e11, 45, 3e11, 45, {{0, 95},  {1, 95},  {2, 95},  {3, 95},  {4, 95},  {5, 95},  {6, 95},
                             {7, 95},  {8, 95},  {9, 95},  {10, 95}, {11, 95}, {12, 95}, {13, 95},
                             {14, 95}, {15, 95}, {16, 95}, {17, 95}, {18, 95}, {19, 95}}},
      {0, 1000, 3e11, 1000 - 3e11, {{0, 0},   {1, 1},   {2, 2},   {3, 3},   {4, 4},   {5, 5},   {6, 6},
                                    {7, 7},   {8, 8},   {9, 9},   {10, 10}, {11, 11}, {12, 12}, {13, 13},
                                    {14, 14}, {15, 15}, {16, 16}, {17, 17}, {18, 18}, {19, 19}}},
      {-3e11, 500, -2e11, 500, {}},
      {0, 500, std::nan(""), 500, {}},  // an end that is no number: no line
  };
  for (const Caso& c : casos) {
    MapaAbierto mapa(100, 20, 10.0);
    MgraColor(M_DEFAULT, 0x40FF0000);
    SplineTracer(c.x1, c.y1, c.x2, c.y2);
    for (MIL_ID buf : {Mapa().MapaBase, Mapa().MapaVisible}) {
      std::vector<std::pair<int, int>> negros;
      for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 20; ++x)
          if (Pixel(buf, x, y) == kNegro) negros.emplace_back(x, y);
      EXPECT_EQ(negros, c.negros) << c.x1 << ", " << c.y1;
    }
    MgraDot(M_DEFAULT, Mapa().MapaTrabajo, 3, 3);
    EXPECT_EQ(Pixel(Mapa().MapaTrabajo, 3, 3), kNegro);
  }
}

// The issue's own case: a 200 x 100 map, the far end 3e11 mm to the right of column 100.
TEST(TrazadorSpline, AFarEndStillDrawsTowardsItself) {
  MapaAbierto mapa(100, 200, 10.0);
  SplineTracer(1000, 500, 3e11, 500);
  for (int x = 0; x < 200; ++x) EXPECT_EQ(Pixel(Mapa().MapaBase, x, 50) == kNegro, x >= 100) << x;
}

// A save that cannot be written whole leaves what the name held: a pipe is refused at once
// (no reader needed), a folder stays, and on a full disk the earlier map stays as it was. One
// line names the file and why.
TEST(MarcoMapa, ASaveThatCannotBeWrittenLeavesWhatTheNameHeld) {
  namespace fs = std::filesystem;
  struct Caso {
    const char* nombre;
    const char* antes;    // "fifo", "carpeta", "mapa" (an earlier map)
    rlim_t limite;        // bytes a file may grow to; 0: none
    const char* motivo;   // null: saved
    fs::file_type queda;  // what the name holds afterwards
  };
  const std::vector<Caso> casos = {
      {"pipe", "fifo", 0, "is not a regular file", fs::file_type::fifo},
      {"folder", "carpeta", 0, "is not a regular file", fs::file_type::directory},
      {"full disk", "mapa", 8192, "File too large", fs::file_type::regular},
      {"earlier map", "mapa", 0, nullptr, fs::file_type::regular},
  };
  const auto anterior = fixture::Carpeta() / "salvar-anterior.bmp";
  {
    MapaAbierto viejo(60, 80, 10.0);
    SalvarMapaMIL(anterior.c_str());  // all white
  }
  MapaAbierto mapa(60, 80, 10.0);
  SplineTracer(0, 600, 790, 0);
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    const std::string carpeta = std::string("salvar/") + c.nombre;
    fs::create_directories(fixture::Carpeta() / carpeta);
    const fs::path ruta = fixture::Carpeta() / carpeta / "mapa.bmp";
    if (std::string(c.antes) == "fifo") fixture::Fifo(carpeta + "/mapa.bmp");
    if (std::string(c.antes) == "carpeta") fs::create_directory(ruta);
    if (std::string(c.antes) == "mapa") fs::copy_file(anterior, ruta);
    std::string salida;
    {
      std::optional<fixture::LimiteFichero> limite;
      if (c.limite != 0) limite.emplace(c.limite);
      salida = Errores([&] { SalvarMapaMIL(ruta.c_str()); });
    }
    EXPECT_EQ(fs::symlink_status(ruta).type(), c.queda);
    imaging::Imagen img;
    std::string error;
    if (c.motivo == nullptr) {
      EXPECT_EQ(salida, "");
      ASSERT_TRUE(imaging::CargarBmp(ruta.string(), &img, &error)) << error;
      EXPECT_EQ(img.rgb.substr(0, 3), std::string(3, '\0'));  // the diagonal's first pixel
      continue;
    }
    EXPECT_NE(salida.find(ruta.string()), std::string::npos) << salida;
    EXPECT_NE(salida.find(c.motivo), std::string::npos) << salida;
    EXPECT_EQ(std::count(salida.begin(), salida.end(), '\n'), 1) << salida;
    if (std::string(c.antes) == "mapa") {
      ASSERT_TRUE(imaging::CargarBmp(ruta.string(), &img, &error)) << error;
      EXPECT_EQ(img.rgb.find_first_not_of('\xff'), std::string::npos);  // the earlier, white map
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(ruta.parent_path()), fs::directory_iterator()), 1);
  }
}
