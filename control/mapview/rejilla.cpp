// Grid maps in the map view: a YAML with its picture (or a bare picture) as the base map, its
// world frame from the grid's origin and resolution, and the base map written back as PGM + YAML.
#include <cmath>
#include <string>

#include "control/depuracion.h"
#include "control/frontera.h"
#include "control/mapview/vista.h"
#include <imaging/imaging.h>
#include <rovimo/rovimo.h>

namespace rovimo::mapa {

namespace {

// Whole micrometres: what the grid files carry, without the inverse matrix's last bits.
double Micras(double mm) {
  return std::round(mm * 1000.0) / 1000.0;
}

}  // namespace

void DibujarRejilla() {
  EstadoMapa& m = M();
  const imaging::MapaRejilla& g = *m.Rejilla;
  const Matriz d = m.DispositivoAMundo;
  imaging::Imagen img;
  img.ancho = m.AnchoMapa;
  img.alto = m.AltoMapa;
  img.rgb.resize(static_cast<size_t>(img.ancho) * static_cast<size_t>(img.alto) * 3);
  const auto* celdas = reinterpret_cast<const uint8_t*>(g.imagen.rgb.data());
  for (int32_t r = 0; r < img.alto; ++r) {
    for (int32_t c = 0; c < img.ancho; ++c) {
      const double u = c + 0.5, v = r + 0.5;
      const double x = u * d[0][0] + v * d[1][0] + d[2][0], y = u * d[0][1] + v * d[1][1] + d[2][1];
      const double gc = std::floor((x - g.origenX) / g.mmPorPixel);
      const double gf = g.imagen.alto - 1 - std::floor((y - g.origenY) / g.mmPorPixel);
      uint8_t valor = 0;
      if (gc >= 0 && gc < g.imagen.ancho && gf >= 0 && gf < g.imagen.alto)
        valor = celdas[3 * (static_cast<size_t>(gf) * static_cast<size_t>(g.imagen.ancho) +
                            static_cast<size_t>(gc))];
      img.rgb.replace(3 * (static_cast<size_t>(r) * static_cast<size_t>(img.ancho) + static_cast<size_t>(c)),
                      3, 3, static_cast<char>(valor));
    }
  }
  imaging::CargarImagen(img, m.MapaTrabajo);
}

}  // namespace rovimo::mapa

using namespace rovimo;
using namespace rovimo::mapa;

extern "C" {

int ROVIMO_LLAMADA AbrirMapaImagen(void* ventana, const char* fichero, double escala, int32_t sistema,
                                   int* alto, int* ancho, double* escala_mapa, int32_t* display,
                                   int32_t* buffer) {
  return Frontera("AbrirMapaImagen", [&]() -> int {
    if (fichero == nullptr) {
      Depurar("Rovimo: AbrirMapaImagen: no map opened: no file named");
      return 0;
    }
    auto rejilla = std::make_unique<imaging::MapaRejilla>();
    std::string error;
    if (!imaging::CargarMapaRejilla(fichero, escala, imaging::Desconocido::Obstaculo, rejilla.get(),
                                    &error)) {
      Depurar("Rovimo: AbrirMapaImagen: no map opened: " + error);
      return 0;
    }
    const imaging::MapaRejilla& g = *rejilla;
    if (!MedidasValidas("AbrirMapaImagen", g.imagen.alto, g.imagen.ancho, g.mmPorPixel)) return 0;
    EstadoMapa& m = M();
    if (!AbrirBuffers(ventana, g.imagen.alto, g.imagen.ancho, g.mmPorPixel, sistema, display, buffer))
      return 0;
    // The grid's own frame: its bottom-left corner at its origin.
    FijarVista(ConstruirVista(m.AltoMundo, -g.origenX, -g.origenY, 0, 0, 0));
    m.ZonaX1 += g.origenX;
    m.ZonaX2 += g.origenX;
    m.ZonaY1 += g.origenY;
    m.ZonaY2 += g.origenY;
    m.Rejilla = std::move(rejilla);
    DibujarRejilla();
    MbufCopy(m.MapaTrabajo, m.MapaBase);
    if (alto != nullptr) *alto = m.AltoMapa;
    if (ancho != nullptr) *ancho = m.AnchoMapa;
    if (escala_mapa != nullptr) *escala_mapa = m.Rejilla->mmPorPixel;
    return 1;
  });
}

int ROVIMO_LLAMADA SalvarMapaRejilla(const char* fichero) {
  return Frontera("SalvarMapaRejilla", [&]() -> int {
    EstadoMapa& m = M();
    if (!m.abierto || fichero == nullptr) return 0;
    const Matriz d = m.DispositivoAMundo;
    const double mm = 1.0 / m.EscalaInversa;
    // A grid's rows and columns run along the world's axes: a turned view has no such file.
    if (std::fabs(d[0][1]) > 1e-9 * mm || std::fabs(d[1][0]) > 1e-9 * mm) {
      Depurar(std::string("Rovimo: SalvarMapaRejilla: ") + fichero + " not written: the view is turned");
      return 0;
    }
    imaging::Vista v;
    if (!imaging::VistaDe(m.MapaBase, &v)) return 0;
    imaging::Imagen img;
    img.ancho = v.ancho;
    img.alto = v.alto;
    img.rgb.resize(static_cast<size_t>(v.ancho) * static_cast<size_t>(v.alto) * 3);
    for (int32_t y = 0; y < v.alto; ++y)
      for (int32_t x = 0; x < v.ancho; ++x)
        for (int b = 0; b < 3; ++b)
          img.rgb[3 * (static_cast<size_t>(y) * static_cast<size_t>(v.ancho) + static_cast<size_t>(x)) +
                  static_cast<size_t>(b)] =
              static_cast<char>(
                  v.banda[b][static_cast<size_t>(y) * static_cast<size_t>(v.paso) + static_cast<size_t>(x)]);
    // The world position of the bottom-left corner: device (0, AltoMapa).
    const double ox = Micras(m.AltoMapa * d[1][0] + d[2][0]), oy = Micras(m.AltoMapa * d[1][1] + d[2][1]);
    std::string error;
    if (!imaging::GuardarMapaRejilla(fichero, img, Micras(mm), ox, oy, &error)) {
      Depurar("Rovimo: SalvarMapaRejilla: " + error);
      return 0;
    }
    return 1;
  });
}

}  // extern "C"
