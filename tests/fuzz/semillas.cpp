// Writes the seed inputs of one fuzz target that come from the ordinary tests' fixtures:
//   fuzz_semillas TARGET FOLDER
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "imaging.h"
#include "mapas_ascii.h"

namespace {

void Escribir(const std::string& carpeta, const std::string& nombre, const std::string& datos) {
  std::ofstream(carpeta + "/" + nombre, std::ios::binary) << datos;
}

// Small odd-sized maps, so that row padding and both orientations show.
void SemillasBmp(const std::string& carpeta) {
  const std::vector<std::vector<std::string>> mapas = {
      {"#"},
      {"#.r", ".1b"},
      {"#####", "#...#", "#.#.#", "#...#", "#####"},
      {"......#......", "..r...#...b..", "......#......", "1111111111111"},
  };
  int i = 0;
  for (const auto& filas : mapas) {
    const std::string datos = imaging::EscribirBmp(fixture::ImagenDeAscii(filas));
    Escribir(carpeta, "mapa" + std::to_string(i), datos);
    // The same map stored top-down: a negative height.
    std::string invertido = datos;
    int32_t alto = 0;
    for (int b = 0; b < 4; ++b) alto |= int32_t{static_cast<unsigned char>(datos[22 + b])} << (8 * b);
    const uint32_t negativo = static_cast<uint32_t>(-alto);
    for (int b = 0; b < 4; ++b) invertido[22 + b] = static_cast<char>((negativo >> (8 * b)) & 0xFF);
    Escribir(carpeta, "mapa" + std::to_string(i) + "-arriba", invertido);
    ++i;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "use: fuzz_semillas TARGET FOLDER\n");
    return 2;
  }
  const std::string objetivo = argv[1], carpeta = argv[2];
  if (objetivo == "fuzz_bmp") SemillasBmp(carpeta);
  return 0;
}
