// Trazea.dll as an automation host sees it: registered by regsvr32, created by its ProgID, driven
// through IDispatch::Invoke with every argument by reference, as a host that knows only the type
// library builds them.
#include <gtest/gtest.h>
#include <objbase.h>
#include <oleauto.h>
#include <windows.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/win32/ventana_del_hilo.h"
#include <trazea/trazea.h>

namespace {

const GUID kLibid = {0x0A8B86BA, 0x7466, 0x11D5, {0xB0, 0xEA, 0xF3, 0xC4, 0x93, 0x22, 0x58, 0x37}};
const GUID kIidVelmor = {0x0A8B86BB, 0x7466, 0x11D5, {0xB0, 0xEA, 0xF3, 0xC4, 0x93, 0x22, 0x58, 0x37}};
const GUID kClsid = {0x0A8B86BC, 0x7466, 0x11D5, {0xB0, 0xEA, 0xF3, 0xC4, 0x93, 0x22, 0x58, 0x37}};
const GUID kGuidMatriu = {0x0A8B86BD, 0x7466, 0x11D5, {0xB0, 0xEA, 0xF3, 0xC4, 0x93, 0x22, 0x58, 0x37}};
const GUID kGuidZona = {0x0A8B86BE, 0x7466, 0x11D5, {0xB0, 0xEA, 0xF3, 0xC4, 0x93, 0x22, 0x58, 0x37}};
constexpr DISPID kFinal = 0x40030004, kRoadMap = 0x60030000, kRecta = 0x60030002, kBacktracking = 0x60030003,
                 kSplines = 0x60030009, kDesalocatar = 0x6003000B;
constexpr int32_t kSistema = 0x10000000;  // the imaging library's default system

#pragma pack(push, 4)
struct Matriu {
  SAFEARRAY* mat = nullptr;
  int16_t n1 = 0, n2 = 0, n3 = 0;
};
// The host's record with the array it owns.
struct MatriuPropia : Matriu {
  MatriuPropia() = default;
  MatriuPropia(const MatriuPropia&) = delete;
  ~MatriuPropia() {
    if (mat != nullptr) SafeArrayDestroy(mat);
  }
};
struct Zona {
  double TopCornerX = 0, TopCornerY = 0, BottomCornerX = 0, BottonCornerY = 0;
  VARIANT_BOOL UsarZona = VARIANT_FALSE;
  int16_t Densidad = 0;
};
#pragma pack(pop)

std::wstring Carpeta() {
  wchar_t ruta[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, ruta, MAX_PATH);
  std::wstring r = ruta;
  return r.substr(0, r.find_last_of(L"\\/") + 1);
}
const std::wstring kDll = Carpeta() + L"Trazea.dll";

// regsvr32 in silent mode; its exit status.
DWORD Regsvr32(const std::wstring& opciones) {
  std::wstring linea = L"regsvr32.exe /s " + opciones + L"\"" + kDll + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, linea.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return ~0u;
  WaitForSingleObject(pi.hProcess, 60000);
  DWORD estado = ~0u;
  GetExitCodeProcess(pi.hProcess, &estado);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return estado;
}

std::wstring Texto(REFGUID g) {
  wchar_t t[40] = {};
  StringFromGUID2(g, t, 40);
  return t;
}

// A value under HKEY_CLASSES_ROOT; nullopt-like "\x01" when the key is missing.
std::wstring Valor(const std::wstring& clave, const wchar_t* nombre = nullptr) {
  wchar_t dato[1024] = {};
  DWORD bytes = sizeof dato;
  if (RegGetValueW(HKEY_CLASSES_ROOT, clave.c_str(), nombre, RRF_RT_REG_SZ, nullptr, dato, &bytes) !=
      ERROR_SUCCESS)
    return L"\x01";
  return dato;
}
bool Existe(const std::wstring& clave) {
  HKEY k = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, clave.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

// A 24-bit bitmap, white but for the black pixels given.
std::string MapaBlanco(const char* nombre, int ancho, int alto, std::vector<std::pair<int, int>> negros) {
  const int fila = (ancho * 3 + 3) & ~3;
  std::vector<unsigned char> px(static_cast<size_t>(fila) * alto, 255);
  for (auto [x, y] : negros)
    for (int c = 0; c < 3; ++c) px[static_cast<size_t>(alto - 1 - y) * fila + x * 3 + c] = 0;
  BITMAPFILEHEADER f{};
  BITMAPINFOHEADER i{};
  f.bfType = 0x4D42;
  f.bfOffBits = sizeof f + sizeof i;
  f.bfSize = f.bfOffBits + static_cast<DWORD>(px.size());
  i.biSize = sizeof i;
  i.biWidth = ancho;
  i.biHeight = alto;
  i.biPlanes = 1;
  i.biBitCount = 24;
  char ruta[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, ruta);
  std::string r = std::string(ruta) + nombre;
  FILE* s = std::fopen(r.c_str(), "wb");
  std::fwrite(&f, sizeof f, 1, s);
  std::fwrite(&i, sizeof i, 1, s);
  std::fwrite(px.data(), 1, px.size(), s);
  std::fclose(s);
  return r;
}

// Arguments by reference, in the order of the parameter list.
VARIANT Ref(VARTYPE vt, void* p) {
  VARIANT v;
  VariantInit(&v);
  v.vt = vt | VT_BYREF;
  v.byref = p;
  return v;
}
VARIANT Ref(double* p) {
  return Ref(VT_R8, p);
}
VARIANT Ref(float* p) {
  return Ref(VT_R4, p);
}
VARIANT Ref(int16_t* p) {
  return Ref(VT_I2, p);
}
VARIANT Ref(int32_t* p) {
  return Ref(VT_I4, static_cast<void*>(p));
}
// VARIANT_BOOL is a short: its references are made by name.
VARIANT RefBool(VARIANT_BOOL* p) {
  return Ref(VT_BOOL, static_cast<void*>(p));
}
VARIANT Ref(BSTR* p) {
  return Ref(VT_BSTR, p);
}
VARIANT Ref(VARIANT* p) {
  return Ref(VT_VARIANT, p);
}

VARIANT Numero(double d) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_R8;
  v.dblVal = d;
  return v;
}

SAFEARRAY* Arreglo(VARTYPE vt, LONG inf0, LONG sup0, LONG inf1, LONG sup1) {
  SAFEARRAYBOUND b[2] = {{static_cast<ULONG>(sup0 - inf0 + 1), inf0},
                         {static_cast<ULONG>(sup1 - inf1 + 1), inf1}};
  return SafeArrayCreate(vt, 2, b);
}
template <class T>
T& Elemento(SAFEARRAY* a, LONG i, LONG j) {
  LONG ind[2] = {i, j};
  void* p = nullptr;
  SafeArrayPtrOfIndex(a, ind, &p);
  return *static_cast<T*>(p);
}

// The row-filled mask's worked cases, on a white map with one black pixel.
const struct CasoRecta {
  int ancho, alto;
  double ax, ay, bx, by, radi;
  int negroX, negroY;
  bool bloqueado;
} kCasosRecta[] = {
    {20, 20, 0, 0, 3, 1, 0.4, 15, 15, false},     {20, 20, 0, 0, 3, 1, 0.4, 2, 1, true},
    {20, 20, 0, 0, 3, 1, 0.4, 2, 0, false},       {20, 20, 5, 5, 8, 11, 1, 7, 9, true},
    {20, 20, 5, 5, 8, 11, 1, 9, 9, false},        {100, 100, -50, 10, 30, 10, 5, 10, 10, true},
    {100, 100, -50, 10, 30, 10, 5, 0, 15, true},  {100, 100, -50, 10, 30, 10, 5, 10, 16, false},
    {100, 100, -50, 10, 30, 10, 5, 35, 10, true}, {100, 100, -50, 10, 30, 10, 5, 36, 10, false},
};

class Anfitrion : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    CoInitialize(nullptr);
    ASSERT_EQ(Regsvr32(L""), 0u);
  }
  static void TearDownTestSuite() { CoUninitialize(); }

  void SetUp() override {
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(L"Trazea.Velmor", &clsid), S_OK);
    ASSERT_EQ(
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&obj)),
        S_OK);
    ASSERT_EQ(GetRecordInfoFromGuids(kLibid, 1, 0, 0x409, kGuidMatriu, &infoMatriu), S_OK);
    ASSERT_EQ(GetRecordInfoFromGuids(kLibid, 1, 0, 0x409, kGuidZona, &infoZona), S_OK);
  }
  void TearDown() override {
    if (infoMatriu) infoMatriu->Release();
    if (infoZona) infoZona->Release();
    if (obj) obj->Release();
  }

  VARIANT Ref(MatriuPropia* m) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_RECORD | VT_BYREF;
    v.pvRecord = m;
    v.pRecInfo = infoMatriu;
    return v;
  }
  VARIANT Ref(Zona* z) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_RECORD | VT_BYREF;
    v.pvRecord = z;
    v.pRecInfo = infoZona;
    return v;
  }
  template <class T>
  VARIANT Ref(T* p) {
    return ::Ref(p);
  }
  static void Dimensionar(Matriu& m, LONG filas, LONG columnas) {
    if (m.mat != nullptr) SafeArrayDestroy(m.mat);
    m.mat = Arreglo(VT_I2, 0, filas, 0, columnas);
  }

  // Invoke of a method with its arguments in order; the exception record is kept in `excepcion`.
  HRESULT Invocar(DISPID id, std::vector<VARIANT> args, VARIANT* resultado = nullptr) {
    std::vector<VARIANT> invertidos(args.rbegin(), args.rend());
    DISPPARAMS p{invertidos.data(), nullptr, static_cast<UINT>(invertidos.size()), 0};
    SysFreeString(excepcion.bstrDescription);
    SysFreeString(excepcion.bstrSource);
    excepcion = EXCEPINFO{};
    UINT err = 0;
    return obj->Invoke(id, IID_NULL, 0x409, DISPATCH_METHOD, &p, resultado, &excepcion, &err);
  }
  std::wstring Descripcion() const { return excepcion.bstrDescription ? excepcion.bstrDescription : L""; }
  std::string Falla() const {
    const std::wstring d = Descripcion();
    return std::string(d.begin(), d.end());
  }

  // RoadMap on a map file with start and goal given; vmax nodes.
  HRESULT RoadMap(const std::string& fichero, MatriuPropia& v7, MatriuPropia& tree7, MatriuPropia& dist7,
                  int16_t vmax, double ix, double iy, double dx, double dy, float rad = 1, double escala = 1,
                  VARIANT_BOOL visualizar = VARIANT_FALSE) {
    std::wstring w(fichero.begin(), fichero.end());
    BSTR nombre = SysAllocString(w.c_str());
    HANDLE f =
        CreateFileA(fichero.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    BITMAPFILEHEADER cab{};
    BITMAPINFOHEADER info{};
    DWORD leidos = 0;
    ReadFile(f, &cab, sizeof cab, &leidos, nullptr);
    ReadFile(f, &info, sizeof info, &leidos, nullptr);
    CloseHandle(f);
    int16_t ample = static_cast<int16_t>(info.biWidth), alt = static_cast<int16_t>(std::abs(info.biHeight));
    int16_t dismax = 3000, dismin = 0, kvehins = 3, conmax = 6;
    int32_t app = 0, sys = kSistema;
    VARIANT_BOOL replanif = VARIANT_FALSE;
    Zona zona;
    const HRESULT hr = Invocar(kRoadMap, {Ref(&nombre), Ref(&v7),
                                          Ref(&tree7),  Ref(&dist7),
                                          Ref(&escala), Ref(&ample),
                                          Ref(&alt),    Ref(&rad),
                                          Ref(&vmax),   Ref(&dismax),
                                          Ref(&dismin), Ref(&kvehins),
                                          Ref(&conmax), Ref(&ix),
                                          Ref(&iy),     Ref(&dx),
                                          Ref(&dy),     Ref(&app),
                                          Ref(&sys),    RefBool(&replanif),
                                          Ref(&zona),   RefBool(&visualizar)});
    SysFreeString(nombre);
    return hr;
  }

  // RoadMap on the bundled map from (40, 40) to (360, 260) at radius 400 and scale 1/40, the
  // matrices dimensioned for vmax nodes.
  HRESULT RoadMapDePlanta(MatriuPropia& v7, MatriuPropia& tree7, MatriuPropia& dist7, int16_t vmax,
                          VARIANT_BOOL visualizar) {
    char ruta[MAX_PATH] = {};
    GetFullPathNameA(RUTA_MAPAS "planta.bmp", MAX_PATH, ruta, nullptr);
    Dimensionar(v7, vmax + 1, 2);
    Dimensionar(tree7, vmax + 1, 12);
    Dimensionar(dist7, vmax + 1, vmax + 1);
    return RoadMap(ruta, v7, tree7, dist7, vmax, 40, 40, 360, 260, 400, 1.0 / 40, visualizar);
  }

  // Loads a map for Recta through a RoadMap of only the start and the goal.
  void Cargar(const std::string& fichero) {
    MatriuPropia v7, tree7, dist7;
    Dimensionar(v7, 3, 2);
    Dimensionar(tree7, 3, 12);
    Dimensionar(dist7, 3, 3);
    ASSERT_EQ(RoadMap(fichero, v7, tree7, dist7, 2, 0, 0, 1, 0), S_OK) << Falla();
  }

  // Recta through Invoke, its arguments in variants; talla_obst as it came back.
  HRESULT Recta(VARIANT ax, VARIANT ay, VARIANT bx, VARIANT by, double radi, VARIANT* talla,
                double escala = 1) {
    VARIANT r = Numero(radi), replan = Numero(0), i = Numero(0), j = Numero(0);
    return Invocar(kRecta, {Ref(&ax), Ref(&ay), Ref(&bx), Ref(&by), Ref(&r), Ref(talla), Ref(&replan),
                            Ref(&i), Ref(&j), Ref(&escala)});
  }

  IDispatch* obj = nullptr;
  IRecordInfo* infoMatriu = nullptr;
  IRecordInfo* infoZona = nullptr;
  EXCEPINFO excepcion{};
};

