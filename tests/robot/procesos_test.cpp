// Behaviours and their processes: attend at position and its ends, interrupting and resuming,
// how behaviours of different priority combine, behaviour files, global points, and the spline
// follower's polling loop on threads of its own.
#include <atomic>
#include <thread>

#include "tests/comun/mapas_ascii.h"
#include "tests/robot/simulado.h"

namespace {

using namespace prueba;

class Procesos : public Simulado {};

double DistanciaA(double x, double y) {
  return std::hypot(Pose().x - x, Pose().y - y);
}

TEST_F(Procesos, AttendArrivesWithinItsRadiusAndStaysArrived) {
  const struct {
    double x, y;
    int velocidad, radio;
  } casos[] = {{2000, 1000, 400, 100}, {-800, -1500, 0, 0}, {0, 600, 200, 30}, {50, 0, 300, 100}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.x);
    sfMoveRobot(0.0f, 0.0f, 0.0f);
    const int proceso = IrA(c.x, c.y, c.velocidad, c.radio, 0);
    EXPECT_EQ(sfGetProcessState(proceso), robot::kActivo);
    EXPECT_EQ(sfFinished(proceso), 0);
    ASSERT_EQ(HastaFin(proceso, 400), robot::kLlegado);
    EXPECT_LE(DistanciaA(c.x, c.y), c.radio > 0 ? c.radio : 100.0);
    simAvanzarCiclos(50);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(sfGetProcessState(proceso), robot::kLlegado);
      EXPECT_EQ(sfFinished(proceso), 1);
    }
    EXPECT_EQ(Leer(sfRobot.vel), 0.0f);  // nothing drives it on
  }
}

TEST_F(Procesos, AttendFailsWhenBlockedOrOutOfTime) {
  // Blocked by a wall well before its time limit of a minute.
  ASSERT_EQ(robot::simFijarMundoImagen(fixture::ImagenDeAscii(Mapa(Pared::kArriba)), kEscala), 1);
  sfMoveRobot(500.0f, -1000.0f, 0.0f);
  const int bloqueado = IrA(3000, -1000, 400, 100, 60);
  EXPECT_EQ(HastaFin(bloqueado, 1000), robot::kFallido);
  EXPECT_EQ(Leer(sfRobot.contacto), 1);
  EXPECT_LT(simTiempoMs(), 10000);

  // Out of time: one second for five metres.
  robot::simFijarMundoImagen(fixture::ImagenDeAscii({"."}), kEscala);
  sfMoveRobot(0.0f, 0.0f, 0.0f);
  const int lento = IrA(5000, 0, 400, 100, 1);
  simAvanzarCiclos(9);
  EXPECT_EQ(sfGetProcessState(lento), robot::kActivo);
  simAvanzarCiclos(2);
  EXPECT_EQ(sfGetProcessState(lento), robot::kFallido);

  // Motors off: the robot cannot move, so it fails too.
  sfRobotComInt(4, 0);
  const int sinMotores = IrA(0, 3000, 400, 100, 0);
  EXPECT_EQ(HastaFin(sinMotores, 50), robot::kFallido);
}

TEST_F(Procesos, RemovedInterruptedResumedAndUnknown) {
  const int quitado = IrA(3000, 0, 400, 100, 0);
  simAvanzarCiclos(10);
  sfRemoveTask("sfGotoPos");
  EXPECT_EQ(sfGetProcessState(quitado), robot::kQuitado);
  EXPECT_EQ(sfFinished(quitado), 1);
  simAvanzarCiclos(30);
  EXPECT_EQ(sfGetProcessState(quitado), robot::kQuitado);
  EXPECT_EQ(Leer(sfRobot.vel), 0.0f);

  // Interrupted for longer than its time limit: not an end, and it arrives once resumed.
  sfMoveRobot(0.0f, 0.0f, 0.0f);
  const int pausado = IrA(2000, 0, 400, 100, 8);
  simAvanzarCiclos(10);
  sfInterruptTask("sfGotoPos");
  EXPECT_EQ(sfGetProcessState(pausado), robot::kInterrumpido);
  EXPECT_EQ(sfFinished(pausado), 0);
  simAvanzarCiclos(20);
  const PoseLeida quieto = Pose();
  simAvanzarCiclos(100);
  EXPECT_EQ(sfGetProcessState(pausado), robot::kInterrumpido);
  EXPECT_EQ(Pose().x, quieto.x);
  sfResumeTask("sfGotoPos");
  EXPECT_EQ(sfGetProcessState(pausado), robot::kActivo);
  EXPECT_EQ(HastaFin(pausado, 200), robot::kLlegado);
  // Names act only on processes still alive.
  sfRemoveTask("sfGotoPos");
  sfInterruptTask("sfGotoPos");
  EXPECT_EQ(sfGetProcessState(pausado), robot::kLlegado);
  EXPECT_EQ(sfGetProcessState(quitado), robot::kQuitado);

  for (int desconocido : {0, -1, 9999}) {
    EXPECT_EQ(sfGetProcessState(desconocido), robot::kFallido);
    EXPECT_EQ(sfFinished(desconocido), 1);
  }
}

