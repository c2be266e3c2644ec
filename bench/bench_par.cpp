// The roadmap builder against a tuned peer, a probabilistic roadmap of the general-purpose
// motion-planning library (Debian's libompl-dev) with the builder's connection rule, in the
// same run.
//
// RoadMap rows: 200, 1000 and 5000 nodes on the bundled 400 × 300 map, a cluttered 400 × 300
// one, 1000 × 1000 and 2000 × 2000 maps of scattered blocks; radius 10 px, edge window 10 to
// 100 px, kvehins 5, conmax 10. The peer at its best, on our nodes: its PRM in the plane over the
// map's extent, handed our build's nodes as its milestones in our order (start, goal, then the
// samples; every turn seeded alike, so every turn has the same nodes), each new milestone tried
// against the earlier ones within the window nearest first, joined while it has made at most
// kvehins edges and the other has fewer than conmax. Its neighbour query is bounded and walked
// once: the 4 (kvehins + 1) nearest within the window, from a grid of its own behind the library's
// near-neighbour interface (the library's own tree spent 10 us a query here), and a milestone
// that reaches conmax leaves that structure. It has two checkers, and each
// row takes the faster: the exact one (our segment test's mask on the peer's own bitmap, the same
// predicate as ours) and a distance transform (clear when every pixel step along the segment has
// clearance above the radius). The peer's own map load, bitmap and transform are counted. The
// host's matrices (v7, tree7 and the dense dist7) are timed on their own. Warm: in turns, after
// one untimed round, the order alternating from one turn to the next, medians compared. Cold: the
// first plan of a fresh process (the bench run again with --frio), medians of three, interleaved.
// ratio = peer / ours (the goal is 3 or more). "before" is the same build made from the builder's
// blocks with the plain candidate scan, every end tested and no clearance prefilter (the map load
// as now), and exp is how the time grows with the node count from 200 to 5000.
//
// Recta rows: roadmap-like segments (between free pixels 10 to 100 px apart) at radii 2, 10 and
// 20 px on every map, per test in the default configuration (both prefilters), with each
// prefilter alone and with none, the share of tests each path answered, and each prefilter's
// build time.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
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
#include <ompl/datastructures/NearestNeighbors.h>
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
  int ConAristas(int nodos) const {
    int s = 0;
    for (int v = 1; v <= nodos; ++v) s += tree7.mat(v, 1) > 0;
    return s;
  }
};

struct Medida {
  double ms = 0.0;
  double hostMs = 0.0;  // the host's matrices, dimensioned (zeroed) before the call
  int aristas = 0, conAristas = 0;
  std::vector<std::pair<int16_t, int16_t>> nodos;  // ours: the nodes in their order
};

// ---- Ours --------------------------------------------------------------------------------------------

Medida Nuestro(const Mapa& m, int nodos) {
  trazea::FijarSemilla(11);
  const auto h0 = Reloj::now();
  Matrices mat(nodos);
  const double hostMs = Ms(Reloj::now() - h0);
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
  Medida r{Ms(Reloj::now() - t0), hostMs, mat.Aristas(nodos), mat.ConAristas(nodos), {}};
  for (int v = 1; v <= nodos; ++v) r.nodos.emplace_back(mat.v7.mat(v, 0), mat.v7.mat(v, 1));
  return r;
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
  return {ms, 0.0, mat.Aristas(nodos), mat.ConAristas(nodos), {}};
}

// ---- The peer ------------------------------------------------------------------------------------------
#ifdef TRAZEA_CON_PAR
namespace ob = ompl::base;
namespace og = ompl::geometric;

enum class Comprobador { Exacto, Transformada };
const char* Nombre(Comprobador c) {
  return c == Comprobador::Exacto ? "exact" : "transform";
}

