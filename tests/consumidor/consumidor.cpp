// Plans from the lower-left room to the upper-right room of a map and prints the route's length.
//   consumidor map.bmp
#include <algorithm>
#include <cstdio>
#include <string>

#include <imaging/imaging.h>
#include <trazea/trazea.h>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: consumidor map.bmp\n");
    return 1;
  }
  std::string mapa = argv[1];
  MIL_INT ancho = 0, alto = 0;
  if (MbufDiskInquire(mapa.c_str(), M_SIZE_X, &ancho) == 0 ||
      MbufDiskInquire(mapa.c_str(), M_SIZE_Y, &alto) == 0) {
    std::fprintf(stderr, "cannot read the map %s\n", mapa.c_str());
    return 1;
  }
  trazea::FijarSemilla(20261224);
  trazea::PermitirPantalla(false);
  MIL_ID app = 0, sys = 0;
  MappAlloc(M_DEFAULT, &app);
  MsysAlloc("milvga.dll", M_DEFAULT, 0x80000, &sys);

  int16_t nodos = 200, distanciaMax = 3000, distanciaMin = 0, vecinos = 2, gradoMax = 4;
  trazea::Matriu v7, tree7, dist7, cami;
  v7.mat.Dimensionar(0, nodos + 1, 0, 2);
  tree7.mat.Dimensionar(0, nodos + 1, 0, std::max<int32_t>(gradoMax, vecinos + 1) + 3);
  dist7.mat.Dimensionar(0, nodos, 0, nodos);
  cami.mat.Dimensionar(0, 2, 0, nodos + 1);
  double escala = 1.0 / 40.0;  // pixels per mm
  int16_t ample = static_cast<int16_t>(ancho), alt = static_cast<int16_t>(alto);
  float radio = 400.0f;
  double inicioX = 40, inicioY = 260, destinoX = 360, destinoY = 40;
  bool replanif = false, visualizar = false;
  trazea::Zona zona;
  int32_t appId = app, sysId = sys;
  int32_t meta = 2, inicio = 1, limIter = 20000000, limTiempo = 5000;
  double limCaminos = 200;
  trazea::Variante longitud;
  try {
    trazea::Velmor planificador;
    planificador.RoadMap(mapa, v7, tree7, dist7, escala, ample, alt, radio, nodos, distanciaMax, distanciaMin,
                         vecinos, gradoMax, inicioX, inicioY, destinoX, destinoY, appId, sysId, replanif,
                         zona, visualizar);
    if (!planificador.backtracking(meta, inicio, cami, tree7, dist7, v7, longitud, limCaminos, limIter,
                                   limTiempo)) {
      std::printf("no route\n");
      return 2;
    }
    planificador.DesalocatarMIL();
  } catch (const trazea::Falla& f) {
    std::fprintf(stderr, "planner fault %d: %s\n", f.numero(), f.what());
    return 1;
  }
  std::printf("route length %.1f pixels\n", trazea::ValorNumerico(longitud));
  MsysFree(sys);
  MappFree(app);
  return 0;
}