TEST(Servidor, ExportsExactlyTheFourEntryPoints) {
  HMODULE m = LoadLibraryExW(kDll.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(m, nullptr);
  auto* base = reinterpret_cast<const unsigned char*>(m);
  auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
  const auto& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  auto* exp = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
  std::vector<std::string> nombres;
  auto* rvas = reinterpret_cast<const DWORD*>(base + exp->AddressOfNames);
  for (DWORD i = 0; i < exp->NumberOfNames; ++i)
    nombres.emplace_back(reinterpret_cast<const char*>(base + rvas[i]));
  EXPECT_EQ(exp->NumberOfFunctions, 4u);
  EXPECT_EQ(nombres, (std::vector<std::string>{"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer",
                                               "DllUnregisterServer"}));
  FreeLibrary(m);
}

TEST(Servidor, Regsvr32RegistersAndUnregisters) {
  CoInitialize(nullptr);
  const std::wstring clase = L"CLSID\\" + Texto(kClsid);
  const std::wstring biblioteca = L"TypeLib\\" + Texto(kLibid) + L"\\1.0";
  ASSERT_EQ(Regsvr32(L"/u "), 0u);
  EXPECT_FALSE(Existe(L"Trazea.Velmor"));
  EXPECT_FALSE(Existe(clase));
  EXPECT_FALSE(Existe(biblioteca));

  ASSERT_EQ(Regsvr32(L""), 0u);
  EXPECT_EQ(Valor(L"Trazea.Velmor\\Clsid"), Texto(kClsid));
  EXPECT_EQ(Valor(clase + L"\\ProgID"), L"Trazea.Velmor");
  const std::wstring servidor = Valor(clase + L"\\InprocServer32");
  EXPECT_EQ(CompareStringOrdinal(servidor.c_str(), -1, kDll.c_str(), -1, TRUE), CSTR_EQUAL);
  EXPECT_EQ(Valor(clase + L"\\InprocServer32", L"ThreadingModel"), L"Apartment");
  EXPECT_EQ(Valor(clase + L"\\TypeLib"), Texto(kLibid));
  EXPECT_TRUE(Existe(biblioteca + L"\\409\\win32"));
  EXPECT_TRUE(Existe(L"Interface\\" + Texto(kIidVelmor)));
  CoUninitialize();
}

// The type library as a host's object browser reads it.
TEST(Servidor, TypeLibraryCarriesThePublishedSurface) {
  CoInitialize(nullptr);
  ITypeLib* tl = nullptr;
  ASSERT_EQ(LoadTypeLibEx(kDll.c_str(), REGKIND_NONE, &tl), S_OK);
  TLIBATTR* la = nullptr;
  tl->GetLibAttr(&la);
  EXPECT_TRUE(IsEqualGUID(la->guid, kLibid));
  EXPECT_EQ(la->wMajorVerNum, 1);
  EXPECT_EQ(la->wMinorVerNum, 0);
  EXPECT_EQ(la->lcid, 0x409u);
  tl->ReleaseTLibAttr(la);

  auto banderas = [&](REFGUID g, TYPEKIND* tipo = nullptr, WORD* vft = nullptr) -> WORD {
    ITypeInfo* ti = nullptr;
    if (tl->GetTypeInfoOfGuid(g, &ti) != S_OK) return 0xFFFF;
    TYPEATTR* a = nullptr;
    ti->GetTypeAttr(&a);
    const WORD f = a->wTypeFlags;
    if (tipo) *tipo = a->typekind;
    if (vft) *vft = a->cbSizeVft;
    ti->ReleaseTypeAttr(a);
    ti->Release();
    return f;
  };
  EXPECT_EQ(banderas(kClsid), TYPEFLAG_FCANCREATE | TYPEFLAG_FPREDECLID | TYPEFLAG_FAPPOBJECT);
  EXPECT_EQ(banderas(kIidVelmor) & (TYPEFLAG_FHIDDEN | TYPEFLAG_FDUAL | TYPEFLAG_FNONEXTENSIBLE),
            TYPEFLAG_FHIDDEN | TYPEFLAG_FDUAL | TYPEFLAG_FNONEXTENSIBLE);

  // The vtable side of the dual interface: the 24 members after IDispatch's seven entries.
  ITypeInfo* disp = nullptr;
  ASSERT_EQ(tl->GetTypeInfoOfGuid(kIidVelmor, &disp), S_OK);
  HREFTYPE ref = 0;
  ITypeInfo* vt = disp;
  if (disp->GetRefTypeOfImplType(-1, &ref) == S_OK) disp->GetRefTypeInfo(ref, &vt);
  const struct {
    const wchar_t* nombre;
    DISPID id;
    INVOKEKIND tipo;
    int parametros;
  } miembros[] = {
      {L"P1x", 0x40030000, INVOKE_PROPERTYGET, 1},    {L"P1x", 0x40030000, INVOKE_PROPERTYPUT, 1},
      {L"P1x", 0x40030000, INVOKE_PROPERTYPUTREF, 1}, {L"P1y", 0x40030001, INVOKE_PROPERTYGET, 1},
      {L"P1y", 0x40030001, INVOKE_PROPERTYPUT, 1},    {L"P1y", 0x40030001, INVOKE_PROPERTYPUTREF, 1},
      {L"P2x", 0x40030002, INVOKE_PROPERTYGET, 1},    {L"P2x", 0x40030002, INVOKE_PROPERTYPUT, 1},
      {L"P2x", 0x40030002, INVOKE_PROPERTYPUTREF, 1}, {L"P2y", 0x40030003, INVOKE_PROPERTYGET, 1},
      {L"P2y", 0x40030003, INVOKE_PROPERTYPUT, 1},    {L"final", 0x40030004, INVOKE_PROPERTYGET, 1},
      {L"final", 0x40030004, INVOKE_PROPERTYPUT, 1},  {L"RoadMap", 0x60030000, INVOKE_FUNC, 22},
      {L"RoadMap2", 0x60030001, INVOKE_FUNC, 24},     {L"Recta", 0x60030002, INVOKE_FUNC, 10},
      {L"backtracking", 0x60030003, INVOKE_FUNC, 11}, {L"altrepath", 0x60030004, INVOKE_FUNC, 7},
      {L"elmescurt", 0x60030005, INVOKE_FUNC, 3},     {L"smooth", 0x60030006, INVOKE_FUNC, 5},
      {L"Geom", 0x60030007, INVOKE_FUNC, 6},          {L"RadiGir", 0x60030008, INVOKE_FUNC, 2},
      {L"Splines", 0x60030009, INVOKE_FUNC, 4},       {L"DesalocatarMIL", 0x6003000B, INVOKE_FUNC, 0},
  };
  TYPEATTR* a = nullptr;
  vt->GetTypeAttr(&a);
  EXPECT_EQ(a->cFuncs, 24);
  EXPECT_EQ(a->typekind, TKIND_INTERFACE);
  EXPECT_TRUE(a->wTypeFlags & TYPEFLAG_FOLEAUTOMATION);
  vt->ReleaseTypeAttr(a);
  for (UINT i = 0; i < 24; ++i) {
    FUNCDESC* f = nullptr;
    ASSERT_EQ(vt->GetFuncDesc(i, &f), S_OK);
    BSTR nombre = nullptr;
    vt->GetDocumentation(f->memid, &nombre, nullptr, nullptr, nullptr);
    EXPECT_STREQ(nombre, miembros[i].nombre) << i;
    EXPECT_EQ(f->memid, miembros[i].id) << i;
    EXPECT_EQ(f->invkind, miembros[i].tipo) << i;
    EXPECT_EQ(f->oVft, static_cast<SHORT>((7 + i) * 4)) << i;
    EXPECT_EQ(f->cParams, miembros[i].parametros) << i;
    for (SHORT k = 0; k < f->cParams; ++k)
      EXPECT_EQ(f->lprgelemdescParam[k].tdesc.vt, VT_PTR) << miembros[i].nombre << " parameter " << k;
    SysFreeString(nombre);
    vt->ReleaseFuncDesc(f);
  }
  if (vt != disp) vt->Release();
  disp->Release();

  // The records and their fields' offsets.
  auto campos = [&](REFGUID g, ULONG* tamano) {
    std::vector<std::pair<std::wstring, ULONG>> r;
    ITypeInfo* ti = nullptr;
    if (tl->GetTypeInfoOfGuid(g, &ti) != S_OK) return r;
    TYPEATTR* ta = nullptr;
    ti->GetTypeAttr(&ta);
    *tamano = ta->cbSizeInstance;
    for (UINT k = 0; k < ta->cVars; ++k) {
      VARDESC* v = nullptr;
      ti->GetVarDesc(k, &v);
      BSTR n = nullptr;
      ti->GetDocumentation(v->memid, &n, nullptr, nullptr, nullptr);
      r.emplace_back(n, v->oInst);
      SysFreeString(n);
      ti->ReleaseVarDesc(v);
    }
    ti->ReleaseTypeAttr(ta);
    ti->Release();
    return r;
  };
  using Campos = std::vector<std::pair<std::wstring, ULONG>>;
  ULONG tamano = 0;
  EXPECT_EQ(campos(kGuidMatriu, &tamano), (Campos{{L"mat", 0}, {L"n1", 4}, {L"n2", 6}, {L"n3", 8}}));
  EXPECT_EQ(tamano, 12u);
  EXPECT_EQ(campos(kGuidZona, &tamano), (Campos{{L"TopCornerX", 0},
                                                {L"TopCornerY", 8},
                                                {L"BottomCornerX", 16},
                                                {L"BottonCornerY", 24},
                                                {L"UsarZona", 32},
                                                {L"Densidad", 34}}));
  EXPECT_EQ(tamano, 36u);
  tl->Release();
  CoUninitialize();
}

TEST_F(Anfitrion, GetIDsOfNamesGivesThePublishedIds) {
  const struct {
    const wchar_t* nombre;
    DISPID id;
  } casos[] = {{L"P1x", 0x40030000},           {L"P1y", 0x40030001},       {L"P2x", 0x40030002},
               {L"P2y", 0x40030003},           {L"final", 0x40030004},     {L"RoadMap", 0x60030000},
               {L"RoadMap2", 0x60030001},      {L"Recta", 0x60030002},     {L"backtracking", 0x60030003},
               {L"altrepath", 0x60030004},     {L"elmescurt", 0x60030005}, {L"smooth", 0x60030006},
               {L"Geom", 0x60030007},          {L"RadiGir", 0x60030008},   {L"Splines", 0x60030009},
               {L"DesalocatarMIL", 0x6003000B}};
  for (const auto& c : casos) {
    LPOLESTR n = const_cast<LPOLESTR>(c.nombre);
    DISPID id = 0;
    EXPECT_EQ(obj->GetIDsOfNames(IID_NULL, &n, 1, 0x409, &id), S_OK) << c.nombre;
    EXPECT_EQ(id, c.id) << c.nombre;
  }
  LPOLESTR otro = const_cast<LPOLESTR>(L"Rectas");
  DISPID id = 0;
  EXPECT_EQ(obj->GetIDsOfNames(IID_NULL, &otro, 1, 0x409, &id), DISP_E_UNKNOWNNAME);
}

// Recta's worked cases: the caller's own boolean written when talla_obst refers to one, a variant
// otherwise.
TEST_F(Anfitrion, RectaWorkedCases) {
  for (const auto& c : kCasosRecta) {
    SCOPED_TRACE(testing::Message() << "black at " << c.negroX << ", " << c.negroY);
    Cargar(MapaBlanco("recta.bmp", c.ancho, c.alto, {{c.negroX, c.negroY}}));
    VARIANT talla;
    VariantInit(&talla);
    ASSERT_EQ(Recta(Numero(c.ax), Numero(c.ay), Numero(c.bx), Numero(c.by), c.radi, &talla), S_OK);
    EXPECT_EQ(talla.vt == VT_BOOL && talla.boolVal == VARIANT_TRUE, c.bloqueado);
    VARIANT_BOOL propio = VARIANT_FALSE;
    VARIANT referido = RefBool(&propio);
    ASSERT_EQ(Recta(Numero(c.ax), Numero(c.ay), Numero(c.bx), Numero(c.by), c.radi, &referido), S_OK);
    EXPECT_EQ(referido.vt, VT_BOOL | VT_BYREF);
    EXPECT_EQ(propio, c.bloqueado ? VARIANT_TRUE : VARIANT_FALSE);
  }
  ASSERT_EQ(Invocar(kDesalocatar, {}), S_OK);
}

TEST_F(Anfitrion, RectaTakesNumbersInAnyFormAndTextThatIsNoNumberIsFault13) {
  Cargar(MapaBlanco("recta13.bmp", 20, 20, {{2, 1}}));
  VARIANT talla;
  VariantInit(&talla);
  VARIANT texto;
  VariantInit(&texto);
  texto.vt = VT_BSTR;
  texto.bstrVal = SysAllocString(L"3");
  VARIANT entero;
  VariantInit(&entero);
  entero.vt = VT_I2;
  entero.iVal = 1;
  ASSERT_EQ(Recta(Numero(0), Numero(0), texto, entero, 0.4, &talla), S_OK);
  EXPECT_EQ(talla.vt, VT_BOOL);
  EXPECT_EQ(talla.boolVal, VARIANT_TRUE);
  SysFreeString(texto.bstrVal);
  texto.bstrVal = SysAllocString(L"tres");
  EXPECT_EQ(Recta(Numero(0), Numero(0), texto, entero, 0.4, &talla), DISP_E_EXCEPTION);
  EXPECT_EQ(excepcion.scode, static_cast<SCODE>(0x800A000D));
  EXPECT_EQ(Descripcion(), L"Type mismatch");
  SysFreeString(texto.bstrVal);
  ASSERT_EQ(Invocar(kDesalocatar, {}), S_OK);
}

// A node matrix with fewer rows than vmax: fault 9 at the first row outside it, the nodes before
// it written back to the host's array.
TEST_F(Anfitrion, TooSmallAMatrixIsFault9WithItsText) {
  const std::string mapa = MapaBlanco("fallo9.bmp", 60, 40, {});
  MatriuPropia v7, tree7, dist7;
  Dimensionar(v7, 5, 2);
  Dimensionar(tree7, 21, 12);
  Dimensionar(dist7, 21, 21);
  ASSERT_EQ(RoadMap(mapa, v7, tree7, dist7, 20, 5, 5, 50, 30), DISP_E_EXCEPTION);
  EXPECT_EQ(excepcion.scode, static_cast<SCODE>(0x800A0009));
  EXPECT_EQ(Descripcion(), L"Subscript out of range");
  EXPECT_EQ(Elemento<int16_t>(v7.mat, 1, 0), 5);
  EXPECT_EQ(Elemento<int16_t>(v7.mat, 2, 1), 30);
  ASSERT_EQ(Invocar(kDesalocatar, {}), S_OK);
}

// The roadmap of the bundled map, read back through the host's arrays: every edge passes Recta
// at the builder's radius one way or the other.
TEST_F(Anfitrion, RoadMapOnTheBundledMapHasOnlyClearEdges) {
  const int16_t vmax = 60;
  MatriuPropia v7, tree7, dist7;
  const double escala = 1.0 / 40, radio = 400;
  ASSERT_EQ(RoadMapDePlanta(v7, tree7, dist7, vmax, VARIANT_FALSE), S_OK) << Falla();
  int aristas = 0;
  for (LONG i = 1; i <= vmax; ++i) {
    const int16_t grado = Elemento<int16_t>(tree7.mat, i, 1);
    for (LONG k = 0; k < grado; ++k) {
      const LONG j = Elemento<int16_t>(tree7.mat, i, k + 2);
      if (j < i) continue;
      ++aristas;
      auto bloqueada = [&](LONG a, LONG b) {
        VARIANT talla;
        VariantInit(&talla);
        EXPECT_EQ(Recta(Numero(Elemento<int16_t>(v7.mat, a, 0)), Numero(Elemento<int16_t>(v7.mat, a, 1)),
                        Numero(Elemento<int16_t>(v7.mat, b, 0)), Numero(Elemento<int16_t>(v7.mat, b, 1)),
                        radio, &talla, escala),
                  S_OK);
        return talla.vt == VT_BOOL && talla.boolVal == VARIANT_TRUE;
      };
      EXPECT_FALSE(bloqueada(i, j) && bloqueada(j, i)) << "edge " << i << " - " << j;
    }
  }
  EXPECT_GT(aristas, vmax / 2);
  ASSERT_EQ(Invocar(kDesalocatar, {}), S_OK);
}

// The worked example's roadmap: start 1, goal 2, node v at (10 v, 5 v).
struct Grafo {
  MatriuPropia arbre, distan, Nod;
};
void Construir(Grafo& g, const std::vector<std::vector<int16_t>>& listas,
               const std::vector<std::tuple<int, int, int>>& longitudes, LONG ultimaColumna) {
  const LONG n = static_cast<LONG>(listas.size()) - 1;
  g.arbre.mat = Arreglo(VT_I2, 0, n, 0, ultimaColumna);
  g.distan.mat = Arreglo(VT_I2, 0, n, 0, n);
  g.Nod.mat = Arreglo(VT_I2, 0, n, 0, 2);
  for (LONG v = 1; v <= n; ++v) {
    Elemento<int16_t>(g.arbre.mat, v, 1) = static_cast<int16_t>(listas[v].size());
    for (size_t k = 0; k < listas[v].size(); ++k)
      Elemento<int16_t>(g.arbre.mat, v, static_cast<LONG>(k) + 2) = listas[v][k];
    Elemento<int16_t>(g.Nod.mat, v, 0) = static_cast<int16_t>(10 * v);
    Elemento<int16_t>(g.Nod.mat, v, 1) = static_cast<int16_t>(5 * v);
  }
  for (auto [a, b, d] : longitudes) {
    Elemento<int16_t>(g.distan.mat, a, b) = static_cast<int16_t>(d);
    Elemento<int16_t>(g.distan.mat, b, a) = static_cast<int16_t>(d);
  }
}

// The worked example itself: five nodes, the route 1-3-2 the shortest at 25.
void EjemploTrabajado(Grafo& g) {
  Construir(g, {{}, {3, 4}, {3, 5}, {1, 2, 4}, {1, 3, 5}, {2, 4}},
            {{1, 3, 10}, {1, 4, 12}, {2, 3, 15}, {2, 5, 8}, {3, 4, 5}, {4, 5, 6}}, 6);
}

TEST_F(Anfitrion, BacktrackingOnTheWorkedExampleWithLimCamgener2) {
  Grafo g;
  EjemploTrabajado(g);
  MatriuPropia cami;
  Dimensionar(cami, 2, 6);
  VARIANT gx = Numero(2), sx = Numero(1), minlong, limCam = Numero(2);
  VariantInit(&minlong);
  int32_t limIter = 1000000, limTemp = 0;
  VARIANT r;
  VariantInit(&r);
  ASSERT_EQ(Invocar(kBacktracking,
                    {Ref(&gx), Ref(&sx), Ref(&cami), Ref(&g.arbre), Ref(&g.distan), Ref(&g.Nod),
                     Ref(&minlong), Ref(&limCam), Ref(&limIter), Ref(&limTemp)},
                    &r),
            S_OK);
  EXPECT_EQ(r.vt, VT_I2);
  EXPECT_EQ(r.iVal, 1);
  std::vector<int16_t> fila;
  for (LONG j = 0; j <= 6; ++j) fila.push_back(Elemento<int16_t>(cami.mat, 2, j));
  EXPECT_EQ(fila, (std::vector<int16_t>{1, 3, 2, 0, 0, 0, 0}));
  EXPECT_EQ(cami.n2, 3);
  EXPECT_EQ(cami.n3, 2);
  EXPECT_EQ(minlong.vt, VT_R4);
  EXPECT_EQ(minlong.fltVal, 25.0f);
}

// Splines through Invoke gives, sample for sample, what the planner's own C++ Splines gives on the
// same route (the Win32 example host's spline table equals the Linux build's): the host's array
// comes back re-dimensioned (0 To 1000, 0 To 1).
TEST_F(Anfitrion, SplinesSamplesOfAFixedRouteAreThePlannersOwn) {
  const std::vector<std::pair<int16_t, int16_t>> nodos = {
      {20, 30}, {180, 150}, {60, 40}, {120, 60}, {150, 140}};
  const std::vector<int16_t> orden = {1, 3, 4, 5, 2};
  MatriuPropia path, v;
  Dimensionar(path, 2, 6);
  Dimensionar(v, 5, 1);
  trazea::Matriu pathC, vC;
  pathC.mat.Dimensionar(0, 2, 0, 6);
  vC.mat.Dimensionar(0, 5, 0, 1);
  for (size_t i = 0; i < nodos.size(); ++i) {
    const LONG f = static_cast<LONG>(i) + 1;
    Elemento<int16_t>(v.mat, f, 0) = vC.mat(f, 0) = nodos[i].first;
    Elemento<int16_t>(v.mat, f, 1) = vC.mat(f, 1) = nodos[i].second;
  }
  for (size_t j = 0; j < orden.size(); ++j)
    Elemento<int16_t>(path.mat, 2, static_cast<LONG>(j)) = pathC.mat(2, static_cast<int64_t>(j)) = orden[j];
  path.n3 = pathC.n3 = 2;
  path.n2 = pathC.n2 = static_cast<int16_t>(orden.size());

  SAFEARRAY* muestras = Arreglo(VT_R8, 0, 3, 0, 0);
  VARIANT r;
  VariantInit(&r);
  ASSERT_EQ(Invocar(kSplines, {Ref(&path), Ref(&v), ::Ref(VT_ARRAY | VT_R8, &muestras)}, &r), S_OK)
      << Falla();
  trazea::Velmor propio;
  trazea::Arreglo2D<double> esperadas;
  const int16_t ultima = propio.Splines(pathC, vC, esperadas);
  EXPECT_EQ(r.vt, VT_I2);
  EXPECT_EQ(r.iVal, ultima);
  EXPECT_GT(ultima, 40);
  LONG inf = -1, sup = -1;
  SafeArrayGetLBound(muestras, 1, &inf);
  SafeArrayGetUBound(muestras, 1, &sup);
  EXPECT_EQ(inf, 0);
  EXPECT_EQ(sup, 1000);
  SafeArrayGetUBound(muestras, 2, &sup);
  EXPECT_EQ(sup, 1);
  for (LONG i = 0; i <= 1000; ++i)
    for (LONG j = 0; j <= 1; ++j)
      ASSERT_EQ(Elemento<double>(muestras, i, j), esperadas(i, j)) << i << ", " << j;
  SafeArrayDestroy(muestras);
}

// Visualizar shows the debug window without blocking, Splines minimises it, and a build without
// Visualizar hides it again: the object's window on the host's thread.
TEST_F(Anfitrion, TheDebugWindowIsShownByVisualizarAndMinimisedBySplines) {
  MatriuPropia v7, tree7, dist7;
  ASSERT_EQ(RoadMapDePlanta(v7, tree7, dist7, 20, VARIANT_TRUE), S_OK) << Falla();
  // On this thread (other test programs may show theirs at the same time).
  auto buscar = [] { return VentanaDelHilo(L"Debug Window"); };
  const HWND ventana = buscar();
  ASSERT_NE(ventana, nullptr) << "no window: is there a display?";
  EXPECT_TRUE(IsWindowVisible(ventana));
  EXPECT_FALSE(IsIconic(ventana));

  MatriuPropia path;
  Dimensionar(path, 2, 3);
  Elemento<int16_t>(path.mat, 2, 0) = 1;
  Elemento<int16_t>(path.mat, 2, 1) = 3;
  Elemento<int16_t>(path.mat, 2, 2) = 2;
  path.n2 = 3;
  path.n3 = 2;
  SAFEARRAY* muestras = nullptr;
  VARIANT r;
  VariantInit(&r);
  ASSERT_EQ(Invocar(kSplines, {Ref(&path), Ref(&v7), ::Ref(VT_ARRAY | VT_R8, &muestras)}, &r), S_OK)
      << Falla();
  EXPECT_TRUE(IsIconic(ventana));
  SafeArrayDestroy(muestras);

  ASSERT_EQ(RoadMapDePlanta(v7, tree7, dist7, 20, VARIANT_FALSE), S_OK) << Falla();
  EXPECT_FALSE(IsWindowVisible(ventana));
  EXPECT_EQ(buscar(), ventana);  // never closed
  ASSERT_EQ(Invocar(kDesalocatar, {}), S_OK);
}

// The test host's timer: puts `final` through Invoke.
IDispatch* objetivo = nullptr;
int tics = 0;
void CALLBACK PonerFinal(HWND, UINT, UINT_PTR, DWORD) {
  ++tics;
  VARIANT_BOOL verdadero = VARIANT_TRUE;
  VARIANT v = RefBool(&verdadero);
  DISPID poner = DISPID_PROPERTYPUT;
  DISPPARAMS p{&v, &poner, 1, 1};
  objetivo->Invoke(kFinal, IID_NULL, 0x409, DISPATCH_PROPERTYPUT, &p, nullptr, nullptr, nullptr);
}

// A complete roadmap of 24 nodes but for the edge from the start to the goal has more routes than
// a search gets through: only `final`, put by the host from its timer's message while the search
// yields, ends it. (With that edge the search would end at once, in a message box.)
TEST_F(Anfitrion, FinalPutFromATimerMessageStopsTheSearch) {
  const int n = 24;
  std::vector<std::vector<int16_t>> listas(n + 1);
  std::vector<std::tuple<int, int, int>> longitudes;
  for (int a = 1; a <= n; ++a)
    for (int b = 1; b <= n; ++b)
      if (a != b && a + b != 3) {
        listas[a].push_back(static_cast<int16_t>(b));
        if (a < b) longitudes.emplace_back(a, b, 10 + (a * 7 + b * 3) % 11);
      }
  Grafo g;
  Construir(g, listas, longitudes, n + 2);
  MatriuPropia cami;
  Dimensionar(cami, 2, n + 2);
  objetivo = obj;
  tics = 0;
  const UINT_PTR temporizador = SetTimer(nullptr, 0, 100, PonerFinal);
  ASSERT_NE(temporizador, 0u);
  VARIANT gx = Numero(2), sx = Numero(1), minlong, limCam = Numero(1e9);
  VariantInit(&minlong);
  int32_t limIter = 2000000000, limTemp = 0;
  VARIANT r;
  VariantInit(&r);
  const ULONGLONG inicio = GetTickCount64();
  ASSERT_EQ(Invocar(kBacktracking,
                    {Ref(&gx), Ref(&sx), Ref(&cami), Ref(&g.arbre), Ref(&g.distan), Ref(&g.Nod),
                     Ref(&minlong), Ref(&limCam), Ref(&limIter), Ref(&limTemp)},
                    &r),
            S_OK);
  const ULONGLONG ms = GetTickCount64() - inicio;
  KillTimer(nullptr, temporizador);
  EXPECT_EQ(tics, 1);
  EXPECT_LT(ms, 20000u);
  EXPECT_EQ(r.iVal, 1);  // routes were found before the stop
  EXPECT_EQ(Elemento<int16_t>(cami.mat, 2, 0), 1);
  VARIANT fin;
  VariantInit(&fin);
  DISPPARAMS nada{nullptr, nullptr, 0, 0};
  ASSERT_EQ(obj->Invoke(kFinal, IID_NULL, 0x409, DISPATCH_PROPERTYGET, &nada, &fin, nullptr, nullptr), S_OK);
  EXPECT_EQ(fin.boolVal, VARIANT_TRUE);
}

// ---- The vtable side of the dual interface, as an early-bound host calls it ----------------------

// The entry of a member in the interface's vtable, found as a compiler that reads the type library
// finds it: by the member's offset there, not by any declaration of the server's.
template <class F>
F Entrada(IUnknown* o, ITypeInfo* vtable, const wchar_t* nombre, INVOKEKIND tipo) {
  TYPEATTR* a = nullptr;
  vtable->GetTypeAttr(&a);
  const UINT n = a->cFuncs;
  vtable->ReleaseTypeAttr(a);
  for (UINT i = 0; i < n; ++i) {
    FUNCDESC* f = nullptr;
    vtable->GetFuncDesc(i, &f);
    BSTR nombreF = nullptr;
    vtable->GetDocumentation(f->memid, &nombreF, nullptr, nullptr, nullptr);
    const bool es = f->invkind == tipo && std::wstring(nombreF) == nombre;
    const SHORT desplazamiento = f->oVft;
    SysFreeString(nombreF);
    vtable->ReleaseFuncDesc(f);
    if (es) return reinterpret_cast<F>((*reinterpret_cast<void***>(o))[desplazamiento / sizeof(void*)]);
  }
  return nullptr;
}

class Temprano : public Anfitrion {
 protected:
  void SetUp() override {
    Anfitrion::SetUp();
    ASSERT_EQ(obj->QueryInterface(kIidVelmor, reinterpret_cast<void**>(&velmor)), S_OK);
    ITypeInfo* disp = nullptr;
    ASSERT_EQ(obj->GetTypeInfo(0, 0x409, &disp), S_OK);
    HREFTYPE ref = 0;
    ASSERT_EQ(disp->GetRefTypeOfImplType(-1, &ref), S_OK);
    ASSERT_EQ(disp->GetRefTypeInfo(ref, &vtable), S_OK);
    disp->Release();
  }
  void TearDown() override {
    if (vtable) vtable->Release();
    if (velmor) velmor->Release();
    Anfitrion::TearDown();
  }
  template <class F>
  F Entrada(const wchar_t* nombre, INVOKEKIND tipo = INVOKE_FUNC) {
    return ::Entrada<F>(velmor, vtable, nombre, tipo);
  }
  // The thread's error information, as the host reads it after a failed entry.
  std::wstring Error(GUID* origen) {
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK) return L"(none)";
    BSTR d = nullptr;
    info->GetDescription(&d);
    info->GetGUID(origen);
    std::wstring r = d ? d : L"";
    SysFreeString(d);
    info->Release();
    return r;
  }

  IUnknown* velmor = nullptr;
  ITypeInfo* vtable = nullptr;
};