// The exact checker: our segment test's mask on the peer's own bitmap.
class ValidadorExacto : public ob::MotionValidator {
 public:
  ValidadorExacto(const ob::SpaceInformationPtr& si, const trazea::MapaBits& mapa, double radio)
      : ob::MotionValidator(si), mapa_(mapa), radio_(radio) {}
  bool checkMotion(const ob::State* a, const ob::State* b) const override {
    const auto* p = a->as<ob::RealVectorStateSpace::StateType>();
    const auto* q = b->as<ob::RealVectorStateSpace::StateType>();
    const bool libre = !trazea::MascaraCubreObstaculo(mapa_, borrador_, p->values[0], p->values[1],
                                                      q->values[0], q->values[1], radio_, 1.0);
    ++(libre ? valid_ : invalid_);
    return libre;
  }
  bool checkMotion(const ob::State* a, const ob::State* b,
                   std::pair<ob::State*, double>& ultimo) const override {
    ultimo.second = 0.0;
    return checkMotion(a, b);
  }

 private:
  const trazea::MapaBits& mapa_;
  mutable trazea::Borrador borrador_;
  double radio_;
};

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

// The peer's roadmap with milestones added from outside, in the order given.
class PrmDeNodos : public og::PRM {
 public:
  using og::PRM::PRM;
  Vertex Anadir(ob::State* s) { return addMilestone(s); }
  // Its neighbour structure: a grid of its own (below), through the structure's interface.
  template <class F>
  void Vecindario(double ancho, double alto, F posicion);
  std::shared_ptr<class VecinosRejilla> rejilla;
};

// A near-neighbour structure for milestones in the plane: a uniform grid of square cells holding
// each milestone with its position, the nearest found ring by ring around the query's cell until
// no nearer one can remain. It answers as the library's own structures do (sorted, nearest
// first), and Cercanos bounds a query by a distance window as well as a count.
class VecinosRejilla : public ompl::NearestNeighbors<og::PRM::Vertex> {
 public:
  using Vertex = og::PRM::Vertex;
  using Posicion = std::function<std::pair<double, double>(Vertex)>;
  VecinosRejilla(double ancho, double alto, double lado, Posicion posicion)
      : lado_(lado),
        columnas_(std::max<int64_t>(1, static_cast<int64_t>(std::ceil(ancho / lado)))),
        filas_(std::max<int64_t>(1, static_cast<int64_t>(std::ceil(alto / lado)))),
        celdas_(static_cast<size_t>(columnas_ * filas_)),
        posicion_(std::move(posicion)) {}
  bool reportsSortedResults() const override { return true; }
  void clear() override {
    for (auto& c : celdas_) c.clear();
    n_ = 0;
  }
  void add(const Vertex& v) override {
    const auto [x, y] = posicion_(v);
    Celda(x, y).push_back({x, y, v});
    ++n_;
  }
  bool remove(const Vertex& v) override {
    const auto [x, y] = posicion_(v);
    auto& c = Celda(x, y);
    const auto it = std::find_if(c.begin(), c.end(), [v](const Punto& p) { return p.v == v; });
    if (it == c.end()) return false;
    *it = c.back();
    c.pop_back();
    --n_;
    return true;
  }
  Vertex nearest(const Vertex& v) const override {
    std::vector<Vertex> r;
    nearestK(v, 1, r);
    return r.empty() ? v : r.front();
  }
  void nearestK(const Vertex& v, std::size_t k, std::vector<Vertex>& nbh) const override {
    Cercanos(v, k, 0.0, std::numeric_limits<double>::infinity(), nbh);
  }
  void nearestR(const Vertex& v, double radio, std::vector<Vertex>& nbh) const override {
    Cercanos(v, std::numeric_limits<std::size_t>::max(), 0.0, radio, nbh);
  }
  std::size_t size() const override { return n_; }
  void list(std::vector<Vertex>& data) const override {
    data.clear();
    for (const auto& c : celdas_)
      for (const Punto& p : c) data.push_back(p.v);
  }
  // The k nearest at distances within [minimo, maximo], nearest first.
  void Cercanos(Vertex v, std::size_t k, double minimo, double maximo, std::vector<Vertex>& nbh) const {
    const auto [x, y] = posicion_(v);
    const int64_t cx = Indice(x, columnas_), cy = Indice(y, filas_);
    hallados_.clear();
    auto peor = [&] { return hallados_.size() < k ? maximo : std::min(maximo, hallados_.front().first); };
    const int64_t ultimo = std::max(columnas_, filas_);
    for (int64_t anillo = 0; anillo <= ultimo; ++anillo) {
      // Every point of ring `anillo` lies at least (anillo - 1) cells from the query.
      if (anillo > 0 && static_cast<double>(anillo - 1) * lado_ > peor()) break;
      for (int64_t gy = cy - anillo; gy <= cy + anillo; ++gy) {
        if (gy < 0 || gy >= filas_) continue;
        const bool borde = gy == cy - anillo || gy == cy + anillo;
        for (int64_t gx = cx - anillo; gx <= cx + anillo; gx += borde || anillo == 0 ? 1 : 2 * anillo) {
          if (gx < 0 || gx >= columnas_) continue;
          for (const Punto& p : celdas_[static_cast<size_t>(gy * columnas_ + gx)]) {
            if (p.v == v) continue;
            const double d = std::hypot(p.x - x, p.y - y);
            if (d < minimo || d > peor()) continue;
            hallados_.emplace_back(d, p.v);
            std::push_heap(hallados_.begin(), hallados_.end());
            if (hallados_.size() > k) {
              std::pop_heap(hallados_.begin(), hallados_.end());
              hallados_.pop_back();
            }
          }
        }
      }
    }
    std::sort_heap(hallados_.begin(), hallados_.end());
    nbh.clear();
    for (const auto& h : hallados_) nbh.push_back(h.second);
  }

