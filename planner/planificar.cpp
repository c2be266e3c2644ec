// PlanificarRuta: the published build, then rounds of new nodes until start and goal are joined
// or the budget ends; the growing roadmap itself (RoadmapCreciente).
//
// 1. RoadMap with the host's settings into matrices of our own, its lists given room for every
//    edge it can make.
// 2. That roadmap into a RoadmapCreciente; its components by union-find.
// 3. While nodes 1 and 2 are apart: a round of new nodes, drawn by the mix of ways (uniform,
//    bridge test, frontier of the start's and the goal's components), each tested for a clear
//    disc, then joined by clear segments to its nearest nodes and to any other component in reach.
//    The budget (nodes, milliseconds of the planner's clock) is looked at after every node.
// 4. The roadmap into the host's matrices; RutaMasCorta on them, joined or not, so the search's
//    own message comes as it does after RoadMap.
#include "planner/planificar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "planner/constructor.h"

namespace trazea {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Draws without a node before a round gives up: a map where the robot fits nowhere new.
constexpr int32_t kSorteosSinNodo = 4096;

// Restores the list capacity the host set when the call ends, faults included.
struct CapacidadPropia {
  explicit CapacidadPropia(int32_t filas) { Estado().capacidadListasPropia = filas; }
  ~CapacidadPropia() { Estado().capacidadListasPropia = 0; }
  CapacidadPropia(const CapacidadPropia&) = delete;
  CapacidadPropia& operator=(const CapacidadPropia&) = delete;
};

std::string Numero(double v, int decimales) {
  char texto[64];
  std::snprintf(texto, sizeof texto, "%.*f", decimales, v);
  return texto;
}

}  // namespace

MezclaMuestreo& MezclaDelHilo() {
  thread_local MezclaMuestreo mezcla;
  return mezcla;
}

RoadmapCreciente::RoadmapCreciente(int32_t ancho, int32_t alto, const ReglaCrecimiento& regla)
    : ancho_(std::max(ancho, 1)),
      alto_(std::max(alto, 1)),
      regla_(regla),
      radioPx_(regla.radio * regla.Escala) {
  lado_ = std::max(regla_.dmax, 1.0);
  while (std::ceil(ancho_ / lado_) * std::ceil(alto_ / lado_) > 65536.0) lado_ *= 2.0;
  columnas_ = static_cast<int64_t>(std::ceil(ancho_ / lado_));
  filas_ = static_cast<int64_t>(std::ceil(alto_ / lado_));
  celdas_.resize(static_cast<size_t>(columnas_ * filas_));
}

int32_t RoadmapCreciente::Raiz(int32_t n) {
  while (padre_[static_cast<size_t>(n)] != n) {
    int32_t& p = padre_[static_cast<size_t>(n)];
    p = padre_[static_cast<size_t>(p)];
    n = p;
  }
  return n;
}

void RoadmapCreciente::Juntar(int32_t a, int32_t b) {
  a = Raiz(a);
  b = Raiz(b);
  if (a != b) padre_[static_cast<size_t>(std::max(a, b))] = std::min(a, b);
}

bool RoadmapCreciente::Unidos(int32_t a, int32_t b) {
  if (a < 1 || b < 1 || a > Nodos() || b > Nodos()) return false;
  return Raiz(a) == Raiz(b);
}

int32_t RoadmapCreciente::Aristas() const {
  size_t extremos = 0;
  for (const auto& v : vecinos_) extremos += v.size();
  return static_cast<int32_t>(extremos / 2);
}

void RoadmapCreciente::Meter(int32_t n) {
  const Nodo& p = nodos_[static_cast<size_t>(n)];
  const int64_t cx = std::clamp<int64_t>(static_cast<int64_t>(std::floor(p.x / lado_)), 0, columnas_ - 1);
  const int64_t cy = std::clamp<int64_t>(static_cast<int64_t>(std::floor(p.y / lado_)), 0, filas_ - 1);
  celdas_[static_cast<size_t>(cy * columnas_ + cx)].push_back(n);
}

