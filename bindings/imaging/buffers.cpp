// The registry of identifiers, application and system objects, and the buffers.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <unordered_map>

#include "bindings/imaging/registro.h"
#include <imaging/imaging.h>

namespace imaging::interno {

namespace {

struct Registro {
  std::mutex cerrojo;
  std::unordered_map<MIL_ID, Objeto> objetos;
  int64_t siguiente = 1;  // ids are handed out once and never again
  // The storage of the last buffers freed that nothing else shared (LiberarBuffer), for the next
  // allocations of the same size (MbufAllocColor): a map reloaded at every call then costs a
  // clear, not fresh pages. Two are kept, the map and the work buffer.
  std::array<BytesPixeles, 2> reciclados;  // [1] the latest
  // The last object found (Hallar), so that the segment test's lookups of one map, several a
  // test, skip the hashing; forgotten whenever an object goes. Objects never move while they stay.
  MIL_ID ultimoId = M_NULL;
  Objeto* ultimo = nullptr;
};

Registro& R() {
  static Registro* r = new Registro;  // never destroyed: callers may still free at process exit
  return *r;
}

// The object of that id, or nullptr. The lock is held.
Objeto* Hallar(MIL_ID id) {
  Registro& r = R();
  if (id == r.ultimoId && r.ultimo != nullptr) return r.ultimo;
  const auto it = r.objetos.find(id);
  if (it == r.objetos.end()) return nullptr;
  r.ultimoId = id;
  r.ultimo = &it->second;
  return r.ultimo;
}

void Quitar(MIL_ID id) {
  Registro& r = R();
  r.ultimoId = M_NULL;
  r.ultimo = nullptr;
  r.objetos.erase(id);
}

// Larger buffers than this are refused rather than attempted.
constexpr int64_t kLadoMaximo = 65536;
constexpr int64_t kBytesMaximos = int64_t{1} << 31;

const char* NombreTipo(Tipo t) {
  switch (t) {
    case Tipo::Aplicacion:
      return "application";
    case Tipo::Sistema:
      return "system";
    case Tipo::Pantalla:
      return "display";
    case Tipo::Buffer:
      return "buffer";
    case Tipo::Grafico:
      return "graphics context";
    case Tipo::Resultado:
      return "result";
    case Tipo::Digitalizador:
      return "digitizer";
  }
  return "object";
}

// Frees a buffer and, first, its children. The lock is held.
void LiberarBuffer(MIL_ID id) {
  auto& objetos = R().objetos;
  auto it = objetos.find(id);
  if (it == objetos.end()) return;
  const std::vector<MIL_ID> hijos = it->second.hijos;
  for (MIL_ID h : hijos) LiberarBuffer(h);
  it = objetos.find(id);
  const MIL_ID padre = it->second.padre;
  std::shared_ptr<Pixeles>& pixeles = it->second.pixeles;
  if (padre == M_NULL && pixeles && pixeles.use_count() == 1 && !pixeles->datos.empty()) {
    auto& reciclados = R().reciclados;
    reciclados[0] = std::move(reciclados[1]);
    reciclados[1].swap(pixeles->datos);
  }
  Quitar(id);
  if (padre != M_NULL) {
    auto p = objetos.find(padre);
    if (p != objetos.end()) std::erase(p->second.hijos, id);
  }
}

MIL_ID Devolver(MIL_ID id, MIL_ID* salida) {
  if (salida != nullptr) *salida = id;
  return id;
}

}  // namespace

MIL_ID AsignarBuffer(MIL_ID sys, MIL_INT bandas, MIL_INT ancho, MIL_INT alto, MIL_INT bits, int32_t gris) {
  constexpr const char* kOp = "MbufAllocColor";
  if (!SistemaValido(sys, kOp)) return M_NULL;
  if (bandas != 3 || bits != 8) {
    Avisar(kOp, "only 3 bands of 8 bits are supported (asked " + std::to_string(bandas) + " x " +
                    std::to_string(bits) + ")");
    return M_NULL;
  }
  if (!imaging::CabeEnBuffer(ancho, alto)) {
    Avisar(kOp, "size " + std::to_string(ancho) + " x " + std::to_string(alto) + " refused");
    return M_NULL;
  }
  Objeto o;
  o.tipo = Tipo::Buffer;
  try {
    o.pixeles = std::make_shared<Pixeles>();
    o.pixeles->ancho = ancho;
    o.pixeles->alto = alto;
    const size_t bytes = static_cast<size_t>(ancho) * static_cast<size_t>(alto) * 3;
    auto& reciclados = R().reciclados;
    const auto mismo = std::find_if(reciclados.begin(), reciclados.end(),
                                    [&](const BytesPixeles& d) { return d.size() == bytes; });
    if (bytes > 0 && mismo != reciclados.end()) {
      o.pixeles->datos.swap(*mismo);
    } else {
      // Room only (in large pages where there are some): no byte is touched until the clear or
      // the load writes it.
      o.pixeles->datos.resize(bytes);
    }
    o.pixeles->pendiente = gris >= 0 ? static_cast<int16_t>(gris) : int16_t{-1};
  } catch (const std::bad_alloc&) {
    Avisar(kOp, "out of memory");
    return M_NULL;
  }
  o.ancho = ancho;
  o.alto = alto;
  return Registrar(std::move(o), kOp);
}

std::mutex& Cerrojo() {
  return R().cerrojo;
}

void Avisar(const char* operacion, const std::string& texto) {
  const std::string linea = std::string("imaging: ") + operacion + ": " + texto + "\n";
  std::fputs(linea.c_str(), stderr);
}

MIL_ID Registrar(Objeto objeto, const char* operacion) {
  Registro& r = R();
  if (r.siguiente == M_DEFAULT) ++r.siguiente;
  if (r.siguiente > INT32_MAX) {
    Avisar(operacion, "no identifiers left");
    return M_NULL;
  }
  const MIL_ID id = static_cast<MIL_ID>(r.siguiente++);
  r.objetos.emplace(id, std::move(objeto));
  return id;
}

Objeto* Buscar(MIL_ID id, Tipo tipo, const char* operacion) {
  Objeto* o = Hallar(id);
  if (o == nullptr || o->tipo != tipo) {
    Avisar(operacion, "id " + std::to_string(id) + " names no " + NombreTipo(tipo));
    return nullptr;
  }
  return o;
}

const Objeto* Encontrar(MIL_ID id, Tipo tipo) {
  const Objeto* o = Hallar(id);
  return o == nullptr || o->tipo != tipo ? nullptr : o;
}

void Borrar(MIL_ID id) {
  Quitar(id);
}

bool SistemaValido(MIL_ID sys, const char* operacion) {
  return sys == M_DEFAULT || Buscar(sys, Tipo::Sistema, operacion) != nullptr;
}

Vista VistaDeObjeto(const Objeto& buf) {
  Pixeles& p = *buf.pixeles;
  if (p.pendiente >= 0) {
    std::memset(p.datos.data(), p.pendiente, p.datos.size());
    p.pendiente = -1;
  }
  Vista v;
  v.ancho = buf.ancho;
  v.alto = buf.alto;
  v.paso = buf.pixeles->ancho;
  const size_t plano = static_cast<size_t>(buf.pixeles->ancho) * static_cast<size_t>(buf.pixeles->alto);
  const size_t origen =
      static_cast<size_t>(buf.y0) * static_cast<size_t>(v.paso) + static_cast<size_t>(buf.x0);
  for (size_t b = 0; b < 3; ++b) v.banda[b] = buf.pixeles->datos.data() + b * plano + origen;
  return v;
}

bool Solapan(const Objeto& a, const Objeto& b) {
  return a.pixeles == b.pixeles;
}

Imagen ImagenDeVista(const Vista& v) {
  Imagen img;
  img.ancho = v.ancho;
  img.alto = v.alto;
  img.rgb.resize(static_cast<size_t>(v.ancho) * static_cast<size_t>(v.alto) * 3);
  size_t i = 0;
  for (int32_t y = 0; y < v.alto; ++y) {
    const size_t fila = static_cast<size_t>(y) * static_cast<size_t>(v.paso);
    for (int32_t x = 0; x < v.ancho; ++x)
      for (int b = 0; b < 3; ++b) img.rgb[i++] = static_cast<char>(v.banda[b][fila + static_cast<size_t>(x)]);
  }
  return img;
}

void VolcarImagen(const Imagen& img, const Vista& v) {
  const int32_t ancho = std::min(img.ancho, v.ancho), alto = std::min(img.alto, v.alto);
  for (int32_t y = 0; y < alto; ++y) {
    const size_t fila = static_cast<size_t>(y) * static_cast<size_t>(v.paso);
    const auto* __restrict__ origen = reinterpret_cast<const uint8_t*>(img.rgb.data()) +
                                      static_cast<size_t>(y) * static_cast<size_t>(img.ancho) * 3;
    uint8_t* __restrict__ r = v.banda[0] + fila;
    uint8_t* __restrict__ g = v.banda[1] + fila;
    uint8_t* __restrict__ b = v.banda[2] + fila;
    for (int32_t x = 0; x < ancho; ++x) {
      const size_t i = static_cast<size_t>(x);
      r[i] = origen[3 * i];
      g[i] = origen[3 * i + 1];
      b[i] = origen[3 * i + 2];
    }
  }
}

}  // namespace imaging::interno

