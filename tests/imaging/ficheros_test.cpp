// Bitmap reader and writer, loading and exporting buffers, TIFF and PNG written and read back.
#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <vector>

#include "tests/comun/limite_fichero.h"
#include "tests/comun/mapas_ascii.h"
#include "tests/comun/tiff.h"
#include "tests/imaging/ayuda.h"
#include <imaging/imaging.h>

namespace {

using prueba::Buf;
using prueba::Errores;
using prueba::Pixel;

// 7 × 5 with a different colour in every pixel and band, so a flip or a channel swap shows.
imaging::Imagen Asimetrica() {
  imaging::Imagen img;
  img.ancho = 7;
  img.alto = 5;
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) {
      img.rgb.push_back(static_cast<char>(10 * x + y));
      img.rgb.push_back(static_cast<char>(100 + 10 * x + y));
      img.rgb.push_back(static_cast<char>(200 + x + 10 * y));
    }
  return img;
}

bool Iguales(const imaging::Imagen& a, const imaging::Imagen& b) {
  return a.ancho == b.ancho && a.alto == b.alto && a.rgb == b.rgb;
}

void Poner32(std::string& d, size_t i, uint32_t v) {
  for (int k = 0; k < 4; ++k) d[i + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
}
void Poner16(std::string& d, size_t i, uint16_t v) {
  d[i] = static_cast<char>(v & 0xFF);
  d[i + 1] = static_cast<char>(v >> 8);
}

TEST(Bmp, RoundTripKeepsAnAsymmetricOddSizedImage) {
  const imaging::Imagen img = Asimetrica();
  const std::string d = imaging::EscribirBmp(img);
  // 54 header bytes, rows of 21 bytes padded to 24, bottom row first, blue first.
  ASSERT_EQ(d.size(), 54u + 24u * 5u);
  EXPECT_EQ(d.substr(0, 2), "BM");
  const size_t abajoIzquierda = (4 * 7 + 0) * 3;
  EXPECT_EQ(d[54], img.rgb[abajoIzquierda + 2]);
  EXPECT_EQ(d[55], img.rgb[abajoIzquierda + 1]);
  EXPECT_EQ(d[56], img.rgb[abajoIzquierda]);
  EXPECT_EQ(d.substr(54 + 21, 3), std::string(3, '\0'));

  imaging::Imagen leida;
  std::string error;
  ASSERT_TRUE(imaging::LeerBmp(d, &leida, &error)) << error;
  EXPECT_TRUE(Iguales(leida, img));
}

TEST(Bmp, TopDownRowsAreAccepted) {
  const imaging::Imagen img = Asimetrica();
  std::string d = imaging::EscribirBmp(img);
  // Same pixels with a negative height and the rows in file order reversed.
  std::string arribaAbajo = d.substr(0, 54);
  Poner32(arribaAbajo, 22, static_cast<uint32_t>(-5));
  for (int fila = 4; fila >= 0; --fila) arribaAbajo += d.substr(54 + 24 * static_cast<size_t>(fila), 24);
  imaging::Imagen leida;
  std::string error;
  ASSERT_TRUE(imaging::LeerBmp(arribaAbajo, &leida, &error)) << error;
  EXPECT_TRUE(Iguales(leida, img));
}

TEST(Bmp, ExtraHeaderAndPaletteBytesBeforeThePixelsAreSkipped) {
  const imaging::Imagen img = Asimetrica();
  std::string d = imaging::EscribirBmp(img);
  // A 108-byte info header and 16 bytes of colour table, with the offset saying so.
  std::string largo = d.substr(0, 54) + std::string(68 + 16, 'x') + d.substr(54);
  Poner32(largo, 14, 108);
  Poner32(largo, 10, 54 + 68 + 16);
  imaging::Imagen leida;
  std::string error;
  ASSERT_TRUE(imaging::LeerBmp(largo, &leida, &error)) << error;
  EXPECT_TRUE(Iguales(leida, img));
}

// Damage that every reader of a bitmap refuses, each with its reason, to a good 3 × 2 file.
struct Rotura {
  const char* que;
  std::function<void(std::string&)> romper;
};
std::vector<Rotura> Roturas() {
  return {
      {"empty", [](std::string& d) { d.clear(); }},
      {"magic", [](std::string& d) { d[1] = 'A'; }},
      {"cut in file header", [](std::string& d) { d.resize(10); }},
      {"cut in info header", [](std::string& d) { d.resize(30); }},
      {"cut before pixels", [](std::string& d) { d.resize(54); }},
      {"one pixel byte short", [](std::string& d) { d.pop_back(); }},
      {"core header", [](std::string& d) { Poner32(d, 14, 12); }},
      {"info header larger than file", [](std::string& d) { Poner32(d, 14, 0x7FFFFFFF); }},
      {"offset inside headers", [](std::string& d) { Poner32(d, 10, 40); }},
      {"offset past end", [](std::string& d) { Poner32(d, 10, 0xFFFFFFF0u); }},
      {"planes", [](std::string& d) { Poner16(d, 26, 0); }},
      {"8 bits", [](std::string& d) { Poner16(d, 28, 8); }},
      {"32 bits", [](std::string& d) { Poner16(d, 28, 32); }},
      {"run-length", [](std::string& d) { Poner32(d, 30, 1); }},
      {"bit fields", [](std::string& d) { Poner32(d, 30, 3); }},
      {"width 0", [](std::string& d) { Poner32(d, 18, 0); }},
      {"negative width", [](std::string& d) { Poner32(d, 18, static_cast<uint32_t>(-3)); }},
      {"height 0", [](std::string& d) { Poner32(d, 22, 0); }},
      {"absurd width", [](std::string& d) { Poner32(d, 18, 30001); }},
      {"absurd top-down height", [](std::string& d) { Poner32(d, 22, static_cast<uint32_t>(-30001)); }},
      {"most negative height", [](std::string& d) { Poner32(d, 22, 0x80000000u); }},
      {"overflowing size",
       [](std::string& d) {
         Poner32(d, 18, 0x7FFFFFFF);
         Poner32(d, 22, 0x7FFFFFFF);
       }},
      {"pixels for a larger size", [](std::string& d) { Poner32(d, 18, 30000); }},
  };
}

TEST(Bmp, BrokenFilesAreRefusedWithAReason) {
  const std::string bueno = imaging::EscribirBmp(fixture::ImagenLlena(3, 2, 1, 2, 3));
  for (const Rotura& c : Roturas()) {
    std::string d = bueno;
    c.romper(d);
    imaging::Imagen img;
    img.ancho = 99;
    std::string error;
    EXPECT_FALSE(imaging::LeerBmp(d, &img, &error)) << c.que;
    EXPECT_FALSE(error.empty()) << c.que;
    EXPECT_EQ(img.ancho, 99) << c.que;  // untouched
  }
  // Every shorter prefix of a good file is refused too (and read safely).
  for (size_t n = 0; n < bueno.size(); ++n) {
    std::string error;
    EXPECT_FALSE(imaging::LeerBmp(bueno.substr(0, n), nullptr, &error)) << n;
  }
}

// 27000 x 27000 fits the reader's side limit but not a buffer: the reader refuses it for its size,
// and the headers alone tell that size without the pixels being read.
TEST(Bmp, ReaderRefusesWhatNoBufferCouldHold) {
  std::string d = imaging::EscribirBmp(fixture::ImagenLlena(1, 1, 255, 255, 255));
  Poner32(d, 18, 27000);
  Poner32(d, 22, 27000);
  std::string error;
  EXPECT_FALSE(imaging::LeerBmp(d, nullptr, &error));
  EXPECT_NE(error.find("too large"), std::string::npos) << error;
  EXPECT_FALSE(imaging::CabeEnBuffer(27000, 27000));
  const std::string aviso = Errores(
      [] { EXPECT_EQ(MbufAllocColor(M_DEFAULT, 3, 27000, 27000, 8, M_ATRIB_MAPA, nullptr), M_NULL); });
  EXPECT_NE(aviso.find("refused"), std::string::npos) << aviso;

  int32_t ancho = 0, alto = 0;
  EXPECT_TRUE(imaging::TamanoBmp(fixture::EscribirBytes(d, "cabeceras.bmp"), &ancho, &alto, &error)) << error;
  EXPECT_EQ(ancho, 27000);
  EXPECT_EQ(alto, 27000);
  EXPECT_FALSE(imaging::TamanoBmp(fixture::EscribirBytes("BM?", "corto.bmp"), &ancho, &alto, &error));
}

// Random damage to the headers: each outcome is a clean refusal or a consistent picture.
TEST(Bmp, RandomHeaderDamageIsReadSafely) {
  const std::string bueno = imaging::EscribirBmp(fixture::ImagenLlena(5, 3, 9, 8, 7));
  std::mt19937 azar(4242);
  int aceptados = 0;
  for (int i = 0; i < 3000; ++i) {
    std::string d = bueno;
    for (int k = 0; k < 1 + i % 4; ++k) d[azar() % 54] = static_cast<char>(azar());
    if (i % 3 == 0) d.resize(azar() % (d.size() + 1));
    imaging::Imagen img;
    std::string error;
    if (imaging::LeerBmp(d, &img, &error)) {
      ++aceptados;
      ASSERT_GT(img.ancho, 0);
      ASSERT_GT(img.alto, 0);
      ASSERT_EQ(img.rgb.size(), static_cast<size_t>(img.ancho) * static_cast<size_t>(img.alto) * 3);
    } else {
      ASSERT_FALSE(error.empty());
    }
  }
  EXPECT_GT(aceptados, 0);  // damage to fields the reader ignores leaves a readable file
}

// Bytes this process has read from files so far, as the kernel counts them.
uint64_t BytesLeidos() {
  std::ifstream io("/proc/self/io");
  std::string clave;
  uint64_t valor = 0;
  while (io >> clave >> valor)
    if (clave == "rchar:") return valor;
  ADD_FAILURE() << "no read count in /proc/self/io";
  return 0;
}

TEST(Bmp, OnlyRegularFilesAreRead) {
  const std::string nombres[] = {fixture::Fifo("tuberia.bmp"), "/dev/zero", fixture::Carpeta().string()};
  for (const std::string& nombre : nombres) {
    SCOPED_TRACE(nombre);
    imaging::Imagen img;
    std::string error;
    EXPECT_FALSE(imaging::CargarBmp(nombre, &img, &error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    MIL_INT ancho = 0;
    EXPECT_NE(Errores([&] {
                EXPECT_EQ(MbufDiskInquire(nombre.c_str(), M_SIZE_X, &ancho), 0);
              }).find("not a regular file"),
              std::string::npos);
    Buf b(2, 2);
    MbufClear(b, 77);
    EXPECT_NE(Errores([&] { MbufLoad(nombre.c_str(), b); }).find("not a regular file"), std::string::npos);
    EXPECT_EQ(Pixel(b, 1, 1), (prueba::Rgb{77, 77, 77}));
  }
}

// A picture followed by far more bytes than it holds: the size inquiries read its header, the loads
// its header and pixels, and nothing past them.
TEST(Bmp, ReadsStopWhereTheHeaderSaysThePictureEnds) {
  const imaging::Imagen img = fixture::ImagenLlena(400, 300, 10, 20, 30);
  const std::string bmp = imaging::EscribirBmp(img);
  const std::string ruta = fixture::EscribirBytes(bmp + std::string(size_t{4} << 20, 'x'), "cola.bmp");
  constexpr uint64_t kHolgura = 64 * 1024;
  uint64_t antes = BytesLeidos();
  MIL_INT ancho = 0, alto = 0;
  EXPECT_EQ(MbufDiskInquire(ruta.c_str(), M_SIZE_X, &ancho), 400);
  EXPECT_EQ(MbufDiskInquire(ruta.c_str(), M_SIZE_Y, &alto), 300);
  EXPECT_LT(BytesLeidos() - antes, kHolgura);

  antes = BytesLeidos();
  imaging::Imagen leida;
  std::string error;
  ASSERT_TRUE(imaging::CargarBmp(ruta, &leida, &error)) << error;
  EXPECT_TRUE(Iguales(leida, img));
  Buf b(400, 300);
  MbufLoad(ruta.c_str(), b);
  EXPECT_EQ(Pixel(b, 399, 299), (prueba::Rgb{10, 20, 30}));
  EXPECT_LT(BytesLeidos() - antes, 2 * bmp.size() + kHolgura);

  // A header whose pixels the file does not hold still answers no size, as a load refuses it.
  const std::string corto = fixture::EscribirBytes(bmp.substr(0, bmp.size() - 1), "corto.bmp");
  EXPECT_NE(Errores([&] {
              EXPECT_EQ(MbufDiskInquire(corto.c_str(), M_SIZE_X, &ancho), 0);
            }).find("truncated pixel data"),
            std::string::npos);
}

// One decoded picture into several buffers, as MbufLoad would put it into each.
TEST(Bmp, ADecodedPictureLoadsIntoSeveralBuffers) {
  const imaging::Imagen img = Asimetrica();
  const std::string ruta = fixture::Escribir(img, "una-vez.bmp");
  Buf desdeFichero(7, 5), entero(7, 5), padre(10, 10);
  MbufLoad(ruta.c_str(), desdeFichero);
  MIL_ID hijo = M_NULL;
  MbufChild2d(padre, 5, 6, 5, 4, &hijo);
  const uint64_t antes = imaging::Generacion(padre);
  EXPECT_TRUE(imaging::CargarImagen(img, entero));
  EXPECT_TRUE(imaging::CargarImagen(img, hijo));
  EXPECT_EQ(prueba::Volcado(entero), prueba::Volcado(desdeFichero));
  EXPECT_EQ(Pixel(padre, 9, 9), Pixel(desdeFichero, 4, 3));
  EXPECT_NE(imaging::Generacion(padre), antes);

  imaging::Imagen rota = img;
  rota.rgb.pop_back();
  const MIL_ID libre = Buf(2, 2).id;
  for (const auto& caso : {std::pair{rota, entero.id}, std::pair{img, libre}})
    EXPECT_NE(
        Errores([&] { EXPECT_FALSE(imaging::CargarImagen(caso.first, caso.second)); }).find("CargarImagen"),
        std::string::npos);
  EXPECT_EQ(prueba::Volcado(entero), prueba::Volcado(desdeFichero));
}

// The read in two steps answers as TamanoBmp (the headers) and then CargarBmp (the file) do, with
// the same reasons, whatever the damage, also reusing its storage from a larger good file.
TEST(BmpLectura, RefusesWhatTheHeaderAndFileReadersRefuseWithTheirReasons) {
  const std::string bueno = imaging::EscribirBmp(fixture::ImagenLlena(3, 2, 1, 2, 3));
  std::vector<std::pair<std::string, std::string>> ficheros;  // what, path
  for (const Rotura& c : Roturas()) {
    std::string d = bueno;
    c.romper(d);
    ficheros.emplace_back(c.que, fixture::EscribirBytes(d, "rotura.bmp"));
  }
  for (size_t n = 0; n < bueno.size(); n += 5)
    ficheros.emplace_back("prefix",
                          fixture::EscribirBytes(bueno.substr(0, n), "prefijo" + std::to_string(n) + ".bmp"));
  ficheros.emplace_back("missing", (fixture::Carpeta() / "no-such-file.bmp").string());
  ficheros.emplace_back("folder", fixture::Carpeta().string());
  ficheros.emplace_back("pipe", fixture::Fifo("tuberia.bmp"));
  imaging::LecturaBmp lectura;
  std::string error;
  ASSERT_TRUE(lectura.Abrir(fixture::Escribir(fixture::ImagenLlena(40, 30, 1, 2, 3), "grande.bmp"), &error));
  ASSERT_TRUE(lectura.Leer(&error));
  for (const auto& [que, ruta] : ficheros) {
    SCOPED_TRACE(que);
    std::string errorTamano, errorCarga, errorAbrir = "?", errorLeer = "?";
    int32_t ancho = 0, alto = 0;
    const bool cabeceras = imaging::TamanoBmp(ruta, &ancho, &alto, &errorTamano);
    imaging::Imagen img;
    const bool carga = imaging::CargarBmp(ruta, &img, &errorCarga);
    ASSERT_EQ(lectura.Abrir(ruta, &errorAbrir), cabeceras);
    if (!cabeceras) {
      EXPECT_EQ(errorAbrir, errorTamano);
      continue;
    }
    EXPECT_EQ(lectura.Ancho(), ancho);
    EXPECT_EQ(lectura.Alto(), alto);
    ASSERT_EQ(lectura.Leer(&errorLeer), carga);
    if (!carga) {
      EXPECT_EQ(errorLeer, errorCarga);
    }
  }
}

// One pass into a new buffer and onto packed words gives what MbufLoad and CargarBmp give, for
// widths on both sides of the sixteen-pixel steps, padded rows, both row orders, and a buffer
// whose storage held other pixels; the buffer counts as loaded once.
TEST(BmpLectura, OnePassGivesTheLoadedBufferAndTheDecodedPicture) {
  std::mt19937 azar(99);
  imaging::LecturaBmp lectura;
  for (const int ancho : {1, 2, 5, 16, 17, 18, 19, 33, 34, 35, 50, 67})
    for (const bool arribaAbajo : {false, true}) {
      SCOPED_TRACE(std::to_string(ancho) + (arribaAbajo ? " top-down" : " bottom-up"));
      imaging::Imagen img;
      img.ancho = ancho;
      img.alto = 3;
      for (int i = 0; i < ancho * 3 * 3; ++i) img.rgb.push_back(static_cast<char>(azar()));
      std::string d = imaging::EscribirBmp(img);
      if (arribaAbajo) {
        const size_t fila = (static_cast<size_t>(ancho) * 3 + 3) / 4 * 4;
        std::string filas = d.substr(0, 54);
        for (size_t y = 3; y-- > 0;) filas += d.substr(54 + y * fila, fila);
        d = filas;
        Poner32(d, 22, static_cast<uint32_t>(-3));
      }
      const std::string ruta = fixture::EscribirBytes(d, "una-pasada.bmp");
      Buf cargado(ancho, 3);
      MbufLoad(ruta.c_str(), cargado);
      {
        Buf sucio1(ancho, 3), sucio2(ancho, 3);
        MbufClear(sucio1, 77.0);
        MbufClear(sucio2, 0x40332211);
      }
      std::string error;
      ASSERT_TRUE(lectura.Abrir(ruta, &error)) << error;
      ASSERT_TRUE(lectura.Leer(&error)) << error;
      std::vector<int32_t> palabras(static_cast<size_t>(ancho) * 3, -1), solas(palabras);
      MIL_ID id = M_NULL;
      EXPECT_EQ(lectura.Volcar(M_DEFAULT, M_ATRIB_MAPA, palabras.data(), &id), id);
      ASSERT_NE(id, M_NULL);
      EXPECT_EQ(prueba::Volcado(id), prueba::Volcado(cargado));
      EXPECT_EQ(imaging::Generacion(id), imaging::Generacion(cargado));
      MbufFree(id);
      lectura.Empaquetar(solas.data());
      for (size_t i = 0; i < palabras.size(); ++i) {
        const auto* p = reinterpret_cast<const uint8_t*>(img.rgb.data()) + 3 * i;
        ASSERT_EQ(palabras[i], p[0] | p[1] << 8 | p[2] << 16) << i;
        ASSERT_EQ(solas[i], palabras[i]) << i;
      }
      imaging::Imagen decodificada;
      lectura.Decodificar(&decodificada);
      EXPECT_TRUE(Iguales(decodificada, img));
    }
  // A buffer that cannot be allocated: MbufAllocColor's message, and the words all the same.
  MIL_ID caducado = M_NULL;
  MsysAlloc(M_SISTEMA_PANTALLA, M_DEFAULT, 0, &caducado);
  MsysFree(caducado);
  std::vector<int32_t> palabras(static_cast<size_t>(lectura.Ancho()) * 3, -1);
  MIL_ID id = 5;
  const std::string aviso = Errores([&] { MbufAllocColor(caducado, 3, 2, 2, 8, M_ATRIB_MAPA, nullptr); });
  EXPECT_EQ(Errores([&] { EXPECT_EQ(lectura.Volcar(caducado, M_ATRIB_MAPA, palabras.data(), &id), M_NULL); }),
            aviso);
  EXPECT_EQ(id, M_NULL);
  std::vector<int32_t> solas(palabras.size());
  lectura.Empaquetar(solas.data());
  EXPECT_EQ(palabras, solas);
}

// A file cut short between Abrir and Leer is refused as CargarBmp refuses it, however far into
// its pixels the cut falls (its pages past the cut are gone), whether it is small enough to be
// read or large enough to be mapped; once let go, a reading gives nothing.
TEST(BmpLectura, AFileCutShortAfterOpeningIsRefusedAndAReleasedReadingGivesNothing) {
  imaging::LecturaBmp lectura;
  for (const int alto : {12, 600}) {
    const imaging::Imagen img = fixture::ImagenLlena(700, alto, 1, 2, 3);  // 25 kB, 1.3 MB
    const std::string bueno = imaging::EscribirBmp(img);
    for (const size_t largo : {size_t{54}, size_t{4096}, size_t{4097}, bueno.size() / 2, bueno.size() - 1}) {
      SCOPED_TRACE(std::to_string(alto) + " rows cut to " + std::to_string(largo));
      const std::string ruta = fixture::EscribirBytes(bueno, "cortado.bmp");
      std::string error;
      ASSERT_TRUE(lectura.Abrir(ruta, &error)) << error;
      std::filesystem::resize_file(ruta, largo);
      EXPECT_FALSE(lectura.Leer(&error));
      EXPECT_EQ(error, "truncated pixel data");
    }
    SCOPED_TRACE(std::to_string(alto) + " rows");
    const std::string ruta = fixture::EscribirBytes(bueno, "cortado.bmp");
    std::string error;
    ASSERT_TRUE(lectura.Abrir(ruta, &error)) << error;
    ASSERT_TRUE(lectura.Leer(&error)) << error;
    std::vector<int32_t> palabras(static_cast<size_t>(img.ancho) * img.alto, -1);
    lectura.Empaquetar(palabras.data());
    EXPECT_EQ(palabras, std::vector<int32_t>(palabras.size(), 1 | 2 << 8 | 3 << 16));
    lectura.Soltar();
    std::vector<int32_t> despues(palabras.size(), -1);
    MIL_ID id = 5;
    EXPECT_EQ(lectura.Volcar(M_DEFAULT, M_ATRIB_MAPA, despues.data(), &id), M_NULL);
    EXPECT_EQ(id, M_NULL);
    lectura.Empaquetar(despues.data());
    EXPECT_EQ(despues, std::vector<int32_t>(palabras.size(), -1));
  }
}

TEST(Bmp, DiskInquireLoadAndExportThroughBuffers) {
  const imaging::Imagen img = Asimetrica();
  const std::string ruta = fixture::Escribir(img, "asimetrica.bmp");
  MIL_INT ancho = 0, alto = 0;
  EXPECT_EQ(MbufDiskInquire(ruta.c_str(), M_SIZE_X, &ancho), 7);
  EXPECT_EQ(MbufDiskInquire(ruta.c_str(), M_SIZE_Y, &alto), 5);
  EXPECT_EQ(ancho, 7);
  EXPECT_EQ(alto, 5);

  Buf b(ancho, alto);
  MbufLoad(ruta.c_str(), b);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) {
      const size_t i = static_cast<size_t>(y * 7 + x) * 3;
      EXPECT_EQ(Pixel(b, x, y),
                (prueba::Rgb{static_cast<uint8_t>(img.rgb[i]), static_cast<uint8_t>(img.rgb[i + 1]),
                             static_cast<uint8_t>(img.rgb[i + 2])}));
    }
  const std::string exportada = (fixture::Carpeta() / "exportada.bmp").string();
  MbufExport(exportada.c_str(), M_FORMATO_BMP, b);
  imaging::Imagen leida;
  std::string error;
  ASSERT_TRUE(imaging::CargarBmp(exportada, &leida, &error)) << error;
  EXPECT_TRUE(Iguales(leida, img));

  // Into a smaller buffer and into a child: the common top-left region.
  Buf pequeno(3, 2), padre(10, 10);
  MbufLoad(ruta.c_str(), pequeno);
  EXPECT_EQ(Pixel(pequeno, 2, 1), Pixel(b, 2, 1));
  MIL_ID hijo = M_NULL;
  MbufChild2d(padre, 5, 6, 5, 4, &hijo);
  MbufLoad(ruta.c_str(), hijo);
  EXPECT_EQ(Pixel(padre, 9, 9), Pixel(b, 4, 3));
  EXPECT_EQ(Pixel(padre, 4, 9), (prueba::Rgb{0, 0, 0}));
}

TEST(Bmp, UnreadableFilesAreReportedAndLeaveEverythingAsItWas) {
  const std::string roto = fixture::EscribirBytes("BM not really a bitmap", "roto.bmp");
  const std::string falta = (fixture::Carpeta() / "no-such-file.bmp").string();
  Buf b(4, 4);
  MbufClear(b, 33.0);
  for (const std::string& ruta : {roto, falta}) {
    MIL_INT v = -7;
    EXPECT_NE(Errores([&] { EXPECT_EQ(MbufDiskInquire(ruta.c_str(), M_SIZE_X, &v), 0); }).find(ruta),
              std::string::npos);
    EXPECT_EQ(v, -7);
    EXPECT_FALSE(Errores([&] { MbufLoad(ruta.c_str(), b); }).empty());
    imaging::Imagen img;
    std::string error;
    EXPECT_FALSE(imaging::CargarBmp(ruta, &img, &error));
    EXPECT_FALSE(error.empty());
  }
  EXPECT_EQ(Pixel(b, 3, 3), (prueba::Rgb{33, 33, 33}));
  EXPECT_FALSE(Errores([&] { MbufExport((fixture::Carpeta() / "x.jpg").string().c_str(), 7, b); }).empty());
  EXPECT_FALSE(std::filesystem::exists(fixture::Carpeta() / "x.jpg"));
}

// A buffer with a side wider than the file formats hold is refused in either format, and nothing
// is written.
TEST(Bmp, ExportOfABufferWiderThanAFileHoldsIsRefused) {
  for (const auto& [ancho, alto] : {std::pair{30001, 1}, std::pair{1, 30001}})
    for (const MIL_INT formato : {M_FORMATO_BMP, M_FORMATO_TIFF}) {
      Buf b(ancho, alto);
      const auto ruta = fixture::Carpeta() / "ancho.img";
      EXPECT_NE(Errores([&] { MbufExport(ruta.string().c_str(), formato, b); }).find("cannot encode buffer"),
                std::string::npos)
          << ancho << " x " << alto << " format " << formato;
      EXPECT_FALSE(std::filesystem::exists(ruta));
    }
}

// An export writes the whole file or leaves what the name held: over a pipe or a folder it is
// refused at once (nothing waits for a reader), on a full disk the earlier file stays, and no
// temporary file is left behind in any case.
TEST(Bmp, ExportWritesTheWholeFileOrLeavesWhatTheNameHeld) {
  namespace fs = std::filesystem;
  enum class Antes { Nada, Fichero, Enlace, Tuberia, Carpeta };
  struct Caso {
    const char* nombre;
    Antes antes;
    rlim_t limite;        // bytes a file may grow to; 0: none
    const char* aviso;    // part of the message; null: none
    bool escrito;         // the picture reads back from the name
    fs::file_type queda;  // what the name holds afterwards
  };
  using T = fs::file_type;
  const std::vector<Caso> casos = {
      {"new file", Antes::Nada, 0, nullptr, true, T::regular},
      {"earlier file", Antes::Fichero, 0, nullptr, true, T::regular},
      {"link to a file", Antes::Enlace, 0, nullptr, true, T::symlink},
      {"pipe", Antes::Tuberia, 0, "is not a regular file", false, T::fifo},
      {"folder", Antes::Carpeta, 0, "is not a regular file", false, T::directory},
      {"full disk", Antes::Fichero, 4096, "File too large", false, T::regular},
  };
  // About 24 KB as a file: far past the limit, while the message still fits below it.
  imaging::Imagen img = fixture::ImagenLlena(100, 80, 10, 20, 30);
  fixture::PonerPixel(img, 99, 0, 200, 0, 0);
  Buf b(img.ancho, img.alto);
  ASSERT_TRUE(imaging::CargarImagen(img, b));
  const std::string anterior = "an earlier file";
  const fs::perms permisos = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    const std::string carpeta = std::string("exportar/") + c.nombre;
    const fs::path dir = fixture::Carpeta() / carpeta;
    fs::create_directories(dir);
    const fs::path ruta = dir / "mapa.bmp", destino = dir / "destino.bmp";
    switch (c.antes) {
      case Antes::Nada:
        break;
      case Antes::Fichero:
        std::ofstream(ruta) << anterior;
        fs::permissions(ruta, permisos);
        break;
      case Antes::Enlace:
        std::ofstream(destino) << anterior;
        fs::create_symlink(destino, ruta);
        break;
      case Antes::Tuberia:
        fixture::Fifo(carpeta + "/mapa.bmp");
        break;
      case Antes::Carpeta:
        fs::create_directory(ruta);
        break;
    }
    std::string avisos;
    {
      std::optional<fixture::LimiteFichero> limite;
      if (c.limite != 0) limite.emplace(c.limite);
      avisos = Errores([&] { MbufExport(ruta.c_str(), M_FORMATO_BMP, b); });
    }
    if (c.aviso != nullptr) {
      EXPECT_NE(avisos.find(ruta.string()), std::string::npos) << avisos;
      EXPECT_NE(avisos.find(c.aviso), std::string::npos) << avisos;
    } else {
      EXPECT_EQ(avisos, "");
    }
    EXPECT_EQ(fs::symlink_status(ruta).type(), c.queda);
    // Through the link: the file it names.
    const fs::path leida = c.antes == Antes::Enlace ? destino : ruta;
    imaging::Imagen otra;
    std::string error;
    EXPECT_EQ(imaging::CargarBmp(leida.string(), &otra, &error) && Iguales(otra, img), c.escrito) << error;
    if (c.antes == Antes::Fichero) {
      EXPECT_EQ(fs::status(ruta).permissions() & fs::perms::all, permisos);
      std::ifstream f(ruta);
      const std::string contenido((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
      EXPECT_EQ(contenido == anterior, !c.escrito);
    }
    std::vector<std::string> presentes;
    for (const auto& e : fs::directory_iterator(dir)) presentes.push_back(e.path().filename().string());
    std::sort(presentes.begin(), presentes.end());
    const std::vector<std::string> esperados = c.antes == Antes::Enlace
                                                   ? std::vector<std::string>{"destino.bmp", "mapa.bmp"}
                                                   : std::vector<std::string>{"mapa.bmp"};
    EXPECT_EQ(presentes, esperados);
  }
}

TEST(Tiff, ExportOfABufferAndOfAChildReadsBack) {
  const imaging::Imagen img = Asimetrica();
  Buf b(7, 5);
  MbufLoad(fixture::Escribir(img, "para-tiff.bmp").c_str(), b);
  const std::string ruta = (fixture::Carpeta() / "mio00.tif").string();
  MbufExport(ruta.c_str(), M_FORMATO_TIFF, b);
  uint16_t compresion = 0;
  const imaging::Imagen leida = fixture::LeerTiff(ruta, &compresion);
  EXPECT_TRUE(Iguales(leida, img));
  EXPECT_TRUE(compresion == COMPRESSION_NONE || compresion == COMPRESSION_LZW) << compresion;

  MIL_ID hijo = M_NULL;
  MbufChild2d(b, 2, 1, 3, 4, &hijo);
  MbufExport(ruta.c_str(), M_FORMATO_TIFF, hijo);
  const imaging::Imagen region = fixture::LeerTiff(ruta, &compresion);
  ASSERT_EQ(region.ancho, 3);
  ASSERT_EQ(region.alto, 4);
  for (int y = 0; y < 4; ++y)
    EXPECT_EQ(region.rgb.substr(static_cast<size_t>(y) * 9, 9),
              img.rgb.substr(static_cast<size_t>((y + 1) * 7 + 2) * 3, 9));
}

TEST(Png, WrittenPictureReadsBack) {
  const imaging::Imagen img = Asimetrica();
  const std::string ruta = (fixture::Carpeta() / "dibujo.png").string();
  ASSERT_TRUE(imaging::GuardarPng(ruta, img));
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&png, ruta.c_str())) << png.message;
  EXPECT_EQ(png.width, 7u);
  EXPECT_EQ(png.height, 5u);
  png.format = PNG_FORMAT_RGB;
  std::string rgb(PNG_IMAGE_SIZE(png), '\0');
  ASSERT_TRUE(png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) << png.message;
  EXPECT_EQ(rgb, img.rgb);

  imaging::Imagen mala = img;
  mala.rgb.pop_back();
  EXPECT_FALSE(imaging::GuardarPng(ruta, mala));
  EXPECT_FALSE(imaging::GuardarTiff(ruta, mala));
  EXPECT_TRUE(imaging::EscribirBmp(mala).empty());
}

}  // namespace
