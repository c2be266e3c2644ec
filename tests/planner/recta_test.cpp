// The segment test: its own edge cases, the worked examples of the row-filled mask, and the fast
// test against the whole-image method built from the imaging layer's own operations.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "planner/interno.h"
#include "tests/comun/mapas_ascii.h"
#include "tests/comun/planificador.h"
#include <trazea/trazea.h>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Segmento {
  double ax, ay, bx, by;
  double radi = 1.0;
  double escala = 1.0;
};

std::ostream& operator<<(std::ostream& o, const Segmento& s) {
  return o << "(" << s.ax << ", " << s.ay << ")-(" << s.bx << ", " << s.by << ") radi " << s.radi
           << " escala " << s.escala;
}

bool Recta(const Segmento& s) {
  trazea::Velmor v;
  double ax = s.ax, ay = s.ay, bx = s.bx, by = s.by, radi = s.radi, escala = s.escala, i = 0, j = 0;
  bool talla = false, replan = false;
  v.Recta(ax, ay, bx, by, radi, talla, replan, i, j, escala);
  return talla;
}

// The fault the test ends with; *talla as the test left it.
int32_t FallaDe(const Segmento& s, bool* talla) {
  trazea::Velmor v;
  double ax = s.ax, ay = s.ay, bx = s.bx, by = s.by, radi = s.radi, escala = s.escala, i = 0, j = 0;
  bool replan = false;
  *talla = true;
  return prueba::FallaDe([&] { v.Recta(ax, ay, bx, by, radi, *talla, replan, i, j, escala); });
}

class RectaSegmentos : public prueba::Planificador {
 protected:
  void TearDown() override {
    testing::internal::CaptureStderr();
    trazea::Velmor().DesalocatarMIL();
    testing::internal::GetCapturedStderr();
  }
  static void Cargar(const imaging::Imagen& img, const std::string& nombre) {
    trazea::CargarMapaCompleto(fixture::Escribir(img, nombre), 0, M_DEFAULT);
  }
  // A white map with one pixel of the given colour.
  static void CargarConPixel(int ancho, int alto, int x, int y, unsigned char r = 0, unsigned char g = 0,
                             unsigned char b = 0) {
    imaging::Imagen img = fixture::ImagenLlena(ancho, alto, 255, 255, 255);
    fixture::PonerPixel(img, x, y, r, g, b);
    Cargar(img, "pixel.bmp");
  }
};

// The worked examples of the row-filled mask. A seed fill from the midpoint gets each of them
// wrong: it floods the whole work buffer (r < 1/2), starts on the outline and fills nothing
// (the one-pixel pocket at (7, 9)), or starts off the image.
TEST_F(RectaSegmentos, RowFilledMaskExamples) {
  const struct {
    int ancho, alto;
    Segmento s;
    int negroX, negroY;
    bool bloqueado;
  } casos[] = {
      {.ancho = 20, .alto = 20, .s = {0, 0, 3, 1, 0.4}, .negroX = 15, .negroY = 15, .bloqueado = false},
      {.ancho = 20,
       .alto = 20,
       .s = {0, 0, 3, 1, 0.4},
       .negroX = 2,
       .negroY = 1,
       .bloqueado = true},  // on the line: (0,0) (1,0) (2,1) (3,1)
      {.ancho = 20, .alto = 20, .s = {0, 0, 3, 1, 0.4}, .negroX = 2, .negroY = 0, .bloqueado = false},
      {.ancho = 20,
       .alto = 20,
       .s = {5, 5, 8, 11, 1},
       .negroX = 7,
       .negroY = 9,
       .bloqueado = true},  // inside between outline pixels (6, 9) and (8, 9)
      {.ancho = 20, .alto = 20, .s = {5, 5, 8, 11, 1}, .negroX = 9, .negroY = 9, .bloqueado = false},
      {.ancho = 100, .alto = 100, .s = {-50, 10, 30, 10, 5}, .negroX = 10, .negroY = 10, .bloqueado = true},
      {.ancho = 100,
       .alto = 100,
       .s = {-50, 10, 30, 10, 5},
       .negroX = 0,
       .negroY = 15,
       .bloqueado = true},  // the side line itself
      {.ancho = 100, .alto = 100, .s = {-50, 10, 30, 10, 5}, .negroX = 10, .negroY = 16, .bloqueado = false},
      {.ancho = 100,
       .alto = 100,
       .s = {-50, 10, 30, 10, 5},
       .negroX = 35,
       .negroY = 10,
       .bloqueado = true},  // the end disc
      {.ancho = 100, .alto = 100, .s = {-50, 10, 30, 10, 5}, .negroX = 36, .negroY = 10, .bloqueado = false},
  };
  for (const auto& c : casos) {
    CargarConPixel(c.ancho, c.alto, c.negroX, c.negroY);
    EXPECT_EQ(Recta(c.s), c.bloqueado) << c.s << " black at " << c.negroX << ", " << c.negroY;
  }
}

TEST_F(RectaSegmentos, OnlyAllBlackBlocks) {
  const struct {
    unsigned char r, g, b;
    bool bloqueado;
  } casos[] = {{.r = 0, .g = 0, .b = 0, .bloqueado = true},
               {.r = 1, .g = 1, .b = 1, .bloqueado = false},
               {.r = 200, .g = 0, .b = 0, .bloqueado = false},
               {.r = 0, .g = 0, .b = 1, .bloqueado = false},
               {.r = 0, .g = 1, .b = 0, .bloqueado = false}};
  for (const auto& c : casos) {
    CargarConPixel(30, 20, 12, 7, c.r, c.g, c.b);
    EXPECT_EQ(Recta({5, 7, 20, 7, 2}), c.bloqueado) << int(c.r) << "," << int(c.g) << "," << int(c.b);
  }
}

