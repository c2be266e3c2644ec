#include "planner/com/argumentos_win32.h"

#include <cstring>

namespace trazea::com {

const GUID kGuidMatriu = {0x0A8B86BD, 0x7466, 0x11D5, {0xB0, 0xEA, 0xF3, 0xC4, 0x93, 0x22, 0x58, 0x37}};
const GUID kGuidZona = {0x0A8B86BE, 0x7466, 0x11D5, {0xB0, 0xEA, 0xF3, 0xC4, 0x93, 0x22, 0x58, 0x37}};

namespace {

// Holds a variant and clears it on the way out.
struct VariantLocal {
  VARIANT v;
  VariantLocal() { VariantInit(&v); }
  ~VariantLocal() { VariantClear(&v); }
  VariantLocal(const VariantLocal&) = delete;
  VariantLocal& operator=(const VariantLocal&) = delete;
};

void FallaDeConversion(HRESULT hr) {
  LanzarFalla(hr == DISP_E_OVERFLOW ? 6 : hr == E_OUTOFMEMORY ? 7 : 13);
}

// The value the argument refers to, converted to `tipo` into `destino`.
void Leer(VARIANTARG* a, VARTYPE tipo, VARIANT* destino) {
  HRESULT hr = VariantCopyInd(destino, Referido(a));
  if (SUCCEEDED(hr)) hr = VariantChangeType(destino, destino, 0, tipo);
  if (FAILED(hr)) FallaDeConversion(hr);
}

// Writes `valor` where the argument refers: through a typed reference in that type, else into
// the referred variant as it is.
void Escribir(VARIANTARG* a, VARIANT* valor) {
  VARIANT* r = Referido(a);
  if ((r->vt & VT_BYREF) == 0) {
    const HRESULT hr = VariantCopy(r, valor);
    if (FAILED(hr)) FallaDeConversion(hr);
    return;
  }
  const VARTYPE tipo = r->vt & ~VT_BYREF;
  VariantLocal c;
  HRESULT hr = VariantChangeType(&c.v, valor, 0, tipo);
  if (FAILED(hr)) FallaDeConversion(hr);
  switch (tipo) {
    case VT_I2:
      *r->piVal = c.v.iVal;
      break;
    case VT_I4:
      *r->plVal = c.v.lVal;
      break;
    case VT_R4:
      *r->pfltVal = c.v.fltVal;
      break;
    case VT_R8:
      *r->pdblVal = c.v.dblVal;
      break;
    case VT_BOOL:
      *r->pboolVal = c.v.boolVal;
      break;
    case VT_UI1:
      *r->pbVal = c.v.bVal;
      break;
    case VT_CY:
      *r->pcyVal = c.v.cyVal;
      break;
    case VT_DATE:
      *r->pdate = c.v.date;
      break;
    case VT_BSTR:
      SysFreeString(*r->pbstrVal);
      *r->pbstrVal = c.v.bstrVal;
      c.v.vt = VT_EMPTY;  // now the caller's
      break;
    default:
      LanzarFalla(13);
  }
}

BSTR NuevoTexto(const std::string& s) {
  const int n = MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  BSTR b = SysAllocStringLen(nullptr, static_cast<UINT>(n));
  if (b == nullptr) LanzarFalla(7);
  MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), b, n);
  return b;
}

std::string DeTexto(BSTR b) {
  const int largo = static_cast<int>(SysStringLen(b));
  const int n = WideCharToMultiByte(CP_ACP, 0, b, largo, nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, b, largo, s.data(), n, nullptr, nullptr);
  return s;
}

SAFEARRAY* NuevoArreglo(VARTYPE tipo, int32_t inf0, int64_t ext0, int32_t inf1, int64_t ext1) {
  // In the order of the indices (the array keeps them the other way round).
  SAFEARRAYBOUND cotas[2] = {{static_cast<ULONG>(ext0), inf0}, {static_cast<ULONG>(ext1), inf1}};
  SAFEARRAY* a = SafeArrayCreate(tipo, 2, cotas);
  if (a == nullptr) LanzarFalla(7);
  return a;
}

// The host's two-dimensional array into the planner's, element by element in memory order.
template <class T>
Arreglo2D<T> DeArreglo(SAFEARRAY* a, VARTYPE tipo) {
  Arreglo2D<T> m;
  if (a == nullptr) return m;
  VARTYPE vt = VT_EMPTY;
  if (SafeArrayGetDim(a) != 2 || FAILED(SafeArrayGetVartype(a, &vt)) || vt != tipo) LanzarFalla(13);
  LONG inf0 = 0, sup0 = 0, inf1 = 0, sup1 = 0;
  SafeArrayGetLBound(a, 1, &inf0);
  SafeArrayGetUBound(a, 1, &sup0);
  SafeArrayGetLBound(a, 2, &inf1);
  SafeArrayGetUBound(a, 2, &sup1);
  m.Dimensionar(inf0, sup0, inf1, sup1);
  void* datos = nullptr;
  if (FAILED(SafeArrayAccessData(a, &datos))) LanzarFalla(10);
  const T* p = static_cast<const T*>(datos);
  for (int64_t j = m.Inferior(1); j <= m.Superior(1); ++j)
    for (int64_t i = m.Inferior(0); i <= m.Superior(0); ++i) m(i, j) = *p++;
  SafeArrayUnaccessData(a);
  return m;
}

