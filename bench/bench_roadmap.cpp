// The roadmap builder and the route search at sizes a host plans at.
//
// RoadMap: 640x480 and 2000x2000 maps with scattered rectangular obstacles, 500 and 2000 nodes,
// the list capacity raised. Counters: edges, tests (segment tests made), tests_per_s (over the
// whole build), recta_per_s (over the time inside Recta) and recta_share, the part of the build
// spent in Recta. The share comes from a build that runs the same blocks with a clock around
// each segment test, with the same seed; it must give the same roadmap, and its own time is
// reported as instr_ms.
//
// backtracking: a random roadmap of 5000 nodes whose goal cannot be reached, stopped by the
// iteration limit, the window hidden and the timer armed (as a search with a time limit runs).
// Counters: iter_per_s, ns_iter, ns_pump (the pump alone, the same timer armed, measured in the
// same run) and pump_share = ns_pump / ns_iter; and the overshoot of a 20 ms time limit.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "planner/constructor.h"
#include "planner/interno.h"
#include "tests/comun/mapas_ascii.h"
#include <trazea/trazea.h>

namespace {

using Reloj = std::chrono::steady_clock;

double Segundos(Reloj::duration d) {
  return std::chrono::duration<double>(d).count();
}

const std::string& MapaDe(int ancho, int alto) {
  static std::map<std::pair<int, int>, std::string> mapas;
  auto it = mapas.find({ancho, alto});
  if (it == mapas.end()) {
    imaging::Imagen img = fixture::ImagenLlena(ancho, alto, 255, 255, 255);
    std::mt19937 g(7);
    const int bloques = ancho * alto / 12000;
    for (int b = 0; b < bloques; ++b) {
      const int w = 4 + static_cast<int>(g() % 40), h = 4 + static_cast<int>(g() % 40);
      const int x0 = static_cast<int>(g() % static_cast<unsigned>(ancho - w));
      const int y0 = static_cast<int>(g() % static_cast<unsigned>(alto - h));
      for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) fixture::PonerPixel(img, x, y, 0, 0, 0);
    }
    const std::string nombre = "bench-rm-" + std::to_string(ancho) + "x" + std::to_string(alto) + ".bmp";
    it = mapas.emplace(std::make_pair(ancho, alto), fixture::Escribir(img, nombre)).first;
  }
  return it->second;
}

struct Caso {
  std::string fichero;
  double Escala = 1.0;
  int16_t ample7, alt7;
  float rad7 = 4.0f;
  int16_t vmax, dismax7, dismin = 0, kvehins = 4, conmax = 8;
  double px, py, gx, gy;
  bool replanif = false;
  trazea::Zona zona;
  bool Visualizar = false;
  int32_t App = 0, Sys = M_DEFAULT;
};

Caso CasoDe(int ancho, int alto, int nodos) {
  Caso c;
  c.fichero = MapaDe(ancho, alto);
  c.ample7 = static_cast<int16_t>(ancho);
  c.alt7 = static_cast<int16_t>(alto);
  c.vmax = static_cast<int16_t>(nodos);
  // About a dozen nodes inside the distance window on average.
  c.dismax7 = static_cast<int16_t>(std::sqrt(12.0 * ancho * alto / (3.14159 * nodos)));
  c.px = 2;
  c.py = 2;
  c.gx = ancho - 3;
  c.gy = alto - 3;
  return c;
}

struct Matrices {
  trazea::Matriu v7, tree7, dist7;
  explicit Matrices(const Caso& c) {
    v7.mat.Dimensionar(0, c.vmax + 1, 0, 2);
    tree7.mat.Dimensionar(0, c.vmax + 1, 0, std::max<int32_t>(c.conmax, c.kvehins + 1) + 1);
    dist7.mat.Dimensionar(0, c.vmax, 0, c.vmax);
  }
};

int Aristas(const Matrices& m, int vmax) {
  int s = 0;
  for (int v = 1; v <= vmax; ++v) s += m.tree7.mat(v, 1);
  return s / 2;
}

