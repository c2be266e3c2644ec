// The whole control surface: the input is a sequence of calls, each one of the 58 exports or a
// set-up call of the stand-ins a host makes (the stepping simulator and its cycles, its world, the
// synthetic camera, the scripted input), in any order, with arguments drawn from the input and
// biased to the values that break things: 0, -1, the ends of the int range, NaN, infinities, 1e300,
// tiny and huge sizes, null pointers (the header allows one for every pointer), and file names in a
// folder of the target's own that are folders, FIFOs, missing, very long, or written a moment
// before. The pan-tilt exports talk to the relay program's core in this process, which the input
// may also stop. A hang is libFuzzer's -timeout; at the end of each input the target closes
// everything it opened and ends every thread the library started, and then no imaging object may
// be left: growth is a leak of the library.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "control/estado.h"
#include "control/pantilt/red.h"
#include "tests/fuzz/bytes.h"
#include "tools/relevo/relevo.h"
#include "tools/relevo/unidad.h"
#include <imaging/imaging.h>
#include <input/input.h>
#include <robot/robot.h>
#include <rovimo/rovimo.h>

namespace {

namespace fs = std::filesystem;
using rovimo::pantilt::kSinSocket;
using rovimo::pantilt::Red;
using rovimo::pantilt::SocketRelay;

// ---- The input ----------------------------------------------------------------------------------

struct Entrada : fuzz::Bytes {
  template <class T>
  T Crudo() {
    T v{};
    uint8_t b[sizeof(T)] = {};
    for (uint8_t& x : b) x = Byte();
    std::memcpy(&v, b, sizeof v);
    return v;
  }
  int Entero() {
    static constexpr int kEspeciales[] = {
        0, 1, -1, 2, 3, 4, 5, 6, 7, 9, 90, 300, 1000, 65536, -32769, INT_MIN, INT_MAX, INT_MIN + 1, 100000};
    const uint8_t b = Byte();
    if (b < 160) return kEspeciales[b % std::size(kEspeciales)];
    if (b < 224) return static_cast<int8_t>(Byte()) * 13;
    return Crudo<int32_t>();
  }
  double Real() {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    static constexpr double kEspeciales[] = {
        0.0,    -0.0, 1.0,  -1.0,  0.5,  20.0,  1000.0, -2500.0, 1e6,    1e300,        -1e300,
        5e-324, 1e-6, 3e11, -3e11, kInf, -kInf, 45.9,   -45.9,   1500.0, 2147483648.0, -2147483649.0};
    const uint8_t b = Byte();
    if (b < 16) return std::numeric_limits<double>::quiet_NaN();
    if (b < 160) return kEspeciales[b % std::size(kEspeciales)];
    if (b < 224) return static_cast<int8_t>(Byte()) * 37.5;
    return Crudo<double>();
  }
  // A size in pixels: mostly small, so that inputs stay fast, sometimes none or far too many.
  int Tamano() {
    static constexpr int kEspeciales[] = {0, -1, INT_MIN, INT_MAX, 1 << 16, 1 << 20, 100000, 160};
    const uint8_t b = Byte();
    if (b < 232) return 1 + b % 64;
    return kEspeciales[b % std::size(kEspeciales)];
  }
  template <class T>
  T* Puntero(T* p) {
    return Byte() % 8 == 0 ? nullptr : p;
  }
};
Entrada entrada;

// ---- The folder of the target's own ------------------------------------------------------------------

struct Carpeta {
  fs::path raiz;
  std::vector<std::string> nombres;   // every name a file argument may take
  std::vector<std::string> prefijos;  // object-file folder prefixes
};
Carpeta carpeta;

void Escribir(const fs::path& p, const std::string& texto) {
  std::ofstream(p, std::ios::binary) << texto;
}

// A description of two objects and its object files, as the example maps hold them; written again
// before every input, since a save or a write of the last input may have replaced them.
void EscribirMapa() {
  const fs::path& r = carpeta.raiz;
  Escribir(r / "sala.txt", "2\nsala\nmesa\n1500 2000 45\n800 600 90\n");
  Escribir(r / "sala.dat", "sala\n001\n4\n0 0\n3000 0\n3000 4000\n0 4000\n");
  Escribir(r / "mesa.dat", "mesa\n002\n4\n-300 -200\n300 -200\n300 200\n-300 200\n");
}

void PrepararCarpeta() {
  char plantilla[] = "/tmp/fuzz_superficie.XXXXXX";
  if (mkdtemp(plantilla) == nullptr) std::abort();
  carpeta.raiz = plantilla;
  const fs::path r = carpeta.raiz;
  fs::create_directory(r / "carpeta");
  if (mkfifo((r / "fifo").c_str(), 0600) != 0) std::abort();
  fs::create_directory(r / "carpeta.txt");
  std::error_code e;
  fs::create_symlink(r / "no-existe", r / "colgante", e);
  carpeta.nombres = {
      (r / "sala.txt").string(),
      (r / "carpeta").string(),
      (r / "fifo").string(),
      (r / "no-existe").string(),
      (r / "escrito.bmp").string(),
      (r / "escrito.txt").string(),
      (r / "carpeta.txt").string(),
      (r / "colgante").string(),
      "/dev/zero",
      r.string() + "/" + std::string(5000, 'a'),
      "",
      (r / "mesa.dat").string(),
  };
  carpeta.prefijos = {r.string() + "/", r.string() + "/carpeta/", r.string() + "/fifo", "",
                      r.string() + "/" + std::string(300, 'b') + "/"};
  // Recordings go to the current directory.
  fs::current_path(r);
  std::atexit([] {
    std::error_code e;
    fs::remove_all(carpeta.raiz, e);
  });
}

const char* Nombre() {
  const uint8_t b = entrada.Byte();
  if (b % 16 == 15) return nullptr;
  return carpeta.nombres[b % carpeta.nombres.size()].c_str();
}

const char* Prefijo() {
  const uint8_t b = entrada.Byte();
  if (b % 16 == 15) return nullptr;
  return carpeta.prefijos[b % carpeta.prefijos.size()].c_str();
}

const char* Tarea() {
  static const char* const kTareas[] = {
      "sfGotoPos", "Evita Colision", "Velocidad Constante", "Mantener Distancias", "Detener Robot",
      "",          nullptr};
  return kTareas[entrada.Byte() % std::size(kTareas)];
}

// A text file written from the input: the next call may read it as a description or object file.
void EscribirDesdeEntrada() {
  const size_t largo = entrada.Byte() * 2u;
  std::string texto;
  for (size_t k = 0; k < largo && entrada.Queda(); ++k) texto += static_cast<char>(entrada.Byte());
  Escribir(carpeta.raiz / (entrada.Byte() % 2 ? "escrito.txt" : "mesa.dat"), texto);
}

// ---- The relay core in this process, behind the link's socket table -------------------------------------

// Frames go into the core, its replies come back one per receive. The core's time leaps ahead on a
// receive that finds nothing, so a byte request the unit has nothing for is answered "-1" at once.
// Stopped, it takes frames and says nothing: every receive runs into the library's limit.
struct RelevoEnMemoria {
  std::mutex m;
  std::condition_variable cambio;
  relevo::Unidad unidad;
  std::optional<relevo::Relevo> nucleo;
  std::deque<uint8_t> salida;
  double ahora = 0;
  SocketRelay vivo = kSinSocket;  // the one socket made and not yet freed
  int siguiente = 100;
  bool conectado = false, cortado = false;
  bool parado = false, inalcanzable = false;
};
RelevoEnMemoria relevoMem;

const Red kRedEnMemoria{
    .abrir = []() -> SocketRelay {
      std::lock_guard l(relevoMem.m);
      if (relevoMem.vivo != kSinSocket) std::abort();  // the open never holds two sockets
      relevoMem.vivo = relevoMem.siguiente++;
      relevoMem.conectado = relevoMem.cortado = false;
      return relevoMem.vivo;
    },
    .conectar = [](SocketRelay s, uint32_t, uint16_t) -> bool {
      std::lock_guard l(relevoMem.m);
      if (s != relevoMem.vivo) std::abort();
      if (relevoMem.inalcanzable) return false;
      relevoMem.nucleo.emplace(relevoMem.unidad, 50.0, 0.5);
      relevoMem.salida.clear();
      return relevoMem.conectado = true;
    },
    .enviar = [](SocketRelay s, const uint8_t* bytes, int32_t n) -> int32_t {
      std::lock_guard l(relevoMem.m);
      if (s != relevoMem.vivo) std::abort();  // a send on a socket that is not the open one
      if (!relevoMem.conectado || relevoMem.cortado) return -1;
      relevo::Salida salida;
      relevoMem.nucleo->Alimentar({bytes, static_cast<size_t>(n)}, relevoMem.ahora, salida);
      relevoMem.salida.insert(relevoMem.salida.end(), salida.bytes.begin(), salida.bytes.end());
      return n;
    },
    .recibir = [](SocketRelay s, uint8_t* bytes, int32_t n, int32_t espera_ms) -> int32_t {
      std::unique_lock l(relevoMem.m);
      if (s != relevoMem.vivo) std::abort();
      if (!relevoMem.conectado || relevoMem.cortado) return 0;
      if (relevoMem.parado) {
        relevoMem.cambio.wait_for(l, std::chrono::milliseconds(std::max(espera_ms, 0)),
                                  [] { return relevoMem.cortado; });
        return relevoMem.cortado ? 0 : rovimo::pantilt::kSinRespuesta;
      }
      if (relevoMem.salida.empty()) {
        relevoMem.ahora += 1.0;
        relevo::Salida salida;
        relevoMem.nucleo->Vencer(relevoMem.ahora, salida);
        relevoMem.salida.insert(relevoMem.salida.end(), salida.bytes.begin(), salida.bytes.end());
      }
      if (relevoMem.salida.empty()) return rovimo::pantilt::kSinRespuesta;
      int32_t k = 0;
      while (k < n && !relevoMem.salida.empty()) {
        bytes[k] = relevoMem.salida.front();
        relevoMem.salida.pop_front();
        if (bytes[k++] == 0) break;  // one reply: its text and its zero byte
      }
      return k;
    },
    .cortar =
        [](SocketRelay s) {
          std::lock_guard l(relevoMem.m);
          if (s != relevoMem.vivo) std::abort();
          relevoMem.cortado = true;
          relevoMem.cambio.notify_all();
        },
    .cerrar =
        [](SocketRelay s) {
          std::lock_guard l(relevoMem.m);
          if (s != relevoMem.vivo) std::abort();  // only the socket that was opened is ever freed
          relevoMem.vivo = kSinSocket;
          relevoMem.conectado = false;
        },
};

void Parar(bool parado) {
  std::lock_guard l(relevoMem.m);
  relevoMem.parado = parado;
  relevoMem.cambio.notify_all();
}

// ---- What the input opened and the threads the library started ------------------------------------

struct Abierto {
  std::vector<std::pair<int32_t, int32_t>> sistemas;  // application, display system
  std::vector<std::array<int32_t, 3>> camaras;        // display, digitizer, buffer
  std::vector<int32_t> ids;                           // every id handed out, for the calls that take one
  int hilosPanTilt = 0, runsSpline = 0;               // threads started by the library
};
Abierto abierto;

std::atomic<int> hilosAcabados{0}, runsAcabados{0};
void AlAcabarHilo() {
  hilosAcabados.fetch_add(1);
}
void AlAcabarRun() {
  runsAcabados.fetch_add(1);
}

int32_t Id() {
  const uint8_t b = entrada.Byte();
  if (b < 32 || abierto.ids.empty()) {
    static constexpr int32_t kOtros[] = {0, M_DEFAULT, -1, INT32_MAX, 1};
    return kOtros[b % std::size(kOtros)];
  }
  return abierto.ids[b % abierto.ids.size()];
}

void Anotar(int32_t id) {
  if (id != 0) abierto.ids.push_back(id);
}

std::shared_ptr<input::Guion> guion = std::make_shared<input::Guion>();

// libFuzzer's own alarm interrupts a blocking open or write, which then fails instead of hanging,
// so a call that blocks would pass as a slow one: a watch of the target's own ends the process when
// one call (or the closing of an input) runs past kLimiteLlamada.
constexpr auto kLimiteLlamada = std::chrono::seconds(10);
using Reloj = std::chrono::steady_clock;
std::atomic<Reloj::rep> inicioLlamada{0};  // since the clock's epoch; 0 between calls
std::atomic<int> llamadaEnCurso{-1};

void Vigilar() {
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const Reloj::rep inicio = inicioLlamada.load();
    if (inicio != 0 && Reloj::now() - Reloj::time_point(Reloj::duration(inicio)) > kLimiteLlamada) {
      std::fprintf(stderr, "fuzz_superficie: call %d ran for more than %lld s\n", llamadaEnCurso.load(),
                   static_cast<long long>(kLimiteLlamada.count()));
      std::abort();
    }
  }
}

