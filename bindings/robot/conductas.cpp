// Behaviours, their processes and the global points they aim at.
//
// Each cycle every running process asks for a speed and/or a turn speed, each with an activation
// in [0, 1]. Per channel, processes of one priority blend into their activation- and
// weight-weighted mean, the level's activation being its largest; levels then blend from the
// highest priority down, each one getting only what the levels above left over:
//   result = sum_l V_l A_l R_l / sum_l A_l R_l,   R_l = prod_{k above l} (1 - A_k).
// A level at full activation thus masks everything below it. A channel nobody asks for is left to
// the direct motion commands.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <limits>

#include "bindings/robot/interno.h"

struct Conducta {
  robot::TipoConducta tipo;
};

namespace {
const Conducta kVelocidadConstante{robot::TipoConducta::kVelocidadConstante};
const Conducta kApartarse{robot::TipoConducta::kApartarse};
const Conducta kEvitarChoque{robot::TipoConducta::kEvitarChoque};
const Conducta kParar{robot::TipoConducta::kParar};
const Conducta kIrAPunto{robot::TipoConducta::kIrAPunto};
}  // namespace

extern "C" {
const Conducta* sfConstantVelocity = &kVelocidadConstante;
const Conducta* sfKeepOff = &kApartarse;
const Conducta* sfAvoidCollision = &kEvitarChoque;
const Conducta* sfStop = &kParar;
const Conducta* sfAttendAtPos = &kIrAPunto;
}

