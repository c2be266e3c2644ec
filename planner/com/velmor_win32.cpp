// The Velmor object as the host sees it: the dual interface _Velmor over the planner's Velmor.
// Invoke reads the by-reference arguments of each dispatch id into the planner's types, calls the
// method and writes back what it changed, also when it ends in a fault; a fault becomes
// DISP_E_EXCEPTION with its number (0x800A0000 | n) and text in the exception record. A vtable
// entry wraps its references as those arguments and goes through the same dispatch; its fault is
// the number as the entry's result, the text in the thread's error information. The three variant
// properties are kept here as automation variants, so that they also hold object references.
#include "planner/com/velmor_win32.h"

#include <exception>
#include <iterator>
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

// A typed reference as a by-reference argument of Invoke.
VARIANTARG Ref(VARTYPE tipo, void* p) {
  VARIANTARG v;
  VariantInit(&v);
  v.vt = tipo | VT_BYREF;
  v.byref = p;
  return v;
}
VARIANTARG Ref(VARIANT* p) {
  return Ref(VT_VARIANT, p);
}
VARIANTARG Ref(BSTR* p) {
  return Ref(VT_BSTR, p);
}
VARIANTARG Ref(double* p) {
  return Ref(VT_R8, p);
}
VARIANTARG Ref(float* p) {
  return Ref(VT_R4, p);
}
VARIANTARG Ref(short* p) {
  return Ref(VT_I2, p);
}
VARIANTARG Ref(LONG* p) {
  return Ref(VT_I4, p);
}
VARIANTARG Ref(SAFEARRAY** p) {
  return Ref(VT_ARRAY | VT_R8, p);
}
// VARIANT_BOOL is a short: its references go by name.
VARIANTARG RefBool(VARIANT_BOOL* p) {
  return Ref(VT_BOOL, p);
}

// The exception record as the thread's error information; the record's error code.
HRESULT InformarError(EXCEPINFO& e) {
  ICreateErrorInfo* crear = nullptr;
  if (SUCCEEDED(CreateErrorInfo(&crear))) {
    crear->SetGUID(kIidVelmor);
    crear->SetSource(e.bstrSource);
    crear->SetDescription(e.bstrDescription);
    IErrorInfo* info = nullptr;
    if (SUCCEEDED(crear->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
      SetErrorInfo(0, info);
      info->Release();
    }
    crear->Release();
  }
  SysFreeString(e.bstrSource);
  SysFreeString(e.bstrDescription);
  SysFreeString(e.bstrHelpFile);
  return e.scode;
}

// The record information of the library's record `guid`.
IRecordInfo* InfoRegistro(ITypeInfo* tipo, REFGUID guid) {
  ITypeLib* biblioteca = nullptr;
  UINT indice = 0;
  if (FAILED(tipo->GetContainingTypeLib(&biblioteca, &indice))) return nullptr;
  ITypeInfo* registro = nullptr;
  IRecordInfo* info = nullptr;
  if (SUCCEEDED(biblioteca->GetTypeInfoOfGuid(guid, &registro))) {
    if (FAILED(GetRecordInfoFromTypeInfo(registro, &info))) info = nullptr;
    registro->Release();
  }
  biblioteca->Release();
  return info;
}

}  // namespace

ObjetoVelmor::ObjetoVelmor(ITypeInfo* tipo) : tipo_(tipo), velmor_(new Velmor) {
  tipo_->AddRef();
  // Without them a record reference is refused as a type mismatch.
  infoMatriu_ = InfoRegistro(tipo_, kGuidMatriu);
  infoZona_ = InfoRegistro(tipo_, kGuidZona);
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
  if (infoMatriu_ != nullptr) infoMatriu_->Release();
  if (infoZona_ != nullptr) infoZona_->Release();
  tipo_->Release();
  --objetosVivos;
}

