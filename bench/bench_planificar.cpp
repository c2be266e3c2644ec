// The planning phase as the example host runs it, from the saved map file to the spline
// (PlanificarRuta, smooth, RadiGir, SplinesLibre), over 100 seeds on each bundled map and on the
// drawn floor plans: the share of seeds that reach the goal, the median and 95th percentile of
// the milliseconds, and the nodes the roadmap ended with. Goal on the office map: median at most
// 5 ms, 95th percentile at most 20 ms.
//
// Then the ways of adding nodes compared where the published build leaves most to do (100
// published nodes instead of 400): the same figures for each mix of uniform, bridge-test and
// frontier draws.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "planner/planificar.h"
#include "tests/comun/mapa_guardado.h"
#include "tests/comun/planos.h"
#include <imaging/imaging.h>
#include <rovimo/rovimo.h>
#include <trazea/trazea.h>

namespace {

struct Mapa {
  std::string nombre, fichero;
  int32_t ancho, alto;
  double mmPorPixel;
  double ix, iy, gx, gy;  // pixels
};

const std::filesystem::path kCarpeta = std::filesystem::temp_directory_path() / "bench_planificar";

Mapa Guardado(const std::string& carpeta, int ancho, int alto, double mm, double metaX, double metaY) {
  Mapa m{carpeta, (kCarpeta / (carpeta + ".bmp")).string(), ancho, alto, mm, 0, 0, 0, 0};
  const prueba::MapaGuardado g =
      prueba::GuardarMapaIncluido(carpeta, ancho, alto, mm, metaX, metaY, m.fichero);
  m.ix = g.inicioX;
  m.iy = g.inicioY;
  m.gx = g.metaX;
  m.gy = g.metaY;
  return m;
}

Mapa DePlano(const planos::Plano& p) {
  const std::string fichero = (kCarpeta / (p.nombre + ".bmp")).string();
  imaging::GuardarBmp(fichero, p.imagen);
  return {p.nombre,  fichero,   p.imagen.ancho, p.imagen.alto, planos::kMmPorPixel,
          p.inicioX, p.inicioY, p.metaX,        p.metaY};
}

struct Cifras {
  int exitos = 0, semillas = 0;
  std::vector<double> ms;
  std::vector<int> nodos;
};

double Percentil(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(
      std::min<double>(static_cast<double>(v.size()) - 1, p * static_cast<double>(v.size())))];
}

Cifras Medir(const Mapa& m, int16_t publicados, int semillas) {
  Cifras c;
  int32_t app = 0, sys = 0;
  MappAlloc(M_DEFAULT, &app);
  MsysAlloc("milvga.dll", M_DEFAULT, M_DEFAULT, &sys);
  for (int s = 1; s <= semillas; ++s) {
    trazea::FijarSemilla(static_cast<uint64_t>(s));
    const auto t0 = std::chrono::steady_clock::now();
    trazea::Velmor p;
    trazea::Matriu v7, tree7, dist7, cami, cortes;
    std::string fichero = m.fichero;
    trazea::AjustesRoadMap ajustes;
    ajustes.Escala = 1.0 / m.mmPorPixel;
    ajustes.ample7 = static_cast<int16_t>(m.ancho);
    ajustes.alt7 = static_cast<int16_t>(m.alto);
    ajustes.vmax = publicados;
    trazea::PresupuestoRuta presupuesto;
    trazea::InformeRuta informe;
    float rad = 400;
    double ix = m.ix, iy = m.iy, gx = m.gx, gy = m.gy, escala = ajustes.Escala, radio = 400;
    bool bien = p.PlanificarRuta(fichero, v7, tree7, dist7, cami, ix, iy, gx, gy, rad, ajustes, presupuesto,
                                 app, sys, informe) != 0;
    if (bien) {
      p.smooth(cami, v7, cortes, escala, radio);
      p.RadiGir(cami, v7);
      trazea::Arreglo2D<double> muestras;
      bien = p.SplinesLibre(cami, v7, muestras, fichero, app, sys, radio, escala) >= 0;
    }
    const auto t1 = std::chrono::steady_clock::now();
    c.ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    c.nodos.push_back(informe.nodos);
    c.exitos += bien ? 1 : 0;
    ++c.semillas;
  }
  MsysFree(sys);
  MappFree(app);
  return c;
}

void Imprimir(const std::string& que, const Cifras& c) {
  std::vector<double> nodos(c.nodos.begin(), c.nodos.end());
  std::printf("%-34s %4d/%-4d %8.2f %8.2f %8.0f %8.0f %8.0f\n", que.c_str(), c.exitos, c.semillas,
              Percentil(c.ms, 0.5), Percentil(c.ms, 0.95), Percentil(nodos, 0.5), Percentil(nodos, 0.95),
              *std::max_element(nodos.begin(), nodos.end()));
}

}  // namespace

int main() {
  std::filesystem::create_directories(kCarpeta);
  trazea::PermitirPantalla(false);
  trazea::InstalarManejadorMensajes([](const std::string&) {});
  const std::vector<Mapa> mapas = {
      Guardado("sala", 300, 200, 20, 5200, 3200),
      Guardado("oficina", 400, 300, 40, 14600, 10800),
      Guardado("pasillo", 500, 300, 40, 19000, 2500),
      Guardado("nave", 500, 375, 40, 18000, 13000),
      DePlano(planos::Habitaciones()),
      DePlano(planos::PasilloConHabitaciones()),
      DePlano(planos::Estanterias()),
  };
  const char* cabecera = "%-34s %9s %8s %8s %8s %8s %8s\n";
  std::printf("planning phase, map file to spline, 100 seeds, 400 published nodes, robot radius 400 mm\n");
  std::printf(cabecera, "map", "reached", "ms p50", "ms p95", "nodes50", "nodes95", "nodesmax");
  for (const Mapa& m : mapas) Imprimir(m.nombre, Medir(m, 400, 100));

  struct Forma {
    const char* nombre;
    trazea::MezclaMuestreo mezcla;
  };
  const Forma formas[] = {
      {"uniform", {1, 0, 0}},        {"bridge", {0, 1, 0}},           {"frontier", {0, 0, 1}},
      {"uniform+bridge", {1, 1, 0}}, {"uniform+frontier", {1, 0, 1}}, {"mix 1:1:2 (default)", {1, 1, 2}},
      {"mix 1:2:1", {1, 2, 1}},
  };
  std::printf("\nways of adding nodes, 100 published nodes, 100 seeds\n");
  std::printf(cabecera, "map / mix", "reached", "ms p50", "ms p95", "nodes50", "nodes95", "nodesmax");
  const trazea::MezclaMuestreo antes = trazea::MezclaDelHilo();
  for (const Mapa& m : mapas) {
    if (m.nombre == "sala") continue;  // open: nothing to add
    for (const Forma& f : formas) {
      trazea::MezclaDelHilo() = f.mezcla;
      Imprimir(m.nombre + " / " + f.nombre, Medir(m, 100, 100));
    }
  }
  trazea::MezclaDelHilo() = antes;
  std::filesystem::remove_all(kCarpeta);
}
