// Small map fixtures drawn as ASCII art and written as 24-bit bitmaps into a temporary folder.
//   '#' black (obstacle)   '.' white   'r' (200, 0, 0)   '1' (1, 1, 1)   'b' blue (0, 0, 255)
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <imaging/imaging.h>

namespace fixture {

inline imaging::Imagen ImagenDeAscii(const std::vector<std::string>& filas) {
  imaging::Imagen img;
  img.alto = static_cast<int32_t>(filas.size());
  img.ancho = filas.empty() ? 0 : static_cast<int32_t>(filas[0].size());
  img.rgb.assign(static_cast<size_t>(img.ancho) * static_cast<size_t>(img.alto) * 3, '\xff');
  for (int32_t y = 0; y < img.alto; ++y) {
    if (static_cast<int32_t>(filas[y].size()) != img.ancho) throw std::invalid_argument("ragged ASCII map");
    for (int32_t x = 0; x < img.ancho; ++x) {
      unsigned char r = 255, g = 255, b = 255;
      switch (filas[y][x]) {
        case '#':
          r = g = b = 0;
          break;
        case 'r':
          r = 200;
          g = b = 0;
          break;
        case '1':
          r = g = b = 1;
          break;
        case 'b':
          r = g = 0;
          b = 255;
          break;
        default:
          break;
      }
      const size_t i = (static_cast<size_t>(y) * img.ancho + x) * 3;
      img.rgb[i] = static_cast<char>(r);
      img.rgb[i + 1] = static_cast<char>(g);
      img.rgb[i + 2] = static_cast<char>(b);
    }
  }
  return img;
}

inline imaging::Imagen ImagenLlena(int32_t ancho, int32_t alto, unsigned char r, unsigned char g,
                                   unsigned char b) {
  imaging::Imagen img;
  img.ancho = ancho;
  img.alto = alto;
  img.rgb.resize(static_cast<size_t>(ancho) * alto * 3);
  for (size_t i = 0; i < img.rgb.size(); i += 3) {
    img.rgb[i] = static_cast<char>(r);
    img.rgb[i + 1] = static_cast<char>(g);
    img.rgb[i + 2] = static_cast<char>(b);
  }
  return img;
}

inline void PonerPixel(imaging::Imagen& img, int32_t x, int32_t y, unsigned char r, unsigned char g,
                       unsigned char b) {
  const size_t i = (static_cast<size_t>(y) * img.ancho + x) * 3;
  img.rgb[i] = static_cast<char>(r);
  img.rgb[i + 1] = static_cast<char>(g);
  img.rgb[i + 2] = static_cast<char>(b);
}

// A folder of its own for this test process, removed at exit.
inline const std::filesystem::path& Carpeta() {
  static const std::filesystem::path carpeta = [] {
    auto p = std::filesystem::temp_directory_path() / ("trazea-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(p);
    static struct Limpieza {
      std::filesystem::path p;
      ~Limpieza() {
        std::error_code ec;
        std::filesystem::remove_all(p, ec);
      }
    } limpieza{p};
    return p;
  }();
  return carpeta;
}

inline std::string Escribir(const imaging::Imagen& img, const std::string& nombre) {
  const std::string ruta = (Carpeta() / nombre).string();
  if (!imaging::GuardarBmp(ruta, img)) throw std::runtime_error("cannot write fixture " + ruta);
  return ruta;
}

inline std::string EscribirAscii(const std::vector<std::string>& filas, const std::string& nombre) {
  return Escribir(ImagenDeAscii(filas), nombre);
}

// A named pipe in the test folder: opening it for reading blocks until a writer comes.
inline std::string Fifo(const std::string& nombre) {
  const std::string ruta = (Carpeta() / nombre).string();
  if (::mkfifo(ruta.c_str(), 0600) != 0 && errno != EEXIST) throw std::runtime_error("cannot make " + ruta);
  return ruta;
}

inline std::string EscribirBytes(const std::string& bytes, const std::string& nombre) {
  const std::string ruta = (Carpeta() / nombre).string();
  std::ofstream(ruta, std::ios::binary) << bytes;
  return ruta;
}

}  // namespace fixture
