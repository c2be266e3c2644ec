#include "planner/constructor.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace trazea {

namespace {

// Failed draws of one sample before the region is searched once for an acceptable pixel. Large
// enough that a map with any sizeable free area never gets there.
constexpr int64_t kIntentosAntesDeBuscar = int64_t{1} << 16;

// The coordinates of a sample for the draws u and v, the sampler's own formulas.
double MuestraX(const ParametrosMuestreo& p, bool enZona, double u) {
  if (enZona) return std::floor(p.zona->TopCornerX + u * (p.zona->BottomCornerX - p.zona->TopCornerX));
  return std::floor(u * p.ample);
}
double MuestraY(const ParametrosMuestreo& p, bool enZona, double v) {
  if (enZona) return p.zona->TopCornerY - std::floor((p.zona->TopCornerY - p.zona->BottonCornerY) * v);
  return std::floor(v * p.alt);
}

bool Aceptable(int32_t color) {
  return color != kNegro && color != -1;
}

// A draw is a whole multiple of 2^-24 (Aleatorio::Siguiente), so a coordinate takes at most 2^24
// values however wide its range, and it is monotonic in the draw. For each pixel index in [0, n),
// how many of the 2^24 draw values land on it, found by bisection on the draw at each index.
template <class F>
std::vector<int64_t> SorteosPorIndice(F coordenada, int32_t n) {
  constexpr int64_t kPasos = int64_t{1} << 24;
  // The pixel under the coordinate, as the canvas reads it.
  auto indice = [&](int64_t m) { return std::floor(coordenada(static_cast<double>(m) * 0x1p-24)); };
  std::vector<int64_t> cuenta(static_cast<size_t>(std::max(n, 0)), 0);
  const double primero = indice(0), ultimo = indice(kPasos - 1);
  if (std::isnan(primero) || std::isnan(ultimo)) return cuenta;  // non-finite region
  const bool creciente = primero <= ultimo;
  // The first draw whose index is at or past t in the coordinate's direction.
  auto desde = [&](double t) {
    int64_t lo = 0, hi = kPasos;
    while (lo < hi) {
      const int64_t medio = lo + (hi - lo) / 2;
      const double i = indice(medio);
      if (creciente ? i >= t : i <= t) {
        hi = medio;
      } else {
        lo = medio + 1;
      }
    }
    return lo;
  };
  for (int32_t t = 0; t < n; ++t) {
    const int64_t a = desde(t);
    if (a < kPasos && indice(a) == t)
      cuenta[static_cast<size_t>(t)] = desde(creciente ? t + 1.0 : t - 1.0) - a;
  }
  return cuenta;
}

// Draw pairs out of the 2^48 that must reach an acceptable pixel before the region counts as
// having one. A pixel that only the pair of two zero draws reaches (the corner pixel of an area
// whose extents are both negative) is one pair: hitting it would take some 10^14 draws.
constexpr int64_t kParesMinimos = 256;

// Whether the draws can reach a point that the paint rule accepts. x and y come from two
// separate draws, so a pixel is reached by (draws of its column) x (draws of its row) of the
// pairs; the region has a free pixel when those products over the acceptable pixels reach
// kParesMinimos. Only points on the canvas can be acceptable.
bool HayPixelAceptable(const Lienzo& lienzo, const ParametrosMuestreo& p, bool enZona) {
  const std::vector<int64_t> columnas =
      SorteosPorIndice([&](double u) { return MuestraX(p, enZona, u); }, lienzo.Ancho());
  const std::vector<int64_t> filas =
      SorteosPorIndice([&](double v) { return MuestraY(p, enZona, v); }, lienzo.Alto());
  int64_t pares = 0;
  for (int32_t y = 0; y < lienzo.Alto(); ++y) {
    const int64_t enFila = filas[static_cast<size_t>(y)];
    if (enFila == 0) continue;
    int64_t enColumnas = 0;
    for (int32_t x = 0; x < lienzo.Ancho(); ++x) {
      const int64_t c = columnas[static_cast<size_t>(x)];
      if (c != 0 && Aceptable(lienzo.LeerPunto(x, y))) enColumnas += c;
    }
    pares += enFila * enColumnas;  // at most 2^48 in all
    if (pares >= kParesMinimos) return true;
  }
  return false;
}

}  // namespace

