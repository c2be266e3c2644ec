// Faults and conversions, the per-thread module state, the map loaders and the host settings.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "planner/interno.h"

namespace trazea {

// ---- Faults ------------------------------------------------------------------------------------

Falla::Falla(int32_t numero, const std::string& texto) : std::runtime_error(texto), numero_(numero) {}

std::string TextoFalla(int32_t numero) {
  switch (numero) {
    case 5:
      return "Invalid procedure call or argument";
    case 6:
      return "Overflow";
    case 7:
      return "Out of memory";
    case 9:
      return "Subscript out of range";
    case 18:
      return "User interrupt occurred";
    case 11:
      return "Division by zero";
    case 13:
      return "Type mismatch";
    case 53:
      return "File not found";
    case 481:
      return "Invalid picture";
    default:
      return "Application-defined or object-defined error";
  }
}

void LanzarFalla(int32_t numero, const std::string& texto) {
  throw Falla(numero, texto.empty() ? TextoFalla(numero) : texto);
}

namespace {
// Nearest integer, halves to even (the default rounding mode), or fault 6 outside [lo, hi]; the
// negated comparison also catches NaN.
double Redondear(double v, double lo, double hi) {
  const double r = std::nearbyint(v);
  if (!(r >= lo && r <= hi)) LanzarFalla(6);
  return r;
}
}  // namespace

int16_t AEntero16(double v) {
  return static_cast<int16_t>(Redondear(v, -32768.0, 32767.0));
}

int32_t AEntero32(double v) {
  return static_cast<int32_t>(Redondear(v, -2147483648.0, 2147483647.0));
}

int16_t Sumar16(int32_t a, int32_t b) {
  const int64_t s = static_cast<int64_t>(a) + b;
  if (s < -32768 || s > 32767) LanzarFalla(6);
  return static_cast<int16_t>(s);
}

double ValorNumerico(const Variante& v) {
  struct Visitante {
    double operator()(std::monostate) const { return 0.0; }
    double operator()(int16_t x) const { return x; }
    double operator()(int32_t x) const { return x; }
    double operator()(float x) const { return x; }
    double operator()(double x) const { return x; }
    // A true boolean is -1 in numeric use, as the host's language counts it.
    double operator()(bool x) const { return x ? -1.0 : 0.0; }
    double operator()(const std::string& s) const {
      const char* p = s.c_str();
      while (*p == ' ' || *p == '\t') ++p;
      if (*p == '\0') LanzarFalla(13);
      // strtod also reads infinities, NaN and hexadecimal, which the host's language does not.
      for (const char* q = p; *q != '\0'; ++q) {
        if (*q == 'x' || *q == 'X' || *q == 'n' || *q == 'N' || *q == 'i' || *q == 'I') LanzarFalla(13);
      }
      char* fin = nullptr;
      errno = 0;
      const double x = std::strtod(p, &fin);
      if (fin == p) LanzarFalla(13);
      while (*fin == ' ' || *fin == '\t') ++fin;
      if (*fin != '\0') LanzarFalla(13);
      if (errno == ERANGE && std::isinf(x)) LanzarFalla(6);
      return x;
    }
  };
  return std::visit(Visitante{}, v);
}

// ---- Module state ------------------------------------------------------------------------------

constinit thread_local EstadoRapido rapido TRAZEA_TLS_RAPIDO;
constinit Ajustes ajustes;

namespace {
thread_local EstadoModulo estado;
}  // namespace

EstadoModulo::EstadoModulo() = default;
EstadoModulo::~EstadoModulo() {
  rapido.estado = nullptr;
}

EstadoModulo& EstadoNuevo() {
  rapido.estado = &estado;
  return estado;
}

VentanaDepuracion& Ventana() {
  EstadoModulo& e = Estado();
  if (!e.buffer) e.buffer = std::make_unique<VentanaDepuracion>();
  return *e.buffer;
}

namespace {

// Buffers on no system would leave the builders nothing to test against.
void ComprobarSistema(int32_t Sys) {
  if (!imaging::EsSistema(Sys))
    LanzarFalla(5, "Invalid procedure call or argument: Sys names no imaging system");
}

// The pair of the last load is freed, and the new one's system noted.
void SoltarPar(EstadoModulo& e, int32_t App, int32_t Sys) {
  auto& par = e.parCargado;
  if (par.vivo) {
    par.vivo = false;
    MbufFree(par.trabajo);
    MbufFree(par.mapa);
  }
  e.AplicacionMIL = App;
  e.SistemaMIL = Sys;
}

// Ends the load once both buffers are asked for: fault 7 when either could not be allocated.
void CerrarPar(EstadoModulo& e) {
  if (e.BufferMapa == M_NULL || e.BufferTrabajo == M_NULL) {
    if (e.BufferTrabajo != M_NULL) MbufFree(e.BufferTrabajo);
    if (e.BufferMapa != M_NULL) MbufFree(e.BufferMapa);
    LanzarFalla(7, "Out of memory: the image buffers of the map could not be allocated");
  }
  e.parCargado.mapa = e.BufferMapa;
  e.parCargado.trabajo = e.BufferTrabajo;
  e.parCargado.vivo = true;
}

}  // namespace

void CargarMapa(const std::string& fichero, int32_t App, int32_t Sys, const imaging::Imagen* leida) {
  ComprobarSistema(Sys);
  EstadoModulo& e = Estado();
  SoltarPar(e, App, Sys);
  MIL_INT ancho = 0, alto = 0;
  MbufDiskInquire(fichero.c_str(), M_SIZE_X, &ancho);
  MbufDiskInquire(fichero.c_str(), M_SIZE_Y, &alto);
  MbufAllocColor(e.SistemaMIL, 3, ancho, alto, 8, M_ATRIB_MAPA, &e.BufferMapa);
  imaging::AsignarColorGris(e.SistemaMIL, ancho, alto, M_ATRIB_MAPA, 255, &e.BufferTrabajo);
  CerrarPar(e);
  if (leida != nullptr) {
    imaging::CargarImagen(*leida, e.BufferMapa);
  } else {
    MbufLoad(fichero.c_str(), e.BufferMapa);
  }
}

void CargarParDeImagen(const imaging::Imagen& imagen, int32_t App, int32_t Sys) {
  ComprobarSistema(Sys);
  EstadoModulo& e = Estado();
  SoltarPar(e, App, Sys);
  MbufAllocColor(e.SistemaMIL, 3, imagen.ancho, imagen.alto, 8, M_ATRIB_MAPA, &e.BufferMapa);
  imaging::AsignarColorGris(e.SistemaMIL, imagen.ancho, imagen.alto, M_ATRIB_MAPA, 255, &e.BufferTrabajo);
  CerrarPar(e);
  imaging::CargarImagen(imagen, e.BufferMapa);
}

void CargarMapaCompleto(const std::string& fichero, int32_t App, int32_t Sys) {
  if (imaging::EsNombreRejilla(fichero)) {
    const imaging::Imagen imagen = LeerMapaRejilla(fichero);
    Ventana().mapa.TomarImagen(imagen);
    CargarParDeImagen(imagen, App, Sys);
    return;
  }
  // One read of the file: the canvas and the map buffer take its picture in one pass.
  EstadoModulo& e = Estado();
  Lienzo& lienzo = Ventana().mapa;
  imaging::LecturaBmp& lectura = e.lecturaBmp;
  lienzo.Abrir(fichero, lectura);
  if (!imaging::EsSistema(Sys)) {
    lienzo.Tomar(lectura);
    ComprobarSistema(Sys);
  }
  SoltarPar(e, App, Sys);
  e.BufferMapa = lienzo.Tomar(lectura, Sys);
  imaging::AsignarColorGris(Sys, lectura.Ancho(), lectura.Alto(), M_ATRIB_MAPA, 255, &e.BufferTrabajo);
  CerrarPar(e);
}

GuardiaPlanificacion::GuardiaPlanificacion() {
  EstadoModulo& e = Estado();
  if (e.planificando > 0) LanzarFalla(5);
  ++e.planificando;
}

GuardiaPlanificacion::~GuardiaPlanificacion() {
  --Estado().planificando;
}

EnUso::EnUso(Velmor* obj) : obj_(obj) {
  EstadoModulo& e = Estado();
  e.enUso.push_back(obj);
  // Room for every object in use, so that deferring a deletion never allocates.
  e.aplazados.reserve(e.enUso.size());
}

EnUso::~EnUso() {
  EstadoModulo& e = Estado();
  e.enUso.erase(std::next(std::find(e.enUso.rbegin(), e.enUso.rend(), obj_)).base());
  if (std::find(e.enUso.begin(), e.enUso.end(), obj_) != e.enUso.end()) return;
  const auto aplazado = std::find(e.aplazados.begin(), e.aplazados.end(), obj_);
  if (aplazado == e.aplazados.end()) return;
  e.aplazados.erase(aplazado);
  obj_->~Velmor();
  ::operator delete(obj_);
}

// ---- The class ---------------------------------------------------------------------------------

Velmor::Velmor() = default;

void Velmor::operator delete(Velmor* p, std::destroying_delete_t) {
  // rapido.estado, not Estado(): at thread exit the state may be gone, and then nothing is in use.
  if (rapido.estado != nullptr) {
    EstadoModulo& e = *rapido.estado;
    if (std::find(e.enUso.begin(), e.enUso.end(), p) != e.enUso.end()) {
      if (std::find(e.aplazados.begin(), e.aplazados.end(), p) == e.aplazados.end()) e.aplazados.push_back(p);
      return;
    }
  }
  p->~Velmor();
  ::operator delete(p);
}

Velmor::~Velmor() {
  // A search that ended with a fault leaves the timer on, aimed at this object; its later ticks
  // must find nothing to set.
  if (rapido.estado == nullptr || !rapido.estado->buffer) return;
  Temporizador& t = rapido.estado->buffer->temporizador;
  if (t.objetivo == this) t.objetivo = nullptr;
}

void Velmor::DesalocatarMIL() {
  EstadoModulo& e = Estado();
  MbufFree(e.BufferTrabajo);
  MbufFree(e.BufferMapa);
  auto& par = e.parCargado;
  if (par.vivo && par.mapa == e.BufferMapa && par.trabajo == e.BufferTrabajo) par.vivo = false;
}

// ---- Host settings -----------------------------------------------------------------------------

bool GuardarLienzoPng(const std::string& fichero) {
  return Ventana().mapa.GuardarPng(fichero);
}

}  // namespace trazea
