// Map buffers, the world/device frame and its conversions, saving and closing, and the spline
// pieces drawn onto the map.
#include <algorithm>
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

constexpr MIL_INT kControlesDisplay[] = {3051, 3057};
constexpr double kValorControlDisplay = -9999.0;

Matriz Producto(Matriz a, Matriz b) {
  Matriz c = NuevaMatriz(3);
  MultiplicarMatrices(a, b, c);
  return c;
}

void LiberarBuffer(MIL_ID id) {
  if (id != M_NULL) MbufFree(id);
}

// The open map's buffers and table go; the matrices stay (the conversions keep answering).
void Cerrar(int32_t display) {
  EstadoMapa& m = M();
  LiberarBuffer(m.MapaVisible);
  LiberarBuffer(m.MapaTrabajo);
  LiberarBuffer(m.MapaBase);
  VaciarTablaObjetos(m.TablaObjetos);
  m.Rejilla.reset();
  if (display != M_NULL) MdispFree(display);
  m.MapaVisible = m.MapaTrabajo = m.MapaBase = M_NULL;
  m.Display = M_NULL;
  m.abierto = false;
}

}  // namespace

void Reemplazar(Matriz& campo, Matriz nueva) {
  LiberarMatriz(campo, 3);
  campo = nueva;
}

Matriz ConstruirVista(double alto_mundo, double dx, double dy, double angulo, int cx, int cy) {
  EstadoMapa& m = M();
  Reemplazar(m.MatrizGiro, NuevaMatriz(3));
  MatrizRotacionCentro(m.MatrizGiro, angulo, -static_cast<double>(cx), -static_cast<double>(cy));
  Reemplazar(m.MatrizDesplazamiento, NuevaMatriz(3));
  MatrizTraslacion(m.MatrizDesplazamiento, dx, alto_mundo - dy);
  Reemplazar(m.MatrizEspejo, NuevaMatriz(3));
  MatrizEspejoY(m.MatrizEspejo);
  Matriz escala = NuevaMatriz(3);
  MatrizEscala(m.EscalaInversa, m.EscalaInversa, escala);
  Matriz girado = Producto(m.MatrizEspejo, m.MatrizGiro);
  Matriz desplazado = Producto(girado, m.MatrizDesplazamiento);
  Matriz vista = Producto(desplazado, escala);
  LiberarMatriz(girado, 3);
  LiberarMatriz(desplazado, 3);
  LiberarMatriz(escala, 3);
  return vista;
}

void FijarVista(Matriz vista) {
  EstadoMapa& m = M();
  Reemplazar(m.MundoADispositivo, vista);
  Reemplazar(m.DispositivoAMundo, InvertirMatriz(vista));
}

void Color(double valor) {
  MgraColor(M_DEFAULT, valor);
}

bool RecortarLinea(Punto& a, Punto& b) {
  if (!(std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(b.x) && std::isfinite(b.y))) return false;
  auto cerca = [](Punto p) { return std::fabs(p.x) <= kLimiteLinea && std::fabs(p.y) <= kLimiteLinea; };
  if (cerca(a) && cerca(b)) return true;
  // The part of a + t (b - a), 0 <= t <= 1, inside the square (Liang and Barsky).
  const double d[2] = {b.x - a.x, b.y - a.y}, p0[2] = {a.x, a.y};
  double t0 = 0.0, t1 = 1.0;
  for (int eje = 0; eje < 2; ++eje) {
    for (const double lado : {-kLimiteLinea, kLimiteLinea}) {
      // Entering across this side where the line runs towards the square's inside.
      const double q = lado - p0[eje];
      if (d[eje] == 0.0) {
        if ((lado < 0 && q > 0) || (lado > 0 && q < 0)) return false;
        continue;
      }
      const double t = q / d[eje];
      if ((lado < 0) == (d[eje] > 0))
        t0 = std::max(t0, t);
      else
        t1 = std::min(t1, t);
    }
  }
  if (t0 > t1) return false;
  const Punto a0 = a;
  if (t0 > 0.0) a = {std::round(a0.x + t0 * d[0]), std::round(a0.y + t0 * d[1])};
  if (t1 < 1.0) b = {std::round(a0.x + t1 * d[0]), std::round(a0.y + t1 * d[1])};
  return true;
}

void Linea(int32_t buffer, Punto a, Punto b) {
  if (RecortarLinea(a, b)) MgraLine(M_DEFAULT, buffer, Entero(a.x), Entero(a.y), Entero(b.x), Entero(b.y));
}

// A map needs pixels and a scale whose inverse and world extent are finite numbers.
bool MedidasValidas(const char* funcion, int alto, int ancho, double escala) {
  const bool validas = alto > 0 && ancho > 0 && std::isfinite(escala) && escala > 0.0 &&
                       std::isfinite(1.0 / escala) && std::isfinite(static_cast<double>(alto) * escala) &&
                       std::isfinite(static_cast<double>(ancho) * escala);
  if (!validas)
    Depurar(std::string("Rovimo: ") + funcion + ": no map opened: " + std::to_string(ancho) + " x " +
            std::to_string(alto) + " pixels at " + std::to_string(escala) +
            " world units a pixel (both need positive finite values)");
  return validas;
}