TEST_F(RectaSegmentos, SamePointCoversTheDiscAroundIt) {
  // r = 3 around (10, 10): dx² + dy² <= 9.
  const struct {
    int x, y;
    bool bloqueado;
  } casos[] = {{.x = 10, .y = 10, .bloqueado = true},  {.x = 13, .y = 10, .bloqueado = true},
               {.x = 10, .y = 7, .bloqueado = true},   {.x = 12, .y = 12, .bloqueado = true},
               {.x = 14, .y = 10, .bloqueado = false}, {.x = 12, .y = 13, .bloqueado = false},
               {.x = 13, .y = 11, .bloqueado = false}, {.x = 7, .y = 9, .bloqueado = false}};
  for (const auto& c : casos) {
    CargarConPixel(21, 21, c.x, c.y);
    EXPECT_EQ(Recta({10, 10, 10, 10, 1.5, 2.0}), c.bloqueado) << c.x << ", " << c.y;
  }
}

TEST_F(RectaSegmentos, BelowHalfAPixelOnlyTheSegmentLineAndItsEnds) {
  // (2, 2)-(12, 5), r = 0.3: offsets floor((2k·3 + 10) / 20) along x = 2..12.
  std::vector<std::pair<int, int>> linea;
  for (int k = 0; k <= 10; ++k) linea.push_back({2 + k, 2 + (6 * k + 10) / 20});
  for (const auto& [x, y] : linea) {
    CargarConPixel(16, 9, x, y);
    EXPECT_TRUE(Recta({2, 2, 12, 5, 0.3})) << x << ", " << y;
    CargarConPixel(16, 9, x, y + 1);
    const bool tambienEnLinea =
        std::find(linea.begin(), linea.end(), std::make_pair(x, y + 1)) != linea.end();
    EXPECT_EQ(Recta({2, 2, 12, 5, 0.3}), tambienEnLinea) << x << ", " << y + 1;
  }
}

TEST_F(RectaSegmentos, ReplanAndTheAuxiliariesChangeNothing) {
  CargarConPixel(20, 20, 9, 9);
  trazea::Velmor v;
  for (bool replan : {false, true}) {
    for (double aux : {0.0, -1e300, kNaN, kInf}) {
      double ax = 3, ay = 3, bx = 15, by = 15, radi = 1, escala = 1, i = aux, j = -aux;
      bool talla = false, rp = replan;
      v.Recta(ax, ay, bx, by, radi, talla, rp, i, j, escala);
      EXPECT_TRUE(talla);
      ax = 3, ay = 15, bx = 15, by = 15;
      v.Recta(ax, ay, bx, by, radi, talla, rp, i, j, escala);
      EXPECT_FALSE(talla);
    }
  }
}

TEST_F(RectaSegmentos, FaultsLeaveNothingBehind) {
  CargarConPixel(20, 20, 10, 10);
  const Segmento casos[] = {
      {.ax = kNaN, .ay = 5, .bx = 10, .by = 10, .radi = 1},
      {.ax = 5, .ay = 5, .bx = 10, .by = kNaN, .radi = 1},
      {.ax = 5, .ay = 5, .bx = 5, .by = kNaN, .radi = 1},
      {.ax = 5, .ay = 5, .bx = 10, .by = 10, .radi = kNaN},
      {.ax = 5, .ay = 5, .bx = 10, .by = 10, .radi = 1, .escala = kNaN},
      {.ax = 5, .ay = 5, .bx = 10, .by = 10, .radi = 1, .escala = kInf},
      {.ax = 5, .ay = 5, .bx = 5, .by = 10, .radi = 1, .escala = kInf},
      {.ax = 3e9, .ay = 5, .bx = 10, .by = 10, .radi = 1},
      {.ax = 5, .ay = 5, .bx = 10, .by = -3e9, .radi = 1},
      {.ax = kInf, .ay = 5, .bx = 10, .by = 10, .radi = 1},
      {.ax = 2147483647, .ay = 5, .bx = 2147483647, .by = 9, .radi = 1},  // a corner past 32 bits
      {.ax = 2147483647.5, .ay = 5, .bx = 10, .by = 10, .radi = 0},
      {.ax = 5, .ay = 5, .bx = 10, .by = 10, .radi = 1, .escala = 3e9},
  };
  for (const auto& s : casos) {
    bool talla = true;
    EXPECT_EQ(FallaDe(s, &talla), 6) << s;
    EXPECT_FALSE(talla) << s;
    // Nothing of the failed test lingers to block a later one.
    EXPECT_FALSE(Recta({2, 15, 18, 15, 1})) << s;
  }
}

TEST_F(RectaSegmentos, WithoutAMapTheAnswerIsBlockedAndReported) {
  // A thread of its own has never loaded a map: its ids are 0.
  bool talla = false;
  std::string aviso;
  std::thread([&] {
    trazea::PermitirPantalla(false);
    testing::internal::CaptureStderr();
    talla = Recta({1, 1, 5, 5, 1});
    aviso = testing::internal::GetCapturedStderr();
  }).join();
  EXPECT_TRUE(talla);
  EXPECT_NE(aviso, "");

  CargarConPixel(10, 10, 9, 9);
  EXPECT_FALSE(Recta({1, 1, 5, 1, 1}));
  trazea::Velmor().DesalocatarMIL();
  testing::internal::CaptureStderr();
  EXPECT_TRUE(Recta({1, 1, 5, 1, 1}));
  EXPECT_NE(testing::internal::GetCapturedStderr(), "");
}

