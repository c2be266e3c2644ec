// The planner tests' harness: the fault helper, the fixture that puts the host settings back,
// and the reader of a built roadmap. For tests that link trazea::interno.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "planner/interno.h"
#include <trazea/trazea.h>

namespace prueba {

// The fault number that f ends with, or 0 when it ends normally.
template <class F>
int32_t FallaDe(F&& f) {
  try {
    f();
  } catch (const trazea::Falla& e) {
    return e.numero();
  }
  return 0;
}

// A search of `v` that ends in fault 9 inside its loop (arbre never dimensioned); its fault number.
// It leaves the timer as a faulted search does: on, aimed at `v`, with `limite` as the interval.
inline int32_t BusquedaQueFalla(trazea::Velmor& v, int32_t limite) {
  trazea::Matriu cami, arbre, distan, nod;
  cami.mat.Dimensionar(0, 2, 0, 5);
  int32_t gx = 2, sx = 1, iteraciones = 100;
  trazea::Variante minlong;
  double caminos = 10;
  return FallaDe(
      [&] { v.backtracking(gx, sx, cami, arbre, distan, nod, minlong, caminos, iteraciones, limite); });
}

// Base of the planner's fixtures. The debug window stays off the screen while a test runs; when
// the fixture goes, every host setting a test may have changed is back at its default (hooks,
// clock, seed, list capacity, screen, segment-test prefilters) and the timer is off.
class Planificador : public ::testing::Test {
 protected:
  Planificador() { trazea::PermitirPantalla(false); }
  ~Planificador() override {
    if (trazea::Estado().buffer) trazea::Ventana().temporizador.Deshabilitar();
    trazea::InstalarGanchoEventos(nullptr);
    trazea::InstalarManejadorMensajes(nullptr);
    trazea::InstalarReloj(nullptr);
    trazea::QuitarSemilla();
    trazea::FijarCapacidadListas(1001);
    trazea::ActivarPrefiltro(true);
    trazea::PermitirPantalla(true);
  }
};

// A built roadmap as both builders leave it: node i at (v7(i, 0), v7(i, 1)); its degree in
// tree7(i, 1) and its neighbours from tree7(i, 2) on.
using Nodo = std::pair<int16_t, int16_t>;
inline Nodo Posicion(const trazea::Matriu& v7, int32_t i) {
  return {v7.mat(i, 0), v7.mat(i, 1)};
}
inline std::vector<int16_t> Vecinos(const trazea::Matriu& tree7, int32_t i) {
  std::vector<int16_t> r;
  for (int32_t k = 0; k < tree7.mat(i, 1); ++k) r.push_back(tree7.mat(i, k + 2));
  return r;
}

}  // namespace prueba
