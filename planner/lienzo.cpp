// The canvas `mapa`: packed 0x00BBGGRR pixels, one user unit per image pixel.
#include <cmath>
#include <filesystem>
#include <new>
#include <numbers>
#include <string>

#include "planner/interno.h"
#include <imaging/disco.h>
#include <imaging/linea.h>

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
  imaging::LecturaBmp& lectura = Estado().lecturaBmp;
  Abrir(fichero, lectura);
  if (leida != nullptr) {
    try {
      lectura.Decodificar(leida);
    } catch (const std::bad_alloc&) {
      lectura.Soltar();
      LanzarFalla(7);
    }
  }
  Tomar(lectura);
}

void Lienzo::Abrir(const std::string& fichero, imaging::LecturaBmp& lectura) {
  if (fichero.empty()) LanzarFalla(53);
  std::string error;
  if (!lectura.Abrir(fichero, &error)) {
    // Missing, or there but not readable as a bitmap.
    std::error_code ec;
    if (!std::filesystem::exists(fichero, ec)) LanzarFalla(53);
    LanzarFalla(481);
  }
  // Decided on the headers alone, before the file is read: a picture too large for the image
  // buffers would otherwise be read whole, only for the buffers to refuse it.
  if (!imaging::CabeEnBuffer(lectura.Ancho(), lectura.Alto())) {
    LanzarFalla(7, "Out of memory: a map of " + std::to_string(lectura.Ancho()) + " x " +
                       std::to_string(lectura.Alto()) + " pixels does not fit the image buffers");
  }
  try {
    if (!lectura.Leer(&error)) LanzarFalla(481);
    // Room only: the pixels stay as they are until Tomar, which writes every one of them.
    const size_t n = static_cast<size_t>(lectura.Ancho()) * static_cast<size_t>(lectura.Alto());
    if (pixeles_.capacity() < n) {
      pixeles_.reserve(n);
      imaging::PaginasGrandes(pixeles_.data(), n * sizeof(int32_t));
      imaging::PoblarPaginas(pixeles_.data(), n * sizeof(int32_t));
    }
  } catch (const std::bad_alloc&) {
    lectura.Soltar();  // the file is not kept mapped until the next load
    LanzarFalla(7);
  }
}

void Lienzo::Tomar(imaging::LecturaBmp& lectura) {
  pixeles_.resize(static_cast<size_t>(lectura.Ancho()) * static_cast<size_t>(lectura.Alto()));
  lectura.Empaquetar(pixeles_.data());
  Tomado(lectura);
}

MIL_ID Lienzo::Tomar(imaging::LecturaBmp& lectura, MIL_ID sys) {
  pixeles_.resize(static_cast<size_t>(lectura.Ancho()) * static_cast<size_t>(lectura.Alto()));
  const MIL_ID id = lectura.Volcar(sys, M_ATRIB_MAPA, pixeles_.data(), nullptr);
  Tomado(lectura);
  return id;
}

void Lienzo::Tomado(imaging::LecturaBmp& lectura) {
  ancho_ = lectura.Ancho();
  alto_ = lectura.Alto();
  ++version_;
  lectura.Soltar();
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

// The builder's green edges. A large roadmap draws tens of thousands of them, so they step
// through the picture's memory: one store, one addition and one carry a pixel, where Linea
// computes each pixel's place from its coordinates. The pixels are Linea's (imaging/linea.h).
void Lienzo::LineaDeArista(double x1, double y1, double x2, double y2, int32_t color) {
  int64_t a, b, c, d;
  if (!Pixel(x1, a) || !Pixel(y1, b) || !Pixel(x2, c) || !Pixel(y2, d)) return;
  const imaging::Linea l(a, b, c, d);
  ++version_;
  if (ancho_ <= 0 || alto_ <= 0) return;
  int64_t k0, k1;
  l.RangoRecorte(0, 0, ancho_ - 1, alto_ - 1, k0, k1);
  if (k0 > k1) return;
  if (l.n == 0) {
    pixeles_[static_cast<size_t>(l.y1 * ancho_ + l.x1)] = color;
    return;
  }
  // Step k's minor offset is floor((k·m + floor(n/2)) / n): the remainder of that sum is carried,
  // and each time it passes n the offset moves one pixel.
  const bool mayorX = l.MayorX();
  const auto m = static_cast<uint64_t>(l.Menor()), n = static_cast<uint64_t>(l.n);
  const uint64_t inicio = static_cast<uint64_t>(k0) * m + n / 2;
  const auto desvio = static_cast<int64_t>(inicio / n);
  uint64_t resto = inicio % n;
  const int64_t sx = l.dx < 0 ? -1 : 1, sy = l.dy < 0 ? -1 : 1;
  const int64_t x = l.x1 + sx * (mayorX ? k0 : desvio), y = l.y1 + sy * (mayorX ? desvio : k0);
  const int64_t pasoMayor = mayorX ? sx : sy * ancho_, pasoMenor = mayorX ? sy * ancho_ : sx;
  int32_t* p = pixeles_.data() + y * ancho_ + x;
  for (int64_t k = k0;; ++k) {
    *p = color;
    if (k == k1) break;
    p += pasoMayor;
    resto += m;
    if (resto >= n) {
      resto -= n;
      p += pasoMenor;
    }
  }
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
