// Digitizers over synthetic frames, and the export form that never overwrites.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/comun/mapas_ascii.h"
#include "tests/comun/tiff.h"
#include "tests/imaging/ayuda.h"
#include <imaging/imaging.h>

namespace {

using prueba::Buf;
using prueba::Errores;
namespace fs = std::filesystem;

TEST(Digitalizador, OnlyAFrameGrabberSystemTakesOne) {
  imaging::ElegirCamara(imaging::Camara::Sintetica);
  const int32_t antes = imaging::ObjetosVivos();
  MIL_ID pantalla = M_NULL, captura = M_NULL;
  MsysAlloc(M_SISTEMA_PANTALLA, M_DEFAULT, 0x80000, &pantalla);
  MsysAlloc(M_SISTEMA_CAPTURA, M_DEFAULT, 0x80000, &captura);
  for (MIL_ID sys : {M_DEFAULT, pantalla}) {
    MIL_ID dig = 77;
    EXPECT_NE(Errores([&] { MdigAlloc(sys, M_DEFAULT, "M_CCIR", M_DEFAULT, &dig); }).find("frame grabber"),
              std::string::npos);
    EXPECT_EQ(dig, M_NULL);
  }
  MIL_ID dig = M_NULL;
  EXPECT_EQ(Errores([&] { MdigAlloc(captura, M_DEFAULT, "M_CCIR", M_DEFAULT, &dig); }), "");
  EXPECT_NE(dig, M_NULL);
  MdigFree(dig);
  MsysFree(pantalla);
  MsysFree(captura);
  EXPECT_EQ(imaging::ObjetosVivos(), antes);
  EXPECT_FALSE(Errores([&] { MdigGrab(dig, M_NULL); }).empty()) << "a freed digitizer names nothing";
}

TEST(Digitalizador, SyntheticGrabsHaveTheDigitizersSizeAndDiffer) {
  imaging::ElegirCamara(imaging::Camara::Sintetica);
  MIL_ID sys = M_NULL, dig = M_NULL;
  MsysAlloc(M_SISTEMA_CAPTURA, M_DEFAULT, 0x80000, &sys);
  MdigAlloc(sys, M_DEFAULT, "M_CCIR", M_DEFAULT, &dig);
  MdigChannel(dig, 0x20000000);
  MdigReference(dig, 4010, 0.5);
  MIL_INT ancho = 0, alto = 0;
  EXPECT_EQ(MdigInquire(dig, M_SIZE_X, &ancho), imaging::kAnchoSintetico);
  EXPECT_EQ(MdigInquire(dig, M_SIZE_Y, &alto), imaging::kAltoSintetico);
  ASSERT_EQ(ancho, imaging::kAnchoSintetico);
  ASSERT_EQ(alto, imaging::kAltoSintetico);
  Buf b(ancho, alto);
  MdigGrab(dig, b);
  const std::string primero = prueba::Volcado(b);
  const uint64_t generacion = imaging::Generacion(b);
  MdigGrab(dig, b);
  EXPECT_NE(prueba::Volcado(b), primero);
  EXPECT_NE(imaging::Generacion(b), generacion) << "a grab is a write";
  EXPECT_NE(primero.find_first_not_of(primero[0]), std::string::npos) << "a frame is not one flat colour";
  MdigFree(dig);
  MsysFree(sys);
}

class ExportarNuevo : public testing::Test {
 protected:
  void SetUp() override {
    MbufClear(b, 0x40302010);
    MbufPutPixel(b, 4, 2, rojo);
  }
  Buf b{5, 3};
  const uint8_t rojo[3] = {255, 0, 0};
};

TEST_F(ExportarNuevo, WritesANewFileThatReadsBack) {
  const std::string ruta = (fixture::Carpeta() / "nuevo.tif").string();
  EXPECT_EQ(imaging::ExportarNuevo(ruta, M_FORMATO_TIFF, b), imaging::Exportado::Escrito);
  const imaging::Imagen leida = fixture::LeerTiff(ruta);
  ASSERT_EQ(leida.ancho, 5);
  ASSERT_EQ(leida.alto, 3);
  EXPECT_EQ(leida.rgb.substr(0, 3), "\x10\x20\x30");
  EXPECT_EQ(leida.rgb.substr((2 * 5 + 4) * 3), std::string("\xff\0\0", 3));
  EXPECT_EQ(imaging::ExportarNuevo(ruta, M_FORMATO_TIFF, b), imaging::Exportado::Ocupado)
      << "the second time";
}

TEST_F(ExportarNuevo, AnythingUnderTheNameIsLeftAsItWas) {
  const fs::path carpeta = fixture::Carpeta() / "ocupados";
  fs::create_directories(carpeta);
  std::ofstream(carpeta / "fichero.tif") << "previo";
  fs::create_symlink(carpeta / "no-existe.tif", carpeta / "colgante.tif");
  fs::create_directory(carpeta / "carpeta.tif");
  for (const char* nombre : {"fichero.tif", "colgante.tif", "carpeta.tif"}) {
    const fs::path ruta = carpeta / nombre;
    EXPECT_EQ(
        Errores([&] {
          EXPECT_EQ(imaging::ExportarNuevo(ruta.string(), M_FORMATO_TIFF, b), imaging::Exportado::Ocupado)
              << nombre;
        }),
        "");
  }
  std::ifstream f(carpeta / "fichero.tif");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), "previo");
  EXPECT_TRUE(fs::is_symlink(carpeta / "colgante.tif"));
  EXPECT_FALSE(fs::exists(carpeta / "no-existe.tif")) << "the link was not followed";
  EXPECT_TRUE(fs::is_directory(carpeta / "carpeta.tif"));
}

TEST_F(ExportarNuevo, ANameThatCannotBeCreatedFailsWithAMessage) {
  const std::string ruta = (fixture::Carpeta() / "no-hay-carpeta" / "x.tif").string();
  imaging::Exportado r = imaging::Exportado::Escrito;
  EXPECT_NE(Errores([&] { r = imaging::ExportarNuevo(ruta, M_FORMATO_TIFF, b); }).find(ruta),
            std::string::npos);
  EXPECT_EQ(r, imaging::Exportado::Fallido);
  EXPECT_FALSE(Errores([&] { r = imaging::ExportarNuevo(ruta, 7, b); }).empty());
  EXPECT_EQ(r, imaging::Exportado::Fallido) << "unknown format";
}

}  // namespace
