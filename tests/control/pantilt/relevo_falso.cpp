#include "tests/control/pantilt/relevo_falso.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <span>
#include <stdexcept>

#include "tests/comun/direccion_propia.h"
#include "tools/relevo/relevo.h"
#include "tools/relevo/unidad.h"

namespace prueba {
namespace {

constexpr int kPausaMs = 20;  // how often the relay's thread looks whether it is to stop
constexpr auto kPaciencia = std::chrono::seconds(20);
constexpr double kEsperaNucleo = 0.5;  // seconds the relay core waits for the unit, as the program does

}  // namespace

RelevoFalso::RelevoFalso(Ajustes ajustes) : ajustes_(std::move(ajustes)) {
  for (int intento = 0; intento < 200 && escucha_ < 0; ++intento) {
    direccion_ = fixture::DireccionAlAzar();
    sockaddr_in dir{};
    dir.sin_family = AF_INET;
    dir.sin_port = htons(8000);
    inet_pton(AF_INET, direccion_.c_str(), &dir.sin_addr);
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) throw std::runtime_error("no socket for the test relay");
    if (bind(s, reinterpret_cast<sockaddr*>(&dir), sizeof dir) == 0 &&
        (ajustes_.sin_escuchar || listen(s, 16) == 0)) {
      escucha_ = s;
    } else {
      close(s);
    }
  }
  if (escucha_ < 0) throw std::runtime_error("no loopback address free for the test relay");
  if (!ajustes_.sin_escuchar && !ajustes_.sin_aceptar) hilo_ = std::thread([this] { Servir(); });
}

RelevoFalso::~RelevoFalso() {
  {
    std::lock_guard l(m_);
    parar_ = true;
  }
  if (hilo_.joinable()) hilo_.join();
  close(escucha_);
}

void RelevoFalso::Guion(std::vector<Respuesta> respuestas) {
  std::lock_guard l(m_);
  guion_.assign(respuestas.begin(), respuestas.end());
}

void RelevoFalso::AlRecibir(std::function<void(const std::string&)> aviso) {
  std::lock_guard l(m_);
  aviso_ = std::move(aviso);
}

std::string RelevoFalso::Transcripcion() {
  std::lock_guard l(m_);
  std::string t;
  for (const std::string& e : transcripcion_) t += (t.empty() ? "" : " ") + e;
  return t;
}

std::vector<std::array<std::uint8_t, 5>> RelevoFalso::Tramas() {
  std::lock_guard l(m_);
  return tramas_;
}

void RelevoFalso::Detener() {
  std::lock_guard l(m_);
  detenido_ = true;
}

void RelevoFalso::Olvidar() {
  std::lock_guard l(m_);
  transcripcion_.clear();
  tramas_.clear();
  conexiones_terminadas_ = 0;
}

bool RelevoFalso::EsperarTramas(std::size_t n) {
  std::unique_lock l(m_);
  return cambio_.wait_for(l, kPaciencia, [&] { return tramas_.size() >= n; });
}

bool RelevoFalso::EsperarFinConexiones(int n) {
  std::unique_lock l(m_);
  return cambio_.wait_for(l, kPaciencia, [&] { return conexiones_terminadas_ >= n; });
}

void RelevoFalso::Anotar(std::string entrada) {
  std::function<void(const std::string&)> aviso;
  {
    std::lock_guard l(m_);
    aviso = aviso_;
  }
  if (aviso) aviso(entrada);
  std::lock_guard l(m_);
  transcripcion_.push_back(std::move(entrada));
  cambio_.notify_all();
}

void RelevoFalso::Servir() {
  for (;;) {
    {
      std::lock_guard l(m_);
      if (parar_) return;
    }
    pollfd p{escucha_, POLLIN, 0};
    if (poll(&p, 1, kPausaMs) != 1) continue;
    const int s = accept4(escucha_, nullptr, nullptr, SOCK_CLOEXEC);
    if (s < 0) continue;
    if (!ajustes_.cerrar_al_aceptar) Atender(s);
    close(s);
    std::lock_guard l(m_);
    transcripcion_.push_back("|");
    ++conexiones_terminadas_;
    cambio_.notify_all();
  }
}

