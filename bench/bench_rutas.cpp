// Routes the robot can drive.
//
// RutaMasCorta against backtracking on roadmaps of 200, 1000 and 5000 nodes that RoadMap builds on
// an empty square map (start and goal in opposite corners). backtracking runs with the example host's limits
// (200 routes, 20,000,000 iterations a route, 2 s). Counters: length (pixels, as the recorder measures it),
// nodes (of the route) and, for backtracking, vs_shortest (its length over the shortest one's).
//
// SplinesLibre against Splines on the bundled map, on the example host's shortest route after
// corner cutting (SplinesLibre loads the map, tests every chord and refits). Counter: samples.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "planner/interno.h"
#include "tests/comun/mapas_ascii.h"
#include <trazea/trazea.h>

namespace {

struct Grafo {
  trazea::Matriu arbre, distan, Nod;
  int32_t nodos = 0;
};

// A roadmap built by RoadMap on a white square holding about 12 nodes per 100 × 100 pixels, with
// the example host's connection counts; start and goal in opposite corners.
const Grafo& Roadmap(int16_t nodos) {
  static std::map<int32_t, Grafo> hechos;
  auto it = hechos.find(nodos);
  if (it != hechos.end()) return it->second;
  const auto lado = static_cast<int16_t>(std::sqrt(nodos / 12.0) * 100.0);
  std::string fichero = fixture::Escribir(fixture::ImagenLlena(lado, lado, 255, 255, 255),
                                          "rutas-" + std::to_string(nodos) + ".bmp");
  Grafo r;
  r.nodos = nodos;
  const int16_t vecinos = 3, grado = 6;
  r.Nod.mat.Dimensionar(0, nodos + 1, 0, 2);
  r.arbre.mat.Dimensionar(0, nodos + 1, 0, std::max<int32_t>(grado, vecinos + 1) + 3);
  r.distan.mat.Dimensionar(0, nodos, 0, nodos);
  double escala = 1.0, ix = 2, iy = 2, gx = lado - 3, gy = lado - 3;
  int16_t ample = lado, alt = lado, dmax = 60, dmin = 0, kvehins = vecinos, conmax = grado;
  float rad = 2.0f;
  int32_t app = 0, sys = M_DEFAULT;
  bool replanif = false, visualizar = false;
  trazea::Zona zona;
  trazea::FijarSemilla(6);
  trazea::FijarCapacidadListas(4 * nodos);
  trazea::Velmor obj;
  obj.RoadMap(fichero, r.Nod, r.arbre, r.distan, escala, ample, alt, rad, nodos, dmax, dmin, kvehins, conmax,
              ix, iy, gx, gy, app, sys, replanif, zona, visualizar);
  obj.DesalocatarMIL();
  trazea::FijarCapacidadListas(1001);
  trazea::QuitarSemilla();
  return hechos.emplace(nodos, std::move(r)).first->second;
}

void Preparar() {
  trazea::PermitirPantalla(false);
  trazea::InstalarManejadorMensajes([](const std::string&) {});
  trazea::Ventana().Ocultar();
}

float LongitudCorta(const Grafo& plantilla) {
  Grafo g = plantilla;
  trazea::Matriu cami;
  cami.mat.Dimensionar(0, 2, 0, g.nodos + 1);
  int32_t gx = 2, sx = 1;
  trazea::Variante minlong;
  trazea::Velmor obj;
  if (obj.RutaMasCorta(gx, sx, cami, g.arbre, g.distan, g.Nod, minlong) == 0) return -1.0f;
  return std::get<float>(minlong);
}

void BM_RutaMasCorta(benchmark::State& state) {
  Preparar();
  const Grafo& plantilla = Roadmap(static_cast<int16_t>(state.range(0)));
  trazea::Velmor obj;
  trazea::Matriu cami;
  cami.mat.Dimensionar(0, 2, 0, plantilla.nodos + 1);
  Grafo g = plantilla;
  trazea::Variante minlong;
  int16_t hay = 0;
  for (auto _ : state) {
    int32_t gx = 2, sx = 1;
    hay = obj.RutaMasCorta(gx, sx, cami, g.arbre, g.distan, g.Nod, minlong);
    benchmark::DoNotOptimize(hay);
  }
  if (hay == 0) state.SkipWithError("no route");
  state.counters["length"] = hay != 0 ? std::get<float>(minlong) : -1.0;
  state.counters["nodes"] = cami.n2;
  trazea::InstalarManejadorMensajes(nullptr);
}
BENCHMARK(BM_RutaMasCorta)->Arg(200)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_Backtracking(benchmark::State& state) {
  Preparar();
  const Grafo& plantilla = Roadmap(static_cast<int16_t>(state.range(0)));
  trazea::Velmor obj;
  trazea::Matriu cami;
  trazea::Variante minlong;
  int16_t hay = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Grafo g = plantilla;  // the search leaves its counters in column 0
    cami.mat.Dimensionar(0, 2, 0, g.nodos + 1);
    state.ResumeTiming();
    int32_t gx = 2, sx = 1, iteraciones = 20'000'000, tiempo = 2000;
    double caminos = 200;
    hay = obj.backtracking(gx, sx, cami, g.arbre, g.distan, g.Nod, minlong, caminos, iteraciones, tiempo);
  }
  if (hay == 0) state.SkipWithError("no route");
  const double longitud = hay != 0 ? std::get<float>(minlong) : -1.0;
  state.counters["length"] = longitud;
  state.counters["nodes"] = cami.n2;
  state.counters["vs_shortest"] = longitud / LongitudCorta(plantilla);
  trazea::InstalarManejadorMensajes(nullptr);
}
BENCHMARK(BM_Backtracking)->Arg(200)->Arg(1000)->Arg(5000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The example host's plan on the bundled map up to corner cutting: roadmap, shortest route,
// smooth.
struct Plano {
  trazea::Matriu v7, tree7, dist7, cami;
  std::string fichero = TRAZEA_MAPA_PLANTA;
  int32_t app = 0, sys = M_DEFAULT;
  double escala = 1.0 / 40.0, radio = 400.0;
  Plano() {
    trazea::FijarSemilla(20261224);
    int16_t vmax = 200, ample = 400, alt = 300, dmax = 3000, dmin = 0, vecinos = 2, grado = 4;
    v7.mat.Dimensionar(0, vmax + 1, 0, 2);
    tree7.mat.Dimensionar(0, vmax + 1, 0, 7);
    dist7.mat.Dimensionar(0, vmax, 0, vmax);
    cami.mat.Dimensionar(0, 2, 0, vmax + 1);
    float rad = static_cast<float>(radio);
    bool replanif = false, visualizar = false;
    trazea::Zona zona;
    double ix = 40, iy = 260, dx = 360, dy = 40;
    trazea::Velmor obj;
    obj.RoadMap(fichero, v7, tree7, dist7, escala, ample, alt, rad, vmax, dmax, dmin, vecinos, grado, ix, iy,
                dx, dy, app, sys, replanif, zona, visualizar);
    int32_t gx = 2, sx = 1;
    trazea::Variante minlong;
    obj.RutaMasCorta(gx, sx, cami, tree7, dist7, v7, minlong);
    trazea::Matriu resultado;
    obj.smooth(cami, v7, resultado, escala, radio);
    trazea::QuitarSemilla();
  }
};

void BM_Splines(benchmark::State& state) {
  Preparar();
  Plano p;
  trazea::Velmor obj;
  trazea::Arreglo2D<double> muestras;
  int16_t ultima = 0;
  for (auto _ : state) ultima = obj.Splines(p.cami, p.v7, muestras);
  state.counters["samples"] = ultima + 1;
  trazea::InstalarManejadorMensajes(nullptr);
}
BENCHMARK(BM_Splines)->Unit(benchmark::kMicrosecond);

void BM_SplinesLibre(benchmark::State& state) {
  Preparar();
  Plano p;
  trazea::Velmor obj;
  trazea::Arreglo2D<double> muestras;
  int16_t ultima = 0;
  for (auto _ : state) {
    ultima = obj.SplinesLibre(p.cami, p.v7, muestras, p.fichero, p.app, p.sys, p.radio, p.escala);
  }
  if (ultima < 0) state.SkipWithError("a leg is blocked");
  state.counters["samples"] = ultima + 1;
  trazea::InstalarManejadorMensajes(nullptr);
}
BENCHMARK(BM_SplinesLibre)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
