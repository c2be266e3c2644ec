// The canvas `mapa`: packed 0x00BBGGRR pixels, one user unit per image pixel.
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <new>
#include <numbers>
#include <string>

#include "interno.h"
#include <imaging/disco.h>

namespace trazea {

namespace {

// The pixel under a user coordinate: the one whose unit square [p, p + 1) holds it; false for NaN
// or beyond 32 bits, which no pixel of a picture can be.
bool PixelBajo(double v, int64_t& p) {
  const double f = std::floor(v);
  if (!(f >= -2147483648.0 && f <= 2147483647.0)) return false;
  p = static_cast<int64_t>(f);
  return true;
}

// User coordinate to the nearest pixel index, halves to even (the ends and centres of figures);
// false as above.
bool Pixel(double v, int64_t& p) {
  const double r = std::nearbyint(v);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) return false;
  p = static_cast<int64_t>(r);
  return true;
}

// The disc of the canvas: the disc of imaging/disco.h with R the rounded radius, outline included.
// Visits the rows of the picture that the disc crosses; F(y, x0, x1, interior0, interior1) gets
// the row's span [x0, x1] and the part [interior0, interior1] that is not outline (empty when
// interior0 > interior1).
template <class F>
void RecorrerDisco(int64_t cx, int64_t cy, int64_t R, int64_t alto, F&& fila) {
  imaging::RecorrerFilasDisco(cy, R, alto, [&](int64_t dy, int64_t w) {
    const int64_t borde = imaging::BordeDisco(R, dy);
    fila(cy + dy, cx - w, cx + w, cx - borde + 1, cx + borde - 1);
  });
}

// Radius in whole pixels; false when it names nothing drawable.
bool Radio(double r, int64_t& R) {
  if (!Pixel(std::fabs(r), R)) return false;
  return true;
}

}  // namespace

void Lienzo::CargarImagen(const std::string& fichero, imaging::Imagen* leida) {
  std::error_code ec;
  if (fichero.empty() || !std::filesystem::exists(fichero, ec)) LanzarFalla(53);
  imaging::Imagen propia;
  std::string error;
  // Decided on the headers alone, before the file is read: a picture too large for the image
  // buffers would otherwise be read whole, only for the buffers to refuse it.
  int32_t ancho = 0, alto = 0;
  if (imaging::TamanoBmp(fichero, &ancho, &alto, &error) && !imaging::CabeEnBuffer(ancho, alto)) {
    LanzarFalla(7, "Out of memory: a map of " + std::to_string(ancho) + " x " + std::to_string(alto) +
                       " pixels does not fit the image buffers");
  }
  // Decoded into the caller's picture, whose storage a load of the same size reuses; the canvas
  // keeps its own storage too, and is written only once the file is known good.
  imaging::Imagen& img = leida != nullptr ? *leida : propia;
  try {
    if (!imaging::CargarBmp(fichero, &img, &error, &Estado().lecturaMapa)) LanzarFalla(481);
    const size_t n = static_cast<size_t>(img.ancho) * static_cast<size_t>(img.alto);
    if (n > pixeles_.capacity()) {
      pixeles_ = std::vector<int32_t>(n);  // not resize: the old pixels need no copy
    } else {
      pixeles_.resize(n);
    }
  } catch (const std::bad_alloc&) {
    LanzarFalla(7);
  }
  const auto* __restrict__ rgb = reinterpret_cast<const unsigned char*>(img.rgb.data());
  int32_t* __restrict__ destino = pixeles_.data();
  const size_t n = pixeles_.size();
  // Four bytes read at once, the fourth (the next pixel's red) masked off; the last pixel, whose
  // fourth byte is not the picture's, byte by byte.
  size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 1 < n; ++i) {
      uint32_t v;
      std::memcpy(&v, rgb + 3 * i, sizeof v);
      destino[i] = static_cast<int32_t>(v & 0xFFFFFFu);
    }
  }
  for (; i < n; ++i) {
    destino[i] = static_cast<int32_t>(rgb[3 * i] | (rgb[3 * i + 1] << 8) | (rgb[3 * i + 2] << 16));
  }
  ancho_ = img.ancho;
  alto_ = img.alto;
  ++version_;
}

int32_t Lienzo::LeerPunto(double x, double y) const {
  int64_t px, py;
  if (!PixelBajo(x, px) || !PixelBajo(y, py) || px < 0 || py < 0 || px >= ancho_ || py >= alto_) return -1;
  return pixeles_[static_cast<size_t>(py) * static_cast<size_t>(ancho_) + static_cast<size_t>(px)];
}

void Lienzo::PintarPunto(double x, double y, int32_t color) {
  int64_t px, py;
  if (!PixelBajo(x, px) || !PixelBajo(y, py) || px < 0 || py < 0 || px >= ancho_ || py >= alto_) return;
  pixeles_[static_cast<size_t>(py) * static_cast<size_t>(ancho_) + static_cast<size_t>(px)] = color;
  ++version_;
}