void RelevoFalso::Atender(int s) {
  enum class Siguiente { trama, limite, cierre } siguiente = Siguiente::trama;
  std::array<std::uint8_t, 5> trama{};
  std::size_t tengo = 0;
  {
    std::lock_guard l(m_);
    detenido_ = false;  // a stop holds for one connection
  }
  const bool por_guion = !ajustes_.mudo && !ajustes_.unidad;
  auto responder = [s, por_guion](const std::string& bytes) {
    if (por_guion) send(s, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  };
  relevo::Unidad unidad;
  relevo::Relevo nucleo(unidad, 1.0, kEsperaNucleo);
  const auto inicio = std::chrono::steady_clock::now();
  auto ahora = [inicio] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
  };
  auto enviar_salida = [s](const relevo::Salida& salida) {
    if (!salida.bytes.empty()) send(s, salida.bytes.data(), salida.bytes.size(), MSG_NOSIGNAL);
  };
  for (;;) {
    bool detenido = false;
    {
      std::lock_guard l(m_);
      if (parar_) return;
      detenido = detenido_;
    }
    if (detenido) {
      // Stopped: nothing is read, so only the other side's close (a hang-up) is noticed.
      pollfd p{s, POLLRDHUP, 0};
      if (poll(&p, 1, kPausaMs) == 1 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR))) return;
      continue;
    }
    pollfd p{s, POLLIN, 0};
    if (poll(&p, 1, kPausaMs) != 1) {
      if (ajustes_.unidad) {
        relevo::Salida salida;
        nucleo.Vencer(ahora(), salida);
        enviar_salida(salida);
      }
      continue;
    }
    std::uint8_t buf[256];
    const ssize_t n = recv(s, buf, sizeof buf, 0);
    if (n <= 0) return;
    for (ssize_t i = 0; i < n; ++i) {
      trama[tengo++] = buf[i];
      if (tengo < trama.size()) continue;
      tengo = 0;
      {
        std::lock_guard l(m_);
        tramas_.push_back(trama);
        cambio_.notify_all();
      }
      std::size_t largo = 0;
      while (largo < trama.size() && trama[largo] != 0) ++largo;
      const std::string texto(trama.begin(), trama.begin() + static_cast<std::ptrdiff_t>(largo));
      const Siguiente esta = siguiente;
      siguiente = Siguiente::trama;
      if (esta == Siguiente::limite) {
        Respuesta r = Byte(0);
        {
          std::lock_guard l(m_);
          if (!guion_.empty()) {
            r = guion_.front();
            guion_.pop_front();
          }
        }
        Anotar(texto == "-1" ? "?" : "?(" + texto + ")");
        if (r.cerrar) return;
        responder(r.bytes);
      } else if (esta == Siguiente::cierre) {
        Anotar(texto);
      } else if (texto.starts_with("COM")) {
        Anotar(texto);
        responder(ajustes_.puerto);
      } else if (texto.size() > 1 && texto[0] == 'S') {
        Anotar(texto.substr(1));
      } else if (texto.size() > 1 && texto[0] == 'R') {
        siguiente = Siguiente::limite;
      } else if (texto == "CERRA") {
        Anotar(texto);
        siguiente = Siguiente::cierre;
      } else {
        Anotar("[" + texto + "]");
      }
    }
    // The core answers once the frames are in the transcript, so a reply never runs ahead of it.
    if (ajustes_.unidad) {
      relevo::Salida salida;
      nucleo.Alimentar(std::span(buf, static_cast<std::size_t>(n)), ahora(), salida);
      enviar_salida(salida);
    }
  }
}

}  // namespace prueba