void FijarCapacidadListas(int32_t filas) {
  if (filas < 1)
    LanzarFalla(5, "Invalid procedure call or argument: the builder lists need at least one row");
  ajustes.capacidadListas.store(filas);
}

int32_t CapacidadListas() {
  return ajustes.capacidadListas.load();
}

void ListaLocal::Crecer(size_t fila) {
  const size_t filas =
      std::min(std::max({fila + 1, 2 * datos_.size(), size_t{64}}), static_cast<size_t>(filas_));
  try {
    datos_.resize(filas, {0, 0, 0});
  } catch (const std::bad_alloc&) {
    LanzarFalla(7);
  }
}

namespace {
int32_t CapacidadEnUso() {
  const int32_t propia = Estado().capacidadListasPropia;
  return propia > 0 ? propia : CapacidadListas();
}
}  // namespace

ListasConstructor::ListasConstructor() : Candidatos(CapacidadEnUso()), Aristas(CapacidadEnUso()) {}

void ComprobarEscala(double Escala, double dismaxMayor) {
  // Not positive (or not a number), every edge window is empty and the roadmap has no edge.
  if (!(Escala > 0.0) || std::isinf(Escala))
    LanzarFalla(5, "Invalid procedure call or argument: Escala must be a positive number");
  // So small that the widest window the call can ask for is narrower than a pixel: only nodes on
  // one pixel could be joined, and the robot's disc shrinks to nothing.
  if (!(std::max(dismaxMayor, kDismaxMayor16) * Escala >= 1.0)) {
    LanzarFalla(5, "Invalid procedure call or argument: Escala is too small: an edge window of " +
                       std::to_string(static_cast<int64_t>(std::max(dismaxMayor, kDismaxMayor16))) +
                       " world units would be narrower than one pixel");
  }
}

void ComprobarArea(double ample, double alt, const Zona& zona, bool muestrea) {
  // Densidad 99 or more sends every draw to the zone.
  if (!muestrea || (zona.UsarZona && zona.Densidad >= 99)) return;
  // floor(u x extent) is negative for every draw but 0, so only one draw in 2^24 lands on the
  // canvas along that axis: the sampling would all but never place a node.
  for (const auto& [valor, nombre] : {std::pair{ample, "ample7"}, std::pair{alt, "alt7"}}) {
    if (!(valor >= 0.0))
      LanzarFalla(5, std::string("Invalid procedure call or argument: ") + nombre +
                         " is negative or not a number: the map has no free pixel that a sample can reach");
  }
}

void MuestrearPunto(const ParametrosMuestreo& p, double& x, double& y) {
  Aleatorio& rnd = Generador();
  bool enZona = false;
  if (p.zona != nullptr && p.zona->UsarZona) {
    const double reparto = std::floor(static_cast<double>(rnd.Siguiente()) * 100.0);
    rnd.Resembrar();
    enZona = reparto <= p.zona->Densidad;
  }
  Lienzo& lienzo = Ventana().mapa;
  int64_t fallos = 0;
  for (;;) {
    const double u = rnd.Siguiente();
    const double v = rnd.Siguiente();
    x = MuestraX(p, enZona, u);
    y = MuestraY(p, enZona, v);
    if (lienzo.LeerPunto(x, y) != kNegro) lienzo.PintarPunto(x, y, kAzul);
    if (lienzo.LeerPunto(x, y) == kAzul) return;
    if (++fallos % kIntentosAntesDeBuscar != 0) continue;
    // Without this the loop would never end on a region that has no free pixel.
    if (fallos == kIntentosAntesDeBuscar && !HayPixelAceptable(lienzo, p, enZona)) {
      LanzarFalla(5, enZona ? "Invalid procedure call or argument: the sampling zone has no free pixel"
                            : "Invalid procedure call or argument: the map has no free pixel to sample");
    }
    // A free pixel that few draws reach (a huge area over a small map) can take hours to hit.
    if (p.objeto != nullptr) {
      Ceder(*p.objeto);
    } else {
      BombearEventos();
    }
  }
}

void AbrirConstruccion(const std::string& fichero, double ample, double alt, int32_t App, int32_t Sys,
                       bool visualizar) {
  Generador().Sembrar();
  VentanaDepuracion& v = Ventana();
  if (visualizar) {
    v.Mostrar();
  } else {
    v.Ocultar();
  }
  v.FijarEstado(EstadoVentana::Normal);
  CargarMapaCompleto(fichero, App, Sys);
  v.mapa.FijarEscala(ample, alt);
  v.FijarTamano(v.mapa.Ancho() * kTwipsPorPixel + 70, v.mapa.Alto() * kTwipsPorPixel + 300);
}