using FnRecta = HRESULT(STDMETHODCALLTYPE*)(IUnknown*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*,
                                            VARIANT*, VARIANT*, VARIANT*, VARIANT*, double*);
using FnBooleano = HRESULT(STDMETHODCALLTYPE*)(IUnknown*, VARIANT_BOOL*);
using FnCorto = HRESULT(STDMETHODCALLTYPE*)(IUnknown*, short*);
using FnVariante = HRESULT(STDMETHODCALLTYPE*)(IUnknown*, VARIANT*);
using FnBacktracking = HRESULT(STDMETHODCALLTYPE*)(IUnknown*, VARIANT*, VARIANT*, Matriu*, Matriu*, Matriu*,
                                                   Matriu*, VARIANT*, VARIANT*, LONG*, LONG*, short*);

TEST_F(Temprano, TheInterfaceIsTheSameObjectAsItsDispatch) {
  IUnknown *a = nullptr, *b = nullptr;
  ASSERT_EQ(obj->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a)), S_OK);
  ASSERT_EQ(velmor->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b)), S_OK);
  EXPECT_EQ(a, b);
  a->Release();
  b->Release();
  ISupportErrorInfo* soporte = nullptr;
  ASSERT_EQ(velmor->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&soporte)), S_OK);
  EXPECT_EQ(soporte->InterfaceSupportsErrorInfo(kIidVelmor), S_OK);
  EXPECT_EQ(soporte->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
  soporte->Release();
}

