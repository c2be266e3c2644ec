// Joystick and keyboard over the input layer: the device set-up, the polls that reduce a device
// to five flags, and the keyboard of the window system, which needs no set-up.
#include <string>

#include "control/depuracion.h"
#include "control/estado.h"
#include "control/frontera.h"
#include <input/input.h>
#include <rovimo/rovimo.h>

namespace rovimo::mandos {

namespace {

using input::Resultado;

constexpr int32_t kEventosBuffer = 16;
constexpr int32_t kRangoMinimo = -10, kRangoMaximo = 10;
constexpr int32_t kZonaMuerta = 3000;  // 30 % of the travel: only the axes' signs are read
constexpr int32_t kSaturacion = 2000;
constexpr uint8_t kPulsada = 0x80;

// Device keyboard numbering, and the window system's virtual keys.
constexpr size_t kArriba = 200, kAbajo = 208, kDerecha = 205, kIzquierda = 203;
constexpr size_t kVkArriba = 38, kVkAbajo = 40, kVkDerecha = 39, kVkIzquierda = 37, kVkEspacio = 32;

// The inverted exclamation mark in the platform's encoding.
#if defined(_WIN32)
#define ROVIMO_EXCLAMACION "\xA1"
#else
#define ROVIMO_EXCLAMACION "\xC2\xA1"
#endif
constexpr const char* kSinDispositivo = "No se pudo crear el dispositivo IDirectInputDevice";
constexpr const char* kSinDispositivo2 = "No se pudo crear el dispositivo IDirectInputDevice2";
constexpr const char* kNoAdquirido = ROVIMO_EXCLAMACION "Dispositivo no adquirido!";
#undef ROVIMO_EXCLAMACION

EstadoMandos& E() {
  return estado.mandos;
}

input::Id EnUso() {
  return E().ModoEntrada == kModoJoystick ? E().Joystick : E().Teclado;
}

// A device that can be polled, or 0 after the message of what failed.
input::Id Hacer(input::Id dispositivo) {
  if (dispositivo == 0) {
    Depurar(kSinDispositivo);
    return 0;
  }
  if (!input::AdmiteSondeo(dispositivo)) {
    input::LiberarDispositivo(dispositivo);
    Depurar(kSinDispositivo2);
    return 0;
  }
  return dispositivo;
}

void Liberar(input::Id& id, void (*liberar)(input::Id)) {
  if (id != 0) liberar(id);
  id = 0;
}

void CerrarTodo() {
  EstadoMandos& e = E();
  if (EnUso() != 0) input::Desadquirir(EnUso());
  Liberar(e.Teclado, input::LiberarDispositivo);
  Liberar(e.Joystick, input::LiberarDispositivo);
  Liberar(e.Interfaz, input::LiberarInterfaz);
}

// Repeats `operacion` while it finds the device lost and acquiring it again succeeds.
template <class F>
Resultado MientrasPerdido(input::Id d, F&& operacion) {
  Resultado r = operacion();
  while (r == Resultado::Perdido && input::Adquirir(d) == Resultado::Correcto) r = operacion();
  return r;
}

bool Pulsada(const input::EstadoTeclas& t, size_t tecla) {
  return (t[tecla] & kPulsada) != 0;
}

EstadoEntrada LeerEnUso() {
  EstadoEntrada s{};
  const input::Id d = EnUso();
  if (d == 0) return s;
  Resultado r = MientrasPerdido(d, [d] {
    input::Sondear(d);
    return input::TomarEventos(d, kEventosBuffer);
  });
  if (r == Resultado::NoAdquirido) {
    Depurar(kNoAdquirido);
    return s;
  }
  if (E().ModoEntrada == kModoJoystick) {
    input::EstadoJoystick j;
    r = MientrasPerdido(d, [&] { return input::LeerJoystick(d, &j); });
    if (r == Resultado::Correcto) {
      s.izquierda = j.x < 0;
      s.derecha = j.x > 0;
      s.arriba = j.y < 0;
      s.abajo = j.y > 0;
      s.disparo = j.botones[0] != 0 || j.botones[1] != 0;
    }
  } else {
    input::EstadoTeclas t{};
    r = MientrasPerdido(d, [&] { return input::LeerTeclado(d, &t); });
    if (r == Resultado::Correcto) {
      s.arriba = Pulsada(t, kArriba);
      s.abajo = Pulsada(t, kAbajo);
      s.derecha = Pulsada(t, kDerecha);
      s.izquierda = Pulsada(t, kIzquierda);
    }
  }
  if (r == Resultado::NoAdquirido) Depurar(kNoAdquirido);
  return s;
}

int Iniciar(int modo) {
  // A second start without a close would leave the first set of devices acquired and unreachable.
  CerrarTodo();
  EstadoMandos& e = E();
  e.ModoEntrada = modo == 1 ? kModoJoystick : kModoTeclado;
  e.Interfaz = input::CrearInterfaz();
  if (e.Interfaz == 0) return 0;
  // Every joystick found replaces the one before: the last one is kept.
  for (int32_t instancia : input::EnumerarJoysticks(e.Interfaz)) {
    Liberar(e.Joystick, input::LiberarDispositivo);
    e.Joystick = Hacer(input::CrearJoystick(e.Interfaz, instancia));
  }
  e.Teclado = Hacer(input::CrearTeclado(e.Interfaz));
  if (e.Teclado != 0) input::FijarFormato(e.Teclado, input::Formato::Teclado);
  if (e.Joystick != 0) {
    input::Descripcion desc;
    if (input::Describir(e.Joystick, &desc) == Resultado::Correcto &&
        (desc.tipo & 0xFF) == input::kTipoJoystick)
      input::FijarFormato(e.Joystick, input::Formato::Joystick);
  } else if (e.ModoEntrada == kModoJoystick) {
    e.ModoEntrada = kModoTeclado;
  }
  const input::Id d = EnUso();
  if (d == 0) return 1;  // no keyboard could be made: nothing to set up or acquire
  input::FijarBuffer(d, kEventosBuffer);
  if (e.ModoEntrada == kModoJoystick) {
    if (input::FijarRango(d, kRangoMinimo, kRangoMaximo) == Resultado::Correcto &&
        input::FijarZonaMuerta(d, kZonaMuerta) == Resultado::Correcto)
      input::FijarSaturacion(d, kSaturacion);
    input::Descripcion desc;
    if (input::Describir(d, &desc) == Resultado::Correcto &&
        (desc.capacidades & input::kCapacidadFuerza) != 0)
      input::FijarAutoCentro(d, input::AutoCentro::Apagado);
  }
  input::Adquirir(d);
  return 1;
}

}  // namespace

}  // namespace rovimo::mandos

using namespace rovimo;

int ROVIMO_LLAMADA IniciarDInput(int modo) {
  return Frontera("IniciarDInput", [&] { return mandos::Iniciar(modo); });
}

EstadoEntrada ROVIMO_LLAMADA DirectInputPollDevice(void) {
  return Frontera("DirectInputPollDevice", [] { return mandos::LeerEnUso(); });
}

EstadoEntrada ROVIMO_LLAMADA NonDirectInputPollDevice(void) {
  return Frontera("NonDirectInputPollDevice", [] {
    input::EstadoTeclas t{};
    input::TeclasVirtuales(&t);
    EstadoEntrada s{};
    s.arriba = mandos::Pulsada(t, mandos::kVkArriba);
    s.abajo = mandos::Pulsada(t, mandos::kVkAbajo);
    s.derecha = mandos::Pulsada(t, mandos::kVkDerecha);
    s.izquierda = mandos::Pulsada(t, mandos::kVkIzquierda);
    s.disparo = mandos::Pulsada(t, mandos::kVkEspacio);
    return s;
  });
}

void ROVIMO_LLAMADA CerrarDInput(void) {
  Frontera("CerrarDInput", [] { mandos::CerrarTodo(); });
}