// The planner's array back into the host's: in place with the same bounds, else a new array.
template <class T>
void AArreglo(SAFEARRAY** destino, const Arreglo2D<T>& m, VARTYPE tipo) {
  if (!m.Dimensionado()) return;
  SAFEARRAY* a = *destino;
  LONG inf0 = 0, sup0 = -1, inf1 = 0, sup1 = -1;
  if (a != nullptr && SafeArrayGetDim(a) == 2) {
    SafeArrayGetLBound(a, 1, &inf0);
    SafeArrayGetUBound(a, 1, &sup0);
    SafeArrayGetLBound(a, 2, &inf1);
    SafeArrayGetUBound(a, 2, &sup1);
  }
  const bool iguales = a != nullptr && inf0 == m.Inferior(0) && sup0 == m.Superior(0) &&
                       inf1 == m.Inferior(1) && sup1 == m.Superior(1);
  if (!iguales) {
    SAFEARRAY* nuevo = NuevoArreglo(tipo, m.Inferior(0), m.Extension(0), m.Inferior(1), m.Extension(1));
    if (a != nullptr && FAILED(SafeArrayDestroy(a))) {
      SafeArrayDestroy(nuevo);
      LanzarFalla(10);  // the host's array is fixed or locked
    }
    *destino = a = nuevo;
  }
  void* datos = nullptr;
  if (FAILED(SafeArrayAccessData(a, &datos))) LanzarFalla(10);
  if (!m.Datos().empty()) std::memcpy(datos, m.Datos().data(), m.Datos().size() * sizeof(T));
  SafeArrayUnaccessData(a);
}

}  // namespace

VARIANT* Referido(VARIANTARG* a) {
  if (a->vt == (VT_VARIANT | VT_BYREF) && a->pvarVal != nullptr) return a->pvarVal;
  return a;
}

#define TRAZEA_LEER(Nombre, T, VT, campo) \
  T Nombre(VARIANTARG* a) {               \
    VariantLocal c;                       \
    Leer(a, VT, &c.v);                    \
    return static_cast<T>(c.v.campo);     \
  }
TRAZEA_LEER(LeerDoble, double, VT_R8, dblVal)
TRAZEA_LEER(LeerSimple, float, VT_R4, fltVal)
TRAZEA_LEER(LeerEntero16, int16_t, VT_I2, iVal)
TRAZEA_LEER(LeerEntero32, int32_t, VT_I4, lVal)
#undef TRAZEA_LEER

bool LeerBooleano(VARIANTARG* a) {
  VariantLocal c;
  Leer(a, VT_BOOL, &c.v);
  return c.v.boolVal != VARIANT_FALSE;
}

std::string LeerTexto(VARIANTARG* a) {
  VariantLocal c;
  Leer(a, VT_BSTR, &c.v);
  return DeTexto(c.v.bstrVal);
}

Variante LeerVariante(VARIANTARG* a) {
  VariantLocal c;
  HRESULT hr = VariantCopyInd(&c.v, Referido(a));
  if (FAILED(hr)) FallaDeConversion(hr);
  switch (c.v.vt) {
    case VT_EMPTY:
      return std::monostate{};
    case VT_I2:
      return static_cast<int16_t>(c.v.iVal);
    case VT_I4:
      return static_cast<int32_t>(c.v.lVal);
    case VT_R4:
      return c.v.fltVal;
    case VT_R8:
      return c.v.dblVal;
    case VT_BOOL:
      return c.v.boolVal != VARIANT_FALSE;
    case VT_BSTR:
      return DeTexto(c.v.bstrVal);
    default:
      hr = VariantChangeType(&c.v, &c.v, 0, VT_R8);
      if (FAILED(hr)) FallaDeConversion(hr);
      return c.v.dblVal;
  }
}

#define TRAZEA_ESCRIBIR(Nombre, T, VT, campo) \
  void Nombre(VARIANTARG* a, T antes, T v) {  \
    if (antes == v) return;                   \
    VARIANT c;                                \
    VariantInit(&c);                          \
    c.vt = VT;                                \
    c.campo = v;                              \
    Escribir(a, &c);                          \
  }
TRAZEA_ESCRIBIR(EscribirDoble, double, VT_R8, dblVal)
TRAZEA_ESCRIBIR(EscribirSimple, float, VT_R4, fltVal)
TRAZEA_ESCRIBIR(EscribirEntero16, int16_t, VT_I2, iVal)
TRAZEA_ESCRIBIR(EscribirEntero32, int32_t, VT_I4, lVal)
#undef TRAZEA_ESCRIBIR

