// The planner's frame: faults, conversions, bounded arrays, variants, the per-thread module state
// and the map loaders.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "planner/interno.h"
#include "tests/comun/mapas_ascii.h"
#include "tests/comun/planificador.h"
#include <trazea/trazea.h>

namespace {

using prueba::FallaDe;
using trazea::Falla;

TEST(Fallas, CarryNumberAndStandardText) {
  const struct {
    int32_t numero;
    const char* texto;
  } casos[] = {{.numero = 5, .texto = "Invalid procedure call or argument"},
               {.numero = 6, .texto = "Overflow"},
               {.numero = 9, .texto = "Subscript out of range"},
               {.numero = 11, .texto = "Division by zero"},
               {.numero = 13, .texto = "Type mismatch"},
               {.numero = 53, .texto = "File not found"},
               {.numero = 481, .texto = "Invalid picture"}};
  for (const auto& c : casos) {
    try {
      trazea::LanzarFalla(c.numero);
      ADD_FAILURE() << "no fault";
    } catch (const Falla& e) {
      EXPECT_EQ(e.numero(), c.numero);
      EXPECT_STREQ(e.what(), c.texto);
    }
  }
  try {
    trazea::LanzarFalla(5, "no free pixel in the sampling region");
  } catch (const Falla& e) {
    EXPECT_EQ(e.numero(), 5);
    EXPECT_STREQ(e.what(), "no free pixel in the sampling region");
  }
}

TEST(Conversiones, SixteenBitsRoundHalfToEvenAndOverflowIsSix) {
  const struct {
    double v;
    int16_t esperado;
  } casos[] = {{.v = 2.5, .esperado = 2},          {.v = 3.5, .esperado = 4},
               {.v = -2.5, .esperado = -2},        {.v = -3.5, .esperado = -4},
               {.v = 0.4999999, .esperado = 0},    {.v = 1.5000001, .esperado = 2},
               {.v = 32767.4, .esperado = 32767},  {.v = -32768.0, .esperado = -32768},
               {.v = -32768.5, .esperado = -32768}};
  for (const auto& c : casos) EXPECT_EQ(trazea::AEntero16(c.v), c.esperado) << c.v;
  const double fuera[] = {32767.5,
                          32768.0,
                          -32768.51,
                          -32769.5,
                          1e10,
                          std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity()};
  for (double v : fuera) EXPECT_EQ(FallaDe([&] { trazea::AEntero16(v); }), 6) << v;

  EXPECT_EQ(trazea::AEntero32(2147483647.4), 2147483647);
  EXPECT_EQ(trazea::AEntero32(-2147483648.5), -2147483648);  // the half goes to the even side
  EXPECT_EQ(trazea::AEntero32(-0.5), 0);
  EXPECT_EQ(FallaDe([] { trazea::AEntero32(2147483647.5); }), 6);
  EXPECT_EQ(FallaDe([] { trazea::AEntero32(-2147483649.0); }), 6);

  EXPECT_EQ(trazea::Sumar16(32766, 1), 32767);
  EXPECT_EQ(trazea::Sumar16(-32767, -1), -32768);
  EXPECT_EQ(FallaDe([] { trazea::Sumar16(32767, 1); }), 6);
  EXPECT_EQ(FallaDe([] { trazea::Sumar16(-32768, -1); }), 6);
}

TEST(Variantes, NumericValueOfEachKind) {
  using trazea::Variante;
  EXPECT_EQ(trazea::ValorNumerico(Variante{}), 0.0);
  EXPECT_EQ(trazea::ValorNumerico(Variante{int16_t{-7}}), -7.0);
  EXPECT_EQ(trazea::ValorNumerico(Variante{int32_t{1000000}}), 1000000.0);
  EXPECT_EQ(trazea::ValorNumerico(Variante{2.5f}), 2.5);
  EXPECT_EQ(trazea::ValorNumerico(Variante{true}), -1.0);
  EXPECT_EQ(trazea::ValorNumerico(Variante{std::string(" 12.5 ")}), 12.5);
  // strtod's extras (infinities, NaN, hexadecimal) are no numbers to the host either.
  for (const char* texto :
       {"", "  ", "doce", "12 x", "1,5", "nan", "-NaN", "inf", "Infinity", "0x10", "1e"}) {
    EXPECT_EQ(FallaDe([&] { trazea::ValorNumerico(Variante{std::string(texto)}); }), 13)
        << '"' << texto << '"';
  }
}

TEST(Matrices, BoundsHonourLowerBoundsAndFaultNine) {
  trazea::Matriu m;
  EXPECT_EQ(FallaDe([&] { m.mat(0, 0); }), 9);  // never dimensioned
  m.mat.Dimensionar(1, 3, -2, 0);
  m.mat(1, -2) = 11;
  m.mat(3, 0) = 33;
  EXPECT_EQ(m.mat(1, -2), 11);
  EXPECT_EQ(m.mat(3, 0), 33);
  EXPECT_EQ(m.mat(2, -1), 0);
  const std::pair<int64_t, int64_t> fuera[] = {{0, 0}, {4, 0}, {1, -3}, {1, 1}, {int64_t{1} << 40, 0}};
  for (const auto& [i, j] : fuera) {
    const int64_t fila = i, columna = j;  // a lambda may not capture a structured binding in every compiler
    EXPECT_EQ(FallaDe([&] { m.mat(fila, columna); }), 9) << i << ", " << j;
  }
  // The store is first index fastest: (1, -2), (2, -2), (3, -2), (1, -1), ...
  EXPECT_EQ(m.mat.Datos()[0], 11);
  EXPECT_EQ(m.mat.Datos()[8], 33);
}

// Both dimensions over the whole 32-bit range: 2^32 x 2^32 elements wrap a 64-bit count to 0,
// and an access in bounds would write anywhere. A count that does not wrap but fits no memory
// fails alike. Either is fault 7 before anything is allocated; the array keeps what it held.
TEST(Matrices, SizeThatDoesNotFitFaultsSevenAndLeavesTheArrayAsItWas) {
  constexpr int32_t kMin = INT32_MIN, kMax = INT32_MAX;
  const std::array<int32_t, 4> casos[] = {
      {kMin, kMax, kMin, kMax}, {0, kMax, 0, kMax}, {kMin, kMax, 0, 0x3FFFFFFF}};
  for (const auto& [inf0, sup0, inf1, sup1] : casos) {
    SCOPED_TRACE(testing::Message() << inf0 << ".." << sup0 << " x " << inf1 << ".." << sup1);
    trazea::Matriu m;
    m.mat.Dimensionar(1, 2, 0, 1);
    m.mat(2, 1) = 21;
    const int32_t a = inf0, b = sup0, c = inf1, d = sup1;
    EXPECT_EQ(FallaDe([&] { m.mat.Dimensionar(a, b, c, d); }), 7);
    EXPECT_EQ(m.mat.Superior(0), 2);
    EXPECT_EQ(m.mat.Inferior(1), 0);
    EXPECT_EQ(m.mat(2, 1), 21);
    EXPECT_EQ(FallaDe([&] { m.mat(kMax, kMax); }), 9);
  }
}

// ---- Module state and map loading -------------------------------------------------------------

class Mapas : public prueba::Planificador {
 protected:
  void SetUp() override { vivosAntes_ = imaging::ObjetosVivos(); }
  void TearDown() override {
    testing::internal::CaptureStderr();  // a pair already freed is reported; not a failure here
    trazea::Velmor().DesalocatarMIL();
    testing::internal::GetCapturedStderr();
  }
  int32_t vivosAntes_ = 0;
};

bool Bloqueado(trazea::Velmor& v, double ax, double ay, double bx, double by, double radio) {
  bool talla = false, replan = false;
  double escala = 1.0, i = 0, j = 0;
  v.Recta(ax, ay, bx, by, radio, talla, replan, i, j, escala);
  return talla;
}

TEST_F(Mapas, TwoObjectsShareBuffersAndWindowAndASecondLoadReplacesThem) {
  const std::string izquierda = fixture::EscribirAscii({"#....", ".....", "....."}, "izq.bmp");
  const std::string derecha = fixture::EscribirAscii({"....#", ".....", ".....", "....."}, "der.bmp");
  trazea::Velmor a, b;
  trazea::CargarMapaCompleto(izquierda, 7, M_DEFAULT);
  EXPECT_EQ(trazea::Estado().AplicacionMIL, 7);
  EXPECT_EQ(trazea::Estado().SistemaMIL, M_DEFAULT);
  EXPECT_EQ(&trazea::Ventana(), trazea::Estado().buffer.get());
  EXPECT_TRUE(Bloqueado(b, 0, 0, 0, 0, 0.2));  // loaded for everyone on this thread
  EXPECT_FALSE(Bloqueado(a, 4, 0, 4, 0, 0.2));
  const MIL_ID mapaViejo = trazea::Estado().BufferMapa;
  const int32_t vivos = imaging::ObjetosVivos();
  EXPECT_EQ(vivos, vivosAntes_ + 2);

  trazea::CargarMapaCompleto(derecha, 7, M_DEFAULT);
  EXPECT_NE(trazea::Estado().BufferMapa, mapaViejo);
  EXPECT_EQ(imaging::ObjetosVivos(), vivos);  // the replaced pair was freed
  EXPECT_FALSE(Bloqueado(a, 0, 0, 0, 0, 0.2));
  EXPECT_TRUE(Bloqueado(b, 4, 0, 4, 0, 0.2));
  EXPECT_EQ(trazea::Ventana().mapa.Alto(), 4);  // the canvas took the new picture too
  EXPECT_EQ(trazea::Ventana().mapa.LeerPunto(4, 0), 0);
  EXPECT_EQ(trazea::Ventana().mapa.LeerPunto(0, 0), 0xFFFFFF);

  // After DesalocatarMIL the next load has nothing to free, and says nothing.
  a.DesalocatarMIL();
  EXPECT_EQ(imaging::ObjetosVivos(), vivosAntes_);
  testing::internal::CaptureStderr();
  trazea::CargarMapaCompleto(izquierda, 7, M_DEFAULT);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(imaging::ObjetosVivos(), vivosAntes_ + 2);
}

TEST_F(Mapas, WorkBufferIsWhiteAfterLoading) {
  trazea::CargarMapaCompleto(fixture::EscribirAscii({"##.", "#.#"}, "negro.bmp"), 0, M_DEFAULT);
  imaging::Vista v;
  ASSERT_TRUE(imaging::VistaDe(trazea::Estado().BufferTrabajo, &v));
  ASSERT_EQ(v.ancho, 3);
  ASSERT_EQ(v.alto, 2);
  for (int b = 0; b < 3; ++b)
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(v.banda[b][y * v.paso + x], 255);
  ASSERT_TRUE(imaging::VistaDe(trazea::Estado().BufferMapa, &v));
  EXPECT_EQ(v.banda[0][0], 0);
  EXPECT_EQ(v.banda[0][1 * v.paso + 1], 255);
}

// Each load reuses the storage of the one before (canvas, decoded picture, freed buffers), so a
// map of another size, or of the same size after a dirty one, must still come out exactly.
TEST_F(Mapas, ReloadsOfOtherSizesGiveExactlyTheNewPicture) {
  const std::vector<std::vector<std::string>> mapas = {
      {"#r.b1", ".....", "....#"},
      {"#.", ".r"},
      {"b....", ".###.", "1...r"},
      {"r.#.b.1", "#######", ".......", "1b#r..#"},
      {"#r.b1", ".....", "....#"},
      // Wide enough for the rows to be moved sixteen pixels at a time.
      {"r.#.b.1..#r.b1.....#r.b1...r#b..1..#r", ".1..#r.b1.....#r.b1...r#b..1..#rb.1#r",
       ".b1.....#r.b1...r#b..1..#rb.1#r...r.#"},
      {".b.1..#r.b1.....#r.b1", ".#r.b1.....#r.b1...r#"},
      {".b1.....#r.b1...r#b..1..#rb.1#r...r.#", ".1..#r.b1.....#r.b1...r#b..1..#rb.1#r",
       "r.#.b.1..#r.b1.....#r.b1...r#b..1..#r"},
  };
  for (size_t i = 0; i < mapas.size(); ++i) {
    SCOPED_TRACE(i);
    const imaging::Imagen img = fixture::ImagenDeAscii(mapas[i]);
    // Dirty the buffers about to be freed, so that their storage is not white or black already.
    if (i > 0) {
      MbufClear(trazea::Estado().BufferMapa, 77.0);
      MbufClear(trazea::Estado().BufferTrabajo, 77.0);
    }
    trazea::CargarMapaCompleto(fixture::EscribirAscii(mapas[i], "recarga" + std::to_string(i) + ".bmp"), 0,
                               M_DEFAULT);
    const trazea::Lienzo& lienzo = trazea::Ventana().mapa;
    ASSERT_EQ(lienzo.Ancho(), img.ancho);
    ASSERT_EQ(lienzo.Alto(), img.alto);
    ASSERT_EQ(lienzo.Pixeles().size(), static_cast<size_t>(img.ancho * img.alto));
    imaging::Vista mapa, trabajo;
    ASSERT_TRUE(imaging::VistaDe(trazea::Estado().BufferMapa, &mapa));
    ASSERT_TRUE(imaging::VistaDe(trazea::Estado().BufferTrabajo, &trabajo));
    for (int y = 0; y < img.alto; ++y)
      for (int x = 0; x < img.ancho; ++x) {
        const auto* p = reinterpret_cast<const uint8_t*>(img.rgb.data()) + 3 * (y * img.ancho + x);
        EXPECT_EQ(lienzo.LeerPunto(x, y), p[0] | p[1] << 8 | p[2] << 16) << x << "," << y;
        for (int b = 0; b < 3; ++b) {
          EXPECT_EQ(mapa.banda[b][y * mapa.paso + x], p[b]) << x << "," << y;
          EXPECT_EQ(trabajo.banda[b][y * trabajo.paso + x], 255) << x << "," << y;
        }
      }
  }
}

// The load fills the canvas and the map buffer straight from the file's bytes into stores left
// unwritten until then (large ones in large pages), and clears the work buffer only when it is
// first looked at: every pixel must still be the file's, whatever the row padding, and the work
// buffer white, also when the host writes into it before anyone has looked.
TEST_F(Mapas, TheLoadGivesTheFilesPictureOnEveryMapAndOddSize) {
  std::vector<std::pair<std::string, imaging::Imagen>> mapas;
  imaging::Imagen planta;
  std::string error;
  ASSERT_TRUE(imaging::CargarBmp(TRAZEA_MAPA_PLANTA, &planta, &error)) << error;
  mapas.emplace_back(TRAZEA_MAPA_PLANTA, planta);
  // Widths 1 to 5 (rows padded by 1 to 3 bytes), one-pixel and one-row maps, and maps whose
  // stores are fresh and a few large pages long.
  const std::pair<int32_t, int32_t> tamanos[] = {{1, 1}, {2, 1},  {1, 7},    {3, 2},      {4, 3},
                                                 {5, 5}, {17, 1}, {1001, 3}, {1203, 811}, {2000, 1401}};
  for (const auto& [ancho, alto] : tamanos) {
    imaging::Imagen img = fixture::ImagenLlena(ancho, alto, 255, 255, 255);
    for (int32_t y = 0; y < alto; ++y)
      for (int32_t x = 0; x < ancho; ++x)
        if ((x * 7 + y * 13) % 5 != 0)
          fixture::PonerPixel(img, x, y, static_cast<unsigned char>(x * 31 + y),
                              static_cast<unsigned char>(y * 17), static_cast<unsigned char>((x ^ y) * 3));
    const std::string nombre = "impar" + std::to_string(ancho) + "x" + std::to_string(alto) + ".bmp";
    mapas.emplace_back(fixture::Escribir(img, nombre), img);
  }
  for (size_t i = 0; i < mapas.size(); ++i) {
    const auto& [fichero, img] = mapas[i];
    SCOPED_TRACE(fichero);
    trazea::CargarMapaCompleto(fichero, 0, M_DEFAULT);
    // Every other map, the host clears the unseen work buffer first: its grey must win.
    const bool escrito = i % 2 == 1;
    if (escrito) MbufClear(trazea::Estado().BufferTrabajo, 77.0);
    const trazea::Lienzo& lienzo = trazea::Ventana().mapa;
    ASSERT_EQ(lienzo.Ancho(), img.ancho);
    ASSERT_EQ(lienzo.Alto(), img.alto);
    imaging::Vista mapa, trabajo;
    ASSERT_TRUE(imaging::VistaDe(trazea::Estado().BufferMapa, &mapa));
    ASSERT_TRUE(imaging::VistaDe(trazea::Estado().BufferTrabajo, &trabajo));
    int64_t distintos = 0;
    for (int32_t y = 0; y < img.alto; ++y)
      for (int32_t x = 0; x < img.ancho; ++x) {
        const auto* p =
            reinterpret_cast<const uint8_t*>(img.rgb.data()) + 3 * (static_cast<size_t>(y) * img.ancho + x);
        const size_t j = static_cast<size_t>(y) * mapa.paso + x;
        distintos +=
            lienzo.Pixeles()[static_cast<size_t>(y) * img.ancho + x] != (p[0] | p[1] << 8 | p[2] << 16);
        for (int b = 0; b < 3; ++b) {
          distintos += mapa.banda[b][j] != p[b];
          distintos += trabajo.banda[b][j] != (escrito ? 77 : 255);
        }
      }
    EXPECT_EQ(distintos, 0);
  }
}

TEST_F(Mapas, FileTheCanvasCannotLoadFaultsBeforeAnyImagingCall) {
  const std::string bueno = fixture::EscribirAscii({"#.", ".."}, "bueno.bmp");
  trazea::CargarMapaCompleto(bueno, 0, M_DEFAULT);
  const MIL_ID mapa = trazea::Estado().BufferMapa, trabajo = trazea::Estado().BufferTrabajo;
  const int32_t vivos = imaging::ObjetosVivos();

  const struct {
    std::string fichero;
    int32_t falla;
  } casos[] = {
      {.fichero = (fixture::Carpeta() / "no-existe.bmp").string(), .falla = 53},
      {.fichero = "", .falla = 53},
      {.fichero = fixture::EscribirBytes("BM this is not a bitmap", "texto.bmp"), .falla = 481},
      {.fichero = fixture::EscribirBytes("", "vacio.bmp"), .falla = 481},
      {.fichero = fixture::Carpeta().string(), .falla = 481},  // a folder
  };
  for (const auto& c : casos) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(FallaDe([&] { trazea::CargarMapaCompleto(c.fichero, 5, 6); }), c.falla) << c.fichero;
    // Nothing reached the imaging layer: it would have reported the file or the system id.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.fichero;
    EXPECT_EQ(trazea::Estado().BufferMapa, mapa);
    EXPECT_EQ(trazea::Estado().BufferTrabajo, trabajo);
    EXPECT_EQ(trazea::Estado().SistemaMIL, M_DEFAULT);
    EXPECT_EQ(imaging::ObjetosVivos(), vivos);
    // The old picture stays.
    EXPECT_EQ(trazea::Ventana().mapa.Ancho(), 2);
    EXPECT_EQ(trazea::Ventana().mapa.LeerPunto(0, 0), 0);
  }
}

