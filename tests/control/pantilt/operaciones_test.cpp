// The exported pan-tilt operations and the command thread, on the wire of an in-test relay.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "control/estado.h"
#include "control/pantilt/red.h"
#include "tests/comun/errores.h"
#include "tests/control/esperar.h"
#include "tests/control/pantilt/con_relevo.h"
#include <rovimo/rovimo.h>

namespace {

using prueba::Byte;
using prueba::kCerrar;
using prueba::RelevoFalso;
using Operaciones = prueba::ConRelevo;
using namespace std::string_literals;
using rovimo::pantilt::Red;
using rovimo::pantilt::SocketRelay;

struct CasoOrden {
  const char* que;
  std::function<int()> llamada;
  const char* enviado;
};

TEST_F(Operaciones, MotionCommandsSendTheirBytesAndReturnTheLastAnswer) {
  const CasoOrden casos[] = {
      {.que = "PanDerecha(300)", .llamada = [] { return PanDerecha(300); }, .enviado = "135 254 212 ?"},
      {.que = "PanIzquierda(300)", .llamada = [] { return PanIzquierda(300); }, .enviado = "135 1 44 ?"},
      {.que = "TiltArriba(100)", .llamada = [] { return TiltArriba(100); }, .enviado = "136 0 100 ?"},
      {.que = "TiltAbajo(100)", .llamada = [] { return TiltAbajo(100); }, .enviado = "136 255 156 ?"},
      {.que = "PanIzquierda(0)", .llamada = [] { return PanIzquierda(0); }, .enviado = "169 ? 135 0 0 ?"},
      {.que = "PanDerecha(0)", .llamada = [] { return PanDerecha(0); }, .enviado = "169 ? 135 0 0 ?"},
      {.que = "TiltAbajo(0)", .llamada = [] { return TiltAbajo(0); }, .enviado = "170 ? 136 0 0 ?"},
      {.que = "PanIzquierda(70000)",
       .llamada = [] { return PanIzquierda(70000); },
       .enviado = "135 17 112 ?"},
      // 65536 is 0 only once cut to 16 bits: no halt first
      {.que = "PanIzquierda(65536)", .llamada = [] { return PanIzquierda(65536); }, .enviado = "135 0 0 ?"},
      {.que = "PanDerecha(-300)", .llamada = [] { return PanDerecha(-300); }, .enviado = "135 1 44 ?"},
      {.que = "DetenerPan()", .llamada = [] { return DetenerPan(); }, .enviado = "169 ?"},
      {.que = "DetenerTilt()", .llamada = [] { return DetenerTilt(); }, .enviado = "170 ?"},
      {.que = "GirarPanHastaAnguloN(1000, 500)",
       .llamada = [] { return GirarPanHastaAnguloN(1000, 500); },
       .enviado = "204 ? 135 1 244 ? 129 3 232 ? 205 ?"},
      {.que = "GirarTiltHastaAnguloN(-200, 50)",
       .llamada = [] { return GirarTiltHastaAnguloN(-200, 50); },
       .enviado = "204 ? 136 0 50 ? 130 255 56 ? 205 ?"},
  };
  for (const CasoOrden& c : casos) {
    Responder(c.enviado, 42);
    EXPECT_EQ(c.llamada(), 42) << c.que;
    EXPECT_EQ(relevo.Transcripcion(), c.enviado) << c.que;
    relevo.Olvidar();
  }
  // The turn to a position leaves the unit, and the library, in speed mode 2.
  EXPECT_EQ(rovimo::estado.pantilt.ModoVelocidad.load(), 2);
}

TEST_F(Operaciones, QueriesReadTheAxisValues) {
  relevo.Guion({Byte(255), Byte(56)});
  EXPECT_EQ(PosicionTILT(), -200);
  relevo.Guion({Byte(3), Byte(232)});
  EXPECT_EQ(PosicionPAN(), 1000);
  relevo.Guion({Byte(255), Byte(56)});
  EXPECT_EQ(VelocidadPAN(), -200);  // speed mode 2 since the connect
  EXPECT_EQ(relevo.Transcripcion(), "146 ? ? 145 ? ? 153 ? ?");

  rovimo::estado.pantilt.ModoVelocidad.store(1);
  relevo.Guion({Byte(255), Byte(56)});
  EXPECT_EQ(VelocidadPAN(), 65336);
}

TEST_F(Operaciones, ALinkFailureReads255AndTheProcessLivesOn) {
  relevo.Guion({kCerrar});
  EXPECT_EQ(PanDerecha(300), 255);
  // The relay is gone: sends fail without a signal that would end the process.
  EXPECT_EQ(DetenerPan(), 255);
  EXPECT_EQ(GirarPanHastaAnguloN(10, 10), 255);
}

TEST_F(Operaciones, DisconnectClosesThePortAndLaterCommandsSendNothing) {
  DesconectarPAN_TILT();
  ASSERT_TRUE(relevo.EsperarFinConexiones(1));
  EXPECT_EQ(relevo.Transcripcion(), "CERRA 00000 |");
  relevo.Olvidar();
  EXPECT_EQ(PanDerecha(300), 0);
  EXPECT_EQ(DetenerTilt(), 0);
  EXPECT_EQ(PosicionPAN(), 0);
  EXPECT_EQ(VelocidadPAN(), 0);
  DesconectarPAN_TILT();
  EXPECT_EQ(relevo.Transcripcion(), "");
}

TEST_F(Operaciones, ASecondConnectFirstClosesTheFirstLink) {
  ASSERT_EQ(ConectarPAN_TILT(relevo.Direccion()), 1);
  EXPECT_EQ(relevo.Transcripcion(), "CERRA 00000 | COM2 205 ?");
}

TEST(OperacionesConexion, FailedConnectsReturn0AndSendNoModeCommand) {
  struct Caso {
    const char* que;
    RelevoFalso::Ajustes ajustes;
    std::vector<prueba::Respuesta> guion;
    const char* transcripcion;  // nullptr: the relay never takes the connection
  };
  const Caso casos[] = {
      {.que = "unreachable", .ajustes = {.sin_escuchar = true}, .guion = {}, .transcripcion = nullptr},
      {.que = "closes at once", .ajustes = {.cerrar_al_aceptar = true}, .guion = {}, .transcripcion = "|"},
      {.que = "replies 0", .ajustes = {.puerto = "0\0"s}, .guion = {}, .transcripcion = "COM2 |"},
      {.que = "replies no number", .ajustes = {.puerto = "-\0"s}, .guion = {}, .transcripcion = "COM2 |"},
      // Past the receive limit, as a relay that closed.
      {.que = "stopped: never accepts",
       .ajustes = {.sin_aceptar = true},
       .guion = {},
       .transcripcion = nullptr},
      {.que = "accepts, never answers", .ajustes = {.mudo = true}, .guion = {}, .transcripcion = "COM2 |"},
      {.que = "silent after the port",
       .ajustes = RelevoFalso::Ajustes(),
       .guion = {prueba::kCallar},
       .transcripcion = "COM2 205 ? |"},
  };
  const prueba::LimiteCorto limite;
  for (const Caso& c : casos) {
    RelevoFalso relevo(c.ajustes);
    relevo.Guion(c.guion);
    EXPECT_EQ(ConectarPAN_TILT(relevo.Direccion()), 0) << c.que;
    if (c.transcripcion != nullptr) {
      ASSERT_TRUE(relevo.EsperarFinConexiones(1)) << c.que;
      EXPECT_EQ(relevo.Transcripcion(), c.transcripcion) << c.que;
    }
    EXPECT_EQ(rovimo::estado.pantilt.RelaySocket.load(), rovimo::pantilt::kSinSocket) << c.que;
    EXPECT_EQ(PanDerecha(300), 0) << c.que;  // no link: nothing goes out
  }
}

TEST_F(Operaciones, ACallPastTheReceiveLimitFailsAsAClosedLinkDoesAndClosesIt) {
  // The relay is alive but says nothing: each call once waited until the relay died.
  struct Caso {
    const char* que;
    bool detener;  // the relay stops reading altogether, else it reads and never answers
    std::function<int()> llamada;
    int resultado;
  };
  const Caso casos[] = {
      {.que = "silent, PanDerecha",
       .detener = false,
       .llamada = [] { return PanDerecha(300); },
       .resultado = 255},
      {.que = "stopped, PanDerecha",
       .detener = true,
       .llamada = [] { return PanDerecha(300); },
       .resultado = 255},
      {.que = "silent, PanIzquierda(0)",
       .detener = false,
       .llamada = [] { return PanIzquierda(0); },
       .resultado = 255},
      {.que = "stopped, GirarTiltHastaAnguloN",
       .detener = true,
       .llamada = [] { return GirarTiltHastaAnguloN(-200, 50); },
       .resultado = 255},
      {.que = "silent, DetenerTilt",
       .detener = false,
       .llamada = [] { return DetenerTilt(); },
       .resultado = 255},
      {.que = "silent, PosicionPAN",
       .detener = false,
       .llamada = [] { return PosicionPAN(); },
       .resultado = 0},
      {.que = "stopped, VelocidadPAN",
       .detener = true,
       .llamada = [] { return VelocidadPAN(); },
       .resultado = 0},
  };
  const prueba::LimiteCorto limite;
  for (const Caso& c : casos) {
    relevo.Guion({});  // a stopped relay left its silence unread
    ASSERT_EQ(ConectarPAN_TILT(relevo.Direccion()), 1) << c.que;
    relevo.Olvidar();
    relevo.Guion({prueba::kCallar});
    if (c.detener) relevo.Detener();
    EXPECT_EQ(c.llamada(), c.resultado) << c.que;
    // The library closed the link: the relay sees its end, and the next call fails at once.
    EXPECT_TRUE(relevo.EsperarFinConexiones(1)) << c.que;
    EXPECT_EQ(rovimo::estado.pantilt.RelaySocket.load(), rovimo::pantilt::kSinSocket) << c.que;
    EXPECT_EQ(c.llamada(), c.resultado) << c.que << ", again";
    DesconectarPAN_TILT();
  }
}

TEST(OperacionesConexion, AnAddressThatIsNullOrTooLongSendsNothing) {
  RelevoFalso relevo;
  const std::string largo = relevo.Direccion() + std::string(16 - std::strlen(relevo.Direccion()), ' ');
  EXPECT_EQ(prueba::Errores([] { EXPECT_EQ(ConectarPAN_TILT(nullptr), 0); }),
            "Rovimo: ConectarPAN_TILT: no address given, not connected\n");
  EXPECT_EQ(ConectarPAN_TILT(largo.c_str()), 0);
  EXPECT_EQ(ConectarPAN_TILT("1234567890123456789012345"), 0);
  // The relay's only connection is this one.
  ASSERT_EQ(ConectarPAN_TILT(relevo.Direccion()), 1);
  DesconectarPAN_TILT();
  ASSERT_TRUE(relevo.EsperarFinConexiones(1));
  EXPECT_EQ(relevo.Transcripcion(), "COM2 205 ? CERRA 00000 |");
}

bool Abierto(int fd) {
  return fcntl(fd, F_GETFD) != -1;
}

TEST(OperacionesDescriptores, DisconnectsBeforeAnyConnectCloseNothing) {
  if (!Abierto(0)) {
    ASSERT_EQ(open("/dev/null", O_RDONLY), 0);
  }
  DesconectarPAN_TILT();
  DesconectarPAN_TILT();
  EXPECT_TRUE(Abierto(0));
}

TEST(OperacionesDescriptores, ADisconnectAfterTheLinkClosedLeavesAFileOpenedSince) {
  RelevoFalso relevo;
  ASSERT_EQ(ConectarPAN_TILT(relevo.Direccion()), 1);
  DesconectarPAN_TILT();
  // The file most likely takes the number the socket had.
  const std::string nombre = ::testing::TempDir() + "pantilt_descriptor";
  const int fd = open(nombre.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  DesconectarPAN_TILT();
  EXPECT_TRUE(Abierto(fd));
  close(fd);
  std::remove(nombre.c_str());
}

std::size_t DescriptoresAbiertos() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

TEST(OperacionesDescriptores, FailedOpensLeaveTheDescriptorCountUnchanged) {
  RelevoFalso rehusa({.sin_escuchar = true});
  RelevoFalso cero({.puerto = "0\0"s});
  const std::size_t antes = DescriptoresAbiertos();
  for (int i = 0; i < 25; ++i) {
    EXPECT_EQ(ConectarPAN_TILT(rehusa.Direccion()), 0);
    EXPECT_EQ(ConectarPAN_TILT(cero.Direccion()), 0);
    // The relay's end of the connection is closed too before the count.
    ASSERT_TRUE(cero.EsperarFinConexiones(i + 1));
  }
  EXPECT_EQ(DescriptoresAbiertos(), antes);
}

// Counts the command threads that have ended.
struct FinDeHilos {
  static inline std::mutex m;
  static inline std::condition_variable cv;
  static inline int acabados = 0;
  static void Aviso() {
    std::lock_guard l(m);
    ++acabados;
    cv.notify_all();
  }
  static bool Esperar(int n) {
    std::unique_lock l(m);
    return cv.wait_for(l, std::chrono::seconds(20), [n] { return acabados >= n; });
  }
};

TEST_F(Operaciones, TheCommandThreadRunsTheCommandOfItsNumber) {
  struct Caso {
    int orden, valor;
    const char* enviado;
  };
  const Caso casos[] = {
      {.orden = 0, .valor = 300, .enviado = "135 254 212 ?"},
      {.orden = 1, .valor = 300, .enviado = "135 1 44 ?"},
      {.orden = 2, .valor = 100, .enviado = "136 0 100 ?"},
      {.orden = 3, .valor = 100, .enviado = "136 255 156 ?"},
      {.orden = 4, .valor = 100, .enviado = "169 ?"},
      {.orden = 5, .valor = 100, .enviado = "170 ?"},
      {.orden = 1, .valor = 0, .enviado = "169 ? 135 0 0 ?"},
      {.orden = 6, .valor = 100, .enviado = ""},
      {.orden = 9, .valor = 100, .enviado = ""},
      {.orden = -1, .valor = 100, .enviado = ""},
  };
  rovimo::estado.pantilt.AlAcabarHilo.store(FinDeHilos::Aviso);
  int lanzados = 0;
  for (const Caso& c : casos) {
    LanzarThreadPanTilt(c.orden, c.valor);
    ASSERT_TRUE(FinDeHilos::Esperar(++lanzados));
    // A query from the host after the thread ended: whatever the thread sent arrived before it.
    relevo.Guion({Byte(0), Byte(1)});
    EXPECT_EQ(PosicionPAN(), 1);
    EXPECT_EQ(relevo.Transcripcion(), (std::string(c.enviado) + " 145 ? ?").substr(*c.enviado ? 0 : 1))
        << c.orden;
    relevo.Olvidar();
  }
  rovimo::estado.pantilt.AlAcabarHilo.store(nullptr);
}

TEST_F(Operaciones, DisconnectEndsACommandThreadWaitingOnASilentRelay) {
  rovimo::estado.pantilt.AlAcabarHilo.store(FinDeHilos::Aviso);
  const int antes = [] {
    std::lock_guard l(FinDeHilos::m);
    return FinDeHilos::acabados;
  }();
  relevo.Guion({prueba::kCallar});
  LanzarThreadPanTilt(4, 0);
  ASSERT_TRUE(relevo.EsperarTramas(3));  // the halt and its byte request: the thread now waits
  DesconectarPAN_TILT();
  EXPECT_TRUE(FinDeHilos::Esperar(antes + 1));
  rovimo::estado.pantilt.AlAcabarHilo.store(nullptr);
}

// An in-memory link that notes a socket freed while a send or receive on it is still under way.
// Once told to go silent, its receives wait until the socket is cut or freed, as a real socket's do.
struct RedVigilada {
  static inline std::mutex m;
  static inline std::condition_variable cv;
  static inline bool callada = false, cortada = false, liberada = false, liberadaEnUso = false;
  static inline int enCurso = 0;  // sends and receives under way

  static void Reiniciar() {
    std::lock_guard l(m);
    callada = cortada = liberada = liberadaEnUso = false;
    enCurso = 0;
  }
  static void Callar() {
    std::lock_guard l(m);
    callada = true;
  }
  static bool EsperarRecepcionEnCurso() {
    std::unique_lock l(m);
    return cv.wait_for(l, std::chrono::seconds(20), [] { return enCurso > 0; });
  }
  static SocketRelay Abrir() { return 7; }
  static bool Conectar(SocketRelay, std::uint32_t, std::uint16_t) { return true; }
  static std::int32_t Enviar(SocketRelay, const std::uint8_t*, std::int32_t n) {
    std::lock_guard l(m);
    return cortada || liberada ? -1 : n;
  }
  static std::int32_t Recibir(SocketRelay, std::uint8_t* bytes, std::int32_t n, std::int32_t) {
    std::unique_lock l(m);
    if (!callada) {
      std::memcpy(bytes, "7C", std::min<std::int32_t>(n, 3));  // the port, then every answer
      return std::min<std::int32_t>(n, 3);
    }
    ++enCurso;
    cv.notify_all();
    cv.wait_for(l, std::chrono::seconds(20), [] { return cortada || liberada; });
    --enCurso;
    return 0;
  }
  static void Cortar(SocketRelay) {
    std::lock_guard l(m);
    cortada = true;
    cv.notify_all();
  }
  static void Cerrar(SocketRelay) {
    std::lock_guard l(m);
    liberadaEnUso = liberadaEnUso || enCurso > 0;
    liberada = true;
    cv.notify_all();
  }
  static constexpr Red kRed = {Abrir, Conectar, Enviar, Recibir, Cortar, Cerrar};
};

TEST(OperacionesDescriptores, ADisconnectFreesTheSocketOnlyOnceNoCommandThreadIsUsingIt) {
  // Freed under a thread's receive, the number could name a file or socket the host opens next.
  RedVigilada::Reiniciar();
  rovimo::estado.pantilt.red = &RedVigilada::kRed;
  ASSERT_EQ(ConectarPAN_TILT("127.0.0.1"), 1);
  RedVigilada::Callar();
  rovimo::estado.pantilt.AlAcabarHilo.store(FinDeHilos::Aviso);
  const int antes = [] {
    std::lock_guard l(FinDeHilos::m);
    return FinDeHilos::acabados;
  }();
  LanzarThreadPanTilt(4, 0);
  ASSERT_TRUE(RedVigilada::EsperarRecepcionEnCurso());  // the halt's answer: the thread now waits
  DesconectarPAN_TILT();
  EXPECT_TRUE(FinDeHilos::Esperar(antes + 1));
  rovimo::estado.pantilt.AlAcabarHilo.store(nullptr);
  rovimo::estado.pantilt.red = &rovimo::pantilt::kRedPosix;
  EXPECT_TRUE(RedVigilada::liberada);
  EXPECT_FALSE(RedVigilada::liberadaEnUso);
}

// Whether the transcript is made only of whole exchanges, each one of `grupos` (a command's bytes and
// its byte requests, "?"), with nothing of another between its parts.
bool SoloIntercambiosEnteros(const std::string& transcripcion, const std::vector<std::string>& grupos) {
  std::string resto = transcripcion;
  while (!resto.empty()) {
    const auto grupo = std::find_if(grupos.begin(), grupos.end(), [&](const std::string& g) {
      return resto.starts_with(g) && (resto.size() == g.size() || resto[g.size()] == ' ');
    });
    if (grupo == grupos.end()) return false;
    resto.erase(0, std::min(resto.size(), grupo->size() + 1));
  }
  return true;
}

TEST(OperacionesSolape, ACommandThreadAndAQueryAtOnceEachGetTheirOwnAnswer) {
  // A command thread's exchange overlapping the host's query once mixed their frames on the link,
  // and one of them waited for good for a reply the other had taken. The relay here answers through
  // the relay program's own core, so a mixed-up exchange shows as a wrong position.
  RelevoFalso relevo({.unidad = true});
  ASSERT_EQ(ConectarPAN_TILT(relevo.Direccion()), 1);
  ASSERT_EQ(GirarPanHastaAnguloN(1000, 4000), 0);  // the unit's "done"
  ASSERT_TRUE(prueba::Esperar([] { return PosicionPAN() == 1000; }));
  relevo.Olvidar();

  rovimo::estado.pantilt.AlAcabarHilo.store(FinDeHilos::Aviso);
  const int antes = [] {
    std::lock_guard l(FinDeHilos::m);
    return FinDeHilos::acabados;
  }();
  constexpr int kRondas = 200;
  int bien = 0;
  for (int ronda = 0; ronda < kRondas; ++ronda) {
    LanzarThreadPanTilt(2, 90);
    bien += PosicionPAN() == 1000 ? 1 : 0;
  }
  EXPECT_TRUE(FinDeHilos::Esperar(antes + kRondas));
  rovimo::estado.pantilt.AlAcabarHilo.store(nullptr);
  EXPECT_EQ(bien, kRondas);
  // Each exchange went out whole: the tilt command and its answer, or the query and its two bytes.
  const std::string transcripcion = relevo.Transcripcion();
  EXPECT_TRUE(SoloIntercambiosEnteros(transcripcion, {"136 0 90 ?", "145 ? ?"})) << transcripcion;
  EXPECT_EQ(std::count(transcripcion.begin(), transcripcion.end(), '?'), 3 * kRondas);
  DesconectarPAN_TILT();
}

}  // namespace
