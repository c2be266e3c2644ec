#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "host/relevo.h"

extern char** environ;

namespace anfitrion {

namespace {

// A host ended by Ctrl-C or a signal ends its child first.
volatile sig_atomic_t hijo = 0;

void AlTerminar(int senal) {
  if (hijo > 0) kill(hijo, SIGTERM);
  signal(senal, SIG_DFL);
  raise(senal);
}

enum class Arranque { Escucha, Ocupada, Fallo };

Arranque Esperar(int pid, const std::string& registro) {
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < limite) {
    if (RelevoEscucha(registro)) return Arranque::Escucha;
    int estado = 0;
    if (waitpid(pid, &estado, WNOHANG) == pid)
      return WIFEXITED(estado) && WEXITSTATUS(estado) == 3 ? Arranque::Ocupada : Arranque::Fallo;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return Arranque::Fallo;
}

}  // namespace

bool ProgramaRelevo::Arrancar(const std::string& programa, const std::string& registro, double escala,
                              std::string& error) {
  Parar();
  std::mt19937 azar{std::random_device{}()};
  for (int intento = 0; intento < 20; ++intento) {
    const std::string direccion = DireccionAlAzar(azar);
    posix_spawn_file_actions_t acciones;
    posix_spawn_file_actions_init(&acciones);
    posix_spawn_file_actions_addopen(&acciones, 1, registro.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&acciones, 0, "/dev/null", O_RDONLY, 0);
    char textoEscala[32];
    std::snprintf(textoEscala, sizeof textoEscala, "%g", escala);
    const char* argv[] = {programa.c_str(), direccion.c_str(), "--escala", textoEscala, nullptr};
    pid_t pid = -1;
    const int e = posix_spawn(&pid, programa.c_str(), &acciones, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&acciones);
    if (e != 0) {
      error = "cannot start " + programa + ": " + std::strerror(e);
      return false;
    }
    switch (Esperar(pid, registro)) {
      case Arranque::Escucha:
        pid_ = pid;
        direccion_ = direccion;
        hijo = pid;
        signal(SIGINT, AlTerminar);
        signal(SIGTERM, AlTerminar);
        signal(SIGHUP, AlTerminar);
        return true;
      case Arranque::Ocupada:
        continue;
      case Arranque::Fallo:
        error = programa + " did not start listening (see " + registro + ")";
        return false;
    }
  }
  error = "no free loopback address for the relay";
  return false;
}

void ProgramaRelevo::Parar() {
  if (pid_ <= 0) return;
  hijo = 0;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

}  // namespace anfitrion
