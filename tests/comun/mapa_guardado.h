// A bundled map as the example host saves it: opened in the map view from its description and
// saved as a bitmap, with the description's start and a goal given in world units turned into
// pixels. Shared by the planning tests and the planning benchmark; RUTA_MAPAS names the maps folder.
#pragma once

#include <string>

#include <rovimo/rovimo.h>

namespace prueba {

struct MapaGuardado {
  double inicioX = 0, inicioY = 0, metaX = 0, metaY = 0;  // pixels
};

inline MapaGuardado GuardarMapaIncluido(const std::string& carpeta, int ancho, int alto, double mm,
                                        double metaX, double metaY, const std::string& fichero) {
  const std::string prefijo = std::string(RUTA_MAPAS) + "/" + carpeta + "/";
  const std::string descripcion = prefijo + carpeta + ".txt";
  int32_t app = 0, sys = 0, display = 0, buffer = 0;
  InicializarSystemaMIL(&app, &sys);
  int a = alto, w = ancho;
  double x = 0, y = 0, rumbo = 0;
  AbrirMapaMIL(nullptr, descripcion.c_str(), prefijo.c_str(), &a, &w, mm, &x, &y, &rumbo, sys, &display,
               &buffer);
  SalvarMapaMIL(fichero.c_str());
  MapaGuardado m;
  TransfMundoDispositivo(x, y, &m.inicioX, &m.inicioY);
  TransfMundoDispositivo(metaX, metaY, &m.metaX, &m.metaY);
  CerrarMapaMIL(display);
  CerrarSystemaMIL(app, sys, 0);
  return m;
}

}  // namespace prueba
