// The simulator state, the cycle thread and its clock, start-up, connection and the simulator's
// own calls.
#include <cmath>
#include <cstring>

#include "bindings/robot/interno.h"

namespace {
BufferSonar bufferFrente{kPuntosBuffer, 0, 0, {}, {}, {}};
BufferSonar bufferLado{kPuntosBuffer, 0, 0, {}, {}, {}};
BufferSonar bufferTodos{kPuntosBuffer, 0, 0, {}, {}, {}};

constexpr char kNombreBuzon[] = R"(\\.\mailslot\saphira_slot)";
constexpr char kNombreSimulador[] = "simulador";
constexpr int kPuertoSerie = 0;
constexpr int kPuertoBuzon = 6;
constexpr double kEscalaMinima = 1e-3;
}  // namespace

extern "C" {
RegistroRobot sfRobot{};
int sfIsConnected = 0;
BufferSonar* sr_buf = &bufferFrente;
BufferSonar* sl_buf = &bufferLado;
BufferSonar* sraw_buf = &bufferTodos;
}

namespace robot {

Simulador::Simulador() {
  frente.exportado = &bufferFrente;
  lado.exportado = &bufferLado;
  todos.exportado = &bufferTodos;
  Reiniciar();
}

void Simulador::Reiniciar() {
  relojMs = ciclos = 0;
  retencionMs = -1;
  ultimoCicloReal = proximoCicloReal = std::chrono::steady_clock::now();
  alConectar = alArrancar = nullptr;
  pendienteConectar = pendienteArrancar = false;
  conectado = motores = evaluador = procesosBasicos = false;
  pose = Pose{};
  vel = rvel = consignaVel = consignaGiro = consignaRumbo = 0.0;
  controlRumbo = contacto = false;
  contactos = 0;
  mundo = Mundo{};
  procesos.clear();
  siguienteProceso = 1;
  finales.assign(kProcesosRecordados, 0);
  puntos.clear();
  siguientePunto = 1;
  rangos.fill(kAlcanceSonar);
  for (AnilloEcos* a : {&frente, &lado, &todos}) {
    a->ConservarUltimos(0);
    a->Exportar(pose);
  }
  PublicarRegistro(*this);
}

// Never destroyed, and its cycle thread never joined: at exit other threads (a spline follower
// still polling, a callback that ends the process on the cycle thread itself) go on using it, and a
// join there can wait on a thread that never comes back.
Simulador& Sim() {
  static Simulador* const simulador = new Simulador;
  return *simulador;
}

double NormalizarGrados(double grados) {
  double g = std::fmod(grados, 360.0);
  if (g > 180.0) g -= 360.0;
  if (g <= -180.0) g += 360.0;
  return g;
}

void PublicarRegistro(const Simulador& s) {
  Publicar(sfRobot.conectado, int32_t{s.conectado});
  Publicar(sfRobot.motores, int32_t{s.motores});
  Publicar(sfRobot.ciclo, static_cast<uint32_t>(s.ciclos));
  Publicar(sfRobot.contacto, int32_t{s.contacto});
  Publicar(sfRobot.x, AFlotante(s.pose.x));
  Publicar(sfRobot.y, AFlotante(s.pose.y));
  Publicar(sfRobot.th, AFlotante(s.pose.th));
  Publicar(sfRobot.vel, AFlotante(s.vel));
  Publicar(sfRobot.rvel, AFlotante(s.rvel));
  Publicar(sfIsConnected, int{s.conectado});
}

}  // namespace robot

using namespace robot;

