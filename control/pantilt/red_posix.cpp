// The relay link's socket calls over POSIX sockets.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "control/pantilt/red.h"

namespace rovimo::pantilt {
namespace {

// A connect to a routable address that never answers would otherwise wait for minutes, eleven times.
constexpr int kEsperaConexionMs = 1000;

int Descriptor(SocketRelay s) {
  return static_cast<int>(s);
}

SocketRelay Abrir() {
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return kSinSocket;
  // Frames of 5 bytes, each waited on by the relay: held back for an acknowledgement, every
  // command would take tens of milliseconds.
  const int si = 1;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &si, sizeof si);
  return s;
}

bool Conectar(SocketRelay socket_relay, std::uint32_t ipv4, std::uint16_t puerto) {
  const int s = Descriptor(socket_relay);
  sockaddr_in dir{};
  dir.sin_family = AF_INET;
  dir.sin_port = htons(puerto);
  dir.sin_addr.s_addr = htonl(ipv4);
  const int banderas = fcntl(s, F_GETFL);
  if (banderas < 0 || fcntl(s, F_SETFL, banderas | O_NONBLOCK) < 0) return false;
  bool hecho = connect(s, reinterpret_cast<const sockaddr*>(&dir), sizeof dir) == 0;
  if (!hecho && errno == EINPROGRESS) {
    pollfd p{s, POLLOUT, 0};
    int listos = 0;
    do {
      listos = poll(&p, 1, kEsperaConexionMs);
    } while (listos < 0 && errno == EINTR);
    int error = 0;
    socklen_t largo = sizeof error;
    hecho = listos == 1 && getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &largo) == 0 && error == 0;
  }
  return fcntl(s, F_SETFL, banderas) == 0 && hecho;
}

std::int32_t Enviar(SocketRelay s, const std::uint8_t* bytes, std::int32_t n) {
  std::int32_t hecho = 0;
  while (hecho < n) {
    const ssize_t r = send(Descriptor(s), bytes + hecho, static_cast<std::size_t>(n - hecho), MSG_NOSIGNAL);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return -1;
    hecho += static_cast<std::int32_t>(r);
  }
  return n;
}

std::int32_t Recibir(SocketRelay s, std::uint8_t* bytes, std::int32_t n, std::int32_t espera_ms) {
  using Reloj = std::chrono::steady_clock;
  const auto limite = Reloj::now() + std::chrono::milliseconds(espera_ms);
  for (;;) {
    int espera = -1;
    if (espera_ms >= 0) {
      const auto queda = std::chrono::ceil<std::chrono::milliseconds>(limite - Reloj::now()).count();
      espera = queda > 0 ? static_cast<int>(queda) : 0;
    }
    pollfd p{Descriptor(s), POLLIN, 0};
    const int listos = poll(&p, 1, espera);
    if (listos < 0 && errno == EINTR) continue;
    if (listos < 0) return -1;
    if (listos == 0) return kSinRespuesta;
    // Ready: data, the peer's close or an error, each of which the receive reports without waiting.
    const ssize_t r = recv(Descriptor(s), bytes, static_cast<std::size_t>(n), MSG_DONTWAIT);
    if (r < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
    return r < 0 ? -1 : static_cast<std::int32_t>(r);
  }
}

void Cortar(SocketRelay s) {
  shutdown(Descriptor(s), SHUT_RDWR);
}

void Cerrar(SocketRelay s) {
  close(Descriptor(s));
}

}  // namespace

const Red kRedPosix = {Abrir, Conectar, Enviar, Recibir, Cortar, Cerrar};

}  // namespace rovimo::pantilt