void DibujarExtremos(double partidaX, double partidaY, double destinoX, double destinoY, double radio,
                     RellenoExtremos relleno) {
  Lienzo& lienzo = Ventana().mapa;
  if (relleno == RellenoExtremos::Solido) {
    lienzo.estiloRelleno = 0;
    lienzo.colorRelleno = kAzul;
  } else {
    lienzo.estiloRelleno = 1;
  }
  lienzo.Circulo(partidaX, partidaY, radio, kAzul);
  lienzo.Circulo(destinoX, destinoY, radio, kAzul);
}

void GuardarExtremos(Matriu& v7, double partidaX, double partidaY, double destinoX, double destinoY) {
  v7.mat(1, 0) = AEntero16(partidaX);
  v7.mat(1, 1) = AEntero16(partidaY);
  v7.mat(2, 0) = AEntero16(destinoX);
  v7.mat(2, 1) = AEntero16(destinoY);
}

void GuardarNodo(Matriu& v7, int32_t i, double x, double y) {
  v7.mat(i, 0) = AEntero16(x);
  v7.mat(i, 1) = AEntero16(y);
}

RejillaCandidatos::RejillaCandidatos(double ancho, double alto, double dmax) {
  if (!(ancho >= 1.0 && alto >= 1.0 && ancho <= 65536.0 && alto <= 65536.0 && dmax > 0.0 && dmax < 65536.0))
    return;
  // Within reach of every point the whole grid or nearly: the plain scan is as quick.
  util_ = std::ceil(ancho / dmax) * std::ceil(alto / dmax) > 9.0;
  // Cells half as wide as the window: the cells a point looks at then cover little more than
  // the disc of the window around it.
  lado_ = std::max(dmax / 2.0, 1.0);
  // At most about a million cells, however small the window.
  while ((std::ceil(ancho / lado_) * std::ceil(alto / lado_)) > 1048576.0) lado_ *= 2.0;
  columnas_ = static_cast<int64_t>(std::ceil(ancho / lado_));
  filas_ = static_cast<int64_t>(std::ceil(alto / lado_));
  if (util_) celdas_.resize(static_cast<size_t>(columnas_ * filas_));
}

std::vector<RejillaCandidatos::Nodo>& RejillaCandidatos::Celda(int16_t x, int16_t y) {
  const int64_t cx = static_cast<int64_t>(std::floor(x / lado_)),
                cy = static_cast<int64_t>(std::floor(y / lado_));
  if (x < 0 || y < 0 || cx >= columnas_ || cy >= filas_) return fuera_;
  return celdas_[static_cast<size_t>(cy * columnas_ + cx)];
}

void RejillaCandidatos::Anadir(int32_t j, int16_t x, int16_t y, const DiscosPropios* discos) {
  if (discos != nullptr && discos->Conocido(j, x, y) == EstadoDisco::Bloqueado) {
    cegados_.push_back({j, x, y});
  } else {
    Celda(x, y).push_back({j, x, y});
  }
  xs_.push_back(x);
  ys_.push_back(y);
}

void RejillaCandidatos::Reconstruir(const Matriu& v7, int32_t hasta) {
  for (auto& c : celdas_) c.clear();
  fuera_.clear();
  saturados_.clear();
  cegados_.clear();
  xs_.clear();
  ys_.clear();
  for (int32_t j = 1; j <= hasta; ++j) Anadir(j, v7.mat(j, 0), v7.mat(j, 1));
}

void RejillaCandidatos::Reponer(const Arreglo2D<int16_t>& t, double conmax) {
  size_t quedan = 0;
  for (const Nodo& n : saturados_) {
    if (t(n.j, 1) < conmax) {
      Celda(n.x, n.y).push_back(n);
    } else {
      saturados_[quedan++] = n;
    }
  }
  saturados_.resize(quedan);
}

