// The relay link's socket calls over Windows Sockets 2.2, started at every socket made and never
// ended (its start counts up; the process's end frees it).
#include <winsock2.h>
#include <ws2tcpip.h>

#include "control/pantilt/red.h"

namespace rovimo::pantilt {
namespace {

// A connect to a routable address that never answers would otherwise wait for many seconds, eleven
// times.
constexpr long kEsperaConexionMs = 1000;

SOCKET Manija(SocketRelay s) {
  return static_cast<SOCKET>(s);
}

SocketRelay Abrir() {
  WSADATA datos{};
  if (WSAStartup(MAKEWORD(2, 2), &datos) != 0) return kSinSocket;
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return kSinSocket;
  // Frames of 5 bytes, each waited on by the relay: held back for an acknowledgement, every
  // command would take tens of milliseconds.
  const BOOL si = TRUE;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&si), sizeof si);
  return static_cast<SocketRelay>(s);
}

bool Conectar(SocketRelay socket_relay, std::uint32_t ipv4, std::uint16_t puerto) {
  const SOCKET s = Manija(socket_relay);
  sockaddr_in dir{};
  dir.sin_family = AF_INET;
  dir.sin_port = htons(puerto);
  dir.sin_addr.s_addr = htonl(ipv4);
  u_long sin_espera = 1;
  if (ioctlsocket(s, FIONBIO, &sin_espera) != 0) return false;
  bool hecho = connect(s, reinterpret_cast<const sockaddr*>(&dir), sizeof dir) == 0;
  if (!hecho && WSAGetLastError() == WSAEWOULDBLOCK) {
    fd_set escritura, fallo;
    FD_ZERO(&escritura);
    FD_ZERO(&fallo);
    FD_SET(s, &escritura);
    FD_SET(s, &fallo);
    timeval limite{kEsperaConexionMs / 1000, (kEsperaConexionMs % 1000) * 1000};
    const int listos = select(0, nullptr, &escritura, &fallo, &limite);
    int error = 0;
    int largo = sizeof error;
    hecho = listos == 1 && FD_ISSET(s, &escritura) &&
            getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &largo) == 0 && error == 0;
  }
  sin_espera = 0;
  return ioctlsocket(s, FIONBIO, &sin_espera) == 0 && hecho;
}

std::int32_t Enviar(SocketRelay s, const std::uint8_t* bytes, std::int32_t n) {
  std::int32_t hecho = 0;
  while (hecho < n) {
    const int r = send(Manija(s), reinterpret_cast<const char*>(bytes + hecho), n - hecho, 0);
    if (r <= 0) return -1;
    hecho += r;
  }
  return n;
}

std::int32_t Recibir(SocketRelay s, std::uint8_t* bytes, std::int32_t n, std::int32_t espera_ms) {
  if (espera_ms >= 0) {
    // Ready: data, the peer's close or an error, each of which the receive reports without waiting.
    fd_set lectura;
    FD_ZERO(&lectura);
    FD_SET(Manija(s), &lectura);
    timeval limite{espera_ms / 1000, (espera_ms % 1000) * 1000};
    const int listos = select(0, &lectura, nullptr, nullptr, &limite);
    if (listos < 0) return -1;
    if (listos == 0) return kSinRespuesta;
  }
  const int r = recv(Manija(s), reinterpret_cast<char*>(bytes), n, 0);
  return r < 0 ? -1 : r;
}

void Cortar(SocketRelay s) {
  shutdown(Manija(s), SD_BOTH);
}

void Cerrar(SocketRelay s) {
  closesocket(Manija(s));
}

}  // namespace

const Red kRedWin32 = {Abrir, Conectar, Enviar, Recibir, Cortar, Cerrar};

}  // namespace rovimo::pantilt
