// The example host as a person runs it: the whole chain on the bundled office map, headless, with
// the simulator in stepping mode, read back from what the program leaves in its output folder.
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/comun/ejecucion.h"
#include "tests/comun/limite_fichero.h"
#include "tests/comun/tiff.h"
#include <imaging/imaging.h>
#include <robot/robot.h>

namespace fs = std::filesystem;

namespace {

using fixture::Ejecucion;

Ejecucion Correr(const std::vector<std::string>& argumentos) {
  return fixture::Correr(TRAZEA_DEMO, argumentos);
}

std::string Leer(const fs::path& fichero) {
  std::ifstream f(fichero);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The rows of a CSV file after its header, as numbers.
std::vector<std::vector<double>> Filas(const fs::path& fichero) {
  std::ifstream f(fichero);
  std::string linea;
  std::vector<std::vector<double>> filas;
  std::getline(f, linea);
  while (std::getline(f, linea)) {
    std::vector<double> fila;
    std::stringstream s(linea);
    std::string campo;
    while (std::getline(s, campo, ',')) fila.push_back(std::stod(campo));
    filas.push_back(fila);
  }
  return filas;
}

bool PngLegible(const fs::path& fichero, int32_t* ancho = nullptr, int32_t* alto = nullptr) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, fichero.c_str())) return false;
  img.format = PNG_FORMAT_RGB;
  std::vector<png_byte> pixeles(PNG_IMAGE_SIZE(img));
  const bool bien = png_image_finish_read(&img, nullptr, pixeles.data(), 0, nullptr) != 0;
  if (ancho != nullptr) *ancho = static_cast<int32_t>(img.width);
  if (alto != nullptr) *alto = static_cast<int32_t>(img.height);
  return bien && img.width > 0 && img.height > 0;
}

constexpr double kMetaX = 14600, kMetaY = 10800, kRadioExito = 60, kMmPorPixel = 40;

class WholeRoad : public testing::Test {
 protected:
  // CTest runs each test in a process of its own, at the same time: a folder for each.
  static void SetUpTestSuite() {
    carpeta_ = fs::path(CARPETA_PRUEBAS) / ("camino_" + std::to_string(getpid()));
    fs::remove_all(carpeta_);
    ejecucion_ =
        Correr({"--mapa", std::string(RUTA_MAPAS) + "/oficina/oficina.txt", "--salida", carpeta_.string(),
                "--escala-tiempo", "0", "--meta", "14600,10800", "--radio-exito", "60"});
  }
  static void TearDownTestSuite() { fs::remove_all(carpeta_); }
  static inline fs::path carpeta_;
  static inline Ejecucion ejecucion_;
};

TEST_F(WholeRoad, ExitsWithZeroAndEndsWithinTheSuccessRadiusOfTheGoal) {
  ASSERT_EQ(ejecucion_.estado, 0) << ejecucion_.salida;
  const auto recorrido = Filas(carpeta_ / "trayectoria.csv");
  ASSERT_GE(recorrido.size(), 2u);
  const auto& fin = recorrido.back();
  EXPECT_LE(std::hypot(fin[1] - kMetaX, fin[2] - kMetaY), kRadioExito);
  // It started at the description file's pose and really drove there.
  EXPECT_EQ(recorrido.front()[1], 1500);
  EXPECT_EQ(recorrido.front()[2], 2000);
  EXPECT_EQ(recorrido.front()[3], 90);
  EXPECT_NE(ejecucion_.salida.find(", 0 contacts"), std::string::npos) << ejecucion_.salida;
}

// Each row's time is its pose's: no row runs faster than the robot can, none is more than two
// cycles after the one before, so the trail shows the whole drive.
TEST_F(WholeRoad, TrajectoryRowsTakeEachPoseWithItsTimeAtLeastEveryTwoCycles) {
  ASSERT_EQ(Leer(carpeta_ / "trayectoria.csv").substr(0, 38), "time_ms,x_mm,y_mm,heading_deg,pan_deg\n");
  const auto recorrido = Filas(carpeta_ / "trayectoria.csv");
  ASSERT_GE(recorrido.size(), 200u);  // 51 s of simulated time
  for (size_t i = 1; i < recorrido.size(); ++i) {
    const auto &a = recorrido[i - 1], &b = recorrido[i];
    const double ms = b[0] - a[0];
    EXPECT_GE(ms, 0) << "row " << i;
    EXPECT_LE(ms, 2 * robot::kCicloMs) << "row " << i;
    EXPECT_LE(std::hypot(b[1] - a[1], b[2] - a[2]), robot::kVelMax * ms / 1000 + 1) << "row " << i;
  }
}