bool RejillaCandidatos::Reunir(const Matriu& v7, const Matriu& tree7, double x, double y,
                               const FiltroCandidatos& f, bool basta, const DiscosPropios* discos) {
  const Arreglo2D<int16_t>& v = v7.mat;
  const Arreglo2D<int16_t>& t = tree7.mat;
  if (!util_ || f.desde < 1 || f.hasta < f.desde || !std::isfinite(x) || !std::isfinite(y)) return false;
  // The rows and columns that the plain scan reads, so that it could not have faulted.
  if (!v.Dimensionado() || v.Inferior(0) > 1 || v.Superior(0) < f.hasta || v.Inferior(1) > 0 ||
      v.Superior(1) < 1)
    return false;
  if (!t.Dimensionado() || t.Inferior(0) > f.desde || t.Superior(0) < f.hasta || t.Inferior(1) > 1 ||
      t.Superior(1) < 1)
    return false;
  if (f.propio != 0 && (f.propio < t.Inferior(0) || f.propio > t.Superior(0))) return false;

  const size_t guardadas = xs_.size();
  // While no host code ran since the last scan, the rows kept are as v7 holds them and every
  // degree is at least what it was (only the builder wrote, and it only raises them).
  const bool intactas = sincronizada_ && llamadas_ == rapido.llamadasAlHost && conmax_ == f.conmax &&
                        guardadas <= static_cast<size_t>(f.hasta);
  if (!intactas) {
    // Rows 1 to hasta are contiguous in each column of v7.
    const size_t comunes = std::min<size_t>(guardadas, static_cast<size_t>(f.hasta));
    if (guardadas > comunes ||
        (comunes > 0 && (std::memcmp(&v(1, 0), xs_.data(), comunes * sizeof(int16_t)) != 0 ||
                         std::memcmp(&v(1, 1), ys_.data(), comunes * sizeof(int16_t)) != 0))) {
      Reconstruir(v7, f.hasta);
    } else {
      // The host may have lowered a degree: what is below the limit again goes back; and it may
      // have changed the map, so the nodes left out for their disc go back too.
      Reponer(t, f.conmax);
      for (const Nodo& n : cegados_) Celda(n.x, n.y).push_back(n);
      cegados_.clear();
    }
  }
  for (int32_t j = static_cast<int32_t>(xs_.size()) + 1; j <= f.hasta; ++j)
    Anadir(j, v(j, 0), v(j, 1), discos);
  sincronizada_ = true;
  llamadas_ = rapido.llamadasAlHost;
  conmax_ = f.conmax;

  hallados_.clear();
  if (!(f.propio == 0 || t(f.propio, 1) < f.limitePropio)) return true;
  // Squared distances beyond this have their root beyond dmax whatever its rounding, so most
  // nodes of the cells are passed over without one.
  const double lejos2 = f.dmax * f.dmax * (1.0 + 1e-9) + 1e-9;
  // 1 a candidate (and `basta`: enough), 0 not one, -1 at its degree limit: it never will be
  // again in this build, and leaves the cells.
  auto mirar = [&](const Nodo& nodo) {
    const double dy = nodo.y - y;
    const double dx = nodo.x - x;
    const double d2 = dy * dy + dx * dx;
    if (!(d2 <= lejos2)) return 0;
    if (!(t(nodo.j, 1) < f.conmax)) return -1;
    if (nodo.j < f.desde || nodo.j > f.hasta || nodo.j == f.excluido) return 0;
    const double d = std::sqrt(d2);
    if (!(d <= f.dmax && d >= f.dmin)) return 0;
    hallados_.push_back({nodo.j, d});
    return basta ? 1 : 0;
  };
  auto recorrer = [&](std::vector<Nodo>& c) {
    for (size_t k = 0; k < c.size();) {
      const int r = mirar(c[k]);
      if (r > 0) return true;
      if (r < 0) {
        saturados_.push_back(c[k]);
        c[k] = c.back();
        c.pop_back();
      } else {
        ++k;
      }
    }
    return false;
  };
  // A node within dmax lies within dmax of the point along each axis; the margin covers the
  // rounding of the distance of a point that is not a whole pixel.
  const double alcance = f.dmax + 1e-6 * (1.0 + f.dmax + std::fabs(x) + std::fabs(y));
  auto celda = [&](double c, int64_t maximo) {
    return static_cast<int64_t>(std::clamp(std::floor(c / lado_), -1.0, static_cast<double>(maximo)));
  };
  const int64_t cy0 = std::max<int64_t>(celda(y - alcance, filas_), 0);
  const int64_t cy1 = std::min<int64_t>(celda(y + alcance, filas_), filas_ - 1);
  for (int64_t cy = cy0; cy <= cy1; ++cy) {
    // The row of cells spans [cy, cy + 1) x lado_ in y: only the part of it within the reach of
    // the point can hold a candidate.
    const double arriba = static_cast<double>(cy) * lado_;
    const double fuera = std::max({0.0, arriba - y, y - (arriba + lado_)});
    const double medio = std::sqrt(std::max(0.0, alcance * alcance - fuera * fuera)) + 1e-6 * (1.0 + alcance);
    const int64_t cx0 = std::max<int64_t>(celda(x - medio, columnas_), 0);
    const int64_t cx1 = std::min<int64_t>(celda(x + medio, columnas_), columnas_ - 1);
    for (int64_t cx = cx0; cx <= cx1; ++cx)
      if (recorrer(celdas_[static_cast<size_t>(cy * columnas_ + cx)])) return true;
  }
  if (recorrer(fuera_)) return true;
  // Left out for their disc: all of them for a caller that wants every candidate, one at most
  // (whether there is any) for the builder's turn, and only when nothing else was found.
  if (discos != nullptr && !hallados_.empty()) return true;
  for (const Nodo& n : cegados_) {
    if (mirar(n) > 0 || (discos != nullptr && !hallados_.empty())) return true;
  }
  return true;
}

