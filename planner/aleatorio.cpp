#include <atomic>
#include <chrono>

#include "planner/interno.h"

namespace trazea {

namespace {

// The splitmix64 finaliser: a bijection of 64-bit words that spreads every input bit.
uint64_t Mezclar(uint64_t z) {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

uint64_t LecturaReloj() {
  const auto monotono = std::chrono::steady_clock::now().time_since_epoch().count();
  const auto civil = std::chrono::system_clock::now().time_since_epoch().count();
  return static_cast<uint64_t>(monotono) ^ Mezclar(static_cast<uint64_t>(civil));
}

}  // namespace

void FijarSemilla(uint64_t s) {
  ajustes.semilla.store(s);
  ajustes.semillaFija.store(true);
}

void QuitarSemilla() {
  ajustes.semillaFija.store(false);
}

void Aleatorio::Sembrar() {
  if (ajustes.semillaFija.load()) {
    estado_ = Mezclar(ajustes.semilla.load());
    return;
  }
  // Two calls within one clock tick still start apart.
  static std::atomic<uint64_t> llamadas{0};
  estado_ = Mezclar(LecturaReloj() ^ Mezclar(++llamadas));
}

void Aleatorio::Resembrar() {
  if (ajustes.semillaFija.load()) return;
  // Stirred in, never restarted: a coarse clock read twice in one tick would otherwise hand out
  // the same numbers again.
  estado_ = Mezclar(estado_ ^ Mezclar(LecturaReloj()));
}

float Aleatorio::Siguiente() {
  estado_ += 0x9e3779b97f4a7c15ULL;
  // The top 24 bits fill a single's mantissa exactly, so the value stays below 1.
  return static_cast<float>(Mezclar(estado_) >> 40) * 0x1p-24f;
}

}  // namespace trazea
