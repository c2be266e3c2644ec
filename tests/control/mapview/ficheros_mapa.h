// Description and object files written into a folder of the test's own.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/comun/mapas_ascii.h"

namespace fixture {

// Text with " / " standing for line ends, as maps are usually written down.
inline std::string Lineas(const std::string& texto, const std::string& fin = "\n") {
  std::string s;
  for (size_t i = 0; i < texto.size(); ++i) {
    if (texto.compare(i, 3, " / ") == 0) {
      s += fin;
      i += 2;
    } else {
      s += texto[i];
    }
  }
  return s + fin;
}

// A folder under the process's test folder holding the given files (name, contents as Lineas).
inline std::filesystem::path FicherosMapa(const std::string& carpeta,
                                          const std::vector<std::pair<std::string, std::string>>& ficheros,
                                          const std::string& fin = "\n") {
  const auto dir = Carpeta() / carpeta;
  std::filesystem::create_directories(dir);
  for (const auto& [nombre, texto] : ficheros)
    std::ofstream(dir / nombre, std::ios::binary) << Lineas(texto, fin);
  return dir;
}

}  // namespace fixture
