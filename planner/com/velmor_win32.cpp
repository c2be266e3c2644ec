// The Velmor object as the host sees it: IDispatch over the planner's Velmor. Invoke reads the
// by-reference arguments of each dispatch id into the planner's types, calls the method and writes
// back what it changed, also when it ends in a fault; a fault becomes DISP_E_EXCEPTION with its
// number (0x800A0000 | n) and text in the exception record. The three variant properties are kept
// here as automation variants, so that they also hold object references.
#include "planner/com/velmor_win32.h"

#include <exception>
#include <memory>
#include <new>

#include "planner/com/argumentos_win32.h"

namespace trazea::com {

const IID kIidVelmor = {0x0A8B86BB, 0x7466, 0x11D5, {0xB0, 0xEA, 0xF3, 0xC4, 0x93, 0x22, 0x58, 0x37}};
std::atomic<long> objetosVivos{0};

namespace {

// A by-reference parameter: read when made, handed back by Devolver.
template <class T, T (*Leer)(VARIANTARG*), void (*Escribir)(VARIANTARG*, T, T)>
struct Valor {
  explicit Valor(VARIANTARG* arg) : a(arg), v(Leer(arg)), antes(v) {}
  void Devolver() { Escribir(a, antes, v); }
  VARIANTARG* a;
  T v;
  T antes;
};
using Doble = Valor<double, LeerDoble, EscribirDoble>;
using Simple = Valor<float, LeerSimple, EscribirSimple>;
using Entero16 = Valor<int16_t, LeerEntero16, EscribirEntero16>;
using Entero32 = Valor<int32_t, LeerEntero32, EscribirEntero32>;
using Booleano = Valor<bool, LeerBooleano, EscribirBooleano>;

struct Texto {
  explicit Texto(VARIANTARG* arg) : a(arg), v(LeerTexto(arg)), antes(v) {}
  void Devolver() { EscribirTexto(a, antes, v); }
  VARIANTARG* a;
  std::string v, antes;
};
struct ConVariante {
  explicit ConVariante(VARIANTARG* arg) : a(arg), v(LeerVariante(arg)), antes(v) {}
  void Devolver() { EscribirVariante(a, antes, v); }
  VARIANTARG* a;
  Variante v, antes;
};
struct ConMatriu {
  explicit ConMatriu(VARIANTARG* arg) : a(arg), v(LeerMatriu(arg)) {}
  void Devolver() { EscribirMatriu(a, v); }
  VARIANTARG* a;
  Matriu v;
};
struct ConZona {
  explicit ConZona(VARIANTARG* arg) : a(arg), v(LeerZona(arg)) {}
  void Devolver() { EscribirZona(a, v); }
  VARIANTARG* a;
  Zona v;
};
struct ArregloDoble {
  explicit ArregloDoble(VARIANTARG* arg) : a(arg), v(LeerArregloDoble(arg)) {}
  void Devolver() { EscribirArregloDoble(a, v); }
  VARIANTARG* a;
  Arreglo2D<double> v;
};

// Runs the method, then hands every parameter back, whether it ended or faulted; the method's
// fault wins over one of the hand-back.
template <class F, class... P>
void Llamar(F&& metodo, P&... parametros) {
  std::exception_ptr falla;
  try {
    metodo();
  } catch (...) {
    falla = std::current_exception();
  }
  auto devolver = [&](auto& p) {
    try {
      p.Devolver();
    } catch (...) {
      if (!falla) falla = std::current_exception();
    }
  };
  (devolver(parametros), ...);
  if (falla) std::rethrow_exception(falla);
}

void Resultado16(VARIANT* r, int16_t v) {
  if (r == nullptr) return;
  VariantInit(r);
  r->vt = VT_I2;
  r->iVal = v;
}

BSTR Ancho(const char* s) {
  const int n = MultiByteToWideChar(CP_ACP, 0, s, -1, nullptr, 0);
  BSTR b = SysAllocStringLen(nullptr, static_cast<UINT>(n > 0 ? n - 1 : 0));
  if (b != nullptr && n > 0) MultiByteToWideChar(CP_ACP, 0, s, -1, b, n);
  return b;
}

HRESULT Excepcion(EXCEPINFO* e, int32_t numero, const char* texto) {
  if (e != nullptr) {
    *e = EXCEPINFO{};
    e->bstrSource = Ancho("Trazea");
    e->bstrDescription = Ancho(texto);
    e->scode = static_cast<SCODE>(0x800A0000u | static_cast<uint32_t>(numero & 0xFFFF));
  }
  return DISP_E_EXCEPTION;
}

}  // namespace

ObjetoVelmor::ObjetoVelmor(ITypeInfo* tipo) : tipo_(tipo), velmor_(new Velmor) {
  tipo_->AddRef();
  VariantInit(&P1x_);
  VariantInit(&P1y_);
  VariantInit(&P2x_);
  ++objetosVivos;
}

ObjetoVelmor::~ObjetoVelmor() {
  VariantClear(&P1x_);
  VariantClear(&P1y_);
  VariantClear(&P2x_);
  delete velmor_;  // deferred by Velmor itself while one of its methods runs
  tipo_->Release();
  --objetosVivos;
}

HRESULT STDMETHODCALLTYPE ObjetoVelmor::QueryInterface(REFIID iid, void** objeto) {
  if (objeto == nullptr) return E_POINTER;
  // Not _Velmor itself: its vtable entries past IDispatch's are not built yet, so a host binds late
  // (through IDispatch), as it falls back to when the interface is refused.
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) {
    *objeto = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  *objeto = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE ObjetoVelmor::AddRef() {
  return static_cast<ULONG>(++referencias_);
}

ULONG STDMETHODCALLTYPE ObjetoVelmor::Release() {
  const long quedan = --referencias_;
  if (quedan == 0) delete this;
  return static_cast<ULONG>(quedan);
}

HRESULT STDMETHODCALLTYPE ObjetoVelmor::GetTypeInfoCount(UINT* n) {
  if (n == nullptr) return E_POINTER;
  *n = 1;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE ObjetoVelmor::GetTypeInfo(UINT i, LCID, ITypeInfo** tipo) {
  if (tipo == nullptr) return E_POINTER;
  *tipo = nullptr;
  if (i != 0) return DISP_E_BADINDEX;
  tipo_->AddRef();
  *tipo = tipo_;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE ObjetoVelmor::GetIDsOfNames(REFIID, LPOLESTR* nombres, UINT n, LCID, DISPID* ids) {
  return DispGetIDsOfNames(tipo_, nombres, n, ids);
}

HRESULT STDMETHODCALLTYPE ObjetoVelmor::Invoke(DISPID id, REFIID, LCID, WORD banderas, DISPPARAMS* p,
                                               VARIANT* resultado, EXCEPINFO* excepcion, UINT* errArg) {
  if (p == nullptr) return E_INVALIDARG;
  // Alive to the end of the call, whatever the host releases while the method yields.
  AddRef();
  struct Soltar {
    ObjetoVelmor* o;
    ~Soltar() { o->Release(); }
  } soltar{this};
  try {
    return Despachar(id, banderas, *p, resultado, errArg);
  } catch (const Falla& f) {
    return Excepcion(excepcion, f.numero(), f.what());
  } catch (const std::bad_alloc&) {
    return Excepcion(excepcion, 7, TextoFalla(7).c_str());
  } catch (const std::exception& e) {
    return Excepcion(excepcion, 5, e.what());
  }
}

HRESULT ObjetoVelmor::Despachar(DISPID id, WORD banderas, DISPPARAMS& p, VARIANT* resultado, UINT* errArg) {
  const UINT n = p.cArgs;
  auto A = [&](UINT i) { return &p.rgvarg[n - 1 - i]; };
  const bool leer = (banderas & DISPATCH_PROPERTYGET) != 0;
  const bool poner = (banderas & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
  const bool metodo = (banderas & DISPATCH_METHOD) != 0;

  // Properties.
  VARIANT* propiedad = id == kP1x ? &P1x_ : id == kP1y ? &P1y_ : id == kP2x ? &P2x_ : nullptr;
  if (propiedad != nullptr || id == kP2y || id == kFinal) {
    if (poner) {
      if (n != 1 || p.cNamedArgs != 1 || p.rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
        return DISP_E_PARAMNOTFOUND;
      if (propiedad != nullptr) {
        // let takes the value (an object's default value is not fetched: the object is kept),
        // set the reference.
        const HRESULT hr = VariantCopyInd(propiedad, A(0));
        return hr;
      }
      if (id == kP2y) velmor_->P2y = LeerEntero16(A(0));
      if (id == kFinal) velmor_->final = LeerBooleano(A(0));
      return S_OK;
    }
    if (!leer && !(metodo && n == 0)) return DISP_E_MEMBERNOTFOUND;
    if (n != 0) return DISP_E_BADPARAMCOUNT;
    if (resultado == nullptr) return S_OK;
    VariantInit(resultado);
    if (propiedad != nullptr) return VariantCopy(resultado, propiedad);
    if (id == kP2y) {
      Resultado16(resultado, velmor_->P2y);
    } else {
      resultado->vt = VT_BOOL;
      resultado->boolVal = velmor_->final ? VARIANT_TRUE : VARIANT_FALSE;
    }
    return S_OK;
  }

  if (!metodo) return DISP_E_MEMBERNOTFOUND;
  if (p.cNamedArgs != 0) return DISP_E_NONAMEDARGS;
  UINT esperados = 0;
  switch (id) {
    case kRoadMap:
      esperados = 22;
      break;
    case kRoadMap2:
      esperados = 24;
      break;
    case kRecta:
      esperados = 10;
      break;
    case kBacktracking:
      esperados = 10;
      break;
    case kAltrepath:
      esperados = 7;
      break;
    case kElmescurt:
      esperados = 2;
      break;
    case kSmooth:
      esperados = 5;
      break;
    case kGeom:
      esperados = 6;
      break;
    case kRadiGir:
      esperados = 2;
      break;
    case kSplines:
      esperados = 3;
      break;
    case kDesalocatarMIL:
      esperados = 0;
      break;
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
  if (n != esperados) {
    if (errArg != nullptr) *errArg = 0;
    return DISP_E_BADPARAMCOUNT;
  }
  Velmor& v = *velmor_;
  if (resultado != nullptr) VariantInit(resultado);
  switch (id) {
    case kRoadMap: {
      Texto f(A(0));
      ConMatriu v7(A(1)), tree7(A(2)), dist7(A(3));
      Doble esc(A(4));
      Entero16 ample(A(5)), alt(A(6));
      Simple rad(A(7));
      Entero16 vmax(A(8)), dismax(A(9)), dismin(A(10)), kvehins(A(11)), conmax(A(12));
      Doble px(A(13)), py(A(14)), dx(A(15)), dy(A(16));
      Entero32 app(A(17)), sys(A(18));
      Booleano replanif(A(19));
      ConZona zona(A(20));
      Booleano visualizar(A(21));
      Llamar(
          [&] {
            v.RoadMap(f.v, v7.v, tree7.v, dist7.v, esc.v, ample.v, alt.v, rad.v, vmax.v, dismax.v, dismin.v,
                      kvehins.v, conmax.v, px.v, py.v, dx.v, dy.v, app.v, sys.v, replanif.v, zona.v,
                      visualizar.v);
          },
          f, v7, tree7, dist7, esc, ample, alt, rad, vmax, dismax, dismin, kvehins, conmax, px, py, dx, dy,
          app, sys, replanif, zona, visualizar);
      break;
    }
    case kRoadMap2: {
      Texto f(A(0));
      ConMatriu v7(A(1)), tree7(A(2)), dist7(A(3));
      Doble esc(A(4)), ample(A(5)), alt(A(6)), rad(A(7)), vmax(A(8)), dismax(A(9)), dismin(A(10)),
          kvehins(A(11)), conmax(A(12)), px(A(13)), py(A(14)), dx(A(15)), dy(A(16));
      Entero32 app(A(17)), sys(A(18));
      Booleano replanif(A(19));
      Doble paso(A(20));
      Booleano adicion(A(21));
      ConZona zona(A(22));
      Booleano visualizar(A(23));
      Llamar(
          [&] {
            v.RoadMap2(f.v, v7.v, tree7.v, dist7.v, esc.v, ample.v, alt.v, rad.v, vmax.v, dismax.v, dismin.v,
                       kvehins.v, conmax.v, px.v, py.v, dx.v, dy.v, app.v, sys.v, replanif.v, paso.v,
                       adicion.v, zona.v, visualizar.v);
          },
          f, v7, tree7, dist7, esc, ample, alt, rad, vmax, dismax, dismin, kvehins, conmax, px, py, dx, dy,
          app, sys, replanif, paso, adicion, zona, visualizar);
      break;
    }
    case kRecta: {
      Doble ax(A(0)), ay(A(1)), bx(A(2)), by(A(3)), radio(A(4));
      Booleano talla(A(5)), replan(A(6));
      Doble iraux(A(7)), jraux(A(8)), esc(A(9));
      Llamar([&] { v.Recta(ax.v, ay.v, bx.v, by.v, radio.v, talla.v, replan.v, iraux.v, jraux.v, esc.v); },
             ax, ay, bx, by, radio, talla, replan, iraux, jraux, esc);
      break;
    }
    case kBacktracking: {
      Entero32 gx(A(0)), sx(A(1));
      ConMatriu cami(A(2)), arbre(A(3)), distan(A(4)), nod(A(5));
      ConVariante minlong(A(6));
      Doble limCam(A(7));
      Entero32 limIter(A(8)), limTemp(A(9));
      int16_t r = 0;
      Llamar(
          [&] {
            r = v.backtracking(gx.v, sx.v, cami.v, arbre.v, distan.v, nod.v, minlong.v, limCam.v, limIter.v,
                               limTemp.v);
          },
          gx, sx, cami, arbre, distan, nod, minlong, limCam, limIter, limTemp);
      Resultado16(resultado, r);
      break;
    }
    case kAltrepath: {
      ConMatriu cami(A(0)), distan(A(1));
      ConVariante longmin(A(2));
      Booleano fin(A(3));
      Entero16 generados(A(4));
      Doble limCam(A(5));
      ConVariante temp(A(6));
      Llamar([&] { v.altrepath(cami.v, distan.v, longmin.v, fin.v, generados.v, limCam.v, temp.v); }, cami,
             distan, longmin, fin, generados, limCam, temp);
      break;
    }
    case kElmescurt: {
      ConMatriu nodes(A(0)), cami(A(1));
      int16_t r = 0;
      Llamar([&] { r = v.elmescurt(nodes.v, cami.v); }, nodes, cami);
      Resultado16(resultado, r);
      break;
    }
    case kSmooth: {
      ConMatriu cami(A(0)), nodes(A(1)), res(A(2));
      Doble reso(A(3)), rad(A(4));
      Llamar([&] { v.smooth(cami.v, nodes.v, res.v, reso.v, rad.v); }, cami, nodes, res, reso, rad);
      break;
    }
    case kGeom: {
      ConMatriu vg(A(0));
      Entero32 cont(A(1));
      Doble ample(A(2)), alt(A(3)), rad(A(4)), paso(A(5));
      Llamar([&] { v.Geom(vg.v, cont.v, ample.v, alt.v, rad.v, paso.v); }, vg, cont, ample, alt, rad, paso);
      break;
    }
    case kRadiGir: {
      ConMatriu camino(A(0)), nodos(A(1));
      Llamar([&] { v.RadiGir(camino.v, nodos.v); }, camino, nodos);
      break;
    }
    case kSplines: {
      ConMatriu path(A(0)), nodos(A(1));
      ArregloDoble muestras(A(2));
      int16_t r = 0;
      Llamar([&] { r = v.Splines(path.v, nodos.v, muestras.v); }, path, nodos, muestras);
      Resultado16(resultado, r);
      break;
    }
    case kDesalocatarMIL:
      v.DesalocatarMIL();
      break;
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
  return S_OK;
}

}  // namespace trazea::com
