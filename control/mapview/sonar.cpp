// Sonar echoes on the map: the robot layer's three point buffers gathered, placed in the world
// with the robot's placement, kept as the last 100 distinct points and drawn as small circles.
#include <algorithm>
#include <array>
#include <atomic>

#include "control/entero.h"
#include "control/frontera.h"
#include "control/mapview/vista.h"
#include <imaging/imaging.h>
#include <robot/robot.h>
#include <rovimo/rovimo.h>

namespace rovimo::mapa {

namespace {

constexpr int kBuffers = 3;
constexpr int32_t kRadioEco = 5;  // pixels

template <class T>
T Leer(T& palabra) {
  return std::atomic_ref<T>(palabra).load(std::memory_order_relaxed);
}

// The robot layer keeps at most 400 entries; a count beyond that would read past the arrays.
int32_t Cuenta(BufferSonar& b) {
  return std::clamp(Leer(b.cuenta), int32_t{0}, kPuntosBuffer);
}

}  // namespace

void RecogerLecturasSonar() {
  EstadoMapa& m = M();
  std::array<Punto, kBuffers * kPuntosBuffer> puntos;  // one call's collection, on the stack
  size_t n = 0;
  for (BufferSonar* b : {sr_buf, sl_buf, sraw_buf}) {
    if (b == nullptr) continue;
    const int32_t cuenta = Cuenta(*b);
    for (int32_t i = 0; i < cuenta; ++i)
      if (Leer(b->valido[i]) != 0) puntos[n++] = {Leer(b->x[i]), Leer(b->y[i])};
  }
  for (size_t k = 0; k < n; ++k) {
    // The robot layer's own frame (x ahead, y to the left) turned into the map's robot frame.
    const Punto w = TransformarPunto(m.MatrizRobot, -puntos[k].y, puntos[k].x);
    const bool visto = std::any_of(m.LecturasSonar.begin(), m.LecturasSonar.end(),
                                   [&](const Punto& p) { return p.x == w.x && p.y == w.y; });
    if (!visto) {
      m.LecturasSonar[static_cast<size_t>(m.IndiceSonar)] = w;
      m.SonarConEco[static_cast<size_t>(m.IndiceSonar++)] = true;
    }
    if (m.IndiceSonar >= kLecturasSonar) m.IndiceSonar = 0;
  }
}

void ObtenerLecturas() {
  EstadoMapa& m = M();
  RecogerLecturasSonar();
  Color(kColorSonar);
  for (size_t i = 0; i < m.LecturasSonar.size(); ++i) {
    if (!m.SonarConEco[i]) continue;  // no echo heard there
    const Punto d = TransformarPunto(m.MundoADispositivo, m.LecturasSonar[i].x, m.LecturasSonar[i].y);
    MgraArc(M_DEFAULT, m.MapaTrabajo, Entero(d.x), Entero(d.y), kRadioEco, kRadioEco, 0.0, 360.0);
  }
  Color(kNegro);
}

}  // namespace rovimo::mapa

using namespace rovimo;
using namespace rovimo::mapa;

extern "C" {

void ROVIMO_LLAMADA ObtenerLecturaSonares(void) {
  Frontera("ObtenerLecturaSonares", [] {
    // The echoes are placed with the robot's placement and drawn on the map: both must exist.
    if (M().abierto && M().robot_colocado) ObtenerLecturas();
  });
}

void ROVIMO_LLAMADA VaciarBufferLecturasSonares(void) {
  Frontera("VaciarBufferLecturasSonares", [] {
    M().LecturasSonar.fill(Punto{0.0, 0.0});
    M().SonarConEco.fill(false);
    sfSetFrontBuffer(0);
    sfSetSideBuffer(0);
  });
}

}  // extern "C"