// The head turns towards the goal as the simulated clock runs: between two rows it comes as far
// towards where the first row's pose wanted it as its speed (1000 steps, 50 degrees, a second)
// allows, a degree less at most (the host sends a turn when the wanted pan moved by a degree).
TEST_F(WholeRoad, TheHeadTurnsTowardsTheGoalAtItsOwnSpeedInSimulatedTime) {
  const auto recorrido = Filas(carpeta_ / "trayectoria.csv");
  ASSERT_GE(recorrido.size(), 2u);
  auto deseado = [](const std::vector<double>& p) {
    double g = std::atan2(-(kMetaX - p[1]), kMetaY - p[2]) * 180 / M_PI - p[3];
    g = std::fmod(g, 360);
    if (g > 180) g -= 360;
    if (g <= -180) g += 360;
    return std::clamp(g, -150.0, 150.0);
  };
  double mayor = 0;
  for (size_t i = 1; i < recorrido.size(); ++i) {
    const auto &a = recorrido[i - 1], &b = recorrido[i];
    const double falta = deseado(a) - a[4];
    const double debido = std::copysign(std::min(std::fabs(falta), 50 * (b[0] - a[0]) / 1000), falta);
    EXPECT_GE((b[4] - a[4]) * (falta < 0 ? -1 : 1), std::fabs(debido) - 1) << "row " << i;
    mayor = std::max(mayor, std::fabs(b[4]));
  }
  EXPECT_GT(mayor, 60);  // the goal is far to the right of the start's heading
}

// The body's disc around every pose the host saw keeps off the black pixels of the saved map, and
// so does the spline the robot was sent along.
TEST_F(WholeRoad, NoTrajectoryPointOrSplineSampleLiesOnAnObstacle) {
  imaging::Imagen mapa;
  std::string error;
  ASSERT_TRUE(imaging::CargarBmp((carpeta_ / "mapa.bmp").string(), &mapa, &error)) << error;
  auto negro = [&](int64_t c, int64_t f) {
    if (c < 0 || f < 0 || c >= mapa.ancho || f >= mapa.alto) return true;
    const size_t i = (static_cast<size_t>(f) * static_cast<size_t>(mapa.ancho) + static_cast<size_t>(c)) * 3;
    return mapa.rgb[i] == 0 && mapa.rgb[i + 1] == 0 && mapa.rgb[i + 2] == 0;
  };
  // World mm to the pixel that holds it: y up from the bottom edge.
  auto tocaObstaculo = [&](double x, double y, double radio) {
    const double c = x / kMmPorPixel, f = mapa.alto - y / kMmPorPixel;
    const double r = radio / kMmPorPixel;
    for (int64_t fi = static_cast<int64_t>(std::floor(f - r)); fi <= static_cast<int64_t>(f + r); ++fi)
      for (int64_t ci = static_cast<int64_t>(std::floor(c - r)); ci <= static_cast<int64_t>(c + r); ++ci)
        if (std::hypot(static_cast<double>(ci) + 0.5 - c, static_cast<double>(fi) + 0.5 - f) <= r &&
            negro(ci, fi))
          return true;
    return false;
  };
  const auto recorrido = Filas(carpeta_ / "trayectoria.csv");
  ASSERT_FALSE(recorrido.empty());
  // Within a pixel of the body's edge a pixel may be touched without contact.
  for (const auto& p : recorrido)
    EXPECT_FALSE(tocaObstaculo(p[1], p[2], robot::kRadio - kMmPorPixel)) << p[1] << ", " << p[2];
  const auto spline = Filas(carpeta_ / "spline.csv");
  ASSERT_GE(spline.size(), 2u);
  for (const auto& s : spline) EXPECT_FALSE(tocaObstaculo(s[3], s[4], robot::kRadio)) << s[3] << ", " << s[4];
}

