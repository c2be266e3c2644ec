// The roadmap builder against a tuned peer, a probabilistic roadmap of the general-purpose
// motion-planning library (Debian's libompl-dev) with the builder's connection rule, in the
// same run.
//
// RoadMap rows: 200, 1000 and 5000 nodes on the bundled 400 × 300 map, a cluttered 400 × 300
// one, 1000 × 1000 and 2000 × 2000 maps of scattered blocks; radius 10 px, edge window 10 to
// 100 px, kvehins 5, conmax 10. The peer: its PRM in the plane over the map's extent, nodes
// sampled as the builder samples them (any pixel that is not black), each new node tried against
// the earlier ones within the window nearest first, joined while it has made at most kvehins
// edges and the other has fewer than conmax, each edge checked on a distance transform of the
// map (clearance above the radius at every pixel step along it). The peer's own map load and
// transform are counted. Both run in turns, after one untimed round, the order alternating from
// one turn to the next, and the medians are compared:
// ratio = peer / ours (the goal is 2 or more). "before" is the same build made from the
// builder's blocks with the plain candidate scan, every end tested and no clearance prefilter
// (the map load as now), and exp is how the time grows with the node count from 200 to 5000.
//
// Recta rows: roadmap-like segments (between free pixels 10 to 100 px apart) at radii 2, 10 and
// 20 px, per test with each prefilter (the clearance map, the grown bitmaps) and without, the
// share of tests each path answered, and each prefilter's build time.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "planner/constructor.h"
#include "planner/dilatado.h"
#include "planner/holgura.h"
#include "planner/interno.h"
#include "tests/comun/mapas_ascii.h"
#include <trazea/trazea.h>

#ifdef TRAZEA_CON_PAR
#include <ompl/base/MotionValidator.h>
#include <ompl/base/ProblemDefinition.h>
#include <ompl/base/SpaceInformation.h>
#include <ompl/base/spaces/RealVectorStateSpace.h>
#include <ompl/geometric/planners/prm/PRM.h>
#include <ompl/util/Console.h>
#include <ompl/util/RandomNumbers.h>
#endif