void Lienzo::Linea(double x1, double y1, double x2, double y2, int32_t color) {
  int64_t a, b, c, d;
  if (!Pixel(x1, a) || !Pixel(y1, b) || !Pixel(x2, c) || !Pixel(y2, d)) return;
  imaging::RecorrerLineaRecortada(a, b, c, d, ancho_, alto_, [&](int64_t x, int64_t y) {
    pixeles_[static_cast<size_t>(y) * static_cast<size_t>(ancho_) + static_cast<size_t>(x)] = color;
  });
  ++version_;
}

void Lienzo::Circulo(double x, double y, double r, int32_t color) {
  int64_t cx, cy, R;
  if (!Pixel(x, cx) || !Pixel(y, cy) || !Radio(r, R)) return;
  const bool relleno = estiloRelleno == 0;
  auto pintar = [&](int64_t fila, int64_t x0, int64_t x1, int32_t c) {
    x0 = std::max<int64_t>(x0, 0);
    x1 = std::min<int64_t>(x1, ancho_ - 1);
    int32_t* p = pixeles_.data() + static_cast<size_t>(fila) * static_cast<size_t>(ancho_);
    for (int64_t i = x0; i <= x1; ++i) p[i] = c;
  };
  RecorrerDisco(cx, cy, R, alto_, [&](int64_t fila, int64_t x0, int64_t x1, int64_t i0, int64_t i1) {
    if (i0 > i1) {
      pintar(fila, x0, x1, color);
      return;
    }
    pintar(fila, x0, i0 - 1, color);
    pintar(fila, i1 + 1, x1, color);
    if (relleno) pintar(fila, i0, i1, colorRelleno);
  });
  ++version_;
}

void Lienzo::Arco(double x, double y, double r, int32_t color, double inicio, double fin) {
  int64_t cx, cy, R;
  if (!Pixel(x, cx) || !Pixel(y, cy) || !Radio(r, R)) return;
  if (!std::isfinite(inicio) || !std::isfinite(fin)) return;
  constexpr double kVuelta = 2.0 * std::numbers::pi;
  auto normalizar = [&](double a) {
    a = std::fmod(a, kVuelta);
    return a < 0.0 ? a + kVuelta : a;
  };
  const double desde = normalizar(inicio);
  double barrido = normalizar(fin - inicio);
  if (barrido == 0.0 && std::fabs(fin - inicio) >= kVuelta) barrido = kVuelta;  // whole turns
  // A pixel belongs to the arc when its direction from the centre lies within the sweep; half a
  // pixel of angle of slack keeps the arc's ends on the pixels that their angles name.
  const double holgura = R > 0 ? 0.5 / static_cast<double>(R) : kVuelta;
  auto visitar = [&](int64_t fila, int64_t px) {
    if (px < 0 || px >= ancho_) return;
    const double a =
        normalizar(std::atan2(static_cast<double>(fila - cy), static_cast<double>(px - cx)) - desde);
    if (a <= barrido + holgura || a >= kVuelta - holgura) {
      pixeles_[static_cast<size_t>(fila) * static_cast<size_t>(ancho_) + static_cast<size_t>(px)] = color;
    }
  };
  RecorrerDisco(cx, cy, R, alto_, [&](int64_t fila, int64_t x0, int64_t x1, int64_t i0, int64_t i1) {
    if (i0 > i1) {
      for (int64_t i = std::max<int64_t>(x0, 0); i <= std::min<int64_t>(x1, ancho_ - 1); ++i)
        visitar(fila, i);
      return;
    }
    for (int64_t i = std::max<int64_t>(x0, 0); i <= std::min<int64_t>(i0 - 1, ancho_ - 1); ++i)
      visitar(fila, i);
    for (int64_t i = std::max<int64_t>(i1 + 1, 0); i <= std::min<int64_t>(x1, ancho_ - 1); ++i)
      visitar(fila, i);
  });
  ++version_;
}

bool Lienzo::GuardarPng(const std::string& fichero) const {
  imaging::Imagen img;
  img.ancho = ancho_;
  img.alto = alto_;
  img.rgb.resize(pixeles_.size() * 3);
  for (size_t i = 0; i < pixeles_.size(); ++i) {
    const auto c = static_cast<uint32_t>(pixeles_[i]);
    img.rgb[3 * i] = static_cast<char>(c & 0xFF);
    img.rgb[3 * i + 1] = static_cast<char>((c >> 8) & 0xFF);
    img.rgb[3 * i + 2] = static_cast<char>((c >> 16) & 0xFF);
  }
  return imaging::GuardarPng(fichero, img);
}

}  // namespace trazea
