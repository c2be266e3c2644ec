// The bitmap reader on any bytes: it refuses or decodes, and whatever it decodes writes back and
// reads again to the same image.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <imaging/imaging.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t n) {
  const std::string entrada(reinterpret_cast<const char*>(datos), n);
  imaging::Imagen imagen;
  std::string error;
  if (!imaging::LeerBmp(entrada, &imagen, &error)) return 0;
  if (imagen.ancho <= 0 || imagen.alto <= 0 ||
      imagen.rgb.size() != static_cast<size_t>(imagen.ancho) * static_cast<size_t>(imagen.alto) * 3)
    std::abort();
  imaging::Imagen otra;
  if (!imaging::LeerBmp(imaging::EscribirBmp(imagen), &otra, &error)) std::abort();
  if (otra.ancho != imagen.ancho || otra.alto != imagen.alto || otra.rgb != imagen.rgb) std::abort();
  return 0;
}
