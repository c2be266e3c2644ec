#include "host/relevo.h"

#include <fstream>

namespace anfitrion {

std::string DireccionAlAzar(std::mt19937& azar) {
  std::uniform_int_distribution<int> parte(1, 254);
  return "127." + std::to_string(parte(azar)) + "." + std::to_string(parte(azar)) + "." +
         std::to_string(parte(azar));
}

bool RelevoEscucha(const std::string& registro) {
  std::ifstream f(registro);
  std::string linea;
  return std::getline(f, linea) && linea.starts_with("listening");
}

}  // namespace anfitrion
