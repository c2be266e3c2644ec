// The keys' numberings: kernel input codes, the device keyboard's scan codes and the window
// system's virtual keys. Modifier keys set both the generic and the sided virtual key.
#include "bindings/input/interno.h"

namespace input::interno {

namespace {

struct Fila {
  uint8_t kernel, escaneo, virtual1, virtual2;
};

// clang-format off
constexpr Fila kTabla[] = {
    {1, 0x01, 0x1B, 0},     // escape
    {2, 0x02, '1', 0}, {3, 0x03, '2', 0}, {4, 0x04, '3', 0}, {5, 0x05, '4', 0}, {6, 0x06, '5', 0},
    {7, 0x07, '6', 0}, {8, 0x08, '7', 0}, {9, 0x09, '8', 0}, {10, 0x0A, '9', 0}, {11, 0x0B, '0', 0},
    {12, 0x0C, 0xBD, 0},    // minus
    {13, 0x0D, 0xBB, 0},    // equals
    {14, 0x0E, 0x08, 0},    // backspace
    {15, 0x0F, 0x09, 0},    // tab
    {16, 0x10, 'Q', 0}, {17, 0x11, 'W', 0}, {18, 0x12, 'E', 0}, {19, 0x13, 'R', 0}, {20, 0x14, 'T', 0},
    {21, 0x15, 'Y', 0}, {22, 0x16, 'U', 0}, {23, 0x17, 'I', 0}, {24, 0x18, 'O', 0}, {25, 0x19, 'P', 0},
    {28, 0x1C, 0x0D, 0},    // enter
    {29, 0x1D, 0x11, 0xA2}, // left control
    {30, 0x1E, 'A', 0}, {31, 0x1F, 'S', 0}, {32, 0x20, 'D', 0}, {33, 0x21, 'F', 0}, {34, 0x22, 'G', 0},
    {35, 0x23, 'H', 0}, {36, 0x24, 'J', 0}, {37, 0x25, 'K', 0}, {38, 0x26, 'L', 0},
    {42, 0x2A, 0x10, 0xA0}, // left shift
    {44, 0x2C, 'Z', 0}, {45, 0x2D, 'X', 0}, {46, 0x2E, 'C', 0}, {47, 0x2F, 'V', 0}, {48, 0x30, 'B', 0},
    {49, 0x31, 'N', 0}, {50, 0x32, 'M', 0},
    {54, 0x36, 0x10, 0xA1}, // right shift
    {56, 0x38, 0x12, 0xA4}, // left alt
    {57, 0x39, 0x20, 0},    // space
    {58, 0x3A, 0x14, 0},    // caps lock
    {59, 0x3B, 0x70, 0}, {60, 0x3C, 0x71, 0}, {61, 0x3D, 0x72, 0}, {62, 0x3E, 0x73, 0}, {63, 0x3F, 0x74, 0},
    {64, 0x40, 0x75, 0}, {65, 0x41, 0x76, 0}, {66, 0x42, 0x77, 0}, {67, 0x43, 0x78, 0}, {68, 0x44, 0x79, 0},
    {87, 0x57, 0x7A, 0}, {88, 0x58, 0x7B, 0},  // F11, F12
    {96, 0x9C, 0x0D, 0},    // keypad enter
    {97, 0x9D, 0x11, 0xA3}, // right control
    {100, 0xB8, 0x12, 0xA5},// right alt
    {102, 0xC7, 0x24, 0},   // home
    {103, 0xC8, 0x26, 0},   // up
    {104, 0xC9, 0x21, 0},   // page up
    {105, 0xCB, 0x25, 0},   // left
    {106, 0xCD, 0x27, 0},   // right
    {107, 0xCF, 0x23, 0},   // end
    {108, 0xD0, 0x28, 0},   // down
    {109, 0xD1, 0x22, 0},   // page down
    {110, 0xD2, 0x2D, 0},   // insert
    {111, 0xD3, 0x2E, 0},   // delete
};
// clang-format on

constexpr uint8_t kAbajo = 0x80;

}  // namespace

EstadoTeclas TeclasDeDispositivo(const std::bitset<256>& teclas) {
  EstadoTeclas e{};
  for (const Fila& f : kTabla)
    if (teclas[f.kernel]) e[f.escaneo] = kAbajo;
  return e;
}

EstadoTeclas TeclasVirtualesDe(const std::bitset<256>& teclas) {
  EstadoTeclas e{};
  for (const Fila& f : kTabla) {
    if (!teclas[f.kernel]) continue;
    e[f.virtual1] = kAbajo;
    if (f.virtual2 != 0) e[f.virtual2] = kAbajo;
  }
  return e;
}

std::bitset<256> TeclasDesdeEscaneo(const EstadoTeclas& estado) {
  std::bitset<256> t;
  for (const Fila& f : kTabla)
    if ((estado[f.escaneo] & kAbajo) != 0) t.set(f.kernel);
  return t;
}

std::bitset<256> TeclasDesdeVirtuales(const EstadoTeclas& estado) {
  std::bitset<256> t;
  for (const Fila& f : kTabla)
    if ((estado[f.virtual2 != 0 ? f.virtual2 : f.virtual1] & kAbajo) != 0) t.set(f.kernel);
  return t;
}

}  // namespace input::interno
