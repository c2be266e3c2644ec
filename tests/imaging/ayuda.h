// Helpers of the imaging tests: buffers that free themselves and pixel reads.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "tests/comun/errores.h"
#include <imaging/imaging.h>

namespace prueba {

using Rgb = std::array<uint8_t, 3>;

// A colour buffer of the default system, freed at scope end unless freed before through Liberar.
struct Buf {
  MIL_ID id = M_NULL;
  Buf(MIL_INT ancho, MIL_INT alto) { MbufAllocColor(M_DEFAULT, 3, ancho, alto, 8, M_ATRIB_MAPA, &id); }
  ~Buf() {
    if (id != M_NULL) MbufFree(id);
  }
  Buf(const Buf&) = delete;
  Buf& operator=(const Buf&) = delete;
  operator MIL_ID() const { return id; }
  // Frees now and returns the id, which from then on names nothing.
  MIL_ID Liberar() {
    const MIL_ID viejo = id;
    MbufFree(id);
    id = M_NULL;
    return viejo;
  }
};

inline Rgb Pixel(MIL_ID buf, MIL_INT x, MIL_INT y) {
  Rgb p{7, 7, 7};
  MbufGetPixel(buf, x, y, p.data());
  return p;
}

// Every pixel of a buffer, band by band, to compare whole buffers.
inline std::string Volcado(MIL_ID buf) {
  imaging::Vista v;
  if (!imaging::VistaDe(buf, &v)) return "no buffer";
  std::string s;
  for (int b = 0; b < 3; ++b)
    for (int32_t y = 0; y < v.alto; ++y)
      s.append(
          reinterpret_cast<const char*>(v.banda[b] + static_cast<size_t>(y) * static_cast<size_t>(v.paso)),
          static_cast<size_t>(v.ancho));
  return s;
}

}  // namespace prueba