TEST_F(Procesos, NoLinkOrNoPointFails) {
  const int vivo = IrA(3000, 0, 400, 100, 0);
  const int interrumpido = sfStartBehavior(sfAttendAtPos, "otro", 0, 5, 1, 400, 100,
                                           sfCreateGlobalPoint(0.0f, 3000.0f, 0.0f), 0, 0);
  EXPECT_EQ(sfGetProcessState(interrumpido), robot::kInterrumpido);
  simAvanzarCiclos(5);
  sfDisconnectFromRobot();
  EXPECT_EQ(sfGetProcessState(vivo), robot::kFallido);
  EXPECT_EQ(sfGetProcessState(interrumpido), robot::kFallido);
  EXPECT_EQ(sfGetProcessState(IrA(3000, 0, 400, 100, 0)), robot::kFallido);  // no robot

  ASSERT_EQ(sfConnectToRobot(6, kBuzon), 1);
  PuntoGlobal* quitado = sfCreateGlobalPoint(1000.0f, 0.0f, 0.0f);
  sfRemPoint(quitado);
  PuntoGlobal* noNumero = sfCreateGlobalPoint(std::nanf(""), 0.0f, 0.0f);
  EXPECT_EQ(noNumero, nullptr);
  for (PuntoGlobal* p : {quitado, noNumero})
    EXPECT_EQ(sfGetProcessState(sfStartBehavior(sfAttendAtPos, "x", 0, 5, 0, 400, 100, p, 0, 0)),
              robot::kFallido);
  EXPECT_EQ(sfStartBehavior(nullptr, "x", 0, 1, 0), 0);
}

// Speed asked of the robot by a set of behaviours, after they have settled.
TEST_F(Procesos, BehavioursCombineByPriorityAndWeight) {
  struct Inicio {
    const Conducta* const* conducta;
    int prioridad, peso;
    double velocidad;
  };
  const struct {
    const char* caso;
    std::vector<Inicio> inicios;
    int directa;
    float esperada;
  } casos[] = {
      {"alone", {{&sfConstantVelocity, 1, 1, 400}}, 0, 400},
      {"stop above", {{&sfConstantVelocity, 1, 1, 400}, {&sfStop, 0, 1, 0}}, 0, 0},
      {"stop below", {{&sfConstantVelocity, 0, 1, 400}, {&sfStop, 1, 1, 0}}, 0, 400},
      {"weights", {{&sfConstantVelocity, 0, 1, 400}, {&sfConstantVelocity, 0, 3, 100}}, 0, 175},
      {"weight below 1 counts 1",
       {{&sfConstantVelocity, 2, 0, 400}, {&sfConstantVelocity, 2, -4, 200}},
       0,
       300},
      {"direct command when none", {}, 250, 250},
      {"behaviour over direct", {{&sfConstantVelocity, 3, 1, -200}}, 250, -200},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    sfSetVelocity(c.directa);
    for (const Inicio& i : c.inicios) {
      if (*i.conducta == sfStop)
        sfStartBehavior(sfStop, "b", i.prioridad, i.peso, 0);
      else
        sfStartBehavior(*i.conducta, "b", i.prioridad, i.peso, 0, i.velocidad);
    }
    simAvanzarCiclos(30);
    EXPECT_FLOAT_EQ(Leer(sfRobot.vel), c.esperada);
    sfRemoveTask("b");
    sfSetVelocity(0);
    simAvanzarCiclos(30);
  }
  // Stop holds the turn too; a task started interrupted waits for its resume.
  sfSetRVelocity(30);
  sfStartBehavior(sfStop, "parar", 0, 1, 1);
  simAvanzarCiclos(10);
  EXPECT_FLOAT_EQ(Leer(sfRobot.rvel), 30.0f);
  sfResumeTask("parar");
  simAvanzarCiclos(10);
  EXPECT_FLOAT_EQ(Leer(sfRobot.rvel), 0.0f);
}