// Each worked case through the vtable answers as through Invoke, into a variant and into the
// caller's own boolean.
TEST_F(Temprano, RectaThroughTheVtableGivesWhatInvokeGives) {
  const auto recta = Entrada<FnRecta>(L"Recta");
  ASSERT_NE(recta, nullptr);
  for (const auto& c : kCasosRecta) {
    SCOPED_TRACE(testing::Message() << "black at " << c.negroX << ", " << c.negroY);
    Cargar(MapaBlanco("temprano.bmp", c.ancho, c.alto, {{c.negroX, c.negroY}}));
    VARIANT porInvoke;
    VariantInit(&porInvoke);
    ASSERT_EQ(Recta(Numero(c.ax), Numero(c.ay), Numero(c.bx), Numero(c.by), c.radi, &porInvoke), S_OK);
    VARIANT ax = Numero(c.ax), ay = Numero(c.ay), bx = Numero(c.bx), by = Numero(c.by), radi = Numero(c.radi);
    VARIANT talla, replan = Numero(0), i = Numero(0), j = Numero(0);
    VariantInit(&talla);
    double escala = 1;
    ASSERT_EQ(recta(velmor, &ax, &ay, &bx, &by, &radi, &talla, &replan, &i, &j, &escala), S_OK);
    EXPECT_EQ(talla.vt, porInvoke.vt);
    EXPECT_EQ(talla.boolVal, porInvoke.boolVal);
    EXPECT_EQ(talla.vt == VT_BOOL && talla.boolVal == VARIANT_TRUE, c.bloqueado);
    VARIANT_BOOL propio = VARIANT_FALSE;
    VARIANT referido = RefBool(&propio);
    ASSERT_EQ(recta(velmor, &ax, &ay, &bx, &by, &radi, &referido, &replan, &i, &j, &escala), S_OK);
    EXPECT_EQ(propio, c.bloqueado ? VARIANT_TRUE : VARIANT_FALSE);
  }
  ASSERT_EQ(Invocar(kDesalocatar, {}), S_OK);
}