 private:
  struct Punto {
    double x, y;
    Vertex v;
  };
  int64_t Indice(double c, int64_t n) const {
    return std::clamp<int64_t>(static_cast<int64_t>(std::floor(c / lado_)), 0, n - 1);
  }
  std::vector<Punto>& Celda(double x, double y) {
    return celdas_[static_cast<size_t>(Indice(y, filas_) * columnas_ + Indice(x, columnas_))];
  }

  double lado_;
  int64_t columnas_, filas_;
  std::vector<std::vector<Punto>> celdas_;
  Posicion posicion_;
  std::size_t n_ = 0;
  mutable std::vector<std::pair<double, Vertex>> hallados_;  // a max-heap by distance
};

template <class F>
void PrmDeNodos::Vecindario(double ancho, double alto, F posicion) {
  rejilla = std::make_shared<VecinosRejilla>(ancho, alto, kDismin, posicion);
  nn_ = rejilla;
  nn_->setDistanceFunction([this](const Vertex a, const Vertex b) { return distanceFunction(a, b); });
}

using Nodos = std::vector<std::pair<int16_t, int16_t>>;

Medida Par(const Mapa& m, const Nodos& nuestros, Comprobador comprobador) {
  const auto t0 = Reloj::now();
  // Its own load, bitmap and (for that checker) transform.
  imaging::Imagen img;
  std::string error;
  if (!imaging::CargarBmp(m.fichero, &img, &error)) return {};
  trazea::MapaBits mapa;
  mapa.ancho = img.ancho;
  mapa.alto = img.alto;
  mapa.palabras = (mapa.ancho + 63) / 64;
  mapa.bits.assign(static_cast<size_t>(mapa.palabras * mapa.alto + 1), 0);  // a trailing clear word
  for (int64_t y = 0; y < mapa.alto; ++y)
    for (int64_t x = 0; x < mapa.ancho; ++x) {
      const char* p = img.rgb.data() + 3 * (y * mapa.ancho + x);
      if (p[0] == 0 && p[1] == 0 && p[2] == 0)
        mapa.bits[static_cast<size_t>(y * mapa.palabras + (x >> 6))] |= uint64_t{1} << (x & 63);
    }
  trazea::MapaHolgura h;
  if (comprobador == Comprobador::Transformada)
    trazea::ConstruirHolgura(h, mapa.ancho, mapa.alto, mapa.bits.data(), mapa.palabras);

  auto espacio = std::make_shared<ob::RealVectorStateSpace>(2);
  ob::RealVectorBounds limites(2);
  limites.setLow(0, 0.0);
  limites.setHigh(0, static_cast<double>(mapa.ancho));
  limites.setLow(1, 0.0);
  limites.setHigh(1, static_cast<double>(mapa.alto));
  espacio->setBounds(limites);
  auto si = std::make_shared<ob::SpaceInformation>(espacio);
  si->setStateValidityChecker([](const ob::State*) { return true; });  // the nodes are given
  if (comprobador == Comprobador::Exacto) {
    si->setMotionValidator(std::make_shared<ValidadorExacto>(si, mapa, kRadio));
  } else {
    si->setMotionValidator(std::make_shared<ValidadorTransformada>(si, h, kRadio));
  }
  si->setup();
  auto problema = std::make_shared<ob::ProblemDefinition>(si);
  PrmDeNodos prm(si);
  prm.setProblemDefinition(problema);
  const auto& g = prm.getRoadmap();
  auto estado = [&](og::PRM::Vertex v) { return boost::get(og::PRM::vertex_state_t(), g, v); };
  prm.Vecindario(static_cast<double>(mapa.ancho), static_cast<double>(mapa.alto), [&](og::PRM::Vertex v) {
    const auto* st = estado(v)->as<ob::RealVectorStateSpace::StateType>();
    return std::pair<double, double>(st->values[0], st->values[1]);
  });
  std::vector<og::PRM::Vertex> ventana;
  constexpr size_t kBastan = 4 * (kKvehins + 1);
  prm.setConnectionStrategy([&](const og::PRM::Vertex v) -> const std::vector<og::PRM::Vertex>& {
    // The kBastan nearest within the window, walked once; a milestone at its degree limit can
    // take no more edges and leaves the structure for good (the query then runs again).
    for (;;) {
      prm.rejilla->Cercanos(v, kBastan, kDismin, kDismax, ventana);
      bool saturados = false;
      for (og::PRM::Vertex w : ventana) {
        if (boost::out_degree(w, g) >= static_cast<size_t>(kConmax)) {
          prm.rejilla->remove(w);
          saturados = true;
        }
      }
      if (!saturados) return ventana;
    }
  });
  prm.setConnectionFilter([&](const og::PRM::Vertex& otro, const og::PRM::Vertex& nuevo) {
    return boost::out_degree(otro, g) < static_cast<size_t>(kConmax) &&
           boost::out_degree(nuevo, g) <= static_cast<size_t>(kKvehins);
  });
  prm.setup();
  for (const auto& [x, y] : nuestros) {
    ob::State* st = si->allocState();
    auto* v = st->as<ob::RealVectorStateSpace::StateType>();
    v->values[0] = x;
    v->values[1] = y;
    prm.Anadir(st);
  }
  Medida r;
  r.ms = Ms(Reloj::now() - t0);
  r.aristas = static_cast<int>(prm.edgeCount());
  for (auto [v, fin] = boost::vertices(g); v != fin; ++v) r.conAristas += boost::out_degree(*v, g) > 0;
  return r;
}
#endif