bool RejillaCandidatos::Recoger(ListasConstructor& listas, const Matriu& v7, const Matriu& tree7, double x,
                                double y, const FiltroCandidatos& f, int32_t& n) {
  if (!Reunir(v7, tree7, x, y, f, false)) return false;
  // In the plain scan's order, with its writes (and so its faults).
  std::sort(hallados_.begin(), hallados_.end(), [](const Hallado& a, const Hallado& b) { return a.j < b.j; });
  n = 0;
  for (const Hallado& h : hallados_) {
    ++n;
    listas.Candidatos(n, 0) = static_cast<int16_t>(h.j);
    listas.Candidatos(n, 1) = AEntero16(h.d);
  }
  return true;
}

int32_t RecogerCandidatos(ListasConstructor& listas, const Matriu& v7, const Matriu& tree7, double x,
                          double y, const FiltroCandidatos& f) {
  int32_t n = 0;
  if (f.rejilla != nullptr && f.rejilla->Recoger(listas, v7, tree7, x, y, f, n)) return n;
  for (int32_t j = f.desde; j <= f.hasta; ++j) {
    if (j == f.excluido) continue;
    const double dy = v7.mat(j, 1) - y;
    const double dx = v7.mat(j, 0) - x;
    const double d = std::sqrt(dy * dy + dx * dx);
    // Every term is read, as the builder evaluates the whole condition.
    const bool propioLibre = f.propio == 0 || tree7.mat(f.propio, 1) < f.limitePropio;
    const bool libre = tree7.mat(j, 1) < f.conmax;
    if (propioLibre && libre && d <= f.dmax && d >= f.dmin) {
      ++n;
      listas.Candidatos(n, 0) = static_cast<int16_t>(j);
      listas.Candidatos(n, 1) = AEntero16(d);
    }
  }
  return n;
}

void OrdenarCandidatos(ListasConstructor& listas, int32_t n) {
  ListaLocal& c = listas.Candidatos;
  struct Fila {
    int16_t nodo, d;
  };
  std::vector<Fila> filas;
  filas.reserve(static_cast<size_t>(std::max(n, 0)));
  bool acotadas = true;
  for (int32_t r = 1; r <= n; ++r) {
    filas.push_back({c(r, 0), c(r, 1)});
    acotadas = acotadas && filas.back().d <= 10000;
  }
  if (acotadas) {
    // With every distance within the running minimum's start, the swaps amount to this order:
    // by distance, and of equal ones the row collected later first. The literal passes cost n^2
    // per node, which a large roadmap feels.
    std::vector<size_t> orden(filas.size());
    for (size_t k = 0; k < orden.size(); ++k) orden[k] = k;
    std::sort(orden.begin(), orden.end(),
              [&](size_t a, size_t b) { return filas[a].d != filas[b].d ? filas[a].d < filas[b].d : a > b; });
    std::vector<Fila> ordenadas;
    ordenadas.reserve(filas.size());
    for (size_t k : orden) ordenadas.push_back(filas[k]);
    filas.swap(ordenadas);
  } else {
    for (size_t r = 0; r < filas.size(); ++r) {
      int32_t minimo = 10000;
      for (size_t s = r; s < filas.size(); ++s) {
        if (filas[s].d <= minimo) {
          std::swap(filas[r], filas[s]);
          minimo = filas[r].d;
        }
      }
    }
  }
  for (int32_t r = 1; r <= n; ++r) {
    c(r, 0) = filas[static_cast<size_t>(r - 1)].nodo;
    c(r, 1) = filas[static_cast<size_t>(r - 1)].d;
  }
}