struct Vigilada {
  explicit Vigilada(int llamada) {
    llamadaEnCurso.store(llamada);
    inicioLlamada.store(Reloj::now().time_since_epoch().count());
  }
  ~Vigilada() { inicioLlamada.store(0); }
};

void Inicio() {
  static bool hecho = false;
  if (hecho) return;
  hecho = true;
  PrepararCarpeta();
  imaging::ElegirCamara(imaging::Camara::Sintetica);
  simModoPasos(1);
  input::UsarGuion(guion);
  rovimo::estado.pantilt.red = &kRedEnMemoria;
  // A relay that says nothing fails a call at once rather than after seconds.
  rovimo::estado.pantilt.EsperaRespuestaMs.store(2);
  rovimo::estado.pantilt.AlAcabarHilo.store(AlAcabarHilo);
  rovimo::estado.enlace.AlAcabarRun.store(AlAcabarRun);
  std::thread(Vigilar).detach();
}

void UnaLlamada() {
  static int32_t disp = 0, buf = 0, dig = 0, sys = 0, app = 0;
  static double x = 0, y = 0, rumbo = 0;
  static int alto = 0, ancho = 0;
  const uint8_t orden = entrada.Byte();
  const Vigilada vigilada(orden % 72);
  switch (orden % 72) {
    // Robot link and motion
    case 0: {
      const int modo = entrada.Byte() % 4 == 0 ? entrada.Entero() : entrada.Byte() % 2;
      const double px = entrada.Real(), py = entrada.Real(), pr = entrada.Real();
      static const char* const kNombres[] = {"simulador", R"(\\.\mailslot\saphira_slot)", "COM1", nullptr,
                                             ""};
      ConexionConRobot(modo, px, py, pr, kNombres[entrada.Byte() % std::size(kNombres)]);
      break;
    }
    case 1:
      DesconexionRobot();
      break;
    case 2:
      AvanzarRobot(entrada.Entero());
      break;
    case 3:
      RetrocederRobot(entrada.Entero());
      break;
    case 4:
      GirarRobotIzquierda(entrada.Entero());
      break;
    case 5:
      GirarRobotDerecha(entrada.Entero());
      break;
    case 6:
      DetenerTraslacionRobot();
      break;
    case 7:
      DetenerGiroRobot();
      break;
    case 8:
      GirarRobotHastaAnguloN(entrada.Real());
      break;
    case 9:
      GetRobotPosition(entrada.Puntero(&x), entrada.Puntero(&y), entrada.Puntero(&rumbo));
      break;
    case 10:
      if (ThreadState() != 0 && ThreadState() != 1) std::abort();
      break;
    // Behaviours
    case 11: {
      ParametrosBehaviors p{};
      for (double& v : p.valores) v = entrada.Real();
      CargarBehaviors(entrada.Puntero(&p));
      break;
    }
    case 12:
      DescargarBehaviors();
      break;
    case 13:
      Behav_Loaded(Nombre(), entrada.Entero());
      break;
    case 14:
      Behav_Kill(Tarea());
      break;
    case 15:
      Behav_Pause(Tarea());
      break;
    case 16:
      Behav_Resume(Tarea());
      break;
    // Spline following and sonar
    case 17: {
      const int gx = entrada.Entero(), gy = entrada.Entero(), c = entrada.Entero();
      const int p1 = entrada.Entero(), p2 = entrada.Entero(), p3 = entrada.Entero(), p4 = entrada.Entero();
      SeguirSpline(gx, gy, c, p1, p2, p3, p4);
      ++abierto.runsSpline;
      break;
    }
    case 18:
      ObtenerLecturaSonares();
      break;
    case 19:
      VaciarBufferLecturasSonares();
      break;
    // Map view
    case 20: {
      const int a = entrada.Tamano(), w = entrada.Tamano();
      NuevoMapaMIL(nullptr, a, w, entrada.Real(), Id(), entrada.Puntero(&disp), entrada.Puntero(&buf));
      Anotar(disp);
      Anotar(buf);
      break;
    }
    case 21: {
      alto = entrada.Tamano();
      ancho = entrada.Tamano();
      const char* f = Nombre();
      const char* p = Prefijo();
      AbrirMapaMIL(nullptr, f, p, entrada.Puntero(&alto), entrada.Puntero(&ancho), entrada.Real(),
                   entrada.Puntero(&x), entrada.Puntero(&y), entrada.Puntero(&rumbo), Id(),
                   entrada.Puntero(&disp), entrada.Puntero(&buf));
      Anotar(disp);
      Anotar(buf);
      break;
    }
    case 22:
      SalvarMapaMIL(Nombre());
      break;
    case 23:
      CerrarMapaMIL(rovimo::estado.mapa.Display);
      break;  // the host frees the display it got
    case 24: {
      const double e = entrada.Real(), dx = entrada.Real(), dy = entrada.Real(), g = entrada.Real();
      const int cx = entrada.Entero(), cy = entrada.Entero();
      RecalcularMapaMIL(e, dx, dy, g, cx, cy,
                        entrada.Byte() % 3 == 0 ? entrada.Entero() : entrada.Byte() % 2);
      break;
    }
    case 25: {
      const double a = entrada.Real(), b = entrada.Real();
      TransfMundoDispositivo(a, b, entrada.Puntero(&x), entrada.Puntero(&y));
      break;
    }
    case 26: {
      const double a = entrada.Real(), b = entrada.Real();
      TransfDispositivoMundo(a, b, entrada.Puntero(&x), entrada.Puntero(&y));
      break;
    }
    case 27:
      UsarZonaAltaResolucion();
      break;
    case 28: {
      const int a = entrada.Entero(), b = entrada.Entero(), c = entrada.Entero();
      AjustarZonaAltaResolucion(a, b, c, entrada.Entero());
      break;
    }
    case 29:
      NoUsarZonaAltaResolucion();
      break;
    case 30:
    case 31: {
      const double a = entrada.Real(), b = entrada.Real(), c = entrada.Real(), d = entrada.Real();
      const int modo = entrada.Entero();
      if (orden % 72 == 30) {
        PosicionarRobotVirtual(a, b, c, d, modo);
      } else {
        ActualizarVista(a, b, c, d, modo);
      }
      break;
    }
    case 32: {
      const double a = entrada.Real();
      PintarPuntoTrayectoria(a, entrada.Real());
      break;
    }
    case 33: {
      const double a = entrada.Real(), b = entrada.Real(), c = entrada.Real();
      SplineTracer(a, b, c, entrada.Real());
      break;
    }
    // Camera
    case 34: {
      int32_t a = 0, s = 0;
      InicializarSystemaMIL(entrada.Puntero(&a), entrada.Puntero(&s));
      if (a != 0 || s != 0) abierto.sistemas.emplace_back(a, s);
      Anotar(s);
      app = a;
      sys = s;
      break;
    }
    case 35: {
      // Only a pair it was given: the host owns its ids and frees each once.
      if (abierto.sistemas.empty()) break;
      const size_t k = entrada.Byte() % abierto.sistemas.size();
      const auto [a, s] = abierto.sistemas[k];
      abierto.sistemas.erase(abierto.sistemas.begin() + static_cast<long>(k));
      CerrarSystemaMIL(a, s, rovimo::estado.camara.SistemaCamara);
      break;
    }
    case 36: {
      int32_t s = 0, d = 0, b = 0, g = 0;
      const int u = entrada.Entero();
      ConectarCamaraMIL(nullptr, entrada.Puntero(&s), entrada.Puntero(&d), entrada.Puntero(&b),
                        entrada.Puntero(&g), u, entrada.Entero());
      if (d != 0 || b != 0 || g != 0) abierto.camaras.push_back({d, g, b});
      Anotar(d);
      Anotar(g);
      Anotar(b);
      dig = g;
      break;
    }
    case 37: {
      if (abierto.camaras.empty()) break;
      const size_t k = entrada.Byte() % abierto.camaras.size();
      const auto c = abierto.camaras[k];
      abierto.camaras.erase(abierto.camaras.begin() + static_cast<long>(k));
      DesconectarCamaraMIL(c[0], c[1], c[2]);
      break;
    }
    case 38: {
      const int32_t d = entrada.Byte() % 2 ? dig : Id();
      CaptarImagenCamaraMIL(d, Id());
      break;
    }
    case 39:
      GrabarBuffer();
      break;
    // Pan-tilt unit
    case 40: {
      static const char* const kDirecciones[] = {
          "127.0.0.1", "10.1.2.3", "localhost", "1.2.3.4.5", nullptr, "255.255.255.255", "1234567890123456"};
      {
        std::lock_guard l(relevoMem.m);
        relevoMem.inalcanzable = entrada.Byte() % 8 == 0;
      }
      const int r = ConectarPAN_TILT(kDirecciones[entrada.Byte() % std::size(kDirecciones)]);
      if (r != 0 && r != 1) std::abort();
      break;
    }
    case 41:
      DesconectarPAN_TILT();
      break;
    case 42:
    case 43:
    case 44:
    case 45: {
      const int v = entrada.Entero();
      using Marcha = int (*)(int);
      static constexpr Marcha kMarchas[] = {PanDerecha, PanIzquierda, TiltArriba, TiltAbajo};
      const int r = kMarchas[orden % 72 - 42](v);
      if (r < 0 || r > 255) std::abort();  // motion results are one byte
      break;
    }
    case 46:
      if (const int r = DetenerPan(); r < 0 || r > 255) std::abort();
      break;
    case 47:
      if (const int r = DetenerTilt(); r < 0 || r > 255) std::abort();
      break;
    case 48: {
      const auto p = static_cast<int16_t>(entrada.Entero());
      GirarPanHastaAnguloN(p, static_cast<int16_t>(entrada.Entero()));
      break;
    }
    case 49: {
      const auto p = static_cast<int16_t>(entrada.Entero());
      GirarTiltHastaAnguloN(p, static_cast<int16_t>(entrada.Entero()));
      break;
    }
    case 50:
      if (const int r = PosicionPAN(); r < -32768 || r > 32767) std::abort();
      break;
    case 51:
      if (const int r = PosicionTILT(); r < -32768 || r > 32767) std::abort();
      break;
    case 52:
      if (const int r = VelocidadPAN(); r < -32768 || r > 65535) std::abort();
      break;
    case 53: {
      const int o = entrada.Byte() % 4 == 0 ? entrada.Entero() : entrada.Byte() % 7;
      LanzarThreadPanTilt(o, entrada.Entero());
      ++abierto.hilosPanTilt;
      break;
    }
    // Joystick and keyboard
    case 54:
      IniciarDInput(entrada.Entero());
      break;
    case 55: {
      const EstadoEntrada e = DirectInputPollDevice();
      for (int32_t v : {e.arriba, e.abajo, e.derecha, e.izquierda, e.disparo})
        if (v != 0 && v != 1) std::abort();
      break;
    }
    case 56:
      NonDirectInputPollDevice();
      break;
    case 57:
      CerrarDInput();
      break;
    // The stand-ins' own set-up calls
    case 58:
      simAvanzarCiclos(entrada.Byte() % 20);
      break;
    case 59:
      simFijarMundo(Nombre(), entrada.Real());
      break;
    case 60:
      Parar(entrada.Byte() % 2 == 0);
      break;
    case 61:
      EscribirDesdeEntrada();
      break;
    case 62: {
      input::GuionJoystick j;
      j.x = entrada.Crudo<int16_t>();
      j.y = entrada.Crudo<int16_t>();
      j.botones[entrada.Byte() % 32] = entrada.Byte();
      j.conectado = entrada.Byte() % 4 != 0;
      j.fallos.perdidas = entrada.Byte() % 3;
      guion->joysticks.assign(entrada.Byte() % 3, j);
      guion->arranca = entrada.Byte() % 8 != 0;
      break;
    }
    case 63:
      simFijarEscalaTiempo(entrada.Real());
      break;
    // Calls that use what the input opened so far
    case 64:
      NuevoMapaMIL(nullptr, 40, 60, 25.0, sys != 0 ? sys : M_DEFAULT, &disp, &buf);
      Anotar(disp);
      break;
    case 65: {
      int a = 100, w = 100;
      AbrirMapaMIL(nullptr, carpeta.nombres[0].c_str(), carpeta.prefijos[0].c_str(), &a, &w, 20.0, &x, &y,
                   &rumbo, sys != 0 ? sys : M_DEFAULT, &disp, &buf);
      Anotar(disp);
      break;
    }
    case 66:
      ConexionConRobot(0, 1500, 2000, 45, nullptr);
      break;
    case 67:
      ConectarPAN_TILT("127.0.0.1");
      break;
    case 68:
      PosicionarRobotVirtual(1500, 2000, 45, 0, 1);
      break;
    case 69:
      ActualizarVista(x, y, rumbo, 0, entrada.Byte() % 3);
      break;
    case 70:
      RecalcularMapaMIL(40, -1e300, 0, 0, 0, 0, entrada.Byte() % 2);
      break;
    case 71:
      (void)app;
      break;
  }
}