// A fault is the entry's error code, with the text in the error information the interface says
// it gives; the next fault replaces it.
TEST_F(Temprano, AFaultIsItsErrorCodeWithTheTextInTheErrorInformation) {
  const auto recta = Entrada<FnRecta>(L"Recta");
  ASSERT_NE(recta, nullptr);
  Cargar(MapaBlanco("temprano13.bmp", 20, 20, {{2, 1}}));
  VARIANT ax = Numero(0), ay = Numero(0), bx, by = Numero(1), radi = Numero(0.4), talla;
  VARIANT replan = Numero(0), i = Numero(0), j = Numero(0);
  VariantInit(&talla);
  VariantInit(&bx);
  bx.vt = VT_BSTR;
  bx.bstrVal = SysAllocString(L"tres");
  double escala = 1;
  SetErrorInfo(0, nullptr);
  EXPECT_EQ(recta(velmor, &ax, &ay, &bx, &by, &radi, &talla, &replan, &i, &j, &escala),
            static_cast<HRESULT>(0x800A000D));
  GUID origen{};
  EXPECT_EQ(Error(&origen), L"Type mismatch");
  EXPECT_TRUE(IsEqualGUID(origen, kIidVelmor));
  EXPECT_EQ(talla.vt, VT_EMPTY);  // nothing was written before the fault
  // A matrix too small: fault 9, with what the method wrote before it kept.
  MatriuPropia cami, arbre, distan, nod;
  Dimensionar(cami, 2, 6);
  VARIANT gx = Numero(2), sx = Numero(1), minlong, limCam = Numero(2);
  VariantInit(&minlong);
  LONG limIter = 100, limTemp = 0;
  short r = -1;
  const auto backtracking = Entrada<FnBacktracking>(L"backtracking");
  ASSERT_NE(backtracking, nullptr);
  EXPECT_EQ(
      backtracking(velmor, &gx, &sx, &cami, &arbre, &distan, &nod, &minlong, &limCam, &limIter, &limTemp, &r),
      static_cast<HRESULT>(0x800A0009));
  EXPECT_EQ(Error(&origen), L"Subscript out of range");
  EXPECT_EQ(r, -1);
  SysFreeString(bx.bstrVal);
  ASSERT_EQ(Invocar(kDesalocatar, {}), S_OK);
}

