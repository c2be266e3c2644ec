#include "host/opciones.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace anfitrion {

namespace {

bool Numero(const std::string& texto, double& v) {
  if (texto.empty()) return false;
  char* fin = nullptr;
  errno = 0;
  v = std::strtod(texto.c_str(), &fin);
  return errno == 0 && *fin == '\0' && std::isfinite(v);
}

bool Entero(const std::string& texto, int64_t minimo, int64_t maximo, int64_t& v) {
  if (texto.empty()) return false;
  char* fin = nullptr;
  errno = 0;
  const long long n = std::strtoll(texto.c_str(), &fin, 10);
  if (errno != 0 || *fin != '\0' || n < minimo || n > maximo) return false;
  v = n;
  return true;
}

// "a,b" or "a,b,c" of numbers.
bool Lista(const std::string& texto, size_t cuantos, std::vector<double>& v) {
  v.clear();
  size_t desde = 0;
  for (;;) {
    const size_t coma = texto.find(',', desde);
    double n = 0;
    if (!Numero(texto.substr(desde, coma == std::string::npos ? std::string::npos : coma - desde), n))
      return false;
    v.push_back(n);
    if (coma == std::string::npos) break;
    desde = coma + 1;
  }
  return v.size() == cuantos;
}

}  // namespace