TEST_F(WholeRoad, LeavesEveryOutputAndEachOneDecodes) {
  imaging::Imagen mapa;
  std::string error;
  EXPECT_TRUE(imaging::CargarBmp((carpeta_ / "mapa.bmp").string(), &mapa, &error)) << error;
  EXPECT_EQ(mapa.ancho, 400);
  EXPECT_EQ(mapa.alto, 300);
  for (const char* png : {"1-roadmap.png", "2-route.png", "3-final.png", "routes.png"})
    EXPECT_TRUE(PngLegible(carpeta_ / png)) << png;
  int32_t ancho = 0, alto = 0;
  EXPECT_TRUE(PngLegible(carpeta_ / "vista.png", &ancho, &alto));
  EXPECT_EQ(ancho, 400);
  EXPECT_EQ(alto, 300);
  EXPECT_TRUE(PngLegible(carpeta_ / "camara.png", &ancho, &alto));
  EXPECT_EQ(ancho, imaging::kAnchoSintetico);
  EXPECT_EQ(alto, imaging::kAltoSintetico);
  // Two moves of the six recorded on the way, and the end.
  for (const char* tif : {"mio00.tif", "mio01.tif", "mio02.tif"}) {
    const imaging::Imagen grabada = fixture::LeerTiff((carpeta_ / tif).string());
    EXPECT_EQ(grabada.ancho, 400) << tif;
    EXPECT_EQ(grabada.alto, 300) << tif;
  }

  const auto ruta = Filas(carpeta_ / "ruta.csv");
  ASSERT_GE(ruta.size(), 2u);
  EXPECT_EQ(ruta.front()[0], 1);  // start node first, goal node last
  EXPECT_EQ(ruta.back()[0], 2);
  const auto spline = Filas(carpeta_ / "spline.csv");
  ASSERT_GE(spline.size(), 2u);
  EXPECT_EQ(spline.front()[1], ruta.front()[1]);
  EXPECT_EQ(spline.front()[2], ruta.front()[2]);
  EXPECT_TRUE(Leer(carpeta_ / "relevo.log").starts_with("listening"));
}

// The legend's strokes: twelve pixels of a route's colour, two rows high, white above and below.
TEST_F(WholeRoad, RoutesPictureCarriesALegendOfItsColours) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&png, (carpeta_ / "routes.png").c_str()));
  png.format = PNG_FORMAT_RGB;
  std::vector<png_byte> p(PNG_IMAGE_SIZE(png));
  ASSERT_TRUE(png_image_finish_read(&png, nullptr, p.data(), 0, nullptr));
  const int ancho = static_cast<int>(png.width), alto = static_cast<int>(png.height);
  auto es = [&](int x, int y, int r, int g, int b) {
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(ancho) + static_cast<size_t>(x)) * 3;
    return p[i] == r && p[i + 1] == g && p[i + 2] == b;
  };
  auto trazo = [&](int r, int g, int b) {
    for (int y = 1; y + 2 < alto; ++y)
      for (int x = 0; x + 12 <= ancho; ++x) {
        bool si = true;
        for (int k = 0; k < 12 && si; ++k)
          si = es(x + k, y, r, g, b) && es(x + k, y + 1, r, g, b) && es(x + k, y - 1, 255, 255, 255) &&
               es(x + k, y + 2, 255, 255, 255);
        if (si) return true;
      }
    return false;
  };
  EXPECT_TRUE(trazo(0, 60, 255)) << "shortest route";
  EXPECT_TRUE(trazo(220, 0, 0)) << "start and goal";
  EXPECT_FALSE(trazo(255, 140, 0)) << "the published search found no route here";
}