using namespace imaging::interno;
using imaging::Imagen;
using imaging::Vista;

// ---- Application and system ---------------------------------------------------------------------

MIL_ID MappAlloc(MIL_INT /*modo*/, MIL_ID* app) {
  std::lock_guard<std::mutex> l(Cerrojo());
  Objeto o;
  o.tipo = Tipo::Aplicacion;
  return Devolver(Registrar(std::move(o), "MappAlloc"), app);
}

void MappFree(MIL_ID app) {
  std::lock_guard<std::mutex> l(Cerrojo());
  if (Buscar(app, Tipo::Aplicacion, "MappFree") != nullptr) Borrar(app);
}

// Any driver name is accepted; the frame-grabber driver's systems also take digitizers.
MIL_ID MsysAlloc(const char* driver, MIL_INT /*numero*/, MIL_INT /*flags*/, MIL_ID* sys) {
  std::lock_guard<std::mutex> l(Cerrojo());
  Objeto o;
  o.tipo = Tipo::Sistema;
  o.captura = driver != nullptr && std::strcmp(driver, M_SISTEMA_CAPTURA) == 0;
  return Devolver(Registrar(std::move(o), "MsysAlloc"), sys);
}

// Buffers allocated on a system outlive it; their owners free them.
void MsysFree(MIL_ID sys) {
  std::lock_guard<std::mutex> l(Cerrojo());
  if (Buscar(sys, Tipo::Sistema, "MsysFree") != nullptr) Borrar(sys);
}