void RoadmapCreciente::DesdeMatrices(const Matriu& v7, const Matriu& tree7, const Matriu& dist7,
                                     int32_t ultimo) {
  for (int32_t i = 1; i <= ultimo; ++i) {
    nodos_.push_back({v7.mat(i, 0), v7.mat(i, 1)});
    padre_.push_back(i);
    disco_.push_back(-1);
    vecinos_.emplace_back();
    Meter(i);
  }
  for (int32_t i = 1; i <= ultimo; ++i) {
    const int16_t grado = tree7.mat(i, 1);
    for (int32_t k = 0; k < grado; ++k) {
      const int16_t j = tree7.mat(i, k + 2);
      if (j < 1 || j > ultimo) LanzarFalla(9);
      vecinos_[static_cast<size_t>(i)].push_back({j, dist7.mat(i, j)});
      Juntar(i, j);
    }
  }
}

bool RoadmapCreciente::Libre(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= ancho_ || y >= alto_) return false;
  return DiscoDeExtremo(x, y, regla_.radio, regla_.Escala) == EstadoDisco::Libre;
}

bool RoadmapCreciente::Clara(Velmor& obj, int32_t desde, int32_t hasta) {
  int8_t& disco = disco_[static_cast<size_t>(hasta)];
  const Nodo& b = nodos_[static_cast<size_t>(hasta)];
  if (disco < 0)
    disco = DiscoDeExtremo(b.x, b.y, regla_.radio, regla_.Escala) == EstadoDisco::Bloqueado ? 1 : 0;
  if (disco == 1) return false;  // every segment to it would be blocked
  const Nodo& a = nodos_[static_cast<size_t>(desde)];
  double ax = a.x, ay = a.y, bx = b.x, by = b.y, radio = regla_.radio, escala = regla_.Escala;
  double vacio = 0.0, auxiliar = 0.0;
  bool replan = false, obstaculo = false;
  obj.Recta(ax, ay, bx, by, radio, obstaculo, replan, vacio, auxiliar, escala);
  return !obstaculo;
}

void RoadmapCreciente::Conectar(Velmor& obj, int32_t n) {
  const Nodo p = nodos_[static_cast<size_t>(n)];
  struct Candidato {
    double d;
    int32_t j;
  };
  std::vector<Candidato> candidatos;
  const auto celda = [&](double c, int64_t maximo) {
    return std::clamp<int64_t>(static_cast<int64_t>(std::floor(c / lado_)), 0, maximo - 1);
  };
  const int64_t cx0 = celda(p.x - regla_.dmax, columnas_), cx1 = celda(p.x + regla_.dmax, columnas_);
  const int64_t cy0 = celda(p.y - regla_.dmax, filas_), cy1 = celda(p.y + regla_.dmax, filas_);
  for (int64_t cy = cy0; cy <= cy1; ++cy)
    for (int64_t cx = cx0; cx <= cx1; ++cx)
      for (const int32_t j : celdas_[static_cast<size_t>(cy * columnas_ + cx)]) {
        if (j == n) continue;
        const Nodo& q = nodos_[static_cast<size_t>(j)];
        const double d = std::hypot(q.x - p.x, q.y - p.y);
        if (d <= regla_.dmax && d >= regla_.dmin) candidatos.push_back({d, j});
      }
  std::sort(candidatos.begin(), candidatos.end(),
            [](const Candidato& a, const Candidato& b) { return a.d != b.d ? a.d < b.d : a.j < b.j; });

  std::vector<int32_t> alcanzadas;  // components this node reaches
  int32_t hechas = 0, pruebas = 0;
  Lienzo& lienzo = Ventana().mapa;
  for (const Candidato& c : candidatos) {
    if (pruebas >= regla_.pruebas) break;
    const int32_t raiz = Raiz(c.j);
    const bool nueva = std::find(alcanzadas.begin(), alcanzadas.end(), raiz) == alcanzadas.end();
    if (hechas >= regla_.aristas && !nueva) continue;
    if (disco_[static_cast<size_t>(c.j)] == 1) continue;  // known to be blocked: no test spent
    ++pruebas;
    if (!Clara(obj, n, c.j)) continue;
    const int16_t d = AEntero16(c.d);
    vecinos_[static_cast<size_t>(n)].push_back({c.j, d});
    vecinos_[static_cast<size_t>(c.j)].push_back({n, d});
    if (nueva) alcanzadas.push_back(raiz);
    ++hechas;
    const Nodo& q = nodos_[static_cast<size_t>(c.j)];
    lienzo.Linea(q.x, q.y, p.x, p.y, kVerde);
  }
  for (const int32_t r : alcanzadas) Juntar(n, r);
}

