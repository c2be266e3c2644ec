// The segment test against the whole-image method (mask drawn on the whole work buffer, seed fill,
// combination, minimum search and clear over the whole image), on a 640x480 and a 2000x2000 map,
// for short and long segments at several angles and radii of 2 to 20 pixels.
//
// Counters per case: tests/s (items_per_second), ns_px = nanoseconds per pixel of swept area
// (2rL + pi r², the pixels that must be looked at), ratio = time of the whole-image method over
// the time of Recta, both measured in this run. The maps are white, so every test scans its
// whole mask. A summary at the end sets the two maps side by side.
//
// The machine may be shared: unless told otherwise, each case runs 5 times, the repetitions of
// all cases interleaved at random so that a busy spell does not fall on one map only, and the
// summary takes the median of each case's repetitions.
//
// By default 24 cases run, each repetition for at least 0.2 s, within a minute: short and long
// segments, three angles, the smallest and largest radius. TRAZEA_RECTA_COMPLETO=1 runs all 144
// (lengths 20, 100, 400; six angles; radii 2, 5, 10, 20), for about five minutes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include "planner/interno.h"
#include "tests/comun/mapas_ascii.h"
#include <trazea/trazea.h>

namespace {

struct Mapa {
  int ancho, alto;
  std::string fichero;
};

const Mapa& MapaDe(int ancho, int alto) {
  static std::map<std::pair<int, int>, Mapa> mapas;
  auto it = mapas.find({ancho, alto});
  if (it == mapas.end()) {
    imaging::Imagen img = fixture::ImagenLlena(ancho, alto, 255, 255, 255);
    // A few obstacles in the corners, away from every benchmarked segment.
    fixture::PonerPixel(img, 0, 0, 0, 0, 0);
    fixture::PonerPixel(img, ancho - 1, alto - 1, 0, 0, 0);
    const std::string nombre = "bench-" + std::to_string(ancho) + "x" + std::to_string(alto) + ".bmp";
    it = mapas.emplace(std::make_pair(ancho, alto), Mapa{ancho, alto, fixture::Escribir(img, nombre)}).first;
  }
  return it->second;
}

void Cargar(const Mapa& m) {
  static std::string cargado;
  if (cargado == m.fichero) return;
  trazea::CargarMapaCompleto(m.fichero, 0, M_DEFAULT);
  cargado = m.fichero;
}

struct Segmento {
  double ax, ay, bx, by, radio;
};

// Centred on the map, length L at `grados` from the x axis (pixel frame), slightly off the
// pixel grid.
Segmento SegmentoDe(const Mapa& m, double L, double grados, double radio) {
  const double a = grados * std::numbers::pi / 180.0;
  const double cx = m.ancho / 2.0 + 0.3, cy = m.alto / 2.0 + 0.2;
  const double hx = std::cos(a) * L / 2.0, hy = std::sin(a) * L / 2.0;
  return {cx - hx, cy - hy, cx + hx, cy + hy, radio};
}

bool Rapido(trazea::Velmor& v, const Segmento& s) {
  double ax = s.ax, ay = s.ay, bx = s.bx, by = s.by, radi = s.radio, escala = 1.0, i = 0, j = 0;
  bool talla = false, replan = false;
  v.Recta(ax, ay, bx, by, radi, talla, replan, i, j, escala);
  return talla;
}

// The whole-image method: outline, seed fill and discs on the work buffer, then combination,
// minimum search and clear over the whole image.
bool ImagenEntera(const Segmento& s) {
  const trazea::EstadoModulo& e = trazea::Estado();
  auto n = [](double v) { return static_cast<MIL_INT>(std::nearbyint(v)); };
  MIL_ID res = M_NULL;
  MimAllocResult(e.SistemaMIL, 2, M_TIPO_EXTREMO, &res);
  MgraColor(M_DEFAULT, 0.0);
  MIL_INT px[4], py[4], sx, sy;
  if (s.ax != s.bx) {
    const double t = 1.570796325 - std::atan((s.by - s.ay) / (s.bx - s.ax));
    const double dx = static_cast<double>(n(s.radio * std::cos(t))),
                 dy = static_cast<double>(n(s.radio * std::sin(t)));
    const double x[4] = {s.ax - dx, s.ax + dx, s.bx - dx, s.bx + dx};
    const double y[4] = {s.ay + dy, s.ay - dy, s.by + dy, s.by - dy};
    for (int i = 0; i < 4; ++i) px[i] = n(x[i]), py[i] = n(y[i]);
    sx = n((s.ax + s.bx) / 2);
  } else {
    const double x[4] = {s.ax - s.radio, s.ax + s.radio, s.bx - s.radio, s.bx + s.radio};
    const double y[4] = {s.ay, s.ay, s.by, s.by};
    for (int i = 0; i < 4; ++i) px[i] = n(x[i]), py[i] = n(y[i]);
    sx = n(s.ax);
  }
  sy = n((s.ay + s.by) / 2);
  MgraLine(M_DEFAULT, e.BufferTrabajo, px[0], py[0], px[1], py[1]);
  MgraLine(M_DEFAULT, e.BufferTrabajo, px[2], py[2], px[3], py[3]);
  MgraLine(M_DEFAULT, e.BufferTrabajo, px[0], py[0], px[2], py[2]);
  MgraLine(M_DEFAULT, e.BufferTrabajo, px[1], py[1], px[3], py[3]);
  MgraFill(M_DEFAULT, e.BufferTrabajo, sx, sy);
  const MIL_INT R = n(s.radio);
  MgraArcFill(M_DEFAULT, e.BufferTrabajo, n(s.ax), n(s.ay), R, R, 0.0, 360.0);
  MgraArcFill(M_DEFAULT, e.BufferTrabajo, n(s.bx), n(s.by), R, R, 0.0, 360.0);
  MimArith(static_cast<double>(e.BufferMapa), static_cast<double>(e.BufferTrabajo), e.BufferTrabajo,
           M_MIN_ARITH);
  MimFindExtreme(e.BufferTrabajo, res, M_MINIMO);
  int32_t valor = -1;
  MimGetResult(res, 0, &valor);
  MbufClear(e.BufferTrabajo, 255.0);
  MimFree(res);
  return valor == 0;
}

double SegundosDesde(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Nanoseconds per call of f, over at least `minimo` calls and about `presupuesto` seconds.
template <class F>
double NsPorLlamada(F&& f, int minimo, double presupuesto) {
  const auto t0 = std::chrono::steady_clock::now();
  int veces = 0;
  while (veces < minimo || SegundosDesde(t0) < presupuesto) {
    benchmark::DoNotOptimize(f());
    ++veces;
  }
  return SegundosDesde(t0) * 1e9 / veces;
}

struct Fila {
  // One per run of the case, the library's short runs that size the iteration count included.
  std::vector<double> nsRapido, nsEntero, segundos;
  double area = 0;
};
// (L, degrees, radius) -> (map width -> figures), for the summary.
std::map<std::tuple<int, int, int>, std::map<int, Fila>> resumen;

// The runs long enough to count: at least half as long as the longest, which leaves out the
// short sizing runs (a handful of cold iterations) and keeps the repetitions.
std::vector<double> Medidas(const Fila& f, const std::vector<double>& v) {
  const double largo = f.segundos.empty() ? 0.0 : *std::max_element(f.segundos.begin(), f.segundos.end());
  std::vector<double> r;
  for (size_t i = 0; i < v.size(); ++i)
    if (f.segundos[i] >= largo / 2) r.push_back(v[i]);
  return r;
}

double Mediana(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void BM_Recta(benchmark::State& state) {
  const int ancho = static_cast<int>(state.range(0)), alto = ancho == 640 ? 480 : 2000;
  const double L = static_cast<double>(state.range(1)), grados = static_cast<double>(state.range(2));
  const double r = static_cast<double>(state.range(3));
  const Mapa& m = MapaDe(ancho, alto);
  trazea::PermitirPantalla(false);
  Cargar(m);
  const Segmento s = SegmentoDe(m, L, grados, r);
  trazea::Velmor v;
  if (Rapido(v, s) || ImagenEntera(s)) {
    state.SkipWithError("the benchmarked segment is blocked");
    return;
  }
  const double nsEntero = NsPorLlamada([&] { return ImagenEntera(s); }, 3, ancho == 640 ? 0.02 : 0.05);

  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(Rapido(v, s));
  const double segundos = SegundosDesde(t0);
  const double nsRapido = segundos * 1e9 / static_cast<double>(state.iterations());

  const double area = 2.0 * r * L + std::numbers::pi * r * r;
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  state.counters["ns_px"] = benchmark::Counter(area * static_cast<double>(state.iterations()),
                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["ratio"] = nsEntero / nsRapido;
  Fila& f = resumen[{static_cast<int>(L), static_cast<int>(grados), static_cast<int>(r)}][ancho];
  f.nsRapido.push_back(nsRapido);
  f.nsEntero.push_back(nsEntero);
  f.segundos.push_back(segundos);
  f.area = area;
}

void Casos(benchmark::internal::Benchmark* b) {
  const char* completo = std::getenv("TRAZEA_RECTA_COMPLETO");
  const bool todos = completo != nullptr && std::string(completo) == "1";
  const std::vector<int> largos = todos ? std::vector{20, 100, 400} : std::vector{20, 400};
  const std::vector<int> angulos = todos ? std::vector{0, 20, 45, 70, 90, 135} : std::vector{0, 45, 70};
  const std::vector<int> radios = todos ? std::vector{2, 5, 10, 20} : std::vector{2, 20};
  for (int ancho : {640, 2000})
    for (int L : largos)
      for (int grados : angulos)
        for (int r : radios) b->Args({ancho, L, grados, r});
}
// The fastest repetition shows the cost with the least interference from other work.
double Minimo(const std::vector<double>& v) {
  return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}
BENCHMARK(BM_Recta)->Apply(Casos)->ArgNames({"map", "L", "deg", "r"})->ComputeStatistics("min", Minimo);

// The pump with no window shown runs once per search iteration.
void BM_BombearEventos(benchmark::State& state) {
  trazea::PermitirPantalla(false);
  trazea::Velmor v;
  trazea::Ventana().temporizador.Habilitar(&v, 1'000'000);
  for (auto _ : state) trazea::BombearEventos();
  trazea::Ventana().temporizador.Deshabilitar();
}
BENCHMARK(BM_BombearEventos);

void ImprimirResumen() {
  std::printf(
      "\nRecta, both maps side by side (medians over repetitions: ns per test; ns per swept pixel; ratio to "
      "the whole-image method)\n");
  std::printf("%5s %4s %3s | %10s %10s %7s | %7s %7s | %9s %9s\n", "L", "deg", "r", "640x480", "2000x2000",
              "diff", "ns/px", "ns/px", "ratio", "ratio");
  double peor = 0, peorDiff = 0;
  for (const auto& [clave, filas] : resumen) {
    auto a = filas.find(640), b = filas.find(2000);
    if (a == filas.end() || b == filas.end()) continue;
    const auto [L, grados, r] = clave;
    const Fila &fa = a->second, &fb = b->second;
    const double nsA = Mediana(Medidas(fa, fa.nsRapido)), nsB = Mediana(Medidas(fb, fb.nsRapido));
    const double diff = (nsB - nsA) / nsA * 100.0;
    const double pxA = nsA / a->second.area, pxB = nsB / b->second.area;
    peor = std::max({peor, pxA, pxB});
    peorDiff = std::max(peorDiff, std::fabs(diff));
    std::printf("%5d %4d %3d | %10.1f %10.1f %6.1f%% | %7.3f %7.3f | %9.0f %9.0f\n", L, grados, r, nsA, nsB,
                diff, pxA, pxB, Mediana(Medidas(fa, fa.nsEntero)) / nsA,
                Mediana(Medidas(fb, fb.nsEntero)) / nsB);
  }
  std::printf("largest ns per swept pixel: %.3f; largest difference between the maps: %.1f%%\n", peor,
              peorDiff);
}

}  // namespace

int main(int argc, char** argv) {
  // Defaults for a shared machine, each overridden by the same flag on the command line.
  std::vector<char*> args(argv, argv + argc);
  std::string defecto[] = {"--benchmark_repetitions=5", "--benchmark_enable_random_interleaving=true",
                           "--benchmark_report_aggregates_only=true", "--benchmark_min_time=0.2"};
  for (std::string& d : defecto) {
    const std::string nombre = d.substr(0, d.find('='));
    const bool dado = std::any_of(args.begin() + 1, args.end(),
                                  [&](const char* a) { return std::string(a).rfind(nombre, 0) == 0; });
    if (!dado) args.insert(args.begin() + 1, d.data());
  }
  argc = static_cast<int>(args.size());
  args.push_back(nullptr);
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ImprimirResumen();
  return 0;
}
