// The robot layer: the robot-control operations the control library calls, under the names it
// calls them by, over a simulated differential-drive robot of our own.
//
// Frame and units. Everything here is in the robot library's frame: millimetres, degrees,
// millimetres and degrees per second, headings counter-clockwise, normalised to (-180, 180].
// The map's world frame (origin at the image's bottom-left corner, y up) is this frame turned by
// +90 degrees: world X = -y, world Y = x; headings are the same in both, so heading 0 points up
// the map.
//
// Time. A cycle is 100 ms of simulated time. sfStartup starts one background thread that runs the
// cycles paced against the real clock, simulated time being `escala` times real time
// (simFijarEscalaTiempo). In stepping mode (simModoPasos) nothing runs in the background: cycles run
// on the thread that calls simAvanzarCiclos or sfPause, so a test decides exactly when time moves
// (and a host may hold the clock where it wants to look: simRetenerReloj).
//
// The real ceiling of the time scale is what the machine can run: with a world of 400 x 300 pixels
// and sonar a cycle costs about 10 to 15 us on a current x86 core, so simulated time runs at most
// about 10,000 times real time whatever larger scale is asked (about 150,000 times in empty space).
//
// Threads. Every call may come from any thread, and calls are served in the order they ask: the
// cycle thread runs at most kLoteCiclos cycles before every call waiting meanwhile has its turn.
// Callbacks run without any lock of this layer held, so they may call back into it. The exported
// records are written word by word with atomic stores; read them with atomic loads
// (std::atomic_ref) and a number is never torn. A sonar buffer's count is stored with release
// after the entries it counts: load it with acquire, then the entries below it are there.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#define ROBOT_API __declspec(dllexport)
#else
#define ROBOT_API __attribute__((visibility("default")))
#endif

// ---- Records ----------------------------------------------------------------------------------------
// The robot record, exported as `sfRobot` itself. 32-bit words; the pose is words 4 to 6.
struct RegistroRobot {
  int32_t conectado;  // 0: 1 while connected
  int32_t motores;    // 1: 1 while the motors are enabled
  uint32_t ciclo;     // 2: cycles run since load (wraps)
  int32_t contacto;   // 3: 1 when the last cycle's motion was stopped by an obstacle
  float x, y, th;     // 4-6: pose (mm, mm, degrees)
  float vel, rvel;    // 7-8: actual speeds (mm/s, deg/s)
  int32_t reservado[7];
};

// A sonar point buffer: count in word 2, then 400 x, 400 y (mm, robot's own frame at the current
// pose: x ahead, y to the left) and 400 flags (1 = valid). Filled as a ring: `siguiente` is the slot
// the next echo goes to, and once full the newest 400 echoes are kept.
constexpr int32_t kPuntosBuffer = 400;
struct BufferSonar {
  int32_t capacidad;  // 0: always 400
  int32_t siguiente;  // 1
  int32_t cuenta;     // 2: entries 0 .. cuenta-1 are in use, never more than 400
  float x[kPuntosBuffer];
  float y[kPuntosBuffer];
  int32_t valido[kPuntosBuffer];
};

static_assert(sizeof(float) == 4 && alignof(RegistroRobot) == 4);
static_assert(offsetof(RegistroRobot, x) == 16 && offsetof(RegistroRobot, th) == 24);
static_assert(offsetof(BufferSonar, cuenta) == 8 && offsetof(BufferSonar, x) == 12 &&
              offsetof(BufferSonar, valido) == 12 + 8 * kPuntosBuffer);

// Opaque handles: a behaviour (the value of one of the exported behaviour variables) and a global
// point. A point handle is never dereferenced by its holder; a removed or unknown one is ignored.
struct Conducta;
struct PuntoGlobal;
using FuncionSf = void (*)();

