// Fingerprints of built roadmaps: a hash of the three matrices, the canvas, the yields and the
// fault of a build, on a table of maps, seeds, node counts and edge windows, for both builders.
// The values were recorded from the builders before any of their speed work; a change that only
// makes a build faster leaves every one of them as it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "planner/interno.h"
#include "tests/comun/mapas_ascii.h"
#include "tests/comun/planificador.h"
#include <trazea/trazea.h>

namespace {

using trazea::Matriu;

// 64-bit FNV-1a.
struct Hash {
  uint64_t h = 0xcbf29ce484222325ULL;
  void Bytes(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) {
      h ^= b[i];
      h *= 0x100000001b3ULL;
    }
  }
  template <class T>
  void Valor(const T& v) {
    Bytes(&v, sizeof v);
  }
  template <class T>
  void Vector(const std::vector<T>& v) {
    Valor(v.size());
    Bytes(v.data(), v.size() * sizeof(T));
  }
};

// ---- Maps -----------------------------------------------------------------------------------------

// Scattered black pixels, some near-black and (200, 0, 0) ones (both free), 120 x 90.
std::string MapaAleatorio() {
  imaging::Imagen img = fixture::ImagenLlena(120, 90, 255, 255, 255);
  std::mt19937 g(5);
  for (int y = 0; y < img.alto; ++y)
    for (int x = 0; x < img.ancho; ++x) {
      const auto p = g() % 1000;
      if (p < 30)
        fixture::PonerPixel(img, x, y, 0, 0, 0);
      else if (p < 40)
        fixture::PonerPixel(img, x, y, 200, 0, 0);
      else if (p < 45)
        fixture::PonerPixel(img, x, y, 1, 1, 1);
    }
  return fixture::Escribir(img, "huella_aleatorio.bmp");
}

// Many overlapping blocks, 200 x 150: most samples sit where a robot of a few pixels does not fit.
std::string MapaAtestado() {
  imaging::Imagen img = fixture::ImagenLlena(200, 150, 255, 255, 255);
  std::mt19937 g(9);
  for (int b = 0; b < 90; ++b) {
    const int w = 2 + static_cast<int>(g() % 18), h = 2 + static_cast<int>(g() % 18);
    const int x0 = static_cast<int>(g() % static_cast<uint32_t>(img.ancho - w));
    const int y0 = static_cast<int>(g() % static_cast<uint32_t>(img.alto - h));
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) fixture::PonerPixel(img, x, y, 0, 0, 0);
  }
  return fixture::Escribir(img, "huella_atestado.bmp");
}

// Two rooms and a wall with a 6-pixel door, 90 x 50, in a black frame.
std::string MapaPuerta() {
  std::vector<std::string> m(50, std::string(90, '.'));
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 90; ++x) {
      const bool marco = x == 0 || y == 0 || x == 89 || y == 49;
      const bool muro = x >= 43 && x <= 46 && (y < 22 || y > 27);
      if (marco || muro) m[static_cast<size_t>(y)][static_cast<size_t>(x)] = '#';
    }
  return fixture::EscribirAscii(m, "huella_puerta.bmp");
}

enum class MapaHuella { Planta, Aleatorio, Atestado, Puerta };

const std::string& Fichero(MapaHuella m) {
  static const std::string planta = TRAZEA_MAPA_PLANTA, aleatorio = MapaAleatorio(),
                           atestado = MapaAtestado(), puerta = MapaPuerta();
  switch (m) {
    case MapaHuella::Planta:
      return planta;
    case MapaHuella::Aleatorio:
      return aleatorio;
    case MapaHuella::Atestado:
      return atestado;
    case MapaHuella::Puerta:
      break;
  }
  return puerta;
}

// ---- Builds ---------------------------------------------------------------------------------------

enum class Constructor { RoadMap, RoadMap2, RoadMap2ConAdicion };

struct Caso {
  const char* nombre;
  Constructor constructor;
  MapaHuella mapa;
  int16_t ample7, alt7;
  uint64_t semilla;
  int16_t vmax, dismax7, dismin = 0, kvehins = 5, conmax = 10;
  float rad7 = 10.0f;
  double Escala = 1.0;
  double px, py, gx, gy;
  double paso = 8;
  trazea::Zona zona = {};
  int32_t capacidad = 20000;  // rows of the builder's lists
  uint64_t huella;
};