// ---- RoadMap against the peer
// ------------------------------------------------------------------------------

struct Fila {
  std::string mapa;
  int nodos = 0;
  double nuestro = 0, nuestroFrio = 0, host = 0, hostFrio = 0, antes = 0;
  double exacto = 0, transformada = 0, parFrio = 0;
  Comprobador mejor = Comprobador::Exacto;
  int aristas = 0, conAristas = 0;
  int aristasExacto = 0, conAristasExacto = 0, aristasTransformada = 0, conAristasTransformada = 0;
  double Par() const { return mejor == Comprobador::Exacto ? exacto : transformada; }
};
std::vector<Fila> filas;

// A first plan in a fresh process: this program run again with --frio, which prints the time
// of one build (and, for ours, of the host's matrices). The peer reads our nodes from a file.
std::pair<double, double> EnFrio(const std::string& lado, const Mapa& m, int nodos,
                                 const std::string& nodosFichero) {
  const std::string orden = "/proc/" + std::to_string(getpid()) + "/exe --frio " + lado + " '" + m.fichero +
                            "' " + std::to_string(m.ancho) + " " + std::to_string(m.alto) + " " +
                            std::to_string(nodos) + " '" + nodosFichero + "'";
  FILE* f = popen(orden.c_str(), "r");
  double ms = 0, host = 0;
  if (f == nullptr) return {0, 0};
  if (std::fscanf(f, "%lf %lf", &ms, &host) != 2) ms = host = 0;
  pclose(f);
  return {ms, host};
}

