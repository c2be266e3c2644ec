// One cycle of the simulated robot: behaviours and direct commands give the wanted speeds, the
// acceleration limits give the actual ones, and the robot moves along the arc they describe until
// its body would touch an obstacle.
#include <algorithm>
#include <cmath>

#include "bindings/robot/interno.h"

namespace robot {
namespace {

// Longest step between collision checks: a quarter of the body, so no wall thinner than the body
// is passed through unseen.
constexpr double kPasoComprobacion = kRadio / 4.0;
constexpr int kBisecciones = 12;

double Acercar(double actual, double deseado, double paso) {
  if (deseado > actual) return std::min(deseado, actual + paso);
  return std::max(deseado, actual - paso);
}

// Not-a-number asks for nothing: 0.
double Recortar(double v, double limite) {
  if (!(v == v)) return 0.0;
  return std::clamp(v, -limite, limite);
}

// Turn speed that reaches the heading without overshooting: the fastest w from which the turn of
// this cycle and of the cycles after it, each slower by one cycle's acceleration d until the last
// one (at most d) brings it to rest, adds up to no more than the angle left:
//   T (w + (w - d) + ... + (w - k d)) <= error,   k d < w <= (k + 1) d.
// From rest the accelerating turn never asks more than that, so each cycle's answer stays within
// one cycle's acceleration of the last one's and the heading is met exactly, never passed.
double GiroHaciaRumbo(double actual, double objetivo) {
  const double error = NormalizarGrados(objetivo - actual);
  const double e = std::abs(error), d = kAcelGiro * kCicloS;
  double magnitud = kVelGiroMax;
  for (int k = 0; k * d < kVelGiroMax; ++k) {
    // The k for which the error lies between the braking turns from k d and from (k + 1) d.
    if (e <= kCicloS * d * (k + 1) * (k + 2) / 2.0) {
      magnitud = std::min(kVelGiroMax, e / (kCicloS * (k + 1)) + d * k / 2.0);
      break;
    }
  }
  return std::copysign(magnitud, error);
}

// Pose after a fraction f of the cycle along the arc of speeds (v, w).
Pose EnArco(const Pose& inicio, double v, double w, double f) {
  const double t = f * kCicloS;
  const double th0 = Radianes(inicio.th);
  const double wr = Radianes(w);
  Pose p;
  p.th = inicio.th + w * t;
  if (std::abs(wr) < 1e-12) {
    p.x = inicio.x + v * t * std::cos(th0);
    p.y = inicio.y + v * t * std::sin(th0);
  } else {
    p.x = inicio.x + v / wr * (std::sin(th0 + wr * t) - std::sin(th0));
    p.y = inicio.y - v / wr * (std::cos(th0 + wr * t) - std::cos(th0));
  }
  return p;
}

// A position is refused when the body overlaps an obstacle there and is no freer than where it
// stands: a robot placed against or into a wall may still back out of it.
bool Refusada(const Mundo& mundo, double x, double y, double holguraActual) {
  const double h = Holgura(mundo, x, y, kRadio + 1.0);
  return h < kRadio && h <= holguraActual;
}

// Moves the robot for one cycle; true when an obstacle stopped it.
bool Mover(Simulador& s) {
  const Pose inicio = s.pose;
  const double v = s.vel, w = s.rvel;
  Pose fin = EnArco(inicio, v, w, 1.0);
  bool bloqueado = false;
  if (!s.mundo.Vacio() && v != 0.0) {
    const double holgura = Holgura(s.mundo, inicio.x, inicio.y, kRadio + 1.0);
    const double longitud = std::abs(v) * kCicloS;
    const int pasos = std::max(1, static_cast<int>(std::ceil(longitud / kPasoComprobacion)));
    double libre = 0.0;
    for (int i = 1; i <= pasos; ++i) {
      const double f = static_cast<double>(i) / pasos;
      const Pose p = EnArco(inicio, v, w, f);
      if (!Refusada(s.mundo, p.x, p.y, holgura)) {
        libre = f;
        continue;
      }
      double refusada = f;
      for (int k = 0; k < kBisecciones; ++k) {
        const double medio = 0.5 * (libre + refusada);
        const Pose q = EnArco(inicio, v, w, medio);
        (Refusada(s.mundo, q.x, q.y, holgura) ? refusada : libre) = medio;
      }
      const Pose contacto = EnArco(inicio, v, w, libre);
      // The body is a disc: turning never touches anything, so the turn completes.
      fin = Pose{contacto.x, contacto.y, fin.th};
      bloqueado = true;
      break;
    }
  }
  // Finite speeds over one cycle keep a finite pose finite; should rounding ever say otherwise,
  // the robot stays where it was.
  if (std::isfinite(fin.x) && std::isfinite(fin.y) && std::isfinite(fin.th))
    s.pose = Pose{fin.x, fin.y, NormalizarGrados(fin.th)};
  if (bloqueado) s.vel = 0.0;
  return bloqueado;
}

}  // namespace

Pendientes EjecutarCiclo(Simulador& s) {
  ++s.ciclos;
  Pendientes p;
  if (s.pendienteArrancar) p.arrancar = s.alArrancar;
  if (s.pendienteConectar) p.conectar = s.alConectar;
  s.pendienteArrancar = s.pendienteConectar = false;

  // The ranges are those measured at the end of the last cycle, or wherever the robot or the
  // world was set since: they stay current without measuring again here.
  const Mando mando = s.evaluador ? EvaluarConductas(s) : Mando{};
  double velDeseada = mando.traslacion ? mando.vel : s.consignaVel;
  double giroDeseado = mando.rotacion   ? mando.rvel
                       : s.controlRumbo ? GiroHaciaRumbo(s.pose.th, s.consignaRumbo)
                                        : s.consignaGiro;
  velDeseada = Recortar(velDeseada, kVelMax);
  giroDeseado = Recortar(giroDeseado, kVelGiroMax);

  bool bloqueado = false;
  if (s.conectado && s.motores) {
    s.vel = Acercar(s.vel, velDeseada, kAcel * kCicloS);
    s.rvel = Acercar(s.rvel, giroDeseado, kAcelGiro * kCicloS);
    bloqueado = Mover(s);
  } else {
    s.vel = s.rvel = 0.0;
  }
  if (bloqueado && !s.contacto) ++s.contactos;
  s.contacto = bloqueado;
  // Asked to move with no robot or no motors to do it counts as blocked.
  const bool sinMotores = !(s.conectado && s.motores) && (velDeseada != 0.0 || giroDeseado != 0.0);
  ActualizarProcesos(s, bloqueado || sinMotores);

  MedirSonar(s);
  RegistrarEcos(s);
  for (auto& [id, punto] : s.puntos) {
    if (punto.vigilado) ALocal(s.pose, punto.x, punto.y, &punto.lx, &punto.ly);
  }
  PublicarRegistro(s);
  return p;
}

}  // namespace robot

using namespace robot;

extern "C" {

void sfSetVelocity(int mm_s) {
  Simulador& s = Sim();
  Guardia l(s.m);
  s.consignaVel = Recortar(mm_s, kVelMax);
}

void sfSetRVelocity(int grados_s) {
  Simulador& s = Sim();
  Guardia l(s.m);
  s.consignaGiro = Recortar(grados_s, kVelGiroMax);
  s.controlRumbo = false;
}

void sfSetHeading(int grados) {
  Simulador& s = Sim();
  Guardia l(s.m);
  s.consignaRumbo = NormalizarGrados(grados);
  s.controlRumbo = true;
}

}  // extern "C"
