// Example host: plans a route on a map image with the planner and drives the simulated robot.
//
//   trazea_demo [map.bmp] [output folder] [--busqueda corta|publicada]
//
// Builds a roadmap from a start in the lower-left room to a goal in the upper-right room and runs
// both searches on it: the shortest route (RutaMasCorta) and the published depth-first search
// (backtracking). It shapes one of them (the shortest by default, the published one with
// `--busqueda publicada`): corner cutting, the turns, and the spline (SplinesLibre, which keeps the
// curve clear of the map; Splines with the published search). It prints what each step produced
// and writes the debug window's canvas and a picture of both routes as PNG files. Then it drives
// the simulated robot through the control library (ConexionConRobot, SeguirSpline polled with
// ThreadState, GetRobotPosition), in a world made of the same map, along straight moves between
// spline samples chosen so that each move's chord keeps clear. Exit status 0 when every move ended
// within its arrival radius without touching an obstacle.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <imaging/imaging.h>
#include <robot/robot.h>  // the simulator's own calls only: world, stepping, clock, contacts
#include <rovimo/rovimo.h>
#include <trazea/trazea.h>

namespace {

using trazea::Arreglo2D;
using trazea::Matriu;

struct Parametros {
  double mmPorPixel = 40.0;   // map scale
  double radioRobot = 400.0;  // mm, the planner's corridor; the simulated body is robot::kRadio
  int16_t nodos = 200;
  int16_t distanciaMax = 3000;  // mm
  int16_t distanciaMin = 0;
  int16_t vecinos = 2;                 // a new node stops after vecinos + 1 edges
  int16_t gradoMax = 4;                // an earlier node takes edges while its degree is below this
  double inicioX = 40, inicioY = 260;  // map pixels
  double destinoX = 360, destinoY = 40;
  int32_t llegadaPaso = 150;  // mm: a move on the way has arrived this near its goal
  int32_t llegadaFinal = 60;  // mm: the last one
  bool publicada = false;     // shape the published search's route instead of the shortest
};

void Dimensionar(Matriu& m, int32_t filas, int32_t columnas) {
  m.mat.Dimensionar(0, filas, 0, columnas);
}

void ImprimirRuta(const char* titulo, Matriu& cami, Matriu& v7) {
  std::printf("%s:", titulo);
  for (int32_t j = 0; j <= cami.mat.Superior(1); ++j) {
    const int16_t n = cami.mat(2, j);
    if (n == 0 && j > 0) break;
    std::printf(" %d(%d,%d)", n, v7.mat(n, 0), v7.mat(n, 1));
  }
  std::printf("\n");
}

// ---- Planning ------------------------------------------------------------------------------------

struct Plan {
  Matriu v7, tree7, dist7;
  Matriu corta, publicada;  // route matrices of the two searches
  float longitudCorta = 0, longitudPublicada = 0;
  Arreglo2D<double> muestras;
  int16_t ultima = -1;  // last valid sample
};

struct Mapa {
  std::string fichero;
  int32_t ancho = 0, alto = 0;
  int32_t app = 0, sys = 0;
};

// Both searches on one roadmap. RutaMasCorta leaves the adjacency's search column as it found it,
// so backtracking may follow it on the same matrices.
bool Buscar(trazea::Velmor& planificador, Plan& plan) {
  int32_t meta = 2, inicio = 1, limIter = 20000000, limTiempo = 5000;
  double limCaminos = 200;
  trazea::Variante corta, publicada;
  const bool hayCorta =
      planificador.RutaMasCorta(meta, inicio, plan.corta, plan.tree7, plan.dist7, plan.v7, corta) != 0;
  const bool hayPublicada =
      planificador.backtracking(meta, inicio, plan.publicada, plan.tree7, plan.dist7, plan.v7, publicada,
                                limCaminos, limIter, limTiempo) != 0;
  if (!hayCorta || !hayPublicada) return false;
  plan.longitudCorta = static_cast<float>(trazea::ValorNumerico(corta));
  plan.longitudPublicada = static_cast<float>(trazea::ValorNumerico(publicada));
  std::printf("shortest route: %d nodes, length %.1f pixels\n", plan.corta.n2,
              static_cast<double>(plan.longitudCorta));
  ImprimirRuta("  nodes", plan.corta, plan.v7);
  std::printf("published search's route: %d nodes, length %.1f pixels\n", plan.publicada.n2,
              static_cast<double>(plan.longitudPublicada));
  ImprimirRuta("  nodes", plan.publicada, plan.v7);
  return true;
}

// Roadmap, both searches, and the shaping of the chosen route. False when there is no plan.
bool Planificar(trazea::Velmor& planificador, const Mapa& mapa, const Parametros& p,
                const std::filesystem::path& salida, Plan& plan) {
  const int16_t vmax = p.nodos;
  const int32_t columnas = std::max<int32_t>(p.gradoMax, p.vecinos + 1) + 1 + 2;
  Dimensionar(plan.v7, vmax + 1, 2);
  Dimensionar(plan.tree7, vmax + 1, columnas);
  Dimensionar(plan.dist7, vmax, vmax);
  Dimensionar(plan.corta, 2, vmax + 1);
  Dimensionar(plan.publicada, 2, vmax + 1);

  std::string fichero = mapa.fichero;
  double escala = 1.0 / p.mmPorPixel;  // pixels per mm
  int16_t ample = static_cast<int16_t>(mapa.ancho), alt = static_cast<int16_t>(mapa.alto);
  float rad = static_cast<float>(p.radioRobot);
  bool replanif = false, visualizar = true;
  trazea::Zona zona;
  int32_t app = mapa.app, sys = mapa.sys;
  int16_t nodos = p.nodos, dmax = p.distanciaMax, dmin = p.distanciaMin, vecinos = p.vecinos,
          grado = p.gradoMax;
  double ix = p.inicioX, iy = p.inicioY, dx = p.destinoX, dy = p.destinoY;
  planificador.RoadMap(fichero, plan.v7, plan.tree7, plan.dist7, escala, ample, alt, rad, nodos, dmax, dmin,
                       vecinos, grado, ix, iy, dx, dy, app, sys, replanif, zona, visualizar);
  int32_t aristas = 0;
  for (int32_t i = 1; i <= vmax; ++i) aristas += plan.tree7.mat(i, 1);
  std::printf("roadmap: %d nodes, %d edges\n", vmax, aristas / 2);
  trazea::GuardarLienzoPng((salida / "1-roadmap.png").string());

  if (!Buscar(planificador, plan)) {
    std::printf("no route between start and goal\n");
    return false;
  }
  trazea::GuardarLienzoPng((salida / "2-route.png").string());

  Matriu& cami = p.publicada ? plan.publicada : plan.corta;
  std::printf("shaping the %s\n", p.publicada ? "published search's route" : "shortest route");
  double radio = p.radioRobot;
  Matriu resultado;
  planificador.smooth(cami, plan.v7, resultado, escala, radio);
  std::printf("after corner cutting: %d nodes\n", cami.n2);
  ImprimirRuta("  nodes", cami, plan.v7);

  planificador.RadiGir(cami, plan.v7);
  if (p.publicada) {
    plan.ultima = planificador.Splines(cami, plan.v7, plan.muestras);
  } else {
    plan.ultima = planificador.SplinesLibre(cami, plan.v7, plan.muestras, fichero, app, sys, radio, escala);
    if (plan.ultima < 0) {
      std::printf("spline: a leg of the route is blocked at %.0f mm\n", p.radioRobot);
      return false;
    }
  }
  std::printf("spline: %d samples, from (%.1f, %.1f) to (%.1f, %.1f) pixels\n", plan.ultima + 1,
              plan.muestras(0, 0), plan.muestras(0, 1), plan.muestras(plan.ultima, 0),
              plan.muestras(plan.ultima, 1));
  trazea::GuardarLienzoPng((salida / "3-final.png").string());
  return true;
}

// The map with both searches' routes drawn on it: the published one in orange, the shortest in
// blue, start and goal in red.
void DibujarRutas(const Mapa& mapa, const Plan& plan, const std::string& fichero) {
  imaging::Imagen img;
  std::string error;
  if (!imaging::CargarBmp(mapa.fichero, &img, &error)) return;
  auto pintar = [&](int64_t x, int64_t y, unsigned char r, unsigned char g, unsigned char b) {
    if (x < 0 || y < 0 || x >= img.ancho || y >= img.alto) return;
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(img.ancho) + static_cast<size_t>(x)) * 3;
    img.rgb[i] = static_cast<char>(r);
    img.rgb[i + 1] = static_cast<char>(g);
    img.rgb[i + 2] = static_cast<char>(b);
  };
  auto ruta = [&](const Matriu& cami, unsigned char r, unsigned char g, unsigned char b) {
    for (int32_t j = 0; cami.mat(2, j + 1) != 0; ++j) {
      const int16_t a = cami.mat(2, j), c = cami.mat(2, j + 1);
      const double ax = plan.v7.mat(a, 0), ay = plan.v7.mat(a, 1);
      const double cx = plan.v7.mat(c, 0), cy = plan.v7.mat(c, 1);
      const int pasos = static_cast<int>(std::ceil(std::max(std::fabs(cx - ax), std::fabs(cy - ay)))) + 1;
      for (int k = 0; k <= pasos; ++k) {
        const double t = static_cast<double>(k) / pasos;
        const auto x = static_cast<int64_t>(std::lround(ax + t * (cx - ax)));
        const auto y = static_cast<int64_t>(std::lround(ay + t * (cy - ay)));
        for (int64_t e = 0; e < 4; ++e) pintar(x + (e & 1), y + (e >> 1), r, g, b);  // two pixels wide
      }
    }
  };
  ruta(plan.publicada, 255, 140, 0);
  ruta(plan.corta, 0, 60, 255);
  for (const int16_t n : {int16_t{1}, int16_t{2}}) {
    for (int64_t dy = -3; dy <= 3; ++dy)
      for (int64_t dx = -3; dx <= 3; ++dx)
        if (dx * dx + dy * dy <= 9) pintar(plan.v7.mat(n, 0) + dx, plan.v7.mat(n, 1) + dy, 220, 0, 0);
  }
  imaging::GuardarPng(fichero, img);
}