extern "C" {

// ---- Exported variables ---------------------------------------------------------------------------------
ROBOT_API extern RegistroRobot sfRobot;
ROBOT_API extern int sfIsConnected;                   // non-zero while connected
ROBOT_API extern BufferSonar* sr_buf;                 // echoes of the front- and rear-facing transducers
ROBOT_API extern BufferSonar* sl_buf;                 // echoes of the side-facing transducers
ROBOT_API extern BufferSonar* sraw_buf;               // every echo
ROBOT_API extern const Conducta* sfConstantVelocity;  // 1 double: speed (mm/s)
ROBOT_API extern const Conducta* sfKeepOff;           // 2 doubles: reaction distance (mm), speed (mm/s)
ROBOT_API extern const Conducta* sfAvoidCollision;    // 4 doubles: front, side distance (mm),
                                                      //   turn speed (deg/s), strength (0..1]
ROBOT_API extern const Conducta* sfStop;              // no parameters
ROBOT_API extern const Conducta* sfAttendAtPos;       // int speed (mm/s), int radius (mm),
                                                      //   PuntoGlobal*, int time limit (s), int turn (deg/s)

// ---- Start-up and cycle ---------------------------------------------------------------------------
ROBOT_API void sfOnConnectFn(FuncionSf fn);  // called on the next cycle after each connection
ROBOT_API void sfOnStartupFn(FuncionSf fn);  // called on the next cycle after each sfStartup
// Starts the cycle thread the first time; later calls start nothing. 1 if this call started it.
ROBOT_API int sfStartup(int, int, int);
// Waits `ms` of simulated time. In stepping mode it advances the clock itself, running every cycle
// it passes, so it waits for no one but a hold of the clock (simRetenerReloj).
ROBOT_API void sfPause(int ms);
ROBOT_API void sfInitControlProcs();         // direct motion control at rest: speed 0, turn speed 0
ROBOT_API void sfRunEvaluator();             // behaviours start acting on the robot
ROBOT_API void sfInitBasicProcs();           // sonar echoes start filling the point buffers
ROBOT_API void sfSetDisplayState(int, int);  // no display here: accepted and ignored

// ---- Connection -------------------------------------------------------------------------------------
// Port type 6 with the simulator's mailslot name, or port type 0 with the name "simulador",
// connects (after sfStartup) and returns 1; anything else returns 0 with a message.
ROBOT_API int sfConnectToRobot(int tipo, const char* nombre);
ROBOT_API void sfDisconnectFromRobot();                  // attend-at-position processes fail (state 5)
ROBOT_API void sfRobotComInt(int orden, int valor);      // order 4: motors on (1) / off (0)
ROBOT_API void sfMoveRobot(float x, float y, float th);  // places the robot; empties the buffers

// ---- Direct motion ----------------------------------------------------------------------------------------
ROBOT_API void sfSetVelocity(int mm_s);
ROBOT_API void sfSetRVelocity(int grados_s);  // leaves heading control
ROBOT_API void sfSetHeading(int grados);      // absolute heading; leaves turn-speed control

// ---- Behaviours and processes --------------------------------------------------------------------------
// Starts `conducta` as process `nombre`: priority (0 highest), weight within its priority (values
// below 1 count as 1), start interrupted when non-zero; then the behaviour's own parameters with
// the types listed above (doubles passed as doubles). Returns the process id (from 1), or 0 for an
// unknown behaviour.
ROBOT_API int sfStartBehavior(const Conducta* conducta, const char* nombre, int prioridad, int peso,
                              int interrumpido, ...);
// By name, on every process of that name still in state 1 or 2.
ROBOT_API void sfRemoveTask(const char* nombre);     // -> 4
ROBOT_API void sfInterruptTask(const char* nombre);  // 1 -> 2
ROBOT_API void sfResumeTask(const char* nombre);     // 2 -> 1
// Starts the tasks of a behaviour file (README). Returns how many it started; -1 (nothing started,
// a message says why) for a file that is missing, no regular file, or malformed.
ROBOT_API int sfLoadEvalFile(const char* fichero);
// 1 running, 2 interrupted, 3 arrived, 4 removed, 5 failed; an unknown id reports 5. An ended
// process's state stays readable while fewer than kProcesosRecordados processes have been started
// after it; an older id reads 5. A goal point that a behaviour file made goes with its process.
ROBOT_API int sfGetProcessState(int proceso);
ROBOT_API int sfFinished(int proceso);  // 1 in states 3, 4, 5 (and for an unknown id), else 0

// ---- Global points --------------------------------------------------------------------------------
ROBOT_API PuntoGlobal* sfCreateGlobalPoint(float x, float y, float th);
ROBOT_API void sfSetGlobalCoords(PuntoGlobal* p);  // its robot-relative position from the global one
ROBOT_API void sfAddPointCheck(PuntoGlobal* p);    // kept up to date every cycle from then on
ROBOT_API void sfRemPoint(PuntoGlobal* p);

// ---- Sonar ----------------------------------------------------------------------------------------
// Keep only the newest `n` entries (0 empties): front empties sr_buf and sraw_buf, side sl_buf.
ROBOT_API void sfSetFrontBuffer(int n);
ROBOT_API void sfSetSideBuffer(int n);

// ---- The simulator's own calls --------------------------------------------------------------------------
// World: a 24-bit bitmap (all-zero pixels are obstacles) at `mm_por_pixel`, its bottom-left corner
// at the world origin; or a grid map (a name ending in .yaml, .yml, .pgm or .png: the imaging layer's
// grid reader, cells not known free are obstacles): a YAML at its own resolution and origin
// (`mm_por_pixel` not read), a bare PGM or PNG as a bitmap. A null or empty name removes the world (empty
// space). 1 on success; 0 with a message, keeping the previous world, when the file cannot be read or is no
// regular file, or the scale is not a number from robot::kEscalaMundoMinima (0.001) to
// robot::kEscalaMundoMaxima (1e6).
ROBOT_API int simFijarMundo(const char* fichero_bmp, double mm_por_pixel);
ROBOT_API void simFijarEscalaTiempo(double escala);  // simulated / real time, >= 0.001 (default 1)
ROBOT_API void simModoPasos(int activo);             // 1: stepping mode, 0: paced by the clock
ROBOT_API void simAvanzarCiclos(int n);              // runs n cycles now on the calling thread
// Stepping mode: the clock is held at `ms` (negative: no hold). sfPause on any other thread than
// the caller's runs the cycles up to there and then waits, the clock standing at `ms`, until the
// hold moves on, is lifted or the mode becomes paced; simAvanzarCiclos is never held. So a host can
// look at every cycle of a robot that another thread's pauses drive: pose and clock stand still
// while it looks.
ROBOT_API void simRetenerReloj(int64_t ms);
// Waits until the clock reads at least `ms`, or `espera_maxima_ms` of real time; returns the clock.
// A stepped clock is looked at after every cycle and when a caller stops at the hold.
ROBOT_API int64_t simEsperarReloj(int64_t ms, int espera_maxima_ms);
ROBOT_API int64_t simTiempoMs();                    // simulated clock since load or reset
ROBOT_API int simContactos();                       // touches of an obstacle since load or reset
ROBOT_API int simContarTareas(const char* nombre);  // processes of that name in state 1 or 2
ROBOT_API int simContarPuntos();                    // global points alive (for leak tests)
// A point's robot-relative position as last updated; 0 for an unknown point.
ROBOT_API int simPuntoLocal(PuntoGlobal* p, float* x, float* y);
// Back to the state at load (disconnected, at the origin, clock 0, no processes, points, echoes,
// callbacks or world) except for the time scale and the stepping mode. A cycle thread already
// started keeps running.
ROBOT_API void simReiniciar();

}  // extern "C"

