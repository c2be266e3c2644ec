// What the map view's files share: the state, the view builder and the drawing steps.
#pragma once

#include <cstdint>
#include <vector>

#include "control/estado.h"
#include "control/mapview/descripcion.h"
#include "control/mapview/matriz.h"

namespace rovimo::mapa {

inline EstadoMapa& M() {
  return estado.mapa;
}

// Graphics values of the imaging layer: grey levels below 256, packed colours 0x40BBGGRR.
constexpr double kNegro = 0.0;
constexpr double kGrisObstaculo = 100.0;
constexpr double kBlanco = 255.0;
constexpr double kColorZona = 0x405CD701;
constexpr double kColorFlecha = 0x40002DFF;
constexpr double kColorVisual = 0x40F9A267;
constexpr double kColorTrayectoria = 0x400000C8;
constexpr double kColorSonar = 0x40FF8C11;

// Puts `nueva` in place of the matrix held in `campo`, freeing that one.
void Reemplazar(Matriz& campo, Matriz nueva);

// A new world-to-device matrix: mirror y, turn by `angulo` about the mirrored (cx, -cy), shift by
// (dx, alto_mundo - dy) in whole units, scale by EscalaInversa. Refreshes MatrizGiro,
// MatrizDesplazamiento and MatrizEspejo.
Matriz ConstruirVista(double alto_mundo, double dx, double dy, double angulo, int cx, int cy);
// MundoADispositivo := m and DispositivoAMundo := its inverse.
void FijarVista(Matriz m);

// Opening: sizes in pixels and a scale in world units a pixel that make a map (a line says why
// not), and the buffers, display and frame of a new map, which first closes an open one.
bool MedidasValidas(const char* funcion, int alto, int ancho, double escala);
bool AbrirBuffers(void* ventana, int alto, int ancho, double escala, int32_t sistema, int32_t* display,
                  int32_t* buffer);

void Color(double valor);
// A line between two device points (whole pixels, as the conversions give them), drawn with the
// imaging layer's 32-bit figures. RecortarLinea first moves an end that lies beyond kLimiteLinea
// pixels in either axis along the line to the square of that half-side, in doubles, so that the
// pixels on the map stay those of the whole line; false when no part of the line is in the square
// or an end is no number, and then nothing is drawn.
constexpr double kLimiteLinea = 1073741824.0;  // 2^30: far beyond any map, and every end fits an int
bool RecortarLinea(Punto& a, Punto& b);
void Linea(int32_t buffer, Punto a, Punto b);

// Drawing of the object table into MapaTrabajo; relleno 1 fills, anything else draws outlines.
void DibujarObjetos(const TablaMapa& tabla, int relleno);
// The open grid map into MapaTrabajo through the current view: each pixel takes the grid cell under
// its centre, black outside the grid.
void DibujarRejilla();
void DibujarObjeto(const ObjetoMapa& objeto, int relleno);
// Seed-fills the inside of a closed device outline from a probe near one of its vertices or, when
// none qualifies, from the first pixel of the map inside the outline; false when no seed was
// found and nothing was filled.
bool RellenarPoligono(const std::vector<Punto>& contorno, int32_t buffer, double color,
                      double color_contorno);
// After the seed fill: every pixel of the map inside the outline (PuntoDentroPoligono) that is
// neither of the fill's colour nor of the outline's takes the fill's colour.
void CompletarInterior(const std::vector<Punto>& contorno, int32_t buffer, double color,
                       double color_contorno);
bool PuntoDentroPoligono(const std::vector<Punto>& anillo, double x, double y);
bool PuntoEnSegmento(Punto a, Punto b, double x, double y);
bool PuntoEnImagen(double x, double y);
void DibujarZona(double x1, double y1, double x2, double y2, int bandera);

// Virtual robot: result := turn by the head angle · pivot offset · giro · desplazamiento.
void MatrizCabeza(Matriz resultado, Matriz giro, Matriz desplazamiento, double cabeza);
void DibujarRobot(Matriz colocacion);  // copies MapaBase into MapaTrabajo first
void DibujarCamara(Matriz colocacion);
// The dynamic layer over MapaBase (robot and head once placed, zone, echoes when asked for),
// then shown: MapaTrabajo into MapaVisible.
void Componer(bool con_sonar);
// Stores the position and redraws in `modo` (1 also turns the view about the robot).
void Actualizar(double x, double y, double rumbo, double cabeza, int modo);

// Sonar: gathers the robot layer's echoes into LecturasSonar, and draws all 100 into MapaTrabajo.
void RecogerLecturasSonar();
void ObtenerLecturas();

}  // namespace rovimo::mapa
