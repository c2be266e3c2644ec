// Displays. A display remembers the buffer and window selected on it; when the host gave a window
// (with SDL2 an SDL_Window* that the host made and pumps) the buffer shows in it, through the window
// seam of bindings/pantalla, and is repainted by every operation that writes its pixels. Without
// a window, or without SDL2, nothing is shown and nothing is spent.
#include "bindings/pantalla/pantalla.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "bindings/imaging/registro.h"
#include <imaging/imaging.h>

using namespace imaging::interno;

namespace imaging::interno {

int pantallasConVentana = 0;

namespace {

// A display that shows its buffer in a window, and the words it paints from.
struct Mostrador {
  std::shared_ptr<pantalla::Ventana> ventana;
  MIL_ID buffer = M_NULL;
  std::vector<uint32_t> palabras;  // 0x00BBGGRR, rows top-down
};

struct Mostradores {
  std::unordered_map<MIL_ID, Mostrador> porPantalla;
  std::vector<const Pixeles*> escritos;  // by the operation under way
};

Mostradores& Ms() {
  static Mostradores* m = new Mostradores;  // never destroyed: displays may be freed at process exit
  return *m;
}

void Pintar(Mostrador& m, const Objeto& buf, bool primera) {
  const Vista v = VistaDeObjeto(buf);
  m.palabras.resize(static_cast<size_t>(v.ancho) * static_cast<size_t>(v.alto));
  size_t i = 0;
  for (int32_t y = 0; y < v.alto; ++y) {
    const size_t fila = static_cast<size_t>(y) * static_cast<size_t>(v.paso);
    for (int32_t x = 0; x < v.ancho; ++x, ++i) {
      const size_t j = fila + static_cast<size_t>(x);
      m.palabras[i] = uint32_t{v.banda[0][j]} | uint32_t{v.banda[1][j]} << 8 | uint32_t{v.banda[2][j]} << 16;
    }
  }
  const pantalla::Imagen imagen{v.ancho, v.alto, m.palabras.data(), buf.pixeles->generacion};
  if (primera) {
    m.ventana->Mostrar("", imagen);
  } else {
    m.ventana->Refrescar(imagen);
  }
}

void Quitar(MIL_ID disp) {
  Ms().porPantalla.erase(disp);
  pantallasConVentana = static_cast<int>(Ms().porPantalla.size());
}

}  // namespace

void AnotarEscrito(const Pixeles* pixeles) {
  auto& e = Ms().escritos;
  if (std::find(e.begin(), e.end(), pixeles) == e.end()) e.push_back(pixeles);
}

void RepintarEscritos() {
  Mostradores& ms = Ms();
  for (auto& [disp, m] : ms.porPantalla) {
    const Objeto* buf = Encontrar(m.buffer, Tipo::Buffer);  // a freed buffer shows no more
    if (buf != nullptr &&
        std::find(ms.escritos.begin(), ms.escritos.end(), buf->pixeles.get()) != ms.escritos.end())
      Pintar(m, *buf, false);
  }
  ms.escritos.clear();
}

}  // namespace imaging::interno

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
  if (Buscar(disp, Tipo::Pantalla, "MdispFree") == nullptr) return;
  Quitar(disp);
  Borrar(disp);
}

// buf M_NULL deselects. The buffer is kept by id: once freed it names nothing, so a stale
// selection can never show another buffer.
void MdispSelectWindow(MIL_ID disp, MIL_ID buf, void* ventana) {
  constexpr const char* kOp = "MdispSelectWindow";
  std::lock_guard<std::mutex> l(Cerrojo());
  Objeto* p = Pantalla(disp, kOp);
  if (p == nullptr) return;
  const Objeto* o = buf != M_NULL ? Buscar(buf, Tipo::Buffer, kOp) : nullptr;
  if (buf != M_NULL && o == nullptr) return;
  p->seleccionado = buf;
  p->ventana = buf != M_NULL ? ventana : nullptr;
  Quitar(disp);
  if (o == nullptr || ventana == nullptr) return;
  auto v = pantalla::Adoptar(ventana);
  if (!v) return;
  Mostrador& m = Ms().porPantalla[disp];
  m.ventana = std::move(v);
  m.buffer = buf;
  pantallasConVentana = static_cast<int>(Ms().porPantalla.size());
  Pintar(m, *o, true);
}

// Controls change how a shown buffer looks; with nothing shown there is nothing to change.
void MdispControl(MIL_ID disp, MIL_INT /*control*/, double /*valor*/) {
  std::lock_guard<std::mutex> l(Cerrojo());
  Pantalla(disp, "MdispControl");
}
