// Small floor plans drawn by code, for the growing roadmap's tests and benchmark: 40 mm a pixel, a
// robot of radius 400 mm (10 pixels, 20 across), walls 4 pixels thick. Doors are 1.75 times the
// robot's diameter (35 pixels) unless a plan says otherwise.
#pragma once

#include <string>
#include <vector>

#include <imaging/imaging.h>

namespace planos {

struct Plano {
  std::string nombre;
  imaging::Imagen imagen;
  double inicioX, inicioY, metaX, metaY;  // map pixels
};

constexpr double kMmPorPixel = 40.0;
constexpr float kRadioMm = 400.0f;
constexpr int kPuerta = 35;  // 1.75 x 20 pixels
constexpr int kMuro = 4;

class Lienzo {
 public:
  Lienzo(int ancho, int alto) {
    img_.ancho = ancho;
    img_.alto = alto;
    img_.rgb.assign(static_cast<size_t>(ancho) * static_cast<size_t>(alto) * 3, '\xff');
    Rect(0, 0, ancho - 1, kMuro - 1, true);
    Rect(0, alto - kMuro, ancho - 1, alto - 1, true);
    Rect(0, 0, kMuro - 1, alto - 1, true);
    Rect(ancho - kMuro, 0, ancho - 1, alto - 1, true);
  }
  // Inclusive corners; black (an obstacle) or white.
  void Rect(int x0, int y0, int x1, int y1, bool negro) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        if (x < 0 || y < 0 || x >= img_.ancho || y >= img_.alto) continue;
        const size_t i =
            (static_cast<size_t>(y) * static_cast<size_t>(img_.ancho) + static_cast<size_t>(x)) * 3;
        img_.rgb.replace(i, 3, 3, negro ? '\0' : '\xff');
      }
  }
  // A vertical wall at x from y0 to y1 with a door from yPuerta of `ancho` pixels (0: none).
  void MuroV(int x, int y0, int y1, int yPuerta, int ancho) {
    Rect(x, y0, x + kMuro - 1, y1, true);
    if (ancho > 0) Rect(x, yPuerta, x + kMuro - 1, yPuerta + ancho - 1, false);
  }
  void MuroH(int y, int x0, int x1, int xPuerta, int ancho) {
    Rect(x0, y, x1, y + kMuro - 1, true);
    if (ancho > 0) Rect(xPuerta, y, xPuerta + ancho - 1, y + kMuro - 1, false);
  }
  imaging::Imagen img_;
};

// Six rooms in two rows of three (16 x 12 m), each joined to its neighbours by one door; from the
// top-left room to the bottom-right one.
inline Plano Habitaciones(int puerta = kPuerta) {
  Lienzo l(400, 300);
  l.MuroH(148, 0, 399, 0, 0);
  l.Rect(50, 148, 50 + puerta - 1, 151, false);  // the door between the left rooms only
  l.MuroV(132, 0, 299, 50, puerta);
  l.Rect(132, 210, 135, 210 + puerta - 1, false);
  l.MuroV(264, 0, 299, 90, puerta);
  l.Rect(264, 200, 267, 200 + puerta - 1, false);
  return {"rooms", l.img_, 60, 70, 340, 250};
}

// A 2 m corridor across the floor with four rooms on either side behind doors; from a room on top
// at the left to a room below at the right.
inline Plano PasilloConHabitaciones(int puerta = kPuerta) {
  Lienzo l(500, 300);
  const int arriba = 125, abajo = 175;  // the corridor between, 50 pixels
  l.MuroH(arriba - kMuro, 0, 499, 0, 0);
  l.MuroH(abajo, 0, 499, 0, 0);
  for (int k = 0; k < 4; ++k) {
    const int x0 = k * 125;
    if (k > 0) {
      l.MuroV(x0, 0, arriba, 0, 0);
      l.MuroV(x0, abajo, 299, 0, 0);
    }
    l.Rect(x0 + 45, arriba - kMuro, x0 + 45 + puerta - 1, arriba - 1, false);
    l.Rect(x0 + 45, abajo, x0 + 45 + puerta - 1, abajo + kMuro - 1, false);
  }
  return {"corridor", l.img_, 60, 50, 440, 250};
}

// Shelves in rows with aisles between them and a cross aisle at each end; from the first aisle's
// far end to the last aisle's.
inline Plano Estanterias() {
  Lienzo l(400, 300);
  for (int k = 0; k < 6; ++k) {
    const int x0 = 40 + k * (12 + kPuerta);
    l.Rect(x0, 60, x0 + 11, 240, true);  // a shelf 12 pixels deep
  }
  return {"shelves", l.img_, 20, 150, 380, 150};
}

// Two rooms whose only door is narrower than the robot (15 pixels against 20).
inline Plano PuertaEstrecha() {
  Lienzo l(200, 120);
  l.MuroV(98, 0, 119, 50, 15);
  return {"narrow door", l.img_, 40, 60, 160, 60};
}

}  // namespace planos