int32_t RoadmapCreciente::Anadir(Velmor& obj, int32_t x, int32_t y) {
  const int32_t n = Nodos() + 1;
  if (n > 32767) LanzarFalla(6);
  nodos_.push_back({static_cast<int16_t>(x), static_cast<int16_t>(y)});
  padre_.push_back(n);
  disco_.push_back(Libre(x, y) ? 0 : 1);
  vecinos_.emplace_back();
  Ventana().mapa.PintarPunto(x, y, kAzul);
  Conectar(obj, n);
  Meter(n);
  return n;
}

bool RoadmapCreciente::Muestra(Aleatorio& azar, Muestreo forma, int32_t& x, int32_t& y) {
  const auto uniforme = [&](int32_t& ux, int32_t& uy) {
    ux = static_cast<int32_t>(std::floor(static_cast<double>(azar.Siguiente()) * ancho_));
    uy = static_cast<int32_t>(std::floor(static_cast<double>(azar.Siguiente()) * alto_));
  };
  switch (forma) {
    case Muestreo::Uniforme:
      uniforme(x, y);
      return Libre(x, y);
    case Muestreo::Puente: {
      int32_t ax = 0, ay = 0;
      uniforme(ax, ay);
      if (Libre(ax, ay)) return false;
      // The second end at a normal distance of about two radii, Box-Muller from two draws.
      const double u = std::max(static_cast<double>(azar.Siguiente()), 0x1p-24);
      const double a = 2.0 * kPi * static_cast<double>(azar.Siguiente());
      const double r = std::sqrt(-2.0 * std::log(u)) * std::max(2.0 * radioPx_, 2.0);
      const auto bx = static_cast<int32_t>(std::lround(ax + r * std::cos(a)));
      const auto by = static_cast<int32_t>(std::lround(ay + r * std::sin(a)));
      if (bx >= 0 && by >= 0 && bx < ancho_ && by < alto_ && Libre(bx, by)) return false;
      x = static_cast<int32_t>(std::floor((ax + bx) / 2.0));
      y = static_cast<int32_t>(std::floor((ay + by) / 2.0));
      return Libre(x, y);
    }
    case Muestreo::Frontera: {
      // The start's and the goal's components in turn; a node of it, then a point in its reach.
      const int32_t lado = turno_++ & 1;
      std::vector<int32_t>& componente = componentes_[lado];
      if (hechoCon_[lado] != Nodos()) {
        // Grows only by the nodes added since, but a new node may have joined another component.
        const int32_t raiz = Raiz(1 + lado);
        componente.clear();
        for (int32_t n = 1; n <= Nodos(); ++n)
          if (Raiz(n) == raiz && disco_[static_cast<size_t>(n)] != 1) componente.push_back(n);
        hechoCon_[lado] = Nodos();
      }
      if (componente.empty()) return false;
      const auto k =
          static_cast<size_t>(static_cast<double>(azar.Siguiente()) * static_cast<double>(componente.size()));
      const Nodo& c = nodos_[static_cast<size_t>(componente[std::min(k, componente.size() - 1)])];
      const double a = 2.0 * kPi * static_cast<double>(azar.Siguiente());
      const double r = std::sqrt(static_cast<double>(azar.Siguiente())) * std::max(regla_.dmax, 1.0);
      x = static_cast<int32_t>(std::floor(c.x + r * std::cos(a)));
      y = static_cast<int32_t>(std::floor(c.y + r * std::sin(a)));
      return Libre(x, y);
    }
  }
  return false;
}

int32_t RoadmapCreciente::Ronda(Velmor& obj, Aleatorio& azar, int32_t cuantos, int32_t tope,
                                const std::function<bool()>& seguir) {
  const MezclaMuestreo& m = regla_.mezcla;
  const int32_t total = std::max(m.uniforme, 0) + std::max(m.puente, 0) + std::max(m.frontera, 0);
  if (total <= 0) return 0;
  int32_t hechos = 0, sinNodo = 0;
  int32_t paso = 0;
  while (hechos < cuantos && Nodos() < tope && !Unidos(1, 2) && sinNodo < kSorteosSinNodo) {
    // The ways in a fixed rotation by their shares, so that a round's mix does not hang on luck.
    const int32_t t = paso++ % total;
    const Muestreo forma = t < m.uniforme              ? Muestreo::Uniforme
                           : t < m.uniforme + m.puente ? Muestreo::Puente
                                                       : Muestreo::Frontera;
    int32_t x = 0, y = 0;
    if (!Muestra(azar, forma, x, y)) {
      ++sinNodo;
      continue;
    }
    sinNodo = 0;
    Anadir(obj, x, y);
    ++hechos;
    if (seguir && !seguir()) break;
  }
  return hechos;
}

