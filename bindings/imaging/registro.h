// Internals of the imaging layer: the registry of identifiers and the objects it holds, shared by
// the operation files. Every object lives in one map guarded by one mutex: the control library's
// threads may call in while the host's thread draws.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <imaging/imaging.h>

namespace imaging::interno {

enum class Tipo { Aplicacion, Sistema, Pantalla, Buffer, Grafico, Resultado, Digitalizador };

class Captura;  // a digitizer's frame source (captura.h)

// Storage for a pixel store (memoria_*.cpp). Where the system has large pages, a store of at
// least one is placed on their boundaries and rounded up to whole ones, all of them advised
// (PaginasGrandes), so that it is faulted in a few large pages: a store at any other address has
// a head and a tail in small pages, most of a 3 MB buffer. Elsewhere plain operator new.
void* PedirAlmacen(size_t bytes);
void SoltarAlmacen(void* p, size_t bytes) noexcept;

// Storage whose bytes are left as they come when it grows: what a buffer holds is written before
// anyone sees it (a clear waiting in `pendiente`, or the picture a load writes at once).
template <class T>
struct SinIniciar : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = SinIniciar<U>;
  };
  SinIniciar() = default;
  template <class U>
  SinIniciar(const SinIniciar<U>&) noexcept {}
  T* allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(PedirAlmacen(n * sizeof(T)));
  }
  void deallocate(T* p, size_t n) noexcept { SoltarAlmacen(p, n * sizeof(T)); }
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
};
using BytesPixeles = std::vector<uint8_t, SinIniciar<uint8_t>>;

// The pixels of a top-level buffer: three planes of ancho × alto bytes, one after the other.
struct Pixeles {
  int32_t ancho = 0, alto = 0;
  BytesPixeles datos;
  // A grey every byte is to have, not yet written (-1: none): a fresh buffer's clear is made when
  // its pixels are first looked at (VistaDeObjeto), so a buffer nobody looks at costs no pages.
  int16_t pendiente = -1;
  uint64_t generacion = 1;  // bumped by every write, whichever region (parent or child) it went through
};

struct Color {
  uint8_t banda[3] = {0, 0, 0};
  bool operator==(const Color&) const = default;
};

struct Objeto {
  Tipo tipo = Tipo::Aplicacion;
  // Buffer: the region (x0, y0, ancho, alto) of `pixeles`; a child names its parent.
  std::shared_ptr<Pixeles> pixeles;
  int32_t x0 = 0, y0 = 0, ancho = 0, alto = 0;
  MIL_ID padre = M_NULL;
  std::vector<MIL_ID> hijos;
  // Graphics context: current colour.
  Color color;
  // Result: the last extreme found (0 until one is).
  int32_t valor = 0;
  // Display: what the host selected (shown when the host gave a window, pantalla.cpp).
  MIL_ID seleccionado = M_NULL;
  void* ventana = nullptr;
  // System: made with the frame-grabber driver, so it takes digitizers.
  bool captura = false;
  // Digitizer: its frame source (shared so that a grab runs outside the registry's lock), and the
  // channel and reference the caller set.
  std::shared_ptr<Captura> fuente;
  MIL_INT canal = 0, referencia = 0;
  double nivel = 0.0;
};

// The registry's lock; every function below expects it held.
std::mutex& Cerrojo();

// One line on the standard error stream: "imaging: <operacion>: <texto>".
void Avisar(const char* operacion, const std::string& texto);

// A new identifier for `objeto` (M_NULL, with a message, once the 32-bit range is spent).
MIL_ID Registrar(Objeto objeto, const char* operacion);
// The object of that id and kind, or nullptr after a message naming the operation.
Objeto* Buscar(MIL_ID id, Tipo tipo, const char* operacion);
// The same without a message, for ids that may have gone since they were kept.
const Objeto* Encontrar(MIL_ID id, Tipo tipo);
// Removes a non-buffer object (buffers go through MbufFree, which takes their children).
void Borrar(MIL_ID id);
// A system id for an allocation: M_DEFAULT (the default system) or one of MsysAlloc.
bool SistemaValido(MIL_ID sys, const char* operacion);
// MbufAllocColor's allocation, its checks and messages included: M_NULL after a message. The
// pixels are the grey level `gris`, or with gris < 0 left as they come, for a caller that writes
// every one of them before anything reads them.
MIL_ID AsignarBuffer(MIL_ID sys, MIL_INT bandas, MIL_INT ancho, MIL_INT alto, MIL_INT bits, int32_t gris);

Vista VistaDeObjeto(const Objeto& buf);
// Displays that show a buffer in a host window (pantalla.cpp): how many there are, the pixels an
// operation wrote, and their repainting once it has written them.
extern int pantallasConVentana;
void AnotarEscrito(const Pixeles* pixeles);
void RepintarEscritos();

// Marks the buffer's pixels as written (for callers that cache what they read from them, and for
// the windows that show them).
inline void Escrito(const Objeto& buf) {
  ++buf.pixeles->generacion;
  if (pantallasConVentana > 0) AnotarEscrito(buf.pixeles.get());
}

// The lock of an operation that writes pixels: before it is released, the windows that show what
// the operation wrote are repainted. Nothing is spent while no window shows a buffer.
class Escritura {
 public:
  Escritura() : cerrojo_(Cerrojo()) {}
  ~Escritura() {
    if (pantallasConVentana > 0) RepintarEscritos();
  }
  Escritura(const Escritura&) = delete;
  Escritura& operator=(const Escritura&) = delete;

 private:
  std::lock_guard<std::mutex> cerrojo_;
};
// True when the two views share pixel storage (a child and its parent, or two children).
bool Solapan(const Objeto& a, const Objeto& b);

// Colour rule: below 256 a grey level for all bands, else packed 0x40BBGGRR (red lowest).
// Values are rounded half away from zero, beyond 32 bits taken as 0xFFFFFFFF; negative and
// not-a-number are black. Inline, and built in a register: the segment test sets a colour for
// every test it makes.
inline Color ColorDe(double valor) {
  uint32_t u = 0;
  if (valor >= 4294967295.0) {
    u = 0xFFFFFFFFu;
  } else if (valor > 0.0) {
    // Truncation and the fraction are exact below 2^32, so this is the rounding of std::round.
    const auto t = static_cast<uint32_t>(valor);
    u = t + (valor - static_cast<double>(t) >= 0.5 ? 1u : 0u);
  }
  const uint32_t rgb = u < 256 ? u * 0x010101u : u;
  Color c;
  c.banda[0] = static_cast<uint8_t>(rgb & 0xFF);
  c.banda[1] = static_cast<uint8_t>((rgb >> 8) & 0xFF);
  c.banda[2] = static_cast<uint8_t>((rgb >> 16) & 0xFF);
  return c;
}
// The current colour of a graphics context (M_DEFAULT or allocated); false after a message.
bool ColorDeContexto(MIL_ID ctx, const char* operacion, Color* color);

// Pixel data of a view as an RGB picture, and a picture into the common top-left region of a view.
Imagen ImagenDeVista(const Vista& v);
void VolcarImagen(const Imagen& img, const Vista& v);

}  // namespace imaging::interno
