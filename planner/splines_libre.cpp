// SplinesLibre: Splines' curve, refitted with repeated control points until the robot can run
// every chord between consecutive samples. CargarMapaRecta: the map for the segment test alone.
//
// The segment test is neither symmetric nor monotone: a piece of a clear segment, or the same
// segment the other way, can come out blocked. So the legs of the route are tested first (a leg
// clear either way is clear, as the disc's swept area is the same), and a chord that lies on a
// clear leg is taken as clear, since that leg's swept area covers it. Repeating every node as
// often as it can be puts the curve on the legs, so once the legs are clear a curve always comes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "planner/interno.h"

namespace trazea {

namespace {

// Samples per segment, and the store's last row: more than 91 control points do not fit.
constexpr int32_t kMuestrasPorTramo = 11;
constexpr int32_t kMaxPuntosControl = 1001 / kMuestrasPorTramo;
// How far a sample may lie from a leg and still be on it: the curve's own rounding on a run of
// repeated control points is some 1e-13 pixels.
constexpr double kSobreTramo = 1e-7;

// Distance in pixels from (px, py) to the segment (ax, ay)-(bx, by).
double DistanciaATramo(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  const double l2 = dx * dx + dy * dy;
  const double t = l2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / l2, 0.0, 1.0) : 0.0;
  return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// Validates the file the way the builders do (faults 53/481 before anything is loaded), then
// loads the buffer pair; the canvas is left as it is.
void CargarSoloBuffers(const std::string& fichero, int32_t App, int32_t Sys) {
  if (imaging::EsNombreRejilla(fichero)) {
    CargarParDeImagen(LeerMapaRejilla(fichero), App, Sys);
    return;
  }
  Lienzo prueba;
  imaging::Imagen leida;
  prueba.CargarImagen(fichero, &leida);
  CargarMapa(fichero, App, Sys, &leida);
}

// What SplinesLibre may change, taken back on every way out but success.
class Respaldo {
 public:
  Respaldo() : lienzo_(Ventana().mapa), estado_(Ventana().estado), tabla_(Estado().TablaSplines) {}
  void RestaurarLienzo() { Ventana().mapa = lienzo_; }
  void RestaurarTodo() {
    RestaurarLienzo();
    Ventana().FijarEstado(estado_);
    Estado().TablaSplines = tabla_;
  }