namespace {

using Reloj = std::chrono::steady_clock;
// How far behind the real clock the cycle thread may fall and still catch up: at high time scales a
// wait for the next cycle wakes up late by many periods, and those cycles are run, not dropped.
constexpr Reloj::duration kRetrasoMaximo = std::chrono::milliseconds(20);

Reloj::duration PeriodoReal(const Simulador& s) {
  return std::chrono::duration_cast<Reloj::duration>(
      std::chrono::duration<double, std::milli>(kCicloMs / s.escala));
}

// Simulated time now, between cycles interpolated from the real clock but never past the next
// cycle, so a late cycle thread holds waiting callers back instead of letting them run ahead.
double RelojInterpolado(const Simulador& s) {
  if (s.modoPasos || !s.arrancado) return static_cast<double>(s.relojMs);
  const double transcurrido =
      std::chrono::duration<double, std::milli>(Reloj::now() - s.ultimoCicloReal).count() * s.escala;
  return static_cast<double>(s.relojMs) + std::min(std::max(transcurrido, 0.0), kCicloMs - 1e-3);
}

// Where this caller's stepping may take the clock: up to `objetivo`, or to the hold if one is
// set before it by another thread.
int64_t Tope(const Simulador& s, int64_t objetivo, bool retenible) {
  if (!retenible || s.retencionMs < 0 || std::this_thread::get_id() == s.retenedor) return objetivo;
  return std::min(objetivo, std::max(s.retencionMs, s.relojMs));
}

// Stepping: moves the clock on to `objetivo`, running every cycle it reaches; the lock is let go
// around each cycle's callbacks and after every batch. Other threads may step meanwhile: the clock
// only ever moves forward. A caller that can be held (sfPause) waits at the hold until it moves on;
// false when the mode changed to paced meanwhile, with the clock short of `objetivo`.
bool Avanzar(Llave& l, Simulador& s, int64_t objetivo, bool retenible) {
  for (;;) {
    if (retenible && !s.modoPasos) return s.relojMs >= objetivo;
    const int64_t tope = Tope(s, objetivo, retenible);
    const int64_t siguiente = (s.ciclos + 1) * kCicloMs;
    if (siguiente > tope) {
      s.relojMs = std::max(s.relojMs, tope);
      if (s.relojMs >= objetivo) break;
      // Held: whoever waits for the clock hears that it stands at the hold (not the other held
      // callers, which would only wake each other).
      if (s.esperandoReloj > 0) s.cambio.notify_all();
      ++s.retenidos;
      s.cambio.wait(l);
      --s.retenidos;
      continue;
    }
    s.relojMs = siguiente;
    const Pendientes p = EjecutarCiclo(s);
    if (s.esperandoReloj > 0 || s.retenidos > 0) s.cambio.notify_all();
    // As the cycle thread does: callers waiting get their turn after each batch.
    if (p.arrancar || p.conectar || s.ciclos % kLoteCiclos == 0) {
      l.unlock();
      p.Llamar();
      l.lock();
    }
  }
  // Nobody else waits for single stepped cycles: only a change of mode or of the hold, or a caller
  // of simEsperarReloj, wakes the waiting threads.
  return true;
}

// Runs the cycles that are due, at most kLoteCiclos of them, then lets go of the lock: the fair
// lock hands it to every call that waited meanwhile before this thread has it back. A batch also
// ends after a cycle that has callbacks to call, so they run right after their cycle.
void BucleCiclos() {
  Simulador& s = Sim();
  Llave l(s.m);
  s.proximoCicloReal = Reloj::now() + PeriodoReal(s);
  for (;;) {
    if (s.modoPasos) {
      s.cambio.wait(l, [&] { return !s.modoPasos; });
      s.ultimoCicloReal = Reloj::now();
      s.proximoCicloReal = s.ultimoCicloReal + PeriodoReal(s);
      continue;
    }
    if (Reloj::now() < s.proximoCicloReal) {
      s.cambio.wait_until(l, s.proximoCicloReal);
      continue;
    }
    Pendientes p;
    for (int32_t n = 0; n < kLoteCiclos && !s.modoPasos; ++n) {
      const auto ahora = Reloj::now();
      if (ahora < s.proximoCicloReal) break;
      s.relojMs = (s.ciclos + 1) * kCicloMs;
      s.ultimoCicloReal = ahora;
      p = EjecutarCiclo(s);
      // Cycles late by more than a few periods and kRetrasoMaximo are not caught up with a burst:
      // the clock was held up (a stopped process), or cycles cost more than their period.
      s.proximoCicloReal += PeriodoReal(s);
      if (s.proximoCicloReal < ahora - std::max<Reloj::duration>(4 * PeriodoReal(s), kRetrasoMaximo))
        s.proximoCicloReal = ahora + PeriodoReal(s);
      if (p.arrancar || p.conectar) break;
    }
    s.cambio.notify_all();
    l.unlock();
    p.Llamar();
    l.lock();
  }
}

bool EsNombre(const char* nombre, const char* esperado) {
  return nombre != nullptr && std::strcmp(nombre, esperado) == 0;
}

}  // namespace