uint64_t Huella(const Caso& c) {
  trazea::FijarSemilla(c.semilla);
  trazea::FijarCapacidadListas(c.capacidad);
  int64_t bombeos = 0;
  trazea::InstalarGanchoEventos([&bombeos] { ++bombeos; });

  // Rows for every node either builder may write, boundary nodes included.
  const int32_t filas = c.vmax + (c.constructor == Constructor::RoadMap2ConAdicion ? 1500 : 3);
  Matriu v7, tree7, dist7;
  v7.mat.Dimensionar(0, filas, 0, 2);
  tree7.mat.Dimensionar(0, filas, 0, std::max<int32_t>(c.conmax, 2) + c.kvehins + 2);
  dist7.mat.Dimensionar(0, filas, 0, filas);

  trazea::Velmor obj;
  std::string fichero = Fichero(c.mapa);
  double escala = c.Escala, px = c.px, py = c.py, gx = c.gx, gy = c.gy;
  int32_t app = 0, sys = M_DEFAULT;
  bool replanif = false, visualizar = false;
  trazea::Zona zona = c.zona;
  int32_t falla = 0;
  try {
    if (c.constructor == Constructor::RoadMap) {
      int16_t ample = c.ample7, alt = c.alt7, vmax = c.vmax, dismax = c.dismax7, dismin = c.dismin,
              kvehins = c.kvehins, conmax = c.conmax;
      float rad = c.rad7;
      obj.RoadMap(fichero, v7, tree7, dist7, escala, ample, alt, rad, vmax, dismax, dismin, kvehins, conmax,
                  px, py, gx, gy, app, sys, replanif, zona, visualizar);
    } else {
      double ample = c.ample7, alt = c.alt7, rad = c.rad7, vmax = c.vmax, dismax = c.dismax7,
             dismin = c.dismin, kvehins = c.kvehins, conmax = c.conmax, paso = c.paso;
      bool adicion = c.constructor == Constructor::RoadMap2ConAdicion;
      obj.RoadMap2(fichero, v7, tree7, dist7, escala, ample, alt, rad, vmax, dismax, dismin, kvehins, conmax,
                   px, py, gx, gy, app, sys, replanif, paso, adicion, zona, visualizar);
    }
  } catch (const trazea::Falla& f) {
    falla = f.numero();
  }
  trazea::InstalarGanchoEventos(nullptr);
  trazea::FijarCapacidadListas(1001);
  trazea::QuitarSemilla();

  Hash h;
  h.Valor(falla);
  h.Valor(bombeos);
  h.Valor(v7.n1);
  h.Vector(v7.mat.Datos());
  h.Vector(tree7.mat.Datos());
  h.Vector(dist7.mat.Datos());
  const trazea::Lienzo& lienzo = trazea::Ventana().mapa;
  h.Valor(lienzo.Ancho());
  h.Valor(lienzo.Alto());
  h.Vector(lienzo.Pixeles());
  return h.h;
}