// ---- Buffers ---------------------------------------------------------------------------------------

MIL_ID MbufAllocColor(MIL_ID sys, MIL_INT bandas, MIL_INT ancho, MIL_INT alto, MIL_INT bits,
                      MIL_INT /*atributo*/, MIL_ID* buf) {
  std::lock_guard<std::mutex> l(Cerrojo());
  return Devolver(AsignarBuffer(sys, bandas, ancho, alto, bits, 0), buf);
}

MIL_ID imaging::AsignarColorGris(MIL_ID sys, MIL_INT ancho, MIL_INT alto, MIL_INT /*atributo*/, uint8_t gris,
                                 MIL_ID* buf) {
  Escritura l;
  const MIL_ID id = AsignarBuffer(sys, 3, ancho, alto, 8, gris);
  if (id != M_NULL) Escrito(*Encontrar(id, Tipo::Buffer));  // counted as the clear it stands for
  return Devolver(id, buf);
}

MIL_ID MbufChild2d(MIL_ID padre, MIL_INT x, MIL_INT y, MIL_INT ancho, MIL_INT alto, MIL_ID* hijo) {
  constexpr const char* kOp = "MbufChild2d";
  std::lock_guard<std::mutex> l(Cerrojo());
  Objeto* p = Buscar(padre, Tipo::Buffer, kOp);
  if (p == nullptr) return Devolver(M_NULL, hijo);
  // The region clipped to the parent, in 64 bits so that no sum overflows.
  const int64_t x1 = std::max<int64_t>(x, 0), y1 = std::max<int64_t>(y, 0);
  const int64_t x2 = std::min<int64_t>(int64_t{x} + ancho, p->ancho);
  const int64_t y2 = std::min<int64_t>(int64_t{y} + alto, p->alto);
  if (x2 <= x1 || y2 <= y1) {
    Avisar(kOp, "region lies outside buffer " + std::to_string(padre));
    return Devolver(M_NULL, hijo);
  }
  Objeto o;
  o.tipo = Tipo::Buffer;
  o.pixeles = p->pixeles;
  o.x0 = p->x0 + static_cast<int32_t>(x1);
  o.y0 = p->y0 + static_cast<int32_t>(y1);
  o.ancho = static_cast<int32_t>(x2 - x1);
  o.alto = static_cast<int32_t>(y2 - y1);
  o.padre = padre;
  const MIL_ID id = Registrar(std::move(o), kOp);
  if (id != M_NULL) p->hijos.push_back(id);  // p stays valid: the map's nodes do not move
  return Devolver(id, hijo);
}

void MbufFree(MIL_ID buf) {
  std::lock_guard<std::mutex> l(Cerrojo());
  if (Buscar(buf, Tipo::Buffer, "MbufFree") != nullptr) LiberarBuffer(buf);
}

void MbufClear(MIL_ID buf, double color) {
  Escritura l;
  const Objeto* o = Buscar(buf, Tipo::Buffer, "MbufClear");
  if (o == nullptr) return;
  Escrito(*o);
  const Vista v = VistaDeObjeto(*o);
  const Color c = ColorDe(color);
  for (int b = 0; b < 3; ++b)
    for (int32_t y = 0; y < v.alto; ++y)
      std::memset(v.banda[b] + static_cast<size_t>(y) * static_cast<size_t>(v.paso), c.banda[b],
                  static_cast<size_t>(v.ancho));
}