// The relay's own log: the last position query it answered reads the last position it was sent.
TEST_F(WholeRoad, LeavesTheHeadAtItsLastCommandedPosition) {
  const std::string registro = Leer(carpeta_ / "relevo.log");
  const std::regex orden(R"(pan property 1 := (-?\d+))"), lectura(R"(pan property 1 = (-?\d+))");
  std::string ordenada, leida;
  for (auto i = std::sregex_iterator(registro.begin(), registro.end(), orden); i != std::sregex_iterator();
       ++i)
    ordenada = (*i)[1];
  for (auto i = std::sregex_iterator(registro.begin(), registro.end(), lectura); i != std::sregex_iterator();
       ++i)
    leida = (*i)[1];
  ASSERT_FALSE(ordenada.empty()) << "the head was never turned";
  EXPECT_EQ(leida, ordenada);
}

TEST_F(WholeRoad, LeavesNoRelayProgramRunning) {
  std::smatch m;
  ASSERT_TRUE(std::regex_search(ejecucion_.salida, m, std::regex(R"(relay program (\d+) on)")))
      << ejecucion_.salida;
  const pid_t pid = std::stoi(m[1]);
  EXPECT_EQ(kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

// Nothing in the world that the map lacks: no echo marks the map and the run plans once.
TEST_F(WholeRoad, PlansOnceWhenTheWorldIsTheMap) {
  ASSERT_EQ(ejecucion_.estado, 0) << ejecucion_.salida;
  EXPECT_TRUE(Filas(carpeta_ / "replans.csv").empty());
  EXPECT_NE(ejecucion_.salida.find("replans: 0; sonar marks: 0 echoes marked"), std::string::npos)
      << ejecucion_.salida;
  EXPECT_NE(ejecucion_.salida.find("drive: 6 of 6 moves arrived"), std::string::npos) << ejecucion_.salida;
}

// Objects in the simulated world that the map, the planner and the view do not know: the robot hears
// them with its sonar, marks them on its copy of the map and plans around them.
class OffTheMap : public testing::Test {
 protected:
  void SetUp() override {
    carpeta_ = fs::path(CARPETA_PRUEBAS) / ("fuera_" + std::to_string(getpid()));
    fs::remove_all(carpeta_);
    fs::create_directories(carpeta_);
  }
  void TearDown() override { fs::remove_all(carpeta_); }
  Ejecucion Oficina(const std::string& obstaculos, const std::string& salida) {
    return Correr({"--salida", (carpeta_ / salida).string(), "--escala-tiempo", "0", "--obstaculos",
                   std::string(RUTA_MAPAS) + "/oficina/" + obstaculos, "--sin-camara", "--sin-pantilt"});
  }
  // The rows of replans.csv as text fields.
  static std::vector<std::vector<std::string>> Replans(const fs::path& carpeta) {
    std::ifstream f(carpeta / "replans.csv");
    std::string linea;
    std::vector<std::vector<std::string>> filas;
    std::getline(f, linea);
    while (std::getline(f, linea)) {
      std::vector<std::string> fila;
      std::stringstream s(linea);
      for (std::string campo; std::getline(s, campo, ',');) fila.push_back(campo);
      filas.push_back(fila);
    }
    return filas;
  }
  static int Pixeles(const fs::path& png, int r, int g, int b) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, png.c_str())) return -1;
    img.format = PNG_FORMAT_RGB;
    std::vector<png_byte> p(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, p.data(), 0, nullptr)) return -1;
    int n = 0;
    for (size_t i = 0; i + 2 < p.size(); i += 3) n += p[i] == r && p[i + 1] == g && p[i + 2] == b;
    return n;
  }
  fs::path carpeta_;
};