void EscribirBooleano(VARIANTARG* a, bool antes, bool v) {
  if (antes == v) return;
  VARIANT c;
  VariantInit(&c);
  c.vt = VT_BOOL;
  c.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE;
  Escribir(a, &c);
}

void EscribirTexto(VARIANTARG* a, const std::string& antes, const std::string& v) {
  if (antes == v) return;
  VariantLocal c;
  c.v.vt = VT_BSTR;
  c.v.bstrVal = NuevoTexto(v);
  Escribir(a, &c.v);
}

void AVariant(const Variante& v, VARIANT* destino) {
  VariantInit(destino);
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, int16_t>) {
          destino->vt = VT_I2;
          destino->iVal = x;
        } else if constexpr (std::is_same_v<T, int32_t>) {
          destino->vt = VT_I4;
          destino->lVal = x;
        } else if constexpr (std::is_same_v<T, float>) {
          destino->vt = VT_R4;
          destino->fltVal = x;
        } else if constexpr (std::is_same_v<T, double>) {
          destino->vt = VT_R8;
          destino->dblVal = x;
        } else if constexpr (std::is_same_v<T, bool>) {
          destino->vt = VT_BOOL;
          destino->boolVal = x ? VARIANT_TRUE : VARIANT_FALSE;
        } else if constexpr (std::is_same_v<T, std::string>) {
          destino->vt = VT_BSTR;
          destino->bstrVal = NuevoTexto(x);
        }
      },
      v);
}

void EscribirVariante(VARIANTARG* a, const Variante& antes, const Variante& v) {
  if (antes == v) return;
  VariantLocal c;
  AVariant(v, &c.v);
  Escribir(a, &c.v);
}

MatriuCom* Registro(VARIANTARG* a, const GUID& tipo, ULONG tamano) {
  VARIANT* r = Referido(a);
  if ((r->vt & ~VT_BYREF) != VT_RECORD || r->pRecInfo == nullptr) LanzarFalla(13);
  GUID guid{};
  ULONG bytes = 0;
  if (FAILED(r->pRecInfo->GetGuid(&guid)) || !IsEqualGUID(guid, tipo) ||
      FAILED(r->pRecInfo->GetSize(&bytes)) || bytes != tamano || r->pvRecord == nullptr) {
    LanzarFalla(13);
  }
  return static_cast<MatriuCom*>(r->pvRecord);
}

Matriu LeerMatriu(VARIANTARG* a) {
  const MatriuCom* r = Registro(a, kGuidMatriu, sizeof(MatriuCom));
  Matriu m;
  m.mat = DeArreglo<int16_t>(r->mat, VT_I2);
  m.n1 = r->n1;
  m.n2 = r->n2;
  m.n3 = r->n3;
  return m;
}

void EscribirMatriu(VARIANTARG* a, const Matriu& m) {
  MatriuCom* r = Registro(a, kGuidMatriu, sizeof(MatriuCom));
  r->n1 = m.n1;
  r->n2 = m.n2;
  r->n3 = m.n3;
  AArreglo(&r->mat, m.mat, VT_I2);
}

Zona LeerZona(VARIANTARG* a) {
  const auto* r = reinterpret_cast<const ZonaCom*>(Registro(a, kGuidZona, sizeof(ZonaCom)));
  Zona z;
  z.TopCornerX = r->TopCornerX;
  z.TopCornerY = r->TopCornerY;
  z.BottomCornerX = r->BottomCornerX;
  z.BottonCornerY = r->BottonCornerY;
  z.UsarZona = r->UsarZona != VARIANT_FALSE;
  z.Densidad = r->Densidad;
  return z;
}

void EscribirZona(VARIANTARG* a, const Zona& z) {
  auto* r = reinterpret_cast<ZonaCom*>(Registro(a, kGuidZona, sizeof(ZonaCom)));
  r->TopCornerX = z.TopCornerX;
  r->TopCornerY = z.TopCornerY;
  r->BottomCornerX = z.BottomCornerX;
  r->BottonCornerY = z.BottonCornerY;
  r->UsarZona = z.UsarZona ? VARIANT_TRUE : VARIANT_FALSE;
  r->Densidad = z.Densidad;
}

namespace {
// The slot of the argument's safe array of doubles.
SAFEARRAY** Arreglo(VARIANTARG* a) {
  VARIANT* r = Referido(a);
  if (r->vt == (VT_ARRAY | VT_R8 | VT_BYREF)) return r->pparray;
  if (r->vt == (VT_ARRAY | VT_R8) || r->vt == VT_EMPTY) {
    if (r->vt == VT_EMPTY) {
      r->vt = VT_ARRAY | VT_R8;
      r->parray = nullptr;
    }
    return &r->parray;
  }
  LanzarFalla(13);
}
}  // namespace

Arreglo2D<double> LeerArregloDoble(VARIANTARG* a) {
  return DeArreglo<double>(*Arreglo(a), VT_R8);
}

void EscribirArregloDoble(VARIANTARG* a, const Arreglo2D<double>& m) {
  AArreglo(Arreglo(a), m, VT_R8);
}

}  // namespace trazea::com