// Ends every thread the library started and closes all the input opened, the way a host would.
void Cerrar() {
  const Vigilada vigilada(-1);
  DesconectarPAN_TILT();
  Parar(false);
  while (hilosAcabados.load() < abierto.hilosPanTilt) std::this_thread::yield();
  // Runs end when their process fails (a disconnect) or is removed by name (a run started later).
  while (runsAcabados.load() < abierto.runsSpline) {
    DesconexionRobot();
    Behav_Kill("sfGotoPos");
    simAvanzarCiclos(1);
    std::this_thread::yield();
  }
  DesconexionRobot();
  DescargarBehaviors();
  CerrarDInput();
  CerrarMapaMIL(rovimo::estado.mapa.Display);
  for (const auto& c : abierto.camaras) DesconectarCamaraMIL(c[0], c[1], c[2]);
  const int32_t camara = rovimo::estado.camara.SistemaCamara;
  if (abierto.sistemas.empty() && camara != 0) abierto.sistemas.emplace_back(0, 0);
  for (size_t k = 0; k < abierto.sistemas.size(); ++k)
    CerrarSystemaMIL(abierto.sistemas[k].first, abierto.sistemas[k].second, k == 0 ? camara : 0);
  simReiniciar();
  simFijarEscalaTiempo(1.0);
  guion->joysticks.clear();
  guion->arranca = true;
  std::error_code e;
  for (const auto& f : fs::directory_iterator(carpeta.raiz, e))
    if (f.path().filename().string().starts_with("mio")) fs::remove(f.path(), e);
  abierto = Abierto{};
  hilosAcabados.store(0);
  runsAcabados.store(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t n) {
  Inicio();
  EscribirMapa();
  const int32_t vivos = imaging::ObjetosVivos();
  entrada = {{datos, n, 0}};
  for (int llamadas = 0; entrada.Queda() && llamadas < 200; ++llamadas) UnaLlamada();
  Cerrar();
  if (const int32_t ahora = imaging::ObjetosVivos(); ahora != vivos) {
    std::fprintf(stderr, "fuzz_superficie: %d imaging objects before the input, %d after it\n", vivos, ahora);
    std::abort();  // an id the library made and never freed
  }
  return 0;
}