void RoadmapCreciente::Exportar(Matriu& v7, Matriu& tree7, Matriu& dist7, int32_t columnas) const {
  const int32_t n = Nodos();
  size_t grado = 0;
  for (const auto& v : vecinos_) grado = std::max(grado, v.size());
  const int32_t ultimaColumna = std::max(columnas, static_cast<int32_t>(grado) + 3);
  v7.mat.Dimensionar(0, n + 1, 0, 2);
  tree7.mat.Dimensionar(0, n + 1, 0, ultimaColumna);
  dist7.mat.Dimensionar(0, n, 0, n);
  for (int32_t i = 1; i <= n; ++i) {
    const auto& lista = vecinos_[static_cast<size_t>(i)];
    v7.mat(i, 0) = nodos_[static_cast<size_t>(i)].x;
    v7.mat(i, 1) = nodos_[static_cast<size_t>(i)].y;
    v7.mat(i, 2) = lista.empty() ? 0 : 1;
    tree7.mat(i, 1) = static_cast<int16_t>(lista.size());
    for (size_t k = 0; k < lista.size(); ++k) {
      tree7.mat(i, static_cast<int64_t>(k) + 2) = static_cast<int16_t>(lista[k].nodo);
      dist7.mat(i, lista[k].nodo) = lista[k].d;
    }
  }
  v7.n1 = static_cast<int16_t>(std::max(n + 1, 3));
}

void RoadmapCreciente::RecalcularComponentes() {
  hechoCon_[0] = hechoCon_[1] = -1;
  for (int32_t i = 0; i <= Nodos(); ++i) padre_[static_cast<size_t>(i)] = i;
  for (int32_t i = 1; i <= Nodos(); ++i)
    for (const Vecino& v : vecinos_[static_cast<size_t>(i)]) Juntar(i, v.nodo);
}

int32_t RoadmapCreciente::QuitarAristasBloqueadas(Velmor& obj) {
  std::fill(disco_.begin(), disco_.end(), int8_t{-1});
  int32_t quitadas = 0;
  for (int32_t i = 1; i <= Nodos(); ++i) {
    auto& lista = vecinos_[static_cast<size_t>(i)];
    for (size_t k = 0; k < lista.size();) {
      const int32_t j = lista[k].nodo;
      // Each edge once, from its lower end; the other end's entry goes with it.
      if (j > i && !Clara(obj, i, j)) {
        auto& otra = vecinos_[static_cast<size_t>(j)];
        otra.erase(std::find_if(otra.begin(), otra.end(), [i](const Vecino& v) { return v.nodo == i; }));
        lista.erase(lista.begin() + static_cast<std::ptrdiff_t>(k));
        ++quitadas;
      } else {
        ++k;
      }
    }
  }
  RecalcularComponentes();
  return quitadas;
}

void RoadmapCreciente::MoverNodo(Velmor& obj, int32_t nodo, int32_t x, int32_t y) {
  if (nodo < 1 || nodo > Nodos()) LanzarFalla(9);
  for (const Vecino& v : vecinos_[static_cast<size_t>(nodo)]) {
    auto& otra = vecinos_[static_cast<size_t>(v.nodo)];
    otra.erase(std::remove_if(otra.begin(), otra.end(), [nodo](const Vecino& w) { return w.nodo == nodo; }),
               otra.end());
  }
  vecinos_[static_cast<size_t>(nodo)].clear();
  for (auto& c : celdas_) c.erase(std::remove(c.begin(), c.end(), nodo), c.end());
  nodos_[static_cast<size_t>(nodo)] = {static_cast<int16_t>(x), static_cast<int16_t>(y)};
  disco_[static_cast<size_t>(nodo)] = Libre(x, y) ? 0 : 1;
  RecalcularComponentes();
  Conectar(obj, nodo);
  Meter(nodo);
}

