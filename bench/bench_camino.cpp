// From a map description file to the spline, as the example host runs it, on each bundled map at
// its own size and at 640 x 480: the map view opens and saves the map, then the planner builds the
// roadmap, finds the shortest route, cuts its corners, draws the turns and fits the clear spline.
// Each phase's mean milliseconds are counters; "de_50ms" is the whole chain over 50 ms (the target
// is below 1 at 640 x 480).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include <imaging/imaging.h>
#include <rovimo/rovimo.h>
#include <trazea/trazea.h>

namespace {

struct Caso {
  const char* mapa;  // folder and description file under maps/
  int ancho, alto;   // pixels
  double mmPorPixel;
  double metaX, metaY;  // world mm
  int16_t nodos;
};

// The builders' lists hold 1001 edges: the small open room takes fewer nodes.
const Caso kCasos[] = {
    {"sala/sala.txt", 300, 200, 20, 5200, 3200, 150},
    {"sala/sala.txt", 640, 480, 9.375, 5200, 3200, 150},
    {"oficina/oficina.txt", 400, 300, 40, 14600, 10800, 400},
    {"oficina/oficina.txt", 640, 480, 25, 14600, 10800, 400},
    {"pasillo/pasillo.txt", 500, 300, 40, 19000, 2500, 400},
    {"pasillo/pasillo.txt", 640, 480, 31.25, 19000, 2500, 400},
    {"nave/nave.txt", 500, 375, 40, 18000, 13000, 400},
    {"nave/nave.txt", 640, 480, 31.25, 18000, 13000, 400},
};

using Reloj = std::chrono::steady_clock;
double Ms(Reloj::time_point a, Reloj::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

void BM_MapaASpline(benchmark::State& state) {
  const Caso& c = kCasos[state.range(0)];
  const std::string descripcion = std::string(RUTA_MAPAS) + "/" + c.mapa;
  const std::string prefijo = std::filesystem::path(descripcion).parent_path().string() + "/";
  const std::string guardado =
      (std::filesystem::temp_directory_path() / ("bench_camino_" + std::to_string(state.range(0)) + ".bmp"))
          .string();
  trazea::PermitirPantalla(false);
  trazea::InstalarManejadorMensajes([](const std::string&) {});
  int32_t app = 0, sys = 0;
  InicializarSystemaMIL(&app, &sys);
  double fases[5] = {};  // open and save, roadmap, search, corners and turns, spline
  bool bien = true;
  for (auto _ : state) {
    trazea::FijarSemilla(20261224);
    const auto t0 = Reloj::now();
    int alto = c.alto, ancho = c.ancho;
    int32_t display = 0, buffer = 0;
    double x = 0, y = 0, rumbo = 0;
    AbrirMapaMIL(nullptr, descripcion.c_str(), prefijo.c_str(), &alto, &ancho, c.mmPorPixel, &x, &y, &rumbo,
                 sys, &display, &buffer);
    SalvarMapaMIL(guardado.c_str());
    double ix = 0, iy = 0, mx = 0, my = 0;
    TransfMundoDispositivo(x, y, &ix, &iy);
    TransfMundoDispositivo(c.metaX, c.metaY, &mx, &my);
    CerrarMapaMIL(display);
    const auto t1 = Reloj::now();

    trazea::Velmor p;
    trazea::Matriu v7, tree7, dist7, cami, cortes;
    const int32_t n = c.nodos;
    v7.mat.Dimensionar(0, n + 1, 0, 2);
    tree7.mat.Dimensionar(0, n + 1, 0, 12);
    dist7.mat.Dimensionar(0, n, 0, n);
    cami.mat.Dimensionar(0, 2, 0, n + 1);
    std::string fichero = guardado;
    double escala = 1.0 / c.mmPorPixel, radio = 400;
    int16_t ample = static_cast<int16_t>(c.ancho), alt = static_cast<int16_t>(c.alto), nodos = c.nodos,
            dmax = 3000, dmin = 0, vecinos = 3, grado = 6;
    float rad = 400;
    bool replanif = false, ver = false;
    trazea::Zona zona;
    p.RoadMap(fichero, v7, tree7, dist7, escala, ample, alt, rad, nodos, dmax, dmin, vecinos, grado, ix, iy,
              mx, my, app, sys, replanif, zona, ver);
    const auto t2 = Reloj::now();
    int32_t meta = 2, inicio = 1;
    trazea::Variante longitud;
    bien = bien && p.RutaMasCorta(meta, inicio, cami, tree7, dist7, v7, longitud) != 0;
    const auto t3 = Reloj::now();
    p.smooth(cami, v7, cortes, escala, radio);
    p.RadiGir(cami, v7);
    const auto t4 = Reloj::now();
    trazea::Arreglo2D<double> muestras;
    const int16_t ultima = p.SplinesLibre(cami, v7, muestras, fichero, app, sys, radio, escala);
    bien = bien && ultima > 0;
    benchmark::DoNotOptimize(muestras(0, 0));
    const auto t5 = Reloj::now();
    const double t[5] = {Ms(t0, t1), Ms(t1, t2), Ms(t2, t3), Ms(t3, t4), Ms(t4, t5)};
    for (int i = 0; i < 5; ++i) fases[i] += t[i];
  }
  CerrarSystemaMIL(app, sys, 0);
  std::filesystem::remove(guardado);
  if (!bien) state.SkipWithError("no spline on this map");
  const double k = static_cast<double>(state.iterations());
  const char* nombres[5] = {"abrir_ms", "roadmap_ms", "ruta_ms", "forma_ms", "spline_ms"};
  double total = 0;
  for (int i = 0; i < 5; ++i) {
    state.counters[nombres[i]] = fases[i] / k;
    total += fases[i] / k;
  }
  state.counters["de_50ms"] = total / 50.0;
  state.SetLabel(std::string(c.mapa) + " " + std::to_string(c.ancho) + "x" + std::to_string(c.alto));
}
BENCHMARK(BM_MapaASpline)
    ->DenseRange(0, static_cast<int>(std::size(kCasos)) - 1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
