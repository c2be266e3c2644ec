// The recording robot layer for the control library's tests.
#include "tests/control/robot_falso.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

BufferSonar bufferFrontal{kPuntosBuffer, 0, 0, {}, {}, {}};
BufferSonar bufferLateral{kPuntosBuffer, 0, 0, {}, {}, {}};
BufferSonar bufferTodos{kPuntosBuffer, 0, 0, {}, {}, {}};

// Behaviour values: distinct addresses that only the fake knows how to name.
const char conductas[5] = {};
const Conducta* ConductaEn(int i) {
  return reinterpret_cast<const Conducta*>(&conductas[i]);
}

struct Falso {
  std::mutex m;
  std::condition_variable cambio;
  falso::Guion guion;
  std::vector<std::string> llamadas;
  size_t siguienteEstado = 0;
  int pausas = 0;
  int puntos = 0;
  int procesos = 0;
  FuncionSf alConectar = nullptr, alArrancar = nullptr;
  bool retener = false;
  int retenidos = 0;  // calls that have waited since RetenerHilo
  // Processes held by RetenerProceso: -1 while held, then the state SoltarProceso gave; and how many
  // state queries wait on each.
  std::map<int, int> procesosRetenidos;
  std::map<int, int> consultasEnEspera;
};
Falso& F() {
  static Falso f;
  return f;
}

void Registrar(std::string linea) {
  std::lock_guard<std::mutex> l(F().m);
  F().llamadas.push_back(std::move(linea));
}

std::string Formato(const char* formato, ...) __attribute__((format(printf, 1, 2)));
std::string Formato(const char* formato, ...) {
  char texto[512];
  va_list args;
  va_start(args, formato);
  std::vsnprintf(texto, sizeof texto, formato, args);
  va_end(args);
  return texto;
}

std::string Texto(const char* s) {
  return s ? "\"" + std::string(s) + "\"" : "null";
}

// Points are numbered from 1 in creation order and named by that number.
PuntoGlobal* PuntoNumero(int n) {
  return reinterpret_cast<PuntoGlobal*>(static_cast<intptr_t>(n));
}
std::string NombrePunto(PuntoGlobal* p) {
  return "punto" + std::to_string(reinterpret_cast<intptr_t>(p));
}

void VaciarBuffer(BufferSonar* b) {
  std::atomic_ref<int32_t>(b->cuenta).store(0);
}

}  // namespace

namespace falso {

void Reiniciar(const Guion& guion) {
  {
    std::lock_guard<std::mutex> l(F().m);
    Falso& f = F();
    f.guion = guion;
    f.llamadas.clear();
    f.siguienteEstado = 0;
    f.pausas = 0;
    f.puntos = 0;
    f.procesos = 0;
    f.alConectar = f.alArrancar = nullptr;
    f.retener = false;
    f.retenidos = 0;
    f.procesosRetenidos.clear();
    f.consultasEnEspera.clear();
    f.cambio.notify_all();
  }
  std::atomic_ref<int>(sfIsConnected).store(0);
  PonerPose(0, 0, 0);
  for (BufferSonar* b : {&bufferFrontal, &bufferLateral, &bufferTodos}) VaciarBuffer(b);
}

std::vector<std::string> Llamadas() {
  std::lock_guard<std::mutex> l(F().m);
  return F().llamadas;
}

void LlamarAlConectar() {
  FuncionSf fn;
  {
    std::lock_guard<std::mutex> l(F().m);
    fn = F().alConectar;
  }
  if (fn) fn();
}

void LlamarAlArrancar() {
  FuncionSf fn;
  {
    std::lock_guard<std::mutex> l(F().m);
    fn = F().alArrancar;
  }
  if (fn) fn();
}

void RetenerHilo() {
  std::lock_guard<std::mutex> l(F().m);
  F().retener = true;
  F().retenidos = 0;
}

void EsperarRetenidos(int n) {
  std::unique_lock<std::mutex> l(F().m);
  F().cambio.wait(l, [n] { return F().retenidos >= n; });
}

void SoltarHilo() {
  std::lock_guard<std::mutex> l(F().m);
  F().retener = false;
  F().cambio.notify_all();
}

void RetenerProceso(int proceso) {
  std::lock_guard<std::mutex> l(F().m);
  F().procesosRetenidos[proceso] = -1;
}

void EsperarProcesoRetenido(int proceso) {
  std::unique_lock<std::mutex> l(F().m);
  F().cambio.wait(l, [proceso] { return F().consultasEnEspera[proceso] > 0; });
}

void SoltarProceso(int proceso, int estado) {
  std::lock_guard<std::mutex> l(F().m);
  F().procesosRetenidos[proceso] = estado;
  F().cambio.notify_all();
}

void PonerPose(float x, float y, float rumbo) {
  std::atomic_ref<float>(sfRobot.x).store(x);
  std::atomic_ref<float>(sfRobot.y).store(y);
  std::atomic_ref<float>(sfRobot.th).store(rumbo);
}

void PonerEcos(BufferSonar* buffer, std::initializer_list<Eco> ecos) {
  int32_t i = 0;
  for (const Eco& e : ecos) {
    std::atomic_ref<float>(buffer->x[i]).store(e.x);
    std::atomic_ref<float>(buffer->y[i]).store(e.y);
    std::atomic_ref<int32_t>(buffer->valido[i]).store(e.valido);
    ++i;
  }
  std::atomic_ref<int32_t>(buffer->siguiente).store(i % kPuntosBuffer);
  std::atomic_ref<int32_t>(buffer->cuenta).store(i);
}

}  // namespace falso