// The goals of the moves: from each goal, the farthest later sample whose chord passes the segment
// test at `radio`, the body radius widened by how far from a goal a move may end; at least the
// next sample. Sample indices, the last sample last.
std::vector<int> ElegirMetas(trazea::Velmor& planificador, const Mapa& mapa, const Plan& plan, double radio,
                             double escala) {
  std::string fichero = mapa.fichero;
  int32_t app = mapa.app, sys = mapa.sys;
  planificador.CargarMapaRecta(fichero, app, sys);
  std::vector<int> metas;
  for (int desde = 0; desde < plan.ultima;) {
    int hasta = desde + 1;
    for (int s = plan.ultima; s > desde + 1; --s) {
      double ax = plan.muestras(desde, 0), ay = plan.muestras(desde, 1);
      double bx = plan.muestras(s, 0), by = plan.muestras(s, 1);
      bool obstaculo = false, replan = false;
      double iraux = 0, jraux = 0;
      planificador.Recta(ax, ay, bx, by, radio, obstaculo, replan, iraux, jraux, escala);
      if (!obstaculo) {
        hasta = s;
        break;
      }
    }
    metas.push_back(hasta);
    desde = hasta;
  }
  planificador.DesalocatarMIL();
  return metas;
}

// ---- Driving -------------------------------------------------------------------------------------

