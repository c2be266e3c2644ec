// Frames: the synthetic source and the conversions of camera pixels into RGB pictures.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "bindings/imaging/captura.h"

namespace imaging::interno {

namespace {

uint8_t Saturar(int32_t v) {
  return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

class Sintetica : public Captura {
 public:
  int32_t Ancho() const override { return kAnchoSintetico; }
  int32_t Alto() const override { return kAltoSintetico; }
  bool Captar(Imagen* imagen) override {
    uint32_t n = 0;
    {
      std::lock_guard<std::mutex> l(cerrojo_);
      n = cuadro_++;
    }
    Pintar(n, imagen);
    return true;
  }

 private:
  // Eight bars sliding 8 pixels a frame, and a strip of 32 cells along the top that spells the frame
  // number in binary, so that no two grabs in a run are alike.
  static void Pintar(uint32_t n, Imagen* img) {
    static constexpr uint8_t kBarras[8][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                                              {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};
    constexpr int32_t kAnchoBarra = kAnchoSintetico / 8, kCelda = kAnchoSintetico / 32, kAltoTira = 24;
    img->ancho = kAnchoSintetico;
    img->alto = kAltoSintetico;
    img->rgb.resize(static_cast<size_t>(kAnchoSintetico) * kAltoSintetico * 3);
    const int32_t desplazamiento = static_cast<int32_t>((n * 8u) % static_cast<uint32_t>(kAnchoSintetico));
    char* p = img->rgb.data();
    for (int32_t y = 0; y < kAltoSintetico; ++y)
      for (int32_t x = 0; x < kAnchoSintetico; ++x, p += 3) {
        if (y < kAltoTira) {
          const bool uno = ((n >> (31 - x / kCelda)) & 1u) != 0;
          std::memset(p, uno ? 255 : 0, 3);
          continue;
        }
        const uint8_t* c = kBarras[((x + desplazamiento) % kAnchoSintetico) / kAnchoBarra];
        for (int b = 0; b < 3; ++b) p[b] = static_cast<char>(c[b]);
      }
  }

  std::mutex cerrojo_;
  uint32_t cuadro_ = 0;
};

}  // namespace

std::shared_ptr<Captura> CapturaSintetica() {
  return std::make_shared<Sintetica>();
}

void DesdeYuyv(const uint8_t* datos, int32_t paso, Imagen* img) {
  char* p = img->rgb.data();
  for (int32_t y = 0; y < img->alto; ++y) {
    const uint8_t* fila = datos + static_cast<size_t>(y) * static_cast<size_t>(paso);
    for (int32_t x = 0; x < img->ancho; ++x, p += 3) {
      const uint8_t* par = fila + static_cast<size_t>(x / 2) * 4;
      const int32_t c = (x % 2 == 0 ? par[0] : par[2]) - 16, d = par[1] - 128, e = par[3] - 128;
      p[0] = static_cast<char>(Saturar((298 * c + 409 * e + 128) >> 8));
      p[1] = static_cast<char>(Saturar((298 * c - 100 * d - 208 * e + 128) >> 8));
      p[2] = static_cast<char>(Saturar((298 * c + 516 * d + 128) >> 8));
    }
  }
}

void DesdeRgb24(const uint8_t* datos, int32_t paso, Imagen* img) {
  const size_t fila = static_cast<size_t>(img->ancho) * 3;
  for (int32_t y = 0; y < img->alto; ++y)
    std::memcpy(img->rgb.data() + static_cast<size_t>(y) * fila,
                datos + static_cast<size_t>(y) * static_cast<size_t>(paso), fila);
}

}  // namespace imaging::interno