TEST_F(RectaSegmentos, LeavesTheDefaultDrawingColourAtZero) {
  CargarConPixel(10, 10, 9, 9);
  MIL_ID buf = M_NULL;
  MbufAllocColor(M_DEFAULT, 3, 4, 4, 8, M_ATRIB_MAPA, &buf);
  MbufClear(buf, 255.0);
  MgraColor(M_DEFAULT, 255.0);
  Recta({1, 1, 5, 1, 1});
  MgraDot(M_DEFAULT, buf, 2, 2);
  uint8_t rgb[3];
  MbufGetPixel(buf, 2, 2, rgb);
  EXPECT_EQ(rgb[0] | rgb[1] | rgb[2], 0);
  MbufFree(buf);
}

// Segments far beyond the image cost only the rows inside it; their masks are known exactly.
TEST_F(RectaSegmentos, FarEndsAreClippedWithoutChangingTheMask) {
  const struct {
    Segmento s;
    int x, y;
    bool bloqueado;
  } casos[] = {
      // Horizontal, r = 2: rows 8 to 12 across the whole map.
      {.s = {-1e9, 10, 1e9, 10, 2}, .x = 50, .y = 12, .bloqueado = true},
      {.s = {-1e9, 10, 1e9, 10, 2}, .x = 0, .y = 8, .bloqueado = true},
      {.s = {-1e9, 10, 1e9, 10, 2}, .x = 50, .y = 13, .bloqueado = false},
      {.s = {1e9, 10, -1e9, 10, 2}, .x = 63, .y = 7, .bloqueado = false},
      // Vertical, r = 2: columns 18 to 22.
      {.s = {20, -2e9, 20, 2e9, 2}, .x = 22, .y = 40, .bloqueado = true},
      {.s = {20, -2e9, 20, 2e9, 2}, .x = 23, .y = 40, .bloqueado = false},
      // Diagonal, r = 3: corners 2 px off along both axes, so |x - y| <= 4.
      {.s = {-1e9, -1e9, 1e9, 1e9, 3}, .x = 30, .y = 34, .bloqueado = true},
      {.s = {-1e9, -1e9, 1e9, 1e9, 3}, .x = 34, .y = 30, .bloqueado = true},
      {.s = {-1e9, -1e9, 1e9, 1e9, 3}, .x = 30, .y = 35, .bloqueado = false},
      {.s = {1e9, 1e9, -1e9, -1e9, 3}, .x = 0, .y = 5, .bloqueado = false},
      // Entirely outside: clear even over a black pixel at the edge.
      {.s = {-1e9, -5, 1e9, -5, 2}, .x = 10, .y = 0, .bloqueado = false},
  };
  for (const auto& c : casos) {
    CargarConPixel(64, 64, c.x, c.y);
    EXPECT_EQ(Recta(c.s), c.bloqueado) << c.s << " black at " << c.x << ", " << c.y;
  }
}

// The map is read once into a bitmap of its obstacles; every later write through the imaging
// layer, into the map buffer or into a child of it, must show at the next test.
TEST_F(RectaSegmentos, SeesWritesIntoTheMapMadeAfterAnEarlierTest) {
  CargarConPixel(20, 20, 0, 0);
  const MIL_ID mapa = trazea::Estado().BufferMapa;
  const Segmento s{2, 10, 18, 10, 1};
  const uint8_t negro[3] = {0, 0, 0}, blanco[3] = {255, 255, 255};
  EXPECT_FALSE(Recta(s));
  MbufPutPixel(mapa, 10, 11, negro);
  EXPECT_TRUE(Recta(s));
  MbufPutPixel(mapa, 10, 11, blanco);
  EXPECT_FALSE(Recta(s));

  MIL_ID hijo = M_NULL;
  MbufChild2d(mapa, 5, 5, 10, 10, &hijo);
  MgraColor(M_DEFAULT, 0.0);
  MgraDot(M_DEFAULT, hijo, 12 - 5, 9 - 5);
  EXPECT_TRUE(Recta(s));
  MbufClear(hijo, 255.0);
  EXPECT_FALSE(Recta(s));
  MbufFree(hijo);

  // A load into the same buffer, and a clear to black.
  imaging::Imagen img = fixture::ImagenLlena(20, 20, 255, 255, 255);
  fixture::PonerPixel(img, 18, 10, 0, 0, 0);
  MbufLoad(fixture::Escribir(img, "otra.bmp").c_str(), mapa);
  EXPECT_TRUE(Recta(s));
  EXPECT_FALSE(Recta({2, 10, 17, 10, 0.3}));
  MbufClear(mapa, 0.0);
  EXPECT_TRUE(Recta({2, 10, 2, 10, 0.3}));
  EXPECT_EQ(trazea::Estado().BufferMapa, mapa);
}