TEST_F(Procesos, BehavioursWaitForTheEvaluator) {
  simReiniciar();
  sfStartup(0, 0, 1);
  ASSERT_EQ(sfConnectToRobot(6, kBuzon), 1);
  sfRobotComInt(4, 1);
  sfStartBehavior(sfConstantVelocity, "cv", 0, 1, 0, 400.0);
  simAvanzarCiclos(20);
  EXPECT_EQ(Leer(sfRobot.vel), 0.0f);
  sfRunEvaluator();
  simAvanzarCiclos(20);
  EXPECT_FLOAT_EQ(Leer(sfRobot.vel), 400.0f);
}

TEST_F(Procesos, KeepOffAndAvoidCollisionReadTheirParametersAndSpareTheRobot) {
  // Keep-off below a constant speed: slows in front of the wall and never touches it.
  ASSERT_EQ(robot::simFijarMundoImagen(fixture::ImagenDeAscii(Mapa(Pared::kArriba)), kEscala), 1);
  sfMoveRobot(500.0f, -1000.0f, 0.0f);
  sfStartBehavior(sfConstantVelocity, "cv", 1, 1, 0, 500.0);
  sfStartBehavior(sfKeepOff, "lejos", 0, 1, 0, 1000.0, 300.0);
  for (int i = 0; i < 300; ++i) {
    simAvanzarCiclos(1);
    ASSERT_EQ(Leer(sfRobot.contacto), 0) << i;
  }
  EXPECT_LT(Leer(sfRobot.vel), 20.0f);
  EXPECT_GT(Pose().x, 1000.0);
  sfRemoveTask("cv");
  sfRemoveTask("lejos");

  // Avoid-collision over a constant speed in a 4 m box: it roams and never touches a wall.
  ASSERT_EQ(robot::simFijarMundoImagen(fixture::ImagenDeAscii(Mapa(Pared::kCaja, 80)), kEscala), 1);
  sfMoveRobot(2000.0f, -2000.0f, 0.0f);
  sfStartBehavior(sfConstantVelocity, "cv", 1, 1, 0, 400.0);
  sfStartBehavior(sfAvoidCollision, "evita", 0, 1, 0, 800.0, 300.0, 60.0, 1.0);
  double recorrido = 0.0, giro = 0.0;
  PoseLeida antes = Pose();
  for (int i = 0; i < 600; ++i) {
    simAvanzarCiclos(1);
    ASSERT_EQ(Leer(sfRobot.contacto), 0) << i;
    const PoseLeida p = Pose();
    recorrido += std::hypot(p.x - antes.x, p.y - antes.y);
    giro += std::abs(DiferenciaGrados(p.th, antes.th));
    antes = p;
  }
  EXPECT_GT(recorrido, 3000.0);
  EXPECT_GT(giro, 90.0);
}