bool Analizar(int argc, char** argv, Opciones& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto valor = [&](std::string& v) {
      if (i + 1 >= argc) {
        error = a + " needs a value";
        return false;
      }
      v = argv[++i];
      return true;
    };
    auto malo = [&](const std::string& v, const char* que) {
      error = a + " takes " + que + ", not \"" + v + "\"";
      return false;
    };
    auto entero = [&](int32_t& destino, int64_t minimo, int64_t maximo, const char* que) {
      std::string v;
      int64_t n = 0;
      if (!valor(v)) return false;
      if (!Entero(v, minimo, maximo, n)) return malo(v, que);
      destino = static_cast<int32_t>(n);
      return true;
    };
    auto positivo = [&](double& destino, const char* que) {
      std::string v;
      double n = 0;
      if (!valor(v)) return false;
      if (!Numero(v, n) || n <= 0) return malo(v, que);
      destino = n;
      return true;
    };
    std::string v;
    std::vector<double> l;
    bool bien = true;
    if (a == "--help" || a == "-h") {
      o.ayuda = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--mapa") {
      bien = valor(o.descripcion);
    } else if (a == "--prefijo") {
      bien = valor(o.prefijo);
    } else if (a == "--tamano") {
      if (!valor(v)) return false;
      const size_t x = v.find('x');
      int64_t an = 0, al = 0;
      if (x == std::string::npos || !Entero(v.substr(0, x), 1, 20000, an) ||
          !Entero(v.substr(x + 1), 1, 20000, al))
        return malo(v, "WIDTHxHEIGHT in pixels");
      o.ancho = static_cast<int32_t>(an);
      o.alto = static_cast<int32_t>(al);
    } else if (a == "--escala") {
      bien = positivo(o.mmPorPixel, "a positive number of mm per pixel");
      o.escalaDada = true;
    } else if (a == "--inicio") {
      if (!valor(v)) return false;
      if (!Lista(v, 3, l)) return malo(v, "X,Y,HEADING (mm, mm, degrees)");
      o.inicio = PoseMundo{l[0], l[1], l[2]};
    } else if (a == "--meta") {
      if (!valor(v)) return false;
      if (!Lista(v, 2, l)) return malo(v, "X,Y (mm)");
      o.metaX = l[0];
      o.metaY = l[1];
    } else if (a == "--radio") {
      bien = positivo(o.radio, "a positive radius in mm");
    } else if (a == "--radio-exito") {
      bien = positivo(o.radioExito, "a positive radius in mm");
    } else if (a == "--nodos") {
      bien = entero(o.nodos, 0, 30000, "a node count from 0 to 30000");
    } else if (a == "--distancia") {
      if (!valor(v)) return false;
      if (!Lista(v, 2, l) || l[0] < 0 || l[1] <= l[0] || l[1] > 32767) return malo(v, "MIN,MAX in mm");
      o.distanciaMin = static_cast<int32_t>(l[0]);
      o.distanciaMax = static_cast<int32_t>(l[1]);
    } else if (a == "--vecinos") {
      bien = entero(o.vecinos, 0, 100, "a count from 0 to 100");
    } else if (a == "--grado") {
      bien = entero(o.gradoMax, 1, 100, "a count from 1 to 100");
    } else if (a == "--fases") {
      bien = entero(o.fases, 1, 2, "1 or 2");
    } else if (a == "--semilla") {
      if (!valor(v)) return false;
      int64_t n = 0;
      if (!Entero(v, 0, std::numeric_limits<int64_t>::max(), n)) return malo(v, "a whole number");
      o.semilla = static_cast<uint64_t>(n);
    } else if (a == "--limites") {
      if (!valor(v)) return false;
      if (!Lista(v, 3, l) || l[0] < 1 || l[1] < 1 || l[1] > 2147483647 || l[2] < 0 || l[2] > 2147483647)
        return malo(v, "ROUTES,ITERATIONS,MILLISECONDS");
      o.limiteRutas = l[0];
      o.limiteIteraciones = static_cast<int32_t>(l[1]);
      o.limiteTiempoMs = static_cast<int32_t>(l[2]);
    } else if (a == "--presupuesto") {
      if (!valor(v)) return false;
      if (!Lista(v, 2, l) || l[0] < 2 || l[0] > 32766 || l[1] < 0 || l[1] > 2147483647 ||
          l[0] != std::floor(l[0]) || l[1] != std::floor(l[1]))
        return malo(v, "NODES,MILLISECONDS");
      o.presupuestoNodos = static_cast<int32_t>(l[0]);
      o.presupuestoMs = static_cast<int32_t>(l[1]);
    } else if (a == "--busqueda") {
      if (!valor(v)) return false;
      if (v != "corta" && v != "publicada") return malo(v, "corta or publicada");
      o.publicada = v == "publicada";
    } else if (a == "--salida") {
      bien = valor(o.salida);
    } else if (a == "--escala-tiempo") {
      if (!valor(v)) return false;
      double n = 0;
      if (!Numero(v, n) || n < 0 || (n > 0 && n < 0.001)) return malo(v, "0 (stepping) or at least 0.001");
      o.escalaTiempo = n;
    } else if (a == "--manual") {
      o.manual = true;
    } else if (a == "--guion") {
      bien = valor(o.guion);
    } else if (a == "--visualizar") {
      o.visualizar = true;
    } else if (a == "--sin-pantilt") {
      o.pantilt = false;
    } else if (a == "--sin-camara") {
      o.camara = false;
    } else if (a == "--camara") {
      bien = valor(o.camaraDispositivo);
    } else if (a == "--relevo") {
      bien = valor(o.relevo);
    } else if (a == "--grabar-cada") {
      bien = entero(o.grabarCada, 1, 1000, "a count of moves from 1 to 1000");
    } else if (a == "--parar-en") {
      if (!valor(v)) return false;
      o.pararEn.clear();
      for (size_t desde = 0;;) {
        const size_t coma = v.find(',', desde);
        int64_t n = 0;
        if (!Entero(v.substr(desde, coma == std::string::npos ? std::string::npos : coma - desde), 1,
                    std::numeric_limits<int32_t>::max(), n))
          return malo(v, "step numbers from 1, comma-separated");
        o.pararEn.push_back(static_cast<int32_t>(n));
        if (coma == std::string::npos) break;
        desde = coma + 1;
      }
    } else if (a == "--obstaculos") {
      bien = valor(o.obstaculos);
    } else if (a == "--alcance-fiable") {
      bien = positivo(o.alcanceFiable, "a positive range in mm");
    } else if (a == "--replanes") {
      bien = entero(o.replanesMax, 0, 1000, "a count from 0 to 1000");
    } else {
      error = "unknown option " + a + " (--help lists them)";
      return false;
    }
    if (!bien) return false;
  }
  if (!o.guion.empty() && !o.manual) {
    error = "--guion goes with --manual";
    return false;
  }
  return true;
}

