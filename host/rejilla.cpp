// trazea_rejilla: a map of description files written as an occupancy grid (PGM + YAML), through
// the map view, for the mapping tools and for --mapa.
//
//   trazea_rejilla DESCRIPTION OUT.yaml [WIDTHxHEIGHT [MM_PER_PIXEL]]   (400x300, 40)
//
// The object files are read from the description file's folder; the PGM goes beside the YAML.
#include <cstdio>
#include <filesystem>
#include <string>

#include <rovimo/rovimo.h>

int main(int argc, char** argv) {
  if (argc < 3 || argc > 5) {
    std::fprintf(stderr, "usage: trazea_rejilla DESCRIPTION OUT.yaml [WIDTHxHEIGHT [MM_PER_PIXEL]]\n");
    return 1;
  }
  int ancho = 400, alto = 300;
  double escala = 40.0;
  if (argc >= 4 && std::sscanf(argv[3], "%dx%d", &ancho, &alto) != 2) {
    std::fprintf(stderr, "trazea_rejilla: size \"%s\" is not WIDTHxHEIGHT\n", argv[3]);
    return 1;
  }
  if (argc == 5 && std::sscanf(argv[4], "%lf", &escala) != 1) {
    std::fprintf(stderr, "trazea_rejilla: scale \"%s\" is not a number of mm per pixel\n", argv[4]);
    return 1;
  }
  const std::string prefijo = std::filesystem::path(argv[1]).parent_path().string() + "/";
  int32_t app = 0, sys = 0, display = 0, buffer = 0;
  double x = 0, y = 0, rumbo = 0;
  InicializarSystemaMIL(&app, &sys);
  AbrirMapaMIL(nullptr, argv[1], prefijo.c_str(), &alto, &ancho, escala, &x, &y, &rumbo, sys, &display,
               &buffer);
  const int escrito = buffer != 0 ? SalvarMapaRejilla(argv[2]) : 0;
  CerrarMapaMIL(display);
  CerrarSystemaMIL(app, sys, 0);
  if (escrito != 1) return 2;
  std::printf("%s: %d x %d pixels at %g mm, start pose of the description (%.0f, %.0f) mm heading %.0f deg\n",
              argv[2], ancho, alto, escala, x, y, rumbo);
  return 0;
}
