// Interfaces and devices over the current source: ids, data formats, properties, acquisition and
// the axis scaling. One lock guards everything; a back-end is only called with it held.
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "bindings/input/interno.h"

namespace input {

using interno::Aparato;
using interno::Fondo;
using interno::Lectura;

namespace {

enum class Clase { Teclado, Joystick };

struct Dispositivo {
  Clase clase = Clase::Teclado;
  std::shared_ptr<Aparato> aparato;
  Formato formato = Formato::Ninguno;
  bool adquirido = false;
  bool perdido = false;  // went away while acquired; cleared by a successful Adquirir
  int32_t buffer = 0;
  int32_t minimo = -kEjeMaximo, maximo = kEjeMaximo;
  int32_t zona = 0, saturacion = 10000;  // ten-thousandths of the travel
  AutoCentro auto_centro = AutoCentro::Encendido;
};

struct Estado {
  std::mutex cerrojo;
  std::shared_ptr<Guion> guion;  // null: the system's devices
  std::map<Id, std::shared_ptr<Fondo>> interfaces;
  std::map<Id, Dispositivo> dispositivos;
  int64_t siguiente = 1;
};

Estado& E() {
  static Estado* e = new Estado;  // never destroyed: devices may be released at process exit
  return *e;
}

Id NuevoId() {
  Estado& e = E();
  if (e.siguiente > INT32_MAX) return 0;
  return static_cast<Id>(e.siguiente++);
}

Dispositivo* Buscar(Id id) {
  auto it = E().dispositivos.find(id);
  return it == E().dispositivos.end() ? nullptr : &it->second;
}

std::shared_ptr<Fondo> Interfaz(Id id) {
  auto it = E().interfaces.find(id);
  return it == E().interfaces.end() ? nullptr : it->second;
}

Id Registrar(Clase clase, std::unique_ptr<Aparato> aparato) {
  if (aparato == nullptr) return 0;
  const Id id = NuevoId();
  if (id == 0) return 0;
  Dispositivo d;
  d.clase = clase;
  d.aparato = std::move(aparato);
  E().dispositivos.emplace(id, std::move(d));
  return id;
}

// Status checks shared by the reads: acquired, not lost, and then one read of the device.
Resultado LeerAparato(Dispositivo& d, Lectura* lectura) {
  if (d.perdido) return Resultado::Perdido;
  if (!d.adquirido) return Resultado::NoAdquirido;
  if (d.aparato->Leer(lectura) == Resultado::Perdido) {
    d.perdido = true;
    d.adquirido = false;
    return Resultado::Perdido;
  }
  return Resultado::Correcto;
}

// A raw axis value into the device's range: nothing inside the dead zone, the range's end from
// the saturation on, linear between.
int32_t Escalar(int32_t crudo, const Dispositivo& d) {
  const double p = std::clamp(static_cast<double>(crudo) / kEjeMaximo, -1.0, 1.0);
  const double recorrido = std::abs(p) * 10000.0;
  double t = 0.0;
  if (recorrido > d.zona)
    t = recorrido >= d.saturacion ? 1.0 : (recorrido - d.zona) / (d.saturacion - d.zona);
  const double centro = (static_cast<double>(d.minimo) + d.maximo) / 2.0;
  const double mitad = (static_cast<double>(d.maximo) - d.minimo) / 2.0;
  return static_cast<int32_t>(std::lround(centro + std::copysign(t, p) * mitad));
}

template <class F>
Resultado ConDispositivo(Id id, F&& f) {
  std::lock_guard<std::mutex> l(E().cerrojo);
  Dispositivo* d = Buscar(id);
  return d == nullptr ? Resultado::Fallo : f(*d);
}

Resultado PropiedadDeJoystick(Id id, bool valida, void (*fijar)(Dispositivo&, int32_t, int32_t), int32_t a,
                              int32_t b) {
  return ConDispositivo(id, [&](Dispositivo& d) {
    if (d.clase != Clase::Joystick || !valida) return Resultado::Fallo;
    fijar(d, a, b);
    return Resultado::Correcto;
  });
}

}  // namespace

void UsarGuion(std::shared_ptr<Guion> guion) {
  std::lock_guard<std::mutex> l(E().cerrojo);
  E().guion = std::move(guion);
}

void UsarSistema() {
  std::lock_guard<std::mutex> l(E().cerrojo);
  E().guion = nullptr;
}

Id CrearInterfaz() {
  std::lock_guard<std::mutex> l(E().cerrojo);
  std::shared_ptr<Fondo> fondo =
      E().guion != nullptr ? interno::FondoDeGuion(E().guion) : interno::FondoDelSistema();
  if (fondo == nullptr) return 0;
  const Id id = NuevoId();
  if (id != 0) E().interfaces.emplace(id, std::move(fondo));
  return id;
}

void LiberarInterfaz(Id interfaz) {
  std::lock_guard<std::mutex> l(E().cerrojo);
  E().interfaces.erase(interfaz);
}

std::vector<int32_t> EnumerarJoysticks(Id interfaz) {
  std::lock_guard<std::mutex> l(E().cerrojo);
  const std::shared_ptr<Fondo> f = Interfaz(interfaz);
  return f == nullptr ? std::vector<int32_t>{} : f->Joysticks();
}

Id CrearTeclado(Id interfaz) {
  std::lock_guard<std::mutex> l(E().cerrojo);
  const std::shared_ptr<Fondo> f = Interfaz(interfaz);
  return f == nullptr ? 0 : Registrar(Clase::Teclado, f->AbrirTeclado());
}

Id CrearJoystick(Id interfaz, int32_t instancia) {
  std::lock_guard<std::mutex> l(E().cerrojo);
  const std::shared_ptr<Fondo> f = Interfaz(interfaz);
  return f == nullptr ? 0 : Registrar(Clase::Joystick, f->AbrirJoystick(instancia));
}

bool AdmiteSondeo(Id dispositivo) {
  std::lock_guard<std::mutex> l(E().cerrojo);
  const Dispositivo* d = Buscar(dispositivo);
  return d != nullptr && d->aparato->AdmiteSondeo();
}

void LiberarDispositivo(Id dispositivo) {
  std::lock_guard<std::mutex> l(E().cerrojo);
  E().dispositivos.erase(dispositivo);
}

Resultado Describir(Id dispositivo, Descripcion* descripcion) {
  return ConDispositivo(dispositivo, [&](Dispositivo& d) {
    if (descripcion == nullptr) return Resultado::Fallo;
    *descripcion = d.aparato->Describir();
    return Resultado::Correcto;
  });
}

Resultado FijarFormato(Id dispositivo, Formato formato) {
  return ConDispositivo(dispositivo, [&](Dispositivo& d) {
    const bool vale = formato == Formato::Teclado    ? d.clase == Clase::Teclado
                      : formato == Formato::Joystick ? (d.aparato->Describir().tipo & 0xFF) == kTipoJoystick
                                                     : false;
    if (!vale) return Resultado::Fallo;
    d.formato = formato;
    return Resultado::Correcto;
  });
}

Resultado FijarBuffer(Id dispositivo, int32_t eventos) {
  return ConDispositivo(dispositivo, [&](Dispositivo& d) {
    if (eventos < 0) return Resultado::Fallo;
    d.buffer = eventos;
    return Resultado::Correcto;
  });
}

Resultado FijarRango(Id dispositivo, int32_t minimo, int32_t maximo) {
  return PropiedadDeJoystick(
      dispositivo, minimo < maximo,
      [](Dispositivo& d, int32_t a, int32_t b) {
        d.minimo = a;
        d.maximo = b;
      },
      minimo, maximo);
}

Resultado FijarZonaMuerta(Id dispositivo, int32_t diezmilesimas) {
  return PropiedadDeJoystick(
      dispositivo, diezmilesimas >= 0 && diezmilesimas <= 10000,
      [](Dispositivo& d, int32_t a, int32_t) { d.zona = a; }, diezmilesimas, 0);
}

Resultado FijarSaturacion(Id dispositivo, int32_t diezmilesimas) {
  return PropiedadDeJoystick(
      dispositivo, diezmilesimas >= 0 && diezmilesimas <= 10000,
      [](Dispositivo& d, int32_t a, int32_t) { d.saturacion = a; }, diezmilesimas, 0);
}

Resultado FijarAutoCentro(Id dispositivo, AutoCentro valor) {
  return ConDispositivo(dispositivo, [&](Dispositivo& d) {
    if (d.clase != Clase::Joystick || (d.aparato->Describir().capacidades & kCapacidadFuerza) == 0)
      return Resultado::Fallo;
    d.auto_centro = valor;
    return Resultado::Correcto;
  });
}

Resultado Adquirir(Id dispositivo) {
  return ConDispositivo(dispositivo, [&](Dispositivo& d) {
    if (d.formato == Formato::Ninguno || !d.aparato->Adquirir()) return Resultado::Fallo;
    d.adquirido = true;
    d.perdido = false;
    return Resultado::Correcto;
  });
}

Resultado Desadquirir(Id dispositivo) {
  return ConDispositivo(dispositivo, [&](Dispositivo& d) {
    d.adquirido = false;
    d.perdido = false;
    return Resultado::Correcto;
  });
}

Resultado Sondear(Id dispositivo) {
  return ConDispositivo(dispositivo, [&](Dispositivo& d) {
    Lectura l;
    return LeerAparato(d, &l);
  });
}

Resultado TomarEventos(Id dispositivo, int32_t maximo) {
  return ConDispositivo(dispositivo, [&](Dispositivo& d) {
    if (maximo < 0) return Resultado::Fallo;
    if (d.perdido) return Resultado::Perdido;
    return d.adquirido ? Resultado::Correcto : Resultado::NoAdquirido;
  });
}

Resultado LeerTeclado(Id dispositivo, EstadoTeclas* teclas) {
  return ConDispositivo(dispositivo, [&](Dispositivo& d) {
    if (teclas == nullptr || d.formato != Formato::Teclado) return Resultado::Fallo;
    Lectura l;
    const Resultado r = LeerAparato(d, &l);
    if (r == Resultado::Correcto) *teclas = interno::TeclasDeDispositivo(l.teclas);
    return r;
  });
}

Resultado LeerJoystick(Id dispositivo, EstadoJoystick* estado) {
  return ConDispositivo(dispositivo, [&](Dispositivo& d) {
    if (estado == nullptr || d.formato != Formato::Joystick) return Resultado::Fallo;
    Lectura l;
    const Resultado r = LeerAparato(d, &l);
    if (r != Resultado::Correcto) return r;
    estado->x = Escalar(l.x, d);
    estado->y = Escalar(l.y, d);
    estado->botones = l.botones;
    return r;
  });
}

void TeclasVirtuales(EstadoTeclas* teclas) {
  if (teclas == nullptr) return;
  std::lock_guard<std::mutex> l(E().cerrojo);
  const Guion* g = E().guion.get();
  *teclas =
      interno::TeclasVirtualesDe(g != nullptr ? interno::TeclasDeGuion(*g) : interno::TeclasDelServidor());
}

int32_t ObjetosVivos() {
  std::lock_guard<std::mutex> l(E().cerrojo);
  return static_cast<int32_t>(E().interfaces.size() + E().dispositivos.size());
}

}  // namespace input
