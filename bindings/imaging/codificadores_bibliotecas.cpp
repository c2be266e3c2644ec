// PNG and TIFF writers over libpng and libtiff (the Linux build).
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "bindings/imaging/fichero.h"
#include "bindings/imaging/registro.h"
#include <imaging/imaging.h>

namespace imaging {

bool GuardarPng(const std::string& fichero, const Imagen& imagen) {
  if (!interno::ImagenValida(imagen)) return false;
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(imagen.ancho);
  png.height = static_cast<png_uint_32>(imagen.alto);
  png.format = PNG_FORMAT_RGB;
  const int ok = png_image_write_to_file(&png, fichero.c_str(), 0, imagen.rgb.data(), 0, nullptr);
  if (!ok) interno::Avisar("GuardarPng", fichero + ": " + png.message);
  png_image_free(&png);
  return ok != 0;
}

namespace {

// A TIFF written into a string: libtiff's client procedures over a growing buffer.
struct Memoria {
  std::string datos;
  uint64_t pos = 0;
};

tmsize_t LeerMemoria(thandle_t h, void* destino, tmsize_t n) {
  Memoria& m = *static_cast<Memoria*>(h);
  if (n <= 0 || m.pos >= m.datos.size()) return 0;
  const size_t k = std::min(static_cast<size_t>(n), m.datos.size() - static_cast<size_t>(m.pos));
  std::memcpy(destino, m.datos.data() + m.pos, k);
  m.pos += k;
  return static_cast<tmsize_t>(k);
}
tmsize_t EscribirMemoria(thandle_t h, void* origen, tmsize_t n) {
  Memoria& m = *static_cast<Memoria*>(h);
  if (n <= 0) return 0;
  const size_t fin = static_cast<size_t>(m.pos) + static_cast<size_t>(n);
  if (fin > m.datos.size()) m.datos.resize(fin);
  std::memcpy(m.datos.data() + m.pos, origen, static_cast<size_t>(n));
  m.pos = fin;
  return n;
}
toff_t BuscarMemoria(thandle_t h, toff_t desplazamiento, int desde) {
  Memoria& m = *static_cast<Memoria*>(h);
  const uint64_t base = desde == SEEK_CUR ? m.pos : desde == SEEK_END ? m.datos.size() : 0;
  m.pos = base + desplazamiento;
  return m.pos;
}
int CerrarMemoria(thandle_t) {
  return 0;
}
toff_t TamanoMemoria(thandle_t h) {
  return static_cast<Memoria*>(h)->datos.size();
}
int MapearMemoria(thandle_t, void**, toff_t*) {
  return 0;
}
void DesmapearMemoria(thandle_t, void*, toff_t) {}

}  // namespace

std::string EscribirTiff(const Imagen& imagen) {
  if (!interno::ImagenValida(imagen)) return {};
  Memoria m;
  TIFF* t = TIFFClientOpen("memoria", "w", &m, LeerMemoria, EscribirMemoria, BuscarMemoria, CerrarMemoria,
                           TamanoMemoria, MapearMemoria, DesmapearMemoria);
  if (t == nullptr) return {};
  const uint32_t ancho = static_cast<uint32_t>(imagen.ancho), alto = static_cast<uint32_t>(imagen.alto);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, ancho);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, alto);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
  bool ok = true;
  std::string fila;
  for (uint32_t y = 0; y < alto && ok; ++y) {
    // libtiff takes a writable row pointer; hand it a copy.
    fila.assign(imagen.rgb, static_cast<size_t>(y) * ancho * 3, static_cast<size_t>(ancho) * 3);
    ok = TIFFWriteScanline(t, fila.data(), y, 0) == 1;
  }
  TIFFClose(t);
  return ok ? std::move(m.datos) : std::string{};
}

}  // namespace imaging