TEST_F(Temprano, BacktrackingThroughTheVtableGivesItsResultAndWritesTheRecords) {
  Grafo g;
  EjemploTrabajado(g);
  MatriuPropia cami;
  Dimensionar(cami, 2, 6);
  VARIANT gx = Numero(2), sx = Numero(1), minlong, limCam = Numero(2);
  VariantInit(&minlong);
  LONG limIter = 1000000, limTemp = 0;
  short r = 0;
  const auto backtracking = Entrada<FnBacktracking>(L"backtracking");
  ASSERT_NE(backtracking, nullptr);
  ASSERT_EQ(backtracking(velmor, &gx, &sx, &cami, &g.arbre, &g.distan, &g.Nod, &minlong, &limCam, &limIter,
                         &limTemp, &r),
            S_OK);
  EXPECT_EQ(r, 1);
  std::vector<int16_t> fila;
  for (LONG j = 0; j <= 6; ++j) fila.push_back(Elemento<int16_t>(cami.mat, 2, j));
  EXPECT_EQ(fila, (std::vector<int16_t>{1, 3, 2, 0, 0, 0, 0}));
  EXPECT_EQ(cami.n2, 3);
  EXPECT_EQ(minlong.vt, VT_R4);
  EXPECT_EQ(minlong.fltVal, 25.0f);
}

