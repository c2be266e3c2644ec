// The virtual robot and its camera head over the map, the view update that follows the robot,
// trajectory dots, the rescale of the map and the zone switches.
#include <cmath>
#include <string>

#include "control/depuracion.h"
#include "control/entero.h"
#include "control/frontera.h"
#include "control/mapview/vista.h"
#include <imaging/imaging.h>
#include <rovimo/rovimo.h>

namespace rovimo::mapa {

namespace {

// The head's pivot in the robot frame, kept exact: the head matrix is not a whole-unit translation.
constexpr double kPivoteX = -69.86, kPivoteY = 69.86;

void LlenarFormas(double s) {
  EstadoMapa& m = M();
  m.FormaRobot = {{{99.8, 190},
                   {190, 99.8},
                   {190, -99.8},
                   {99.8, -190},
                   {-99.8, -190},
                   {-190, -99.8},
                   {-190, 99.8},
                   {-99.8, 190},
                   {0, 190},
                   {0, 190 + 30 * s},
                   {-5 * s, 190 + 25 * s},
                   {5 * s, 190 + 25 * s}}};
  m.FormaCamara = {{{0, 49.9}, {29.9, -29.9}, {0, 0}, {-29.9, -29.9}, {-20 * s, 90 * s}, {20 * s, 90 * s}}};
}

// Shape points placed by `colocacion` (world, whole units), then on the map (device).
template <size_t N>
std::array<Punto, N> Colocar(const std::array<Punto, N>& forma, Matriz colocacion) {
  std::array<Punto, N> d;
  for (size_t i = 0; i < N; ++i) {
    const Punto w = TransformarPunto(colocacion, forma[i].x, forma[i].y);
    d[i] = TransformarPunto(M().MundoADispositivo, w.x, w.y);
  }
  return d;
}

void Lineas(const Punto* p, std::initializer_list<std::pair<int, int>> pares) {
  for (const auto& [a, b] : pares) Linea(M().MapaTrabajo, p[a], p[b]);
}

// MatrizRobot := rotation by the heading, then translation to (RobotX, RobotY); the head follows.
void MatricesRobot(double rumbo, double cabeza) {
  EstadoMapa& m = M();
  MatrizTraslacion(m.MatrizDesplazamiento, m.RobotX, m.RobotY);
  MatrizRotacion(m.MatrizGiro, rumbo);
  MultiplicarMatrices(m.MatrizGiro, m.MatrizDesplazamiento, m.MatrizRobot);
  MatrizCabeza(m.MatrizCamara, m.MatrizGiro, m.MatrizDesplazamiento, cabeza);
}

// MapaTrabajo := MapaBase with the objects (or the grid) drawn again; trajectory dots and spline pieces go.
void RedibujarMapa(int relleno) {
  EstadoMapa& m = M();
  if (m.Rejilla != nullptr) {
    DibujarRejilla();
  } else {
    MbufClear(m.MapaTrabajo, kBlanco);
    DibujarObjetos(m.TablaObjetos, relleno);
  }
  MbufCopy(m.MapaTrabajo, m.MapaBase);
}

void ConZona(uint8_t activa) {
  EstadoMapa& m = M();
  m.ZonaActiva = activa;
  MbufCopy(m.MapaBase, m.MapaTrabajo);
  Componer(false);
}

}  // namespace

void MatrizCabeza(Matriz resultado, Matriz giro, Matriz desplazamiento, double cabeza) {
  Matriz p = NuevaMatriz(3);
  MatrizRotacion(p, cabeza);
  Matriz t = NuevaMatriz(3);
  t[0][0] = t[1][1] = t[2][2] = 1.0;
  t[2][0] = kPivoteX;
  t[2][1] = kPivoteY;
  Matriz pt = NuevaMatriz(3);
  MultiplicarMatrices(p, t, pt);
  Matriz ptg = NuevaMatriz(3);
  MultiplicarMatrices(pt, giro, ptg);
  MultiplicarMatrices(ptg, desplazamiento, resultado);
  LiberarMatriz(p, 3);
  LiberarMatriz(t, 3);
  LiberarMatriz(pt, 3);
  LiberarMatriz(ptg, 3);
}

void DibujarRobot(Matriz colocacion) {
  const auto r = Colocar(M().FormaRobot, colocacion);
  MbufCopy(M().MapaBase, M().MapaTrabajo);
  Color(kNegro);
  Lineas(r.data(), {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 0}});
  Color(kColorFlecha);
  Lineas(r.data(), {{8, 9}, {9, 10}, {9, 11}});
  Color(kNegro);
}

void DibujarCamara(Matriz colocacion) {
  const auto c = Colocar(M().FormaCamara, colocacion);
  Color(kNegro);
  Lineas(c.data(), {{0, 1}, {1, 2}, {2, 3}, {3, 0}});
  Color(kColorVisual);
  Lineas(c.data(), {{0, 4}, {0, 5}});
  Color(kNegro);
}

