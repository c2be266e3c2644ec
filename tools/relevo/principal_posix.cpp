// relevo_pantilt: plays the pan-tilt relay and its unit on TCP port 8000 of the address it is given.
//
//   relevo_pantilt [ADDRESS] [--escala N] [--espera MS]
//   relevo_pantilt --help | --version
//
// ADDRESS is a dotted-decimal IPv4 address (127.0.0.1 by default; any of 127.0.0.0/8 lets several run at
// once). --escala runs the unit's time N times faster than real time (1 by default); --espera is how long
// a byte request waits for the unit before the relay answers "-1" (500 ms by default). Every frame and
// reply goes to the standard output, one line each. Exit status 2 for bad arguments, 3 when the address
// cannot be listened on (taken, or not this machine's).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/relevo/opciones.h"
#include "tools/relevo/relevo.h"

namespace {

using relevo::Ahora;
using relevo::kPuertoRelevo;

bool EnviarTodo(int s, const std::vector<std::uint8_t>& bytes) {
  std::size_t hecho = 0;
  while (hecho < bytes.size()) {
    const ssize_t n = send(s, bytes.data() + hecho, bytes.size() - hecho, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    hecho += static_cast<std::size_t>(n);
  }
  return true;
}

void Atender(int s, relevo::Unidad& unidad, double escala, double espera) {
  relevo::Relevo relevo(unidad, escala, espera);
  std::uint8_t buf[4096];
  for (;;) {
    const double vence = relevo.ProximoVencimiento();
    const int plazo = vence < 0 ? -1 : static_cast<int>(std::ceil(std::fmax(0.0, vence - Ahora()) * 1000.0));
    pollfd p{s, POLLIN, 0};
    const int listos = poll(&p, 1, plazo);
    if (listos < 0 && errno != EINTR) return;
    relevo::Salida salida;
    if (listos > 0) {
      const ssize_t n = recv(s, buf, sizeof buf, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      relevo.Alimentar(std::span(buf, static_cast<std::size_t>(n)), Ahora(), salida);
    } else {
      relevo.Vencer(Ahora(), salida);
    }
    for (const std::string& linea : salida.registro) std::printf("%s\n", linea.c_str());
    if (!EnviarTodo(s, salida.bytes)) return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  relevo::Opciones o;
  if (const std::optional<int> fin = relevo::LeerOpciones(argc, argv, o)) return *fin;
  const char* direccion = o.direccion.c_str();
  const double escala = o.escala, espera_ms = o.espera_ms;
  sockaddr_in dir{};
  dir.sin_family = AF_INET;
  dir.sin_port = htons(kPuertoRelevo);
  if (inet_pton(AF_INET, direccion, &dir.sin_addr) != 1) return relevo::Uso();

  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::signal(SIGPIPE, SIG_IGN);
  const int escucha = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int si = 1;
  if (escucha < 0 || setsockopt(escucha, SOL_SOCKET, SO_REUSEADDR, &si, sizeof si) != 0 ||
      bind(escucha, reinterpret_cast<sockaddr*>(&dir), sizeof dir) != 0 || listen(escucha, 16) != 0) {
    std::fprintf(stderr, "relevo_pantilt: cannot listen on %s:%u: %s\n", direccion, kPuertoRelevo,
                 std::strerror(errno));
    return 3;
  }
  std::printf("listening on %s:%u (time scale %g, wait %g ms)\n", direccion, kPuertoRelevo, escala,
              espera_ms);

  relevo::Unidad unidad;  // the unit stays where it is from one connection to the next
  for (;;) {
    const int s = accept4(escucha, nullptr, nullptr, SOCK_CLOEXEC);
    if (s < 0) continue;
    std::printf("connection opened\n");
    Atender(s, unidad, escala, espera_ms / 1000.0);
    close(s);
    std::printf("connection closed\n");
  }
}