// Row ends and word boundaries of the bitmap: a segment along one row with r = 0.3 covers exactly
// the pixels from one end to the other (no offset, discs of one pixel).
TEST_F(RectaSegmentos, BitmapEdgesAndWordBoundaries) {
  for (const int ancho : {1, 2, 63, 64, 65, 127, 128, 129}) {
    for (const int negro : {ancho - 1, 0, 62, 63, 64, 65, 127, 128}) {
      if (negro < 0 || negro >= ancho) continue;
      CargarConPixel(ancho, 5, negro, 2);
      const struct {
        int x0, x1;
      } tramos[] = {{.x0 = negro, .x1 = negro},          {.x0 = negro + 1, .x1 = negro + 40},
                    {.x0 = negro - 40, .x1 = negro - 1}, {.x0 = negro - 40, .x1 = negro},
                    {.x0 = negro, .x1 = negro + 70},     {.x0 = -100, .x1 = ancho + 100},
                    {.x0 = ancho, .x1 = ancho + 100},    {.x0 = -100, .x1 = -1},
                    {.x0 = negro - 1, .x1 = negro + 1},  {.x0 = negro + 1, .x1 = ancho - 1}};
      for (const auto& t : tramos) {
        const Segmento s{static_cast<double>(t.x0), 2, static_cast<double>(t.x1), 2, 0.3};
        const bool cubre = std::min(t.x0, t.x1) <= negro && negro <= std::max(t.x0, t.x1);
        EXPECT_EQ(Recta(s), cubre) << s << " black at " << negro << " of " << ancho;
      }
      // Down the black pixel's column, and down the last column.
      EXPECT_TRUE(Recta({static_cast<double>(negro), -5, static_cast<double>(negro), 9, 0.3}));
      EXPECT_EQ(Recta({ancho - 1.0, -5, ancho - 1.0, 9, 0.3}), negro == ancho - 1) << ancho << " " << negro;
    }
  }
}

// ---- The whole-image method, rebuilt from the imaging layer's operations ----------------------

struct Contorno {
  int64_t x[4], y[4];  // P1..P4
  int64_t ax, ay, bx, by, R;
  int64_t semillaX, semillaY;
};

// The corner conversions, written out again so that the reference shares no code with the
// test under examination.
Contorno Esquinas(const Segmento& s) {
  auto n = [](double v) { return static_cast<int64_t>(std::nearbyint(v)); };
  Contorno c{};
  if (s.ax != s.bx) {
    const double m = (s.by - s.ay) / (s.bx - s.ax);
    const double t = 1.570796325 - std::atan(m);
    const double dx = static_cast<double>(n(s.radi * std::cos(t) * s.escala));
    const double dy = static_cast<double>(n(s.radi * std::sin(t) * s.escala));
    const double px[4] = {s.ax - dx, s.ax + dx, s.bx - dx, s.bx + dx};
    const double py[4] = {s.ay + dy, s.ay - dy, s.by + dy, s.by - dy};
    for (int i = 0; i < 4; ++i) c.x[i] = n(px[i]), c.y[i] = n(py[i]);
    c.semillaX = n((s.ax + s.bx) / 2);
  } else {
    const double r = s.radi * s.escala;
    const double px[4] = {s.ax - r, s.ax + r, s.bx - r, s.bx + r};
    const double py[4] = {s.ay, s.ay, s.by, s.by};
    for (int i = 0; i < 4; ++i) c.x[i] = n(px[i]), c.y[i] = n(py[i]);
    c.semillaX = n(s.ax);
  }
  c.semillaY = n((s.ay + s.by) / 2);
  c.ax = n(s.ax), c.ay = n(s.ay), c.bx = n(s.bx), c.by = n(s.by);
  c.R = n(s.escala * s.radi);
  return c;
}

constexpr int kLados[4][2] = {{0, 1}, {2, 3}, {0, 2}, {1, 3}};

// Row rule, pixel by pixel: every pixel of the four unclipped lines, then each row's extremes.
std::map<int64_t, std::pair<int64_t, int64_t>> FilasDelContorno(const Contorno& c) {
  std::map<int64_t, std::pair<int64_t, int64_t>> filas;
  for (const auto& lado : kLados) {
    const imaging::Linea l(c.x[lado[0]], c.y[lado[0]], c.x[lado[1]], c.y[lado[1]]);
    for (int64_t k = 0; k <= l.n; ++k) {
      const int64_t x = l.X(k), y = l.Y(k);
      auto [it, nueva] = filas.try_emplace(y, x, x);
      if (!nueva) {
        it->second.first = std::min(it->second.first, x);
        it->second.second = std::max(it->second.second, x);
      }
    }
  }
  return filas;
}

void Discos(const Contorno& c, MIL_ID buf) {
  if (c.R < 0) return;
  MgraArcFill(M_DEFAULT, buf, static_cast<MIL_INT>(c.ax), static_cast<MIL_INT>(c.ay),
              static_cast<MIL_INT>(c.R), static_cast<MIL_INT>(c.R), 0.0, 360.0);
  MgraArcFill(M_DEFAULT, buf, static_cast<MIL_INT>(c.bx), static_cast<MIL_INT>(c.by),
              static_cast<MIL_INT>(c.R), static_cast<MIL_INT>(c.R), 0.0, 360.0);
}

// The row-filled mask drawn on the whole buffer: spans as one-row lines, then the discs.
void MascaraPorFilas(const Contorno& c, MIL_ID buf) {
  MgraColor(M_DEFAULT, 0.0);
  for (const auto& [y, tramo] : FilasDelContorno(c)) {
    MgraLine(M_DEFAULT, buf, static_cast<MIL_INT>(tramo.first), static_cast<MIL_INT>(y),
             static_cast<MIL_INT>(tramo.second), static_cast<MIL_INT>(y));
  }
  Discos(c, buf);
}

