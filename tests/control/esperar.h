// Waiting for what a spline run's thread brings about. The bound is no pass criterion: it only
// keeps a fault from hanging the suite.
#pragma once

#include <chrono>
#include <thread>

#include <rovimo/rovimo.h>

namespace prueba {

template <class Condicion>
bool Esperar(Condicion c) {
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!c()) {
    if (std::chrono::steady_clock::now() > limite) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

inline bool EsperarFinDeRun() {
  return Esperar([] { return ThreadState() == 1; });
}

}  // namespace prueba
