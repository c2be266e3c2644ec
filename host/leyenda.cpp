#include "host/leyenda.h"

#include <algorithm>
#include <array>
#include <utility>

namespace anfitrion {

namespace {

constexpr int kAnchoLetra = 5, kAltoLetra = 7;
constexpr int kMargen = 4, kTrazo = 12, kRenglon = kAltoLetra + 4;

// Rows top-down, the leftmost column in the highest of five bits.
using Letra = std::array<uint8_t, kAltoLetra>;
constexpr std::array<Letra, 26> kLetras = {{
    {0x00, 0x00, 0x0E, 0x01, 0x0F, 0x11, 0x0F},  // a
    {0x10, 0x10, 0x1E, 0x11, 0x11, 0x11, 0x1E},  // b
    {0x00, 0x00, 0x0E, 0x10, 0x10, 0x11, 0x0E},  // c
    {0x01, 0x01, 0x0F, 0x11, 0x11, 0x11, 0x0F},  // d
    {0x00, 0x00, 0x0E, 0x11, 0x1F, 0x10, 0x0E},  // e
    {0x06, 0x09, 0x08, 0x1C, 0x08, 0x08, 0x08},  // f
    {0x00, 0x00, 0x0F, 0x11, 0x0F, 0x01, 0x0E},  // g
    {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x11},  // h
    {0x04, 0x00, 0x0C, 0x04, 0x04, 0x04, 0x0E},  // i
    {0x02, 0x00, 0x06, 0x02, 0x02, 0x12, 0x0C},  // j
    {0x10, 0x10, 0x12, 0x14, 0x18, 0x14, 0x12},  // k
    {0x0C, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E},  // l
    {0x00, 0x00, 0x1A, 0x15, 0x15, 0x11, 0x11},  // m
    {0x00, 0x00, 0x16, 0x19, 0x11, 0x11, 0x11},  // n
    {0x00, 0x00, 0x0E, 0x11, 0x11, 0x11, 0x0E},  // o
    {0x00, 0x00, 0x1E, 0x11, 0x1E, 0x10, 0x10},  // p
    {0x00, 0x00, 0x0F, 0x11, 0x0F, 0x01, 0x01},  // q
    {0x00, 0x00, 0x16, 0x19, 0x10, 0x10, 0x10},  // r
    {0x00, 0x00, 0x0F, 0x10, 0x0E, 0x01, 0x1E},  // s
    {0x08, 0x08, 0x1C, 0x08, 0x08, 0x09, 0x06},  // t
    {0x00, 0x00, 0x11, 0x11, 0x11, 0x13, 0x0D},  // u
    {0x00, 0x00, 0x11, 0x11, 0x11, 0x0A, 0x04},  // v
    {0x00, 0x00, 0x11, 0x11, 0x15, 0x15, 0x0A},  // w
    {0x00, 0x00, 0x11, 0x0A, 0x04, 0x0A, 0x11},  // x
    {0x00, 0x00, 0x11, 0x11, 0x0F, 0x01, 0x0E},  // y
    {0x00, 0x00, 0x1F, 0x02, 0x04, 0x08, 0x1F},  // z
}};
constexpr Letra kApostrofo = {0x04, 0x04, 0x08, 0x00, 0x00, 0x00, 0x00};
constexpr Letra kBlanco = {};

const Letra& Forma(char c) {
  if (c >= 'a' && c <= 'z') return kLetras[static_cast<size_t>(c - 'a')];
  return c == '\'' ? kApostrofo : kBlanco;
}

}  // namespace

void DibujarLeyenda(imaging::Imagen& img, const std::vector<LineaLeyenda>& lineas) {
  if (lineas.empty()) return;
  auto pintar = [&](int x, int y, uint8_t r, uint8_t g, uint8_t b) {
    if (x < 0 || y < 0 || x >= img.ancho || y >= img.alto) return;
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(img.ancho) + static_cast<size_t>(x)) * 3;
    img.rgb[i] = static_cast<char>(r);
    img.rgb[i + 1] = static_cast<char>(g);
    img.rgb[i + 2] = static_cast<char>(b);
  };
  size_t letras = 0;
  for (const LineaLeyenda& l : lineas) letras = std::max(letras, l.texto.size());
  const int ancho = kMargen + kTrazo + kMargen + static_cast<int>(letras) * (kAnchoLetra + 1) + kMargen;
  const int alto = kMargen + static_cast<int>(lineas.size()) * kRenglon - 4 + kMargen;
  // The corner where the box hides the least of what is drawn (anything not white).
  auto tapado = [&](int x0, int y0) {
    int n = 0;
    for (int y = std::max(y0, 0); y < std::min(y0 + alto, img.alto); ++y)
      for (int x = std::max(x0, 0); x < std::min(x0 + ancho, img.ancho); ++x) {
        const size_t i =
            (static_cast<size_t>(y) * static_cast<size_t>(img.ancho) + static_cast<size_t>(x)) * 3;
        n += img.rgb.compare(i, 3, "\xff\xff\xff") != 0;
      }
    return n;
  };
  int bx = 0, by = 0, menos = tapado(0, 0);
  for (const auto& [x, y] : {std::pair{img.ancho - ancho, 0}, std::pair{0, img.alto - alto},
                             std::pair{img.ancho - ancho, img.alto - alto}}) {
    const int n = tapado(x, y);
    if (n < menos) {
      menos = n;
      bx = x;
      by = y;
    }
  }
  for (int y = 0; y < alto; ++y)
    for (int x = 0; x < ancho; ++x) {
      const bool borde = x == 0 || y == 0 || x == ancho - 1 || y == alto - 1;
      const uint8_t v = borde ? 0 : 255;
      pintar(bx + x, by + y, v, v, v);
    }
  int y0 = by + kMargen;
  for (const LineaLeyenda& l : lineas) {
    // The stroke two pixels wide, as the routes are drawn.
    for (int x = bx + kMargen; x < bx + kMargen + kTrazo; ++x)
      for (int y = kAltoLetra / 2 - 1; y <= kAltoLetra / 2; ++y) pintar(x, y0 + y, l.r, l.g, l.b);
    int x0 = bx + kMargen + kTrazo + kMargen;
    for (const char c : l.texto) {
      const Letra& f = Forma(c);
      for (int fila = 0; fila < kAltoLetra; ++fila)
        for (int col = 0; col < kAnchoLetra; ++col)
          if ((f[static_cast<size_t>(fila)] >> (kAnchoLetra - 1 - col)) & 1)
            pintar(x0 + col, y0 + fila, 0, 0, 0);
      x0 += kAnchoLetra + 1;
    }
    y0 += kRenglon;
  }
}

}  // namespace anfitrion
