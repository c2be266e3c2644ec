// Identifiers, buffers, children, clear and copy.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <set>
#include <thread>
#include <vector>

#include "tests/imaging/ayuda.h"
#include <imaging/imaging.h>

namespace {

using prueba::Buf;
using prueba::Errores;
using prueba::Pixel;
using prueba::Rgb;

TEST(Identificadores, StaleAndZeroIdsReportAndNeverTouchAnotherBuffer) {
  Buf viejo(4, 4);
  const MIL_ID muerto = viejo.Liberar();
  Buf vivo(4, 4);
  ASSERT_NE(vivo.id, M_NULL);
  EXPECT_NE(vivo.id, muerto);  // ids are not reused
  MbufClear(vivo, 77.0);
  const std::string antes = prueba::Volcado(vivo);
  const int32_t objetos = imaging::ObjetosVivos();

  for (const MIL_ID id : {muerto, M_NULL, M_DEFAULT, vivo.id + 1000}) {
    SCOPED_TRACE(id);
    const auto mensajes = [&](auto&& operacion) {
      const std::string texto = Errores(operacion);
      EXPECT_NE(texto.find(std::to_string(id)), std::string::npos) << texto;
      EXPECT_EQ(std::count(texto.begin(), texto.end(), '\n'), 1) << texto;
    };
    mensajes([&] { MbufClear(id, 0.0); });
    mensajes([&] { MgraLine(M_DEFAULT, id, 0, 0, 3, 3); });
    mensajes([&] { MgraFill(M_DEFAULT, id, 1, 1); });
    mensajes([&] { MbufCopy(id, vivo); });
    mensajes([&] { MbufFree(id); });
    mensajes([&] { MbufLoad("no-such-file.bmp", id); });
    MIL_INT v = -5;
    mensajes([&] { EXPECT_EQ(MbufInquire(id, M_SIZE_X, &v), 0); });
    EXPECT_EQ(v, -5);
    imaging::Vista vista;
    mensajes([&] { EXPECT_FALSE(imaging::VistaDe(id, &vista)); });
    MIL_ID hijo = 99;
    mensajes([&] { EXPECT_EQ(MbufChild2d(id, 0, 0, 2, 2, &hijo), M_NULL); });
    EXPECT_EQ(hijo, M_NULL);
  }
  // Objects of another kind are no buffers either, and the default context is no graphics id to free.
  const MIL_ID sys = MsysAlloc("milvga.dll", M_DEFAULT, 0x80000, nullptr);
  EXPECT_FALSE(Errores([&] { MbufClear(sys, 0.0); }).empty());
  EXPECT_FALSE(Errores([&] { MgraFree(M_DEFAULT); }).empty());
  MsysFree(sys);

  EXPECT_EQ(prueba::Volcado(vivo), antes);
  EXPECT_EQ(imaging::ObjetosVivos(), objetos);
}

TEST(Buffers, PixelCallsWithoutAPixelToFillOrTakeAreRefused) {
  Buf b(3, 3);
  MbufClear(b, 40.0);
  for (const auto& [que, llamada] : {std::pair<const char*, std::function<void()>>{
                                         "MbufGetPixel", [&] { MbufGetPixel(b, 1, 1, nullptr); }},
                                     {"MbufPutPixel", [&] { MbufPutPixel(b, 1, 1, nullptr); }}}) {
    const std::string texto = Errores(llamada);
    EXPECT_NE(texto.find(std::string("imaging: ") + que + ": "), std::string::npos) << texto;
    EXPECT_EQ(std::count(texto.begin(), texto.end(), '\n'), 1) << texto;
  }
  EXPECT_EQ(prueba::Pixel(b, 1, 1), (prueba::Rgb{40, 40, 40}));
}

TEST(Identificadores, EveryKindOfObjectIsCountedUntilFreed) {
  const int32_t inicio = imaging::ObjetosVivos();
  MIL_ID app = 0, sys = 0, disp = 0, buf = 0, ctx = 0, res = 0;
  EXPECT_EQ(MappAlloc(M_DEFAULT, &app), app);
  EXPECT_EQ(MsysAlloc("cualquiera", M_DEFAULT, 0x80000, &sys), sys);
  MdispAlloc(sys, M_DEFAULT, "M_DEFAULT", M_DEFAULT, &disp);
  MbufAllocColor(sys, 3, 5, 5, 8, M_ATRIB_CAMARA, &buf);
  MgraAlloc(sys, &ctx);
  MimAllocResult(sys, 2, M_TIPO_EXTREMO, &res);
  const MIL_ID ids[] = {app, sys, disp, buf, ctx, res};
  for (const MIL_ID id : ids) EXPECT_NE(id, M_NULL);
  EXPECT_EQ(std::set<MIL_ID>(std::begin(ids), std::end(ids)).size(), 6u);
  EXPECT_EQ(imaging::ObjetosVivos(), inicio + 6);
  // The display remembers a selection and shows nothing; controls are accepted.
  EXPECT_EQ(Errores([&] {
              MdispSelectWindow(disp, buf, nullptr);
              MdispControl(disp, 3051, -9999.0);
              MdispControl(M_DEFAULT, 3057, -9999.0);
            }),
            "");
  MimFree(res);
  MgraFree(ctx);
  MbufFree(buf);
  MdispFree(disp);
  MsysFree(sys);
  MappFree(app);
  EXPECT_EQ(imaging::ObjetosVivos(), inicio);
  // A buffer on an unknown system is refused.
  MIL_ID otro = 5;
  EXPECT_FALSE(Errores([&] { MbufAllocColor(sys, 3, 5, 5, 8, M_ATRIB_MAPA, &otro); }).empty());
  EXPECT_EQ(otro, M_NULL);
}

TEST(Identificadores, ThreadsGetDistinctIds) {
  const int32_t inicio = imaging::ObjetosVivos();
  constexpr int kHilos = 4, kPorHilo = 300;
  std::vector<std::vector<MIL_ID>> ids(kHilos);
  std::vector<std::thread> hilos;
  for (int h = 0; h < kHilos; ++h)
    hilos.emplace_back([&ids, h] {
      for (int i = 0; i < kPorHilo; ++i) {
        MIL_ID b = M_NULL;
        MbufAllocColor(M_DEFAULT, 3, 8, 8, 8, M_ATRIB_MAPA, &b);
        MgraLine(M_DEFAULT, b, 0, 0, 7, 7);
        ids[h].push_back(b);
        if (i % 2 == 1) MbufFree(b);
      }
    });
  for (auto& t : hilos) t.join();
  std::set<MIL_ID> todos;
  for (const auto& lista : ids) todos.insert(lista.begin(), lista.end());
  EXPECT_EQ(todos.size(), size_t{kHilos * kPorHilo});
  EXPECT_FALSE(todos.count(M_NULL));
  EXPECT_EQ(imaging::ObjetosVivos(), inicio + kHilos * kPorHilo / 2);
  for (const auto& lista : ids)
    for (size_t i = 0; i < lista.size(); i += 2) MbufFree(lista[i]);
  EXPECT_EQ(imaging::ObjetosVivos(), inicio);
}

TEST(Buffers, AllocationIsZeroFilledAndRefusesWhatItCannotHold) {
  Buf b(3, 2);
  MIL_INT ancho = 0, alto = 0, bandas = 0;
  EXPECT_EQ(MbufInquire(b, M_SIZE_X, &ancho), 3);
  EXPECT_EQ(MbufInquire(b, M_SIZE_Y, &alto), 2);
  EXPECT_EQ(MbufInquire(b, M_SIZE_BAND, &bandas), 3);
  EXPECT_EQ(ancho, 3);
  EXPECT_EQ(alto, 2);
  EXPECT_EQ(prueba::Volcado(b), std::string(18, '\0'));
  // Also where the storage of freed, written buffers of the same size is taken again.
  {
    Buf sucio1(3, 2), sucio2(3, 2);
    MbufClear(sucio1, 200.0);
    MbufClear(sucio2, 1.0);
  }
  Buf nuevo1(3, 2), nuevo2(3, 2);
  EXPECT_EQ(prueba::Volcado(nuevo1), std::string(18, '\0'));
  EXPECT_EQ(prueba::Volcado(nuevo2), std::string(18, '\0'));

  struct Caso {
    MIL_INT bandas, ancho, alto, bits;
  };
  for (const Caso c : {Caso{3, 0, 5, 8}, Caso{3, 5, -1, 8}, Caso{1, 5, 5, 8}, Caso{3, 5, 5, 16},
                       Caso{3, 1000000, 1000000, 8}}) {
    MIL_ID id = 5;
    EXPECT_FALSE(
        Errores([&] { MbufAllocColor(M_DEFAULT, c.bandas, c.ancho, c.alto, c.bits, 52, &id); }).empty());
    EXPECT_EQ(id, M_NULL);
  }
}

// The allocation that stands for MbufAllocColor and MbufClear: the same ids, messages, pixels and
// write count, also where it takes the storage of freed, written buffers.
TEST(Buffers, GreyAllocationIsAnAllocationAndAClear) {
  {
    Buf sucio1(4, 3), sucio2(4, 3);
    MbufClear(sucio1, 7.0);
    MbufClear(sucio2, 0x40332211);
  }
  for (const uint8_t gris : {uint8_t{255}, uint8_t{0}, uint8_t{90}}) {
    SCOPED_TRACE(int{gris});
    Buf referencia(4, 3);
    MbufClear(referencia, gris);
    MIL_ID id = M_NULL;
    EXPECT_EQ(imaging::AsignarColorGris(M_DEFAULT, 4, 3, M_ATRIB_MAPA, gris, &id), referencia.id + 1);
    EXPECT_EQ(id, referencia.id + 1);
    EXPECT_EQ(prueba::Volcado(id), prueba::Volcado(referencia));
    EXPECT_EQ(imaging::Generacion(id), imaging::Generacion(referencia));
    MbufFree(id);
  }
  MIL_ID caducado = M_NULL;
  MsysAlloc(M_SISTEMA_PANTALLA, M_DEFAULT, 0, &caducado);
  MsysFree(caducado);
  struct Rechazo {
    MIL_ID sys;
    MIL_INT ancho;
  };
  for (const Rechazo c : {Rechazo{caducado, 4}, Rechazo{M_DEFAULT, 0}}) {
    MIL_ID id = 5, otro = 5;
    const std::string aviso = Errores([&] { MbufAllocColor(c.sys, 3, c.ancho, 3, 8, M_ATRIB_MAPA, &id); });
    EXPECT_FALSE(aviso.empty());
    EXPECT_EQ(Errores([&] { imaging::AsignarColorGris(c.sys, c.ancho, 3, M_ATRIB_MAPA, 255, &otro); }),
              aviso);
    EXPECT_EQ(otro, M_NULL);
  }
}

TEST(Buffers, ClearFollowsTheColourRule) {
  struct Caso {
    double valor;
    Rgb esperado;
  };
  const Caso casos[] = {
      {0.0, {0, 0, 0}},
      {128.0, {128, 128, 128}},
      {255.0, {255, 255, 255}},
      {0x40332211, {0x11, 0x22, 0x33}},
      {0x400000FF, {255, 0, 0}},
      {0x40FF0000, {0, 0, 255}},
      // Rounded half away from zero; below 0, not a number and beyond 32 bits at the ends.
      {-3.0, {0, 0, 0}},
      {std::numeric_limits<double>::quiet_NaN(), {0, 0, 0}},
      {0.49999999999999994, {0, 0, 0}},
      {127.5, {128, 128, 128}},
      {255.49, {255, 255, 255}},
      {255.5, {0, 1, 0}},
      {4294967294.6, {255, 255, 255}},
      {1e300, {255, 255, 255}},
  };
  Buf b(2, 2);
  for (const Caso& c : casos) {
    MbufClear(b, c.valor);
    EXPECT_EQ(Pixel(b, 0, 0), c.esperado) << c.valor;
    EXPECT_EQ(Pixel(b, 1, 1), c.esperado) << c.valor;
  }
}

TEST(Buffers, ChildSharesPixelsWithRelativeClippedCoordinates) {
  Buf padre(10, 8);
  MIL_ID hijo = M_NULL;
  MbufChild2d(padre, 3, 2, 4, 3, &hijo);
  ASSERT_NE(hijo, M_NULL);
  MIL_INT v = 0;
  EXPECT_EQ(MbufInquire(hijo, M_SIZE_X, &v), 4);
  EXPECT_EQ(MbufInquire(hijo, M_SIZE_Y, &v), 3);

  MgraColor(M_DEFAULT, 255.0);
  MgraLine(M_DEFAULT, hijo, -50, 1, 50, 1);  // crosses the whole parent's width
  MgraDot(M_DEFAULT, hijo, 4, 0);            // just right of the region: nothing
  MgraArcFill(M_DEFAULT, hijo, 0, 0, 20, 20, 0.0, 360.0);
  MgraColor(M_DEFAULT, 0.0);
  for (MIL_INT y = 0; y < 8; ++y)
    for (MIL_INT x = 0; x < 10; ++x) {
      const bool dentro = x >= 3 && x < 7 && y >= 2 && y < 5;
      EXPECT_EQ(Pixel(padre, x, y)[0], dentro ? 255 : 0) << x << "," << y;
    }

  // Clear and copy stay in the region; the parent's copy sees the child's pixels.
  MbufClear(padre, 0.0);
  MbufClear(hijo, 9.0);
  EXPECT_EQ(Pixel(padre, 3, 2), (Rgb{9, 9, 9}));
  EXPECT_EQ(Pixel(padre, 2, 2), (Rgb{0, 0, 0}));
  EXPECT_EQ(Pixel(padre, 7, 4), (Rgb{0, 0, 0}));

  // A child of a child; a region partly outside is clipped to its parent.
  MIL_ID nieto = M_NULL, recortado = M_NULL;
  MbufChild2d(hijo, 2, 1, 100, 100, &nieto);
  EXPECT_EQ(MbufInquire(nieto, M_SIZE_X, &v), 2);
  EXPECT_EQ(MbufInquire(nieto, M_SIZE_Y, &v), 2);
  const uint8_t rojo[3] = {200, 0, 0};
  MbufPutPixel(nieto, 0, 0, rojo);
  EXPECT_EQ(Pixel(padre, 5, 3), (Rgb{200, 0, 0}));
  MbufChild2d(padre, -2, -2, 4, 4, &recortado);
  EXPECT_EQ(MbufInquire(recortado, M_SIZE_X, &v), 2);
  EXPECT_EQ(Errores([&] { MbufChild2d(padre, 10, 0, 4, 4, &v); }).empty(), false);

  // Freeing the parent takes its children: their ids then name nothing.
  const int32_t vivos = imaging::ObjetosVivos();
  padre.Liberar();
  EXPECT_EQ(imaging::ObjetosVivos(), vivos - 4);
  imaging::Vista vista;
  for (const MIL_ID id : {hijo, nieto, recortado})
    EXPECT_FALSE(Errores([&] { EXPECT_FALSE(imaging::VistaDe(id, &vista)); }).empty());
}

TEST(Buffers, FreeingAChildLeavesParentAndSiblings) {
  Buf padre(6, 6);
  MIL_ID a = M_NULL, b = M_NULL;
  MbufChild2d(padre, 0, 0, 3, 3, &a);
  MbufChild2d(padre, 3, 3, 3, 3, &b);
  MbufFree(a);
  MbufClear(b, 50.0);
  EXPECT_EQ(Pixel(padre, 5, 5)[0], 50);
  EXPECT_EQ(Pixel(padre, 0, 0)[0], 0);
  const int32_t vivos = imaging::ObjetosVivos();
  padre.Liberar();
  EXPECT_EQ(imaging::ObjetosVivos(), vivos - 2);
}

TEST(Buffers, CopyTakesTheCommonTopLeftRegion) {
  Buf origen(4, 3), destino(2, 5);
  for (MIL_INT y = 0; y < 3; ++y)
    for (MIL_INT x = 0; x < 4; ++x) {
      const uint8_t p[3] = {static_cast<uint8_t>(x), static_cast<uint8_t>(y), 100};
      MbufPutPixel(origen, x, y, p);
    }
  MbufClear(destino, 255.0);
  MbufCopy(origen, destino);
  for (MIL_INT y = 0; y < 5; ++y)
    for (MIL_INT x = 0; x < 2; ++x) {
      const Rgb esperado =
          y < 3 ? Rgb{static_cast<uint8_t>(x), static_cast<uint8_t>(y), 100} : Rgb{255, 255, 255};
      EXPECT_EQ(Pixel(destino, x, y), esperado);
    }

  // Overlapping regions of one parent copy as if through a snapshot.
  MIL_ID izq = M_NULL, der = M_NULL;
  MbufChild2d(origen, 0, 0, 3, 3, &izq);
  MbufChild2d(origen, 1, 0, 3, 3, &der);
  MbufCopy(izq, der);
  for (MIL_INT x = 1; x < 4; ++x) EXPECT_EQ(Pixel(origen, x, 1)[0], x - 1);
}

}  // namespace