// The seed-filled mask: four lines, a seed fill from the midpoint, the discs.
void MascaraPorSemilla(const Contorno& c, MIL_ID buf) {
  MgraColor(M_DEFAULT, 0.0);
  for (const auto& lado : kLados) {
    MgraLine(M_DEFAULT, buf, static_cast<MIL_INT>(c.x[lado[0]]), static_cast<MIL_INT>(c.y[lado[0]]),
             static_cast<MIL_INT>(c.x[lado[1]]), static_cast<MIL_INT>(c.y[lado[1]]));
  }
  MgraFill(M_DEFAULT, buf, static_cast<MIL_INT>(c.semillaX), static_cast<MIL_INT>(c.semillaY));
  Discos(c, buf);
}

// Combine, minimum and clear over the whole work buffer.
bool MinimoEsCero(MIL_ID mapa, MIL_ID trabajo) {
  MIL_ID res = M_NULL;
  MimAllocResult(M_DEFAULT, 2, M_TIPO_EXTREMO, &res);
  MimArith(static_cast<double>(mapa), static_cast<double>(trabajo), trabajo, M_MIN_ARITH);
  MimFindExtreme(trabajo, res, M_MINIMO);
  int32_t valor = -1;
  MimGetResult(res, 0, &valor);
  MbufClear(trabajo, 255.0);
  MimFree(res);
  return valor == 0;
}

// Random maps: sparse black pixels among white, near-black and colours with zero bands.
imaging::Imagen MapaAleatorio(std::mt19937& g, int ancho, int alto, double densidad) {
  imaging::Imagen img = fixture::ImagenLlena(ancho, alto, 255, 255, 255);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (int y = 0; y < alto; ++y)
    for (int x = 0; x < ancho; ++x) {
      const double p = u(g);
      if (p < densidad) {
        fixture::PonerPixel(img, x, y, 0, 0, 0);
      } else if (p < 2 * densidad) {
        const unsigned char casi[][3] = {{1, 1, 1}, {200, 0, 0}, {0, 0, 7}, {0, 90, 0}};
        const auto& c = casi[static_cast<size_t>(u(g) * 4) % 4];
        fixture::PonerPixel(img, x, y, c[0], c[1], c[2]);
      }
    }
  return img;
}

Segmento SegmentoAleatorio(std::mt19937& g, int ancho, int alto) {
  std::uniform_real_distribution<double> u(0.0, 1.0);
  auto coord = [&](int lado) {
    double v = -25.0 + u(g) * (lado + 50.0);
    const double forma = u(g);
    if (forma < 0.3)
      v = std::round(v);
    else if (forma < 0.5)
      v = std::round(v * 2.0) / 2.0;  // halves, to exercise the tie rule
    return v;
  };
  Segmento s{coord(ancho), coord(alto), coord(ancho), coord(alto)};
  const double caso = u(g);
  if (caso < 0.10) {
    s.bx = s.ax;  // vertical
  } else if (caso < 0.13) {
    s.bx = s.ax, s.by = s.ay;  // one point
  } else if (caso < 0.18) {
    s.bx = s.ax + (u(g) < 0.5 ? -1 : 1) * (5000 + u(g) * 15000);  // far off the image
  } else if (caso < 0.23) {
    s.bx = s.ax + u(g) * 2 - 1, s.by = s.ay + u(g) * 2 - 1;  // short
  }
  const double escalas[] = {1.0, 0.5, 2.0, 0.37};
  s.escala = escalas[static_cast<size_t>(u(g) * 4) % 4];
  const double r = 0.1 * std::pow(200.0, u(g));  // 0.1 to 20 pixels, evenly in log
  s.radi = r / s.escala;
  return s;
}

TEST_F(RectaSegmentos, SameAnswersAsTheWholeImageMethod) {
  std::mt19937 g(20240611);
  const struct {
    int ancho, alto;
  } tallas[] = {{.ancho = 40, .alto = 30},
                {.ancho = 64, .alto = 48},
                {.ancho = 97, .alto = 61},
                {.ancho = 13, .alto = 90}};
  const double densidades[] = {0.0005, 0.002, 0.008, 0.03};
  int bloqueados = 0, total = 0;
  for (const auto& t : tallas) {
    for (double d : densidades) {
      Cargar(MapaAleatorio(g, t.ancho, t.alto, d), "aleatorio.bmp");
      const MIL_ID mapa = trazea::Estado().BufferMapa, trabajo = trazea::Estado().BufferTrabajo;
      for (int i = 0; i < 250; ++i) {
        const Segmento s = SegmentoAleatorio(g, t.ancho, t.alto);
        MascaraPorFilas(Esquinas(s), trabajo);
        const bool esperado = MinimoEsCero(mapa, trabajo);
        ASSERT_EQ(Recta(s), esperado) << s << " on " << t.ancho << "x" << t.alto << " map " << d;
        bloqueados += esperado;
        ++total;
      }
    }
  }
  // Both answers are common, or the comparison would show little.
  EXPECT_GT(bloqueados, total / 5);
  EXPECT_LT(bloqueados, total * 4 / 5);
}