namespace {

// Columns of the tree matrix the published build is given (two more for a search), the same for
// a first plan and a replan.
int32_t ColumnasDeArbol(const AjustesRoadMap& a) {
  return std::max<int32_t>(a.conmax, a.kvehins + 1) + 3;
}

ReglaCrecimiento Regla(float rad7, const AjustesRoadMap& a) {
  ReglaCrecimiento regla;
  regla.radio = static_cast<double>(rad7);
  regla.Escala = a.Escala;
  regla.dmax = a.dismax7 * a.Escala;
  regla.dmin = a.dismin * a.Escala;
  regla.aristas = std::max<int32_t>(a.kvehins + 1, 1);
  regla.mezcla = MezclaDelHilo();
  return regla;
}

// Steps 3 and 4 of a query, for PlanificarRuta and ReplanificarRuta alike.
int16_t CrecerYBuscar(Velmor& obj, RoadmapCreciente& r, double& PuntoPartidaX, double& PuntoPartidaY,
                      double& PuntoDestinoX, double& puntoDestinoY, float rad7, AjustesRoadMap& a,
                      const PresupuestoRuta& presupuesto, int64_t comienzo, int32_t columnas, Matriu& v7,
                      Matriu& tree7, Matriu& dist7, Matriu& cami, InformeRuta& informe,
                      const std::function<void(const InformeRuta&)>& progreso, bool inicioLibre,
                      bool metaLibre) {
  const int32_t ultimo = informe.nodosPublicados;
  const int32_t tope = std::max(ultimo, std::min(presupuesto.nodos, 32766));
  auto informar = [&] {
    informe.unidos = r.Unidos(1, 2);
    informe.nodos = r.Nodos();
    informe.aristas = r.Aristas();
    informe.milisegundos = AhoraMs() - comienzo;
    if (progreso) progreso(informe);
  };
  informar();

  // 3. Rounds of new nodes, each a quarter of the roadmap, until joined or out of budget. No edge
  // can reach an end whose own disc covers an obstacle: then no round is spent.
  bool sinTiempo = false;
  if (inicioLibre && metaLibre) {
    GuardiaPlanificacion guardia;
    obj.final = false;
    auto seguir = [&] {
      sinTiempo = AhoraMs() - comienzo >= presupuesto.milisegundos;
      return !sinTiempo;
    };
    while (!r.Unidos(1, 2) && r.Nodos() < tope && !sinTiempo) {
      Ceder(obj);
      const int32_t hechos = r.Ronda(obj, Generador(), std::max(32, r.Nodos() / 4), tope, seguir);
      ++informe.rondas;
      informar();
      if (hechos == 0) break;  // the robot fits nowhere new
    }
  }

  // 4. Back into the host's matrices, and the shortest route on them.
  r.Exportar(v7, tree7, dist7, columnas);
  const double radioPx = static_cast<double>(rad7) * a.Escala;
  DibujarExtremos(PuntoPartidaX, PuntoPartidaY, PuntoDestinoX, puntoDestinoY,
                  Sumar16(a.ample7, a.alt7) / 400.0, RellenoExtremos::Solido);
  cami.mat.Dimensionar(0, 2, 0, r.Nodos() + 1);
  int32_t meta = 2, inicio = 1;
  Variante longitud;
  const int16_t hay = obj.RutaMasCorta(meta, inicio, cami, tree7, dist7, v7, longitud);
  informe.milisegundos = AhoraMs() - comienzo;
  if (hay != 0) {
    informe.longitud = ValorNumerico(longitud);
    return 1;
  }
  const std::string radio = Numero(static_cast<double>(rad7), 0) + " (" + Numero(radioPx, 1) + " pixels)";
  if (!inicioLibre) {
    informe.motivo = "the start is closer to an obstacle than the robot's radius, " + radio;
  } else if (!metaLibre) {
    informe.motivo = "the goal is closer to an obstacle than the robot's radius, " + radio;
  } else {
    informe.motivo = "start and goal not joined after " + std::to_string(r.Nodos()) + " nodes and " +
                     std::to_string(informe.milisegundos) +
                     " ms; the narrowest gap on the way may be narrower than the robot, radius " + radio;
  }
  return 0;
}

}  // namespace

