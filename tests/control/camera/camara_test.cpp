// Imaging start-up and end, the camera over synthetic frames, and the numbered recordings of the
// visible map, each in a current directory of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/comun/mapas_ascii.h"
#include "tests/comun/tiff.h"
#include "tests/control/mapview/ayuda_mapa.h"
#include <imaging/imaging.h>
#include <rovimo/rovimo.h>

namespace {

namespace fs = std::filesystem;
using prueba::Errores;

// The test runs in a fresh empty current directory, and back where it was afterwards.
class EnCarpeta : public testing::Test {
 protected:
  void SetUp() override {
    imaging::ElegirCamara(imaging::Camara::Sintetica);
    antes_ = fs::current_path();
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    carpeta_ = fixture::Carpeta() / (std::string(info->test_suite_name()) + "." + info->name());
    fs::create_directories(carpeta_);
    fs::current_path(carpeta_);
  }
  void TearDown() override { fs::current_path(antes_); }

  // A fresh empty subfolder as the current directory.
  void Vaciar(const std::string& nombre) {
    fs::current_path(carpeta_);
    fs::create_directory(nombre);
    fs::current_path(carpeta_ / nombre);
  }
  static std::set<std::string> Nombres() {
    std::set<std::string> s;
    for (const auto& e : fs::directory_iterator(fs::current_path())) s.insert(e.path().filename().string());
    return s;
  }
  static void Crear(const std::string& nombre) { std::ofstream(nombre) << "previo " << nombre; }
  static std::string Contenido(const std::string& nombre) {
    std::ifstream f(nombre, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
  }

 private:
  fs::path antes_, carpeta_;
};

using Grabacion = EnCarpeta;

std::string Numerado(int n) {
  return "mio" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".tif";
}

struct CasoGrabacion {
  const char* nombre;
  std::vector<std::string> presentes;  // regular files
  std::vector<std::string> enlaces;    // links to a name that does not exist
  std::vector<std::string> ilegibles;  // files without any permission
  std::string esperado;
};

std::vector<std::string> DelCeroAlNueve() {
  std::vector<std::string> v;
  for (int n = 0; n < 10; ++n) v.push_back(Numerado(n));
  return v;
}

TEST_F(Grabacion, TakesTheFirstNameUnderWhichNothingExists) {
  const CasoGrabacion casos[] = {
      {.nombre = "none", .presentes = {}, .enlaces = {}, .ilegibles = {}, .esperado = "mio00.tif"},
      {.nombre = "00 to 09",
       .presentes = DelCeroAlNueve(),
       .enlaces = {},
       .ilegibles = {},
       .esperado = "mio10.tif"},
      {.nombre = "only 01",
       .presentes = {"mio01.tif"},
       .enlaces = {},
       .ilegibles = {},
       .esperado = "mio00.tif"},
      {.nombre = "dangling link",
       .presentes = {},
       .enlaces = {"mio00.tif"},
       .ilegibles = {},
       .esperado = "mio01.tif"},
      {.nombre = "unreadable",
       .presentes = {"mio01.tif"},
       .enlaces = {},
       .ilegibles = {"mio00.tif"},
       .esperado = "mio02.tif"},
  };
  prueba::MapaAbierto mapa(5, 7, 1.0);
  const uint8_t rojo[3] = {255, 0, 0}, verde[3] = {0, 200, 0};
  MbufPutPixel(mapa.buffer, 6, 0, rojo);
  MbufPutPixel(mapa.buffer, 0, 4, verde);
  for (const CasoGrabacion& c : casos) {
    SCOPED_TRACE(c.nombre);
    Vaciar(c.nombre);
    for (const auto& n : c.presentes) Crear(n);
    for (const auto& n : c.enlaces) fs::create_symlink("no-existe.tif", n);
    for (const auto& n : c.ilegibles) {
      Crear(n);
      fs::permissions(n, fs::perms::none);
    }
    const std::set<std::string> antes = Nombres();
    EXPECT_EQ(Errores([] { GrabarBuffer(); }), "");
    std::set<std::string> nuevos = Nombres();
    for (const auto& n : antes) nuevos.erase(n);
    EXPECT_EQ(nuevos, std::set<std::string>{c.esperado});
    for (const auto& n : c.presentes) EXPECT_EQ(Contenido(n), "previo " + n);
    for (const auto& n : c.enlaces) {
      EXPECT_TRUE(fs::is_symlink(n));
      EXPECT_EQ(fs::read_symlink(n), "no-existe.tif");
    }
    EXPECT_FALSE(fs::exists("no-existe.tif")) << "a link was followed";

    const imaging::Imagen leida = fixture::LeerTiff(c.esperado);
    ASSERT_EQ(leida.ancho, 7);
    ASSERT_EQ(leida.alto, 5);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 7; ++x) {
        const size_t i = (static_cast<size_t>(y) * 7 + static_cast<size_t>(x)) * 3;
        const prueba::Rgb p = prueba::Pixel(mapa.buffer, x, y);
        EXPECT_EQ((prueba::Rgb{static_cast<uint8_t>(leida.rgb[i]), static_cast<uint8_t>(leida.rgb[i + 1]),
                               static_cast<uint8_t>(leida.rgb[i + 2])}),
                  p)
            << x << "," << y;
      }
  }
}

TEST_F(Grabacion, SeriesGetConsecutiveNumbersAndADeletedNumberIsTakenAgain) {
  prueba::MapaAbierto mapa(3, 3, 1.0);
  for (int n = 0; n < 12; ++n) GrabarBuffer();
  fs::remove("mio04.tif");
  GrabarBuffer();
  GrabarBuffer();
  std::set<std::string> esperados;
  for (int n = 0; n < 13; ++n) esperados.insert(Numerado(n));
  EXPECT_EQ(Nombres(), esperados);
}

TEST_F(Grabacion, NothingIsWrittenWhenAllNamesAreTakenOrNoMapIsOpen) {
  for (int n = 0; n < 1000; ++n) Crear(Numerado(n));
  const std::set<std::string> antes = Nombres();
  ASSERT_EQ(antes.size(), 1000u);
  ASSERT_TRUE(antes.count("mio999.tif"));
  {
    prueba::MapaAbierto mapa(3, 3, 1.0);
    EXPECT_EQ(Errores([] { GrabarBuffer(); }),
              "Rovimo: GrabarBuffer: mio00.tif to mio999.tif are all taken, nothing recorded\n");
  }
  EXPECT_EQ(Nombres(), antes);
  EXPECT_EQ(Contenido("mio00.tif"), "previo mio00.tif");
  Vaciar("sin-mapa");
  EXPECT_EQ(Errores([] { GrabarBuffer(); }), "Rovimo: GrabarBuffer: no map is open, nothing recorded\n");
  EXPECT_TRUE(Nombres().empty());
}

using Camara = EnCarpeta;

std::string Pixeles(MIL_ID buf) {
  imaging::Vista v;
  if (!imaging::VistaDe(buf, &v)) return {};
  return std::string(reinterpret_cast<const char*>(v.banda[0]), static_cast<size_t>(v.paso) * v.alto);
}

TEST_F(Camara, TheBufferHasTheDigitizersSizeWhateverTheUnreadArguments) {
  struct Caso {
    int a, b;
  };
  const Caso casos[] = {
      {.a = 0, .b = 0}, {.a = 640, .b = 480}, {.a = -1, .b = INT32_MAX}, {.a = INT32_MIN, .b = 7}};
  const int32_t vivos = imaging::ObjetosVivos();
  for (const Caso& c : casos) {
    int32_t app = 0, sys = 0, camara = 0, disp = 0, buf = 0, dig = 0;
    InicializarSystemaMIL(&app, &sys);
    EXPECT_EQ(Errores([&] { ConectarCamaraMIL(nullptr, &camara, &disp, &buf, &dig, c.a, c.b); }), "");
    ASSERT_NE(dig, 0) << "the camera system takes a digitizer";
    EXPECT_NE(camara, sys);
    MIL_INT ancho = 0, alto = 0, ancho_dig = 0, alto_dig = 0;
    MbufInquire(buf, M_SIZE_X, &ancho);
    MbufInquire(buf, M_SIZE_Y, &alto);
    MdigInquire(dig, M_SIZE_X, &ancho_dig);
    MdigInquire(dig, M_SIZE_Y, &alto_dig);
    EXPECT_EQ(ancho, ancho_dig);
    EXPECT_EQ(alto, alto_dig);
    EXPECT_EQ(ancho, imaging::kAnchoSintetico);
    EXPECT_EQ(alto, imaging::kAltoSintetico);
    DesconectarCamaraMIL(disp, dig, buf);
    EXPECT_EQ(Errores([&] { CerrarSystemaMIL(app, sys, camara); }), "");
    EXPECT_EQ(imaging::ObjetosVivos(), vivos) << c.a << ", " << c.b;
  }
}

TEST_F(Camara, TwoGrabsDiffer) {
  int32_t app = 0, sys = 0, camara = 0, disp = 0, buf = 0, dig = 0;
  InicializarSystemaMIL(&app, &sys);
  ConectarCamaraMIL(nullptr, &camara, &disp, &buf, &dig, 0, 0);
  CaptarImagenCamaraMIL(dig, buf);
  const std::string primera = Pixeles(buf);
  CaptarImagenCamaraMIL(dig, buf);
  EXPECT_FALSE(primera.empty());
  EXPECT_NE(Pixeles(buf), primera);
  DesconectarCamaraMIL(disp, dig, buf);
  CerrarSystemaMIL(app, sys, camara);
}

TEST_F(Camara, ClosingWithoutASecondSystemFreesOneSystemAndTheApplication) {
  const int32_t vivos = imaging::ObjetosVivos();
  int32_t app = 0, sys = 0;
  InicializarSystemaMIL(&app, &sys);
  EXPECT_NE(app, 0);
  EXPECT_NE(sys, 0);
  MIL_ID dig = M_NULL;
  EXPECT_NE(Errores([&] { MdigAlloc(sys, M_DEFAULT, "M_CCIR", M_DEFAULT, &dig); }), "")
      << "the display-only system takes no digitizer";
  EXPECT_EQ(Errores([&] { CerrarSystemaMIL(app, sys, 0); }), "") << "0 is not freed";
  EXPECT_EQ(imaging::ObjetosVivos(), vivos);
}

TEST_F(Camara, ReconnectsReuseTheCameraSystemUntilTheSystemsAreClosed) {
  // Each connect once made a system that only the close frees: reconnects piled them up.
  struct Caso {
    const char* que;
    bool desconectar;  // DesconectarCamaraMIL after each connect
  };
  const Caso casos[] = {
      {.que = "connect and disconnect, again and again", .desconectar = true},
      {.que = "connect again without a disconnect", .desconectar = false},
  };
  constexpr int kVeces = 1000;
  for (const Caso& c : casos) {
    const int32_t vivos = imaging::ObjetosVivos();
    int32_t app = 0, sys = 0;
    InicializarSystemaMIL(&app, &sys);
    int32_t primera = 0;
    std::vector<int32_t> sueltos;  // the displays, digitizers and buffers still to free
    for (int i = 0; i < kVeces; ++i) {
      int32_t camara = 0, disp = 0, buf = 0, dig = 0;
      ConectarCamaraMIL(nullptr, &camara, &disp, &buf, &dig, 0, 0);
      if (i == 0) primera = camara;
      ASSERT_EQ(camara, primera) << c.que << ", connect " << i;
      if (c.desconectar) {
        DesconectarCamaraMIL(disp, dig, buf);
      } else {
        sueltos.insert(sueltos.end(), {disp, dig, buf});
      }
    }
    EXPECT_NE(primera, 0) << c.que;
    for (size_t i = 0; i < sueltos.size(); i += 3)
      DesconectarCamaraMIL(sueltos[i], sueltos[i + 1], sueltos[i + 2]);
    EXPECT_EQ(imaging::ObjetosVivos(), vivos + 3) << c.que << ": the application and the two systems";
    CerrarSystemaMIL(app, sys, primera);
    EXPECT_EQ(imaging::ObjetosVivos(), vivos) << c.que;
  }
  // After the close the next connect makes a new system, freed by the next close.
  const int32_t vivos = imaging::ObjetosVivos();
  int32_t app = 0, sys = 0, camara = 0, disp = 0, buf = 0, dig = 0;
  InicializarSystemaMIL(&app, &sys);
  ConectarCamaraMIL(nullptr, &camara, &disp, &buf, &dig, 0, 0);
  ASSERT_NE(dig, 0) << "a live camera system takes a digitizer";
  DesconectarCamaraMIL(disp, dig, buf);
  CerrarSystemaMIL(app, sys, camara);
  EXPECT_EQ(imaging::ObjetosVivos(), vivos);
}

TEST_F(Camara, NullOutPointersStartNothing) {
  const int32_t vivos = imaging::ObjetosVivos();
  int32_t a = 0, b = 0, c = 0, d = 0;
  struct Caso {
    const char* que;
    std::function<void()> llamada;
    const char* linea;
  };
  const char* sin_camara = "Rovimo: ConectarCamaraMIL: nowhere to give the ids back, no camera connected\n";
  const char* sin_sistema = "Rovimo: InicializarSystemaMIL: nowhere to give the ids back, nothing started\n";
  const Caso casos[] = {
      {"no system", [&] { ConectarCamaraMIL(nullptr, nullptr, &b, &c, &d, 0, 0); }, sin_camara},
      {"no display", [&] { ConectarCamaraMIL(nullptr, &a, nullptr, &c, &d, 0, 0); }, sin_camara},
      {"no buffer", [&] { ConectarCamaraMIL(nullptr, &a, &b, nullptr, &d, 0, 0); }, sin_camara},
      {"no digitizer", [&] { ConectarCamaraMIL(nullptr, &a, &b, &c, nullptr, 0, 0); }, sin_camara},
      {"none", [&] { ConectarCamaraMIL(nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0); }, sin_camara},
      {"no application", [&] { InicializarSystemaMIL(nullptr, &b); }, sin_sistema},
      {"no display system", [&] { InicializarSystemaMIL(&a, nullptr); }, sin_sistema},
  };
  for (const Caso& caso : casos) {
    EXPECT_EQ(Errores(caso.llamada), caso.linea) << caso.que;
    EXPECT_EQ(a + b + c + d, 0) << caso.que;
    EXPECT_EQ(imaging::ObjetosVivos(), vivos) << caso.que;
  }
}

}  // namespace
