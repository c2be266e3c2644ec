// Internals of the input layer: the back-ends that sources are made of. A back-end gives
// devices (Aparato) and the keyboard's keys; the device layer (dispositivos.cpp) puts formats,
// properties and acquisition on top, the same for every back-end.
#pragma once

#include <bitset>
#include <memory>
#include <vector>

#include <input/input.h>

namespace input::interno {

// One read of a device: keys down by kernel number, raw axes, buttons.
struct Lectura {
  std::bitset<256> teclas;
  int32_t x = 0, y = 0;
  std::array<uint8_t, 32> botones{};
};

class Aparato {
 public:
  virtual ~Aparato() = default;
  virtual Descripcion Describir() const = 0;
  virtual bool AdmiteSondeo() const = 0;
  virtual bool Adquirir() = 0;                   // false: it cannot be reached
  virtual Resultado Leer(Lectura* lectura) = 0;  // Correcto or Perdido
};

class Fondo {
 public:
  virtual ~Fondo() = default;
  virtual std::vector<int32_t> Joysticks() = 0;
  virtual std::unique_ptr<Aparato> AbrirJoystick(int32_t instancia) = 0;  // nullptr: refused
  virtual std::unique_ptr<Aparato> AbrirTeclado() = 0;
};

// The back-ends; nullptr when the source cannot start.
std::shared_ptr<Fondo> FondoDelSistema();
std::shared_ptr<Fondo> FondoDeGuion(std::shared_ptr<Guion> guion);

// The keys held, by kernel number: on the X server (all up when there is no display), in a script.
std::bitset<256> TeclasDelServidor();
std::bitset<256> TeclasDeGuion(const Guion& guion);

// Keys by kernel number into the two 256-byte numberings.
EstadoTeclas TeclasDeDispositivo(const std::bitset<256>& teclas);
EstadoTeclas TeclasVirtualesDe(const std::bitset<256>& teclas);
// And back, for back-ends that read keys in either numbering (a modifier by its sided virtual key).
std::bitset<256> TeclasDesdeEscaneo(const EstadoTeclas& estado);
std::bitset<256> TeclasDesdeVirtuales(const EstadoTeclas& estado);

}  // namespace input::interno