TEST_F(OffTheMap, ABoxInTheCorridorIsHeardAndDrivenAroundWithoutContact) {
  const Ejecucion e = Oficina("caja_en_pasillo.txt", "caja");
  ASSERT_EQ(e.estado, 0) << e.salida;
  EXPECT_NE(e.salida.find(", 0 contacts"), std::string::npos) << e.salida;
  const auto filas = Replans(carpeta_ / "caja");
  ASSERT_GE(filas.size(), 1U) << e.salida;
  for (const auto& f : filas) {
    ASSERT_EQ(f.size(), 11U);
    EXPECT_EQ(f[10], "route");
    // What called for each replan is a mark on the box (x 8200 to 8800, y up to 5875), or beside it.
    EXPECT_NEAR(std::stod(f[5]), 8500, 400) << f[4];
    EXPECT_LT(std::stod(f[6]), 6000) << f[4];
  }
  EXPECT_NE(e.salida.find("replans: " + std::to_string(filas.size()) + ";"), std::string::npos) << e.salida;
  // The box is in the world's picture only; the view shows the marks (orange) and the new splines
  // (magenta).
  imaging::Imagen mapa, mundo;
  std::string error;
  ASSERT_TRUE(imaging::CargarBmp((carpeta_ / "caja" / "mapa.bmp").string(), &mapa, &error));
  ASSERT_TRUE(imaging::CargarBmp((carpeta_ / "caja" / "mundo.bmp").string(), &mundo, &error));
  const size_t caja = (static_cast<size_t>(300 - 5475 / 40) * 400 + 8500 / 40) * 3;
  EXPECT_NE(mapa.rgb[caja], 0);
  EXPECT_EQ(mundo.rgb[caja], 0);
  EXPECT_GT(Pixeles(carpeta_ / "caja" / "vista.png", 255, 130, 0), 0);
  EXPECT_GT(Pixeles(carpeta_ / "caja" / "vista.png", 200, 0, 200), 0);
}

// Stepping, the clock waits at every cycle for the host's look: the same seed hears the same echoes
// at the same cycles and replans at the same moments, from the same poses, to the same routes.
TEST_F(OffTheMap, TheSameSeedReplansTheSame) {
  const Ejecucion a = Oficina("caja_en_pasillo.txt", "a"), b = Oficina("caja_en_pasillo.txt", "b");
  ASSERT_EQ(a.estado, 0) << a.salida;
  ASSERT_EQ(b.estado, 0) << b.salida;
  ASSERT_FALSE(Replans(carpeta_ / "a").empty());
  EXPECT_EQ(Leer(carpeta_ / "a" / "replans.csv"), Leer(carpeta_ / "b" / "replans.csv"));
  std::smatch ma, mb;
  const std::regex fin(R"(robot: at \(-?\d+, -?\d+\) mm heading -?\d+ deg)");
  ASSERT_TRUE(std::regex_search(a.salida, ma, fin));
  ASSERT_TRUE(std::regex_search(b.salida, mb, fin));
  EXPECT_EQ(ma[0], mb[0]);
}

TEST_F(OffTheMap, ABoxInTheGoalRoomsOnlyDoorEndsWithStatusFourAndWhereTheWayIsBlocked) {
  const Ejecucion e = Oficina("caja_cierra_paso.txt", "cerrada");
  ASSERT_EQ(e.estado, 4) << e.salida;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      e.salida, m, std::regex(R"(blocked: the way to the goal is blocked near \((\d+), (\d+)\) mm)")))
      << e.salida;
  // The door is at (12600, 7000).
  EXPECT_LT(std::hypot(std::stod(m[1]) - 12600, std::stod(m[2]) - 7000), 1000) << m[0];
  const auto filas = Replans(carpeta_ / "cerrada");
  ASSERT_FALSE(filas.empty());
  EXPECT_LE(filas.size(), 13U);  // at most the replans allowed, and the row that gave up
  EXPECT_NE(filas.back()[10], "route");
  EXPECT_NE(e.salida.find(", 0 contacts"), std::string::npos) << e.salida;
}

