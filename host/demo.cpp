// Example host: the whole system from one command. It opens a map from its description file in
// the map view, saves it, plans on the saved image with the planner, traces the spline on the
// map and drives the simulated robot along it through the control library, while the map view,
// the camera head and the camera follow. `trazea_demo --help` lists the options and exit statuses.
//
// Everything the control library offers goes through <rovimo/rovimo.h>; of the stand-ins only
// their own set-up calls are used (the simulated world and time scale, the camera source) and the
// imaging layer's picture writers.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "host/guion.h"
#include "host/instalacion.h"
#include "host/marcas.h"
#include "host/obstaculos.h"
#include "host/opciones.h"
#include "host/plan.h"
#include "host/relevo.h"
#include "host/replanificar.h"
#include "host/ventanas.h"
#include <imaging/imaging.h>
#include <input/input.h>  // the input source only: devices or the script
#include <robot/robot.h>  // the simulator's own calls only: world, time, contacts
#include <rovimo/rovimo.h>
#include <trazea/trazea.h>

namespace fs = std::filesystem;

namespace anfitrion {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kPasosPorGrado = 20;       // the head's position unit is 0.05 degrees
constexpr int kLimitePan = 3000;         // ±150 degrees
constexpr int16_t kVelocidadPan = 1000;  // steps per second
// Stepping, the relay's unit runs this many times faster than real time: a head move in simulated
// time then costs a tenth of its length in real time, and the head runs ahead of the simulated
// clock by at most ten times the host's own delays between two looks.
constexpr double kEscalaRelevoPasos = 10;
// How long a look waits, in real time, for the head to be where the simulated clock says it is:
// past that, a unit that lags is shown where it is, and no later look waits for it.
constexpr auto kEsperaCabezaMaxima = std::chrono::seconds(1);
constexpr int kEscuchasPorCiclo = 4;  // looks at the sonar per cycle while a move runs, paced

double Normalizar(double grados) {
  grados = std::fmod(grados, 360.0);
  if (grados > 180) grados -= 360;
  if (grados <= -180) grados += 360;
  return grados;
}

// A buffer of the imaging layer as a PNG, through its pixel view.
bool GuardarBufferPng(MIL_ID buffer, const std::string& fichero) {
  imaging::Vista v;
  if (!imaging::VistaDe(buffer, &v)) return false;
  imaging::Imagen img;
  img.ancho = v.ancho;
  img.alto = v.alto;
  img.rgb.resize(static_cast<size_t>(v.ancho) * static_cast<size_t>(v.alto) * 3);
  size_t i = 0;
  for (int32_t y = 0; y < v.alto; ++y)
    for (int32_t x = 0; x < v.ancho; ++x)
      for (int b = 0; b < 3; ++b)
        img.rgb[i++] =
            static_cast<char>(v.banda[b][static_cast<size_t>(y) * static_cast<size_t>(v.paso) + x]);
  return imaging::GuardarPng(fichero, img);
}

struct Pose {
  double x = 0, y = 0, rumbo = 0;
};

// How a move ended: at its goal, short of it (and backed away), or stopped by a new mark of what
// the sonar heard on the chord ahead.
enum class FinMovimiento { Llego, Corto, Marca };

class Anfitrion {
 public:
  explicit Anfitrion(Opciones o) : o_(std::move(o)) {}
  ~Anfitrion() { Cerrar(); }

  int Correr();

 private:
  bool Preparar();
  int AbrirMapa();
  int ComprobarPosiciones(double& ix, double& iy, double& mx, double& my);
  void ConectarCabeza();
  void ConectarCamara();
  void EscribirCsv();
  void TrazarSpline();
  int PrepararMundo();
  int Conducir();
  FinMovimiento IrA(int muestra, int32_t radioLlegada);
  bool Replanear(const char* porque, const Pose& r);
  void Esperar(int ciclos);
  Pose Paso();
  void Oir();
  int64_t LeerPose(Pose& r);
  void SeguirCabeza(int64_t ms);
  void Parar();
  void Grabar();
  void OrientarCabeza(const Pose& r, int64_t ms);
  int Manual();
  void Mandar(const EstadoEntrada& e, const EstadoEntrada& antes);
  void EsperarCabeza();
  void Resumen(const Pose& fin);
  void Cerrar();

  Opciones o_;
  fs::path salida_;
  std::string descripcion_, prefijo_, relevo_;
  bool rejilla_ = false;  // --mapa names a grid map (YAML, PGM or PNG), not a description file
  std::unique_ptr<Ventanas> ventanas_;
  bool ventanaMapa_ = false;
  bool ventanaCerrada_ = false;
  bool pasos_ = true;  // the simulator runs in stepping mode
  double escalaTiempo_ = 0;

  int32_t app_ = 0, sys_ = 0;
  int32_t display_ = 0, buffer_ = 0;
  bool mapaAbierto_ = false;
  Pose inicio_;

  bool conectado_ = false;
  ProgramaRelevo programaRelevo_;
  bool cabeza_ = false;
  int panOrdenado_ = 0;  // the last position sent to the head
  int panLeido_ = 0;
  // The last move sent: from where the head was, at which simulated time (ms).
  int panDesde_ = 0;
  int64_t giroDesdeMs_ = 0;
  bool cabezaRezagada_ = false;  // a look waited in vain: the unit is not followed any more

  bool camara_ = false;
  int32_t camSys_ = 0, camDisp_ = 0, camBuf_ = 0, camDig_ = 0;

  MapaGuardado mapa_;
  trazea::Velmor planificador_;
  Plan plan_;
  std::string mensajePlanificador_;
  std::vector<int> metas_;
  double metaX_ = 0, metaY_ = 0;  // world mm

  // What the sonar heard, and the replans around it (the default planning only).
  bool replanificable_ = false;
  std::unique_ptr<CapaMarcas> marcas_;
  LectorEcos ecos_;
  Superposicion superpuesta_;
  std::ofstream replans_;
  int replanes_ = 0;
  bool hayBloqueo_ = false;
  bool recienPlaneado_ = false;
  int64_t cambiosAlPlanear_ = 0;  // marks made and cleared when the plan driven was made
  int64_t CambiosMarcas() const { return marcas_ ? marcas_->EcosMarcados() + marcas_->Borradas() : 0; }
  bool apartado_ = false;  // the new plan's first move takes the robot out of a mark's reach
  PuntoMm bloqueo_;        // the mark that called for the last replan