TEST_F(Mapas, FreeingTwiceOnlyGetsReported) {
  trazea::CargarMapaCompleto(fixture::EscribirAscii({".."}, "dos.bmp"), 0, M_DEFAULT);
  const MIL_ID mapa = trazea::Estado().BufferMapa;
  trazea::Velmor v;
  v.DesalocatarMIL();
  EXPECT_EQ(trazea::Estado().BufferMapa, mapa);  // ids are kept as they were
  const int32_t vivos = imaging::ObjetosVivos();
  testing::internal::CaptureStderr();
  v.DesalocatarMIL();
  EXPECT_NE(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(imaging::ObjetosVivos(), vivos);
}

TEST(EstadoModulo, IsPerThread) {
  trazea::Estado().AplicacionMIL = 41;
  MIL_ID otro = -1;
  bool otraVentana = false;
  std::thread([&] {
    otro = trazea::Estado().AplicacionMIL;
    const bool antes = trazea::Estado().buffer != nullptr;
    trazea::Ventana();
    otraVentana = !antes && trazea::Estado().buffer != nullptr;
  }).join();
  EXPECT_EQ(otro, 0);
  EXPECT_TRUE(otraVentana);
  EXPECT_EQ(trazea::Estado().AplicacionMIL, 41);
  trazea::Estado().AplicacionMIL = 0;
}

TEST(Planificacion, ReentryFaultsFiveAndTheOuterCallGoesOn) {
  int32_t interior = 0;
  {
    trazea::GuardiaPlanificacion exterior;
    interior = FallaDe([] { trazea::GuardiaPlanificacion otra; });
    EXPECT_EQ(trazea::Estado().planificando, 1);
  }
  EXPECT_EQ(interior, 5);
  EXPECT_EQ(trazea::Estado().planificando, 0);
  // Free again once the outer call has ended.
  EXPECT_EQ(FallaDe([] { trazea::GuardiaPlanificacion g; }), 0);
  // Another thread plans on its own state.
  int32_t enOtroHilo = -1;
  trazea::GuardiaPlanificacion exterior;
  std::thread([&] { enOtroHilo = FallaDe([] { trazea::GuardiaPlanificacion g; }); }).join();
  EXPECT_EQ(enOtroHilo, 0);
}

}  // namespace
