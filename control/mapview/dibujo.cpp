// Drawing of the map's objects (boundary and obstacles, outlined and filled), the polygon tests
// behind the fill's seed search, the high-resolution zone, and the opening of a map from its
// description file.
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

// Bands of a graphics value: a grey level below 256, else a packed 0x40BBGGRR colour.
void Bandas(double valor, uint8_t rgb[3]) {
  if (valor < 256.0) {
    rgb[0] = rgb[1] = rgb[2] = static_cast<uint8_t>(valor);
    return;
  }
  const auto v = static_cast<uint32_t>(valor);
  for (int b = 0; b < 3; ++b) rgb[b] = static_cast<uint8_t>(v >> (8 * b));
}

bool PixelDeColor(const imaging::Vista& v, int32_t x, int32_t y, double valor) {
  uint8_t rgb[3];
  Bandas(valor, rgb);
  const size_t i = static_cast<size_t>(y) * static_cast<size_t>(v.paso) + static_cast<size_t>(x);
  return v.banda[0][i] == rgb[0] && v.banda[1][i] == rgb[1] && v.banda[2][i] == rgb[2];
}

// Lines from each converted vertex to the next along the object's list, and back to the first.
void Unir(const std::vector<Punto>& recorrido) {
  const int32_t buffer = M().MapaTrabajo;
  for (size_t i = 1; i < recorrido.size(); ++i) Linea(buffer, recorrido[i - 1], recorrido[i]);
  if (!recorrido.empty()) Linea(buffer, recorrido.back(), recorrido.front());
}

// Converts the vertices in list order and draws the outline; returns the device outline in the
// order a list built vertex by vertex at its head holds them (the file's order).
template <class Convertir>
std::vector<Punto> Contorno(const ObjetoMapa& objeto, Convertir&& convertir, std::vector<Punto>& recorrido) {
  for (const VerticeMapa* v = objeto.Vertices; v != nullptr; v = v->Siguiente)
    recorrido.push_back(convertir(*v));
  Unir(recorrido);
  return std::vector<Punto>(recorrido.rbegin(), recorrido.rend());
}

}  // namespace

bool PuntoEnSegmento(Punto a, Punto b, double x, double y) {
  if (a.x == b.x && a.x == x) return y >= std::min(a.y, b.y) && y <= std::max(a.y, b.y);
  if (a.y == b.y && a.y == y) return x >= std::min(a.x, b.x) && x <= std::max(a.x, b.x);
  return false;
}

bool PuntoDentroPoligono(const std::vector<Punto>& anillo, double x, double y) {
  if (anillo.empty()) return false;
  auto cuadrante = [&](Punto v) {
    if (v.x > x) return v.y > y ? 0 : 3;
    return v.y > y ? 1 : 2;
  };
  int q = cuadrante(anillo.front());
  int suma = 0;
  for (size_t i = 0; i < anillo.size(); ++i) {
    const Punto a = anillo[i];
    const Punto b = anillo[(i + 1) % anillo.size()];
    if (PuntoEnSegmento(a, b, x, y)) return false;
    const int q2 = cuadrante(b);
    int d = q2 - q;
    if (d == 3) {
      d = -1;
    } else if (d == -3) {
      d = 1;
    } else if (d == 2 || d == -2) {
      // A jump across the point: which way round depends on where the edge crosses its row.
      const double xi = b.x - (b.y - y) * (a.x - b.x) / (a.y - b.y);
      if (xi > x) d = -d;
    }
    suma += d;
    q = q2;
  }
  return suma == 4 || suma == -4;
}

bool PuntoEnImagen(double x, double y) {
  return x >= 0 && x <= M().AnchoMapa && y >= 0 && y <= M().AltoMapa;
}