// Properties put through the vtable read back through Invoke, and the other way round.
TEST_F(Temprano, PropertiesThroughTheVtableAreThoseOfInvoke) {
  const auto ponerFinal = Entrada<FnBooleano>(L"final", INVOKE_PROPERTYPUT);
  const auto leerFinal = Entrada<FnBooleano>(L"final", INVOKE_PROPERTYGET);
  const auto ponerP2y = Entrada<FnCorto>(L"P2y", INVOKE_PROPERTYPUT);
  const auto leerP2y = Entrada<FnCorto>(L"P2y", INVOKE_PROPERTYGET);
  const auto ponerP1x = Entrada<FnVariante>(L"P1x", INVOKE_PROPERTYPUT);
  const auto leerP1x = Entrada<FnVariante>(L"P1x", INVOKE_PROPERTYGET);
  ASSERT_TRUE(ponerFinal && leerFinal && ponerP2y && leerP2y && ponerP1x && leerP1x);
  auto leerPorInvoke = [&](DISPID id) {
    VARIANT v;
    VariantInit(&v);
    DISPPARAMS nada{nullptr, nullptr, 0, 0};
    EXPECT_EQ(obj->Invoke(id, IID_NULL, 0x409, DISPATCH_PROPERTYGET, &nada, &v, nullptr, nullptr), S_OK);
    return v;
  };
  for (VARIANT_BOOL valor : {VARIANT_TRUE, VARIANT_FALSE}) {
    ASSERT_EQ(ponerFinal(velmor, &valor), S_OK);
    EXPECT_EQ(leerPorInvoke(kFinal).boolVal, valor);
    VARIANT_BOOL leido = 7;
    ASSERT_EQ(leerFinal(velmor, &leido), S_OK);
    EXPECT_EQ(leido, valor);
  }
  short p2y = -321, leido = 0;
  ASSERT_EQ(ponerP2y(velmor, &p2y), S_OK);
  EXPECT_EQ(leerPorInvoke(0x40030003).iVal, -321);
  ASSERT_EQ(leerP2y(velmor, &leido), S_OK);
  EXPECT_EQ(leido, -321);
  VARIANT texto;
  VariantInit(&texto);
  texto.vt = VT_BSTR;
  texto.bstrVal = SysAllocString(L"doce");
  ASSERT_EQ(ponerP1x(velmor, &texto), S_OK);
  VARIANT p1x = leerPorInvoke(0x40030000);
  EXPECT_EQ(p1x.vt, VT_BSTR);
  EXPECT_STREQ(p1x.bstrVal, L"doce");
  VariantClear(&p1x);
  ASSERT_EQ(leerP1x(velmor, &p1x), S_OK);
  EXPECT_STREQ(p1x.bstrVal, L"doce");
  VariantClear(&p1x);
  VariantClear(&texto);
  EXPECT_EQ(leerP2y(velmor, nullptr), E_POINTER);
}

}  // namespace