// A segment as the builders ask for: both ends on free-looking ground of the map, up to 80 px
// apart, radius 1 to 20 px; now and then one end off the image.
Segmento SegmentoDeRoadmap(std::mt19937& g, int ancho, int alto) {
  std::uniform_real_distribution<double> u(0.0, 1.0);
  Segmento s{std::floor(u(g) * ancho), std::floor(u(g) * alto), 0, 0};
  const double largo = u(g) * 80.0, angulo = u(g) * 6.283185307179586;
  s.bx = std::round(s.ax + largo * std::cos(angulo));
  s.by = std::round(s.ay + largo * std::sin(angulo));
  s.radi = std::pow(20.0, u(g));
  if (u(g) < 0.5) s.radi = std::round(s.radi * 2.0) / 2.0;  // whole and half radii, the ties of R
  return s;
}

// The clearance prefilter answers most roadmap-like tests on its own; wherever it answers, the
// answer is the whole-image method's. Random maps of several densities (with near-black and
// colour pixels, which are free) and the bundled map; radii from 0.1 to 20 px; segments that
// leave the image.
TEST_F(RectaSegmentos, PrefilteredAnswersAreTheWholeImageMethods) {
#ifdef __SANITIZE_ADDRESS__
  constexpr int kParte = 8;  // the reference's whole-image passes are slow under the sanitizers
#else
  constexpr int kParte = 1;
#endif
  std::mt19937 g(31337);
  struct Mapa {
    imaging::Imagen img;
    int segmentos;
  };
  std::vector<Mapa> mapas;
  for (const double d : {0.0, 0.0005, 0.003, 0.01, 0.03})
    for (int k = 0; k < 3; ++k)
      mapas.push_back({MapaAleatorio(g, 72 + 9 * k, 48 + 5 * k, d), 13000 / kParte});
  imaging::Imagen planta;
  std::string error;
  ASSERT_TRUE(imaging::CargarBmp(TRAZEA_MAPA_PLANTA, &planta, &error)) << error;
  mapas.push_back({planta, 3000 / kParte});

  const trazea::CuentasPrefiltro antes = trazea::CuentasDelPrefiltro();
  int64_t bloqueados = 0, total = 0;
  for (const Mapa& m : mapas) {
    Cargar(m.img, "prefiltro.bmp");
    const MIL_ID mapa = trazea::Estado().BufferMapa, trabajo = trazea::Estado().BufferTrabajo;
    for (int i = 0; i < m.segmentos; ++i) {
      const Segmento s = i % 4 == 0 ? SegmentoAleatorio(g, m.img.ancho, m.img.alto)
                                    : SegmentoDeRoadmap(g, m.img.ancho, m.img.alto);
      MascaraPorFilas(Esquinas(s), trabajo);
      const bool esperado = MinimoEsCero(mapa, trabajo);
      ASSERT_EQ(Recta(s), esperado) << s << " on " << m.img.ancho << "x" << m.img.alto;
      bloqueados += esperado;
      ++total;
    }
  }
  const trazea::CuentasPrefiltro& despues = trazea::CuentasDelPrefiltro();
  const int64_t libres = despues.libres - antes.libres, cerrados = despues.bloqueados - antes.bloqueados;
  // Both answers are common, and the prefilter gave a good share of each.
  EXPECT_GT(bloqueados, total / 5);
  EXPECT_LT(bloqueados, total * 4 / 5);
  EXPECT_GT(libres, (total - bloqueados) / 8);
  EXPECT_GT(cerrados, bloqueados / 8);
}