extern "C" {

void sfOnConnectFn(FuncionSf fn) {
  Simulador& s = Sim();
  Guardia l(s.m);
  s.alConectar = fn;
}

void sfOnStartupFn(FuncionSf fn) {
  Simulador& s = Sim();
  Guardia l(s.m);
  s.alArrancar = fn;
}

int sfStartup(int, int, int) {
  Simulador& s = Sim();
  Guardia l(s.m);
  s.pendienteArrancar = true;
  if (s.arrancado) return 0;
  s.arrancado = true;
  s.ultimoCicloReal = Reloj::now();
  std::thread hilo(BucleCiclos);
  s.idHilo = hilo.get_id();
  hilo.detach();
  return 1;
}

void sfPause(int ms) {
  if (ms <= 0) return;
  Simulador& s = Sim();
  Llave l(s.m);
  double objetivo = 0;  // simulated ms at which the pause ends
  if (s.modoPasos) {
    objetivo = static_cast<double>(s.relojMs + ms);
    if (Avanzar(l, s, s.relojMs + ms, true)) return;
    // Paced while held: the rest of the wait goes by the clock.
  } else {
    objetivo = RelojInterpolado(s) + ms;
  }
  // Nothing would move the clock (no cycle thread yet, or a callback on the cycle thread itself):
  // a plain scaled sleep.
  if (!s.arrancado || std::this_thread::get_id() == s.idHilo) {
    const double real = (objetivo - RelojInterpolado(s)) / s.escala;
    l.unlock();
    if (real > 0) std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(real));
    return;
  }
  while (!s.modoPasos) {
    const double ahora = RelojInterpolado(s);
    if (ahora >= objetivo) return;
    s.cambio.wait_for(l, std::chrono::duration<double, std::milli>((objetivo - ahora) / s.escala));
  }
  Avanzar(l, s, static_cast<int64_t>(std::ceil(objetivo)), true);
}

void sfInitControlProcs() {
  Simulador& s = Sim();
  Guardia l(s.m);
  s.consignaVel = s.consignaGiro = 0.0;
  s.controlRumbo = false;
}

void sfRunEvaluator() {
  Simulador& s = Sim();
  Guardia l(s.m);
  s.evaluador = true;
}

void sfInitBasicProcs() {
  Simulador& s = Sim();
  Guardia l(s.m);
  s.procesosBasicos = true;
}

void sfSetDisplayState(int, int) {}

int sfConnectToRobot(int tipo, const char* nombre) {
  const bool alSimulador =
      (tipo == kPuertoBuzon && EsNombre(nombre, kNombreBuzon)) ||
      (tipo == kPuertoSerie && (EsNombre(nombre, kNombreSimulador) || EsNombre(nombre, kNombreBuzon)));
  if (!alSimulador) {
    if (tipo == kPuertoSerie)
      Avisar(std::string("robot: no serial robot can be reached here (port \"") + (nombre ? nombre : "") +
             "\"); the name \"simulador\" connects to the simulated robot");
    else
      Avisar("robot: nothing answers on port type " + std::to_string(tipo) + " with name \"" +
             (nombre ? nombre : "") + "\"");
    return 0;
  }
  Simulador& s = Sim();
  Guardia l(s.m);
  if (!s.arrancado) {
    Avisar("robot: sfConnectToRobot before sfStartup: nothing runs the robot yet");
    return 0;
  }
  if (!s.conectado) {
    s.conectado = true;
    s.motores = false;
    s.vel = s.rvel = 0.0;
  }
  s.pendienteConectar = true;
  PublicarRegistro(s);
  return 1;
}