// Two rooms, one above the other, joined by two doors; the near one has a box across it.
TEST_F(OffTheMap, ABoxAcrossTheNearDoorSendsTheRobotThroughTheOtherOne) {
  const fs::path m = carpeta_ / "dos_puertas";
  fs::create_directories(m);
  std::ofstream(m / "suelo.dat") << "suelo\n001\n4\n200 200\n7800 200\n7800 4800\n200 4800\n";
  std::ofstream(m / "muro1200.dat") << "muro\n002\n4\n-600 -75\n600 -75\n600 75\n-600 75\n";
  std::ofstream(m / "muro2800.dat") << "muro\n002\n4\n-1400 -75\n1400 -75\n1400 75\n-1400 75\n";
  std::ofstream(m / "caja.dat") << "caja\n002\n4\n-300 -400\n300 -400\n300 400\n-300 400\n";
  // Doors from x 1400 to 2600 and from 5400 to 6600 in the wall at y 2500.
  std::ofstream(m / "plano.txt")
      << "4\nsuelo\nmuro1200\n800 2500 0\nmuro2800\n4000 2500 0\nmuro1200\n7200 2500 0\n"
         "2000 1200 0\n";
  std::ofstream(m / "caja.txt") << "1\ncaja\n2000 2500 90\n";
  const Ejecucion e =
      Correr({"--mapa", (m / "plano.txt").string(), "--tamano", "200x125", "--meta", "2000,3800", "--salida",
              (carpeta_ / "puertas").string(), "--escala-tiempo", "0", "--obstaculos",
              (m / "caja.txt").string(), "--sin-camara", "--sin-pantilt"});
  ASSERT_EQ(e.estado, 0) << e.salida;
  EXPECT_NE(e.salida.find(", 0 contacts"), std::string::npos) << e.salida;
  EXPECT_GE(Replans(carpeta_ / "puertas").size(), 1U);
  // Where the robot crossed the wall's line.
  bool porLaOtra = false;
  for (const auto& p : Filas(carpeta_ / "puertas" / "trayectoria.csv"))
    if (std::fabs(p[2] - 2500) < 100) {
      EXPECT_FALSE(p[1] > 1400 && p[1] < 2600) << p[1];
      porLaOtra = porLaOtra || (p[1] > 5400 && p[1] < 6600);
    }
  EXPECT_TRUE(porLaOtra);
}

// A short script for the scripted joystick: forward, a left turn, then two presses of fire, the
// second with the stick to the left (the head pans left).
TEST(ManualMode, TheScriptDrivesTheRobotAndEachPressOfFireRecordsTheView) {
  const fs::path carpeta = fs::path(CARPETA_PRUEBAS) / "manual";
  fs::remove_all(carpeta);
  fs::create_directories(carpeta);
  std::ofstream(carpeta / "guion.txt") << "10 arriba\n10 izquierda\n3 disparo\n2\n3 disparo izquierda\n";
  const Ejecucion e = Correr({"--salida", carpeta.string(), "--escala-tiempo", "0", "--camara", "sintetica",
                              "--manual", "--guion", (carpeta / "guion.txt").string()});
  ASSERT_EQ(e.estado, 0) << e.salida;
  const auto recorrido = Filas(carpeta / "trayectoria.csv");
  ASSERT_GE(recorrido.size(), 2u);
  // From (1500, 2000) facing left (heading 90): forward is towards smaller x, a left turn raises the
  // heading; fire stops the robot.
  const auto& fin = recorrido.back();
  EXPECT_LT(fin[1], 1500 - 200);
  EXPECT_NEAR(fin[2], 2000, 20);
  EXPECT_GT(fin[3], 90 + 10);
  EXPECT_LT(fin[3], 180);
  for (const char* tif : {"mio00.tif", "mio01.tif"})
    EXPECT_EQ(fixture::LeerTiff((carpeta / tif).string()).ancho, 400) << tif;
  EXPECT_FALSE(fs::exists(carpeta / "mio02.tif"));
  EXPECT_NE(Leer(carpeta / "relevo.log").find("pan property 2 := 500"), std::string::npos);
}

// The same road on grid maps: the bundled one the project wrote from the office's description
// file, and the same grid with its origin moved, driven with start and goal in that frame.
TEST(RejillaIncluida, IsTheOfficeWrittenByTrazeaRejilla) {
  const fs::path carpeta = fs::path(CARPETA_PRUEBAS) / ("rejilla_escrita_" + std::to_string(getpid()));
  fs::remove_all(carpeta);
  fs::create_directories(carpeta);
  const std::string programa = TRAZEA_REJILLA;
  const std::string orden = programa + " " + RUTA_MAPAS + "/oficina/oficina.txt " +
                            (carpeta / "oficina.yaml").string() + " > /dev/null";
  ASSERT_EQ(std::system(orden.c_str()), 0);
  EXPECT_EQ(Leer(carpeta / "oficina.yaml"), Leer(fs::path(RUTA_MAPAS) / "oficina-rejilla" / "oficina.yaml"));
  EXPECT_EQ(Leer(carpeta / "oficina.pgm"), Leer(fs::path(RUTA_MAPAS) / "oficina-rejilla" / "oficina.pgm"));
  fs::remove_all(carpeta);
}

