#include "host/plan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "host/leyenda.h"
#include <imaging/imaging.h>

namespace anfitrion {

namespace {

using trazea::Matriu;

void Dimensionar(Matriu& m, int32_t filas, int32_t columnas) {
  m.mat.Dimensionar(0, filas, 0, columnas);
}

void ImprimirRuta(const char* titulo, const Matriu& cami, const Matriu& v7) {
  std::printf("%s:", titulo);
  for (int32_t j = 0; j <= cami.mat.Superior(1); ++j) {
    const int16_t n = cami.mat(2, j);
    if (n == 0 && j > 0) break;
    std::printf(" %d(%d,%d)", n, v7.mat(n, 0), v7.mat(n, 1));
  }
  std::printf("\n");
}

// Length in pixels of row 2's route over the node coordinates.
double LongitudRuta(const Matriu& cami, const Matriu& v7) {
  double l = 0;
  for (int32_t j = 0; j < cami.mat.Superior(1) && cami.mat(2, j + 1) != 0; ++j) {
    const int16_t a = cami.mat(2, j), b = cami.mat(2, j + 1);
    l += std::hypot(v7.mat(b, 0) - v7.mat(a, 0), v7.mat(b, 1) - v7.mat(a, 1));
  }
  return l;
}

void ContarAristas(Plan& plan) {
  plan.aristas = 0;
  for (int32_t i = 1; i <= plan.ultimoNodo; ++i) plan.aristas += plan.tree7.mat(i, 1);
  plan.aristas /= 2;  // each edge is listed at both its nodes
}

void Construir(trazea::Velmor& planificador, const MapaGuardado& mapa, const Opciones& o, double ix,
               double iy, double dx, double dy, Plan& plan) {
  std::string fichero = mapa.fichero;
  double escala = 1.0 / o.mmPorPixel;  // pixels per mm
  int32_t app = mapa.app, sys = mapa.sys;
  bool replanif = false, visualizar = o.visualizar;
  trazea::Zona zona;
  // Rows of the node matrices: RoadMap numbers its nodes 1 to vmax, RoadMap2 places vmax nodes
  // after the start and the goal.
  plan.ultimoNodo = o.fases == 1 ? std::max(o.nodos, 2) : o.nodos + 2;
  const int32_t filas = plan.ultimoNodo;
  const int32_t columnas = std::max<int32_t>(o.gradoMax, 2) + o.vecinos + 1 + 2;  // two more for the search
  Dimensionar(plan.v7, filas + 1, 2);
  Dimensionar(plan.tree7, filas + 1, columnas);
  Dimensionar(plan.dist7, filas, filas);
  Dimensionar(plan.corta, 2, filas + 1);
  Dimensionar(plan.publicada, 2, filas + 1);
  if (o.fases == 1) {
    int16_t ample = static_cast<int16_t>(mapa.ancho), alt = static_cast<int16_t>(mapa.alto);
    float rad = static_cast<float>(o.radio);
    int16_t nodos = static_cast<int16_t>(filas), dmax = static_cast<int16_t>(o.distanciaMax),
            dmin = static_cast<int16_t>(o.distanciaMin), vecinos = static_cast<int16_t>(o.vecinos),
            grado = static_cast<int16_t>(o.gradoMax);
    planificador.RoadMap(fichero, plan.v7, plan.tree7, plan.dist7, escala, ample, alt, rad, nodos, dmax, dmin,
                         vecinos, grado, ix, iy, dx, dy, app, sys, replanif, zona, visualizar);
  } else {
    double ample = mapa.ancho, alt = mapa.alto, rad = o.radio, nodos = o.nodos, dmax = o.distanciaMax,
           dmin = o.distanciaMin, vecinos = o.vecinos, grado = o.gradoMax, paso = 10;
    bool adicion = false;
    planificador.RoadMap2(fichero, plan.v7, plan.tree7, plan.dist7, escala, ample, alt, rad, nodos, dmax,
                          dmin, vecinos, grado, ix, iy, dx, dy, app, sys, replanif, paso, adicion, zona,
                          visualizar);
  }
  ContarAristas(plan);
}

trazea::AjustesRoadMap Ajustes(const MapaGuardado& mapa, const Opciones& o) {
  trazea::AjustesRoadMap ajustes;
  ajustes.Escala = 1.0 / o.mmPorPixel;
  ajustes.ample7 = static_cast<int16_t>(mapa.ancho);
  ajustes.alt7 = static_cast<int16_t>(mapa.alto);
  ajustes.vmax = static_cast<int16_t>(std::max(o.nodos, 2));
  ajustes.dismax7 = static_cast<int16_t>(o.distanciaMax);
  ajustes.dismin = static_cast<int16_t>(o.distanciaMin);
  ajustes.kvehins = static_cast<int16_t>(o.vecinos);
  ajustes.conmax = static_cast<int16_t>(o.gradoMax);
  ajustes.Visualizar = o.visualizar;
  return ajustes;
}

// The roadmap grown until start and goal are joined, with the shortest route on it; a line at
// the published build and after each round of added nodes.
bool PlanificarCreciendo(trazea::Velmor& planificador, const MapaGuardado& mapa, const Opciones& o, double ix,
                         double iy, double dx, double dy, const std::string& png, Plan& plan,
                         double& longitud) {
  std::string fichero = mapa.fichero;
  int32_t app = mapa.app, sys = mapa.sys;
  float rad = static_cast<float>(o.radio);
  trazea::AjustesRoadMap ajustes = Ajustes(mapa, o);
  trazea::PresupuestoRuta presupuesto{o.presupuestoNodos, o.presupuestoMs};
  auto progreso = [](const trazea::InformeRuta& i) {
    if (i.rondas == 0) {
      if (!i.unidos)
        std::printf("roadmap: %d nodes, %d edges by the published rule; start and goal apart, growing\n",
                    i.nodos, i.aristas);
    } else {
      std::printf("roadmap: growing, %d nodes, %d edges, %lld ms%s\n", i.nodos, i.aristas,
                  static_cast<long long>(i.milisegundos), i.unidos ? ", start and goal joined" : "");
    }
  };
  const bool hay =
      planificador.PlanificarRuta(fichero, plan.v7, plan.tree7, plan.dist7, plan.corta, ix, iy, dx, dy, rad,
                                  ajustes, presupuesto, app, sys, plan.informe, progreso) != 0;
  plan.ultimoNodo = plan.informe.nodos;
  ContarAristas(plan);
  trazea::GuardarLienzoPng(png);  // with the route drawn on it when there is one
  if (hay) longitud = plan.informe.longitud;
  return hay;
}

}  // namespace

Resultado Formar(trazea::Velmor& planificador, const MapaGuardado& mapa, const Opciones& o,
                 const std::string& carpeta, Plan& plan, std::string& motivo);

Resultado Planificar(trazea::Velmor& planificador, const MapaGuardado& mapa, const Opciones& o, double ix,
                     double iy, double dx, double dy, const std::string& carpeta, Plan& plan,
                     std::string& ultimoMensaje, std::string& motivo) {
  const std::filesystem::path salida = carpeta;
  plan.elegidaPublicada = o.publicada;
  ultimoMensaje.clear();
  bool hay = false;
  if (!o.publicada && o.fases == 1) {
    hay = PlanificarCreciendo(planificador, mapa, o, ix, iy, dx, dy, (salida / "1-roadmap.png").string(),
                              plan, plan.longitudCorta);
    std::printf("roadmap: %d nodes, %d edges (%d by the published rule, %d rounds added, %lld ms)\n",
                plan.ultimoNodo, plan.aristas, plan.informe.nodosPublicados, plan.informe.rondas,
                static_cast<long long>(plan.informe.milisegundos));
    if (!hay) motivo = plan.informe.motivo;
  } else {
    Construir(planificador, mapa, o, ix, iy, dx, dy, plan);
    std::printf("roadmap: %d nodes, %d edges\n", plan.ultimoNodo, plan.aristas);
    trazea::GuardarLienzoPng((salida / "1-roadmap.png").string());
    int32_t meta = 2, inicio = 1, limIter = o.limiteIteraciones, limTiempo = o.limiteTiempoMs;
    double limRutas = o.limiteRutas;
    trazea::Variante longitud;
    // Only the search whose route is shaped runs; each says in a message box why it found nothing.
    if (o.publicada) {
      hay = planificador.backtracking(meta, inicio, plan.publicada, plan.tree7, plan.dist7, plan.v7, longitud,
                                      limRutas, limIter, limTiempo) != 0;
    } else {
      hay =
          planificador.RutaMasCorta(meta, inicio, plan.corta, plan.tree7, plan.dist7, plan.v7, longitud) != 0;
    }
    if (hay) (o.publicada ? plan.longitudPublicada : plan.longitudCorta) = trazea::ValorNumerico(longitud);
    if (!hay)
      motivo = o.publicada ? "the published depth-first search found no route within its limits"
                           : "start and goal are not joined on the roadmap";
  }
  if (!hay) return Resultado::SinRuta;
  return Formar(planificador, mapa, o, carpeta, plan, motivo);
}

// The chosen route shaped: corners cut, turns drawn, the spline; the canvas PNGs into `carpeta`
// when it is given.
Resultado Formar(trazea::Velmor& planificador, const MapaGuardado& mapa, const Opciones& o,
                 const std::string& carpeta, Plan& plan, std::string& motivo) {
  const std::filesystem::path salida = carpeta;
  auto lienzo = [&](const char* nombre) {
    if (!carpeta.empty()) trazea::GuardarLienzoPng((salida / nombre).string());
  };
  if (o.publicada) {
    plan.nodosPublicada = plan.publicada.n2;
    std::printf("published search's route: %d nodes, %.1f pixels\n", plan.nodosPublicada,
                plan.longitudPublicada);
    ImprimirRuta("  nodes", plan.publicada, plan.v7);
  } else {
    plan.nodosCorta = plan.corta.n2;
    std::printf("shortest route: %d nodes, %.1f pixels\n", plan.nodosCorta, plan.longitudCorta);
    ImprimirRuta("  nodes", plan.corta, plan.v7);
  }
  lienzo("2-route.png");

  Matriu& cami = plan.Elegida();
  std::printf("shaping the %s\n", o.publicada ? "published search's route" : "shortest route");
  double escala = 1.0 / o.mmPorPixel, radio = o.radio;
  Matriu resultado;
  planificador.smooth(cami, plan.v7, resultado, escala, radio);
  plan.nodosSuavizada = cami.n2;
  plan.longitudSuavizada = LongitudRuta(cami, plan.v7);
  std::printf("after corner cutting: %d nodes, %.1f pixels\n", plan.nodosSuavizada, plan.longitudSuavizada);
  ImprimirRuta("  nodes", cami, plan.v7);

  planificador.RadiGir(cami, plan.v7);
  if (o.publicada) {
    plan.ultima = planificador.Splines(cami, plan.v7, plan.muestras);
  } else {
    std::string fichero = mapa.fichero;
    int32_t app = mapa.app, sys = mapa.sys;
    plan.ultima = planificador.SplinesLibre(cami, plan.v7, plan.muestras, fichero, app, sys, radio, escala);
    if (plan.ultima < 0) {
      motivo = "a leg of the route is blocked at " + std::to_string(static_cast<int>(o.radio)) + " mm";
      return Resultado::SinRuta;
    }
  }
  std::printf("spline: %d samples, from (%.1f, %.1f) to (%.1f, %.1f) pixels\n", plan.ultima + 1,
              plan.muestras(0, 0), plan.muestras(0, 1), plan.muestras(plan.ultima, 0),
              plan.muestras(plan.ultima, 1));
  lienzo("3-final.png");
  return Resultado::Plan;
}

Resultado Replanificar(trazea::Velmor& planificador, const MapaGuardado& mapa, const Opciones& o,
                       double inicioX, double inicioY, Plan& plan, std::string& motivo) {
  std::string fichero = mapa.fichero;
  int32_t app = mapa.app, sys = mapa.sys;
  float rad = static_cast<float>(o.radio);
  trazea::AjustesRoadMap ajustes = Ajustes(mapa, o);
  trazea::PresupuestoRuta presupuesto{o.presupuestoNodos, o.presupuestoMs};
  const int32_t antes = plan.aristas;
  const bool hay =
      planificador.ReplanificarRuta(fichero, plan.v7, plan.tree7, plan.dist7, plan.corta, inicioX, inicioY,
                                    rad, ajustes, presupuesto, app, sys, plan.informe) != 0;
  plan.ultimoNodo = plan.informe.nodos;
  ContarAristas(plan);
  std::printf("replan: roadmap %d nodes, %d edges (%d before, %d rounds added, %lld ms)\n", plan.ultimoNodo,
              plan.aristas, antes, plan.informe.rondas, static_cast<long long>(plan.informe.milisegundos));
  if (!hay) {
    motivo = plan.informe.motivo;
    return Resultado::SinRuta;
  }
  plan.longitudCorta = plan.informe.longitud;
  return Formar(planificador, mapa, o, std::string(), plan, motivo);
}

// The published search's route in orange, the shortest in blue, start and goal in red.
void DibujarRutas(const MapaGuardado& mapa, const Plan& plan, const std::string& fichero) {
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
    for (int32_t j = 0; j < cami.mat.Superior(1) && cami.mat(2, j + 1) != 0; ++j) {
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
  if (plan.nodosPublicada > 0) ruta(plan.publicada, 255, 140, 0);
  if (plan.nodosCorta > 0) ruta(plan.corta, 0, 60, 255);
  for (const int16_t n : {int16_t{1}, int16_t{2}}) {
    for (int64_t dy = -3; dy <= 3; ++dy)
      for (int64_t dx = -3; dx <= 3; ++dx)
        if (dx * dx + dy * dy <= 9) pintar(plan.v7.mat(n, 0) + dx, plan.v7.mat(n, 1) + dy, 220, 0, 0);
  }
  std::vector<LineaLeyenda> leyenda;
  if (plan.nodosCorta > 0) leyenda.push_back({"shortest route", 0, 60, 255});
  if (plan.nodosPublicada > 0) leyenda.push_back({"published search's route", 255, 140, 0});
  leyenda.push_back({"start and goal", 220, 0, 0});
  DibujarLeyenda(img, leyenda);
  imaging::GuardarPng(fichero, img);
}

std::vector<int> ElegirMetas(trazea::Velmor& planificador, const MapaGuardado& mapa, const Plan& plan,
                             double radio, double mmPorPixel) {
  std::string fichero = mapa.fichero;
  int32_t app = mapa.app, sys = mapa.sys;
  double escala = 1.0 / mmPorPixel;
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

}  // namespace anfitrion