namespace {

// Visits the pixels of the image (the map's size within the buffer's) that lie in the outline's
// bounding box, row by row: only those can be inside it.
template <class F>
void RecorrerCaja(const std::vector<Punto>& contorno, const imaging::Vista& vista, F&& pixel) {
  double x0 = contorno.front().x, x1 = x0, y0 = contorno.front().y, y1 = y0;
  for (const Punto& v : contorno) {
    x0 = std::min(x0, v.x);
    x1 = std::max(x1, v.x);
    y0 = std::min(y0, v.y);
    y1 = std::max(y1, v.y);
  }
  const double ancho = std::min(M().AnchoMapa, vista.ancho), alto = std::min(M().AltoMapa, vista.alto);
  if (!(x1 >= 0 && y1 >= 0 && x0 < ancho && y0 < alto)) return;
  const auto c0 = static_cast<int32_t>(std::max(0.0, std::ceil(x0)));
  const auto c1 = static_cast<int32_t>(std::min(ancho - 1, std::floor(x1)));
  const auto f0 = static_cast<int32_t>(std::max(0.0, std::ceil(y0)));
  const auto f1 = static_cast<int32_t>(std::min(alto - 1, std::floor(y1)));
  for (int32_t y = f0; y <= f1; ++y)
    for (int32_t x = c0; x <= c1; ++x) pixel(x, y);
}

}  // namespace

bool RellenarPoligono(const std::vector<Punto>& contorno, int32_t buffer, double color,
                      double color_contorno) {
  imaging::Vista vista;
  if (contorno.empty() || !imaging::VistaDe(buffer, &vista)) return false;
  // A seed must be a pixel of the buffer that the fill can spread from: not on the outline (a
  // slanted edge passes the quadrant count) and not already of the fill's colour.
  // The colours are looked at before the inside test, which costs a pass over the outline.
  auto semilla = [&](double x, double y) {
    if (!PuntoEnImagen(x, y)) return false;
    if (x >= M().AnchoMapa || y >= M().AltoMapa || x >= vista.ancho || y >= vista.alto) return false;
    const auto px = static_cast<int32_t>(x), py = static_cast<int32_t>(y);
    return !PixelDeColor(vista, px, py, color_contorno) && !PixelDeColor(vista, px, py, color) &&
           PuntoDentroPoligono(contorno, x, y);
  };
  auto rellenar = [&](double x, double y) {
    Color(color);
    MgraFill(M_DEFAULT, buffer, static_cast<int32_t>(x), static_cast<int32_t>(y));
    return true;
  };
  // Probes around each vertex, counter-clockwise from the right, relative to the first one.
  static constexpr int kRumbos[8][2] = {{0, 0},  {0, 1},   {-1, 1},  {-2, 1},
                                        {-2, 0}, {-2, -1}, {-1, -1}, {0, -1}};
  for (const double paso : {10.0, 2.0}) {
    for (const Punto& v : contorno) {
      const double x0 = Truncado(v.x + paso), y0 = Truncado(v.y);
      for (const auto& r : kRumbos) {
        const double x = x0 + r[0] * paso, y = y0 + r[1] * paso;
        if (semilla(x, y)) return rellenar(x, y);
      }
    }
  }
  // No vertex near enough the picture (an outline larger than the map, or moved off it by a
  // rescale): the first pixel of the picture that qualifies, row by row.
  bool hallada = false;
  int32_t sx = 0, sy = 0;
  RecorrerCaja(contorno, vista, [&](int32_t x, int32_t y) {
    if (hallada || !semilla(x, y)) return;
    hallada = true;
    sx = x;
    sy = y;
  });
  return hallada && rellenar(sx, sy);
}

void CompletarInterior(const std::vector<Punto>& contorno, int32_t buffer, double color,
                       double color_contorno) {
  imaging::Vista vista;
  if (contorno.empty() || !imaging::VistaDe(buffer, &vista)) return;
  Color(color);
  // Runs of a row drawn as one line each.
  int32_t fila = -1, desde = -1, hasta = -1;
  auto cerrar = [&] {
    if (desde >= 0) MgraLine(M_DEFAULT, buffer, desde, fila, hasta, fila);
    desde = -1;
  };
  RecorrerCaja(contorno, vista, [&](int32_t x, int32_t y) {
    if (y != fila || x != hasta + 1) cerrar();
    fila = y;
    const bool falta = !PixelDeColor(vista, x, y, color) && !PixelDeColor(vista, x, y, color_contorno) &&
                       PuntoDentroPoligono(contorno, x, y);
    if (!falta) return;
    if (desde < 0) desde = x;
    hasta = x;
  });
  cerrar();
}

