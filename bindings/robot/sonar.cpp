// The sonar ring, its echoes and the three exported point buffers.
//
// Echoes are kept in global coordinates and exported in the robot's own frame at the current
// pose, so an echo stays on the spot of the world it came from while the robot moves.
#include <algorithm>
#include <cmath>

#include "bindings/robot/interno.h"

namespace robot {
namespace {

void PosicionTransductor(const Pose& pose, const Transductor& t, double* gx, double* gy) {
  AGlobal(pose, kRadio * std::cos(Radianes(t.rimGrados)), kRadio * std::sin(Radianes(t.rimGrados)), gx, gy);
}

}  // namespace

void AnilloEcos::Agregar(const Eco& e) {
  eco[static_cast<size_t>(siguiente)] = e;
  siguiente = (siguiente + 1) % kPuntosBuffer;
  cuenta = std::min(cuenta + 1, kPuntosBuffer);
}

void AnilloEcos::ConservarUltimos(int32_t n) {
  n = std::clamp(n, 0, cuenta);
  std::array<Eco, kPuntosBuffer> ultimos{};
  for (int32_t k = 0; k < n; ++k)
    ultimos[static_cast<size_t>(n - 1 - k)] =
        eco[static_cast<size_t>((siguiente - 1 - k + kPuntosBuffer) % kPuntosBuffer)];
  eco = ultimos;
  cuenta = n;
  siguiente = n % kPuntosBuffer;
}

void AnilloEcos::Exportar(const Pose& pose) {
  BufferSonar& b = *exportado;
  // A shrinking count goes out before the flags it leaves behind are cleared, a growing one after
  // its entries are written (a release store, which a reader's acquire load of the count pairs
  // with), so a reader never counts an entry that is not there.
  if (cuenta < exportadas) Publicar(b.cuenta, cuenta, std::memory_order_release);
  const Giro giro(pose);
  for (int32_t i = 0; i < cuenta; ++i) {
    double lx, ly;
    giro.ALocal(eco[static_cast<size_t>(i)].x, eco[static_cast<size_t>(i)].y, &lx, &ly);
    Publicar(b.x[i], AFlotante(lx));
    Publicar(b.y[i], AFlotante(ly));
    Publicar(b.valido[i], int32_t{1});
  }
  for (int32_t i = cuenta; i < exportadas; ++i) Publicar(b.valido[i], int32_t{0});
  Publicar(b.siguiente, siguiente);
  Publicar(b.cuenta, cuenta, std::memory_order_release);
  exportadas = cuenta;
}

void MedirSonar(Simulador& s) {
  for (int32_t i = 0; i < kTransductores; ++i) {
    double x, y;
    PosicionTransductor(s.pose, kSonar[i], &x, &y);
    s.rangos[static_cast<size_t>(i)] = Alcance(s.mundo, x, y, s.pose.th + kSonar[i].ejeGrados, kAlcanceSonar);
  }
}

void RegistrarEcos(Simulador& s) {
  if (s.conectado && s.procesosBasicos) {
    for (int32_t i = 0; i < kTransductores; ++i) {
      const double r = s.rangos[static_cast<size_t>(i)];
      if (r >= kAlcanceSonar) continue;
      double x, y;
      PosicionTransductor(s.pose, kSonar[i], &x, &y);
      const double eje = Radianes(s.pose.th + kSonar[i].ejeGrados);
      const Eco e{x + r * std::cos(eje), y + r * std::sin(eje)};
      s.todos.Agregar(e);
      (EsLateral(kSonar[i]) ? s.lado : s.frente).Agregar(e);
    }
  }
  PublicarAnillos(s);
}

void PublicarAnillos(Simulador& s) {
  for (AnilloEcos* a : {&s.frente, &s.lado, &s.todos}) a->Exportar(s.pose);
}

}  // namespace robot

using namespace robot;

extern "C" {

void sfSetFrontBuffer(int n) {
  Simulador& s = Sim();
  Guardia l(s.m);
  s.frente.ConservarUltimos(n);
  s.todos.ConservarUltimos(n);
  s.frente.Exportar(s.pose);
  s.todos.Exportar(s.pose);
}

void sfSetSideBuffer(int n) {
  Simulador& s = Sim();
  Guardia l(s.m);
  s.lado.ConservarUltimos(n);
  s.lado.Exportar(s.pose);
}

}  // extern "C"
