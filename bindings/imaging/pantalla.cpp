// Displays. Showing a buffer in the host's window comes with the map view, through the window
// seam of bindings/pantalla (trazea::pantalla, linked privately); until then a display is an
// object that remembers the buffer and window selected on it and shows nothing.
#include "registro.h"
#include <imaging/imaging.h>

using namespace imaging::interno;

namespace {

Objeto& PantallaPorDefecto() {
  static Objeto p;  // M_DEFAULT names a display that always exists
  return p;
}

Objeto* Pantalla(MIL_ID disp, const char* operacion) {
  if (disp == M_DEFAULT) return &PantallaPorDefecto();
  return Buscar(disp, Tipo::Pantalla, operacion);
}

}  // namespace

MIL_ID MdispAlloc(MIL_ID sys, MIL_INT /*numero*/, const char* /*formato*/, MIL_INT /*modo*/, MIL_ID* disp) {
  std::lock_guard<std::mutex> l(Cerrojo());
  MIL_ID id = M_NULL;
  if (SistemaValido(sys, "MdispAlloc")) {
    Objeto o;
    o.tipo = Tipo::Pantalla;
    id = Registrar(std::move(o), "MdispAlloc");
  }
  if (disp != nullptr) *disp = id;
  return id;
}

void MdispFree(MIL_ID disp) {
  std::lock_guard<std::mutex> l(Cerrojo());
  if (Buscar(disp, Tipo::Pantalla, "MdispFree") != nullptr) Borrar(disp);
}

// buf M_NULL deselects. The buffer is kept by id: once freed it names nothing, so a stale
// selection can never show another buffer.
void MdispSelectWindow(MIL_ID disp, MIL_ID buf, void* ventana) {
  constexpr const char* kOp = "MdispSelectWindow";
  std::lock_guard<std::mutex> l(Cerrojo());
  Objeto* p = Pantalla(disp, kOp);
  if (p == nullptr) return;
  if (buf != M_NULL && Buscar(buf, Tipo::Buffer, kOp) == nullptr) return;
  p->seleccionado = buf;
  p->ventana = buf != M_NULL ? ventana : nullptr;
}

// Controls change how a shown buffer looks; with nothing shown there is nothing to change.
void MdispControl(MIL_ID disp, MIL_INT /*control*/, double /*valor*/) {
  std::lock_guard<std::mutex> l(Cerrojo());
  Pantalla(disp, "MdispControl");
}
