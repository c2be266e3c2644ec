// The input layer: joysticks and the keyboard as the control library reads them, one shared library
// per process. Devices are made from an interface, take a data format and a few properties, are
// acquired, and are then polled and read. Every operation reports a Resultado; none throws.
//
// Sources: the system's devices (the kernel's joystick devices, the X server's key state when a
// display can be opened, all keys up otherwise) or a script that a test or an example host fills
// in and selects through UsarGuion.
//
// Two numberings of the 256-byte key states: LeerTeclado gives the device keyboard's scan-code
// numbering (up arrow 200, down 208, right 205, left 203, space 57); TeclasVirtuales gives the
// window system's virtual-key numbering (up 38, down 40, right 39, left 37, space 32). A key is
// down when the high bit (0x80) of its byte is set.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#if defined(_WIN32)
#define INPUT_API __declspec(dllexport)
#else
#define INPUT_API __attribute__((visibility("default")))
#endif

namespace input {

// What an operation on an interface or a device reports.
enum class Resultado : int32_t {
  Correcto,     // done
  Perdido,      // the device went away (unplugged): it is no longer acquired until Adquirir succeeds
  NoAdquirido,  // the operation needs the device acquired
  Fallo,        // refused: an id that names nothing, no data format, a value out of range, cannot acquire
};

// Interfaces and devices; 0 names nothing. Ids are never reused within a process.
using Id = int32_t;

// Device types (the low byte of Descripcion::tipo) and capability flags.
constexpr uint32_t kTipoTeclado = 3;
constexpr uint32_t kTipoJoystick = 4;
constexpr uint32_t kCapacidadFuerza = 0x100;  // force feedback

struct Descripcion {
  uint32_t tipo = 0;
  uint32_t capacidades = 0;
  std::string nombre;
};

// What LeerTeclado (Teclado) or LeerJoystick (Joystick) reads from a device.
enum class Formato : int32_t { Ninguno, Teclado, Joystick };
enum class AutoCentro : int32_t { Apagado, Encendido };

// Raw axis values run from -32767 to 32767; EstadoJoystick gives them in the device's range
// (FijarRango; the raw range until set), 0 travel inside the dead zone, the range's end from the
// saturation on.
constexpr int32_t kEjeMaximo = 32767;
struct EstadoJoystick {
  int32_t x = 0, y = 0;               // x to the right, y toward the user (forward is negative)
  std::array<uint8_t, 32> botones{};  // 0x80 down, 0 up
};

using EstadoTeclas = std::array<uint8_t, 256>;

// Keys, numbered as the Linux kernel's input events number them (the X server's key codes less 8).
// The named ones are those hosts and tests use; any other code of the kernel's first 256 counts too.
enum class Tecla : uint16_t {
  Escape = 1,
  Intro = 28,
  ControlIzquierdo = 29,
  MayusculasIzquierda = 42,
  Espacio = 57,
  Arriba = 103,
  Izquierda = 105,
  Derecha = 106,
  Abajo = 108,
};

// ---- Sources ------------------------------------------------------------------------------------

// Faults a scripted device can show.
struct Fallos {
  bool creable = true;     // false: making the device is refused
  bool sondeable = true;   // false: the device made has no poll operation
  bool adquirible = true;  // false: acquiring it fails
  int32_t perdidas = 0;    // the next this many reads report it lost (each one counts down)
};
struct GuionJoystick {
  std::string nombre = "joystick de guion";
  uint32_t tipo = kTipoJoystick;
  uint32_t capacidades = 0;
  int32_t x = 0, y = 0;  // raw, -32767 to 32767
  std::array<uint8_t, 32> botones{};
  bool conectado = true;  // false: reads report it lost and acquiring fails (unplugged)
  Fallos fallos = {};
};
// A scripted source. Its holder may change it between calls (not while another thread polls).
struct Guion {
  bool arranca = true;  // false: no interface can be made
  Fallos teclado = {};
  std::vector<GuionJoystick> joysticks = {};  // attached, in enumeration order
  std::vector<Tecla> pulsadas = {};           // keys held down, for both numberings
};

// Interfaces made and key states read from now on come from the script, or from the system.
// Devices already made keep their source.
INPUT_API void UsarGuion(std::shared_ptr<Guion> guion);
INPUT_API void UsarSistema();

// ---- Interface ----------------------------------------------------------------------------------

INPUT_API Id CrearInterfaz();                 // 0 when the source cannot start
INPUT_API void LiberarInterfaz(Id interfaz);  // devices made from it stay until released
// The attached joysticks, as instances for CrearJoystick, in the source's order.
INPUT_API std::vector<int32_t> EnumerarJoysticks(Id interfaz);

// ---- Devices ------------------------------------------------------------------------------------

INPUT_API Id CrearTeclado(Id interfaz);                      // 0 when refused
INPUT_API Id CrearJoystick(Id interfaz, int32_t instancia);  // 0 when refused
INPUT_API bool AdmiteSondeo(Id dispositivo);                 // has the poll operation
INPUT_API void LiberarDispositivo(Id dispositivo);
INPUT_API Resultado Describir(Id dispositivo, Descripcion* descripcion);
// Teclado on a keyboard, Joystick on a device of type kTipoJoystick; others are refused.
INPUT_API Resultado FijarFormato(Id dispositivo, Formato formato);
INPUT_API Resultado FijarBuffer(Id dispositivo, int32_t eventos);  // 0 or more
// Joystick properties (refused on a keyboard): the axes' range (minimo < maximo), the dead zone and
// the saturation in ten-thousandths of the travel from the centre (0 to 10000).
INPUT_API Resultado FijarRango(Id dispositivo, int32_t minimo, int32_t maximo);
INPUT_API Resultado FijarZonaMuerta(Id dispositivo, int32_t diezmilesimas);
INPUT_API Resultado FijarSaturacion(Id dispositivo, int32_t diezmilesimas);
INPUT_API Resultado FijarAutoCentro(Id dispositivo, AutoCentro valor);  // force feedback devices only
INPUT_API Resultado Adquirir(Id dispositivo);                           // a lost joystick is reopened
INPUT_API Resultado Desadquirir(Id dispositivo);
// Poll, buffered events and immediate state need the device acquired (NoAdquirido) and report
// Perdido when it went away. This layer keeps no event queue: TomarEventos reports the status.
INPUT_API Resultado Sondear(Id dispositivo);
INPUT_API Resultado TomarEventos(Id dispositivo, int32_t maximo);
INPUT_API Resultado LeerTeclado(Id dispositivo, EstadoTeclas* teclas);     // needs Formato::Teclado
INPUT_API Resultado LeerJoystick(Id dispositivo, EstadoJoystick* estado);  // needs Formato::Joystick

// ---- Keyboard without devices ---------------------------------------------------------------------

// The keyboard's state in virtual-key numbering, from the current source; needs no interface.
INPUT_API void TeclasVirtuales(EstadoTeclas* teclas);

// Count of live interfaces and devices; for leak tests.
INPUT_API int32_t ObjetosVivos();

}  // namespace input
