// The grid map reader on any bytes: the YAML's text up to the first NUL byte, the picture's bytes
// after it. A description it accepts keeps its ranges and writes back to the same fields; a picture
// it accepts is black and white, its counts add up, unknown cells are the only ones the option
// changes, and its PGM reads back to the same map.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <imaging/imaging.h>

namespace {

void Comprobar(bool v) {
  if (!v) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t n) {
  const std::string entrada(reinterpret_cast<const char*>(datos), n);
  const size_t corte = entrada.find('\0');
  const std::string yaml = entrada.substr(0, corte);
  const std::string imagen = corte == std::string::npos ? std::string() : entrada.substr(corte + 1);

  imaging::DescripcionRejilla d;
  std::string error;
  if (imaging::LeerDescripcionRejilla(yaml, &d, &error)) {
    Comprobar(!d.imagen.empty() && d.resolucion > 0 && d.resolucion <= 1e3);
    Comprobar(0 <= d.umbralLibre && d.umbralLibre <= d.umbralOcupado && d.umbralOcupado <= 1);
  } else {
    Comprobar(!error.empty() && error.find('\n') == std::string::npos);
    d = imaging::DescripcionRejilla{};
    d.resolucion = 0.05;
  }

  imaging::MapaRejilla obstaculo, libre;
  if (!imaging::DecodificarRejilla(imagen, d, imaging::Desconocido::Obstaculo, &obstaculo, &error)) {
    Comprobar(!error.empty() && error.find('\n') == std::string::npos);
    return 0;
  }
  Comprobar(imaging::DecodificarRejilla(imagen, d, imaging::Desconocido::Libre, &libre, &error));
  const imaging::Imagen& img = obstaculo.imagen;
  const size_t pixeles = static_cast<size_t>(img.ancho) * static_cast<size_t>(img.alto);
  Comprobar(img.ancho > 0 && img.alto > 0 && img.rgb.size() == pixeles * 3);
  Comprobar(obstaculo.libres + obstaculo.ocupadas + obstaculo.desconocidas + obstaculo.parciales ==
            static_cast<int64_t>(pixeles));
  int64_t blancos = 0, cambiados = 0;
  for (size_t i = 0; i < pixeles; ++i) {
    const char v = img.rgb[3 * i];
    Comprobar((v == 0 || v == '\xff') && img.rgb[3 * i + 1] == v && img.rgb[3 * i + 2] == v);
    blancos += v != 0;
    cambiados += libre.imagen.rgb[3 * i] != v;
  }
  Comprobar(blancos == obstaculo.libres);
  Comprobar(cambiados == obstaculo.desconocidas);

  // What it wrote reads back to the same map, scale and origin.
  imaging::DescripcionRejilla escrita;
  Comprobar(imaging::LeerDescripcionRejilla(
      imaging::EscribirYamlRejilla("m.pgm", obstaculo.mmPorPixel, obstaculo.origenX, obstaculo.origenY),
      &escrita, &error));
  imaging::MapaRejilla otra;
  Comprobar(imaging::DecodificarRejilla(imaging::EscribirPgm(img), escrita, imaging::Desconocido::Obstaculo,
                                        &otra, &error));
  Comprobar(otra.imagen.ancho == img.ancho && otra.imagen.alto == img.alto && otra.imagen.rgb == img.rgb);
  Comprobar(otra.mmPorPixel == obstaculo.mmPorPixel && otra.origenX == obstaculo.origenX &&
            otra.origenY == obstaculo.origenY);
  return 0;
}
