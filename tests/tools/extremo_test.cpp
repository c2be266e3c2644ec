// End to end: the control library drives the relay program's unit over TCP.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/comun/direccion_propia.h"
#include "tests/comun/ejecucion.h"
#include <rovimo/rovimo.h>

extern char** environ;

namespace {

// The relay program on an address of the test's own, its log read on a thread of the test.
class ProgramaRelevo {
 public:
  ProgramaRelevo() {
    for (int intento = 0; intento < 20 && !listo_; ++intento) Arrancar(fixture::DireccionAlAzar());
  }
  ~ProgramaRelevo() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (lector_.joinable()) lector_.join();
  }
  bool Listo() const { return listo_; }
  const char* Direccion() const { return direccion_.c_str(); }
  std::string Registro() {
    std::lock_guard l(m_);
    return registro_;
  }

 private:
  void Arrancar(const std::string& direccion) {
    int tubo[2];
    if (pipe2(tubo, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t acciones;
    posix_spawn_file_actions_init(&acciones);
    posix_spawn_file_actions_adddup2(&acciones, tubo[1], 1);
    const char* argv[] = {RELEVO_PANTILT, direccion.c_str(), "--escala", "10", nullptr};
    pid_t pid = 0;
    const int e = posix_spawn(&pid, RELEVO_PANTILT, &acciones, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&acciones);
    close(tubo[1]);
    if (e != 0) {
      close(tubo[0]);
      return;
    }
    // The first line says whether it listens; a taken address ends the program instead.
    FILE* salida = fdopen(tubo[0], "r");
    char linea[256];
    if (std::fgets(linea, sizeof linea, salida) != nullptr && std::string(linea).starts_with("listening")) {
      listo_ = true;
      pid_ = pid;
      direccion_ = direccion;
      lector_ = std::thread([this, salida] {
        char l[512];
        while (std::fgets(l, sizeof l, salida) != nullptr) {
          std::lock_guard g(m_);
          registro_ += l;
        }
        std::fclose(salida);
      });
      return;
    }
    std::fclose(salida);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }

  bool listo_ = false;
  pid_t pid_ = -1;
  std::string direccion_;
  std::thread lector_;
  std::mutex m_;
  std::string registro_;
};

TEST(ProgramaRelevo, ThePanTurnsToAPositionAndRunsAtASpeed) {
  ProgramaRelevo relevo;
  ASSERT_TRUE(relevo.Listo());
  ASSERT_EQ(ConectarPAN_TILT(relevo.Direccion()), 1);

  EXPECT_EQ(GirarPanHastaAnguloN(1000, 2000), 0);
  int posicion = 0;
  for (int i = 0; i < 1000 && posicion != 1000; ++i) {
    posicion = PosicionPAN();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(posicion, 1000) << relevo.Registro();

  EXPECT_EQ(PanDerecha(500), 0);
  EXPECT_EQ(VelocidadPAN(), -500);
  EXPECT_EQ(DetenerPan(), 0);
  EXPECT_EQ(VelocidadPAN(), 0);
  EXPECT_EQ(GirarTiltHastaAnguloN(2000, 100), 0);  // past the tilt's limit: the unit refuses the position
  EXPECT_EQ(TiltAbajo(100), 0);
  DesconectarPAN_TILT();
  EXPECT_NE(relevo.Registro().find("<- \"S145\""), std::string::npos);
}

struct Linea {
  std::vector<std::string> argumentos;
  int estado;
  const char* comienzo;  // what the output begins with
};

TEST(ProgramaRelevo, CommandLineEndsWithItsStatusAndSaysWhy) {
  const Linea casos[] = {
      {{"--help"}, 0, "usage: relevo_pantilt [ADDRESS]"},
      {{"--version"}, 0, "relevo_pantilt " TRAZEA_VERSION "\n"},
      {{"--escala"}, 2, "usage: relevo_pantilt"},
      {{"--espera", "0"}, 2, "usage: relevo_pantilt"},
      {{"--otra"}, 2, "usage: relevo_pantilt"},
      {{"127.0.0.300"}, 2, "usage: relevo_pantilt"},
      {{"192.0.2.1"}, 3, "relevo_pantilt: cannot listen on 192.0.2.1:8000"},  // no address of this machine
  };
  for (const Linea& c : casos) {
    const fixture::Ejecucion e = fixture::Correr(RELEVO_PANTILT, c.argumentos);
    EXPECT_EQ(e.estado, c.estado) << c.argumentos[0] << "\n" << e.salida;
    EXPECT_TRUE(e.salida.starts_with(c.comienzo)) << c.argumentos[0] << "\n" << e.salida;
  }
}

}  // namespace
