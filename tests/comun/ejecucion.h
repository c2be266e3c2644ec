// A program run as a person runs it from a shell, headless: no display reaches it (SDL's dummy
// driver), its standard output and error are collected interleaved, and the caller waits for it.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

extern char** environ;

namespace fixture {

struct Ejecucion {
  int estado = -1;     // exit status; 128 + the signal when a signal ended it
  std::string salida;  // standard output and error, interleaved
};

inline Ejecucion Correr(const std::string& programa, const std::vector<std::string>& argumentos) {
  Ejecucion e;
  int tubo[2];
  if (pipe2(tubo, O_CLOEXEC) != 0) return e;
  std::vector<std::string> todos = {programa};
  todos.insert(todos.end(), argumentos.begin(), argumentos.end());
  std::vector<char*> argv;
  for (std::string& a : todos) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> entorno = {"SDL_VIDEODRIVER=dummy"};
  for (char** v = environ; *v != nullptr; ++v)
    if (!std::string(*v).starts_with("DISPLAY=") && !std::string(*v).starts_with("WAYLAND_DISPLAY="))
      entorno.emplace_back(*v);
  std::vector<char*> envp;
  for (std::string& v : entorno) envp.push_back(v.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t acciones;
  posix_spawn_file_actions_init(&acciones);
  posix_spawn_file_actions_adddup2(&acciones, tubo[1], 1);
  posix_spawn_file_actions_adddup2(&acciones, tubo[1], 2);
  pid_t pid = -1;
  const int r = posix_spawn(&pid, programa.c_str(), &acciones, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&acciones);
  close(tubo[1]);
  if (r != 0) {
    close(tubo[0]);
    return e;
  }
  char buf[4096];
  ssize_t n;
  while ((n = read(tubo[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) e.salida.append(buf, static_cast<size_t>(n));
  close(tubo[0]);
  int estado = 0;
  waitpid(pid, &estado, 0);
  e.estado = WIFEXITED(estado) ? WEXITSTATUS(estado) : 128 + WTERMSIG(estado);
  return e;
}

}  // namespace fixture