namespace {

using Reloj = std::chrono::steady_clock;

double Ms(Reloj::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double Mediana(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// ---- Maps ------------------------------------------------------------------------------------------

struct Mapa {
  std::string nombre, fichero;
  int ancho = 0, alto = 0;
};

imaging::Imagen Bloques(int ancho, int alto, int bloques, int minimo, int rango, uint32_t semilla) {
  imaging::Imagen img = fixture::ImagenLlena(ancho, alto, 255, 255, 255);
  std::mt19937 g(semilla);
  for (int b = 0; b < bloques; ++b) {
    const int w = minimo + static_cast<int>(g() % static_cast<uint32_t>(rango));
    const int h = minimo + static_cast<int>(g() % static_cast<uint32_t>(rango));
    const int x0 = static_cast<int>(g() % static_cast<uint32_t>(ancho - w));
    const int y0 = static_cast<int>(g() % static_cast<uint32_t>(alto - h));
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) fixture::PonerPixel(img, x, y, 0, 0, 0);
  }
  return img;
}

const std::vector<Mapa>& Mapas() {
  static const std::vector<Mapa> mapas = [] {
    std::vector<Mapa> m;
    m.push_back({"bundled 400x300", TRAZEA_MAPA_PLANTA, 400, 300});
    m.push_back({"cluttered 400x300", fixture::Escribir(Bloques(400, 300, 420, 2, 20, 9), "par-atestado.bmp"),
                 400, 300});
    m.push_back(
        {"1000x1000", fixture::Escribir(Bloques(1000, 1000, 80, 4, 40, 7), "par-1000.bmp"), 1000, 1000});
    m.push_back(
        {"2000x2000", fixture::Escribir(Bloques(2000, 2000, 330, 4, 40, 7), "par-2000.bmp"), 2000, 2000});
    return m;
  }();
  return mapas;
}

// ---- Parameters of every row ------------------------------------------------------------------------
constexpr double kRadio = 10.0;
constexpr int16_t kDismax = 100, kDismin = 10, kKvehins = 5, kConmax = 10;

struct Matrices {
  trazea::Matriu v7, tree7, dist7;
  explicit Matrices(int nodos) {
    v7.mat.Dimensionar(0, nodos + 1, 0, 2);
    tree7.mat.Dimensionar(0, nodos + 1, 0, std::max<int32_t>(kConmax, kKvehins + 1) + 1);
    dist7.mat.Dimensionar(0, nodos, 0, nodos);
  }
  int Aristas(int nodos) const {
    int s = 0;
    for (int v = 1; v <= nodos; ++v) s += tree7.mat(v, 1);
    return s / 2;
  }
};

struct Medida {
  double ms = 0.0;
  int aristas = 0;
};

// ---- Ours --------------------------------------------------------------------------------------------

Medida Nuestro(const Mapa& m, int nodos) {
  trazea::FijarSemilla(11);
  Matrices mat(nodos);
  std::string fichero = m.fichero;
  double escala = 1.0, px = 1, py = 1, gx = m.ancho - 2, gy = m.alto - 2;
  int16_t ample = static_cast<int16_t>(m.ancho), alt = static_cast<int16_t>(m.alto),
          vmax = static_cast<int16_t>(nodos), dismax = kDismax, dismin = kDismin, kvehins = kKvehins,
          conmax = kConmax;
  float rad = static_cast<float>(kRadio);
  int32_t app = 0, sys = M_DEFAULT;
  bool replanif = false, visualizar = false;
  trazea::Zona zona;
  trazea::Velmor obj;
  const auto t0 = Reloj::now();
  obj.RoadMap(fichero, mat.v7, mat.tree7, mat.dist7, escala, ample, alt, rad, vmax, dismax, dismin, kvehins,
              conmax, px, py, gx, gy, app, sys, replanif, zona, visualizar);
  return {Ms(Reloj::now() - t0), mat.Aristas(nodos)};
}

// The same build from the builder's blocks, without the candidate buckets, the end discs and
// the clearance prefilter: what the build cost before them (with today's map load).
Medida Antes(const Mapa& m, int nodos) {
  using namespace trazea;
  FijarSemilla(11);
  Matrices mat(nodos);
  ActivarPrefiltro(false);
  Velmor obj;
  const auto t0 = Reloj::now();
  {
    GuardiaPlanificacion guardia;
    ListasConstructor listas;
    AbrirConstruccion(m.fichero, m.ancho, m.alto, 0, M_DEFAULT, false);
    const double px = 1, py = 1, gx = m.ancho - 2, gy = m.alto - 2;
    const double radio = Sumar16(m.ancho, m.alto) / 400.0;
    DibujarExtremos(px, py, gx, gy, radio, RellenoExtremos::Transparente);
    GuardarExtremos(mat.v7, px, py, gx, gy);
    BombearEventos();
    Zona zona;
    ParametrosMuestreo muestreo{static_cast<double>(m.ancho), static_cast<double>(m.alto), &zona, &obj};
    FiltroCandidatos filtro;
    filtro.conmax = kConmax;
    filtro.dmax = kDismax;
    filtro.dmin = kDismin;
    ParametrosPrueba prueba;
    prueba.radio = kRadio;
    prueba.Escala = 1.0;
    prueba.kvehins = kKvehins;
    for (int32_t i = 3; i <= nodos; ++i) {
      BombearEventos();
      double x = 0.0, y = 0.0;
      MuestrearPunto(muestreo, x, y);
      filtro.hasta = i - 1;
      const int32_t n = RecogerCandidatos(listas, mat.v7, mat.tree7, x, y, filtro);
      OrdenarCandidatos(listas, n);
      ProbarCandidatos(obj, listas, n, i, x, y, mat.v7, mat.tree7, mat.dist7, prueba);
      GuardarNodo(mat.v7, i, x, y);
      if (mat.tree7.mat(i, 1) == 0) mat.v7.mat(i, 2) = 0;
    }
    DibujarExtremos(px, py, gx, gy, radio, RellenoExtremos::Solido);
  }
  const double ms = Ms(Reloj::now() - t0);
  ActivarPrefiltro(true);
  return {ms, mat.Aristas(nodos)};
}

// ---- The peer ------------------------------------------------------------------------------------------
#ifdef TRAZEA_CON_PAR
namespace ob = ompl::base;
namespace og = ompl::geometric;

// Clear when every pixel step along the segment has clearance above the radius.
class ValidadorTransformada : public ob::MotionValidator {
 public:
  ValidadorTransformada(const ob::SpaceInformationPtr& si, const trazea::MapaHolgura& h, double radio)
      : ob::MotionValidator(si), h_(h), r2_(radio * radio) {}
  bool checkMotion(const ob::State* a, const ob::State* b) const override {
    const auto* p = a->as<ob::RealVectorStateSpace::StateType>();
    const auto* q = b->as<ob::RealVectorStateSpace::StateType>();
    const double ax = p->values[0], ay = p->values[1], bx = q->values[0], by = q->values[1];
    const double largo = std::hypot(bx - ax, by - ay);
    const int n = std::max(1, static_cast<int>(std::ceil(largo)));
    for (int k = 0; k <= n; ++k) {
      const double t = static_cast<double>(k) / n;
      const auto x = static_cast<int64_t>(std::floor(ax + (bx - ax) * t + 0.5));
      const auto y = static_cast<int64_t>(std::floor(ay + (by - ay) * t + 0.5));
      if (x < 0 || y < 0 || x >= h_.ancho || y >= h_.alto) return false;
      if (static_cast<double>(h_.En(x, y)) <= r2_) {
        ++invalid_;
        return false;
      }
    }
    ++valid_;
    return true;
  }
  bool checkMotion(const ob::State* a, const ob::State* b,
                   std::pair<ob::State*, double>& ultimo) const override {
    ultimo.second = 0.0;
    return checkMotion(a, b);
  }

 private:
  const trazea::MapaHolgura& h_;
  double r2_;
};

Medida Par(const Mapa& m, int nodos) {
  const auto t0 = Reloj::now();
  // Its own load and transform.
  imaging::Imagen img;
  std::string error;
  if (!imaging::CargarBmp(m.fichero, &img, &error)) return {};
  const int64_t ancho = img.ancho, alto = img.alto, palabras = (ancho + 63) / 64;
  std::vector<uint64_t> bits(static_cast<size_t>(palabras * alto + 1), 0);
  std::vector<char> negro(static_cast<size_t>(ancho * alto), 0);
  for (int64_t y = 0; y < alto; ++y)
    for (int64_t x = 0; x < ancho; ++x) {
      const char* p = img.rgb.data() + 3 * (y * ancho + x);
      if (p[0] == 0 && p[1] == 0 && p[2] == 0) {
        bits[static_cast<size_t>(y * palabras + (x >> 6))] |= uint64_t{1} << (x & 63);
        negro[static_cast<size_t>(y * ancho + x)] = 1;
      }
    }
  trazea::MapaHolgura h;
  trazea::ConstruirHolgura(h, ancho, alto, bits.data(), palabras);

  auto espacio = std::make_shared<ob::RealVectorStateSpace>(2);
  ob::RealVectorBounds limites(2);
  limites.setLow(0, 0.0);
  limites.setHigh(0, static_cast<double>(ancho));
  limites.setLow(1, 0.0);
  limites.setHigh(1, static_cast<double>(alto));
  espacio->setBounds(limites);
  auto si = std::make_shared<ob::SpaceInformation>(espacio);
  // The builder's node rule: any pixel that is not black.
  si->setStateValidityChecker([&](const ob::State* s) {
    const auto* v = s->as<ob::RealVectorStateSpace::StateType>();
    const auto x = static_cast<int64_t>(std::floor(v->values[0])),
               y = static_cast<int64_t>(std::floor(v->values[1]));
    return x >= 0 && y >= 0 && x < ancho && y < alto && negro[static_cast<size_t>(y * ancho + x)] == 0;
  });
  si->setMotionValidator(std::make_shared<ValidadorTransformada>(si, h, kRadio));
  si->setup();
  auto problema = std::make_shared<ob::ProblemDefinition>(si);
  og::PRM prm(si);
  prm.setProblemDefinition(problema);
  std::vector<og::PRM::Vertex> vecinos;
  prm.setConnectionStrategy([&](const og::PRM::Vertex v) -> const std::vector<og::PRM::Vertex>& {
    prm.getNearestNeighbors()->nearestR(v, kDismax, vecinos);  // nearest first
    const auto& g = prm.getRoadmap();
    const ob::State* sv = boost::get(og::PRM::vertex_state_t(), g, v);
    vecinos.erase(std::remove_if(vecinos.begin(), vecinos.end(),
                                 [&](og::PRM::Vertex w) {
                                   return si->distance(sv, boost::get(og::PRM::vertex_state_t(), g, w)) <
                                          kDismin;
                                 }),
                  vecinos.end());
    return vecinos;
  });
  prm.setConnectionFilter([&](const og::PRM::Vertex& otro, const og::PRM::Vertex& nuevo) {
    const auto& g = prm.getRoadmap();
    return boost::out_degree(otro, g) < static_cast<size_t>(kConmax) &&
           boost::out_degree(nuevo, g) <= static_cast<size_t>(kKvehins);
  });
  prm.setup();
  const auto total = static_cast<unsigned long>(nodos);
  ob::PlannerTerminationCondition parar([&] { return prm.milestoneCount() >= total; });
  prm.growRoadmap(parar);
  return {Ms(Reloj::now() - t0), static_cast<int>(prm.edgeCount())};
}
#endif

// ---- RoadMap against the peer
// ------------------------------------------------------------------------------

struct Fila {
  std::string mapa;
  int nodos;
  double nuestro, par, antes;
  int aristas, aristasPar;
};
std::vector<Fila> filas;

void BM_RoadMapContraPar(benchmark::State& state) {
  trazea::PermitirPantalla(false);
  trazea::InstalarManejadorMensajes([](const std::string&) {});
  trazea::FijarCapacidadListas(40000);
  const Mapa& m = Mapas()[static_cast<size_t>(state.range(0))];
  const int nodos = static_cast<int>(state.range(1));
  const int vueltas = nodos >= 5000 ? 3 : 5;
  std::vector<double> nuestro, par, antes;
  Fila f{m.nombre, nodos, 0, 0, 0, 0, 0};
  // The peer's turn; without the peer library there is none.
  const auto turnoPar = [&] {
#ifdef TRAZEA_CON_PAR
    const Medida b = Par(m, nodos);
    par.push_back(b.ms);
    f.aristasPar = b.aristas;
#endif
  };
  for (auto _ : state) {
    // One untimed round first (files in the page cache, the allocator's heap grown), then the
    // rounds, in turns whose order alternates so that neither side always follows the other.
    Nuestro(m, nodos);
#ifdef TRAZEA_CON_PAR
    Par(m, nodos);
#endif
    for (int k = 0; k < vueltas; ++k) {
      if (k % 2 == 1) turnoPar();
      const Medida a = Nuestro(m, nodos);
      nuestro.push_back(a.ms);
      f.aristas = a.aristas;
      if (k % 2 == 0) turnoPar();
      if (k < 3) {
        const Medida c = Antes(m, nodos);
        antes.push_back(c.ms);
        if (c.aristas != a.aristas) state.SkipWithError("the build from the blocks made another roadmap");
      }
    }
  }
  f.nuestro = Mediana(nuestro);
  f.par = Mediana(par);
  f.antes = Mediana(antes);
  filas.push_back(f);
  state.counters["ours_ms"] = f.nuestro;
  state.counters["before_ms"] = f.antes;
  state.counters["edges"] = f.aristas;
#ifdef TRAZEA_CON_PAR
  state.counters["peer_ms"] = f.par;
  state.counters["peer_edges"] = f.aristasPar;
  state.counters["ratio"] = f.par / f.nuestro;
#endif
  trazea::FijarCapacidadListas(1001);
  trazea::QuitarSemilla();
}
BENCHMARK(BM_RoadMapContraPar)
    ->ArgsProduct({{0, 1, 2, 3}, {200, 1000, 5000}})
    ->ArgNames({"map", "nodes"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// ---- Recta with and without the prefilter
// ------------------------------------------------------------------

struct FilaRecta {
  std::string mapa;
  double radio, conNs, bitsNs, sinNs, holguraMs, bitsMs;
  double libres, bloqueados, exactas;              // with the clearance map
  double bitsLibres, bitsBloqueados, bitsExactas;  // with the grown bitmaps
};
std::vector<FilaRecta> filasRecta;

struct Prueba {
  double ax, ay, bx, by;
};

// Pairs of free pixels 10 to 100 px apart, as the builders test them.
std::vector<Prueba> Segmentos(const imaging::Imagen& img, int cuantos) {
  std::mt19937 g(5);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  auto libre = [&](int x, int y) {
    const char* p = img.rgb.data() + 3 * (static_cast<size_t>(y) * img.ancho + x);
    return !(p[0] == 0 && p[1] == 0 && p[2] == 0);
  };
  std::vector<Prueba> r;
  while (static_cast<int>(r.size()) < cuantos) {
    const int ax = static_cast<int>(u(g) * img.ancho), ay = static_cast<int>(u(g) * img.alto);
    const double largo = 10.0 + 90.0 * u(g), angulo = u(g) * 6.283185307179586;
    const int bx = static_cast<int>(std::lround(ax + largo * std::cos(angulo)));
    const int by = static_cast<int>(std::lround(ay + largo * std::sin(angulo)));
    if (bx < 0 || by < 0 || bx >= img.ancho || by >= img.alto || !libre(ax, ay) || !libre(bx, by)) continue;
    r.push_back(
        {static_cast<double>(ax), static_cast<double>(ay), static_cast<double>(bx), static_cast<double>(by)});
  }
  return r;
}

double NsPorPrueba(const std::vector<Prueba>& pruebas, double radio) {
  trazea::Velmor obj;
  int64_t bloqueadas = 0;
  const auto t0 = Reloj::now();
  for (const Prueba& p : pruebas) {
    double ax = p.ax, ay = p.ay, bx = p.bx, by = p.by, r = radio, escala = 1.0, i = 0, j = 0;
    bool talla = false, replan = false;
    obj.Recta(ax, ay, bx, by, r, talla, replan, i, j, escala);
    bloqueadas += talla;
  }
  benchmark::DoNotOptimize(bloqueadas);
  return Ms(Reloj::now() - t0) * 1e6 / static_cast<double>(pruebas.size());
}

void BM_RectaPrefiltro(benchmark::State& state) {
  trazea::PermitirPantalla(false);
  const Mapa& m = Mapas()[static_cast<size_t>(state.range(0))];
  const double radio = static_cast<double>(state.range(1));
  imaging::Imagen img;
  std::string error;
  imaging::CargarBmp(m.fichero, &img, &error);
  const std::vector<Prueba> pruebas = Segmentos(img, 200000);
  trazea::CargarMapaCompleto(m.fichero, 0, M_DEFAULT);

  // The clearance map alone, from the segment test's own bitmap.
  const trazea::MapaBits& bits = trazea::Estado().borrador.mapa;
  NsPorPrueba({pruebas.front()}, radio);  // builds the bitmap
  trazea::MapaHolgura h;
  std::vector<double> construir;
  for (int k = 0; k < 5; ++k) {
    const auto t0 = Reloj::now();
    trazea::ConstruirHolgura(h, bits.ancho, bits.alto, bits.bits.data(), bits.palabras);
    construir.push_back(Ms(Reloj::now() - t0));
  }

  // The grown bitmaps alone, for the radius of these tests.
  trazea::MapaDilatado fuera, dentro, disco;
  trazea::BorradorDilatado crecer;
  std::vector<double> construirBits;
  for (int k = 0; k < 5; ++k) {
    const auto t0 = Reloj::now();
    const trazea::ClavesBits c = trazea::ClavesDilatado(radio);
    const trazea::Crecimiento crecimientos[] = {{&fuera, c.fuera}, {&dentro, c.dentro}, {&disco, c.disco}};
    trazea::ConstruirDilatados(crecimientos, crecer, bits.ancho, bits.alto, bits.bits.data(), bits.palabras);
    construirBits.push_back(Ms(Reloj::now() - t0));
  }

  std::vector<double> con, conBits, sin;
  trazea::CuentasPrefiltro cuentas, cuentasBits;
  // The tests answered by each path in one timed round.
  auto medir = [&](std::vector<double>& ns, trazea::CuentasPrefiltro& c) {
    NsPorPrueba(pruebas, radio);  // the prefilter is built by now
    const trazea::CuentasPrefiltro antes = trazea::CuentasDelPrefiltro();
    ns.push_back(NsPorPrueba(pruebas, radio));
    const trazea::CuentasPrefiltro& despues = trazea::CuentasDelPrefiltro();
    c = {despues.libres - antes.libres, despues.bloqueados - antes.bloqueados,
         despues.exactas - antes.exactas};
  };
  for (auto _ : state) {
    for (int k = 0; k < 5; ++k) {
      trazea::ElegirPrefiltros(true, false);
      medir(con, cuentas);
      trazea::ElegirPrefiltros(false, true);
      medir(conBits, cuentasBits);
      trazea::ActivarPrefiltro(false);
      sin.push_back(NsPorPrueba(pruebas, radio));
      trazea::ActivarPrefiltro(true);
    }
  }
  auto parte = [](const trazea::CuentasPrefiltro& c, int64_t trazea::CuentasPrefiltro::*campo) {
    return static_cast<double>(c.*campo) / static_cast<double>(c.libres + c.bloqueados + c.exactas);
  };
  using C = trazea::CuentasPrefiltro;
  FilaRecta f{m.nombre,
              radio,
              Mediana(con),
              Mediana(conBits),
              Mediana(sin),
              Mediana(construir),
              Mediana(construirBits),
              parte(cuentas, &C::libres),
              parte(cuentas, &C::bloqueados),
              parte(cuentas, &C::exactas),
              parte(cuentasBits, &C::libres),
              parte(cuentasBits, &C::bloqueados),
              parte(cuentasBits, &C::exactas)};
  filasRecta.push_back(f);
  state.counters["with_ns"] = f.conNs;
  state.counters["bitmaps_ns"] = f.bitsNs;
  state.counters["without_ns"] = f.sinNs;
  state.counters["clearance_ms"] = f.holguraMs;
  state.counters["bitmaps_ms"] = f.bitsMs;
  trazea::Velmor().DesalocatarMIL();
}
BENCHMARK(BM_RectaPrefiltro)
    ->ArgsProduct({{0, 1, 3}, {2, 10, 20}})
    ->ArgNames({"map", "r"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void Resumen() {
  std::printf(
      "\nRoadMap, radius %.0f px, window %d-%d px, kvehins %d, conmax %d; medians of interleaved runs\n",
      kRadio, kDismin, kDismax, kKvehins, kConmax);
#ifdef TRAZEA_CON_PAR
  std::printf("%-18s %6s %10s %10s %7s %8s %8s %10s %8s\n", "map", "nodes", "ours ms", "peer ms", "ratio",
              "edges", "peer e.", "before ms", "speedup");
#else
  std::printf("(the peer library was not found at build time: no peer columns)\n");
  std::printf("%-18s %6s %10s %8s %10s %8s\n", "map", "nodes", "ours ms", "edges", "before ms", "speedup");
#endif
  for (const Fila& f : filas) {
#ifdef TRAZEA_CON_PAR
    std::printf("%-18s %6d %10.2f %10.2f %7.2f %8d %8d %10.2f %8.2f\n", f.mapa.c_str(), f.nodos, f.nuestro,
                f.par, f.par / f.nuestro, f.aristas, f.aristasPar, f.antes, f.antes / f.nuestro);
#else
    std::printf("%-18s %6d %10.2f %8d %10.2f %8.2f\n", f.mapa.c_str(), f.nodos, f.nuestro, f.aristas, f.antes,
                f.antes / f.nuestro);
#endif
  }
  std::printf("\nGrowth with the node count, t ~ n^exp from 200 to 5000 nodes\n%-18s %8s %8s %8s\n", "map",
              "ours", "before", "peer");
  for (const Fila& a : filas) {
    if (a.nodos != 200) continue;
    for (const Fila& b : filas) {
      if (b.mapa != a.mapa || b.nodos != 5000) continue;
      const double l = std::log(25.0);
      std::printf("%-18s %8.2f %8.2f %8.2f\n", a.mapa.c_str(), std::log(b.nuestro / a.nuestro) / l,
                  std::log(b.antes / a.antes) / l, a.par > 0 ? std::log(b.par / a.par) / l : 0.0);
    }
  }
  std::printf(
      "\nRecta on roadmap-like segments (10-100 px between free pixels), ns per test with the clearance map,"
      "\nwith the grown bitmaps, without a prefilter; the share of tests each answered clear / blocked / by"
      "\nthe exact test; the time to build each\n");
  std::printf("%-18s %4s %7s %7s %7s %19s %19s %9s %9s\n", "map", "r px", "clear.", "bitmaps", "without",
              "clearance c/b/e %", "bitmaps c/b/e %", "clear. ms", "bitm. ms");
  for (const FilaRecta& f : filasRecta) {
    std::printf("%-18s %4.0f %7.1f %7.1f %7.1f %7.1f%5.1f%6.1f %7.1f%5.1f%6.1f %9.2f %9.2f\n", f.mapa.c_str(),
                f.radio, f.conNs, f.bitsNs, f.sinNs, 100 * f.libres, 100 * f.bloqueados, 100 * f.exactas,
                100 * f.bitsLibres, 100 * f.bitsBloqueados, 100 * f.bitsExactas, f.holguraMs, f.bitsMs);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Large blocks from the heap, and freed memory kept, for both sides alike: otherwise whether a
  // turn's large allocations cost fresh pages depends on what the turns before it freed.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
#ifdef TRAZEA_CON_PAR
  ompl::msg::setLogLevel(ompl::msg::LOG_NONE);
  ompl::RNG::setSeed(1);
#endif
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Resumen();
  return 0;
}
