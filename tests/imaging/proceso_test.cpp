// Operation 22 and the minimum search with its result objects.
#include <gtest/gtest.h>

#include "tests/imaging/ayuda.h"
#include <imaging/imaging.h>

namespace {

using prueba::Buf;
using prueba::Errores;
using prueba::Pixel;
using prueba::Rgb;

void Poner(MIL_ID b, MIL_INT x, MIL_INT y, Rgb p) {
  MbufPutPixel(b, x, y, p.data());
}

int32_t Minimo(MIL_ID b) {
  MIL_ID res = M_NULL;
  MimAllocResult(M_DEFAULT, 2, M_TIPO_EXTREMO, &res);
  MimFindExtreme(b, res, M_MINIMO);
  int32_t v = -1;
  MimGetResult(res, 0, &v);
  MimFree(res);
  return v;
}

TEST(Operacion22, MapShowsThroughTheBlackMaskAndWhiteStaysWhite) {
  struct Caso {
    Rgb mapa, mascara, esperado;
  };
  const Caso casos[] = {
      {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
      {{200, 0, 0}, {0, 0, 0}, {200, 0, 0}},
      {{0, 0, 0}, {255, 255, 255}, {255, 255, 255}},
      {{17, 99, 3}, {255, 255, 255}, {255, 255, 255}},
      {{17, 99, 3}, {50, 50, 50}, {50, 99, 50}},
      {{1, 1, 1}, {0, 0, 0}, {1, 1, 1}},
  };
  const MIL_INT n = static_cast<MIL_INT>(std::size(casos));
  Buf mapa(n, 1), mascara(n, 1), destino(n, 1);
  for (MIL_INT i = 0; i < n; ++i) {
    Poner(mapa, i, 0, casos[i].mapa);
    Poner(mascara, i, 0, casos[i].mascara);
  }
  MimArith(mapa.id, mascara.id, destino, M_MIN_ARITH);
  for (MIL_INT i = 0; i < n; ++i) EXPECT_EQ(Pixel(destino, i, 0), casos[i].esperado) << i;
  // In place, as the segment test calls it: the mask is also the destination.
  MimArith(mapa.id, mascara.id, mascara, M_MIN_ARITH);
  EXPECT_EQ(prueba::Volcado(mascara), prueba::Volcado(destino));
}

TEST(Operacion22, WorksOnTheCommonRegionAndRefusesWhatItDoesNotKnow) {
  Buf grande(4, 4), pequeno(2, 3), destino(4, 4);
  MbufClear(grande, 10.0);
  MbufClear(pequeno, 20.0);
  MbufClear(destino, 5.0);
  MimArith(grande.id, pequeno.id, destino, M_MIN_ARITH);
  for (MIL_INT y = 0; y < 4; ++y)
    for (MIL_INT x = 0; x < 4; ++x) EXPECT_EQ(Pixel(destino, x, y)[1], x < 2 && y < 3 ? 20 : 5);

  const std::string antes = prueba::Volcado(destino);
  EXPECT_FALSE(Errores([&] { MimArith(grande.id, pequeno.id, destino, 23); }).empty());
  EXPECT_FALSE(Errores([&] { MimArith(grande.id + 0.5, pequeno.id, destino, M_MIN_ARITH); }).empty());
  EXPECT_FALSE(Errores([&] { MimArith(1e300, pequeno.id, destino, M_MIN_ARITH); }).empty());
  EXPECT_FALSE(Errores([&] { MimArith(grande.id, pequeno.id, M_NULL, M_MIN_ARITH); }).empty());
  EXPECT_EQ(prueba::Volcado(destino), antes);
}

TEST(Minimo, EachPixelCountsAsItsLargestBand) {
  struct Caso {
    Rgb pixel;
    int32_t minimo;
  };
  // On a white buffer one pixel is set: only all bands at 0 makes an obstacle.
  for (const Caso c : {Caso{{255, 255, 255}, 255}, Caso{{200, 0, 0}, 200}, Caso{{0, 0, 255}, 255},
                       Caso{{0, 7, 0}, 7}, Caso{{1, 1, 1}, 1}, Caso{{0, 0, 0}, 0}}) {
    Buf b(9, 7);
    MbufClear(b, 255.0);
    Poner(b, 8, 6, c.pixel);
    EXPECT_EQ(Minimo(b), c.minimo) << int{c.pixel[0]} << "," << int{c.pixel[1]} << "," << int{c.pixel[2]};
  }
}

TEST(Minimo, ChildSearchesOnlyItsRegion) {
  Buf b(6, 6);
  MbufClear(b, 255.0);
  Poner(b, 0, 0, {0, 0, 0});
  MIL_ID hijo = M_NULL;
  MbufChild2d(b, 1, 1, 5, 5, &hijo);
  EXPECT_EQ(Minimo(hijo), 255);
  EXPECT_EQ(Minimo(b), 0);
}

TEST(Minimo, ResultReadsZeroUntilFoundAndRefusesBadCalls) {
  MIL_ID res = M_NULL;
  MimAllocResult(M_DEFAULT, 2, M_TIPO_EXTREMO, &res);
  int32_t v = -1;
  MimGetResult(res, 0, &v);
  EXPECT_EQ(v, 0);  // nothing searched: reads as an obstacle, the safe side

  Buf b(2, 2);
  MbufClear(b, 90.0);
  EXPECT_FALSE(Errores([&] { MimFindExtreme(b, res, 1); }).empty());
  EXPECT_FALSE(Errores([&] { MimFindExtreme(M_NULL, res, M_MINIMO); }).empty());
  MimGetResult(res, 0, &v);
  EXPECT_EQ(v, 0);
  MimFindExtreme(b, res, M_MINIMO);
  MimGetResult(res, 0, &v);
  EXPECT_EQ(v, 90);
  MimFree(res);
  v = -1;
  EXPECT_FALSE(Errores([&] { MimGetResult(res, 0, &v); }).empty());
  EXPECT_EQ(v, -1);
  MIL_ID otro = 3;
  EXPECT_FALSE(Errores([&] { MimAllocResult(M_DEFAULT, 2, 7, &otro); }).empty());
  EXPECT_EQ(otro, M_NULL);
}

}  // namespace