struct CasoRejilla {
  const char* nombre;
  double origenX, origenY;  // mm, where the grid's bottom-left corner is put
};

class MapasRejilla : public testing::TestWithParam<CasoRejilla> {};

TEST_P(MapasRejilla, FromAYamlMapToTheGoalInTheMapsOwnFrame) {
  const CasoRejilla& c = GetParam();
  const fs::path carpeta = fs::path(CARPETA_PRUEBAS) / (std::string("rejilla_") + c.nombre);
  fs::remove_all(carpeta);
  fs::create_directories(carpeta);
  const fs::path yaml = carpeta / "oficina.yaml";
  std::ofstream(yaml) << "image: " << RUTA_MAPAS
                      << "/oficina-rejilla/oficina.pgm\nresolution: 0.04\norigin: [" << c.origenX / 1000
                      << ", " << c.origenY / 1000
                      << ", 0]\nnegate: 0\noccupied_thresh: 0.65\nfree_thresh: 0.196\n";
  const double inicioX = 1500 + c.origenX, inicioY = 2000 + c.origenY;
  const double metaX = kMetaX + c.origenX, metaY = kMetaY + c.origenY;
  const Ejecucion e =
      Correr({"--mapa", yaml.string(), "--salida", (carpeta / "salida").string(), "--escala-tiempo", "0",
              "--sin-pantilt", "--inicio", std::to_string(inicioX) + "," + std::to_string(inicioY) + ",90",
              "--meta", std::to_string(metaX) + "," + std::to_string(metaY)});
  ASSERT_EQ(e.estado, 0) << e.salida;
  const auto recorrido = Filas(carpeta / "salida" / "trayectoria.csv");
  ASSERT_GE(recorrido.size(), 2u);
  EXPECT_NEAR(recorrido.front()[1], inicioX, 1);
  EXPECT_NEAR(recorrido.front()[2], inicioY, 1);
  EXPECT_LE(std::hypot(recorrido.back()[1] - metaX, recorrido.back()[2] - metaY), kRadioExito);
  // The simulated world stands where the map does: no wall was touched on the way.
  EXPECT_NE(e.salida.find(", 0 contacts"), std::string::npos) << e.salida;
  fs::remove_all(carpeta);
}

INSTANTIATE_TEST_SUITE_P(Origenes, MapasRejilla,
                         testing::Values(CasoRejilla{"at_the_origin", 0, 0},
                                         CasoRejilla{"moved", -2000, 1000}),
                         [](const testing::TestParamInfo<CasoRejilla>& i) {
                           return std::string(i.param.nombre);
                         });

struct Fallo {
  const char* nombre;
  std::vector<std::string> argumentos;
  int estado;
  const char* linea;  // on the output
  rlim_t limite = 0;  // a full disk: the size files may grow to, over an earlier mapa.bmp that must stay
};

void PrintTo(const Fallo& f, std::ostream* os) {
  *os << f.nombre;
}

class FailureExits : public testing::TestWithParam<Fallo> {};

TEST_P(FailureExits, EndWithTheirOwnStatusAndOneLine) {
  const Fallo& f = GetParam();
  const fs::path carpeta = fs::path(CARPETA_PRUEBAS) / (std::string("fallo_") + f.nombre);
  fs::remove_all(carpeta);
  std::vector<std::string> argumentos = {"--salida", carpeta.string(), "--escala-tiempo", "0",
                                         "--sin-pantilt"};
  argumentos.insert(argumentos.end(), f.argumentos.begin(), f.argumentos.end());
  const std::string anterior = "an earlier map";
  std::optional<fixture::LimiteFichero> limite;
  if (f.limite != 0) {
    fs::create_directories(carpeta);
    std::ofstream(carpeta / "mapa.bmp") << anterior;
    limite.emplace(f.limite);
  }
  const Ejecucion e = Correr(argumentos);
  limite.reset();
  EXPECT_EQ(e.estado, f.estado) << e.salida;
  EXPECT_NE(e.salida.find(f.linea), std::string::npos) << e.salida;
  if (f.limite != 0) {
    EXPECT_EQ(Leer(carpeta / "mapa.bmp"), anterior);
    EXPECT_EQ(e.salida.find("saved as"), std::string::npos) << e.salida;
  }
}