// The builder's own steps with a clock around each segment test.
struct Instrumentado {
  int64_t pruebas = 0;
  double segundosRecta = 0.0;
};
Instrumentado ConstruirInstrumentado(trazea::Velmor& obj, const Caso& c, Matrices& m) {
  using namespace trazea;
  Instrumentado r;
  ListasConstructor listas;
  AbrirConstruccion(c.fichero, c.ample7, c.alt7, c.App, c.Sys, c.Visualizar);
  const double radio = (c.ample7 + c.alt7) / 400.0;
  DibujarExtremos(c.px, c.py, c.gx, c.gy, radio, RellenoExtremos::Transparente);
  GuardarExtremos(m.v7, c.px, c.py, c.gx, c.gy);
  BombearEventos();
  ParametrosMuestreo muestreo{static_cast<double>(c.ample7), static_cast<double>(c.alt7), &c.zona};
  FiltroCandidatos filtro;
  filtro.conmax = c.conmax;
  filtro.dmax = c.dismax7 * c.Escala;
  filtro.dmin = c.dismin * c.Escala;
  for (int32_t i = 3; i <= c.vmax; ++i) {
    BombearEventos();
    double x = 0, y = 0;
    MuestrearPunto(muestreo, x, y);
    filtro.hasta = i - 1;
    const int32_t n = RecogerCandidatos(listas, m.v7, m.tree7, x, y, filtro);
    OrdenarCandidatos(listas, n);
    int32_t hechas = 0;
    for (int32_t f = 1; f <= n && hechas <= c.kvehins; ++f) {
      const int32_t cand = listas.Candidatos(f, 0);
      double ax = x, ay = y, bx = m.v7.mat(cand, 0), by = m.v7.mat(cand, 1);
      double rad = c.rad7, escala = c.Escala, vacio = 0, aux = 0;
      bool obst = false, replan = false;
      const auto t0 = Reloj::now();
      obj.Recta(ax, ay, bx, by, rad, obst, replan, vacio, aux, escala);
      r.segundosRecta += Segundos(Reloj::now() - t0);
      ++r.pruebas;
      if (!obst) {
        HacerArista(listas, cand, i, listas.Candidatos(f, 1), x, y, m.v7, m.tree7, m.dist7);
        ++hechas;
      }
    }
    GuardarNodo(m.v7, i, x, y);
  }
  return r;
}

void BM_RoadMap(benchmark::State& state) {
  trazea::PermitirPantalla(false);
  trazea::FijarCapacidadListas(20000);
  Caso c = CasoDe(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                  static_cast<int>(state.range(2)));
  trazea::Velmor obj;
  int aristas = 0;
  for (auto _ : state) {
    trazea::FijarSemilla(11);
    Matrices m(c);
    obj.RoadMap(c.fichero, m.v7, m.tree7, m.dist7, c.Escala, c.ample7, c.alt7, c.rad7, c.vmax, c.dismax7,
                c.dismin, c.kvehins, c.conmax, c.px, c.py, c.gx, c.gy, c.App, c.Sys, c.replanif, c.zona,
                c.Visualizar);
    aristas = Aristas(m, c.vmax);
  }

  // Same seed, same blocks, each segment test timed.
  trazea::FijarSemilla(11);
  Matrices m(c);
  const auto t0 = Reloj::now();
  const Instrumentado ins = ConstruirInstrumentado(obj, c, m);
  const double total = Segundos(Reloj::now() - t0);
  if (Aristas(m, c.vmax) != aristas) state.SkipWithError("the timed build made another roadmap");
  state.counters["edges"] = aristas;
  state.counters["tests"] = static_cast<double>(ins.pruebas);
  state.counters["tests_per_s"] = static_cast<double>(ins.pruebas) / total;
  state.counters["recta_share"] = ins.segundosRecta / total;
  state.counters["recta_per_s"] = static_cast<double>(ins.pruebas) / ins.segundosRecta;
  state.counters["instr_ms"] = total * 1e3;
  trazea::QuitarSemilla();
  trazea::FijarCapacidadListas(1001);
}
BENCHMARK(BM_RoadMap)
    ->Args({640, 480, 500})
    ->Args({640, 480, 2000})
    ->Args({2000, 2000, 500})
    ->Args({2000, 2000, 2000})
    ->Unit(benchmark::kMillisecond);