const char* TextoAyuda() {
  return R"(trazea_demo: the whole system from one command. Opens a map from its description file in the
map view, saves it, plans on the saved image from the start pose to the goal (roadmap, search,
corner cutting, turns, spline), traces the spline on the map and drives the simulated robot along
it through the control library, with the camera head kept turned to the goal.

  --mapa FILE          map description file, or a grid map: a YAML beside its PGM or PNG, or a
                       bare PGM or PNG (with --escala)  (the bundled maps/oficina/oficina.txt)
  --prefijo DIR        folder of its object files         (the description file's folder)
  --tamano WxH         map size in pixels                 (400x300; a grid map's own)
  --escala MM          map scale, mm per pixel            (40; a YAML's own resolution)
  --inicio X,Y,H       start pose, mm and degrees         (the description file's pose; on a grid
                       map, which has none, 1500,2000,90: the bundled office's)
  --meta X,Y           goal, world mm                     (14600,10800)
  --radio MM           robot radius the planner keeps clear (400)
  --radio-exito MM     how near the goal the drive must end (60)
  --nodos N            roadmap nodes                      (400)
  --distancia MIN,MAX  edge window, mm                    (0,3000)
  --vecinos N          edges a new node makes, less one   (3)
  --grado N            degree an earlier node may reach   (6)
  --fases 1|2          one phase (RoadMap's rule, grown until start and goal are joined) or
                       two (RoadMap2: place all nodes, then connect; not grown) (1)
  --semilla N          random seed of the roadmap         (20261224)
  --presupuesto N,MS   what the grown roadmap may spend: nodes in all, milliseconds (3000,200)
  --limites R,I,MS     published search: routes, iterations, milliseconds (200,20000000,5000)
  --busqueda corta|publicada
                       the shortest route on the roadmap grown until start and goal are joined,
                       shaped with the clear spline (corta), or RoadMap as published, its
                       depth-first search and Splines (publicada) (corta)
  --salida DIR         output folder                      (build/demo)
  --escala-tiempo X    simulated time per real time; 0 steps the simulator as fast as it goes
                       (4 with a display, 0 without)
  --manual             after the plan is shown, drive by hand: arrows or joystick move the
                       robot, with fire (joystick button or space bar) held they move the head,
                       each press of fire records the view; closing the window ends it
  --guion FILE         with --manual: the scripted joystick instead of the devices; one line
                       per step: TICKS (cycles of 100 ms) then any of arriba abajo izquierda
                       derecha disparo; the run ends with the script
  --visualizar         show the planner's own window
  --sin-pantilt        no camera head: no relay program is started
  --sin-camara         no camera
  --camara DEVICE      a Video4Linux2 device, or sintetica for synthetic frames
                       (the first camera found, else synthetic frames)
  --relevo PROGRAM     the pan-tilt relay program (the one installed or built with this host)
  --grabar-cada N      moves between recordings of the map view (3)
  --parar-en N,M...    at these steps of the view (from 1; stepping, one a cycle of 100 ms),
                       write the map view as it shows to vista-N.png, say so and wait for a
                       line on standard input (Enter), so that the window can be looked at
  --obstaculos FILE    objects in the description file's format (object files beside it,
                       each with its pose) put into the simulated world only: the map, the
                       planner and the view do not know them; the sonar finds them (none)
  --alcance-fiable MM  sonar range trusted: nearer echoes that the map does not explain
                       are marked on the planning map, farther ones are ignored (3000)
  --replanes N         replans before the drive ends as blocked (12)
  --help               this text
  --version            the program's version

Windows: with a display (DISPLAY set) the map view and the camera show live in windows of their
own, side by side; without one, or with one that cannot be opened (one line says so), nothing
is shown and the run is the same.

Output folder: mapa.bmp (the saved map), 1-roadmap.png, 2-route.png, 3-final.png (the planner's
canvas), routes.png (the route searched, with a legend), ruta.csv, spline.csv,
trayectoria.csv (each step's simulated time with the pose of that time, and the head's pan),
entrada.csv (with --manual: each cycle's flags of both polls), vista.png (the final map view:
sonar marks orange, replanned splines magenta), replans.csv (each replan: when, where, why, what
came of it), mapa-marcas.bmp (the planning map with the marks, at the last replan), mundo.bmp
(with --obstaculos: the simulated world), camara.png (the last camera frame), mio00.tif ... (the
recordings, made from inside the folder; those of an earlier run are removed first), relevo.log.

Exit status:
  0  the robot reached the goal
  1  bad options, an output that cannot be written, or a planner fault
  2  the map cannot be read (missing or broken description file: no free space; a grid map
     that does not read: its line names the file and what is wrong)
  3  start or goal outside the map or on an obstacle
  4  no route between start and goal (the line gives the reason), or the marks
     of what the sonar heard cut the goal off (the line says where)
  5  the goal was not reached
)";
}

}  // namespace anfitrion