TEST_F(Procesos, BehaviourFileStartsItsTasks) {
  const std::string ruta = fixture::EscribirBytes(
      "# test tasks\n"
      "\"Velocidad Constante\" sfConstantVelocity 1 1 0 300\n"
      "\n"
      "parar sfStop 0 1 1\r\n"
      "   ir sfAttendAtPos 0 5 0 2000 0 400 100 0 0\n",
      "tareas.txt");
  EXPECT_EQ(sfLoadEvalFile(ruta.c_str()), 3);
  EXPECT_EQ(simContarTareas("Velocidad Constante"), 1);
  EXPECT_EQ(simContarTareas("parar"), 1);
  EXPECT_EQ(simContarTareas("ir"), 1);
  // The attend task masks the constant speed until it arrives.
  for (int i = 0; i < 300 && simContarTareas("ir") == 1; ++i) simAvanzarCiclos(1);
  EXPECT_EQ(simContarTareas("ir"), 0);
  EXPECT_LE(DistanciaA(2000, 0), 100.0);
  simAvanzarCiclos(30);
  EXPECT_FLOAT_EQ(Leer(sfRobot.vel), 300.0f);
  sfResumeTask("parar");
  simAvanzarCiclos(30);
  EXPECT_FLOAT_EQ(Leer(sfRobot.vel), 0.0f);
}

TEST_F(Procesos, MalformedBehaviourFileStartsNothingAndSaysWhy) {
  const std::string bueno = "bueno sfStop 0 1 0\n";
  const struct {
    std::string texto, porque;
  } casos[] = {
      {bueno + "malo sfFly 0 1 0\n", ":2: unknown behaviour \"sfFly\""},
      {bueno + "malo sfConstantVelocity 0 1 0\n", ":2: parameter 1 of 1"},
      {bueno + "malo sfKeepOff 0 1 0 1 2 3\n", ":2: more than 2"},
      {bueno + "malo sfStop 0 x 0\n", ":2: missing or bad weight"},
      {bueno + "\"malo sfStop 0 1 0\n", ":2: the name's closing quote"},
      {bueno + "malo sfAttendAtPos 0 1 0 10 20 300 1.5 0 0\n", ":2: parameter 4 is not an integer"},
      {bueno + "# ok\nmalo sfConstantVelocity 0 1 0 nan\n", ":3: parameter 1"},
      {bueno + "\"\" sfStop 0 1 0\n", ":2: empty task name"},
      {bueno + "malo sfAvoidCollision 0 1 0 1 2 3 4e\n", ":2: parameter 4"},
  };
  int n = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.porque);
    const std::string ruta = fixture::EscribirBytes(c.texto, "malo" + std::to_string(n++) + ".txt");
    testing::internal::CaptureStderr();
    EXPECT_EQ(sfLoadEvalFile(ruta.c_str()), -1);
    const std::string aviso = testing::internal::GetCapturedStderr();
    EXPECT_NE(aviso.find(c.porque), std::string::npos) << aviso;
    EXPECT_EQ(simContarTareas("bueno"), 0);
  }
  testing::internal::CaptureStderr();
  EXPECT_EQ(sfLoadEvalFile("no-existe.txt"), -1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot be opened"), std::string::npos);
  EXPECT_EQ(sfLoadEvalFile(nullptr), -1);
}

// A pipe, a device or a folder would block or never end: refused before anything is read.
TEST_F(Procesos, OnlyRegularFilesServeAsBehavioursOrWorlds) {
  const std::string nombres[] = {fixture::Fifo("tuberia.txt"), "/dev/zero", fixture::Carpeta().string()};
  for (const std::string& nombre : nombres) {
    SCOPED_TRACE(nombre);
    testing::internal::CaptureStderr();
    EXPECT_EQ(sfLoadEvalFile(nombre.c_str()), -1);
    EXPECT_EQ(simFijarMundo(nombre.c_str(), kEscala), 0);
    const std::string avisos = testing::internal::GetCapturedStderr();
    EXPECT_NE(avisos.find("behaviour file \"" + nombre + "\" cannot be opened (" + nombre +
                          " is not a regular file)"),
              std::string::npos)
        << avisos;
    EXPECT_NE(
        avisos.find("the world \"" + nombre + "\" cannot be read: " + nombre + " is not a regular file"),
        std::string::npos)
        << avisos;
  }
}

