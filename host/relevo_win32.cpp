// The relay program as a child process on Windows: its output into the log file, ended by its
// handle. A host ended by Ctrl-C ends its child first.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "host/relevo.h"

namespace anfitrion {

namespace {

// The child's process handle: a host runs one relay at a time.
HANDLE hijo = nullptr;

BOOL WINAPI AlTerminar(DWORD) {
  if (hijo != nullptr) TerminateProcess(hijo, 1);
  return FALSE;  // the default handler ends the host
}

enum class Arranque { Escucha, Ocupada, Fallo };

Arranque Esperar(HANDLE proceso, const std::string& registro) {
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < limite) {
    if (RelevoEscucha(registro)) return Arranque::Escucha;
    DWORD estado = 0;
    if (WaitForSingleObject(proceso, 0) == WAIT_OBJECT_0 && GetExitCodeProcess(proceso, &estado))
      return estado == 3 ? Arranque::Ocupada : Arranque::Fallo;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  TerminateProcess(proceso, 1);
  WaitForSingleObject(proceso, INFINITE);
  return Arranque::Fallo;
}

}  // namespace

bool ProgramaRelevo::Arrancar(const std::string& programa, const std::string& registro, double escala,
                              std::string& error) {
  Parar();
  std::mt19937 azar{std::random_device{}()};
  for (int intento = 0; intento < 20; ++intento) {
    const std::string direccion = DireccionAlAzar(azar);
    SECURITY_ATTRIBUTES heredable{sizeof heredable, nullptr, TRUE};
    const HANDLE salida = CreateFileA(registro.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      &heredable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (salida == INVALID_HANDLE_VALUE) {
      error = "cannot write " + registro;
      return false;
    }
    STARTUPINFOA inicio{};
    inicio.cb = sizeof inicio;
    inicio.dwFlags = STARTF_USESTDHANDLES;
    inicio.hStdInput = nullptr;
    inicio.hStdOutput = inicio.hStdError = salida;
    char textoEscala[32];
    std::snprintf(textoEscala, sizeof textoEscala, "%g", escala);
    std::string linea = "\"" + programa + "\" " + direccion + " --escala " + textoEscala;
    PROCESS_INFORMATION p{};
    const BOOL hecho = CreateProcessA(programa.c_str(), linea.data(), nullptr, nullptr, TRUE,
                                      CREATE_NO_WINDOW, nullptr, nullptr, &inicio, &p);
    CloseHandle(salida);
    if (!hecho) {
      error = "cannot start " + programa + ": error " + std::to_string(GetLastError());
      return false;
    }
    CloseHandle(p.hThread);
    switch (Esperar(p.hProcess, registro)) {
      case Arranque::Escucha:
        pid_ = static_cast<int>(p.dwProcessId);
        direccion_ = direccion;
        hijo = p.hProcess;
        SetConsoleCtrlHandler(AlTerminar, TRUE);
        return true;
      case Arranque::Ocupada:
        CloseHandle(p.hProcess);
        continue;
      case Arranque::Fallo:
        CloseHandle(p.hProcess);
        error = programa + " did not start listening (see " + registro + ")";
        return false;
    }
  }
  error = "no free loopback address for the relay";
  return false;
}

void ProgramaRelevo::Parar() {
  if (pid_ <= 0) return;
  const HANDLE p = hijo;
  hijo = nullptr;
  TerminateProcess(p, 0);
  WaitForSingleObject(p, INFINITE);
  CloseHandle(p);
  pid_ = -1;
}

}  // namespace anfitrion
