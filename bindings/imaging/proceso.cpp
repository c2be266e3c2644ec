// Image processing: result objects, the extreme search and the pixel arithmetic.
#include <algorithm>
#include <cmath>
#include <vector>

#include "bindings/imaging/registro.h"
#include <imaging/imaging.h>

using namespace imaging::interno;
using imaging::Vista;

namespace {

// A source that overlaps the destination at another place is read from a copy, so that no pixel
// is read after the operation has written it.
struct Fuente {
  Vista v;
  std::vector<uint8_t> copia;

  Fuente(const Objeto& o, const Objeto& destino) : v(VistaDeObjeto(o)) {
    if (!Solapan(o, destino) || (o.x0 == destino.x0 && o.y0 == destino.y0)) return;
    const size_t plano = static_cast<size_t>(v.ancho) * static_cast<size_t>(v.alto);
    copia.resize(plano * 3);
    for (size_t b = 0; b < 3; ++b)
      for (int32_t y = 0; y < v.alto; ++y)
        std::copy_n(v.banda[b] + static_cast<size_t>(y) * static_cast<size_t>(v.paso), v.ancho,
                    copia.data() + b * plano + static_cast<size_t>(y) * static_cast<size_t>(v.ancho));
    v.paso = v.ancho;
    for (size_t b = 0; b < 3; ++b) v.banda[b] = copia.data() + b * plano;
  }
};

// Callers hand buffer ids over as reals; anything but a whole number in range names nothing.
bool IdDeReal(double valor, MIL_ID* id) {
  if (!(valor >= INT32_MIN && valor <= INT32_MAX) || std::trunc(valor) != valor) return false;
  *id = static_cast<MIL_ID>(valor);
  return true;
}

}  // namespace

MIL_ID MimAllocResult(MIL_ID sys, MIL_INT /*entradas*/, MIL_INT tipo, MIL_ID* res) {
  constexpr const char* kOp = "MimAllocResult";
  std::lock_guard<std::mutex> l(Cerrojo());
  MIL_ID id = M_NULL;
  if (SistemaValido(sys, kOp)) {
    if (tipo != M_TIPO_EXTREMO) {
      Avisar(kOp, "unknown result type " + std::to_string(tipo));
    } else {
      Objeto o;
      o.tipo = Tipo::Resultado;
      id = Registrar(std::move(o), kOp);
    }
  }
  if (res != nullptr) *res = id;
  return id;
}

void MimFree(MIL_ID res) {
  std::lock_guard<std::mutex> l(Cerrojo());
  if (Buscar(res, Tipo::Resultado, "MimFree") != nullptr) Borrar(res);
}

// Each pixel counts as its largest band: an obstacle is a pixel with every band 0, and only such
// a pixel brings the minimum to 0.
void MimFindExtreme(MIL_ID buf, MIL_ID res, MIL_INT tipo) {
  constexpr const char* kOp = "MimFindExtreme";
  std::lock_guard<std::mutex> l(Cerrojo());
  const Objeto* o = Buscar(buf, Tipo::Buffer, kOp);
  Objeto* r = Buscar(res, Tipo::Resultado, kOp);
  if (o == nullptr || r == nullptr) return;
  if (tipo != M_MINIMO) {
    Avisar(kOp, "unknown extreme type " + std::to_string(tipo));
    return;
  }
  const Vista v = VistaDeObjeto(*o);
  uint8_t minimo = 255;
  for (int32_t y = 0; y < v.alto && minimo > 0; ++y) {
    const size_t fila = static_cast<size_t>(y) * static_cast<size_t>(v.paso);
    const uint8_t* rr = v.banda[0] + fila;
    const uint8_t* gg = v.banda[1] + fila;
    const uint8_t* bb = v.banda[2] + fila;
    for (int32_t x = 0; x < v.ancho; ++x) minimo = std::min(minimo, std::max({rr[x], gg[x], bb[x]}));
  }
  r->valor = minimo;
}

// One value per result object: `tipo` does not choose among several.
void MimGetResult(MIL_ID res, MIL_INT /*tipo*/, int32_t* valor) {
  std::lock_guard<std::mutex> l(Cerrojo());
  const Objeto* r = Buscar(res, Tipo::Resultado, "MimGetResult");
  if (r != nullptr && valor != nullptr) *valor = r->valor;
}

// Over the region common to the three buffers.
void MimArith(double origen1, double origen2, MIL_ID destino, MIL_INT operacion) {
  constexpr const char* kOp = "MimArith";
  Escritura l;
  MIL_ID id1 = M_NULL, id2 = M_NULL;
  if (!IdDeReal(origen1, &id1) || !IdDeReal(origen2, &id2)) {
    Avisar(kOp, "a source is not a buffer id");
    return;
  }
  const Objeto* o1 = Buscar(id1, Tipo::Buffer, kOp);
  const Objeto* o2 = Buscar(id2, Tipo::Buffer, kOp);
  const Objeto* d = Buscar(destino, Tipo::Buffer, kOp);
  if (o1 == nullptr || o2 == nullptr || d == nullptr) return;
  if (operacion != M_MIN_ARITH) {
    Avisar(kOp, "unknown operation " + std::to_string(operacion));
    return;
  }
  Escrito(*d);
  const Fuente f1(*o1, *d), f2(*o2, *d);
  const Vista vd = VistaDeObjeto(*d);
  const int32_t ancho = std::min({f1.v.ancho, f2.v.ancho, vd.ancho});
  const int32_t alto = std::min({f1.v.alto, f2.v.alto, vd.alto});
  for (int b = 0; b < 3; ++b)
    for (int32_t y = 0; y < alto; ++y) {
      const uint8_t* a = f1.v.banda[b] + static_cast<size_t>(y) * static_cast<size_t>(f1.v.paso);
      const uint8_t* m = f2.v.banda[b] + static_cast<size_t>(y) * static_cast<size_t>(f2.v.paso);
      uint8_t* s = vd.banda[b] + static_cast<size_t>(y) * static_cast<size_t>(vd.paso);
      for (int32_t x = 0; x < ancho; ++x) s[x] = std::max(a[x], m[x]);
    }
}
