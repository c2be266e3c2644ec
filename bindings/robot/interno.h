// Internals of the robot layer shared by its source files: the one simulator state, the world's
// geometry queries, the behaviour evaluation and the sonar rings. Every function that takes a
// Simulador& expects its lock to be held by the caller.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bindings/robot/lectura_conductas.h"
#include <robot/robot.h>

namespace robot {

struct Simulador;

// The exported records are read without a lock by other threads: word-sized atomic stores.
// Only changed words are stored, so a reader of a word that stays put (a robot standing still, the
// connection flag) shares nothing with the writer.
// A count that tells readers how many entries are there goes out with `orden` release, after
// those entries.
template <class T>
inline void Publicar(T& palabra, T valor, std::memory_order orden = std::memory_order_relaxed) {
  std::atomic_ref<T> a(palabra);
  if (a.load(std::memory_order_relaxed) != valor) a.store(valor, orden);
}

// A double for an exported single-precision word: saturated to the float range, not-a-number as 0,
// so no conversion leaves the finite range.
inline float AFlotante(double v) {
  if (!(v == v)) return 0.0f;
  return static_cast<float>(std::clamp(v, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}
// Sums and products of behaviour values clamped to the finite range instead of overflowing.
inline double Saturar(double v) {
  return std::clamp(v, -DBL_MAX, DBL_MAX);
}

// Diagnostics for the debugger output (platform seam).
void Avisar(const std::string& texto);

constexpr double kPi = 3.14159265358979323846;
constexpr double kCicloS = kCicloMs / 1000.0;
inline double Radianes(double grados) {
  return grados * kPi / 180.0;
}
// Degrees into (-180, 180].
double NormalizarGrados(double grados);

struct Pose {
  double x = 0.0, y = 0.0, th = 0.0;  // robot-library frame: mm, mm, degrees
};

// Between the global frame and the robot's own (x ahead, y to the left) at a pose, its cosine and
// sine worked out once for the many points of a cycle.
struct Giro {
  double x, y, c, s;
  explicit Giro(const Pose& pose)
      : x(pose.x), y(pose.y), c(std::cos(Radianes(pose.th))), s(std::sin(Radianes(pose.th))) {}
  void AGlobal(double lx, double ly, double* gx, double* gy) const {
    *gx = x + lx * c - ly * s;
    *gy = y + lx * s + ly * c;
  }
  void ALocal(double gx, double gy, double* lx, double* ly) const {
    const double dx = gx - x, dy = gy - y;
    *lx = dx * c + dy * s;
    *ly = -dx * s + dy * c;
  }
};
inline void AGlobal(const Pose& pose, double lx, double ly, double* gx, double* gy) {
  Giro(pose).AGlobal(lx, ly, gx, gy);
}
inline void ALocal(const Pose& pose, double gx, double gy, double* lx, double* ly) {
  Giro(pose).ALocal(gx, gy, lx, ly);
}

// ---- World ------------------------------------------------------------------------------------------
// Pixel (col, fila), rows top-down, covers world X in [col, col + 1) * escala and world Y in
// [alto - 1 - fila, alto - fila) * escala; outside the image is free space.
struct Mundo {
  int32_t ancho = 0, alto = 0;
  double escala = 0.0;                  // mm per pixel
  double origenX = 0.0, origenY = 0.0;  // world mm of the image's bottom-left corner
  std::vector<uint8_t> ocupado;         // ancho * alto, 1 = obstacle
  bool Vacio() const { return ancho <= 0 || alto <= 0; }
};
// Distance (mm) from a point of the robot-library frame to the nearest obstacle pixel, or `hasta`
// when none is nearer.
double Holgura(const Mundo& mundo, double rx, double ry, double hasta);
// Distance (mm) along a ray (robot-library frame, heading in degrees) to the first obstacle pixel
// it enters; `maximo` when none within it. 0 from inside an obstacle.
double Alcance(const Mundo& mundo, double rx, double ry, double grados, double maximo);

// ---- Behaviours and processes ---------------------------------------------------------------------
struct Proceso {
  int32_t id = 0;
  std::string nombre;
  TipoConducta tipo = TipoConducta::kParar;
  int32_t prioridad = 0, peso = 1;
  int32_t estado = kActivo;
  double param[4] = {0, 0, 0, 0};
  // Attend at position.
  double metaX = 0, metaY = 0, velocidad = 0, radio = 0, giro = 0;
  int64_t limiteCiclos = 0, ciclosCorridos = 0;
  int32_t ciclosBloqueado = 0;
  int32_t puntoPropio = 0;  // a goal point made for it (behaviour files), removed when it ends
};

struct Punto {
  double x = 0, y = 0, th = 0;  // global
  double lx = 0, ly = 0;        // robot-relative, as last updated
  bool vigilado = false;
};

// What the behaviours ask of each control channel this cycle; a channel nobody asks for is left to
// the direct motion commands.
struct Mando {
  bool traslacion = false, rotacion = false;
  double vel = 0.0, rvel = 0.0;
};
Mando EvaluarConductas(const Simulador& s);
// After the motion of a cycle: arrivals, time limits and blocked robots end attend processes.
void ActualizarProcesos(Simulador& s, bool bloqueado);
void FallarIrAPunto(Simulador& s);  // every live attend-at-position process -> failed
// Returns the new process id, or 0 once ids run out. `puntoPropio` names a point it owns.
int32_t IniciarProceso(Simulador& s, TipoConducta tipo, const std::string& nombre, int32_t prioridad,
                       int32_t peso, int32_t interrumpido, const double* param, const Punto* meta,
                       int32_t puntoPropio = 0);
// Ended processes leave the live list: their end state is kept by id, their own points go.
void RetirarTerminados(Simulador& s);

// ---- Sonar rings --------------------------------------------------------------------------------------
struct Eco {
  double x = 0, y = 0;  // global, robot-library frame
};
// The private copy of one exported buffer, in global coordinates; exported in the robot's frame.
struct AnilloEcos {
  std::array<Eco, kPuntosBuffer> eco{};
  int32_t siguiente = 0, cuenta = 0;
  int32_t exportadas = 0;  // entries the exported buffer held at the last export
  BufferSonar* exportado = nullptr;
  void Agregar(const Eco& e);
  void ConservarUltimos(int32_t n);  // the newest n
  void Exportar(const Pose& pose);
};
// Ranges of every transducer at the current pose (mm; kAlcanceSonar for no echo).
void MedirSonar(Simulador& s);
// Adds this cycle's echoes to the rings (when the basic processes run) and exports all rings.
void RegistrarEcos(Simulador& s);
void PublicarAnillos(Simulador& s);

// ---- The simulator ----------------------------------------------------------------------------------
// A lock that serves callers in the order they asked for it. The cycle thread, which asks again as
// soon as it lets go, so queues behind every call already waiting instead of retaking it at once.
// Waiters sleep on a condition variable (no spinning), each woken in turn by its ticket.
class CerrojoJusto {
 public:
  void lock() {
    std::unique_lock<std::mutex> l(m_);
    const uint64_t turno = pedidos_++;
    turno_.wait(l, [&] { return atendidos_ == turno; });
  }
  void unlock() {
    {
      std::lock_guard<std::mutex> l(m_);
      ++atendidos_;
    }
    turno_.notify_all();
  }

 private:
  std::mutex m_;
  std::condition_variable turno_;
  uint64_t pedidos_ = 0, atendidos_ = 0;  // tickets handed out, tickets served
};
using Guardia = std::lock_guard<CerrojoJusto>;
using Llave = std::unique_lock<CerrojoJusto>;

struct Simulador {
  CerrojoJusto m;
  std::condition_variable_any cambio;  // cycle run, mode or scale changed
  std::thread::id idHilo;              // the cycle thread, detached
  bool arrancado = false;

  double escala = 1.0;     // simulated / real time
  bool modoPasos = false;  // cycles run only on callers' threads
  int64_t relojMs = 0;     // simulated clock
  int64_t ciclos = 0;      // cycles run; in stepping mode relojMs / 100
  // Stepping: sfPause holds the clock at retencionMs (negative: no hold), except on the thread that
  // set it, which would wait for itself. Those waiting at the hold, and callers of simEsperarReloj,
  // are counted so that a stepped cycle wakes them only when there are any.
  int64_t retencionMs = -1;
  std::thread::id retenedor;
  int32_t retenidos = 0, esperandoReloj = 0;
  std::chrono::steady_clock::time_point ultimoCicloReal{};
  std::chrono::steady_clock::time_point proximoCicloReal{};

  FuncionSf alConectar = nullptr, alArrancar = nullptr;
  bool pendienteConectar = false, pendienteArrancar = false;

  bool conectado = false, motores = false, evaluador = false, procesosBasicos = false;
  Pose pose;
  double vel = 0.0, rvel = 0.0;  // actual (mm/s, deg/s)
  double consignaVel = 0.0, consignaGiro = 0.0, consignaRumbo = 0.0;
  bool controlRumbo = false;  // heading control instead of turn speed
  bool contacto = false;
  int32_t contactos = 0;  // cycles that began a contact: how often the body came up against an obstacle

  Mundo mundo;
  std::vector<Proceso> procesos;  // the live ones (states 1 and 2), by increasing id
  int32_t siguienteProceso = 1;
  // End states of the newest kProcesosRecordados ids, at id % kProcesosRecordados; 0 while live.
  std::vector<uint8_t> finales;
  std::map<int32_t, Punto> puntos;
  int32_t siguientePunto = 1;
  std::array<double, kTransductores> rangos{};
  AnilloEcos frente, lado, todos;

  Simulador();
  void Reiniciar();  // everything but the thread
};
Simulador& Sim();

// Callbacks due after a cycle, called once the lock is released.
struct Pendientes {
  FuncionSf arrancar = nullptr, conectar = nullptr;
  void Llamar() const {
    if (arrancar) arrancar();
    if (conectar) conectar();
  }
};
Pendientes EjecutarCiclo(Simulador& s);
int32_t CrearPunto(Simulador& s, double x, double y, double th);
void PublicarRegistro(const Simulador& s);

}  // namespace robot