TEST_F(Procesos, CheckedPointsFollowTheRobot) {
  PuntoGlobal* vigilado = sfCreateGlobalPoint(1000.0f, 0.0f, 0.0f);
  PuntoGlobal* fijo = sfCreateGlobalPoint(1000.0f, 0.0f, 0.0f);
  sfSetGlobalCoords(vigilado);
  sfSetGlobalCoords(fijo);
  sfAddPointCheck(vigilado);
  float x = 0, y = 0;
  ASSERT_EQ(simPuntoLocal(vigilado, &x, &y), 1);
  EXPECT_FLOAT_EQ(x, 1000.0f);
  EXPECT_FLOAT_EQ(y, 0.0f);
  sfSetHeading(90);
  simAvanzarCiclos(40);
  ASSERT_EQ(simPuntoLocal(vigilado, &x, &y), 1);
  EXPECT_NEAR(x, 0.0, 0.1);
  EXPECT_NEAR(y, -1000.0, 0.1);  // now on the robot's right
  ASSERT_EQ(simPuntoLocal(fijo, &x, &y), 1);
  EXPECT_FLOAT_EQ(x, 1000.0f);
  sfRemPoint(vigilado);
  EXPECT_EQ(simPuntoLocal(vigilado, &x, &y), 0);
  sfRemPoint(vigilado);  // twice: ignored
  EXPECT_EQ(simPuntoLocal(fijo, &x, &y), 1);
}

// The control library's spline-following thread, step by step; its final state.
int SeguirComoLaBiblioteca(float x, float y, int p1, int p2, int p3, int p4, int* quitados) {
  PuntoGlobal* punto = sfCreateGlobalPoint(x, y, 0.0f);
  sfSetGlobalCoords(punto);
  sfAddPointCheck(punto);
  const int proceso = sfStartBehavior(sfAttendAtPos, "sfGotoPos", 0, 5, 0, p1, p2, punto, p3, p4);
  for (;;) {
    if (sfGetProcessState(proceso) == 4) return 4;
    sfPause(1);
    const int s = sfGetProcessState(proceso);
    if (s == 3) sfFinished(proceso);
    if (s == 3 || s == 5) {
      sfRemPoint(punto);
      ++*quitados;
      return s;
    }
  }
}

TEST_F(Procesos, SplineFollowerEndsOnItsOwnPausesWhenStepping) {
  const struct {
    bool pared;
    float x, y;
    int estado;
  } casos[] = {{false, 1500, 800, robot::kLlegado}, {true, 3000, -1000, robot::kFallido}};
  for (const auto& c : casos) {
    const auto mapa = c.pared ? Mapa(Pared::kArriba) : std::vector<std::string>{"."};
    ASSERT_EQ(robot::simFijarMundoImagen(fixture::ImagenDeAscii(mapa), kEscala), 1);
    sfMoveRobot(500.0f, -1000.0f, 0.0f);
    int quitados = 0, estado = 0;
    std::thread seguidor([&] { estado = SeguirComoLaBiblioteca(c.x, c.y, 400, 100, 0, 0, &quitados); });
    seguidor.join();
    EXPECT_EQ(estado, c.estado);
    EXPECT_EQ(quitados, 1);
  }
}

TEST_F(Procesos, SplineFollowerAgainstThePacedCycleWhileTheHostReads) {
  simFijarEscalaTiempo(50.0);
  simModoPasos(0);
  std::atomic<bool> fin{false};
  int quitados = 0, estado = 0;
  std::thread seguidor([&] {
    estado = SeguirComoLaBiblioteca(1500.0f, -700.0f, 500, 100, 20, 0, &quitados);
    fin = true;
  });
  // The host's timer: pose and echoes read without a lock while the cycle thread writes them.
  double lejos = 0.0;
  while (!fin) {
    const PoseLeida p = Pose();
    lejos = std::max(lejos, std::hypot(p.x, p.y));
    for (BufferSonar* b : {sr_buf, sl_buf, sraw_buf}) EXPECT_LE(Leer(b->cuenta), kPuntosBuffer);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  seguidor.join();
  simModoPasos(1);
  EXPECT_EQ(estado, robot::kLlegado);
  EXPECT_EQ(quitados, 1);
  EXPECT_LE(DistanciaA(1500, -700), 100.0);
  EXPECT_GT(lejos, 1000.0);
  simFijarEscalaTiempo(1.0);
}

}  // namespace