// Radius 10 px where the map has room for it, smaller on the small maps; windows from a few
// pixels to most of the map; the zone in its two forms; a call that runs out of edge rows.
const Caso kCasos[] = {
    {.nombre = "bundled 300",
     .constructor = Constructor::RoadMap,
     .mapa = MapaHuella::Planta,
     .ample7 = 400,
     .alt7 = 300,
     .semilla = 11,
     .vmax = 300,
     .dismax7 = 100,
     .dismin = 10,
     .px = 60,
     .py = 240,
     .gx = 330,
     .gy = 60,
     .huella = 0x82cc488fd9325e31ULL},
    {.nombre = "bundled 600 narrow window",
     .constructor = Constructor::RoadMap,
     .mapa = MapaHuella::Planta,
     .ample7 = 400,
     .alt7 = 300,
     .semilla = 12,
     .vmax = 600,
     .dismax7 = 40,
     .kvehins = 3,
     .conmax = 6,
     .rad7 = 5.0f,
     .Escala = 1.0,
     .px = 60,
     .py = 240,
     .gx = 330,
     .gy = 60,
     .huella = 0xc4f4faccdbc65362ULL},
    {.nombre = "bundled scaled with zone",
     .constructor = Constructor::RoadMap,
     .mapa = MapaHuella::Planta,
     .ample7 = 400,
     .alt7 = 300,
     .semilla = 13,
     .vmax = 250,
     .dismax7 = 25,
     .dismin = 2,
     .rad7 = 0.4f,
     .Escala = 25.0,
     .px = 60,
     .py = 240,
     .gx = 330,
     .gy = 60,
     .zona = {100.5, 250.0, 300.0, 50.25, true, 60},
     .huella = 0x31bc920b2db6483dULL},
    {.nombre = "bundled two-phase",
     .constructor = Constructor::RoadMap2,
     .mapa = MapaHuella::Planta,
     .ample7 = 400,
     .alt7 = 300,
     .semilla = 14,
     .vmax = 250,
     .dismax7 = 90,
     .px = 60,
     .py = 240,
     .gx = 330,
     .gy = 60,
     .huella = 0x1f5695230d3b5e8dULL},
    {.nombre = "bundled two-phase with boundary nodes",
     .constructor = Constructor::RoadMap2ConAdicion,
     .mapa = MapaHuella::Planta,
     .ample7 = 399,
     .alt7 = 299,
     .semilla = 15,
     .vmax = 150,
     .dismax7 = 60,
     .kvehins = 3,
     .conmax = 8,
     .rad7 = 4.0f,
     .px = 60,
     .py = 240,
     .gx = 330,
     .gy = 60,
     .paso = 12,
     .huella = 0x1808d6d159d3baedULL},
    {.nombre = "random 400",
     .constructor = Constructor::RoadMap,
     .mapa = MapaHuella::Aleatorio,
     .ample7 = 120,
     .alt7 = 90,
     .semilla = 21,
     .vmax = 400,
     .dismax7 = 30,
     .rad7 = 1.5f,
     .px = 5,
     .py = 5,
     .gx = 110,
     .gy = 80,
     .huella = 0x68ea533eae6cbe82ULL},
    {.nombre = "random below half a pixel",
     .constructor = Constructor::RoadMap2,
     .mapa = MapaHuella::Aleatorio,
     .ample7 = 120,
     .alt7 = 90,
     .semilla = 22,
     .vmax = 300,
     .dismax7 = 20,
     .dismin = 3,
     .kvehins = 2,
     .conmax = 5,
     .rad7 = 0.3f,
     .px = 5,
     .py = 5,
     .gx = 110,
     .gy = 80,
     .huella = 0x509943bd7d79a66bULL},
    {.nombre = "cluttered 800",
     .constructor = Constructor::RoadMap,
     .mapa = MapaHuella::Atestado,
     .ample7 = 200,
     .alt7 = 150,
     .semilla = 31,
     .vmax = 800,
     .dismax7 = 45,
     .rad7 = 3.0f,
     .px = 1,
     .py = 1,
     .gx = 198,
     .gy = 148,
     .huella = 0xd795bc7ee8633c81ULL},
    {.nombre = "cluttered radius 10",
     .constructor = Constructor::RoadMap,
     .mapa = MapaHuella::Atestado,
     .ample7 = 200,
     .alt7 = 150,
     .semilla = 32,
     .vmax = 500,
     .dismax7 = 100,
     .dismin = 10,
     .px = 1,
     .py = 1,
     .gx = 198,
     .gy = 148,
     .huella = 0xda2dc2d62104d56bULL},
    {.nombre = "cluttered two-phase",
     .constructor = Constructor::RoadMap2,
     .mapa = MapaHuella::Atestado,
     .ample7 = 200,
     .alt7 = 150,
     .semilla = 33,
     .vmax = 400,
     .dismax7 = 40,
     .rad7 = 2.0f,
     .px = 1,
     .py = 1,
     .gx = 198,
     .gy = 148,
     .huella = 0xd84bbda9e99dd879ULL},
    {.nombre = "door with boundary nodes",
     .constructor = Constructor::RoadMap2ConAdicion,
     .mapa = MapaHuella::Puerta,
     .ample7 = 89,
     .alt7 = 49,
     .semilla = 41,
     .vmax = 60,
     .dismax7 = 25,
     .kvehins = 3,
     .conmax = 8,
     .rad7 = 2.0f,
     .px = 10,
     .py = 25,
     .gx = 80,
     .gy = 25,
     .paso = 3,
     .huella = 0x3a3c968f3c086060ULL},
    {.nombre = "door one-phase",
     .constructor = Constructor::RoadMap,
     .mapa = MapaHuella::Puerta,
     .ample7 = 90,
     .alt7 = 50,
     .semilla = 42,
     .vmax = 200,
     .dismax7 = 30,
     .rad7 = 2.5f,
     .px = 10,
     .py = 25,
     .gx = 80,
     .gy = 25,
     .huella = 0xdcbc2fd621fd4abfULL},
    {.nombre = "edge rows run out",
     .constructor = Constructor::RoadMap,
     .mapa = MapaHuella::Atestado,
     .ample7 = 200,
     .alt7 = 150,
     .semilla = 51,
     .vmax = 600,
     .dismax7 = 40,
     .rad7 = 1.0f,
     .px = 1,
     .py = 1,
     .gx = 198,
     .gy = 148,
     .capacidad = 300,
     .huella = 0x904b6ddd6d314a1bULL},
};

class Huellas : public prueba::Planificador {
 protected:
  void SetUp() override {
    trazea::InstalarManejadorMensajes([](const std::string&) {});
  }
  void TearDown() override {
    testing::internal::CaptureStderr();
    trazea::Velmor().DesalocatarMIL();
    testing::internal::GetCapturedStderr();
  }
};

TEST_F(Huellas, BuildsGiveTheRecordedRoadmaps) {
  for (const Caso& c : kCasos) {
    const uint64_t h = Huella(c);
    EXPECT_EQ(h, c.huella) << c.nombre << ": 0x" << std::hex << h;
  }
}

// The fingerprint sees what it is meant to see: another seed, another roadmap.
TEST_F(Huellas, AnotherSeedAnotherFingerprint) {
  Caso c = kCasos[0];
  const uint64_t a = Huella(c);
  c.semilla += 1000;
  EXPECT_NE(Huella(c), a);
}

}  // namespace
