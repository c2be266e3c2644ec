// Digitizers: allocation on a frame-grabber system, the camera source they grab from, and grabs
// into buffers. A grab runs outside the registry's lock: a camera may take a while to deliver.
#include "bindings/imaging/captura.h"
#include "bindings/imaging/registro.h"

using namespace imaging::interno;

namespace {

struct Eleccion {
  imaging::Camara camara = imaging::Camara::Automatica;
  std::string dispositivo;
};

Eleccion& Elegida() {
  static Eleccion e;  // guarded by the registry's lock
  return e;
}

std::shared_ptr<Captura> AbrirFuente(const Eleccion& e) {
  switch (e.camara) {
    case imaging::Camara::Sintetica:
      break;
    case imaging::Camara::Automatica:
      if (auto c = PrimeraCamara()) return c;
      break;
    case imaging::Camara::Dispositivo: {
      std::string por_que;
      if (auto c = CapturaV4l2(e.dispositivo, &por_que)) return c;
      Avisar("MdigAlloc", e.dispositivo + ": " + por_que + "; synthetic frames instead");
      break;
    }
  }
  return CapturaSintetica();
}

MIL_ID Devolver(MIL_ID id, MIL_ID* salida) {
  if (salida != nullptr) *salida = id;
  return id;
}

}  // namespace

void imaging::ElegirCamara(Camara camara, const std::string& dispositivo) {
  std::lock_guard<std::mutex> l(Cerrojo());
  Elegida() = {camara, dispositivo};
}

MIL_ID MdigAlloc(MIL_ID sys, MIL_INT /*numero*/, const char* /*formato*/, MIL_INT /*modo*/, MIL_ID* dig) {
  constexpr const char* kOp = "MdigAlloc";
  Eleccion eleccion;
  {
    std::lock_guard<std::mutex> l(Cerrojo());
    const Objeto* s = sys == M_DEFAULT ? nullptr : Buscar(sys, Tipo::Sistema, kOp);
    if (s == nullptr || !s->captura) {
      if (s != nullptr || sys == M_DEFAULT)
        Avisar(kOp, "system " + std::to_string(sys) + " is not a frame grabber");
      return Devolver(M_NULL, dig);
    }
    eleccion = Elegida();
  }
  Objeto o;
  o.tipo = Tipo::Digitalizador;
  o.fuente = AbrirFuente(eleccion);
  std::lock_guard<std::mutex> l(Cerrojo());
  return Devolver(Registrar(std::move(o), kOp), dig);
}

void MdigFree(MIL_ID dig) {
  std::lock_guard<std::mutex> l(Cerrojo());
  if (Buscar(dig, Tipo::Digitalizador, "MdigFree") != nullptr) Borrar(dig);
}

void MdigChannel(MIL_ID dig, MIL_INT canal) {
  std::lock_guard<std::mutex> l(Cerrojo());
  if (Objeto* d = Buscar(dig, Tipo::Digitalizador, "MdigChannel")) d->canal = canal;
}

void MdigReference(MIL_ID dig, MIL_INT referencia, double nivel) {
  std::lock_guard<std::mutex> l(Cerrojo());
  if (Objeto* d = Buscar(dig, Tipo::Digitalizador, "MdigReference")) {
    d->referencia = referencia;
    d->nivel = nivel;
  }
}

MIL_INT MdigInquire(MIL_ID dig, MIL_INT que, MIL_INT* valor) {
  constexpr const char* kOp = "MdigInquire";
  std::lock_guard<std::mutex> l(Cerrojo());
  const Objeto* d = Buscar(dig, Tipo::Digitalizador, kOp);
  MIL_INT v = 0;
  if (d != nullptr && que == M_SIZE_X) {
    v = d->fuente->Ancho();
  } else if (d != nullptr && que == M_SIZE_Y) {
    v = d->fuente->Alto();
  } else if (d != nullptr) {
    Avisar(kOp, "unknown inquiry " + std::to_string(que));
  }
  if (valor != nullptr) *valor = v;
  return v;
}

void MdigGrab(MIL_ID dig, MIL_ID buf) {
  constexpr const char* kOp = "MdigGrab";
  std::shared_ptr<Captura> fuente;
  {
    std::lock_guard<std::mutex> l(Cerrojo());
    const Objeto* d = Buscar(dig, Tipo::Digitalizador, kOp);
    if (d == nullptr || Buscar(buf, Tipo::Buffer, kOp) == nullptr) return;
    fuente = d->fuente;
  }
  imaging::Imagen cuadro;
  if (!fuente->Captar(&cuadro)) return;
  Escritura l;                                       // a window showing the buffer shows the frame
  const Objeto* b = Buscar(buf, Tipo::Buffer, kOp);  // freed meanwhile: the frame goes nowhere
  if (b == nullptr) return;
  VolcarImagen(cuadro, VistaDeObjeto(*b));
  Escrito(*b);
}
