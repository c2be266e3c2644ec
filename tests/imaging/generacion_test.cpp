// The write generation: which operations count as writes, and which buffers they touch.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "tests/imaging/ayuda.h"
#include <imaging/imaging.h>

namespace {

using prueba::Buf;
using prueba::Errores;

// A parent, a child of it, a second child elsewhere in it and an unrelated buffer: a write
// through any region of the parent is a write of all three, the unrelated one keeps its own.
struct Familia {
  Buf padre{8, 6};
  MIL_ID hijo = M_NULL, otroHijo = M_NULL;
  Buf ajeno{8, 6};
  MIL_ID resultado = M_NULL;
  MIL_ID contexto = M_NULL;
  Familia() {
    MbufChild2d(padre, 2, 1, 4, 3, &hijo);
    MbufChild2d(padre, 6, 4, 2, 2, &otroHijo);
    MimAllocResult(M_DEFAULT, 2, M_TIPO_EXTREMO, &resultado);
    MgraAlloc(M_DEFAULT, &contexto);
  }
  ~Familia() {
    MimFree(resultado);
    MgraFree(contexto);
  }
};

std::string FicheroBmp() {
  imaging::Imagen img;
  img.ancho = 3;
  img.alto = 2;
  img.rgb.assign(3 * 2 * 3, '\x40');
  const std::string nombre = testing::TempDir() + "generacion.bmp";
  EXPECT_TRUE(imaging::GuardarBmp(nombre, img));
  return nombre;
}

TEST(Generacion, EveryPixelWriteChangesItForTheWholeFamily) {
  const std::string bmp = FicheroBmp();
  const struct {
    const char* nombre;
    std::function<void(MIL_ID destino, MIL_ID otro, MIL_ID ctx)> escribir;
  } escrituras[] = {
      {"MbufClear", [](MIL_ID d, MIL_ID, MIL_ID) { MbufClear(d, 9.0); }},
      {"MbufCopy", [](MIL_ID d, MIL_ID o, MIL_ID) { MbufCopy(o, d); }},
      {"MbufLoad", [&](MIL_ID d, MIL_ID, MIL_ID) { MbufLoad(bmp.c_str(), d); }},
      {"MbufPutPixel",
       [](MIL_ID d, MIL_ID, MIL_ID) {
         const uint8_t negro[3] = {0, 0, 0};
         MbufPutPixel(d, 1, 1, negro);
       }},
      {"MgraLine", [](MIL_ID d, MIL_ID, MIL_ID c) { MgraLine(c, d, 0, 0, 1, 1); }},
      {"MgraRect", [](MIL_ID d, MIL_ID, MIL_ID c) { MgraRect(c, d, 0, 0, 1, 1); }},
      {"MgraDot", [](MIL_ID d, MIL_ID, MIL_ID) { MgraDot(M_DEFAULT, d, 1, 1); }},
      {"MgraArc", [](MIL_ID d, MIL_ID, MIL_ID c) { MgraArc(c, d, 1, 1, 1, 1, 0.0, 360.0); }},
      {"MgraArcFill", [](MIL_ID d, MIL_ID, MIL_ID c) { MgraArcFill(c, d, 1, 1, 1, 1, 0.0, 360.0); }},
      {"MgraFill", [](MIL_ID d, MIL_ID, MIL_ID c) { MgraFill(c, d, 0, 0); }},
      {"MimArith", [](MIL_ID d, MIL_ID o,
                      MIL_ID) { MimArith(static_cast<double>(o), static_cast<double>(o), d, M_MIN_ARITH); }},
  };
  for (const auto& e : escrituras) {
    Familia f;
    MgraColor(f.contexto, 200.0);
    MbufClear(f.ajeno, 100.0);  // so that copies, fills and the arithmetic change something
    // Through the child and through the parent; the unrelated buffer is the source where one is read.
    for (const MIL_ID destino : {f.hijo, f.padre.id}) {
      SCOPED_TRACE(std::string(e.nombre) + (destino == f.hijo ? " into the child" : " into the parent"));
      const uint64_t padre = imaging::Generacion(f.padre), hijo = imaging::Generacion(f.hijo),
                     otroHijo = imaging::Generacion(f.otroHijo), ajeno = imaging::Generacion(f.ajeno);
      EXPECT_EQ(Errores([&] { e.escribir(destino, f.ajeno, f.contexto); }), "");
      EXPECT_NE(imaging::Generacion(f.padre), padre);
      EXPECT_NE(imaging::Generacion(f.hijo), hijo);
      EXPECT_NE(imaging::Generacion(f.otroHijo), otroHijo);
      EXPECT_EQ(imaging::Generacion(f.ajeno), ajeno);
    }
  }
  std::remove(bmp.c_str());
  MgraColor(M_DEFAULT, 0.0);
}

TEST(Generacion, ReadsAndContextsLeaveItAlone) {
  Familia f;
  const std::string salida = testing::TempDir() + "generacion-salida.bmp";
  const uint64_t antes = imaging::Generacion(f.padre);
  uint8_t rgb[3];
  MIL_INT valor = 0;
  imaging::Vista v;
  int32_t minimo = -1;
  MbufGetPixel(f.hijo, 1, 1, rgb);
  MbufInquire(f.hijo, M_SIZE_X, &valor);
  EXPECT_TRUE(imaging::VistaDe(f.hijo, &v));
  MimFindExtreme(f.padre, f.resultado, M_MINIMO);
  MimGetResult(f.resultado, 0, &minimo);
  MbufExport(salida.c_str(), M_FORMATO_BMP, f.padre);
  MgraColor(M_DEFAULT, 0.0);
  MgraColor(f.contexto, 255.0);
  MbufCopy(f.hijo, f.ajeno);  // a source
  MimArith(static_cast<double>(f.padre), static_cast<double>(f.hijo), f.ajeno, M_MIN_ARITH);
  EXPECT_EQ(imaging::Generacion(f.padre), antes);
  EXPECT_EQ(imaging::Generacion(f.hijo), antes);
  std::remove(salida.c_str());
}

TEST(Generacion, ZeroWithoutAMessageForAnIdThatNamesNoBuffer) {
  Buf b(2, 2);
  EXPECT_NE(imaging::Generacion(b), 0u);
  MIL_ID hijo = M_NULL;
  MbufChild2d(b, 0, 0, 1, 1, &hijo);
  MIL_ID resultado = M_NULL;
  MimAllocResult(M_DEFAULT, 2, M_TIPO_EXTREMO, &resultado);
  const MIL_ID muerto = b.Liberar();  // takes the child with it
  for (const MIL_ID id : {muerto, hijo, M_NULL, M_DEFAULT, resultado}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(Errores([&] { EXPECT_EQ(imaging::Generacion(id), 0u); }), "");
  }
  MimFree(resultado);
}

}  // namespace
