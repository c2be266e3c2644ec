// Pan-tilt unit: the exported operations and the command thread. Speeds and positions are the unit's
// own 16-bit values; pan right and tilt down are negative speeds. The unit works in speed mode 2 (a
// signed speed keeps an axis moving); the turn-to-position calls switch to mode 1 for one move.
#include <cstring>
#include <mutex>
#include <thread>

#include "control/depuracion.h"
#include "control/estado.h"
#include "control/frontera.h"
#include "control/pantilt/enlace.h"
#include "control/pantilt/protocolo.h"
#include <rovimo/rovimo.h>

using rovimo::estado;
using rovimo::Frontera;
using namespace rovimo::pantilt;

namespace {

constexpr const char* kPuertoSerie = "COM2";

// Results that carry the unit's answer byte hold it in their lowest 8 bits: a link failure (-1)
// reads 255.
int Respuesta(int r) {
  return r & 0xFF;
}

void Desconectar() {
  rovimo::EstadoPanTilt& pt = estado.pantilt;
  CloseRelayLink(pt.PuertoPTU.exchange(0));
}

enum class Sentido : std::uint8_t { positivo, negativo };

// A speed command on `eje`; an argument of 0 (tested whole, before the cut to 16 bits) halts the axis
// first. A negative sense is the negation in 16 bits.
int Marcha(int eje, int velocidad, Sentido sentido) {
  const std::lock_guard turno(estado.pantilt.Turno);
  if (velocidad == 0) HaltAxes(eje);
  const auto v = static_cast<std::uint16_t>(velocidad);
  const auto enviada = sentido == Sentido::negativo ? static_cast<std::uint16_t>(0u - v) : v;
  return Respuesta(SetAxisValue(eje, kVelocidad, enviada, kAbsoluto));
}

int Detener(int eje) {
  const std::lock_guard turno(estado.pantilt.Turno);
  return Respuesta(HaltAxes(eje));
}

int GirarHasta(int eje, std::int16_t posicion, std::int16_t velocidad) {
  const std::lock_guard turno(estado.pantilt.Turno);
  SetUnitMode(kGrupoVelocidad, 1);
  SetAxisValue(eje, kVelocidad, velocidad, kAbsoluto);
  SetAxisValue(eje, kPosicion, posicion, kAbsoluto);
  return Respuesta(SetUnitMode(kGrupoVelocidad, 2));
}

int Consulta(int eje, int propiedad) {
  const std::lock_guard turno(estado.pantilt.Turno);
  FlushInputBuffer(estado.pantilt.PuertoPTU.load());
  return GetAxisValue(eje, propiedad);
}

}  // namespace

extern "C" {

int ROVIMO_LLAMADA ConectarPAN_TILT(const char* direccion) {
  return Frontera("ConectarPAN_TILT", [direccion] {
    rovimo::EstadoPanTilt& pt = estado.pantilt;
    if (direccion == nullptr) {
      rovimo::Depurar("Rovimo: ConectarPAN_TILT: no address given, not connected");
      return 0;
    }
    if (strnlen(direccion, kLargoDireccion + 1) > kLargoDireccion) return 0;
    // A second connect would otherwise leave the first link's socket open for good. The close ends
    // any exchange under way, so the turn comes free at once.
    Desconectar();
    const std::lock_guard turno(pt.Turno);
    std::memset(pt.RelayAddress, 0, sizeof pt.RelayAddress);
    std::memcpy(pt.RelayAddress, direccion, std::strlen(direccion));
    const std::int32_t puerto = OpenRelayLink(kPuertoSerie);
    if (puerto == 0) return 0;
    pt.PuertoPTU.store(puerto);
    SetUnitMode(kGrupoVelocidad, 2);
    // A relay that went silent before answering the mode command has had its socket closed.
    if (pt.RelaySocket.load() == kSinSocket) {
      Desconectar();
      return 0;
    }
    return 1;
  });
}

void ROVIMO_LLAMADA DesconectarPAN_TILT(void) {
  Frontera("DesconectarPAN_TILT", [] { Desconectar(); });
}

int ROVIMO_LLAMADA PanDerecha(int velocidad) {
  return Frontera("PanDerecha", [velocidad] { return Marcha(kPan, velocidad, Sentido::negativo); });
}

int ROVIMO_LLAMADA PanIzquierda(int velocidad) {
  return Frontera("PanIzquierda", [velocidad] { return Marcha(kPan, velocidad, Sentido::positivo); });
}

int ROVIMO_LLAMADA TiltArriba(int velocidad) {
  return Frontera("TiltArriba", [velocidad] { return Marcha(kTilt, velocidad, Sentido::positivo); });
}

int ROVIMO_LLAMADA TiltAbajo(int velocidad) {
  return Frontera("TiltAbajo", [velocidad] { return Marcha(kTilt, velocidad, Sentido::negativo); });
}

int ROVIMO_LLAMADA DetenerPan(void) {
  return Frontera("DetenerPan", [] { return Detener(kPan); });
}

int ROVIMO_LLAMADA DetenerTilt(void) {
  return Frontera("DetenerTilt", [] { return Detener(kTilt); });
}

int ROVIMO_LLAMADA GirarPanHastaAnguloN(int16_t posicion, int16_t velocidad) {
  return Frontera("GirarPanHastaAnguloN", [=] { return GirarHasta(kPan, posicion, velocidad); });
}

int ROVIMO_LLAMADA GirarTiltHastaAnguloN(int16_t posicion, int16_t velocidad) {
  return Frontera("GirarTiltHastaAnguloN", [=] { return GirarHasta(kTilt, posicion, velocidad); });
}

int ROVIMO_LLAMADA PosicionPAN(void) {
  return Frontera("PosicionPAN", [] { return Consulta(kPan, kPosicion); });
}

int ROVIMO_LLAMADA PosicionTILT(void) {
  return Frontera("PosicionTILT", [] { return Consulta(kTilt, kPosicion); });
}

int ROVIMO_LLAMADA VelocidadPAN(void) {
  return Frontera("VelocidadPAN", [] { return Consulta(kPan, kVelocidad); });
}

void ROVIMO_LLAMADA LanzarThreadPanTilt(int orden, int valor) {
  Frontera("LanzarThreadPanTilt", [=] {
    rovimo::EstadoPanTilt& pt = estado.pantilt;
    pt.OrdenPanTilt = {orden, valor};
    // The thread gets its copy of the block as it starts, so a later call cannot change its command.
    std::thread([o = pt.OrdenPanTilt] {
      switch (o.orden) {
        case 0:
          PanDerecha(o.valor);
          break;
        case 1:
          PanIzquierda(o.valor);
          break;
        case 2:
          TiltArriba(o.valor);
          break;
        case 3:
          TiltAbajo(o.valor);
          break;
        case 4:
          DetenerPan();
          break;
        case 5:
          DetenerTilt();
          break;
        default:
          break;
      }
      if (auto aviso = estado.pantilt.AlAcabarHilo.load()) aviso();
    }).detach();
  });
}

}  // extern "C"
