// PNG and TIFF writers of our own (the Windows build, which has neither libpng nor libtiff): PNG
// with stored deflate blocks, TIFF uncompressed in one strip. Both are plain, valid files that any
// reader takes; they are only larger than compressed ones.
#include <array>
#include <cstdint>
#include <fstream>
#include <string>

#include "bindings/imaging/fichero.h"
#include "bindings/imaging/registro.h"
#include <imaging/imaging.h>

namespace imaging {

namespace {

void PonerBe32(std::string& d, uint32_t v) {
  for (int i = 3; i >= 0; --i) d.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PonerLe32(std::string& d, uint32_t v) {
  for (int i = 0; i < 4; ++i) d.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PonerLe16(std::string& d, uint16_t v) {
  d.push_back(static_cast<char>(v & 0xFF));
  d.push_back(static_cast<char>(v >> 8));
}

uint32_t Crc32(const std::string& d, size_t desde) {
  static const std::array<uint32_t, 256> tabla = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = desde; i < d.size(); ++i) c = tabla[(c ^ static_cast<uint8_t>(d[i])) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// One chunk: length, type, data, and the CRC of type and data.
void Trozo(std::string& png, const char* tipo, const std::string& datos) {
  PonerBe32(png, static_cast<uint32_t>(datos.size()));
  const size_t inicio = png.size();
  png += tipo;
  png += datos;
  PonerBe32(png, Crc32(png, inicio));
}

// A zlib stream of stored blocks (no compression) holding `crudo`.
std::string ZlibGuardado(const std::string& crudo) {
  constexpr size_t kBloque = 65535;
  std::string z = "\x78\x01";
  size_t i = 0;
  do {
    const size_t n = std::min(kBloque, crudo.size() - i);
    z.push_back(i + n == crudo.size() ? '\x01' : '\x00');
    PonerLe16(z, static_cast<uint16_t>(n));
    PonerLe16(z, static_cast<uint16_t>(~n & 0xFFFF));
    z.append(crudo, i, n);
    i += n;
  } while (i < crudo.size());
  uint32_t a = 1, b = 0;
  for (const char c : crudo) {
    a = (a + static_cast<uint8_t>(c)) % 65521;
    b = (b + a) % 65521;
  }
  PonerBe32(z, b << 16 | a);
  return z;
}

std::string EscribirPng(const Imagen& imagen) {
  const size_t fila = static_cast<size_t>(imagen.ancho) * 3;
  std::string crudo;
  crudo.reserve((fila + 1) * static_cast<size_t>(imagen.alto));
  for (size_t y = 0; y < static_cast<size_t>(imagen.alto); ++y) {
    crudo.push_back('\0');  // filter: none
    crudo.append(imagen.rgb, y * fila, fila);
  }
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string cabecera;
  PonerBe32(cabecera, static_cast<uint32_t>(imagen.ancho));
  PonerBe32(cabecera, static_cast<uint32_t>(imagen.alto));
  cabecera += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter choice, no interlace
  Trozo(png, "IHDR", cabecera);
  Trozo(png, "IDAT", ZlibGuardado(crudo));
  Trozo(png, "IEND", {});
  return png;
}

}  // namespace

bool GuardarPng(const std::string& fichero, const Imagen& imagen) {
  if (!interno::ImagenValida(imagen)) return false;
  const std::string datos = EscribirPng(imagen);
  std::ofstream f(fichero, std::ios::binary | std::ios::trunc);
  f.write(datos.data(), static_cast<std::streamsize>(datos.size()));
  f.close();
  if (!f) interno::Avisar("GuardarPng", "cannot write " + fichero);
  return static_cast<bool>(f);
}

std::string EscribirTiff(const Imagen& imagen) {
  if (!interno::ImagenValida(imagen)) return {};
  // Little-endian header, the directory right after it, the three sample sizes, then the pixels.
  constexpr uint16_t kEntradas = 11;
  constexpr uint32_t kDirectorio = 8;
  constexpr uint32_t kMuestras = kDirectorio + 2 + kEntradas * 12 + 4;
  constexpr uint32_t kPixeles = kMuestras + 6;
  const uint32_t ancho = static_cast<uint32_t>(imagen.ancho), alto = static_cast<uint32_t>(imagen.alto);
  const uint32_t bytes = static_cast<uint32_t>(imagen.rgb.size());
  std::string t = "II";
  PonerLe16(t, 42);
  PonerLe32(t, kDirectorio);
  PonerLe16(t, kEntradas);
  enum : uint16_t { kCorto = 3, kLargo = 4 };
  const auto entrada = [&t](uint16_t etiqueta, uint16_t tipo, uint32_t cuenta, uint32_t valor) {
    PonerLe16(t, etiqueta);
    PonerLe16(t, tipo);
    PonerLe32(t, cuenta);
    PonerLe32(t, valor);  // a short value sits in the low half, as little-endian readers take it
  };
  entrada(256, kLargo, 1, ancho);      // image width
  entrada(257, kLargo, 1, alto);       // image length
  entrada(258, kCorto, 3, kMuestras);  // bits per sample: 8, 8, 8
  entrada(259, kCorto, 1, 1);          // no compression
  entrada(262, kCorto, 1, 2);          // RGB
  entrada(273, kLargo, 1, kPixeles);   // the one strip's offset
  entrada(274, kCorto, 1, 1);          // rows top-down
  entrada(277, kCorto, 1, 3);          // samples per pixel
  entrada(278, kLargo, 1, alto);       // rows per strip: all
  entrada(279, kLargo, 1, bytes);      // the strip's bytes
  entrada(284, kCorto, 1, 1);          // samples of a pixel together
  PonerLe32(t, 0);                     // no further directory
  for (int i = 0; i < 3; ++i) PonerLe16(t, 8);
  t += imagen.rgb;
  return t;
}

}  // namespace imaging