void GuardarNodos(const Nodos& n, const std::string& fichero) {
  std::ofstream o(fichero);
  for (const auto& [x, y] : n) o << x << " " << y << "\n";
}

Nodos LeerNodos(const std::string& fichero) {
  Nodos n;
  std::ifstream i(fichero);
  int x, y;
  while (i >> x >> y) n.emplace_back(static_cast<int16_t>(x), static_cast<int16_t>(y));
  return n;
}

void Preparar() {
  trazea::PermitirPantalla(false);
  trazea::InstalarManejadorMensajes([](const std::string&) {});
  trazea::FijarCapacidadListas(40000);
}

void BM_RoadMapContraPar(benchmark::State& state) {
  Preparar();
  const Mapa& m = Mapas()[static_cast<size_t>(state.range(0))];
  const int nodos = static_cast<int>(state.range(1));
  const int vueltas = nodos >= 5000 ? 3 : 5;
  std::vector<double> nuestro, host, antes, exacto, transformada, nuestroFrio, hostFrio, parFrio;
  Fila f;
  f.mapa = m.nombre;
  f.nodos = nodos;
  for (auto _ : state) {
    // One untimed round first (files in the page cache, the allocator's heap grown), then the
    // rounds, in turns whose order alternates so that neither side always follows the other.
    const Medida primera = Nuestro(m, nodos);
    const Nodos& ns = primera.nodos;
#ifdef TRAZEA_CON_PAR
    Par(m, ns, Comprobador::Exacto);
    Par(m, ns, Comprobador::Transformada);
#endif
    const auto turnoPar = [&] {
#ifdef TRAZEA_CON_PAR
      const Medida e = Par(m, ns, Comprobador::Exacto);
      exacto.push_back(e.ms);
      f.aristasExacto = e.aristas;
      f.conAristasExacto = e.conAristas;
      const Medida t = Par(m, ns, Comprobador::Transformada);
      transformada.push_back(t.ms);
      f.aristasTransformada = t.aristas;
      f.conAristasTransformada = t.conAristas;
#endif
    };
    for (int k = 0; k < vueltas; ++k) {
      if (k % 2 == 1) turnoPar();
      const Medida a = Nuestro(m, nodos);
      nuestro.push_back(a.ms);
      host.push_back(a.hostMs);
      f.aristas = a.aristas;
      f.conAristas = a.conAristas;
      if (a.nodos != ns) state.SkipWithError("a turn of ours sampled other nodes");
      if (k % 2 == 0) turnoPar();
      if (k < 3) {
        const Medida c = Antes(m, nodos);
        antes.push_back(c.ms);
        if (c.aristas != a.aristas) state.SkipWithError("the build from the blocks made another roadmap");
      }
    }
    f.exacto = Mediana(exacto);
    f.transformada = Mediana(transformada);
    f.mejor =
        f.transformada > 0 && f.transformada < f.exacto ? Comprobador::Transformada : Comprobador::Exacto;
    // Cold: fresh processes, in turns.
    const std::string nodosFichero = "par-nodos-" + std::to_string(getpid()) + ".txt";
    GuardarNodos(ns, nodosFichero);
    for (int k = 0; k < 3; ++k) {
      const auto [ms, h] = EnFrio("nuestro", m, nodos, nodosFichero);
      nuestroFrio.push_back(ms);
      hostFrio.push_back(h);
#ifdef TRAZEA_CON_PAR
      parFrio.push_back(
          EnFrio(f.mejor == Comprobador::Exacto ? "exacto" : "transformada", m, nodos, nodosFichero).first);
#endif
    }
    std::remove(nodosFichero.c_str());
  }
  f.nuestro = Mediana(nuestro);
  f.host = Mediana(host);
  f.antes = Mediana(antes);
  f.nuestroFrio = Mediana(nuestroFrio);
  f.hostFrio = Mediana(hostFrio);
  f.parFrio = Mediana(parFrio);
  filas.push_back(f);
  state.counters["ours_ms"] = f.nuestro;
  state.counters["ours_cold_ms"] = f.nuestroFrio;
  state.counters["host_ms"] = f.host;
  state.counters["before_ms"] = f.antes;
  state.counters["edges"] = f.aristas;
#ifdef TRAZEA_CON_PAR
  state.counters["peer_ms"] = f.Par();
  state.counters["peer_cold_ms"] = f.parFrio;
  state.counters["peer_edges"] = f.aristasExacto;
  state.counters["ratio"] = f.Par() / f.nuestro;
  state.counters["ratio_cold"] = f.parFrio / f.nuestroFrio;
#endif
  trazea::FijarCapacidadListas(1001);
  trazea::QuitarSemilla();
}
BENCHMARK(BM_RoadMapContraPar)
    ->ArgsProduct({{0, 1, 2, 3}, {200, 1000, 5000}})
    ->ArgNames({"map", "nodes"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The child of EnFrio: one build, its time and the host's.
int UnaEnFrio(int argc, char** argv) {
  if (argc < 8) return 2;
  const std::string lado = argv[2];
  const Mapa m{"", argv[3], std::atoi(argv[4]), std::atoi(argv[5])};
  const int nodos = std::atoi(argv[6]);
  Preparar();
  if (lado == "nuestro") {
    const Medida a = Nuestro(m, nodos);
    std::printf("%.4f %.4f\n", a.ms, a.hostMs);
    return 0;
  }
#ifdef TRAZEA_CON_PAR
  ompl::msg::setLogLevel(ompl::msg::LOG_NONE);
  const Nodos ns = LeerNodos(argv[7]);
  const Medida p = Par(m, ns, lado == "exacto" ? Comprobador::Exacto : Comprobador::Transformada);
  std::printf("%.4f 0\n", p.ms);
#endif
  return 0;
}

// ---- Recta with and without the prefilter
// ------------------------------------------------------------------

struct FilaRecta {
  std::string mapa;
  double radio, defectoNs, conNs, bitsNs, sinNs, holguraMs, bitsMs;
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

  std::vector<double> defecto, con, conBits, sin;
  trazea::CuentasPrefiltro cuentas, cuentasBits, cuentasDefecto;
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
      trazea::ActivarPrefiltro(true);
      medir(defecto, cuentasDefecto);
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
              Mediana(defecto),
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
  state.counters["default_ns"] = f.defectoNs;
  state.counters["with_ns"] = f.conNs;
  state.counters["bitmaps_ns"] = f.bitsNs;
  state.counters["without_ns"] = f.sinNs;
  state.counters["clearance_ms"] = f.holguraMs;
  state.counters["bitmaps_ms"] = f.bitsMs;
  trazea::Velmor().DesalocatarMIL();
}
BENCHMARK(BM_RectaPrefiltro)
    ->ArgsProduct({{0, 1, 2, 3}, {2, 10, 20}})
    ->ArgNames({"map", "r"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void Resumen() {
  std::printf(
      "\nRoadMap, radius %.0f px, window %d-%d px, kvehins %d, conmax %d; medians of interleaved runs, warm "
      "(after"
      "\nan untimed round) and cold (the first plan of a fresh process); host: the host's matrices, ms\n",
      kRadio, kDismin, kDismax, kKvehins, kConmax);
#ifdef TRAZEA_CON_PAR
  std::printf("%-18s %5s %8s %8s %9s %9s %6s %6s %9s %6s %6s %13s %13s %13s %8s %7s\n", "map", "nodes",
              "ours", "ours c.", "peer", "peer c.", "ratio", "r.cold", "checker", "host", "host c.",
              "edges/nodes", "peer exact", "peer transf.", "before", "speedup");
#else
  std::printf("(the peer library was not found at build time: no peer columns)\n");
  std::printf("%-18s %5s %8s %8s %6s %6s %13s %8s %7s\n", "map", "nodes", "ours", "ours c.", "host",
              "host c.", "edges/nodes", "before", "speedup");
#endif
  for (const Fila& f : filas) {
    const std::string nuestras = std::to_string(f.aristas) + "/" + std::to_string(f.conAristas);
#ifdef TRAZEA_CON_PAR
    const std::string exactas = std::to_string(f.aristasExacto) + "/" + std::to_string(f.conAristasExacto);
    const std::string transf =
        std::to_string(f.aristasTransformada) + "/" + std::to_string(f.conAristasTransformada);
    std::printf("%-18s %5d %8.2f %8.2f %9.2f %9.2f %6.2f %6.2f %9s %6.2f %6.2f %13s %13s %13s %8.2f %7.2f\n",
                f.mapa.c_str(), f.nodos, f.nuestro, f.nuestroFrio, f.Par(), f.parFrio, f.Par() / f.nuestro,
                f.parFrio / f.nuestroFrio, Nombre(f.mejor), f.host, f.hostFrio, nuestras.c_str(),
                exactas.c_str(), transf.c_str(), f.antes, f.antes / f.nuestro);
#else
    std::printf("%-18s %5d %8.2f %8.2f %6.2f %6.2f %13s %8.2f %7.2f\n", f.mapa.c_str(), f.nodos, f.nuestro,
                f.nuestroFrio, f.host, f.hostFrio, nuestras.c_str(), f.antes, f.antes / f.nuestro);
#endif
  }
#ifdef TRAZEA_CON_PAR
  std::printf(
      "\nWhere the rules still differ: the peer has our nodes in our order, but tries at most %zu window"
      "\ncandidates per node (ours: all), orders equal distances its own way (ours: by rounded distance, the"
      "\nlater node first) and, with the transform checker, judges a segment by the clearance at its pixel"
      "\nsteps (ours and the exact checker: the swept mask, outline and end discs). \"peer\" is the faster"
      "\nchecker's time, named under \"checker\"; edges/nodes: edges and the nodes that have one.\n",
      static_cast<size_t>(4 * (kKvehins + 1)));
#endif
  std::printf("\nGrowth with the node count, t ~ n^exp from 200 to 5000 nodes\n%-18s %8s %8s %8s\n", "map",
              "ours", "before", "peer");
  for (const Fila& a : filas) {
    if (a.nodos != 200) continue;
    for (const Fila& b : filas) {
      if (b.mapa != a.mapa || b.nodos != 5000) continue;
      const double l = std::log(25.0);
      std::printf("%-18s %8.2f %8.2f %8.2f\n", a.mapa.c_str(), std::log(b.nuestro / a.nuestro) / l,
                  std::log(b.antes / a.antes) / l, a.Par() > 0 ? std::log(b.Par() / a.Par()) / l : 0.0);
    }
  }
  std::printf(
      "\nRecta on roadmap-like segments (10-100 px between free pixels), ns per test in the default"
      "\nconfiguration (both prefilters), with the clearance map alone, with the grown bitmaps alone, "
      "without a"
      "\nprefilter; the share of tests each prefilter answered clear / blocked / by the exact test; the time "
      "to"
      "\nbuild each\n");
  std::printf("%-18s %4s %7s %7s %7s %7s %19s %19s %9s %9s\n", "map", "r px", "default", "clear.", "bitmaps",
              "without", "clearance c/b/e %", "bitmaps c/b/e %", "clear. ms", "bitm. ms");
  for (const FilaRecta& f : filasRecta) {
    std::printf("%-18s %4.0f %7.1f %7.1f %7.1f %7.1f %7.1f%5.1f%6.1f %7.1f%5.1f%6.1f %9.2f %9.2f\n",
                f.mapa.c_str(), f.radio, f.defectoNs, f.conNs, f.bitsNs, f.sinNs, 100 * f.libres,
                100 * f.bloqueados, 100 * f.exactas, 100 * f.bitsLibres, 100 * f.bitsBloqueados,
                100 * f.bitsExactas, f.holguraMs, f.bitsMs);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--frio") return UnaEnFrio(argc, argv);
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
