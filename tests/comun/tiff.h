// Reading a recorded TIFF back, for the tests of the writers and of the recordings.
#pragma once

#include <tiffio.h>

#include <string>

#include <imaging/imaging.h>

namespace fixture {

// An 8-bit RGB TIFF through libtiff; an empty picture when it is anything else. `compresion`, when
// given, gets the file's compression.
inline imaging::Imagen LeerTiff(const std::string& ruta, uint16_t* compresion = nullptr) {
  imaging::Imagen img;
  TIFF* t = TIFFOpen(ruta.c_str(), "r");
  if (t == nullptr) return img;
  uint32_t ancho = 0, alto = 0;
  uint16_t muestras = 0, bits = 0, planar = 0, comp = 0;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &ancho);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &alto);
  TIFFGetField(t, TIFFTAG_SAMPLESPERPIXEL, &muestras);
  TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetField(t, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetField(t, TIFFTAG_COMPRESSION, &comp);
  if (compresion != nullptr) *compresion = comp;
  if (muestras == 3 && bits == 8 && planar == PLANARCONFIG_CONTIG) {
    img.ancho = static_cast<int32_t>(ancho);
    img.alto = static_cast<int32_t>(alto);
    img.rgb.resize(static_cast<size_t>(ancho) * alto * 3);
    for (uint32_t y = 0; y < alto; ++y)
      TIFFReadScanline(t, img.rgb.data() + static_cast<size_t>(y) * ancho * 3, y, 0);
  }
  TIFFClose(t);
  return img;
}

}  // namespace fixture
