// Example host: plans a route on a map image with the planner and shows every step of it.
//
//   trazea_demo [map.bmp] [output folder]
//
// Builds a roadmap from a start in the lower-left room to a goal in the upper-right room, searches
// it, cuts corners, draws the turns and fits the spline, printing what each step produced and
// writing the debug window's canvas as PNG pictures (roadmap, route, final drawing). Then it
// drives the simulated robot, in a world made of the same map, from spline point to spline point.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <imaging/imaging.h>
#include <robot/robot.h>
#include <trazea/trazea.h>

namespace {

using trazea::Matriu;

struct Parametros {
  double mmPorPixel = 40.0;  // map scale
  double radioRobot = 400.0;  // mm; the simulated robot is a 250 mm disc
  int16_t nodos = 200;
  int16_t distanciaMax = 3000;  // mm
  int16_t distanciaMin = 0;
  int16_t vecinos = 2;    // a new node stops after vecinos + 1 edges
  int16_t gradoMax = 4;   // an earlier node takes edges while its degree is below this
  double inicioX = 40, inicioY = 260;   // map pixels
  double destinoX = 360, destinoY = 40;
};

void Dimensionar(Matriu& m, int32_t filas, int32_t columnas) { m.mat.Dimensionar(0, filas, 0, columnas); }

void ImprimirRuta(const char* titulo, Matriu& cami, Matriu& v7) {
  std::printf("%s:", titulo);
  for (int32_t j = 0; j <= cami.mat.Superior(1); ++j) {
    const int16_t n = cami.mat(2, j);
    if (n == 0 && j > 0) break;
    std::printf(" %d(%d,%d)", n, v7.mat(n, 0), v7.mat(n, 1));
  }
  std::printf("\n");
}

// World frame: millimetres, origin at the image's bottom-left corner, y up. The robot library's
// frame is that turned by 90 degrees: x = world Y, y = -world X.
void PixelARobot(double px, double py, int32_t alto, double mmPorPixel, float& x, float& y) {
  const double mundoX = (px + 0.5) * mmPorPixel;
  const double mundoY = (alto - py - 0.5) * mmPorPixel;
  x = static_cast<float>(mundoY);
  y = static_cast<float>(-mundoX);
}

// The record is written by the cycle thread word by word; read it the same way.
float Leer(const float& campo) { return std::atomic_ref<const float>(campo).load(); }

// Sends the robot to every `paso`-th sample and to the last one; returns the number of moves that
// arrived.
int Conducir(const std::string& mapa, const Parametros& p, int32_t alto, const trazea::Arreglo2D<double>& muestras,
             int ultima, int paso) {
  simModoPasos(1);
  if (!simFijarMundo(mapa.c_str(), p.mmPorPixel)) return -1;
  sfStartup(0, 0, 1);
  if (!sfConnectToRobot(6, R"(\\.\mailslot\saphira_slot)")) return -1;
  sfRunEvaluator();
  sfRobotComInt(4, 1);
  float x, y;
  PixelARobot(muestras(0, 0), muestras(0, 1), alto, p.mmPorPixel, x, y);
  const double dx = muestras(paso, 0) - muestras(0, 0), dy = muestras(paso, 1) - muestras(0, 1);
  // Heading 0 points up the map; positive turns counter-clockwise.
  const double rumbo = std::atan2(-dx, -dy) * 180.0 / 3.14159265358979323846;
  sfMoveRobot(x, y, static_cast<float>(rumbo));
  int llegadas = 0, movimientos = 0;
  for (int s = paso; ; s = std::min(s + paso, ultima)) {
    PixelARobot(muestras(s, 0), muestras(s, 1), alto, p.mmPorPixel, x, y);
    PuntoGlobal* punto = sfCreateGlobalPoint(x, y, 0.0f);
    sfSetGlobalCoords(punto);
    sfAddPointCheck(punto);
    const int radioLlegada = s == ultima ? 60 : 150;
    const int proceso = sfStartBehavior(sfAttendAtPos, "Ir a punto", 0, 1, 0, 400, radioLlegada, punto, 0, 90);
    while (!sfFinished(proceso)) sfPause(100);
    const int estado = sfGetProcessState(proceso);
    sfRemPoint(punto);
    ++movimientos;
    if (estado == 3) {
      ++llegadas;
    } else if (std::atomic_ref<const int32_t>(sfRobot.contacto).load() != 0) {
      // Stuck against an obstacle the spline grazes: back away before heading for the next point.
      sfSetVelocity(-200);
      sfPause(1500);
      sfSetVelocity(0);
      sfPause(500);
    }
    if (s == ultima) break;
  }
  std::printf("robot: %d of %d moves arrived in %.1f s of simulated time; at (%.0f, %.0f) mm, heading %.0f deg\n",
              llegadas, movimientos, static_cast<double>(simTiempoMs()) / 1000.0, Leer(sfRobot.x), Leer(sfRobot.y), Leer(sfRobot.th));
  PixelARobot(muestras(ultima, 0), muestras(ultima, 1), alto, p.mmPorPixel, x, y);
  std::printf("robot: %.0f mm from the goal\n", std::hypot(Leer(sfRobot.x) - x, Leer(sfRobot.y) - y));
  sfDisconnectFromRobot();
  return llegadas;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // keep our lines in order with the layers' messages
  const std::string mapa = argc > 1 ? argv[1] : "maps/planta.bmp";
  const std::filesystem::path salida = argc > 2 ? argv[2] : "build/demo";
  std::filesystem::create_directories(salida);

  MIL_INT ancho = 0, alto = 0;
  if (MbufDiskInquire(mapa.c_str(), M_SIZE_X, &ancho) == 0 || MbufDiskInquire(mapa.c_str(), M_SIZE_Y, &alto) == 0) {
    std::fprintf(stderr, "cannot read the map %s\n", mapa.c_str());
    return 1;
  }
  std::printf("map %s: %d x %d pixels\n", mapa.c_str(), ancho, alto);

  Parametros p;
  trazea::InstalarManejadorMensajes([](const std::string& texto) { std::printf("planner says: %s\n", texto.c_str()); });
  trazea::FijarSemilla(20261224);  // the same roadmap on every run
  trazea::PermitirPantalla(std::getenv("DISPLAY") != nullptr);

  MIL_ID app = 0, sys = 0;
  MappAlloc(M_DEFAULT, &app);
  MsysAlloc("milvga.dll", M_DEFAULT, 0x80000, &sys);

  trazea::Velmor planificador;
  Matriu v7, tree7, dist7, cami;
  const int16_t vmax = p.nodos;
  const int32_t columnas = std::max<int32_t>(p.gradoMax, p.vecinos + 1) + 1 + 2;
  Dimensionar(v7, vmax + 1, 2);
  Dimensionar(tree7, vmax + 1, columnas);
  Dimensionar(dist7, vmax, vmax);
  Dimensionar(cami, 2, vmax + 1);

  std::string fichero = mapa;
  double escala = 1.0 / p.mmPorPixel;  // pixels per mm
  int16_t ample = static_cast<int16_t>(ancho), alt = static_cast<int16_t>(alto);
  float rad = static_cast<float>(p.radioRobot);
  bool replanif = false, visualizar = true;
  trazea::Zona zona;
  int32_t appId = app, sysId = sys;
  try {
    planificador.RoadMap(fichero, v7, tree7, dist7, escala, ample, alt, rad, p.nodos, p.distanciaMax,
                         p.distanciaMin, p.vecinos, p.gradoMax, p.inicioX, p.inicioY, p.destinoX, p.destinoY, appId,
                         sysId, replanif, zona, visualizar);
    int32_t aristas = 0;
    for (int32_t i = 1; i <= vmax; ++i) aristas += tree7.mat(i, 1);
    std::printf("roadmap: %d nodes, %d edges\n", vmax, aristas / 2);
    trazea::GuardarLienzoPng((salida / "1-roadmap.png").string());

    int32_t meta = 2, inicio = 1, limIter = 20000000, limTiempo = 5000;
    double limCaminos = 200;
    trazea::Variante minlong;
    const int16_t hay = planificador.backtracking(meta, inicio, cami, tree7, dist7, v7, minlong, limCaminos, limIter,
                                                  limTiempo);
    if (!hay) {
      std::printf("no route between start and goal\n");
      return 2;
    }
    std::printf("best route: %d nodes, length %.1f pixels\n", cami.n2, trazea::ValorNumerico(minlong));
    ImprimirRuta("  nodes", cami, v7);
    trazea::GuardarLienzoPng((salida / "2-route.png").string());

    double radio = p.radioRobot;
    Matriu resultado;
    planificador.smooth(cami, v7, resultado, escala, radio);
    std::printf("after corner cutting: %d nodes\n", cami.n2);
    ImprimirRuta("  nodes", cami, v7);

    planificador.RadiGir(cami, v7);
    trazea::Arreglo2D<double> muestras;
    const int16_t ultima = planificador.Splines(cami, v7, muestras);
    std::printf("spline: %d samples, from (%.1f, %.1f) to (%.1f, %.1f) pixels\n", ultima + 1, muestras(0, 0),
                muestras(0, 1), muestras(ultima, 0), muestras(ultima, 1));
    const auto final_png = salida / "3-final.png";
    trazea::GuardarLienzoPng(final_png.string());
    std::printf("pictures written to %s\n", salida.string().c_str());
    if (Conducir(mapa, p, alto, muestras, ultima, 5) < 0) {
      std::fprintf(stderr, "the simulated robot could not be started\n");
      return 1;
    }
  } catch (const trazea::Falla& f) {
    std::fprintf(stderr, "planner fault %d: %s\n", f.numero(), f.what());
    return 1;
  }
  MsysFree(sys);
  MappFree(app);
  return 0;
}
