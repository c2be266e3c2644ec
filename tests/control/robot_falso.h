// A recording stand-in for the robot layer, linked with the control library's objects in tests in
// place of libtrazea-robot.so. Every call the library makes is logged as text in the order made, e.g.
// `sfMoveRobot(2000, -1000, 30)` or `sfStartBehavior(sfStop, "Detener Robot", 17, 16, 18)`;
// results, the connection and process states are scripted, and the spline thread can be held at
// its first call. The exported records and sonar buffers are real variables that tests fill.
#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include <robot/robot.h>

namespace falso {

struct Guion {
  int resultadoConexion = 1;     // what sfConnectToRobot returns
  int pausasHastaConectar = -1;  // sfIsConnected turns 1 after this many sfPause calls; -1: never
  int proceso = 7;               // the process id of the first sfStartBehavior; each later one adds 1
  // sfGetProcessState's answers in turn; the last one repeats (1 when empty).
  std::vector<int> estados = {};
};

// Empties the log, the records and the buffers, forgets the callbacks and takes a new script.
void Reiniciar(const Guion& guion = {});
std::vector<std::string> Llamadas();

// Runs the callbacks registered last through sfOnConnectFn / sfOnStartupFn (their calls are logged).
void LlamarAlConectar();
void LlamarAlArrancar();

// Global points are named punto1, punto2, ... in creation order.
// Every sfCreateGlobalPoint from now waits until SoltarHilo; EsperarRetenidos returns once n calls
// are waiting.
void RetenerHilo();
void EsperarRetenidos(int n = 1);
void SoltarHilo();

// Every sfGetProcessState(proceso) from now waits until SoltarProceso, which makes it and every
// later one answer `estado`; EsperarProcesoRetenido returns once a call on it is waiting.
void RetenerProceso(int proceso);
void EsperarProcesoRetenido(int proceso);
void SoltarProceso(int proceso, int estado);

// Pose of the robot record, in the robot layer's frame.
void PonerPose(float x, float y, float rumbo);

struct Eco {
  float x, y;
  int32_t valido;
};
// Fills a buffer from slot 0; its count becomes the number of echoes.
void PonerEcos(BufferSonar* buffer, std::initializer_list<Eco> ecos);

}  // namespace falso