HRESULT STDMETHODCALLTYPE ObjetoVelmor::QueryInterface(REFIID iid, void** objeto) {
  if (objeto == nullptr) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, kIidVelmor)) {
    *objeto = static_cast<InterfazVelmor*>(this);
    AddRef();
    return S_OK;
  }
  if (IsEqualIID(iid, IID_ISupportErrorInfo)) {
    *objeto = static_cast<ISupportErrorInfo*>(this);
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

HRESULT STDMETHODCALLTYPE ObjetoVelmor::InterfaceSupportsErrorInfo(REFIID iid) {
  return IsEqualIID(iid, kIidVelmor) ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE ObjetoVelmor::Invoke(DISPID id, REFIID, LCID, WORD banderas, DISPPARAMS* p,
                                               VARIANT* resultado, EXCEPINFO* excepcion, UINT* errArg) {
  if (p == nullptr) return E_INVALIDARG;
  return Ejecutar(id, banderas, *p, resultado, excepcion, errArg);
}

HRESULT ObjetoVelmor::Ejecutar(DISPID id, WORD banderas, DISPPARAMS& p, VARIANT* resultado,
                               EXCEPINFO* excepcion, UINT* errArg) {
  // Alive to the end of the call, whatever the host releases while the method yields.
  AddRef();
  struct Soltar {
    ObjetoVelmor* o;
    ~Soltar() { o->Release(); }
  } soltar{this};
  try {
    return Despachar(id, banderas, p, resultado, errArg);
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

// ---- The vtable side ------------------------------------------------------------------------------

VARIANTARG ObjetoVelmor::Referencia(MatriuCom* m) const {
  VARIANTARG v;
  VariantInit(&v);
  v.vt = VT_RECORD | VT_BYREF;
  v.pvRecord = m;
  v.pRecInfo = infoMatriu_;
  return v;
}

VARIANTARG ObjetoVelmor::Referencia(ZonaCom* z) const {
  VARIANTARG v;
  VariantInit(&v);
  v.vt = VT_RECORD | VT_BYREF;
  v.pvRecord = z;
  v.pRecInfo = infoZona_;
  return v;
}

HRESULT ObjetoVelmor::Temprano(DISPID id, WORD banderas, VARIANT* resultado,
                               std::initializer_list<VARIANTARG> argumentos) {
  // Invoke takes them last first.
  VARIANTARG invertidos[24];
  UINT n = 0;
  for (auto a = std::rbegin(argumentos); a != std::rend(argumentos); ++a) {
    if (a->byref == nullptr) return E_POINTER;
    invertidos[n++] = *a;
  }
  DISPID poner = DISPID_PROPERTYPUT;
  const bool esPoner = (banderas & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
  DISPPARAMS p{invertidos, esPoner ? &poner : nullptr, n, esPoner ? 1u : 0u};
  EXCEPINFO excepcion{};
  const HRESULT hr = Ejecutar(id, banderas, p, resultado, &excepcion, nullptr);
  return hr == DISP_E_EXCEPTION ? InformarError(excepcion) : hr;
}

HRESULT ObjetoVelmor::Leer(DISPID id, WORD banderas, std::initializer_list<VARIANTARG> argumentos,
                           VARTYPE tipo, void* destino) {
  if (destino == nullptr) return E_POINTER;
  VARIANT r;
  VariantInit(&r);
  const HRESULT hr = Temprano(id, banderas, &r, argumentos);
  if (SUCCEEDED(hr) && r.vt == tipo) {
    if (tipo == VT_BOOL) {
      *static_cast<VARIANT_BOOL*>(destino) = r.boolVal;
    } else {
      *static_cast<short*>(destino) = r.iVal;
    }
  }
  VariantClear(&r);
  return hr;
}

HRESULT STDMETHODCALLTYPE ObjetoVelmor::get_P1x(VARIANT* P1x) {
  if (P1x == nullptr) return E_POINTER;
  return Temprano(kP1x, DISPATCH_PROPERTYGET, P1x, {});
}
HRESULT STDMETHODCALLTYPE ObjetoVelmor::put_P1x(VARIANT* P1x) {
  return Temprano(kP1x, DISPATCH_PROPERTYPUT, nullptr, {Ref(P1x)});
}
HRESULT STDMETHODCALLTYPE ObjetoVelmor::putref_P1x(VARIANT* P1x) {
  return Temprano(kP1x, DISPATCH_PROPERTYPUTREF, nullptr, {Ref(P1x)});
}
HRESULT STDMETHODCALLTYPE ObjetoVelmor::get_P1y(VARIANT* P1y) {
  if (P1y == nullptr) return E_POINTER;
  return Temprano(kP1y, DISPATCH_PROPERTYGET, P1y, {});
}
HRESULT STDMETHODCALLTYPE ObjetoVelmor::put_P1y(VARIANT* P1y) {
  return Temprano(kP1y, DISPATCH_PROPERTYPUT, nullptr, {Ref(P1y)});
}
HRESULT STDMETHODCALLTYPE ObjetoVelmor::putref_P1y(VARIANT* P1y) {
  return Temprano(kP1y, DISPATCH_PROPERTYPUTREF, nullptr, {Ref(P1y)});
}
HRESULT STDMETHODCALLTYPE ObjetoVelmor::get_P2x(VARIANT* P2x) {
  if (P2x == nullptr) return E_POINTER;
  return Temprano(kP2x, DISPATCH_PROPERTYGET, P2x, {});
}
HRESULT STDMETHODCALLTYPE ObjetoVelmor::put_P2x(VARIANT* P2x) {
  return Temprano(kP2x, DISPATCH_PROPERTYPUT, nullptr, {Ref(P2x)});
}
HRESULT STDMETHODCALLTYPE ObjetoVelmor::putref_P2x(VARIANT* P2x) {
  return Temprano(kP2x, DISPATCH_PROPERTYPUTREF, nullptr, {Ref(P2x)});
}
HRESULT STDMETHODCALLTYPE ObjetoVelmor::get_P2y(short* P2y) {
  return Leer(kP2y, DISPATCH_PROPERTYGET, {}, VT_I2, P2y);
}
HRESULT STDMETHODCALLTYPE ObjetoVelmor::put_P2y(short* P2y) {
  return Temprano(kP2y, DISPATCH_PROPERTYPUT, nullptr, {Ref(P2y)});
}
HRESULT STDMETHODCALLTYPE ObjetoVelmor::get_final(VARIANT_BOOL* final) {
  return Leer(kFinal, DISPATCH_PROPERTYGET, {}, VT_BOOL, final);
}
HRESULT STDMETHODCALLTYPE ObjetoVelmor::put_final(VARIANT_BOOL* final) {
  return Temprano(kFinal, DISPATCH_PROPERTYPUT, nullptr, {RefBool(final)});
}

HRESULT STDMETHODCALLTYPE ObjetoVelmor::RoadMap(
    BSTR* NombreFichero, MatriuCom* v7, MatriuCom* tree7, MatriuCom* dist7, double* Escala, short* ample7,
    short* alt7, float* rad7, short* vmax, short* dismax7, short* dismin, short* kvehins, short* conmax,
    double* PuntoPartidaX, double* PuntoPartidaY, double* PuntoDestinoX, double* puntoDestinoY, LONG* App,
    LONG* Sys, VARIANT_BOOL* replanif, ZonaCom* ZonaAltaDensidad, VARIANT_BOOL* Visualizar) {
  return Temprano(kRoadMap, DISPATCH_METHOD, nullptr,
                  {Ref(NombreFichero), Referencia(v7),     Referencia(tree7),
                   Referencia(dist7),  Ref(Escala),        Ref(ample7),
                   Ref(alt7),          Ref(rad7),          Ref(vmax),
                   Ref(dismax7),       Ref(dismin),        Ref(kvehins),
                   Ref(conmax),        Ref(PuntoPartidaX), Ref(PuntoPartidaY),
                   Ref(PuntoDestinoX), Ref(puntoDestinoY), Ref(App),
                   Ref(Sys),           RefBool(replanif),  Referencia(ZonaAltaDensidad),
                   RefBool(Visualizar)});
}

HRESULT STDMETHODCALLTYPE ObjetoVelmor::RoadMap2(
    BSTR* NombreFichero, MatriuCom* v7, MatriuCom* tree7, MatriuCom* dist7, double* Escala, VARIANT* ample7,
    VARIANT* alt7, VARIANT* rad7, VARIANT* vmax, VARIANT* dismax7, VARIANT* dismin, VARIANT* kvehins,
    VARIANT* conmax, VARIANT* PuntoPartidaX, VARIANT* PuntoPartidaY, VARIANT* PuntoDestinoX,
    VARIANT* puntoDestinoY, LONG* App, LONG* Sys, VARIANT* replanif, VARIANT* paso,
    VARIANT_BOOL* AdicionNodos, ZonaCom* ZonaAltaDensidad, VARIANT_BOOL* Visualizar) {
  return Temprano(kRoadMap2, DISPATCH_METHOD, nullptr,
                  {Ref(NombreFichero),
                   Referencia(v7),
                   Referencia(tree7),
                   Referencia(dist7),
                   Ref(Escala),
                   Ref(ample7),
                   Ref(alt7),
                   Ref(rad7),
                   Ref(vmax),
                   Ref(dismax7),
                   Ref(dismin),
                   Ref(kvehins),
                   Ref(conmax),
                   Ref(PuntoPartidaX),
                   Ref(PuntoPartidaY),
                   Ref(PuntoDestinoX),
                   Ref(puntoDestinoY),
                   Ref(App),
                   Ref(Sys),
                   Ref(replanif),
                   Ref(paso),
                   RefBool(AdicionNodos),
                   Referencia(ZonaAltaDensidad),
                   RefBool(Visualizar)});
}

HRESULT STDMETHODCALLTYPE ObjetoVelmor::Recta(VARIANT* axr, VARIANT* ayr, VARIANT* bxr, VARIANT* byr,
                                              VARIANT* radi_minim, VARIANT* talla_obst, VARIANT* replan,
                                              VARIANT* iraux, VARIANT* jraux, double* Escala) {
  return Temprano(kRecta, DISPATCH_METHOD, nullptr,
                  {Ref(axr), Ref(ayr), Ref(bxr), Ref(byr), Ref(radi_minim), Ref(talla_obst), Ref(replan),
                   Ref(iraux), Ref(jraux), Ref(Escala)});
}

HRESULT STDMETHODCALLTYPE ObjetoVelmor::backtracking(VARIANT* gx, VARIANT* sx, MatriuCom* cami,
                                                     MatriuCom* arbre, MatriuCom* distan, MatriuCom* Nod,
                                                     VARIANT* Minlong, VARIANT* LimCamgener,
                                                     LONG* LimIteraciones, LONG* LimTemporal,
                                                     short* resultado) {
  return Leer(kBacktracking, DISPATCH_METHOD,
              {Ref(gx), Ref(sx), Referencia(cami), Referencia(arbre), Referencia(distan), Referencia(Nod),
               Ref(Minlong), Ref(LimCamgener), Ref(LimIteraciones), Ref(LimTemporal)},
              VT_I2, resultado);
}

HRESULT STDMETHODCALLTYPE ObjetoVelmor::altrepath(MatriuCom* cami2, MatriuCom* distan2, VARIANT* Longmin,
                                                  VARIANT* fin, VARIANT* CaminosGenerados,
                                                  VARIANT* LimCamgener, VARIANT* temp) {
  return Temprano(kAltrepath, DISPATCH_METHOD, nullptr,
                  {Referencia(cami2), Referencia(distan2), Ref(Longmin), Ref(fin), Ref(CaminosGenerados),
                   Ref(LimCamgener), Ref(temp)});
}

HRESULT STDMETHODCALLTYPE ObjetoVelmor::elmescurt(MatriuCom* Nodes, MatriuCom* cami3, short* resultado) {
  return Leer(kElmescurt, DISPATCH_METHOD, {Referencia(Nodes), Referencia(cami3)}, VT_I2, resultado);
}

HRESULT STDMETHODCALLTYPE ObjetoVelmor::smooth(MatriuCom* cami4, MatriuCom* nodes4, MatriuCom* resultado,
                                               double* reso, VARIANT* rad) {
  return Temprano(kSmooth, DISPATCH_METHOD, nullptr,
                  {Referencia(cami4), Referencia(nodes4), Referencia(resultado), Ref(reso), Ref(rad)});
}

HRESULT STDMETHODCALLTYPE ObjetoVelmor::Geom(MatriuCom* Vg, VARIANT* Vgcont, VARIANT* ample, VARIANT* alt,
                                             VARIANT* rad, VARIANT* paso) {
  return Temprano(kGeom, DISPATCH_METHOD, nullptr,
                  {Referencia(Vg), Ref(Vgcont), Ref(ample), Ref(alt), Ref(rad), Ref(paso)});
}

HRESULT STDMETHODCALLTYPE ObjetoVelmor::RadiGir(MatriuCom* Camino, MatriuCom* Nodos) {
  return Temprano(kRadiGir, DISPATCH_METHOD, nullptr, {Referencia(Camino), Referencia(Nodos)});
}

HRESULT STDMETHODCALLTYPE ObjetoVelmor::Splines(MatriuCom* path10, MatriuCom* v10, SAFEARRAY** MatrizSplines,
                                                short* resultado) {
  return Leer(kSplines, DISPATCH_METHOD, {Referencia(path10), Referencia(v10), Ref(MatrizSplines)}, VT_I2,
              resultado);
}

HRESULT STDMETHODCALLTYPE ObjetoVelmor::DesalocatarMIL() {
  return Temprano(kDesalocatarMIL, DISPATCH_METHOD, nullptr, {});
}

}  // namespace trazea::com
