#include "host/guion.h"

#include <fstream>
#include <sstream>

namespace anfitrion {

bool LeerGuion(const std::string& fichero, std::vector<PasoGuion>& pasos, std::string& error) {
  std::ifstream f(fichero);
  if (!f) {
    error = "cannot read the script " + fichero;
    return false;
  }
  pasos.clear();
  std::string linea;
  for (int numero = 1; std::getline(f, linea); ++numero) {
    linea = linea.substr(0, linea.find('#'));
    std::istringstream palabras(linea);
    std::string palabra;
    if (!(palabras >> palabra)) continue;
    auto fallo = [&](const std::string& por) {
      error = fichero + ":" + std::to_string(numero) + ": " + por;
      return false;
    };
    PasoGuion p;
    size_t usado = 0;
    try {
      p.ticks = std::stoi(palabra, &usado);
    } catch (const std::exception&) {
      usado = 0;
    }
    if (usado != palabra.size() || p.ticks < 1) return fallo("a step begins with a tick count of 1 or more");
    while (palabras >> palabra) {
      if (palabra == "arriba")
        p.arriba = true;
      else if (palabra == "abajo")
        p.abajo = true;
      else if (palabra == "izquierda")
        p.izquierda = true;
      else if (palabra == "derecha")
        p.derecha = true;
      else if (palabra == "disparo")
        p.disparo = true;
      else
        return fallo("\"" + palabra + "\" is none of arriba abajo izquierda derecha disparo");
    }
    pasos.push_back(p);
  }
  if (pasos.empty()) {
    error = "the script " + fichero + " has no step";
    return false;
  }
  return true;
}

}  // namespace anfitrion
