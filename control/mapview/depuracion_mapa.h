#pragma once
#include <cstdio>
#include <string>
namespace rovimo::mapa {
inline void Depurar(const std::string& linea) {
  std::fprintf(stderr, "rovimo: %s\n", linea.c_str());
}
}  // namespace rovimo::mapa
