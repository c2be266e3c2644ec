// The example host's live windows on a real X server (a virtual framebuffer started here): the
// map view window against the map view's own pixels at two moments of the drive, and the keyboard
// polls of manual driving against keys pressed through the X test extension.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/ventanas_x11.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

using prueba::Conexion;
using prueba::Imagen;
using prueba::Ventana;

using Reloj = std::chrono::steady_clock;

// The environment of this process without the variables named, plus those given.
std::vector<std::string> Entorno(const std::vector<std::string>& quitar,
                                 const std::vector<std::string>& poner) {
  std::vector<std::string> e = poner;
  for (char** v = environ; *v != nullptr; ++v) {
    const std::string s = *v;
    bool fuera = false;
    for (const std::string& q : quitar) fuera = fuera || s.starts_with(q + "=");
    if (!fuera) e.push_back(s);
  }
  return e;
}

std::vector<char*> Punteros(std::vector<std::string>& textos) {
  std::vector<char*> p;
  for (std::string& t : textos) p.push_back(t.data());
  p.push_back(nullptr);
  return p;
}

// A child with its standard input and output (and error) on pipes of ours.
class Hijo {
 public:
  Hijo() = default;
  Hijo(const Hijo&) = delete;
  Hijo& operator=(const Hijo&) = delete;
  ~Hijo() {
    if (pid_ > 0) {
      // Asked first, so that a server removes its lock file.
      kill(pid_, SIGTERM);
      int estado = 0;
      for (int i = 0; i < 200 && waitpid(pid_, &estado, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (kill(pid_, SIGKILL) == 0) waitpid(pid_, nullptr, 0);
    }
    if (entrada_ >= 0) close(entrada_);
    if (salida_ >= 0) close(salida_);
  }

  // `salidaEn3`: what the child writes to its descriptor 3 is what Linea reads, instead of its
  // standard output.
  bool Lanzar(std::vector<std::string> argumentos, std::vector<std::string> entorno, bool salidaEn3 = false) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return false;
    if (pipe2(out, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t a;
    posix_spawn_file_actions_init(&a);
    posix_spawn_file_actions_adddup2(&a, in[0], 0);
    if (salidaEn3) {
      posix_spawn_file_actions_addopen(&a, 1, "/dev/null", O_WRONLY, 0);
      posix_spawn_file_actions_adddup2(&a, out[1], 3);
    } else {
      posix_spawn_file_actions_adddup2(&a, out[1], 1);
      posix_spawn_file_actions_adddup2(&a, out[1], 2);
    }
    const auto argv = Punteros(argumentos);
    const auto envp = Punteros(entorno);
    const int r = posix_spawnp(&pid_, argv[0], &a, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&a);
    close(in[0]);
    close(out[1]);
    entrada_ = in[1];
    salida_ = out[0];
    if (r != 0) {
      pid_ = -1;
      errno = r;  // for the caller's message
    }
    return r == 0;
  }

  // The next line of its output, or nothing once it ended or `plazo` passed.
  std::optional<std::string> Linea(std::chrono::milliseconds plazo) {
    const auto fin = Reloj::now() + plazo;
    for (;;) {
      const size_t n = pendiente_.find('\n');
      if (n != std::string::npos) {
        std::string l = pendiente_.substr(0, n);
        pendiente_.erase(0, n + 1);
        todo_ += l + "\n";
        return l;
      }
      const auto queda = std::chrono::duration_cast<std::chrono::milliseconds>(fin - Reloj::now()).count();
      if (queda <= 0) return std::nullopt;
      pollfd p{salida_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(queda)) <= 0) continue;
      char buf[4096];
      const ssize_t leidos = read(salida_, buf, sizeof buf);
      if (leidos <= 0) return std::nullopt;
      pendiente_.append(buf, static_cast<size_t>(leidos));
    }
  }
  // The first line that matches, reading on; nothing when it never came.
  std::optional<std::smatch> Esperar(const std::regex& patron, std::chrono::milliseconds plazo) {
    const auto fin = Reloj::now() + plazo;
    while (Reloj::now() < fin) {
      const auto l = Linea(std::chrono::duration_cast<std::chrono::milliseconds>(fin - Reloj::now()));
      if (!l) break;
      lineaCasada_ = *l;
      std::smatch m;
      if (std::regex_search(lineaCasada_, m, patron)) return m;
    }
    return std::nullopt;
  }
  void Escribir(const std::string& texto) {
    ssize_t r = write(entrada_, texto.data(), texto.size());
    (void)r;
  }
  // Reads on to the end and waits for it; its exit status.
  int Terminar() {
    while (Linea(std::chrono::seconds(60))) {
    }
    int estado = 0;
    waitpid(pid_, &estado, 0);
    pid_ = -1;
    return WIFEXITED(estado) ? WEXITSTATUS(estado) : 128 + WTERMSIG(estado);
  }
  const std::string& Todo() const { return todo_; }

 private:
  pid_t pid_ = -1;
  int entrada_ = -1, salida_ = -1;
  std::string pendiente_, todo_, lineaCasada_;
};

std::optional<Imagen> LeerPng(const fs::path& fichero) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, fichero.c_str())) return std::nullopt;
  png.format = PNG_FORMAT_RGB;
  Imagen img;
  img.ancho = static_cast<int>(png.width);
  img.alto = static_cast<int>(png.height);
  img.rgb.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, img.rgb.data(), 0, nullptr)) return std::nullopt;
  return img;
}

