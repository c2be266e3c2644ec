// relevo_pantilt for Windows: the same program over Windows Sockets 2.2, for Win32 hosts and
// tests under Wine (arguments, output and exit statuses as in principal_posix.cpp).
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "tools/relevo/opciones.h"
#include "tools/relevo/relevo.h"

namespace {

bool EnviarTodo(SOCKET s, const std::vector<std::uint8_t>& bytes) {
  std::size_t hecho = 0;
  while (hecho < bytes.size()) {
    const int n = send(s, reinterpret_cast<const char*>(bytes.data() + hecho),
                       static_cast<int>(bytes.size() - hecho), 0);
    if (n <= 0) return false;
    hecho += static_cast<std::size_t>(n);
  }
  return true;
}

void Atender(SOCKET s, relevo::Unidad& unidad, double escala, double espera) {
  relevo::Relevo relevo(unidad, escala, espera);
  char buf[4096];
  for (;;) {
    const double vence = relevo.ProximoVencimiento();
    fd_set lectura;
    FD_ZERO(&lectura);
    FD_SET(s, &lectura);
    timeval plazo{};
    if (vence >= 0) {
      const long us = static_cast<long>(std::ceil(std::fmax(0.0, vence - relevo::Ahora()) * 1e6));
      plazo = {us / 1000000, us % 1000000};
    }
    const int listos = select(0, &lectura, nullptr, nullptr, vence < 0 ? nullptr : &plazo);
    if (listos < 0) return;
    relevo::Salida salida;
    if (listos > 0) {
      const int n = recv(s, buf, sizeof buf, 0);
      if (n <= 0) return;
      relevo.Alimentar(std::span(reinterpret_cast<const std::uint8_t*>(buf), static_cast<std::size_t>(n)),
                       relevo::Ahora(), salida);
    } else {
      relevo.Vencer(relevo::Ahora(), salida);
    }
    for (const std::string& linea : salida.registro) std::printf("%s\n", linea.c_str());
    std::fflush(stdout);
    if (!EnviarTodo(s, salida.bytes)) return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  relevo::Opciones o;
  if (const std::optional<int> fin = relevo::LeerOpciones(argc, argv, o)) return *fin;
  WSADATA datos{};
  if (WSAStartup(MAKEWORD(2, 2), &datos) != 0) return 3;
  sockaddr_in dir{};
  dir.sin_family = AF_INET;
  dir.sin_port = htons(relevo::kPuertoRelevo);
  if (inet_pton(AF_INET, o.direccion.c_str(), &dir.sin_addr) != 1) return relevo::Uso();

  const SOCKET escucha = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (escucha == INVALID_SOCKET || bind(escucha, reinterpret_cast<sockaddr*>(&dir), sizeof dir) != 0 ||
      listen(escucha, 16) != 0) {
    std::fprintf(stderr, "relevo_pantilt: cannot listen on %s:%u: error %d\n", o.direccion.c_str(),
                 relevo::kPuertoRelevo, WSAGetLastError());
    return 3;
  }
  std::printf("listening on %s:%u (time scale %g, wait %g ms)\n", o.direccion.c_str(), relevo::kPuertoRelevo,
              o.escala, o.espera_ms);
  std::fflush(stdout);

  relevo::Unidad unidad;  // the unit stays where it is from one connection to the next
  for (;;) {
    const SOCKET s = accept(escucha, nullptr, nullptr);
    if (s == INVALID_SOCKET) continue;
    const BOOL si = TRUE;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&si), sizeof si);
    std::printf("connection opened\n");
    Atender(s, unidad, o.escala, o.espera_ms / 1000.0);
    closesocket(s);
    std::printf("connection closed\n");
    std::fflush(stdout);
  }
}