void sfDisconnectFromRobot() {
  Simulador& s = Sim();
  Guardia l(s.m);
  s.conectado = s.motores = false;
  s.vel = s.rvel = 0.0;
  FallarIrAPunto(s);
  PublicarRegistro(s);
}

void sfRobotComInt(int orden, int valor) {
  Simulador& s = Sim();
  Guardia l(s.m);
  if (orden != kOrdenMotores || !s.conectado) return;
  s.motores = valor != 0;
  if (!s.motores) s.vel = s.rvel = 0.0;
  PublicarRegistro(s);
}

void sfMoveRobot(float x, float y, float th) {
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(th)) {
    Avisar("robot: sfMoveRobot needs finite numbers; the robot stays");
    return;
  }
  Simulador& s = Sim();
  Guardia l(s.m);
  s.pose = Pose{x, y, NormalizarGrados(th)};
  s.contacto = false;
  // Echoes kept from the old place would show at the wrong spots.
  for (AnilloEcos* a : {&s.frente, &s.lado, &s.todos}) a->ConservarUltimos(0);
  MedirSonar(s);
  PublicarAnillos(s);
  PublicarRegistro(s);
}

void simFijarEscalaTiempo(double escala) {
  // Slower than this, a long pause's real duration (INT_MAX ms / scale) overflows the clock's count.
  if (!(escala >= kEscalaMinima) || !std::isfinite(escala)) {
    Avisar("robot: a time scale must be a number of at least 0.001");
    return;
  }
  Simulador& s = Sim();
  {
    Guardia l(s.m);
    s.escala = escala;
    s.proximoCicloReal = s.ultimoCicloReal + PeriodoReal(s);
  }
  s.cambio.notify_all();
}

void simModoPasos(int activo) {
  Simulador& s = Sim();
  {
    Guardia l(s.m);
    s.modoPasos = activo != 0;
  }
  s.cambio.notify_all();
}

void simAvanzarCiclos(int n) {
  if (n <= 0) return;
  Simulador& s = Sim();
  Llave l(s.m);
  // Stepping keeps the clock between cycles; paced, a cycle always lands on a boundary.
  Avanzar(l, s, s.relojMs + int64_t{n} * kCicloMs, false);
}

void simRetenerReloj(int64_t ms) {
  Simulador& s = Sim();
  {
    Guardia l(s.m);
    s.retencionMs = ms < 0 ? -1 : ms;
    s.retenedor = std::this_thread::get_id();
  }
  s.cambio.notify_all();
}

int64_t simEsperarReloj(int64_t ms, int esperaMaximaMs) {
  Simulador& s = Sim();
  Llave l(s.m);
  ++s.esperandoReloj;
  s.cambio.wait_for(l, std::chrono::milliseconds(std::max(esperaMaximaMs, 0)),
                    [&] { return s.relojMs >= ms; });
  --s.esperandoReloj;
  return s.relojMs;
}

int64_t simTiempoMs() {
  Simulador& s = Sim();
  Guardia l(s.m);
  return s.relojMs;
}

int simContactos() {
  Simulador& s = Sim();
  Guardia l(s.m);
  return s.contactos;
}

void simReiniciar() {
  Simulador& s = Sim();
  {
    Guardia l(s.m);
    s.Reiniciar();
  }
  s.cambio.notify_all();
}

}  // extern "C"