// The X server of the tests: a virtual framebuffer on the first free display.
class ServidorX {
 public:
  // Empty when it started; else why not.
  std::string Arrancar() {
    if (!xvfb_.Lanzar({"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                      Entorno({}, {}), true))
      return "Xvfb cannot be started: " + std::string(std::strerror(errno));
    const auto numero = xvfb_.Linea(std::chrono::seconds(20));
    if (!numero || numero->empty()) return "Xvfb did not start (no display number within 20 s)";
    nombre_ = ":" + *numero;
    return "";
  }
  const std::string& Nombre() const { return nombre_; }

 private:
  Hijo xvfb_;
  std::string nombre_;
};

class VentanasVivas : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    servidor_ = new ServidorX;
    motivo_ = servidor_->Arrancar();
  }
  static void TearDownTestSuite() {
    delete servidor_;
    servidor_ = nullptr;
  }
  void SetUp() override {
    if (!motivo_.empty()) GTEST_SKIP() << motivo_;
    carpeta_ = fs::path(CARPETA_PRUEBAS) /
               ("pantalla_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(carpeta_);
  }
  // The host on the test's display, with SDL's own choice of driver. Under AddressSanitizer its
  // leak check is off here: the display's client libraries that SDL loads (and unloads before the
  // check) keep allocations it cannot tell from ours; the headless tests check the host's own.
  bool LanzarAnfitrion(Hijo& h, std::vector<std::string> argumentos) {
    argumentos.insert(argumentos.begin(), {TRAZEA_DEMO, "--salida", carpeta_.string()});
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string opciones =
        std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":detect_leaks=0";
    return h.Lanzar(argumentos, Entorno({"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "ASAN_OPTIONS"},
                                        {"DISPLAY=" + servidor_->Nombre(), opciones}));
  }
  // Runs xdotool on the test's display; true when it ended well.
  bool Xdotool(std::vector<std::string> argumentos) {
    argumentos.insert(argumentos.begin(), "xdotool");
    Hijo h;
    if (!h.Lanzar(argumentos, Entorno({"DISPLAY"}, {"DISPLAY=" + servidor_->Nombre()}))) return false;
    return h.Terminar() == 0;
  }

  static inline ServidorX* servidor_ = nullptr;
  static inline std::string motivo_;
  fs::path carpeta_;
};

// Every pixel of the window is the map view's pixel under it (the window shows small maps twice
// as large), at an early step of the drive and at a late one, which differ.
TEST_F(VentanasVivas, TheMapViewWindowShowsTheMapViewsPixelsAtTwoMomentsOfTheDrive) {
  Conexion x(servidor_->Nombre());
  ASSERT_TRUE(x.Abierta());
  Hijo h;
  ASSERT_TRUE(LanzarAnfitrion(h, {"--escala-tiempo", "0", "--sin-camara", "--parar-en", "15,300"}));
  std::vector<Imagen> vistas;
  for (int momento = 0; momento < 2; ++momento) {
    const auto m =
        h.Esperar(std::regex(R"(^step (\d+): the map view is in (\S+);)"), std::chrono::seconds(120));
    ASSERT_TRUE(m) << h.Todo();
    const auto vista = LeerPng(carpeta_ / (*m)[2].str());
    ASSERT_TRUE(vista) << (*m)[2];
    const Ventana v = x.Buscar("Rovimo: map view");
    ASSERT_NE(v, 0u) << "no map view window";
    // The host paints before it says so; the server may take a moment to have it all.
    std::optional<Imagen> pantalla;
    int distintos = -1;
    for (const auto fin = Reloj::now() + std::chrono::seconds(5); distintos != 0 && Reloj::now() < fin;) {
      pantalla = x.Captura(v);
      if (!pantalla || pantalla->ancho % vista->ancho != 0 || pantalla->ancho / vista->ancho == 0 ||
          pantalla->alto != pantalla->ancho / vista->ancho * vista->alto) {
        distintos = -1;
      } else {
        const int zoom = pantalla->ancho / vista->ancho;
        distintos = 0;
        for (int y = 0; y < pantalla->alto; ++y)
          for (int c = 0; c < pantalla->ancho; ++c)
            distintos += pantalla->En(c, y) != vista->En(c / zoom, y / zoom);
      }
      if (distintos != 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(pantalla) << "the window is not shown";
    EXPECT_EQ(pantalla->ancho, 2 * vista->ancho) << "a 400 x 300 map shows twice as large";
    EXPECT_EQ(distintos, 0) << "pixels of the window unlike the map view at " << (*m)[0];
    vistas.push_back(*vista);
    h.Escribir("\n");
  }
  EXPECT_EQ(h.Terminar(), 0) << h.Todo();
  ASSERT_EQ(vistas.size(), 2u);
  // The robot moved between the two moments, and its trail with it.
  int cambiados = 0;
  for (int y = 0; y < vistas[0].alto; ++y)
    for (int c = 0; c < vistas[0].ancho; ++c) cambiados += vistas[0].En(c, y) != vistas[1].En(c, y);
  EXPECT_GT(cambiados, 100);
}

struct Teclas {
  const char* nombre;
  std::vector<std::string> teclas;  // X key names
  // Expected flags: up, down, right, left, fire; of the device poll, then of the keyboard poll.
  std::array<int, 5> dispositivo, teclado;
};

// Manual driving polls the device (input mode 2 asked for; with no joystick attached it is the
// keyboard) and the window system's keyboard every cycle and writes both to entrada.csv: each
// set of keys held shows there, and all flags fall back to 0 once they are let go. Closing the
// window ends the run.
TEST_F(VentanasVivas, TheKeyboardPollsOfManualDrivingReadTheKeysPressedOnTheServer) {
  if (fs::exists("/dev/input/js0")) GTEST_SKIP() << "a joystick is attached: the device poll reads it";
  Conexion x(servidor_->Nombre());
  ASSERT_TRUE(x.Abierta());
  Hijo h;
  ASSERT_TRUE(LanzarAnfitrion(h, {"--manual", "--sin-camara"}));
  ASSERT_TRUE(h.Esperar(std::regex("^manual: arrows"), std::chrono::seconds(120))) << h.Todo();

  const Teclas casos[] = {
      {"up", {"Up"}, {1, 0, 0, 0, 0}, {1, 0, 0, 0, 0}},
      {"down", {"Down"}, {0, 1, 0, 0, 0}, {0, 1, 0, 0, 0}},
      {"right", {"Right"}, {0, 0, 1, 0, 0}, {0, 0, 1, 0, 0}},
      {"left", {"Left"}, {0, 0, 0, 1, 0}, {0, 0, 0, 1, 0}},
      // The space bar is fire for the window system's keyboard only.
      {"space", {"space"}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 1}},
      {"up and down", {"Up", "Down"}, {1, 1, 0, 0, 0}, {1, 1, 0, 0, 0}},
      {"space and left", {"space", "Left"}, {0, 0, 0, 1, 0}, {0, 0, 0, 1, 1}},
  };
  const fs::path csv = carpeta_ / "entrada.csv";
  size_t leidas = 0;
  // Waits for a line of the polls after those already read with these flags.
  auto aparece = [&](const std::array<int, 5>& d, const std::array<int, 5>& k) {
    std::string buscada;
    for (int f : d) buscada += "," + std::to_string(f);
    for (int f : k) buscada += "," + std::to_string(f);
    for (const auto fin = Reloj::now() + std::chrono::seconds(20); Reloj::now() < fin;) {
      std::ifstream f(csv);
      std::string l;
      for (size_t i = 0; std::getline(f, l); ++i) {
        if (i <= leidas || !f.good()) continue;  // the header, lines seen, a line being written
        leidas = i;
        if (l.ends_with(buscada)) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  };
  for (const Teclas& c : casos) {
    std::vector<std::string> abajo = {"keydown"}, arriba = {"keyup"};
    abajo.insert(abajo.end(), c.teclas.begin(), c.teclas.end());
    arriba.insert(arriba.end(), c.teclas.begin(), c.teclas.end());
    ASSERT_TRUE(Xdotool(abajo)) << c.nombre;
    EXPECT_TRUE(aparece(c.dispositivo, c.teclado)) << c.nombre;
    ASSERT_TRUE(Xdotool(arriba)) << c.nombre;
    EXPECT_TRUE(aparece({0, 0, 0, 0, 0}, {0, 0, 0, 0, 0})) << c.nombre << ", let go";
  }
  const Ventana v = x.Buscar("Rovimo: map view");
  ASSERT_NE(v, 0u) << "no map view window";
  x.PedirCierre(v);
  EXPECT_EQ(h.Terminar(), 0) << h.Todo();
  EXPECT_NE(h.Todo().find("manual: "), std::string::npos);
  EXPECT_TRUE(std::regex_search(h.Todo(), std::regex(R"(manual: \d+ ticks)"))) << h.Todo();
}

}  // namespace