void DiscosPropios::Renovar() {
  const IdentidadMapa ahora = MapaDeLaPrueba();
  if (ahora == mapa_) return;
  mapa_ = ahora;
  nodos_.clear();
}

bool DiscosPropios::Bloqueado(int32_t nodo, double x, double y, double radio, double Escala) {
  if (nodo < 0) return false;
  const double px = std::nearbyint(x), py = std::nearbyint(y);
  if (static_cast<size_t>(nodo) >= nodos_.size()) nodos_.resize(static_cast<size_t>(nodo) + 1);
  Entrada& e = nodos_[static_cast<size_t>(nodo)];
  if (!e.hecho || e.x != px || e.y != py) {
    e = {px, py, DiscoDeExtremo(x, y, radio, Escala), true};
  }
  return e.estado == EstadoDisco::Bloqueado;
}

EstadoDisco DiscosPropios::Conocido(int32_t nodo, double x, double y) const {
  if (nodo < 0 || static_cast<size_t>(nodo) >= nodos_.size()) return EstadoDisco::Desconocido;
  const Entrada& e = nodos_[static_cast<size_t>(nodo)];
  return e.hecho && e.x == std::nearbyint(x) && e.y == std::nearbyint(y) ? e.estado
                                                                         : EstadoDisco::Desconocido;
}

int32_t ProbarCandidatos(Velmor& obj, ListasConstructor& listas, int32_t n, int32_t nuevo, double x, double y,
                         Matriu& v7, Matriu& tree7, Matriu& dist7, const ParametrosPrueba& p) {
  int32_t m = 0;
  DiscosPropios* discos = n > 0 ? p.discos : nullptr;
  if (discos != nullptr) {
    discos->Renovar();
    if (discos->Bloqueado(nuevo, x, y, p.radio, p.Escala)) {
      // Every test of this turn would answer "blocked"; a test leaves the default context's
      // colour at 0.
      MgraColor(M_DEFAULT, 0.0);
      return 0;
    }
  }
  bool colorPuesto = false;
  for (int32_t r = 1; r <= n && !(m > p.kvehins); ++r) {
    const int32_t c = listas.Candidatos(r, 0);
    double ax = x, ay = y;
    double bx = v7.mat(c, 0), by = v7.mat(c, 1);
    double radio = p.radio, escala = p.Escala, vacio = 0.0, auxiliar = 0.0;
    bool replan = p.replanif;
    bool obstaculo = false;
    if (discos != nullptr && discos->Bloqueado(c, bx, by, p.radio, p.Escala)) {
      if (!colorPuesto) MgraColor(M_DEFAULT, 0.0);
      colorPuesto = true;
      obstaculo = true;
    } else {
      obj.Recta(ax, ay, bx, by, radio, obstaculo, replan, vacio, auxiliar, escala);
    }
    if (!obstaculo) {
      HacerArista(listas, c, nuevo, listas.Candidatos(r, 1), x, y, v7, tree7, dist7);
      ++m;
    }
  }
  return m;
}