// A random roadmap: node 2 (the goal) has no edges, the others about six each.
struct Grafo {
  trazea::Matriu arbre, distan, Nod;
};
Grafo GrafoAleatorio(int nodos) {
  std::mt19937 g(3);
  std::vector<std::vector<int16_t>> listas(nodos + 1);
  for (int v = 3; v <= nodos; ++v) {
    for (int k = 0; k < 3; ++k) {
      const int w = 1 + static_cast<int>(g() % static_cast<unsigned>(nodos));
      if (w == v || w == 2) continue;
      listas[v].push_back(static_cast<int16_t>(w));
      listas[w].push_back(static_cast<int16_t>(v));
    }
  }
  size_t grado = 0;
  for (const auto& l : listas) grado = std::max(grado, l.size());
  Grafo r;
  r.arbre.mat.Dimensionar(0, nodos, 0, static_cast<int32_t>(grado) + 4);
  r.distan.mat.Dimensionar(0, nodos, 0, nodos);
  r.Nod.mat.Dimensionar(0, nodos, 0, 2);
  for (int v = 1; v <= nodos; ++v) {
    r.arbre.mat(v, 1) = static_cast<int16_t>(listas[v].size());
    for (size_t k = 0; k < listas[v].size(); ++k) r.arbre.mat(v, static_cast<int64_t>(k) + 2) = listas[v][k];
  }
  return r;
}

void BM_Backtracking(benchmark::State& state) {
  trazea::PermitirPantalla(false);
  trazea::InstalarManejadorMensajes([](const std::string&) {});
  trazea::Ventana().Ocultar();
  const int32_t limite = static_cast<int32_t>(state.range(0));
  Grafo plantilla = GrafoAleatorio(5000);
  trazea::Velmor obj;
  double segundos = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    Grafo g = plantilla;
    trazea::Matriu cami;
    cami.mat.Dimensionar(0, 2, 0, 5000);
    state.ResumeTiming();
    int32_t gx = 2, sx = 1, lim = limite, tiempo = 600000;
    double camgener = 100;
    trazea::Variante minlong;
    const auto t0 = Reloj::now();
    benchmark::DoNotOptimize(
        obj.backtracking(gx, sx, cami, g.arbre, g.distan, g.Nod, minlong, camgener, lim, tiempo));
    segundos += Segundos(Reloj::now() - t0);
  }
  const double nsIter =
      segundos * 1e9 / (static_cast<double>(limite) * static_cast<double>(state.iterations()));

  // The pump alone, with the same timer armed and the window hidden.
  trazea::Ventana().temporizador.Habilitar(&obj, 600000);
  constexpr int kBombeos = 20'000'000;
  const auto t0 = Reloj::now();
  for (int i = 0; i < kBombeos; ++i) trazea::BombearEventos();
  const double nsBomba = Segundos(Reloj::now() - t0) * 1e9 / kBombeos;
  trazea::Ventana().temporizador.Deshabilitar();

  // How late a 20 ms time limit stops an endless search.
  Grafo g = plantilla;
  trazea::Matriu cami;
  cami.mat.Dimensionar(0, 2, 0, 5000);
  int32_t gx = 2, sx = 1, lim = 2'000'000'000, tiempo = 20;
  double camgener = 100;
  trazea::Variante minlong;
  const auto t1 = Reloj::now();
  obj.backtracking(gx, sx, cami, g.arbre, g.distan, g.Nod, minlong, camgener, lim, tiempo);
  const double retrasoMs = Segundos(Reloj::now() - t1) * 1e3 - 20.0;

  state.counters["iter_per_s"] = 1e9 / nsIter;
  state.counters["ns_iter"] = nsIter;
  state.counters["ns_pump"] = nsBomba;
  state.counters["pump_share"] = nsBomba / nsIter;
  state.counters["stop_late_ms"] = retrasoMs;
  trazea::InstalarManejadorMensajes(nullptr);
}
BENCHMARK(BM_Backtracking)->Arg(5'000'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