const std::string kOficina = std::string(RUTA_MAPAS) + "/oficina/oficina.txt";

TEST(CommandLine, HelpAndVersionExitWithZeroOnTheStandardOutput) {
  const Ejecucion ayuda = Correr({"--help"});
  EXPECT_EQ(ayuda.estado, 0);
  EXPECT_NE(ayuda.salida.find("Exit status:"), std::string::npos) << ayuda.salida;
  const Ejecucion version = Correr({"--version"});
  EXPECT_EQ(version.estado, 0);
  EXPECT_EQ(version.salida, "trazea_demo " TRAZEA_VERSION "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, FailureExits,
    testing::Values(
        Fallo{.nombre = "option", .argumentos = {"--nodos", "muchos"}, .estado = 1, .linea = "--nodos takes"},
        Fallo{.nombre = "missing_map",
              .argumentos = {"--mapa", std::string(RUTA_MAPAS) + "/no_such_map.txt"},
              .estado = 2,
              .linea = "the map has no free space"},
        // A folder is no description: the map is all black, not all free.
        Fallo{.nombre = "folder_as_map",
              .argumentos = {"--mapa", std::string(RUTA_MAPAS), "--inicio", "1500,2000,90"},
              .estado = 2,
              .linea = "the map has no free space"},
        Fallo{.nombre = "full_disk",
              .argumentos = {"--mapa", std::string(RUTA_MAPAS) + "/oficina/oficina.txt"},
              .estado = 1,
              .linea = "map: saving the map as ",
              .limite = 64 * 1024},
        Fallo{.nombre = "start_outside",
              .argumentos = {"--mapa", kOficina, "--inicio", "-500,2000,0"},
              .estado = 3,
              .linea = "start (-500, 2000) mm is outside the map or on an obstacle"},
        // The meeting table stands at (13300, 9300).
        Fallo{.nombre = "goal_on_obstacle",
              .argumentos = {"--mapa", kOficina, "--meta", "13300,9300"},
              .estado = 3,
              .linea = "goal (13300, 9300) mm is outside the map or on an obstacle"},
        // At a radius of 700 mm the robot is wider than the office's 1.2 m doors. The time cap is
        // far off, so the node cap ends it on a machine however slow or busy.
        Fallo{.nombre = "no_route",
              .argumentos = {"--mapa", kOficina, "--radio", "700", "--presupuesto", "1500,60000"},
              .estado = 4,
              .linea = "no route: start and goal not joined after 1500 nodes and "},
        Fallo{.nombre = "no_published_route",
              .argumentos = {"--mapa", kOficina, "--busqueda", "publicada", "--nodos", "50"},
              .estado = 4,
              .linea = "no route: the published depth-first search found no route within its limits"},
        Fallo{.nombre = "bad_script",
              .argumentos = {"--manual", "--guion", std::string(RUTA_MAPAS) + "/oficina/oficina.txt"},
              .estado = 1,
              .linea = "a step begins with a tick count"},
        Fallo{.nombre = "grid_without_scale",
              .argumentos = {"--mapa", std::string(RUTA_MAPAS) + "/oficina-rejilla/oficina.pgm"},
              .estado = 1,
              .linea = "has no YAML beside it to give its scale: pass --escala"},
        Fallo{.nombre = "bad_grid",
              .argumentos = {"--mapa", std::string(RUTA_MAPAS) + "/oficina-rejilla/falta.yaml"},
              .estado = 2,
              .linea = "oficina-rejilla/falta.yaml: no such file"},
        Fallo{.nombre = "goal_not_reached",
              .argumentos = {"--mapa", kOficina, "--radio-exito", "1"},
              .estado = 5,
              .linea = "goal not reached"}),
    [](const testing::TestParamInfo<Fallo>& i) { return std::string(i.param.nombre); });

}  // namespace
