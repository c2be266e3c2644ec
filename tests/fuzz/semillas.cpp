// Writes the seed inputs of one fuzz target that come from the ordinary tests' fixtures:
//   fuzz_semillas TARGET FOLDER
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/comun/mapas_ascii.h"
#include <imaging/imaging.h>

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

std::string Contenido(const std::filesystem::path& fichero) {
  std::ifstream f(fichero, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// The bundled maps: each description followed by its object files in the order it names them,
// cut by NUL bytes, with no slot taken before.
void SemillasDescripcion(const std::string& carpeta, const std::filesystem::path& mapas) {
  for (const auto& dir : std::filesystem::directory_iterator(mapas)) {
    if (!dir.is_directory()) continue;
    for (const auto& f : std::filesystem::directory_iterator(dir.path())) {
      if (f.path().extension() != ".txt") continue;
      const std::string descripcion = Contenido(f.path());
      std::string semilla(1, '\0');
      semilla += descripcion;
      std::istringstream fichas(descripcion);
      int n = 0;
      fichas >> n;
      std::string nombre;
      for (int i = 0; i < n && fichas >> nombre; ++i) {
        semilla += '\0';
        semilla += Contenido(dir.path() / (nombre + ".dat"));
        std::string pose;  // boundaries carry no pose; the seed need not be exact about it
        if (Contenido(dir.path() / (nombre + ".dat")).find("001") == std::string::npos)
          for (int k = 0; k < 3; ++k) fichas >> pose;
      }
      Escribir(carpeta, dir.path().filename().string(), semilla);
    }
  }
  // A table that is full before the read, and one object too many.
  Escribir(carpeta, "lleno", std::string(1, '\x1e') + "1 a 0 0 0" + '\0' + "a 002 1 1 1");
}

// Relay sessions as the library speaks them, 5-byte frames cut into receives of 5 with a little
// time between: open the port, a command byte and its answer request, close.
void SemillasRelevo(const std::string& carpeta) {
  const std::vector<std::vector<std::string>> sesiones = {
      {"COM2", "S200", "R", "-1", "CERRA", "0007C"},
      {"COM2", "S199", "S1", "S244", "R", "-1", "R", "100", "S204", "R", "-1"},
      {"R", "-1", "S7", "CERRA", "00000"},
  };
  int i = 0;
  for (const auto& tramas : sesiones) {
    std::string semilla;
    for (const std::string& t : tramas) {
      semilla += '\x14';  // five bytes, 10 ms later
      std::string trama = t.substr(0, 5);
      trama.resize(5, '\0');
      semilla += trama;
    }
    Escribir(carpeta, "sesion" + std::to_string(i++), semilla);
  }
}

// The operations over a link that connects at once and answers well: no bytes for the parsers,
// then connect (the port reply "7C"), a pan, a position query and a disconnect.
void SemillasPanTilt(const std::string& carpeta) {
  std::string s(1, '\0');
  const auto agregar = [&](std::initializer_list<int> bytes) {
    for (int b : bytes) s += static_cast<char>(b);
  };
  agregar({0, 0, 1, 1, 1, 3, '7', 'C', 0});  // connect: socket, connect, send, a 3-byte reply
  agregar({2, 10, 1, 1, 1, 2, '0', 0});      // pan right: the command bytes and the answer "0"
  agregar({10, 0, 1, 1, 1, 1, 2, '1', '2', 1, 1, 2, '3', 0});  // pan position
  agregar({1, 0, 1, 1});                                       // disconnect
  Escribir(carpeta, "sesion", s);
  Escribir(carpeta, "direcciones", std::string("\x0f") + "127.000.000.001" + s);
}

// Behaviour files as the README and the robot layer's tests write them.
void SemillasConductas(const std::string& carpeta) {
  Escribir(carpeta, "ejemplo",
           "# name                 behaviour           priority weight interrupted parameters\n"
           "\"Velocidad Constante\"  sfConstantVelocity  1 1 0  300\n"
           "lejos                  sfKeepOff           0 1 0  800 150\n"
           "evita                  sfAvoidCollision    0 1 0  700 300 45 1\n"
           "parar                  sfStop              2 1 1\n"
           "ir                     sfAttendAtPos       0 1 0  2000 -1000  300 100 0 0\n");
  Escribir(carpeta, "metas",
           "cerca sfAttendAtPos 0 1 0 300 0 300 100 0 0\r\n"
           "lejos sfAttendAtPos 0 1 0 0 3000 300 100 0 0\r\n\r\n"
           "parar sfStop 3 1 0\r\n");
  Escribir(carpeta, "sin-cerrar", "\"abierto sfStop 0 1 0\n");
}

// Grid maps: a YAML of each mode and manner, then a NUL byte and a small picture of each format.
void SemillasRejilla(const std::string& carpeta, const std::filesystem::path& mapas) {
  const imaging::Imagen img = fixture::ImagenDeAscii({"#..#.", "##...", "..r1#"});
  const std::string pgm = imaging::EscribirPgm(img);
  std::string png;
  {
    png_image p{};
    p.version = PNG_IMAGE_VERSION;
    p.width = static_cast<png_uint_32>(img.ancho);
    p.height = static_cast<png_uint_32>(img.alto);
    p.format = PNG_FORMAT_RGBA;
    std::string rgba;
    for (size_t i = 0; i < img.rgb.size(); i += 3)
      rgba += img.rgb.substr(i, 3) + static_cast<char>(i % 2 ? 255 : 0);
    png_alloc_size_t n = 0;
    png_image_write_to_memory(&p, nullptr, &n, 0, rgba.data(), 0, nullptr);
    png.resize(n);
    png_image_write_to_memory(&p, png.data(), &n, 0, rgba.data(), 0, nullptr);
    png.resize(n);
  }
  const std::string p2 = "P2\n# grey\n3 2\n65535\n0 30000 65535\n100 200 300\n";
  const std::string fotos[] = {pgm, png, p2, imaging::EscribirBmp(img)};
  const std::string yamls[] = {
      Contenido(mapas / "oficina-rejilla" / "oficina.yaml"),
      "image: m.png\nresolution: 0.025\norigin: [-12.5, 3.25, 0.0]\nnegate: true\noccupied_thresh: 0.9\n"
      "free_thresh: 0.1\nmode: scale\n",
      "{image: \"m p.pgm\", resolution: 1, origin: [0, 0, 0], negate: 0, occupied_thresh: 0.5, free_thresh: "
      "0.5, "
      "mode: raw}\n",
  };
  int i = 0;
  for (const std::string& y : yamls)
    for (const std::string& f : fotos) Escribir(carpeta, "rejilla" + std::to_string(i++), y + '\0' + f);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "use: fuzz_semillas TARGET FOLDER\n");
    return 2;
  }
  const std::string objetivo = argv[1], carpeta = argv[2];
  if (objetivo == "fuzz_bmp") SemillasBmp(carpeta);
  if (objetivo == "fuzz_rejilla") SemillasRejilla(carpeta, TRAZEA_MAPAS);
  if (objetivo == "fuzz_conductas") SemillasConductas(carpeta);
  if (objetivo == "fuzz_relevo") SemillasRelevo(carpeta);
  if (objetivo == "fuzz_pantilt") SemillasPanTilt(carpeta);
  if (objetivo == "fuzz_descripcion") SemillasDescripcion(carpeta, TRAZEA_MAPAS);
  return 0;
}