void Componer(bool con_sonar) {
  EstadoMapa& m = M();
  if (m.robot_colocado) {
    DibujarRobot(m.MatrizRobot);
    DibujarCamara(m.MatrizCamara);
  } else {
    MbufCopy(m.MapaBase, m.MapaTrabajo);
  }
  DibujarZona(m.ZonaX1, m.ZonaY1, m.ZonaX2, m.ZonaY2, m.ZonaActiva);
  if (con_sonar && m.robot_colocado) ObtenerLecturas();
  MbufCopy(m.MapaTrabajo, m.MapaVisible);
}

void Actualizar(double x, double y, double rumbo, double cabeza, int modo) {
  EstadoMapa& m = M();
  m.RobotX = x;
  m.RobotY = y;
  if (modo == 1) {
    // The robot in the middle, the map turned about it so that its arrow points up.
    const double ox = m.RobotX - m.AnchoMapa / (2 * m.EscalaInversa);
    const double oy = m.RobotY - m.AltoMapa / (2 * m.EscalaInversa);
    FijarVista(
        ConstruirVista(m.AltoMapa / m.EscalaInversa, -ox, -oy, rumbo, Entero(m.RobotX), Entero(m.RobotY)));
    RedibujarMapa(0);
  }
  if (modo != 0 && modo != 1) return;
  if (m.robot_colocado) MatricesRobot(rumbo, cabeza);
  Componer(true);
}

}  // namespace rovimo::mapa

using namespace rovimo;
using namespace rovimo::mapa;

extern "C" {

void ROVIMO_LLAMADA PosicionarRobotVirtual(double x, double y, double rumbo, double cabeza, int modo) {
  Frontera("PosicionarRobotVirtual", [&] {
    EstadoMapa& m = M();
    if (!m.abierto) return;
    LlenarFormas(1.0 / m.EscalaInversa);
    // From the position held before; the update below moves the robot to (x, y).
    Reemplazar(m.MatrizRobot, NuevaMatriz(3));
    Reemplazar(m.MatrizCamara, NuevaMatriz(3));
    MatricesRobot(rumbo, cabeza);
    m.robot_colocado = true;
    Actualizar(x, y, rumbo, cabeza, modo);
  });
}

void ROVIMO_LLAMADA ActualizarVista(double x, double y, double rumbo, double cabeza, int modo) {
  Frontera("ActualizarVista", [&] {
    if (M().abierto) Actualizar(x, y, rumbo, cabeza, modo);
  });
}

void ROVIMO_LLAMADA PintarPuntoTrayectoria(double x, double y) {
  Frontera("PintarPuntoTrayectoria", [&] {
    EstadoMapa& m = M();
    if (!m.abierto) return;
    const Punto p = TransformarPunto(m.MundoADispositivo, x, y);
    Color(kColorTrayectoria);
    MgraDot(M_DEFAULT, m.MapaBase, Entero(p.x), Entero(p.y));
    MgraDot(M_DEFAULT, m.MapaVisible, Entero(p.x), Entero(p.y));
  });
}

void ROVIMO_LLAMADA RecalcularMapaMIL(double escala, double dx, double dy, double angulo, int centro_x,
                                      int centro_y, int rellenar) {
  Frontera("RecalcularMapaMIL", [&] {
    EstadoMapa& m = M();
    if (!m.abierto) return;
    const double alto_mundo = m.AltoMundo * m.EscalaInversa * escala;
    if (!(std::isfinite(escala) && escala > 0.0 && std::isfinite(1.0 / escala) &&
          std::isfinite(alto_mundo))) {
      Depurar("Rovimo: RecalcularMapaMIL: the map keeps its scale: " + std::to_string(escala) +
              " is not a positive finite number of world units a pixel");
      return;
    }
    m.AltoMundo = alto_mundo;
    m.EscalaInversa = 1.0 / escala;
    FijarVista(ConstruirVista(m.AltoMundo, dx, dy, angulo, centro_x, centro_y));
    RedibujarMapa(rellenar);
    Componer(true);
  });
}

void ROVIMO_LLAMADA UsarZonaAltaResolucion(void) {
  Frontera("UsarZonaAltaResolucion", [] {
    if (M().abierto) ConZona(1);
  });
}

void ROVIMO_LLAMADA AjustarZonaAltaResolucion(int x1, int y1, int x2, int y2) {
  Frontera("AjustarZonaAltaResolucion", [&] {
    EstadoMapa& m = M();
    if (!m.abierto) return;
    m.ZonaX1 = x1;
    m.ZonaY1 = y1;
    m.ZonaX2 = x2;
    m.ZonaY2 = y2;
    ConZona(1);
  });
}

void ROVIMO_LLAMADA NoUsarZonaAltaResolucion(void) {
  Frontera("NoUsarZonaAltaResolucion", [] {
    if (M().abierto) ConZona(0);
  });
}

}  // extern "C"