int32_t TurnoDeNodo(Velmor& obj, ListasConstructor& listas, int32_t nuevo, double x, double y, Matriu& v7,
                    Matriu& tree7, Matriu& dist7, const FiltroCandidatos& f, const ParametrosPrueba& p) {
  RejillaCandidatos* rejilla = f.rejilla;
  DiscosPropios* discos = p.discos;
  // The plain blocks wherever the turn could fault in them: a list that could overflow, a
  // distance that could leave 16 bits or the ordering's bound, matrices without the rows read.
  const bool sinFallas = rejilla != nullptr && discos != nullptr && f.dmax <= 10000.0 &&
                         static_cast<int64_t>(f.hasta) - f.desde + 1 < CapacidadListas();
  if (sinFallas) {
    discos->Renovar();
    // A new node whose disc is blocked makes no edge; whether it had a candidate at all says
    // whether a test would have run (and left the drawing colour at 0).
    const bool propioBloqueado = discos->Bloqueado(nuevo, x, y, p.radio, p.Escala);
    const bool propioLibre = discos->Conocido(nuevo, x, y) == EstadoDisco::Libre;
    if (rejilla->Reunir(v7, tree7, x, y, f, propioBloqueado, discos)) {
      std::vector<RejillaCandidatos::Hallado>& h = rejilla->hallados_;
      if (!h.empty()) MgraColor(M_DEFAULT, 0.0);
      if (propioBloqueado || h.empty()) return 0;
      // The order of OrdenarCandidatos (by rounded distance, the later node first among equal
      // ones), sorted only as far as the tries reach; candidates whose disc is known to be
      // blocked would be tried in vain and are left out.
      auto& orden = rejilla->orden_;
      orden.clear();
      for (const auto& c : h) {
        const auto d = static_cast<int16_t>(std::nearbyint(c.d));
        if (discos->Conocido(c.j, v7.mat(c.j, 0), v7.mat(c.j, 1)) != EstadoDisco::Bloqueado)
          orden.push_back({c.j, d});
      }
      auto antes = [](const RejillaCandidatos::Orden& a, const RejillaCandidatos::Orden& b) {
        return a.d != b.d ? a.d < b.d : a.j > b.j;
      };
      int32_t m = 0;
      size_t ordenados = 0;
      // No yield between the tests of a turn: the map is looked up once, and the colour that each
      // test would set again was set above.
      PruebasDeTurno pruebas =
          p.primerTurno > 0 && nuevo >= p.primerTurno
              ? PruebasDeTurno(int64_t{nuevo} - p.primerTurno + 1, int64_t{p.ultimoTurno} - nuevo)
              : PruebasDeTurno();
      for (size_t r = 0; r < orden.size() && !(m > p.kvehins); ++r) {
        if (r == ordenados) {
          ordenados = std::min(orden.size(), std::max<size_t>(2 * ordenados, r + 8));
          std::partial_sort(orden.begin() + static_cast<std::ptrdiff_t>(r),
                            orden.begin() + static_cast<std::ptrdiff_t>(ordenados), orden.end(), antes);
        }
        const int32_t c = orden[r].j;
        double ax = x, ay = y;
        double bx = v7.mat(c, 0), by = v7.mat(c, 1);
        if (discos->Bloqueado(c, bx, by, p.radio, p.Escala)) continue;
        // Both discs known clear: the exact test looks at the outline's spans only.
        const bool extremosLibres = propioLibre && discos->Conocido(c, bx, by) == EstadoDisco::Libre;
        if (!pruebas.Obstaculo(ax, ay, bx, by, p.radio, p.Escala, extremosLibres)) {
          HacerArista(listas, c, nuevo, orden[r].d, x, y, v7, tree7, dist7);
          ++m;
        }
      }
      return m;
    }
  }
  const int32_t n = RecogerCandidatos(listas, v7, tree7, x, y, f);
  OrdenarCandidatos(listas, n);
  return ProbarCandidatos(obj, listas, n, nuevo, x, y, v7, tree7, dist7, p);
}

void HacerArista(ListasConstructor& listas, int32_t c, int32_t nuevo, int16_t d, double x, double y,
                 Matriu& v7, Matriu& tree7, Matriu& dist7) {
  listas.Aristas(listas.e, 0) = static_cast<int16_t>(c);
  listas.Aristas(listas.e, 1) = static_cast<int16_t>(nuevo);
  v7.mat(c, 2) = 1;
  dist7.mat(c, nuevo) = d;
  dist7.mat(nuevo, c) = d;
  const int16_t gradoC = Sumar16(tree7.mat(c, 1), 1);
  tree7.mat(c, 1) = gradoC;
  tree7.mat(c, gradoC + 1) = static_cast<int16_t>(nuevo);
  const int16_t gradoNuevo = Sumar16(tree7.mat(nuevo, 1), 1);
  tree7.mat(nuevo, 1) = gradoNuevo;
  tree7.mat(nuevo, gradoNuevo + 1) = static_cast<int16_t>(c);
  v7.mat(nuevo, 2) = 1;
  Ventana().mapa.LineaDeArista(v7.mat(c, 0), v7.mat(c, 1), x, y, kVerde);
  ++listas.e;
}

}  // namespace trazea