bool AbrirBuffers(void* ventana, int alto, int ancho, double escala, int32_t sistema, int32_t* display,
                  int32_t* buffer) {
  EstadoMapa& m = M();
  if (m.abierto) Cerrar(m.Display);
  MIL_ID disp = M_NULL, visible = M_NULL, trabajo = M_NULL, base = M_NULL;
  MdispAlloc(sistema, M_DEFAULT, "M_DEFAULT", M_DEFAULT, &disp);
  MbufAllocColor(sistema, 3, ancho, alto, 8, M_ATRIB_MAPA, &visible);
  MbufAllocColor(sistema, 3, ancho, alto, 8, M_ATRIB_MAPA, &trabajo);
  MbufAllocColor(sistema, 3, ancho, alto, 8, M_ATRIB_MAPA, &base);
  if (display != nullptr) *display = disp;
  if (buffer != nullptr) *buffer = visible;
  if (disp == M_NULL || visible == M_NULL || trabajo == M_NULL || base == M_NULL) {
    // The imaging layer said why; a map without its buffers would only fail at every later call.
    Depurar("Rovimo: no map opened: the imaging layer refused its display or buffers");
    LiberarBuffer(base);
    LiberarBuffer(trabajo);
    LiberarBuffer(visible);
    if (disp != M_NULL) MdispFree(disp);
    if (display != nullptr) *display = M_NULL;
    if (buffer != nullptr) *buffer = M_NULL;
    return false;
  }
  MbufClear(visible, kBlanco);
  MdispSelectWindow(disp, visible, ventana);
  for (MIL_INT control : kControlesDisplay) MdispControl(disp, control, kValorControlDisplay);
  m.Display = disp;
  m.MapaVisible = visible;
  m.MapaTrabajo = trabajo;
  m.MapaBase = base;
  Color(kNegro);
  m.AnchoMapa = ancho;
  m.AltoMapa = alto;
  MbufClear(base, kBlanco);
  m.EscalaInversa = 1.0 / escala;
  m.ZonaX1 = 0.0;
  m.ZonaY1 = alto * escala;
  m.ZonaX2 = ancho * escala / 2.0;
  m.ZonaY2 = alto * escala / 2.0;
  m.AltoMundo = alto * escala;
  FijarVista(ConstruirVista(m.AltoMundo, 0, 0, 0, 0, 0));
  m.abierto = true;
  return true;
}

}  // namespace rovimo::mapa

using namespace rovimo;
using namespace rovimo::mapa;

extern "C" {

void ROVIMO_LLAMADA NuevoMapaMIL(void* ventana, int alto, int ancho, double escala, int32_t sistema,
                                 int32_t* display, int32_t* buffer) {
  Frontera("NuevoMapaMIL", [&] {
    if (MedidasValidas("NuevoMapaMIL", alto, ancho, escala))
      AbrirBuffers(ventana, alto, ancho, escala, sistema, display, buffer);
  });
}

void ROVIMO_LLAMADA SalvarMapaMIL(const char* fichero) {
  Frontera("SalvarMapaMIL", [&] {
    if (M().abierto && fichero != nullptr) MbufExport(fichero, M_FORMATO_BMP, M().MapaBase);
  });
}

void ROVIMO_LLAMADA CerrarMapaMIL(int32_t display) {
  Frontera("CerrarMapaMIL", [&] {
    if (M().abierto) Cerrar(display);
  });
}

void ROVIMO_LLAMADA TransfMundoDispositivo(double x, double y, double* columna, double* fila) {
  Frontera("TransfMundoDispositivo", [&] {
    if (M().MundoADispositivo == nullptr) return;
    const Punto p = TransformarPunto(M().MundoADispositivo, x, y);
    if (columna != nullptr) *columna = p.x;
    if (fila != nullptr) *fila = p.y;
  });
}

void ROVIMO_LLAMADA TransfDispositivoMundo(double columna, double fila, double* x, double* y) {
  Frontera("TransfDispositivoMundo", [&] {
    if (M().DispositivoAMundo == nullptr) return;
    const Punto p = TransformarPunto(M().DispositivoAMundo, columna, fila);
    if (x != nullptr) *x = p.x;
    if (y != nullptr) *y = p.y;
  });
}

void ROVIMO_LLAMADA SplineTracer(double x1, double y1, double x2, double y2) {
  Frontera("SplineTracer", [&] {
    EstadoMapa& m = M();
    if (!m.abierto) return;
    const Punto a = TransformarPunto(m.MundoADispositivo, x1, y1);
    const Punto b = TransformarPunto(m.MundoADispositivo, x2, y2);
    Color(kNegro);
    Linea(m.MapaBase, a, b);
    Linea(m.MapaVisible, a, b);
  });
}

}  // extern "C"