// A builder's test told that both end discs cover no obstacle (DiscoDeExtremo said so) looks at the
// outline's spans only: it answers as Recta, with each prefilter and with none, also where only the
// outline reaches an obstacle.
TEST_F(RectaSegmentos, ATurnsTestWithClearEndDiscsAnswersAsRecta) {
  std::mt19937 g(4242);
  int64_t comparados = 0, bloqueados = 0;
  for (const double d : {0.002, 0.01, 0.03}) {
    Cargar(MapaAleatorio(g, 80, 60, d), "extremos.bmp");
    for (const auto& [holgura, bits] :
         {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
      trazea::ElegirPrefiltros(holgura, bits);
      trazea::PruebasDeTurno pruebas(1, 1000);
      for (int i = 0; i < 600; ++i) {
        Segmento s = SegmentoDeRoadmap(g, 80, 60);
        if (i % 2 == 0) s.radi = 4.0;  // one radius often enough for its bitmaps to be grown
        const auto libre = [&](double x, double y) {
          return trazea::DiscoDeExtremo(x, y, s.radi, s.escala) == trazea::EstadoDisco::Libre;
        };
        if (!libre(s.ax, s.ay) || !libre(s.bx, s.by)) continue;
        const bool esperado = Recta(s);
        ASSERT_EQ(pruebas.Obstaculo(s.ax, s.ay, s.bx, s.by, s.radi, s.escala, true), esperado)
            << s << " map " << d << (holgura ? " clearance" : "") << (bits ? " bitmaps" : "");
        ++comparados;
        bloqueados += esperado;
      }
    }
  }
  trazea::ActivarPrefiltro(true);
  EXPECT_GT(comparados, 1000);
  EXPECT_GT(bloqueados, comparados / 10);
  EXPECT_LT(bloqueados, comparados * 9 / 10);
}

// The grown bitmaps (alone, the clearance map off) answer most tests of a build's radius on their
// own, and narrow the exact test of the others to where an obstacle could be; every answer is the
// whole-image method's. Random maps and the bundled one; radii around the bitmaps' limits (below
// a pixel, where nothing blocks, beyond the largest kept) and at scales other than 1.
TEST_F(RectaSegmentos, BitmapPrefilteredAnswersAreTheWholeImageMethods) {
#ifdef __SANITIZE_ADDRESS__
  constexpr int kParte = 8;
#else
  constexpr int kParte = 1;
#endif
  trazea::ElegirPrefiltros(false, true);
  std::mt19937 g(2718);
  std::vector<imaging::Imagen> mapas;
  for (const double d : {0.0005, 0.004, 0.02}) mapas.push_back(MapaAleatorio(g, 90, 70, d));
  // A few blocks in open ground: many segments pass near one without touching it.
  imaging::Imagen bloques = fixture::ImagenLlena(120, 90, 255, 255, 255);
  for (int b = 0; b < 7; ++b) {
    const int x0 = static_cast<int>(g() % 100), y0 = static_cast<int>(g() % 70),
              lado = 3 + static_cast<int>(g() % 12);
    for (int y = y0; y < std::min(y0 + lado, 90); ++y)
      for (int x = x0; x < std::min(x0 + lado, 120); ++x) fixture::PonerPixel(bloques, x, y, 0, 0, 0);
  }
  mapas.push_back(bloques);
  imaging::Imagen planta;
  std::string error;
  ASSERT_TRUE(imaging::CargarBmp(TRAZEA_MAPA_PLANTA, &planta, &error)) << error;
  mapas.push_back(planta);
  const struct {
    double radi, escala;
  } radios[] = {{0.9, 1.0},  {1.0, 1.0},  {2.5, 1.0},  {3.9, 1.0}, {8.0, 0.5},
                {10.0, 1.0}, {13.0, 1.5}, {20.0, 1.0}, {61.0, 1.0}};
  const trazea::CuentasPrefiltro antes = trazea::CuentasDelPrefiltro();
  int64_t bloqueados = 0, total = 0;
  for (const imaging::Imagen& img : mapas) {
    Cargar(img, "bits.bmp");
    const MIL_ID mapa = trazea::Estado().BufferMapa, trabajo = trazea::Estado().BufferTrabajo;
    for (const auto& r : radios) {
      for (int i = 0; i < 1500 / kParte; ++i) {
        Segmento s = i % 5 == 0 ? SegmentoAleatorio(g, img.ancho, img.alto)
                                : SegmentoDeRoadmap(g, img.ancho, img.alto);
        s.radi = r.radi;
        s.escala = r.escala;
        MascaraPorFilas(Esquinas(s), trabajo);
        const bool esperado = MinimoEsCero(mapa, trabajo);
        ASSERT_EQ(Recta(s), esperado) << s << " on " << img.ancho << "x" << img.alto;
        bloqueados += esperado;
        ++total;
      }
    }
  }
  const trazea::CuentasPrefiltro& despues = trazea::CuentasDelPrefiltro();
  const int64_t libres = despues.bitsLibres - antes.bitsLibres,
                cerrados = despues.bitsBloqueados - antes.bitsBloqueados,
                ventanas = despues.ventanas - antes.ventanas;
  EXPECT_GT(bloqueados, total / 5);
  EXPECT_LT(bloqueados, total * 4 / 5);
  EXPECT_GT(libres, (total - bloqueados) / 5);
  // A real share of each answer, and some narrowed exact tests.
  EXPECT_GT(cerrados, bloqueados / 8);
  EXPECT_GT(ventanas, total / 200);
  EXPECT_EQ(despues.libres - antes.libres, libres);  // the clearance map had no part in it
}

// The end disc's answer, before and after the grown bitmaps of its radius exist, is whether an
// obstacle pixel lies within the rounded radius of the rounded centre; centres off the image too.
TEST_F(RectaSegmentos, EndDiscIsBlockedExactlyWhereAnObstaclePixelIsUnderIt) {
  std::mt19937 g(99);
  const imaging::Imagen img = MapaAleatorio(g, 70, 50, 0.01);
  Cargar(img, "discos.bmp");
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (const double r : {1.0, 2.5, 4.0, 10.0}) {
    for (const bool conBits : {false, true}) {
      if (conBits) {
        // Enough tests of this radius for its bitmaps to be built.
        for (int i = 0; i < 200; ++i) Recta({1.0 + i % 60, 1.0, 30.0, 40.0, r});
      }
      for (int i = 0; i < 400; ++i) {
        const double x = -5.0 + u(g) * 80.0, y = -5.0 + u(g) * 60.0;
        const auto xc = static_cast<int64_t>(std::nearbyint(x)), yc = static_cast<int64_t>(std::nearbyint(y));
        const auto R = static_cast<int64_t>(std::nearbyint(r));
        bool esperado = false;
        for (int64_t py = 0; py < img.alto; ++py)
          for (int64_t px = 0; px < img.ancho; ++px) {
            const char* p = img.rgb.data() + 3 * (py * img.ancho + px);
            if (p[0] == 0 && p[1] == 0 && p[2] == 0 && (px - xc) * (px - xc) + (py - yc) * (py - yc) <= R * R)
              esperado = true;
          }
        ASSERT_EQ(trazea::DiscoDeExtremo(x, y, r, 1.0),
                  esperado ? trazea::EstadoDisco::Bloqueado : trazea::EstadoDisco::Libre)
            << x << ", " << y << " radius " << r << (conBits ? " with" : " without") << " the bitmaps";
      }
    }
  }
}

// Once a prefilter is built, a write into the map still shows at the next test.
TEST_F(RectaSegmentos, AMapWrittenAfterAPrefilterIsBuiltIsSeen) {
  for (const bool bits : {false, true}) {
    trazea::ElegirPrefiltros(!bits, bits);
    CargarConPixel(40, 40, 0, 0);
    const MIL_ID mapa = trazea::Estado().BufferMapa;
    const Segmento s{5, 20, 35, 20, 3};
    const trazea::CuentasPrefiltro antes = trazea::CuentasDelPrefiltro();
    for (int i = 0; i < 200; ++i) ASSERT_FALSE(Recta(s));
    const trazea::CuentasPrefiltro& despues = trazea::CuentasDelPrefiltro();
    EXPECT_GT(despues.libres, antes.libres);
    EXPECT_EQ(despues.bitsLibres > antes.bitsLibres, bits);
    const uint8_t negro[3] = {0, 0, 0}, blanco[3] = {255, 255, 255};
    MbufPutPixel(mapa, 20, 22, negro);
    EXPECT_TRUE(Recta(s)) << bits;
    MbufPutPixel(mapa, 20, 22, blanco);
    EXPECT_FALSE(Recta(s)) << bits;
  }
}

// Where the seed fill works (r >= 2 px, midpoint on the image), it paints exactly the
// row-filled mask, with one exception found on 200000 random cases: a segment shorter than about
// 2 px makes a rectangle about one pixel long, and its two long cross lines can leave a one-pixel
// diagonal pocket near a corner, outside both discs, that a 4-connected fill cannot reach. There
// (61 of those 200000, every one shorter than 1.9 px) the seed fill misses one or two pixels
// that the row rule covers; it never covers a pixel that the row rule leaves out.
class RectaSemillaContraFilas : public RectaSegmentos {
 protected:
  static constexpr int kAncho = 80, kAlto = 60;
  void SetUp() override {
    RectaSegmentos::SetUp();
    MbufAllocColor(M_DEFAULT, 3, kAncho, kAlto, 8, M_ATRIB_MAPA, &porSemilla_);
    MbufAllocColor(M_DEFAULT, 3, kAncho, kAlto, 8, M_ATRIB_MAPA, &porFilas_);
  }
  void TearDown() override {
    MbufFree(porSemilla_);
    MbufFree(porFilas_);
    RectaSegmentos::TearDown();
  }
  // Pixels black in one mask and not in the other: (only in the seed fill's, only in the rows').
  std::pair<std::vector<std::pair<int, int>>, std::vector<std::pair<int, int>>> Diferencias(
      const Contorno& c) {
    MbufClear(porSemilla_, 255.0);
    MbufClear(porFilas_, 255.0);
    MascaraPorSemilla(c, porSemilla_);
    MascaraPorFilas(c, porFilas_);
    imaging::Vista vs, vf;
    EXPECT_TRUE(imaging::VistaDe(porSemilla_, &vs));
    EXPECT_TRUE(imaging::VistaDe(porFilas_, &vf));
    std::pair<std::vector<std::pair<int, int>>, std::vector<std::pair<int, int>>> d;
    for (int y = 0; y < kAlto; ++y)
      for (int x = 0; x < kAncho; ++x) {
        const bool s = vs.banda[0][y * vs.paso + x] == 0, f = vf.banda[0][y * vf.paso + x] == 0;
        if (s && !f) d.first.push_back({x, y});
        if (f && !s) d.second.push_back({x, y});
      }
    return d;
  }
  MIL_ID porSemilla_ = M_NULL, porFilas_ = M_NULL;
};

TEST_F(RectaSemillaContraFilas, AgreeFromTwoPixelsWithTheMidpointOnTheImage) {
  std::mt19937 g(7);
  int comparados = 0, cortos = 0;
  while (comparados < 3000) {
    const Segmento s = SegmentoAleatorio(g, kAncho, kAlto);
    const Contorno c = Esquinas(s);
    if (s.radi * s.escala < 2.0 || c.semillaX < 0 || c.semillaY < 0 || c.semillaX >= kAncho ||
        c.semillaY >= kAlto) {
      continue;
    }
    ++comparados;
    const auto [soloSemilla, soloFilas] = Diferencias(c);
    ASSERT_TRUE(soloSemilla.empty()) << s;
    if (std::hypot(s.bx - s.ax, s.by - s.ay) >= 2.0) {
      ASSERT_TRUE(soloFilas.empty()) << s;
    } else {
      ++cortos;
      EXPECT_LE(soloFilas.size(), 2u) << s;
    }
  }
  EXPECT_GT(cortos, 0);
}

TEST_F(RectaSemillaContraFilas, ShortWideSegmentLeavesPocketsToTheSeedFill) {
  // Corners (77, 22) (65, 12) (78, 21) (66, 11); disc radius 7 around (71, 17).
  const Segmento s{71, 17, 71.675359073226389, 16.249654167543014, 7.4683695044648051};
  const auto [soloSemilla, soloFilas] = Diferencias(Esquinas(s));
  EXPECT_TRUE(soloSemilla.empty());
  EXPECT_EQ(soloFilas, (std::vector<std::pair<int, int>>{{66, 12}, {77, 21}}));
  // And the segment test covers them: a black pixel there blocks.
  CargarConPixel(kAncho, kAlto, 77, 21);
  EXPECT_TRUE(Recta(s));
}

}  // namespace
