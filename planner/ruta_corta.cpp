// RutaMasCorta: the shortest route on the roadmap, Dijkstra's algorithm over a binary heap.
#include <cstdint>
#include <functional>
#include <limits>
#include <queue>
#include <utility>
#include <variant>
#include <vector>

#include "planner/interno.h"

namespace trazea {

namespace {

constexpr int32_t kSinRuta = 1000000;  // Minlong before any route, as backtracking sets it

// Node v's neighbour in column k + 1 of arbre; fault 9 when it names no node of arbre.
int16_t Vecino(const Matriu& arbre, int32_t v, int32_t k, int32_t nodos) {
  const int16_t w = arbre.mat(v, k + 1);
  if (w < 1 || w > nodos) LanzarFalla(9);
  return w;
}

}  // namespace

int16_t Velmor::RutaMasCorta(int32_t& gx, int32_t& sx, Matriu& cami, Matriu& arbre, Matriu& distan,
                             Matriu& Nod, Variante& Minlong) {
  EnUso uso(this);
  GuardiaPlanificacion guardia;
  const int16_t inicio = AEntero16(sx);
  const int32_t nodos = arbre.mat.Superior(0);
  if (inicio < 1 || inicio > nodos) LanzarFalla(9);

  Minlong = kSinRuta;
  final = false;
  cami.n1 = 0;
  cami.n2 = 0;
  cami.mat(0, 0) = inicio;

  // Lengths are summed exactly in 64 bits; the recorder measures the route again its own way.
  constexpr int64_t kInfinito = std::numeric_limits<int64_t>::max();
  std::vector<int64_t> distancia(static_cast<size_t>(nodos) + 1, kInfinito);
  std::vector<int16_t> previo(static_cast<size_t>(nodos) + 1, 0);
  using Entrada = std::pair<int64_t, int16_t>;
  std::priority_queue<Entrada, std::vector<Entrada>, std::greater<>> abiertos;
  distancia[static_cast<size_t>(inicio)] = 0;
  abiertos.emplace(0, inicio);

  bool alcanzada = false;
  while (!abiertos.empty() && inicio != gx) {
    const auto [d, v] = abiertos.top();
    abiertos.pop();
    if (d != distancia[static_cast<size_t>(v)]) continue;  // a stale entry of a node settled since
    BombearEventos();
    if (final) break;
    if (v == gx) {
      alcanzada = true;
      break;
    }
    const int16_t grado = arbre.mat(v, 1);
    for (int32_t k = 1; k <= grado; ++k) {
      const int16_t w = Vecino(arbre, v, k, nodos);
      const int16_t tramo = distan.mat(v, w);
      if (tramo < 0) LanzarFalla(5, "Invalid procedure call or argument: a roadmap distance is negative");
      const int64_t nueva = d + tramo;
      if (nueva < distancia[static_cast<size_t>(w)]) {
        distancia[static_cast<size_t>(w)] = nueva;
        previo[static_cast<size_t>(w)] = v;
        abiertos.emplace(nueva, w);
      }
    }
  }

  if (!alcanzada) {
    if (!final) MostrarMensaje("No hi han mes paths/ No se han unido los puntos");
    final = true;
    return 0;
  }

  // The route into the working row, start first, then recorded as the search records a route.
  std::vector<int16_t> ruta;
  for (int16_t v = static_cast<int16_t>(gx); v != 0; v = previo[static_cast<size_t>(v)]) ruta.push_back(v);
  const auto ultimo = static_cast<int32_t>(ruta.size()) - 1;
  for (int32_t j = 0; j <= ultimo; ++j) cami.mat(cami.n1, j) = ruta[static_cast<size_t>(ultimo - j)];
  cami.n2 = static_cast<int16_t>(ultimo);
  int16_t caminos = 0;
  double limite = 1;
  Variante temp;
  altrepath(cami, distan, Minlong, final, caminos, limite, temp);
  final = true;
  // A route of 1000000 pixels or more is not kept by the recorder, as in backtracking.
  if (!std::holds_alternative<float>(Minlong)) return 0;
  elmescurt(Nod, cami);
  return 1;
}

}  // namespace trazea