  std::vector<PasoGuion> guion_;
  std::ofstream trayectoria_, entrada_;
  int pasosVista_ = 0;  // looks of the view so far
  int movimientos_ = 0, llegadas_ = 0, grabaciones_ = 0;
  bool cerrado_ = false;
};

bool Anfitrion::Preparar() {
  std::error_code e;
  salida_ = fs::absolute(o_.salida, e);
  if (!e) fs::create_directories(salida_, e);
  if (e) {
    std::fprintf(stderr, "cannot make the output folder %s: %s\n", o_.salida.c_str(), e.message().c_str());
    return false;
  }
  descripcion_ = o_.descripcion.empty() ? MapaIncluido() : fs::absolute(o_.descripcion).string();
  rejilla_ = imaging::EsNombreRejilla(descripcion_);
  prefijo_ = o_.prefijo.empty() ? fs::path(descripcion_).parent_path().string() + "/"
                                : fs::absolute(o_.prefijo).string();
  if (!o_.prefijo.empty() && !prefijo_.ends_with('/')) prefijo_ += '/';
  if (!o_.obstaculos.empty()) o_.obstaculos = fs::absolute(o_.obstaculos).string();
  relevo_ = o_.relevo.empty() ? RelevoIncluido() : fs::absolute(o_.relevo).string();
  // Recordings take the first free number in the current folder: work inside the output folder,
  // without the recordings of an earlier run.
  for (const auto& f : fs::directory_iterator(salida_, e)) {
    const std::string n = f.path().filename().string();
    if (n.starts_with("mio") && n.ends_with(".tif")) fs::remove(f.path(), e);
  }
  fs::current_path(salida_, e);
  if (e) {
    std::fprintf(stderr, "cannot work in %s: %s\n", salida_.string().c_str(), e.message().c_str());
    return false;
  }
  trayectoria_.open(salida_ / "trayectoria.csv");
  if (!trayectoria_) {
    std::fprintf(stderr, "cannot write %s\n", (salida_ / "trayectoria.csv").string().c_str());
    return false;
  }
  trayectoria_ << "time_ms,x_mm,y_mm,heading_deg,pan_deg\n";
  replans_.open(salida_ / "replans.csv");
  replans_ << "replan,ms,x_mm,y_mm,reason,mark_x_mm,mark_y_mm,marks,nodes,route_mm,result\n";

  if (!o_.guion.empty()) {
    std::string error;
    if (!LeerGuion(fs::absolute(o_.guion).string(), guion_, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return false;
    }
  }
  trazea::InstalarManejadorMensajes([this](const std::string& texto) {
    std::printf("planner says: %s\n", texto.c_str());
    mensajePlanificador_ = texto;
  });
  trazea::FijarSemilla(o_.semilla);
  // Room in the builders' lists for every edge the roadmap can make (each node's turn makes at most
  // vecinos + 1) and every candidate, instead of the default 1001 rows.
  trazea::FijarCapacidadListas(std::max(1001, (o_.nodos + 2) * (std::max(o_.vecinos, o_.gradoMax) + 1) + 1));
  ventanas_ = CrearVentanas();
  trazea::PermitirPantalla(o_.visualizar);

  // A pace a person can follow when there is a window to watch; as fast as it goes without.
  escalaTiempo_ = o_.escalaTiempo.value_or(0);
  pasos_ = escalaTiempo_ == 0;
  return true;
}

// Opens the map in the map view (in a window when there is a display) and saves it as the image
// that the planner and the simulated world read.
int Anfitrion::AbrirMapa() {
  InicializarSystemaMIL(&app_, &sys_);
  if (rejilla_) {
    // Its size first, for the window; a map that cannot be read says why in one line.
    std::string extension = fs::path(descripcion_).extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool conYaml = extension == ".yaml" || extension == ".yml";
    if (!conYaml && !o_.escalaDada) {
      std::fprintf(stderr, "map: %s has no YAML beside it to give its scale: pass --escala\n",
                   descripcion_.c_str());
      return kArgumentos;
    }
    imaging::MapaRejilla g;
    std::string error;
    if (!imaging::CargarMapaRejilla(descripcion_, o_.mmPorPixel, imaging::Desconocido::Obstaculo, &g,
                                    &error)) {
      std::fprintf(stderr, "map: %s\n", error.c_str());
      return kMapaIlegible;
    }
    o_.ancho = g.imagen.ancho;
    o_.alto = g.imagen.alto;
  }
  void* ventana = ventanas_->Abrir("Rovimo: map view", o_.ancho, o_.alto);
  ventanaMapa_ = ventana != nullptr;
  if (ventana != nullptr && !o_.escalaTiempo) {
    escalaTiempo_ = 4;
    pasos_ = false;
  }
  int alto = o_.alto, ancho = o_.ancho;
  double x = 0, y = 0, rumbo = 0;
  if (rejilla_) {
    // A grid has no start pose: the office's, which the default goal goes with.
    x = 1500, y = 2000, rumbo = 90;
#ifdef _WIN32
    // Rovimo.dll exports the 58 alone, without the grid map extension.
    std::fprintf(stderr, "map: %s: grid maps are opened by the Linux build only\n", descripcion_.c_str());
    return kMapaIlegible;
#else
    if (AbrirMapaImagen(ventana, descripcion_.c_str(), o_.mmPorPixel, sys_, &alto, &ancho, &o_.mmPorPixel,
                        &display_, &buffer_) != 1)
      return kMapaIlegible;
#endif
  } else {
    AbrirMapaMIL(ventana, descripcion_.c_str(), prefijo_.c_str(), &alto, &ancho, o_.mmPorPixel, &x, &y,
                 &rumbo, sys_, &display_, &buffer_);
  }
  mapaAbierto_ = true;
  inicio_ = o_.inicio ? Pose{o_.inicio->x, o_.inicio->y, o_.inicio->rumbo} : Pose{x, y, rumbo};
  mapa_ = {(salida_ / "mapa.bmp").string(), o_.ancho, o_.alto, app_, sys_};
  // SalvarMapaMIL reports nothing: the map goes under a name that holds nothing, so that a file
  // there afterwards says it was written whole, and only then takes the map's own name (an
  // earlier map stays when the save fails).
  const fs::path nuevo = mapa_.fichero + ".nuevo";
  std::error_code e;
  fs::remove(nuevo, e);
  if (!e) SalvarMapaMIL(nuevo.string().c_str());
  if (e || !fs::is_regular_file(nuevo, e) || (fs::rename(nuevo, mapa_.fichero, e), e)) {
    std::fprintf(stderr, "map: saving the map as %s failed\n", mapa_.fichero.c_str());
    return kArgumentos;
  }
  std::printf("map %s: %d x %d pixels at %g mm, saved as %s\n", descripcion_.c_str(), o_.ancho, o_.alto,
              o_.mmPorPixel, mapa_.fichero.c_str());

  imaging::Imagen img;
  std::string error;
  if (!imaging::CargarBmp(mapa_.fichero, &img, &error)) {
    std::fprintf(stderr, "cannot read the saved map %s: %s\n", mapa_.fichero.c_str(), error.c_str());
    return kArgumentos;
  }
  if (img.rgb.find_first_not_of('\0') == std::string::npos) {
    std::fprintf(stderr, "map: %s cannot be read: the map has no free space\n", descripcion_.c_str());
    return kMapaIlegible;
  }
  return kHecho;
}

// Start and goal as map pixels; each must be a free pixel of the saved map.
int Anfitrion::ComprobarPosiciones(double& ix, double& iy, double& mx, double& my) {
  imaging::Imagen img;
  std::string error;
  imaging::CargarBmp(mapa_.fichero, &img, &error);
  auto libre = [&](double c, double f) {
    if (!(c >= 0 && f >= 0 && c < img.ancho && f < img.alto)) return false;
    const size_t i = (static_cast<size_t>(f) * static_cast<size_t>(img.ancho) + static_cast<size_t>(c)) * 3;
    return img.rgb[i] != 0 || img.rgb[i + 1] != 0 || img.rgb[i + 2] != 0;
  };
  TransfMundoDispositivo(inicio_.x, inicio_.y, &ix, &iy);
  TransfMundoDispositivo(metaX_, metaY_, &mx, &my);
  std::printf(
      "start (%.0f, %.0f) mm heading %.0f deg = pixel (%.0f, %.0f); goal (%.0f, %.0f) mm = pixel "
      "(%.0f, %.0f)\n",
      inicio_.x, inicio_.y, inicio_.rumbo, ix, iy, metaX_, metaY_, mx, my);
  if (!libre(ix, iy)) {
    std::fprintf(stderr, "start (%.0f, %.0f) mm is outside the map or on an obstacle\n", inicio_.x,
                 inicio_.y);
    return kPosicionMala;
  }
  if (!libre(mx, my)) {
    std::fprintf(stderr, "goal (%.0f, %.0f) mm is outside the map or on an obstacle\n", metaX_, metaY_);
    return kPosicionMala;
  }
  return kHecho;
}

// The relay program as a child on an address of its own; no program or no link: the run goes on
// without the head.
void Anfitrion::ConectarCabeza() {
  if (!o_.pantilt) return;
  std::string error;
  // Paced, the unit keeps the simulator's time scale; stepping, it runs fast and each look waits
  // for it (SeguirCabeza).
  const double escala = pasos_ ? kEscalaRelevoPasos : escalaTiempo_;
  if (!programaRelevo_.Arrancar(relevo_, (salida_ / "relevo.log").string(), escala, error)) {
    std::printf("camera head: %s; going on without it\n", error.c_str());
    return;
  }
  if (ConectarPAN_TILT(programaRelevo_.Direccion().c_str()) != 1) {
    std::printf("camera head: no link to the relay at %s; going on without it\n",
                programaRelevo_.Direccion().c_str());
    programaRelevo_.Parar();
    return;
  }
  cabeza_ = true;
  panLeido_ = PosicionPAN();
  panOrdenado_ = panDesde_ = panLeido_;
  std::printf("camera head: relay program %d on %s, pan at %d steps\n", programaRelevo_.Pid(),
              programaRelevo_.Direccion().c_str(), panLeido_);
}

void Anfitrion::ConectarCamara() {
  if (!o_.camara) return;
  if (o_.camaraDispositivo.empty()) {
    imaging::ElegirCamara(imaging::Camara::Automatica);
  } else if (o_.camaraDispositivo == "sintetica") {
    imaging::ElegirCamara(imaging::Camara::Sintetica);
  } else {
    imaging::ElegirCamara(imaging::Camara::Dispositivo, o_.camaraDispositivo);
  }
  void* ventana =
      ventanas_->Abrir("Rovimo: camera", imaging::kAnchoSintetico / 2, imaging::kAltoSintetico / 2);
  ConectarCamaraMIL(ventana, &camSys_, &camDisp_, &camBuf_, &camDig_, 0, 0);
  camara_ = true;
  CaptarImagenCamaraMIL(camDig_, camBuf_);
}

// Route nodes and spline samples, in map pixels and world mm.
void Anfitrion::EscribirCsv() {
  std::ofstream ruta(salida_ / "ruta.csv");
  ruta << "node,column,row,x_mm,y_mm\n";
  trazea::Matriu& cami = plan_.Elegida();
  for (int32_t j = 0; j <= cami.mat.Superior(1); ++j) {
    const int16_t n = cami.mat(2, j);
    if (n == 0 && j > 0) break;
    double x = 0, y = 0;
    TransfDispositivoMundo(plan_.v7.mat(n, 0) + 0.5, plan_.v7.mat(n, 1) + 0.5, &x, &y);
    ruta << n << ',' << plan_.v7.mat(n, 0) << ',' << plan_.v7.mat(n, 1) << ',' << x << ',' << y << '\n';
  }
  std::ofstream spline(salida_ / "spline.csv");
  spline << "sample,column,row,x_mm,y_mm\n";
  for (int s = 0; s <= plan_.ultima; ++s) {
    double x = 0, y = 0;
    TransfDispositivoMundo(plan_.muestras(s, 0) + 0.5, plan_.muestras(s, 1) + 0.5, &x, &y);
    spline << s << ',' << plan_.muestras(s, 0) << ',' << plan_.muestras(s, 1) << ',' << x << ',' << y << '\n';
  }
}

// Each sample stands for the centre of its pixel.
Pose MuestraAMundo(const Plan& plan, int s) {
  Pose p;
  TransfDispositivoMundo(plan.muestras(s, 0) + 0.5, plan.muestras(s, 1) + 0.5, &p.x, &p.y);
  return p;
}

// After the save: the pieces are black in the map view's base map, not in the planner's image.
void Anfitrion::TrazarSpline() {
  for (int s = 0; s < plan_.ultima; ++s) {
    const Pose a = MuestraAMundo(plan_, s), b = MuestraAMundo(plan_, s + 1);
    SplineTracer(a.x, a.y, b.x, b.y);
  }
}

// Lets `ciclos` cycles of the simulated robot pass, with the view following.
void Anfitrion::Esperar(int ciclos) {
  for (int i = 0; i < ciclos; ++i) {
    if (pasos_) {
      simAvanzarCiclos(1);
    } else {
      std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(100.0 / escalaTiempo_));
    }
    Paso();
  }
}

// Stepping, the unit's clock is not the simulator's: the look waits until the head has come as far
// as the last move sent would have brought it by simulated time `ms` (at kVelocidadPan, from where
// it was), so that it turns with the robot's clock and not with the real one.
void Anfitrion::SeguirCabeza(int64_t ms) {
  if (!cabeza_) return;
  panLeido_ = PosicionPAN();
  if (!pasos_ || o_.manual || cabezaRezagada_) return;
  const int recorrido = std::abs(panOrdenado_ - panDesde_);
  const int64_t debido =
      std::min<int64_t>(recorrido, (ms - giroDesdeMs_) * kVelocidadPan / 1000);  // steps by now
  const int sentido = panOrdenado_ >= panDesde_ ? 1 : -1;
  const auto limite = std::chrono::steady_clock::now() + kEsperaCabezaMaxima;
  while ((panLeido_ - panDesde_) * sentido < debido) {
    if (std::chrono::steady_clock::now() >= limite) {
      std::printf(
          "camera head: at %d steps, %d short of where it should be by now; not waited for any more\n",
          panLeido_, static_cast<int>(debido) - (panLeido_ - panDesde_) * sentido);
      cabezaRezagada_ = true;
      return;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    panLeido_ = PosicionPAN();
  }
}

void Anfitrion::OrientarCabeza(const Pose& r, int64_t ms) {
  if (!cabeza_ || o_.manual) return;  // manual: the person turns it
  const double haciaMeta = std::atan2(-(metaX_ - r.x), metaY_ - r.y) * 180.0 / kPi;
  const int quiero =
      std::clamp(static_cast<int>(std::lround(Normalizar(haciaMeta - r.rumbo) * kPasosPorGrado)), -kLimitePan,
                 kLimitePan);
  if (std::abs(quiero - panOrdenado_) >= kPasosPorGrado) {
    GirarPanHastaAnguloN(static_cast<int16_t>(quiero), kVelocidadPan);
    panDesde_ = panLeido_;
    giroDesdeMs_ = ms;
    panOrdenado_ = quiero;
  }
}

// One step of the view: the pose, the head, the map view with its sonar echoes, a trajectory dot
// and a camera frame.
Pose Anfitrion::Paso() {
  Pose r;
  const int64_t ms = LeerPose(r);
  SeguirCabeza(ms);
  OrientarCabeza(r, ms);
  const double pan = static_cast<double>(panLeido_) / kPasosPorGrado;
  ActualizarVista(r.x, r.y, r.rumbo, pan, 0);
  if (marcas_) {
    Oir();
    superpuesta_.Pintar(static_cast<uint32_t>(buffer_), *marcas_);
  }
  PintarPuntoTrayectoria(r.x, r.y);
  if (camara_) CaptarImagenCamaraMIL(camDig_, camBuf_);
  trayectoria_ << ms << ',' << r.x << ',' << r.y << ',' << r.rumbo << ',' << pan << '\n';
  if (!ventanas_->Bombear()) ventanaCerrada_ = true;
  ++pasosVista_;
  if (std::find(o_.pararEn.begin(), o_.pararEn.end(), pasosVista_) != o_.pararEn.end()) Parar();
  return r;
}

// The echoes new since the last look, onto the marks.
void Anfitrion::Oir() {
  if (marcas_)
    for (const Lectura& l : ecos_.Nuevas()) marcas_->Anotar(l);
}

// The pose with the simulated time it belongs to: read again when a cycle ran meanwhile.
int64_t Anfitrion::LeerPose(Pose& r) {
  for (;;) {
    const int64_t ms = simTiempoMs();
    GetRobotPosition(&r.x, &r.y, &r.rumbo);
    if (simTiempoMs() == ms) return ms;
  }
}

// The map view as it shows now, for whoever looks at the window at this step; nothing moves on
// until a line comes on standard input (or it ends).
void Anfitrion::Parar() {
  const std::string fichero = "vista-" + std::to_string(pasosVista_) + ".png";
  GuardarBufferPng(buffer_, (salida_ / fichero).string());
  std::printf("step %d: the map view is in %s; Enter goes on\n", pasosVista_, fichero.c_str());
  std::string linea;
  std::getline(std::cin, linea);
}

// The map view as it shows now, into the next free recording of the output folder.
void Anfitrion::Grabar() {
  GrabarBuffer();
  ++grabaciones_;
}

// One move: SeguirSpline starts it on a thread of its own, and the host follows it until
// ThreadState says it ended. In stepping mode that thread's own pauses move the simulated clock,
// so the robot takes the same course however often the host looks.
FinMovimiento Anfitrion::IrA(int muestra, int32_t radioLlegada) {
  // The last move goes to the goal as given, not to its pixel.
  const Pose meta = muestra == plan_.ultima ? Pose{metaX_, metaY_, 0} : MuestraAMundo(plan_, muestra);
  int64_t proximaVista = (simTiempoMs() / robot::kCicloMs + 1) * robot::kCicloMs;
  if (pasos_) simRetenerReloj(proximaVista);
  SeguirSpline(static_cast<int>(std::lround(meta.x)), static_cast<int>(std::lround(meta.y)), 0, 400,
               radioLlegada, 0, 90);
  // Paced, one look a cycle. Stepping, the clock is held at each cycle until the host has looked,
  // so it sees every pose however fast the spline thread's pauses run the robot.
  const auto periodo = std::chrono::duration<double, std::milli>(pasos_ ? 0.0 : 100.0 / escalaTiempo_);
  bool parada = false;
  // A new mark on the chord still ahead: the move stops here.
  auto oir = [&] {
    if (!replanificable_ || parada) return;
    Pose ahora;
    GetRobotPosition(&ahora.x, &ahora.y, &ahora.rumbo);
    Oir();
    const std::vector<Celda> nuevas = marcas_->TomarNuevas();
    Celda c;
    if (!nuevas.empty() &&
        marcas_->MarcaCerca({ahora.x, ahora.y}, {meta.x, meta.y}, robot::kRadio + o_.radioPaso, nuevas, &c)) {
      Behav_Kill("sfGotoPos");
      parada = true;
      hayBloqueo_ = true;
      bloqueo_ = marcas_->Centro(c);
    }
  };
  while (ThreadState() != 1) {
    if (pasos_) {
      // The wait is short so that the end of the move is seen soon. The sonar is heard before the
      // clock goes on, so that a stop lands on the cycle after the one that heard its mark.
      if (simEsperarReloj(proximaVista, 1) < proximaVista) continue;
      Paso();
      oir();
      proximaVista += robot::kCicloMs;
      simRetenerReloj(proximaVista);
    } else {
      Paso();
      oir();
      // Between two views the sonar is listened to a few times, so that no cycle's echoes pass
      // unheard while the view is drawn.
      for (int k = 0; k < kEscuchasPorCiclo && ThreadState() != 1; ++k) {
        std::this_thread::sleep_for(periodo / kEscuchasPorCiclo);
        oir();
      }
    }
  }
  if (pasos_) simRetenerReloj(-1);
  Paso();  // where the move ended
  ++movimientos_;
  Pose r;
  GetRobotPosition(&r.x, &r.y, &r.rumbo);
  const double queda = std::hypot(r.x - meta.x, r.y - meta.y);
  if (parada) {
    DetenerTraslacionRobot();
    DetenerGiroRobot();
    Esperar(10);  // to a stand before planning again
    std::printf(
        "move %d to sample %d: stopped %.0f mm from it, a mark at (%.0f, %.0f) mm on the chord ahead\n",
        movimientos_, muestra, queda, bloqueo_.x, bloqueo_.y);
    if (movimientos_ % o_.grabarCada == 0) Grabar();
    return FinMovimiento::Marca;
  }
  std::printf("move %d to sample %d: ended %.0f mm from it\n", movimientos_, muestra, queda);
  FinMovimiento fin = FinMovimiento::Llego;
  if (queda <= radioLlegada) {
    ++llegadas_;
  } else {
    fin = FinMovimiento::Corto;
    // Stopped short, against an obstacle or out of time: back away before the next point.
    RetrocederRobot(200);
    Esperar(15);
    DetenerTraslacionRobot();
    Esperar(5);
  }
  if (movimientos_ % o_.grabarCada == 0) Grabar();
  return fin;
}

// Before each move, a mark on the chord to its goal calls for a new plan; so do a move stopped by a
// new mark on its chord and a move that ended short. A new plan starts from the robot's pose and
// the drive goes on with its moves.
int Anfitrion::Conducir() {
  for (size_t k = 0; k < metas_.size();) {
    if (ventanaCerrada_) {
      std::printf("the window was closed: the drive stops\n");
      break;
    }
    const int s = metas_[k];
    const char* porque = nullptr;
    // The first move of a new plan was planned with every mark there is.
    if (replanificable_ && !recienPlaneado_) {
      Pose r;
      GetRobotPosition(&r.x, &r.y, &r.rumbo);
      const Pose meta = s == plan_.ultima ? Pose{metaX_, metaY_, 0} : MuestraAMundo(plan_, s);
      Celda c;
      if (marcas_->MarcaCerca({r.x, r.y}, {meta.x, meta.y}, robot::kRadio + o_.radioPaso, marcas_->Todas(),
                              &c)) {
        hayBloqueo_ = true;
        bloqueo_ = marcas_->Centro(c);
        porque = "mark on the chord before a move";
      }
    }
    if (porque == nullptr) {
      // The move out of a mark's reach goes all the way to the start of the new spline.
      const bool salida = apartado_ && k == 0;
      const FinMovimiento fin = IrA(s, s == plan_.ultima || salida ? static_cast<int32_t>(o_.radioExito)
                                                                   : static_cast<int32_t>(o_.radioPaso));
      if (!salida) recienPlaneado_ = false;
      apartado_ = false;
      // A short move calls for a new plan only when the marks changed since the last one: else the
      // same plan would come again.
      if (fin == FinMovimiento::Llego || !replanificable_ ||
          (fin == FinMovimiento::Corto && CambiosMarcas() == cambiosAlPlanear_)) {
        ++k;
        continue;
      }
      porque = fin == FinMovimiento::Marca ? "new mark on the chord ahead" : "short move, backed away";
    }
    Pose r;
    GetRobotPosition(&r.x, &r.y, &r.rumbo);
    if (!Replanear(porque, r)) {
      Paso();
      Grabar();
      Resumen(r);
      return kSinRuta;
    }
    k = 0;
    recienPlaneado_ = true;
    cambiosAlPlanear_ = CambiosMarcas();
  }
  Pose fin;
  GetRobotPosition(&fin.x, &fin.y, &fin.rumbo);
  Paso();
  Grabar();
  EsperarCabeza();
  Resumen(fin);
  const double queda = std::hypot(fin.x - metaX_, fin.y - metaY_);
  if (queda > o_.radioExito) {
    std::fprintf(stderr, "goal not reached: the robot ended %.0f mm from it (success radius %.0f mm)\n",
                 queda, o_.radioExito);
    return kMetaNoAlcanzada;
  }
  return kHecho;
}

// Stops, plans again from the robot's pose on the marked map (the roadmap reused), traces the new
// spline over the view; false, with a line saying where the way is blocked, when the marks cut the
// goal off or the replans run out.
bool Anfitrion::Replanear(const char* porque, const Pose& r) {
  const double mm = o_.mmPorPixel;
  if (!hayBloqueo_) {
    // A short move with no mark on its chord: the mark nearest to the robot, if any.
    double menor = 1e300;
    for (const Celda& c : marcas_->Todas()) {
      const PuntoMm p = marcas_->Centro(c);
      if (std::hypot(p.x - r.x, p.y - r.y) < menor) {
        menor = std::hypot(p.x - r.x, p.y - r.y);
        bloqueo_ = p;
      }
    }
    if (menor == 1e300) bloqueo_ = {r.x, r.y};
  }
  auto fila = [&](const char* resultado, double longitud) {
    // The cycle it began at: the spline thread's last pause may leave the clock a millisecond on.
    replans_ << replanes_ << ',' << simTiempoMs() / robot::kCicloMs * robot::kCicloMs << ','
             << std::lround(r.x) << ',' << std::lround(r.y) << ',' << porque << ',' << std::lround(bloqueo_.x)
             << ',' << std::lround(bloqueo_.y) << ',' << marcas_->Marcas() << ',' << plan_.ultimoNodo << ','
             << std::lround(longitud) << ',' << resultado << '\n';
    replans_.flush();
  };
  auto bloqueado = [&](const std::string& motivo) {
    std::fprintf(stderr, "blocked: the way to the goal is blocked near (%.0f, %.0f) mm; %s\n", bloqueo_.x,
                 bloqueo_.y, motivo.c_str());
  };
  if (replanes_ >= o_.replanesMax) {
    fila("limit", 0);
    bloqueado(std::to_string(replanes_) + " replans made, the limit (--replanes)");
    return false;
  }
  ++replanes_;
  hayBloqueo_ = false;
  std::printf("replan %d: %s; the robot at (%.0f, %.0f) mm, %d marks\n", replanes_, porque, r.x, r.y,
              marcas_->Marcas());
  const imaging::Imagen img = marcas_->Mapa();
  MapaGuardado marcado = mapa_;
  marcado.fichero = (salida_ / "mapa-marcas.bmp").string();
  if (!imaging::GuardarBmp(marcado.fichero, img)) {
    fila("unwritable", 0);
    bloqueado("the marked map cannot be written to " + marcado.fichero);
    return false;
  }
  double ix = 0, iy = 0;
  TransfMundoDispositivo(r.x, r.y, &ix, &iy);
  // A robot standing within the planner's radius of a mark plans from the nearest place clear of
  // it, reached by a straight move first.
  // A pixel and a half more than the radius: the planner's own disc test counts whole pixels.
  double sx = ix, sy = iy;
  const double radio = o_.radio / mm + 1.5;
  const bool aparte = !DiscoLibre(img, ix, iy, radio) &&
                      PixelLibreCercano(img, ix, iy, radio, robot::kRadio / mm, 1500 / mm, &sx, &sy);
  std::string motivo;
  Resultado res = Resultado::SinRuta;
  try {
    res = Replanificar(planificador_, marcado, o_, sx, sy, plan_, motivo);
    if (res == Resultado::Plan)
      metas_ = ElegirMetas(planificador_, marcado, plan_, robot::kRadio + o_.radioPaso, mm);
  } catch (const trazea::Falla& f) {
    motivo = "planner fault " + std::to_string(f.numero()) + ": " + f.what();
    res = Resultado::SinRuta;
  }
  if (res != Resultado::Plan) {
    fila("none", 0);
    bloqueado(motivo);
    return false;
  }
  fila("route", plan_.longitudSuavizada * mm);
  apartado_ = aparte;
  if (aparte) metas_.insert(metas_.begin(), 0);
  std::vector<PuntoMm> pixeles;
  for (int k = 0; k <= plan_.ultima; ++k) pixeles.push_back({plan_.muestras(k, 0), plan_.muestras(k, 1)});
  superpuesta_.AnadirSpline(pixeles);
  std::printf("replan %d: %zu moves to the goal (%.0f mm)\n", replanes_, metas_.size(),
              plan_.longitudSuavizada * mm);
  return true;
}

// The simulated world: the saved map, with the objects of --obstaculos drawn into it when given.
int Anfitrion::PrepararMundo() {
  // A grid makes the world itself, in its own frame; a description file's through the saved map.
  std::string mundo = rejilla_ ? descripcion_ : mapa_.fichero;
  if (!o_.obstaculos.empty() && rejilla_) {
    std::fprintf(stderr, "--obstaculos goes with a description file, not a grid map\n");
    return kArgumentos;
  }
  if (!o_.obstaculos.empty()) {
    std::vector<Contorno> objetos;
    std::string error;
    if (!LeerObstaculos(o_.obstaculos, objetos, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return kArgumentos;
    }
    imaging::Imagen img;
    imaging::CargarBmp(mapa_.fichero, &img, &error);
    PintarObstaculos(img, objetos,
                     [](double x, double y, double* c, double* f) { TransfMundoDispositivo(x, y, c, f); });
    mundo = (salida_ / "mundo.bmp").string();
    if (!imaging::GuardarBmp(mundo, img)) {
      std::fprintf(stderr, "cannot write %s\n", mundo.c_str());
      return kArgumentos;
    }
    std::printf("world: %zu objects off the map from %s, in %s\n", objetos.size(), o_.obstaculos.c_str(),
                mundo.c_str());
  }
  if (!simFijarMundo(mundo.c_str(), o_.mmPorPixel)) {
    std::fprintf(stderr, "the simulated world cannot be made from %s\n", mundo.c_str());
    return kArgumentos;
  }
  replanificable_ = !o_.publicada && o_.fases == 1 && !o_.manual;
  imaging::Imagen plano;
  std::string error;
  if (replanificable_ && imaging::CargarBmp(mapa_.fichero, &plano, &error)) {
    PuntoMm esquina;  // the world point of the map's bottom-left corner
    TransfDispositivoMundo(0, plano.alto, &esquina.x, &esquina.y);
    marcas_ = std::make_unique<CapaMarcas>(plano, o_.mmPorPixel, o_.alcanceFiable, esquina);
  }
  replanificable_ = marcas_ != nullptr;
  return kHecho;
}

// The head's last move may still run: wait until it reads the position last sent, a few seconds
// at most.
void Anfitrion::EsperarCabeza() {
  if (!cabeza_) return;
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while ((panLeido_ = PosicionPAN()) != panOrdenado_ && std::chrono::steady_clock::now() < limite)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::printf("camera head: pan at %d steps (%.2f deg), last sent %d\n", panLeido_,
              static_cast<double>(panLeido_) / kPasosPorGrado, panOrdenado_);
}

void Anfitrion::Resumen(const Pose& fin) {
  const double mm = o_.mmPorPixel;
  std::printf("summary:\n");
  std::printf("  roadmap: %d nodes, %d edges\n", plan_.ultimoNodo, plan_.aristas);
  if (plan_.elegidaPublicada) {
    std::printf("  route: published search %d nodes %.0f mm\n", plan_.nodosPublicada,
                plan_.longitudPublicada * mm);
  } else {
    std::printf("  route: shortest %d nodes %.0f mm\n", plan_.nodosCorta, plan_.longitudCorta * mm);
  }
  std::printf("  shaped route (%s): %.0f mm before corner cutting, %.0f mm after (%d nodes)\n",
              plan_.elegidaPublicada ? "published search" : "shortest",
              (plan_.elegidaPublicada ? plan_.longitudPublicada : plan_.longitudCorta) * mm,
              plan_.longitudSuavizada * mm, plan_.nodosSuavizada);
  std::printf("  spline: %d samples, %zu moves\n", plan_.ultima + 1, metas_.size());
  std::printf("  drive: %d of %d moves arrived, %d contacts, %.1f s of simulated time\n", llegadas_,
              movimientos_, simContactos(), static_cast<double>(simTiempoMs()) / 1000.0);
  std::printf("  robot: at (%.0f, %.0f) mm heading %.0f deg, %.0f mm from the goal\n", fin.x, fin.y,
              fin.rumbo, std::hypot(fin.x - metaX_, fin.y - metaY_));
  if (marcas_)
    std::printf(
        "  replans: %d; sonar marks: %lld echoes marked, %d marks now, %lld cleared, %lld echoes beyond "
        "the trusted range\n",
        replanes_, static_cast<long long>(marcas_->EcosMarcados()), marcas_->Marcas(),
        static_cast<long long>(marcas_->Borradas()), static_cast<long long>(marcas_->Ignorados()));
  if (marcas_)
    std::printf("  sonar: %lld echoes heard, %lld of them at an earlier pose than the host read them with\n",
                static_cast<long long>(ecos_.Leidos()), static_cast<long long>(ecos_.SinRayo()));
  std::printf("  recordings: %d (mio00.tif on)\n", grabaciones_);
}

// Every subsystem closed, in order; the pictures of the end first.
void Anfitrion::Cerrar() {
  if (cerrado_) return;
  cerrado_ = true;
  if (mapaAbierto_) GuardarBufferPng(buffer_, (salida_ / "vista.png").string());
  if (camara_) GuardarBufferPng(camBuf_, (salida_ / "camara.png").string());
  if (conectado_) DesconexionRobot();
  if (cabeza_) DesconectarPAN_TILT();
  programaRelevo_.Parar();
  if (camara_) DesconectarCamaraMIL(camDisp_, camDig_, camBuf_);
  if (mapaAbierto_) CerrarMapaMIL(display_);
  if (app_ != 0) CerrarSystemaMIL(app_, sys_, camara_ ? camSys_ : 0);
  std::printf("outputs in %s\n", salida_.string().c_str());
}

// What the flags ask for, sent only when they change: without fire the arrows drive the robot,
// with fire held they turn and tilt the head.
void Anfitrion::Mandar(const EstadoEntrada& e, const EstadoEntrada& antes) {
  constexpr int kAvance = 300, kGiro = 30, kPan = 500, kTilt = 300;  // mm/s, deg/s, steps/s
  auto cambia = [&](int32_t EstadoEntrada::*f) { return e.*f != antes.*f || e.disparo != antes.disparo; };
  if (e.disparo) {
    if (e.disparo != antes.disparo) {
      DetenerTraslacionRobot();
      DetenerGiroRobot();
    }
    if (cambia(&EstadoEntrada::izquierda) || cambia(&EstadoEntrada::derecha)) {
      if (e.izquierda)
        PanIzquierda(kPan);
      else if (e.derecha)
        PanDerecha(kPan);
      else
        DetenerPan();
    }
    if (cambia(&EstadoEntrada::arriba) || cambia(&EstadoEntrada::abajo)) {
      if (e.arriba)
        TiltArriba(kTilt);
      else if (e.abajo)
        TiltAbajo(kTilt);
      else
        DetenerTilt();
    }
    return;
  }
  if (antes.disparo) {
    DetenerPan();
    DetenerTilt();
  }
  if (cambia(&EstadoEntrada::arriba) || cambia(&EstadoEntrada::abajo)) {
    if (e.arriba)
      AvanzarRobot(kAvance);
    else if (e.abajo)
      RetrocederRobot(kAvance);
    else
      DetenerTraslacionRobot();
  }
  if (cambia(&EstadoEntrada::izquierda) || cambia(&EstadoEntrada::derecha)) {
    if (e.izquierda)
      GirarRobotIzquierda(kGiro);
    else if (e.derecha)
      GirarRobotDerecha(kGiro);
    else
      DetenerGiroRobot();
  }
}

// Driving by hand after the plan is shown, a poll each cycle, until the window is closed or the
// script ends. Each press of fire records the view.
int Anfitrion::Manual() {
  std::shared_ptr<input::Guion> guion;
  if (!guion_.empty()) {
    guion = std::make_shared<input::Guion>();
    guion->joysticks.emplace_back();
    input::UsarGuion(guion);
  }
  if (IniciarDInput(1) != 1) {
    std::printf("manual: no input source starts; nothing to drive with\n");
    return kHecho;
  }
  entrada_.open(salida_ / "entrada.csv");
  entrada_ << "tick,time_ms,device_up,device_down,device_right,device_left,device_fire,keys_up,keys_down,"
              "keys_right,keys_left,keys_fire\n";
  std::printf("manual: arrows or joystick drive; with fire held they move the head; fire records\n");
  EstadoEntrada antes{};
  int ticks = 0;
  for (size_t paso = 0, quedan = guion_.empty() ? 0 : static_cast<size_t>(guion_[0].ticks);; ++ticks) {
    if (guion) {
      while (quedan == 0 && ++paso < guion_.size()) quedan = static_cast<size_t>(guion_[paso].ticks);
      if (paso >= guion_.size()) break;
      const PasoGuion& g = guion_[paso];
      input::GuionJoystick& j = guion->joysticks.front();
      j.x = g.izquierda ? -input::kEjeMaximo : g.derecha ? input::kEjeMaximo : 0;
      j.y = g.arriba ? -input::kEjeMaximo : g.abajo ? input::kEjeMaximo : 0;
      j.botones[0] = g.disparo ? 0x80 : 0;
      --quedan;
    }
    if (ventanaCerrada_) break;
    const EstadoEntrada d = DirectInputPollDevice(), k = NonDirectInputPollDevice();
    // Line by line, so that whoever presses the keys can follow what the polls read.
    entrada_ << ticks << ',' << simTiempoMs() << ',' << d.arriba << ',' << d.abajo << ',' << d.derecha << ','
             << d.izquierda << ',' << d.disparo << ',' << k.arriba << ',' << k.abajo << ',' << k.derecha
             << ',' << k.izquierda << ',' << k.disparo << std::endl;
    const EstadoEntrada e{d.arriba | k.arriba, d.abajo | k.abajo, d.derecha | k.derecha,
                          d.izquierda | k.izquierda, d.disparo | k.disparo};
    Mandar(e, antes);
    if (e.disparo && !antes.disparo) Grabar();
    antes = e;
    Esperar(1);
  }
  DetenerTraslacionRobot();
  DetenerGiroRobot();
  DetenerPan();
  DetenerTilt();
  CerrarDInput();
  Pose fin;
  GetRobotPosition(&fin.x, &fin.y, &fin.rumbo);
  std::printf("manual: %d ticks, robot at (%.0f, %.0f) mm heading %.0f deg, %d recordings\n", ticks, fin.x,
              fin.y, fin.rumbo, grabaciones_);
  return kHecho;
}

int Anfitrion::Correr() {
  if (!Preparar()) return kArgumentos;
  metaX_ = o_.metaX;
  metaY_ = o_.metaY;
  if (const int r = AbrirMapa(); r != kHecho) return r;
  if (o_.manual && guion_.empty() && !ventanaMapa_) {
    std::fprintf(stderr, "--manual needs a display to close, or a script (--guion)\n");
    return kArgumentos;
  }

  if (pasos_)
    simModoPasos(1);
  else
    simFijarEscalaTiempo(escalaTiempo_);
  if (const int r = PrepararMundo(); r != kHecho) return r;
  if (ConexionConRobot(0, inicio_.x, inicio_.y, inicio_.rumbo, nullptr) != 1) {
    std::fprintf(stderr, "the simulated robot cannot be connected\n");
    return kArgumentos;
  }
  conectado_ = true;
  PosicionarRobotVirtual(inicio_.x, inicio_.y, inicio_.rumbo, 0, 0);
  ConectarCabeza();
  ConectarCamara();

  double ix = 0, iy = 0, mx = 0, my = 0;
  if (const int r = ComprobarPosiciones(ix, iy, mx, my); r != kHecho) return r;
  try {
    std::string motivo;
    if (Planificar(planificador_, mapa_, o_, ix, iy, mx, my, salida_.string(), plan_, mensajePlanificador_,
                   motivo) != Resultado::Plan) {
      std::fprintf(stderr, "no route: %s\n", motivo.c_str());
      return kSinRuta;
    }
    DibujarRutas(mapa_, plan_, (salida_ / "routes.png").string());
    metas_ = ElegirMetas(planificador_, mapa_, plan_, robot::kRadio + o_.radioPaso, o_.mmPorPixel);
  } catch (const trazea::Falla& f) {
    std::fprintf(stderr, "planner fault %d: %s\n", f.numero(), f.what());
    return kArgumentos;
  }
  std::printf("%zu moves planned\n", metas_.size());
  EscribirCsv();
  TrazarSpline();
  Paso();
  return o_.manual ? Manual() : Conducir();
}

}  // namespace

}  // namespace anfitrion

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // keep our lines in order with the layers' messages
  anfitrion::Opciones o;
  std::string error;
  if (!anfitrion::Analizar(argc, argv, o, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return anfitrion::kArgumentos;
  }
  if (o.ayuda) {
    std::fputs(anfitrion::TextoAyuda(), stdout);
    return anfitrion::kHecho;
  }
  if (o.version) {
    std::printf("trazea_demo %s\n", TRAZEA_VERSION);
    return anfitrion::kHecho;
  }
  anfitrion::Anfitrion a(std::move(o));
  const int r = a.Correr();
  return r;
}