 private:
  trazea::Lienzo lienzo_;
  EstadoVentana estado_;
  Arreglo2D<double> tabla_;
};

// Releases the pair on every way out, faults included.
struct LiberarAlSalir {
  Velmor& obj;
  ~LiberarAlSalir() { obj.DesalocatarMIL(); }
};

}  // namespace

void Velmor::CargarMapaRecta(std::string& NombreFichero, int32_t& App, int32_t& Sys) {
  GuardiaPlanificacion guardia;
  CargarSoloBuffers(NombreFichero, App, Sys);
}

int16_t Velmor::SplinesLibre(Matriu& path10, Matriu& v10, Arreglo2D<double>& MatrizSplines,
                             std::string& NombreFichero, int32_t& App, int32_t& Sys, double& radi_minim,
                             double& Escala) {
  GuardiaPlanificacion guardia;
  // The route as Splines reads it: position 1 is taken before the ending 0 is looked for.
  const Arreglo2D<int16_t>& fila = path10.mat;
  if (fila(2, 0) == 0 || fila(2, 1) == 0) LanzarFalla(9);
  std::vector<int16_t> nodos = {fila(2, 0)};
  for (int32_t j = 1; j == 1 || fila(2, j) != 0; ++j) {
    nodos.push_back(fila(2, j));
    if (static_cast<int32_t>(nodos.size()) > kMaxPuntosControl) LanzarFalla(9);
  }
  const auto m = static_cast<int32_t>(nodos.size());
  std::vector<double> x(static_cast<size_t>(m)), y(static_cast<size_t>(m));
  for (int32_t j = 0; j < m; ++j) {
    x[static_cast<size_t>(j)] = v10.mat(nodos[static_cast<size_t>(j)], 0);
    y[static_cast<size_t>(j)] = v10.mat(nodos[static_cast<size_t>(j)], 1);
  }

  CargarSoloBuffers(NombreFichero, App, Sys);
  LiberarAlSalir liberar{*this};
  Respaldo respaldo;

  // How many times each route node stands among the control points. Three times puts the curve
  // through an inner node; the start node is reflected through its next control point, so twice
  // is three times there; the last node already stands three times.
  std::vector<int32_t> veces(static_cast<size_t>(m), 1);
  auto maximo = [m](int32_t j) { return j == 0 ? 2 : j == m - 1 ? 1 : 3; };

  auto recta = [&](double ax, double ay, double bx, double by) {
    bool obstaculo = false, replan = false;
    double iraux = 0, jraux = 0;
    Recta(ax, ay, bx, by, radi_minim, obstaculo, replan, iraux, jraux, Escala);
    return !obstaculo;
  };
  for (int32_t j = 0; j + 1 < m; ++j) {
    const auto a = static_cast<size_t>(j), b = a + 1;
    if (!recta(x[a], y[a], x[b], y[b]) && !recta(x[b], y[b], x[a], y[a])) {
      // A leg of the route itself is blocked: no curve through these nodes keeps clear.
      respaldo.RestaurarTodo();
      return -1;
    }
  }
  auto sobreTramo = [&](double ax, double ay, double bx, double by) {
    for (int32_t j = 0; j + 1 < m; ++j) {
      const auto a = static_cast<size_t>(j), b = a + 1;
      if (DistanciaATramo(ax, ay, x[a], y[a], x[b], y[b]) <= kSobreTramo &&
          DistanciaATramo(bx, by, x[a], y[a], x[b], y[b]) <= kSobreTramo)
        return true;
    }
    return false;
  };

  Matriu ruta;
  Arreglo2D<double> muestras;
  for (;;) {
    // Row 2 lists each node as many times as it stands; Splines fits it as it fits any route.
    std::vector<int32_t> posicion;  // route position of each control point
    for (int32_t j = 0; j < m; ++j)
      posicion.insert(posicion.end(), static_cast<size_t>(veces[static_cast<size_t>(j)]), j);
    const auto puntos = static_cast<int32_t>(posicion.size());
    if (puntos > kMaxPuntosControl) {
      respaldo.RestaurarTodo();
      LanzarFalla(9);
    }
    ruta.mat.Dimensionar(0, 2, 0, puntos);
    for (int32_t k = 0; k < puntos; ++k)
      ruta.mat(2, k) = nodos[static_cast<size_t>(posicion[static_cast<size_t>(k)])];
    const int16_t ultima = Splines(ruta, v10, muestras);

    // Every blocked chord repeats, once per fit, the nearest node that still can be, among those
    // whose control points shape the chord's segment (or both segments, for a joint).
    std::vector<int32_t> mas(static_cast<size_t>(m), 0);
    bool bloqueada = false;
    for (int32_t s = 0; s < ultima; ++s) {
      const double ax = muestras(s, 0), ay = muestras(s, 1), bx = muestras(s + 1, 0), by = muestras(s + 1, 1);
      if (recta(ax, ay, bx, by) || sobreTramo(ax, ay, bx, by)) continue;
      bloqueada = true;
      // Segment g (from 1) takes control points g - 1 .. g + 2, that is row entries g - 2 .. g + 1.
      const int32_t tramo = s / kMuestrasPorTramo + 1;
      const int32_t hasta = s % kMuestrasPorTramo == kMuestrasPorTramo - 1 ? tramo + 2 : tramo + 1;
      const double mx = (ax + bx) / 2, my = (ay + by) / 2;
      int32_t elegido = -1;
      double mejor = 0;
      for (int32_t k = std::max(tramo - 2, 0); k <= std::min(hasta, puntos - 1); ++k) {
        const int32_t j = posicion[static_cast<size_t>(k)];
        if (veces[static_cast<size_t>(j)] >= maximo(j)) continue;
        const double d = std::hypot(x[static_cast<size_t>(j)] - mx, y[static_cast<size_t>(j)] - my);
        if (elegido < 0 || d < mejor) elegido = j, mejor = d;
      }
      // Every node that shapes the segment standing as often as it can puts the segment on one
      // leg, and a chord on a clear leg is clear: so some node is always left to repeat.
      if (elegido >= 0) mas[static_cast<size_t>(elegido)] = 1;
    }
    if (!bloqueada) {
      MatrizSplines = muestras;
      return ultima;
    }
    bool repetida = false;
    for (int32_t j = 0; j < m; ++j) {
      veces[static_cast<size_t>(j)] += mas[static_cast<size_t>(j)];
      repetida = repetida || mas[static_cast<size_t>(j)] != 0;
    }
    if (!repetida) {
      // The last refit: every node as often as it can stand, so that the curve runs along the legs.
      bool enTramos = true;
      for (int32_t j = 0; j < m; ++j) {
        enTramos = enTramos && veces[static_cast<size_t>(j)] == maximo(j);
        veces[static_cast<size_t>(j)] = maximo(j);
      }
      if (enTramos) {
        respaldo.RestaurarTodo();
        return -1;  // a blocked chord off every leg even so: the rounding went beyond kSobreTramo
      }
    }
    // The rejected fit leaves no trace on the canvas.
    respaldo.RestaurarLienzo();
  }
}

}  // namespace trazea