void MbufCopy(MIL_ID origen, MIL_ID destino) {
  constexpr const char* kOp = "MbufCopy";
  Escritura l;
  const Objeto* o = Buscar(origen, Tipo::Buffer, kOp);
  const Objeto* d = Buscar(destino, Tipo::Buffer, kOp);
  if (o == nullptr || d == nullptr) return;
  Escrito(*d);
  const Vista vo = VistaDeObjeto(*o), vd = VistaDeObjeto(*d);
  if (Solapan(*o, *d)) {
    const Imagen img = ImagenDeVista(vo);  // through a copy: the two are regions of one parent
    VolcarImagen(img, vd);
    return;
  }
  // Separate pixels: row by row, plane by plane (a map view redraws by two such copies).
  const size_t ancho = static_cast<size_t>(std::min(vo.ancho, vd.ancho));
  const int32_t alto = std::min(vo.alto, vd.alto);
  for (int b = 0; b < 3; ++b)
    for (int32_t y = 0; y < alto; ++y)
      std::memcpy(vd.banda[b] + static_cast<size_t>(y) * static_cast<size_t>(vd.paso),
                  vo.banda[b] + static_cast<size_t>(y) * static_cast<size_t>(vo.paso), ancho);
}

MIL_INT MbufInquire(MIL_ID buf, MIL_INT que, MIL_INT* valor) {
  constexpr const char* kOp = "MbufInquire";
  std::lock_guard<std::mutex> l(Cerrojo());
  const Objeto* o = Buscar(buf, Tipo::Buffer, kOp);
  if (o == nullptr) return 0;
  MIL_INT v = 0;
  switch (que) {
    case M_SIZE_X:
      v = o->ancho;
      break;
    case M_SIZE_Y:
      v = o->alto;
      break;
    case M_SIZE_BAND:
      v = 3;
      break;
    default:
      Avisar(kOp, "unknown inquiry " + std::to_string(que));
      return 0;
  }
  if (valor != nullptr) *valor = v;
  return v;
}

void MbufGetPixel(MIL_ID buf, MIL_INT x, MIL_INT y, uint8_t rgb[3]) {
  if (rgb == nullptr) {
    Avisar("MbufGetPixel", "no destination for the pixel");
    return;
  }
  std::lock_guard<std::mutex> l(Cerrojo());
  const Objeto* o = Buscar(buf, Tipo::Buffer, "MbufGetPixel");
  if (o == nullptr || x < 0 || y < 0 || x >= o->ancho || y >= o->alto) return;
  const Vista v = VistaDeObjeto(*o);
  const size_t i = static_cast<size_t>(y) * static_cast<size_t>(v.paso) + static_cast<size_t>(x);
  for (int b = 0; b < 3; ++b) rgb[b] = v.banda[b][i];
}

void MbufPutPixel(MIL_ID buf, MIL_INT x, MIL_INT y, const uint8_t rgb[3]) {
  if (rgb == nullptr) {
    Avisar("MbufPutPixel", "no pixel to write");
    return;
  }
  Escritura l;
  const Objeto* o = Buscar(buf, Tipo::Buffer, "MbufPutPixel");
  if (o == nullptr || x < 0 || y < 0 || x >= o->ancho || y >= o->alto) return;
  Escrito(*o);
  const Vista v = VistaDeObjeto(*o);
  const size_t i = static_cast<size_t>(y) * static_cast<size_t>(v.paso) + static_cast<size_t>(x);
  for (int b = 0; b < 3; ++b) v.banda[b][i] = rgb[b];
}

namespace imaging {

bool VistaDe(MIL_ID buf, Vista* vista) {
  std::lock_guard<std::mutex> l(Cerrojo());
  const Objeto* o = Buscar(buf, Tipo::Buffer, "VistaDe");
  if (o == nullptr) return false;
  if (vista != nullptr) *vista = VistaDeObjeto(*o);
  return true;
}

uint64_t Generacion(MIL_ID buf) {
  std::lock_guard<std::mutex> l(Cerrojo());
  const Objeto* o = Encontrar(buf, Tipo::Buffer);
  return o == nullptr ? 0 : o->pixeles->generacion;
}

bool CabeEnBuffer(int64_t ancho, int64_t alto) {
  return ancho > 0 && alto > 0 && ancho <= kLadoMaximo && alto <= kLadoMaximo &&
         ancho * alto * 3 <= kBytesMaximos;
}

bool EsSistema(MIL_ID sys) {
  if (sys == M_DEFAULT) return true;
  std::lock_guard<std::mutex> l(Cerrojo());
  return Encontrar(sys, Tipo::Sistema) != nullptr;
}

int32_t ObjetosVivos() {
  std::lock_guard<std::mutex> l(Cerrojo());
  return static_cast<int32_t>(R().objetos.size());
}

}  // namespace imaging