void DibujarObjeto(const ObjetoMapa& objeto, int relleno) {
  EstadoMapa& m = M();
  const bool rellenar = relleno == 1;
  std::vector<Punto> recorrido;
  switch (Clase(objeto)) {
    case ClaseObjeto::Limite: {
      MbufClear(m.MapaTrabajo, rellenar ? kNegro : kBlanco);
      Color(rellenar ? kBlanco : kNegro);
      const auto contorno = Contorno(
          objeto, [&](const VerticeMapa& v) { return TransformarPunto(m.MundoADispositivo, v.X, v.Y); },
          recorrido);
      if (rellenar) RellenarPoligono(contorno, m.MapaTrabajo, kBlanco, kBlanco);
      break;
    }
    case ClaseObjeto::Obstaculo: {
      if (m.MatrizObjeto == nullptr) m.MatrizObjeto = NuevaMatriz(3);
      MatrizTraslacion(m.MatrizDesplazamiento, objeto.X, objeto.Y);
      MatrizRotacion(m.MatrizGiro, objeto.Angulo);
      MultiplicarMatrices(m.MatrizGiro, m.MatrizDesplazamiento, m.MatrizObjeto);
      Color(kGrisObstaculo);
      const auto contorno = Contorno(
          objeto,
          [&](const VerticeMapa& v) {
            const Punto w = TransformarPunto(m.MatrizObjeto, v.X, v.Y);
            return TransformarPunto(m.MundoADispositivo, w.x, w.y);
          },
          recorrido);
      if (rellenar) {
        // Too small or too thin for a seed: a grey outline alone would be free space to the
        // planner, so the obstacle is drawn black.
        if (!RellenarPoligono(contorno, m.MapaTrabajo, kNegro, kGrisObstaculo)) {
          Color(kNegro);
          Unir(recorrido);
        }
        // An outline that cuts its inside in two (a one-pixel neck, a crossing, two parts that
        // touch at a corner) keeps the seed's fill to one part: the others are filled here.
        CompletarInterior(contorno, m.MapaTrabajo, kNegro, kGrisObstaculo);
      }
      break;
    }
    case ClaseObjeto::Otro:
      break;
  }
}

void DibujarObjetos(const TablaMapa& tabla, int relleno) {
  for (const ObjetoMapa* objeto : tabla) {
    if (objeto == nullptr) break;
    DibujarObjeto(*objeto, relleno);
  }
}

void DibujarZona(double x1, double y1, double x2, double y2, int bandera) {
  if (bandera != 1) return;
  const Punto a = TransformarPunto(M().MundoADispositivo, x1, y1);
  const Punto b = TransformarPunto(M().MundoADispositivo, x2, y2);
  Color(kColorZona);
  MgraRect(M_DEFAULT, M().MapaTrabajo, Entero(a.x), Entero(a.y), Entero(b.x), Entero(b.y));
  Color(kNegro);
}

}  // namespace rovimo::mapa

using namespace rovimo;
using namespace rovimo::mapa;

extern "C" void ROVIMO_LLAMADA AbrirMapaMIL(void* ventana, const char* fichero, const char* prefijo,
                                            int* alto, int* ancho, double escala, double* x, double* y,
                                            double* rumbo, int32_t sistema, int32_t* display,
                                            int32_t* buffer) {
  Frontera("AbrirMapaMIL", [&] {
    if (alto == nullptr || ancho == nullptr) {
      Depurar("Rovimo: AbrirMapaMIL: no map opened: no size given");
      return;
    }
    if (!MedidasValidas("AbrirMapaMIL", *alto, *ancho, escala)) return;
    EstadoMapa& m = M();
    VaciarTablaObjetos(m.TablaObjetos);
    Reemplazar(m.MatrizObjeto, NuevaMatriz(3));
    if (!AbrirBuffers(ventana, *alto, *ancho, escala, sistema, display, buffer)) return;
    // A rejected description leaves the table empty: MapaTrabajo stays as allocated, all black.
    LeerDescripcionMapa(m.TablaObjetos, fichero, prefijo, x, y, rumbo);
    DibujarObjetos(m.TablaObjetos, 1);
    MbufCopy(m.MapaTrabajo, m.MapaBase);
  });
}