int16_t Velmor::PlanificarRuta(std::string& NombreFichero, Matriu& v7, Matriu& tree7, Matriu& dist7,
                               Matriu& cami, double& PuntoPartidaX, double& PuntoPartidaY,
                               double& PuntoDestinoX, double& puntoDestinoY, float& rad7,
                               AjustesRoadMap& Ajustes, PresupuestoRuta& presupuesto, int32_t& App,
                               int32_t& Sys, InformeRuta& informe,
                               const std::function<void(const InformeRuta&)>& progreso) {
  EnUso uso(this);
  if (Estado().planificando > 0) LanzarFalla(5);
  const int64_t comienzo = AhoraMs();
  informe = InformeRuta{};

  // 1. The published build, on matrices sized as its caller sizes them.
  AjustesRoadMap& a = Ajustes;
  const int32_t ultimo = std::max<int32_t>(a.vmax, 2);
  const int32_t columnas = ColumnasDeArbol(a);
  Matriu v, t, d;
  v.mat.Dimensionar(0, std::max(ultimo + 1, 3), 0, 2);
  t.mat.Dimensionar(0, std::max(ultimo + 1, 3), 0, columnas);
  d.mat.Dimensionar(0, ultimo, 0, ultimo);
  {
    const int64_t filas =
        std::max<int64_t>(1001, static_cast<int64_t>(ultimo) * (std::max<int32_t>(a.kvehins, 0) + 1) + 1);
    CapacidadPropia capacidad(static_cast<int32_t>(std::min<int64_t>(filas, 1 << 24)));
    RoadMap(NombreFichero, v, t, d, a.Escala, a.ample7, a.alt7, rad7, a.vmax, a.dismax7, a.dismin, a.kvehins,
            a.conmax, PuntoPartidaX, PuntoPartidaY, PuntoDestinoX, puntoDestinoY, App, Sys, a.replanif,
            a.ZonaAltaDensidad, a.Visualizar);
  }

  // 2. Into the growing roadmap.
  ReglaCrecimiento regla = Regla(rad7, a);
  RoadmapCreciente r(Ventana().mapa.Ancho(), Ventana().mapa.Alto(), regla);
  r.DesdeMatrices(v, t, d, ultimo);
  informe.nodosPublicados = ultimo;

  const bool inicioLibre = r.Libre(v.mat(1, 0), v.mat(1, 1)), metaLibre = r.Libre(v.mat(2, 0), v.mat(2, 1));
  return CrecerYBuscar(*this, r, PuntoPartidaX, PuntoPartidaY, PuntoDestinoX, puntoDestinoY, rad7, a,
                       presupuesto, comienzo, columnas, v7, tree7, dist7, cami, informe, progreso,
                       inicioLibre, metaLibre);
}

int16_t Velmor::ReplanificarRuta(std::string& NombreFichero, Matriu& v7, Matriu& tree7, Matriu& dist7,
                                 Matriu& cami, double& PuntoPartidaX, double& PuntoPartidaY, float& rad7,
                                 AjustesRoadMap& Ajustes, PresupuestoRuta& presupuesto, int32_t& App,
                                 int32_t& Sys, InformeRuta& informe,
                                 const std::function<void(const InformeRuta&)>& progreso) {
  EnUso uso(this);
  if (Estado().planificando > 0) LanzarFalla(5);
  const int64_t comienzo = AhoraMs();
  informe = InformeRuta{};
  const int32_t ultimo = v7.n1 - 1;
  if (ultimo < 2 || v7.mat.Superior(0) < ultimo || tree7.mat.Superior(0) < ultimo ||
      dist7.mat.Superior(0) < ultimo)
    LanzarFalla(9);
  AjustesRoadMap& a = Ajustes;
  const int32_t columnas = ColumnasDeArbol(a);

  // 1. The changed map for the segment test, and the roadmap as the last query left it.
  CargarMapaRecta(NombreFichero, App, Sys);
  ReglaCrecimiento regla = Regla(rad7, a);
  RoadmapCreciente r(a.ample7, a.alt7, regla);
  r.DesdeMatrices(v7, tree7, dist7, ultimo);
  informe.nodosPublicados = ultimo;
  // 2. What the new obstacles cut goes (a node inside one loses every edge, since no segment to
  // it is clear); the start moves to where the robot is.
  r.QuitarAristasBloqueadas(*this);
  const auto x = static_cast<int32_t>(std::floor(PuntoPartidaX)),
             y = static_cast<int32_t>(std::floor(PuntoPartidaY));
  r.MoverNodo(*this, 1, x, y);
  double metaX = v7.mat(2, 0), metaY = v7.mat(2, 1);
  const bool inicioLibre = r.Libre(x, y), metaLibre = r.Libre(v7.mat(2, 0), v7.mat(2, 1));
  return CrecerYBuscar(*this, r, PuntoPartidaX, PuntoPartidaY, metaX, metaY, rad7, a, presupuesto, comienzo,
                       columnas, v7, tree7, dist7, cami, informe, progreso, inicioLibre, metaLibre);
}

}  // namespace trazea
