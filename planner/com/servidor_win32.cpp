// Trazea.dll as an in-process automation server: self-registration (the ProgID Trazea.Velmor, the
// class with its apartment-threaded server, the type library embedded as resource 1), the class
// factory and the unload test. These four are all the DLL exports (Trazea.def).
//
// Each object's thread gets the window system's side of the planner: a long method's yields pump
// that thread's messages (so a host's timer or window can set `final`), and its messages come up in a
// modal message box.
#include <objbase.h>
#include <oleauto.h>
#include <olectl.h>
#include <windows.h>

#include <string>

#include "planner/com/velmor_win32.h"

namespace trazea::com {
namespace {

const CLSID kClsidVelmor = {0x0A8B86BC, 0x7466, 0x11D5, {0xB0, 0xEA, 0xF3, 0xC4, 0x93, 0x22, 0x58, 0x37}};
const GUID kLibid = {0x0A8B86BA, 0x7466, 0x11D5, {0xB0, 0xEA, 0xF3, 0xC4, 0x93, 0x22, 0x58, 0x37}};
constexpr wchar_t kProgId[] = L"Trazea.Velmor";

std::atomic<long> bloqueos{0};

std::wstring RutaModulo() {
  HMODULE modulo = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&RutaModulo), &modulo);
  std::wstring ruta(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(modulo, ruta.data(), static_cast<DWORD>(ruta.size()));
    if (n == 0) return {};
    if (n < ruta.size()) {
      ruta.resize(n);
      return ruta;
    }
    ruta.resize(ruta.size() * 2);
  }
}

std::wstring Texto(REFGUID guid) {
  wchar_t t[40] = {};
  StringFromGUID2(guid, t, 40);
  return t;
}

// A key under HKEY_CLASSES_ROOT with its default value and, when given, one named value.
bool Clave(const std::wstring& ruta, const std::wstring& valor, const wchar_t* nombre = nullptr,
           const std::wstring& otro = {}) {
  HKEY clave = nullptr;
  if (RegCreateKeyExW(HKEY_CLASSES_ROOT, ruta.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &clave, nullptr) !=
      ERROR_SUCCESS) {
    return false;
  }
  auto poner = [&](const wchar_t* n, const std::wstring& v) {
    return RegSetValueExW(clave, n, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                          static_cast<DWORD>((v.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
  };
  bool bien = poner(nullptr, valor);
  if (nombre != nullptr) bien = poner(nombre, otro) && bien;
  RegCloseKey(clave);
  return bien;
}

void BorrarClave(const std::wstring& ruta) {
  RegDeleteTreeW(HKEY_CLASSES_ROOT, ruta.c_str());
  RegDeleteKeyW(HKEY_CLASSES_ROOT, ruta.c_str());
}

// The yields: the thread's pending messages, dispatched; a quit request is left for the host.
void BombearMensajes() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(m.wParam));
      return;
    }
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

void Mensaje(const std::string& texto) {
  MessageBoxA(nullptr, texto.c_str(), "Trazea", MB_OK | MB_TASKMODAL);
}

class Fabrica final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** objeto) override {
    if (objeto == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
      *objeto = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *objeto = nullptr;
    return E_NOINTERFACE;
  }
  // The one factory is static: its references only keep the library loaded.
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++bloqueos); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--bloqueos); }

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* exterior, REFIID iid, void** objeto) override {
    if (objeto == nullptr) return E_POINTER;
    *objeto = nullptr;
    if (exterior != nullptr) return CLASS_E_NOAGGREGATION;
    ITypeInfo* tipo = nullptr;
    HRESULT hr = TipoVelmor(&tipo);
    if (FAILED(hr)) return hr;
    ObjetoVelmor* o = new (std::nothrow) ObjetoVelmor(tipo);
    tipo->Release();
    if (o == nullptr) return E_OUTOFMEMORY;
    InstalarGanchoEventos(BombearMensajes);
    InstalarManejadorMensajes(Mensaje);
    hr = o->QueryInterface(iid, objeto);
    o->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL bloquear) override {
    bloquear ? ++bloqueos : --bloqueos;
    return S_OK;
  }

 private:
  static HRESULT TipoVelmor(ITypeInfo** tipo) {
    ITypeLib* biblioteca = nullptr;
    HRESULT hr = LoadTypeLibEx(RutaModulo().c_str(), REGKIND_NONE, &biblioteca);
    if (FAILED(hr)) return hr;
    hr = biblioteca->GetTypeInfoOfGuid(kIidVelmor, tipo);
    biblioteca->Release();
    return hr;
  }
};

Fabrica fabrica;

}  // namespace
}  // namespace trazea::com

using namespace trazea::com;

extern "C" {

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* objeto) {
  if (objeto == nullptr) return E_POINTER;
  *objeto = nullptr;
  if (!IsEqualCLSID(clsid, kClsidVelmor)) return CLASS_E_CLASSNOTAVAILABLE;
  return fabrica.QueryInterface(iid, objeto);
}

STDAPI DllCanUnloadNow() {
  return objetosVivos == 0 && bloqueos == 0 ? S_OK : S_FALSE;
}

STDAPI DllRegisterServer() {
  const std::wstring ruta = RutaModulo();
  ITypeLib* biblioteca = nullptr;
  HRESULT hr = LoadTypeLibEx(ruta.c_str(), REGKIND_REGISTER, &biblioteca);
  if (FAILED(hr)) return hr;
  biblioteca->Release();
  const std::wstring clsid = Texto(kClsidVelmor);
  const std::wstring clase = L"CLSID\\" + clsid;
  const bool bien = Clave(kProgId, kProgId) && Clave(std::wstring(kProgId) + L"\\Clsid", clsid) &&
                    Clave(clase, kProgId) &&
                    Clave(clase + L"\\InprocServer32", ruta, L"ThreadingModel", L"Apartment") &&
                    Clave(clase + L"\\ProgID", kProgId) && Clave(clase + L"\\TypeLib", Texto(kLibid)) &&
                    Clave(clase + L"\\VERSION", L"1.0");
  return bien ? S_OK : SELFREG_E_CLASS;
}

STDAPI DllUnregisterServer() {
  BorrarClave(kProgId);
  BorrarClave(L"CLSID\\" + Texto(kClsidVelmor));
  // Unregistered already: nothing left to do.
  const std::wstring biblioteca = L"TypeLib\\" + Texto(kLibid);
  HKEY clave = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, biblioteca.c_str(), 0, KEY_READ, &clave) != ERROR_SUCCESS) return S_OK;
  RegCloseKey(clave);
  return UnRegisterTypeLib(kLibid, 1, 0, 0x409, SYS_WIN32);
}

}  // extern "C"