// World frame (the control library's): millimetres, origin at the image's bottom-left corner, y up.
struct PuntoMundo {
  double x, y;
};
PuntoMundo PixelAMundo(double px, double py, int32_t alto, double mmPorPixel) {
  return {(px + 0.5) * mmPorPixel, (alto - py - 0.5) * mmPorPixel};
}

struct Pose {
  double x, y, rumbo;
};
Pose PosicionRobot() {
  Pose r{};
  GetRobotPosition(&r.x, &r.y, &r.rumbo);
  return r;
}

// One move through the control library: SeguirSpline starts it on a thread of its own, and the
// host polls ThreadState until it ends. In stepping mode that thread's own pauses move the
// simulated clock, so the run takes the same simulated course however fast the host polls.
void IrA(PuntoMundo meta, int32_t velocidad, int32_t radioLlegada, int32_t giro) {
  SeguirSpline(static_cast<int>(std::lround(meta.x)), static_cast<int>(std::lround(meta.y)), 0, velocidad,
               radioLlegada, 0, giro);
  while (ThreadState() != 1) std::this_thread::sleep_for(std::chrono::microseconds(200));
}

struct Recorrido {
  int movimientos = 0, llegadas = 0, contactos = 0;
};

// Sends the robot to each goal in turn, from the first sample; a move has arrived when it ends
// within its arrival radius. The simulator tallies the times the body touched an obstacle. False
// when the simulated robot cannot be started.
bool Conducir(const Mapa& mapa, const Parametros& p, const Plan& plan, const std::vector<int>& metas,
              Recorrido& r) {
  simModoPasos(1);
  if (!simFijarMundo(mapa.fichero.c_str(), p.mmPorPixel)) return false;
  const Arreglo2D<double>& m = plan.muestras;
  auto muestra = [&](int s) { return PixelAMundo(m(s, 0), m(s, 1), mapa.alto, p.mmPorPixel); };
  const PuntoMundo inicio = muestra(0), primera = muestra(metas.front());
  // Heading 0 points up the map; positive turns counter-clockwise.
  const double rumbo =
      std::atan2(-(primera.x - inicio.x), primera.y - inicio.y) * 180.0 / 3.14159265358979323846;
  if (ConexionConRobot(0, inicio.x, inicio.y, rumbo, nullptr) != 1) return false;
  for (const int s : metas) {
    const PuntoMundo meta = muestra(s);
    const int32_t radioLlegada = s == plan.ultima ? p.llegadaFinal : p.llegadaPaso;
    IrA(meta, 400, radioLlegada, 90);
    ++r.movimientos;
    const Pose ahora = PosicionRobot();
    const double queda = std::hypot(ahora.x - meta.x, ahora.y - meta.y);
    std::printf("move %d to sample %d: ended %.0f mm from it\n", r.movimientos, s, queda);
    if (queda <= radioLlegada) {
      ++r.llegadas;
    } else {
      // Stopped short, against an obstacle or out of time: back away before the next point.
      RetrocederRobot(200);
      simAvanzarCiclos(15);
      DetenerTraslacionRobot();
      simAvanzarCiclos(5);
    }
  }
  r.contactos = simContactos();
  const Pose fin = PosicionRobot();
  std::printf("robot: at (%.0f, %.0f) mm, heading %.0f deg after %.1f s of simulated time\n", fin.x, fin.y,
              fin.rumbo, static_cast<double>(simTiempoMs()) / 1000.0);
  const PuntoMundo meta = muestra(plan.ultima);
  std::printf("robot: %.0f mm from the goal\n", std::hypot(fin.x - meta.x, fin.y - meta.y));
  DesconexionRobot();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // keep our lines in order with the layers' messages
  Parametros p;
  std::vector<std::string> posicionales;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--busqueda") == 0 && i + 1 < argc) {
      const std::string b = argv[++i];
      if (b != "corta" && b != "publicada") {
        std::fprintf(stderr, "--busqueda takes corta or publicada, not %s\n", b.c_str());
        return 1;
      }
      p.publicada = b == "publicada";
    } else {
      posicionales.emplace_back(argv[i]);
    }
  }
  Mapa mapa;
  mapa.fichero = posicionales.size() > 0 ? posicionales[0] : "maps/planta.bmp";
  const std::filesystem::path salida = posicionales.size() > 1 ? posicionales[1] : "build/demo";
  std::filesystem::create_directories(salida);

  MIL_INT ancho = 0, alto = 0;
  if (MbufDiskInquire(mapa.fichero.c_str(), M_SIZE_X, &ancho) == 0 ||
      MbufDiskInquire(mapa.fichero.c_str(), M_SIZE_Y, &alto) == 0) {
    std::fprintf(stderr, "cannot read the map %s\n", mapa.fichero.c_str());
    return 1;
  }
  mapa.ancho = ancho;
  mapa.alto = alto;
  std::printf("map %s: %d x %d pixels\n", mapa.fichero.c_str(), ancho, alto);

  trazea::InstalarManejadorMensajes(
      [](const std::string& texto) { std::printf("planner says: %s\n", texto.c_str()); });
  trazea::FijarSemilla(20261224);  // the same roadmap on every run
  trazea::PermitirPantalla(std::getenv("DISPLAY") != nullptr);

  MIL_ID app = 0, sys = 0;
  MappAlloc(M_DEFAULT, &app);
  MsysAlloc("milvga.dll", M_DEFAULT, 0x80000, &sys);
  mapa.app = app;
  mapa.sys = sys;

  trazea::Velmor planificador;
  Plan plan;
  std::vector<int> metas;
  try {
    if (!Planificar(planificador, mapa, p, salida, plan)) return 2;
    DibujarRutas(mapa, plan, (salida / "routes.png").string());
    metas = ElegirMetas(planificador, mapa, plan, robot::kRadio + p.llegadaPaso, 1.0 / p.mmPorPixel);
  } catch (const trazea::Falla& f) {
    std::fprintf(stderr, "planner fault %d: %s\n", f.numero(), f.what());
    return 1;
  }
  std::printf("pictures written to %s\n", salida.string().c_str());
  std::printf("routes: shortest %.1f pixels, published search %.1f pixels; %zu moves planned\n",
              static_cast<double>(plan.longitudCorta), static_cast<double>(plan.longitudPublicada),
              metas.size());

  Recorrido r;
  if (!Conducir(mapa, p, plan, metas, r)) {
    std::fprintf(stderr, "the simulated robot could not be started\n");
    return 1;
  }
  MsysFree(sys);
  MappFree(app);
  std::printf("moves: %d of %d arrived, %d contacts\n", r.llegadas, r.movimientos, r.contactos);
  return r.llegadas == r.movimientos && r.contactos == 0 ? 0 : 3;
}
