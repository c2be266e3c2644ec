// The system's source on Linux: the kernel's joystick devices (/dev/input/js0 to js31) and the
// keyboard of the X server. A joystick that is unplugged reads as lost; acquiring it reopens it.
#include <fcntl.h>
#include <linux/joystick.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "bindings/input/interno.h"

namespace input::interno {

namespace {

constexpr int32_t kJoysticksMaximos = 32;

std::string Ruta(int32_t instancia) {
  return "/dev/input/js" + std::to_string(instancia);
}

int Abrir(const std::string& ruta) {
  return ::open(ruta.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

class JoystickDelNucleo : public Aparato {
 public:
  JoystickDelNucleo(std::string ruta, int fd) : ruta_(std::move(ruta)), fd_(fd) { Preguntar(); }
  ~JoystickDelNucleo() override { Cerrar(); }
  JoystickDelNucleo(const JoystickDelNucleo&) = delete;
  JoystickDelNucleo& operator=(const JoystickDelNucleo&) = delete;

  Descripcion Describir() const override { return {kTipoJoystick, 0, nombre_}; }
  bool AdmiteSondeo() const override { return true; }
  bool Adquirir() override {
    if (fd_ >= 0) return true;
    fd_ = Abrir(ruta_);
    if (fd_ < 0) return false;
    Preguntar();
    return true;
  }
  // Takes every pending event; the kernel replays the whole state after each open.
  Resultado Leer(Lectura* l) override {
    if (fd_ < 0) return Resultado::Perdido;
    for (;;) {
      js_event ev{};
      const ssize_t n = ::read(fd_, &ev, sizeof ev);
      if (n == static_cast<ssize_t>(sizeof ev)) {
        Aplicar(ev);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      Cerrar();  // ENODEV once unplugged, or a short read: the device is gone
      return Resultado::Perdido;
    }
    l->x = x_;
    l->y = y_;
    l->botones = botones_;
    return Resultado::Correcto;
  }

 private:
  void Preguntar() {
    char nombre[128] = {};
    if (::ioctl(fd_, JSIOCGNAME(sizeof nombre - 1), nombre) >= 0) nombre_ = nombre;
    x_ = y_ = 0;
    botones_ = {};
  }
  void Aplicar(const js_event& ev) {
    const uint8_t tipo = ev.type & static_cast<uint8_t>(~JS_EVENT_INIT);
    if (tipo == JS_EVENT_AXIS && ev.number == 0) x_ = ev.value;
    if (tipo == JS_EVENT_AXIS && ev.number == 1) y_ = ev.value;
    if (tipo == JS_EVENT_BUTTON && ev.number < botones_.size())
      botones_[ev.number] = ev.value != 0 ? uint8_t{0x80} : uint8_t{0};
  }
  void Cerrar() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  std::string ruta_;
  int fd_ = -1;
  std::string nombre_ = "joystick";
  int32_t x_ = 0, y_ = 0;
  std::array<uint8_t, 32> botones_{};
};

class TecladoDelServidor : public Aparato {
 public:
  Descripcion Describir() const override { return {kTipoTeclado, 0, "teclado"}; }
  bool AdmiteSondeo() const override { return true; }
  bool Adquirir() override { return true; }
  Resultado Leer(Lectura* l) override {
    l->teclas = TeclasDelServidor();
    return Resultado::Correcto;
  }
};

class FondoDelNucleo : public Fondo {
 public:
  std::vector<int32_t> Joysticks() override {
    std::vector<int32_t> v;
    for (int32_t i = 0; i < kJoysticksMaximos; ++i) {
      const int fd = Abrir(Ruta(i));
      if (fd < 0) continue;
      ::close(fd);
      v.push_back(i);
    }
    return v;
  }
  std::unique_ptr<Aparato> AbrirJoystick(int32_t instancia) override {
    if (instancia < 0 || instancia >= kJoysticksMaximos) return nullptr;
    const int fd = Abrir(Ruta(instancia));
    if (fd < 0) return nullptr;
    return std::make_unique<JoystickDelNucleo>(Ruta(instancia), fd);
  }
  std::unique_ptr<Aparato> AbrirTeclado() override { return std::make_unique<TecladoDelServidor>(); }
};

}  // namespace

std::shared_ptr<Fondo> FondoDelSistema() {
  return std::make_shared<FondoDelNucleo>();
}

}  // namespace input::interno