namespace robot {
namespace {

// Attend at position: defaults for parameters given as 0 or less.
constexpr double kVelocidadIr = 300.0;   // mm/s
constexpr double kRadioIr = 100.0;       // mm
constexpr double kGiroIr = 60.0;         // deg/s
constexpr double kGananciaGiro = 2.0;    // deg/s of turn per degree off the goal's bearing
constexpr double kDesvioMaximo = 60.0;   // degrees off the bearing beyond which it turns on the spot
constexpr int32_t kCiclosBloqueo = 10;   // a robot that cannot move for this long has failed
constexpr double kMargenParada = 100.0;  // keep-off: mm of sonar range it stops at

struct Salida {
  bool activa = false;
  double valor = 0.0, activacion = 0.0;
};

double MinimoRango(const Simulador& s, double desde, double hasta) {
  double d = kAlcanceSonar;
  for (int32_t i = 0; i < kTransductores; ++i)
    if (kSonar[i].ejeGrados >= desde && kSonar[i].ejeGrados <= hasta) d = std::min(d, s.rangos[i]);
  return d;
}

void Salidas(const Simulador& s, const Proceso& p, Salida* tras, Salida* rot) {
  switch (p.tipo) {
    case TipoConducta::kVelocidadConstante:
      *tras = {true, p.param[0], 1.0};
      break;
    case TipoConducta::kApartarse: {
      // Within the reaction distance of the nearest echo ahead, slows in proportion to the room left
      // before a stop margin, and stops there.
      const double d = MinimoRango(s, -30, 30);
      if (p.param[0] > 0.0 && d < p.param[0]) {
        const double sitio = p.param[0] - kMargenParada;
        const double f = sitio > 0.0 ? std::clamp((d - kMargenParada) / sitio, 0.0, 1.0) : 0.0;
        *tras = {true, p.param[1] * f, 1.0};
      }
      break;
    }
    case TipoConducta::kEvitarChoque: {
      const double delante = MinimoRango(s, -30, 30);
      const double izquierda = MinimoRango(s, 31, 90), derecha = MinimoRango(s, -90, -31);
      const double fuerza = p.param[3] > 0.0 ? std::min(p.param[3], 1.0) : 1.0;
      if (delante < p.param[0] || std::min(izquierda, derecha) < p.param[1]) {
        *rot = {true, izquierda >= derecha ? p.param[2] : -p.param[2], fuerza};
        if (delante < p.param[0]) *tras = {true, 0.0, fuerza};
      }
      break;
    }
    case TipoConducta::kParar:
      *tras = {true, 0.0, 1.0};
      *rot = {true, 0.0, 1.0};
      break;
    case TipoConducta::kIrAPunto: {
      const double dx = p.metaX - s.pose.x, dy = p.metaY - s.pose.y;
      const double d = std::hypot(dx, dy);
      const double desvio = NormalizarGrados(std::atan2(dy, dx) * 180.0 / kPi - s.pose.th);
      const double giro = std::clamp(kGananciaGiro * desvio, -p.giro, p.giro);
      double v = 0.0;
      if (std::abs(desvio) < kDesvioMaximo)
        v = std::min(p.velocidad * std::cos(Radianes(desvio)), std::sqrt(2.0 * kAcel * d));
      *tras = {true, v, 1.0};
      *rot = {true, giro, 1.0};
      break;
    }
  }
}

struct Nivel {
  int32_t prioridad;
  double suma = 0.0, pesos = 0.0, activacion = 0.0;
};

// Blends one channel; false when nobody asked for it.
bool Combinar(std::vector<Nivel>& niveles, double* resultado) {
  std::sort(niveles.begin(), niveles.end(),
            [](const Nivel& a, const Nivel& b) { return a.prioridad < b.prioridad; });
  double resto = 1.0, suma = 0.0, total = 0.0;
  for (const Nivel& n : niveles) {
    if (n.pesos <= 0.0) continue;
    // A masked level (w = 0) adds nothing, however large its sum.
    const double w = n.activacion * resto;
    if (w <= 0.0) continue;
    suma = Saturar(suma + w * Saturar(n.suma / n.pesos));
    total += w;
    resto *= 1.0 - n.activacion;
  }
  if (total <= 0.0) return false;
  *resultado = Saturar(suma / total);
  return true;
}

void Acumular(std::vector<Nivel>& niveles, int32_t prioridad, int32_t peso, const Salida& salida) {
  if (!salida.activa || salida.activacion <= 0.0) return;
  auto it =
      std::find_if(niveles.begin(), niveles.end(), [&](const Nivel& n) { return n.prioridad == prioridad; });
  if (it == niveles.end()) it = niveles.insert(niveles.end(), Nivel{prioridad});
  const double w = salida.activacion * peso;
  it->suma = Saturar(it->suma + Saturar(w * salida.valor));
  it->pesos = Saturar(it->pesos + w);
  it->activacion = std::max(it->activacion, salida.activacion);
}

size_t Ranura(int32_t proceso) {
  return static_cast<size_t>(proceso) % static_cast<size_t>(kProcesosRecordados);
}

// The state of an id: live from the list, ended from the ring while the id is among the newest.
int32_t EstadoDe(const Simulador& s, int proceso) {
  if (proceso < 1 || proceso >= s.siguienteProceso) return kFallido;
  const auto it = std::lower_bound(s.procesos.begin(), s.procesos.end(), proceso,
                                   [](const Proceso& p, int id) { return p.id < id; });
  if (it != s.procesos.end() && it->id == proceso) return it->estado;
  if (proceso < s.siguienteProceso - kProcesosRecordados) return kFallido;
  const uint8_t final = s.finales[Ranura(proceso)];
  return final != 0 ? int32_t{final} : int32_t{kFallido};
}

PuntoGlobal* Asa(int32_t id) {
  return reinterpret_cast<PuntoGlobal*>(static_cast<std::uintptr_t>(id));
}

Punto* BuscarPunto(Simulador& s, PuntoGlobal* asa) {
  const auto valor = reinterpret_cast<std::uintptr_t>(asa);
  if (valor == 0 || valor > static_cast<std::uintptr_t>(std::numeric_limits<int32_t>::max())) return nullptr;
  const auto it = s.puntos.find(static_cast<int32_t>(valor));
  return it == s.puntos.end() ? nullptr : &it->second;
}

void Terminar(Proceso& p, int32_t estado, const char* porque) {
  p.estado = estado;
  if (porque) Avisar("robot: process " + std::to_string(p.id) + " \"" + p.nombre + "\" failed: " + porque);
}

template <class F>
void PorNombre(const char* nombre, F&& f) {
  if (nombre == nullptr) return;
  Simulador& s = Sim();
  Guardia l(s.m);
  for (Proceso& p : s.procesos)
    if (p.nombre == nombre) f(p);
  RetirarTerminados(s);
}

}  // namespace

Mando EvaluarConductas(const Simulador& s) {
  std::vector<Nivel> tras, rot;
  for (const Proceso& p : s.procesos) {
    if (p.estado != kActivo) continue;
    Salida t, r;
    Salidas(s, p, &t, &r);
    Acumular(tras, p.prioridad, p.peso, t);
    Acumular(rot, p.prioridad, p.peso, r);
  }
  Mando m;
  m.traslacion = Combinar(tras, &m.vel);
  m.rotacion = Combinar(rot, &m.rvel);
  return m;
}

void ActualizarProcesos(Simulador& s, bool bloqueado) {
  for (Proceso& p : s.procesos) {
    if (p.tipo != TipoConducta::kIrAPunto || p.estado != kActivo) continue;
    if (std::hypot(p.metaX - s.pose.x, p.metaY - s.pose.y) <= p.radio) {
      p.estado = kLlegado;
      continue;
    }
    ++p.ciclosCorridos;
    p.ciclosBloqueado = bloqueado ? p.ciclosBloqueado + 1 : 0;
    if (!s.conectado)
      Terminar(p, kFallido, "no robot connected");
    else if (p.ciclosBloqueado >= kCiclosBloqueo)
      Terminar(p, kFallido, "the robot cannot move");
    else if (p.ciclosCorridos >= p.limiteCiclos)
      Terminar(p, kFallido, "time limit");
  }
  RetirarTerminados(s);
}

void FallarIrAPunto(Simulador& s) {
  for (Proceso& p : s.procesos)
    if (p.tipo == TipoConducta::kIrAPunto) Terminar(p, kFallido, "the robot was disconnected");
  RetirarTerminados(s);
}

void RetirarTerminados(Simulador& s) {
  std::erase_if(s.procesos, [&s](const Proceso& p) {
    if (p.estado == kActivo || p.estado == kInterrumpido) return false;
    // An id older than the ring's reach would overwrite a newer one's slot: it is forgotten.
    if (p.id >= s.siguienteProceso - kProcesosRecordados)
      s.finales[Ranura(p.id)] = static_cast<uint8_t>(p.estado);
    if (p.puntoPropio != 0) s.puntos.erase(p.puntoPropio);
    return true;
  });
}

int32_t IniciarProceso(Simulador& s, TipoConducta tipo, const std::string& nombre, int32_t prioridad,
                       int32_t peso, int32_t interrumpido, const double* param, const Punto* meta,
                       int32_t puntoPropio) {
  if (s.siguienteProceso == std::numeric_limits<int32_t>::max()) {
    Avisar("robot: no process ids left; nothing started");
    if (puntoPropio != 0) s.puntos.erase(puntoPropio);
    return 0;
  }
  Proceso p;
  p.id = s.siguienteProceso++;
  s.finales[Ranura(p.id)] = 0;
  p.puntoPropio = puntoPropio;
  p.nombre = nombre;
  p.tipo = tipo;
  p.prioridad = prioridad;
  p.peso = std::max(peso, 1);
  p.estado = interrumpido != 0 ? kInterrumpido : kActivo;
  std::copy(param, param + 4, p.param);
  if (tipo == TipoConducta::kIrAPunto) {
    p.velocidad = param[0] > 0.0 ? std::min(param[0], kVelMax) : kVelocidadIr;
    p.radio = param[1] > 0.0 ? param[1] : kRadioIr;
    p.giro = param[3] > 0.0 ? std::min(param[3], kVelGiroMax) : kGiroIr;
    if (meta) {
      p.metaX = meta->x;
      p.metaY = meta->y;
    }
    const double distancia = std::hypot(p.metaX - s.pose.x, p.metaY - s.pose.y);
    const double limiteS = param[2] > 0.0 ? param[2] : std::max(10.0, 5.0 + 3.0 * distancia / p.velocidad);
    // A far goal's limit saturates rather than overflowing the count of cycles.
    const double ciclos = std::ceil(limiteS / kCicloS);
    p.limiteCiclos = ciclos < 9e18 ? static_cast<int64_t>(ciclos) : std::numeric_limits<int64_t>::max();
    s.procesos.push_back(p);
    Proceso& q = s.procesos.back();
    if (!meta)
      Terminar(q, kFallido, "unknown goal point");
    else if (!s.conectado)
      Terminar(q, kFallido, "no robot connected");
    RetirarTerminados(s);
    return p.id;
  }
  s.procesos.push_back(p);
  return p.id;
}

int32_t CrearPunto(Simulador& s, double x, double y, double th) {
  const int32_t id = s.siguientePunto++;
  s.puntos[id] = Punto{x, y, th};
  return id;
}

}  // namespace robot

