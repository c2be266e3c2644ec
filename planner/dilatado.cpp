#include "planner/dilatado.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include <imaging/disco.h>

namespace trazea {

namespace {

// Every row of `destino` ORed with the grown rows `dy` rows away on both sides (rows past the
// image add nothing); both in the same layout, so that it is one run over the words, each word
// written once.
void Anadir(MapaDilatado& destino, const uint64_t* __restrict__ crecida, int64_t dy) {
  const int64_t paso = destino.paso, alto = destino.alto;
  uint64_t* __restrict__ d = destino.bits.data();
  const int64_t salto = dy * paso;
  // Rows [0, ambas) have a row dy below, rows [desde, alto) one dy above.
  const int64_t ambasDesde = std::min(dy, alto), ambasHasta = std::max(alto - dy, ambasDesde);
  for (int64_t i = 0; i < std::min(ambasDesde, alto - dy) * paso; ++i) d[i] |= crecida[i + salto];
  if (dy == 0) {
    for (int64_t i = 0; i < alto * paso; ++i) d[i] |= crecida[i];
    return;
  }
  for (int64_t i = ambasDesde * paso; i < ambasHasta * paso; ++i)
    d[i] |= crecida[i + salto] | crecida[i - salto];
  for (int64_t i = std::max(ambasHasta, dy) * paso; i < alto * paso; ++i) d[i] |= crecida[i - salto];
}

}  // namespace

void ConstruirDilatados(std::span<const Crecimiento> crecimientos, BorradorDilatado& borrador, int64_t ancho,
                        int64_t alto, const uint64_t* bits, int64_t palabras) {
  ancho = std::max<int64_t>(ancho, 0);
  alto = std::max<int64_t>(alto, 0);
  int64_t r2max = -1;
  for (const Crecimiento& c : crecimientos) r2max = std::max(r2max, c.radio2);
  // Every row grown sideways at once, as one long string of rows, each with room on both sides:
  // more than the widest growth, so that what grows off one row's end into the next row's room
  // never reaches that row's image.
  const int64_t rmax = r2max >= 0 ? imaging::RaizEntera(r2max) : 0;
  const int64_t margen = rmax / 64 + 1, ancha = palabras + 2 * margen;
  for (const Crecimiento& c : crecimientos) {
    MapaDilatado& d = *c.destino;
    d.ancho = ancho;
    d.alto = alto;
    d.radio2 = c.radio2;
    d.alcance = c.radio2 >= 0 ? imaging::RaizEntera(c.radio2) : -1;
    d.paso = ancha;
    d.margen = margen;
    d.bits.assign(static_cast<size_t>(ancha * alto), 0);
  }
  if (ancho == 0 || alto == 0 || r2max < 0) return;

  const auto total = static_cast<size_t>(ancha * alto + 2);  // one clear word before and after
  borrador.a.assign(total, 0);
  borrador.b.resize(total);
  borrador.b.front() = borrador.b.back() = 0;
  uint64_t* crecida = borrador.a.data() + 1;
  uint64_t* siguiente = borrador.b.data() + 1;
  for (int64_t y = 0; y < alto; ++y) {
    std::memcpy(crecida + y * ancha + margen, bits + y * palabras,
                static_cast<size_t>(palabras) * sizeof(uint64_t));
  }
  const int64_t n = ancha * alto;
  int64_t crecido = 0;  // the rows are grown by this many pixels each way
  auto crecerHasta = [&](int64_t w) {
    while (crecido < w) {
      // Grown by [-c, c] and then by {-k, 0, k}: by [-(c + k), c + k], for k <= 2c + 1.
      const int k = static_cast<int>(std::min<int64_t>({w - crecido, 2 * crecido + 1, 63}));
      const uint64_t* __restrict__ h = crecida;
      uint64_t* __restrict__ g = siguiente;
      for (int64_t i = 0; i < n; ++i) {
        g[i] = h[i] | (h[i] << k) | (h[i - 1] >> (64 - k)) | (h[i] >> k) | (h[i + 1] << (64 - k));
      }
      std::swap(crecida, siguiente);
      crecido += k;
    }
  };
  // The half-width floor(√(r² − dy²)) only grows as the row distance dy falls, so every bitmap
  // takes its rows in one sweep of growing widths, each from its farthest row distance in.
  std::vector<int64_t> dy(crecimientos.size());
  for (size_t i = 0; i < crecimientos.size(); ++i)
    dy[i] = crecimientos[i].radio2 >= 0 ? imaging::RaizEntera(crecimientos[i].radio2) : -1;
  for (;;) {
    size_t siguienteFila = crecimientos.size();
    int64_t wMin = INT64_MAX;
    for (size_t i = 0; i < crecimientos.size(); ++i) {
      if (dy[i] < 0) continue;
      const int64_t w = imaging::RaizEntera(crecimientos[i].radio2 - dy[i] * dy[i]);
      if (w < wMin) wMin = w, siguienteFila = i;
    }
    if (siguienteFila == crecimientos.size()) break;
    crecerHasta(wMin);
    Anadir(*crecimientos[siguienteFila].destino, crecida, dy[siguienteFila]--);
  }
}

}  // namespace trazea