// ---- The simulated robot --------------------------------------------------------------------------
namespace robot {

constexpr int32_t kCicloMs = 100;
constexpr double kRadio = 250.0;          // body disc (mm)
constexpr double kVelMax = 1000.0;        // mm/s
constexpr double kAcel = 500.0;           // mm/s², speeding up and slowing down
constexpr double kVelGiroMax = 100.0;     // deg/s
constexpr double kAcelGiro = 100.0;       // deg/s²
constexpr double kAlcanceSonar = 5000.0;  // mm from the transducer
constexpr int32_t kOrdenMotores = 4;
// Bounds of the layer's bookkeeping. The end state of a process stays readable while fewer than
// kProcesosRecordados processes have been started after it; an older id that no longer runs reads
// as unknown (5). The cycle thread runs at most kLoteCiclos cycles at a time before every call
// waiting for the layer has its turn.
constexpr int32_t kProcesosRecordados = 65536;
// The world scales accepted (mm per pixel).
constexpr double kEscalaMundoMinima = 1e-3;
constexpr double kEscalaMundoMaxima = 1e6;
constexpr int32_t kLoteCiclos = 4;

// The sonar ring: 16 transducers on the body's rim, each at a rim angle (where it sits) looking
// straight out along its axis angle (degrees from ahead, counter-clockwise). The four whose axis is
// ±90 are the side ones (sl_buf); the rest look ahead or behind (sr_buf). One ray per transducer.
struct Transductor {
  double rimGrados, ejeGrados;
};
constexpr int32_t kTransductores = 16;
constexpr Transductor kSonar[kTransductores] = {
    {62, 90},    {50, 50},     {30, 30},     {10, 10},     {-10, -10}, {-30, -30}, {-50, -50}, {-62, -90},
    {-118, -90}, {-130, -130}, {-150, -150}, {-170, -170}, {170, 170}, {150, 150}, {130, 130}, {118, 90}};
constexpr bool EsLateral(const Transductor& t) {
  return t.ejeGrados == 90 || t.ejeGrados == -90;
}

enum EstadoProceso : int32_t { kActivo = 1, kInterrumpido = 2, kLlegado = 3, kQuitado = 4, kFallido = 5 };

}  // namespace robot

// ---- C++ surface ---------------------------------------------------------------------------------------
namespace imaging {
struct Imagen;
}
namespace robot {
// simFijarMundo for a picture already in memory (rows top-down, all-zero pixels are obstacles), its
// bottom-left corner at (origen_x, origen_y) world mm.
ROBOT_API int simFijarMundoImagen(const imaging::Imagen& imagen, double mm_por_pixel, double origen_x = 0.0,
                                  double origen_y = 0.0);
}  // namespace robot