extern "C" {

RegistroRobot sfRobot{};
int sfIsConnected = 0;
BufferSonar* sr_buf = &bufferFrontal;
BufferSonar* sl_buf = &bufferLateral;
BufferSonar* sraw_buf = &bufferTodos;
const Conducta* sfConstantVelocity = ConductaEn(0);
const Conducta* sfKeepOff = ConductaEn(1);
const Conducta* sfAvoidCollision = ConductaEn(2);
const Conducta* sfStop = ConductaEn(3);
const Conducta* sfAttendAtPos = ConductaEn(4);

void sfOnConnectFn(FuncionSf fn) {
  std::lock_guard<std::mutex> l(F().m);
  F().alConectar = fn;
  F().llamadas.push_back("sfOnConnectFn");
}

void sfOnStartupFn(FuncionSf fn) {
  std::lock_guard<std::mutex> l(F().m);
  F().alArrancar = fn;
  F().llamadas.push_back("sfOnStartupFn");
}

int sfStartup(int a, int b, int c) {
  Registrar(Formato("sfStartup(%d, %d, %d)", a, b, c));
  return 1;
}

void sfPause(int ms) {
  bool conectar;
  {
    std::lock_guard<std::mutex> l(F().m);
    Falso& f = F();
    f.llamadas.push_back(Formato("sfPause(%d)", ms));
    conectar = ++f.pausas == f.guion.pausasHastaConectar;
  }
  if (conectar) std::atomic_ref<int>(sfIsConnected).store(1);
}

void sfInitControlProcs() {
  Registrar("sfInitControlProcs");
}
void sfRunEvaluator() {
  Registrar("sfRunEvaluator");
}
void sfInitBasicProcs() {
  Registrar("sfInitBasicProcs");
}
void sfSetDisplayState(int a, int b) {
  Registrar(Formato("sfSetDisplayState(%d, %d)", a, b));
}

int sfConnectToRobot(int tipo, const char* nombre) {
  std::lock_guard<std::mutex> l(F().m);
  F().llamadas.push_back(Formato("sfConnectToRobot(%d, %s)", tipo, Texto(nombre).c_str()));
  return F().guion.resultadoConexion;
}

void sfDisconnectFromRobot() {
  Registrar("sfDisconnectFromRobot");
}
void sfRobotComInt(int orden, int valor) {
  Registrar(Formato("sfRobotComInt(%d, %d)", orden, valor));
}
void sfMoveRobot(float x, float y, float th) {
  Registrar(Formato("sfMoveRobot(%.9g, %.9g, %.9g)", double{x}, double{y}, double{th}));
}

void sfSetVelocity(int v) {
  Registrar(Formato("sfSetVelocity(%d)", v));
}
void sfSetRVelocity(int v) {
  Registrar(Formato("sfSetRVelocity(%d)", v));
}
void sfSetHeading(int g) {
  Registrar(Formato("sfSetHeading(%d)", g));
}

int sfStartBehavior(const Conducta* conducta, const char* nombre, int prioridad, int peso, int interrumpido,
                    ...) {
  static const char* const kNombres[] = {"sfConstantVelocity", "sfKeepOff", "sfAvoidCollision", "sfStop",
                                         "sfAttendAtPos"};
  static const int kDobles[] = {1, 2, 4, 0};
  std::string linea;
  int cual = -1;
  for (int i = 0; i < 5; ++i)
    if (conducta == ConductaEn(i)) cual = i;
  linea = Formato("sfStartBehavior(%s, %s, %d, %d, %d", cual < 0 ? "?" : kNombres[cual],
                  Texto(nombre).c_str(), prioridad, peso, interrumpido);
  va_list args;
  va_start(args, interrumpido);
  if (cual >= 0 && cual < 4) {
    for (int i = 0; i < kDobles[cual]; ++i) linea += Formato(", %.17g", va_arg(args, double));
  } else if (cual == 4) {
    const int velocidad = va_arg(args, int);
    const int radio = va_arg(args, int);
    PuntoGlobal* punto = va_arg(args, PuntoGlobal*);
    const int limite = va_arg(args, int);
    const int giro = va_arg(args, int);
    linea += Formato(", %d, %d, %s, %d, %d", velocidad, radio, NombrePunto(punto).c_str(), limite, giro);
  }
  va_end(args);
  linea += ")";
  std::lock_guard<std::mutex> l(F().m);
  F().llamadas.push_back(linea);
  return F().guion.proceso + F().procesos++;
}

void sfRemoveTask(const char* nombre) {
  Registrar("sfRemoveTask(" + Texto(nombre) + ")");
}
void sfInterruptTask(const char* nombre) {
  Registrar("sfInterruptTask(" + Texto(nombre) + ")");
}
void sfResumeTask(const char* nombre) {
  Registrar("sfResumeTask(" + Texto(nombre) + ")");
}
int sfLoadEvalFile(const char* fichero) {
  Registrar("sfLoadEvalFile(" + Texto(fichero) + ")");
  return 0;
}

int sfGetProcessState(int proceso) {
  std::unique_lock<std::mutex> l(F().m);
  Falso& f = F();
  f.llamadas.push_back(Formato("sfGetProcessState(%d)", proceso));
  if (f.procesosRetenidos.contains(proceso)) {
    // Looked up afresh on every wake: a Reiniciar meanwhile lets the query go with state 1.
    auto soltado = [&] {
      const auto r = f.procesosRetenidos.find(proceso);
      return r == f.procesosRetenidos.end() ? 1 : r->second;
    };
    ++f.consultasEnEspera[proceso];
    f.cambio.notify_all();
    f.cambio.wait(l, [&] { return soltado() >= 0; });
    --f.consultasEnEspera[proceso];
    return soltado();
  }
  const auto& estados = f.guion.estados;
  if (estados.empty()) return 1;
  const int estado = estados[std::min(f.siguienteEstado, estados.size() - 1)];
  ++f.siguienteEstado;
  return estado;
}

int sfFinished(int proceso) {
  Registrar(Formato("sfFinished(%d)", proceso));
  return 1;
}

PuntoGlobal* sfCreateGlobalPoint(float x, float y, float th) {
  std::unique_lock<std::mutex> l(F().m);
  Falso& f = F();
  f.llamadas.push_back(Formato("sfCreateGlobalPoint(%.9g, %.9g, %.9g)", double{x}, double{y}, double{th}));
  PuntoGlobal* punto = PuntoNumero(++f.puntos);
  if (f.retener) {
    ++f.retenidos;
    f.cambio.notify_all();
    f.cambio.wait(l, [&] { return !f.retener; });
  }
  return punto;
}

void sfSetGlobalCoords(PuntoGlobal* p) {
  Registrar("sfSetGlobalCoords(" + NombrePunto(p) + ")");
}
void sfAddPointCheck(PuntoGlobal* p) {
  Registrar("sfAddPointCheck(" + NombrePunto(p) + ")");
}
void sfRemPoint(PuntoGlobal* p) {
  Registrar("sfRemPoint(" + NombrePunto(p) + ")");
}

void sfSetFrontBuffer(int n) {
  Registrar(Formato("sfSetFrontBuffer(%d)", n));
  if (n == 0) {
    VaciarBuffer(sr_buf);
    VaciarBuffer(sraw_buf);
  }
}

void sfSetSideBuffer(int n) {
  Registrar(Formato("sfSetSideBuffer(%d)", n));
  if (n == 0) VaciarBuffer(sl_buf);
}

}  // extern "C"