using namespace robot;

extern "C" {

int sfStartBehavior(const Conducta* conducta, const char* nombre, int prioridad, int peso, int interrumpido,
                    ...) {
  const Conducta* conocidas[] = {&kVelocidadConstante, &kApartarse, &kEvitarChoque, &kParar, &kIrAPunto};
  if (std::find(std::begin(conocidas), std::end(conocidas), conducta) == std::end(conocidas)) {
    Avisar("robot: sfStartBehavior: unknown behaviour");
    return 0;
  }
  double param[4] = {0, 0, 0, 0};
  PuntoGlobal* asa = nullptr;
  va_list ap;
  va_start(ap, interrumpido);
  if (conducta->tipo == TipoConducta::kIrAPunto) {
    param[0] = va_arg(ap, int);
    param[1] = va_arg(ap, int);
    asa = va_arg(ap, PuntoGlobal*);
    param[2] = va_arg(ap, int);
    param[3] = va_arg(ap, int);
  } else {
    const int32_t n = ParametrosDeArchivo(conducta->tipo);
    for (int32_t i = 0; i < n; ++i) param[i] = va_arg(ap, double);
  }
  va_end(ap);
  for (int32_t i = 0; i < 4; ++i)
    if (!std::isfinite(param[i])) {
      Avisar("robot: sfStartBehavior: parameter " + std::to_string(i + 1) +
             " is not a finite number; nothing started");
      return 0;
    }
  Simulador& s = Sim();
  Guardia l(s.m);
  const Punto* meta = conducta->tipo == TipoConducta::kIrAPunto ? BuscarPunto(s, asa) : nullptr;
  return IniciarProceso(s, conducta->tipo, nombre ? nombre : "", prioridad, peso, interrumpido, param, meta);
}

void sfRemoveTask(const char* nombre) {
  PorNombre(nombre, [](Proceso& p) { p.estado = kQuitado; });
}

void sfInterruptTask(const char* nombre) {
  PorNombre(nombre, [](Proceso& p) { p.estado = kInterrumpido; });
}

void sfResumeTask(const char* nombre) {
  PorNombre(nombre, [](Proceso& p) { p.estado = kActivo; });
}

int sfGetProcessState(int proceso) {
  Simulador& s = Sim();
  Guardia l(s.m);
  return EstadoDe(s, proceso);
}

int sfFinished(int proceso) {
  const int estado = sfGetProcessState(proceso);
  return estado == kLlegado || estado == kQuitado || estado == kFallido;
}

int simContarPuntos() {
  Simulador& s = Sim();
  Guardia l(s.m);
  return static_cast<int>(s.puntos.size());
}

int simContarTareas(const char* nombre) {
  int n = 0;
  PorNombre(nombre, [&](Proceso&) { ++n; });
  return n;
}

PuntoGlobal* sfCreateGlobalPoint(float x, float y, float th) {
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(th)) {
    Avisar("robot: sfCreateGlobalPoint needs finite numbers; no point");
    return nullptr;
  }
  Simulador& s = Sim();
  Guardia l(s.m);
  return Asa(CrearPunto(s, x, y, th));
}

void sfSetGlobalCoords(PuntoGlobal* asa) {
  Simulador& s = Sim();
  Guardia l(s.m);
  if (Punto* p = BuscarPunto(s, asa)) ALocal(s.pose, p->x, p->y, &p->lx, &p->ly);
}

void sfAddPointCheck(PuntoGlobal* asa) {
  Simulador& s = Sim();
  Guardia l(s.m);
  if (Punto* p = BuscarPunto(s, asa)) p->vigilado = true;
}

void sfRemPoint(PuntoGlobal* asa) {
  Simulador& s = Sim();
  Guardia l(s.m);
  if (BuscarPunto(s, asa)) s.puntos.erase(static_cast<int32_t>(reinterpret_cast<std::uintptr_t>(asa)));
}

int simPuntoLocal(PuntoGlobal* asa, float* x, float* y) {
  Simulador& s = Sim();
  Guardia l(s.m);
  const Punto* p = BuscarPunto(s, asa);
  if (!p) return 0;
  if (x) *x = AFlotante(p->lx);
  if (y) *y = AFlotante(p->ly);
  return 1;
}

}  // extern "C"
