// PaginasGrandes on POSIX: madvise over the whole pages of the store, where the system
// knows the advice; nothing where it does not. Pixel stores of a large page or more start on a
// large page's boundary and end on one. PoblarPaginas: madvise's populate-for-writing, where the
// kernel has it.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <new>

#include "bindings/imaging/registro.h"
#include <imaging/imaging.h>

namespace imaging {

namespace {

constexpr size_t kPaginaGrande = size_t{2} << 20;

// madvise over the whole small pages of [inicio, inicio + bytes), which it needs page-aligned.
[[maybe_unused]] void Aconsejar(void* inicio, size_t bytes, int consejo) {
  static const uintptr_t pagina = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  const uintptr_t a = (reinterpret_cast<uintptr_t>(inicio) + pagina - 1) & ~(pagina - 1);
  const uintptr_t b = (reinterpret_cast<uintptr_t>(inicio) + bytes) & ~(pagina - 1);
  if (b > a) ::madvise(reinterpret_cast<void*>(a), b - a, consejo);
}

}  // namespace

void* interno::PedirAlmacen(size_t bytes) {
#ifdef MADV_HUGEPAGE
  if (bytes >= kPaginaGrande) {
    if (bytes > SIZE_MAX - kPaginaGrande) throw std::bad_alloc();
    const size_t entero = (bytes + kPaginaGrande - 1) & ~(kPaginaGrande - 1);
    void* p = ::operator new (entero, std::align_val_t{kPaginaGrande});
    PaginasGrandes(p, entero);
    return p;
  }
#endif
  return ::operator new(bytes);
}

void interno::SoltarAlmacen(void* p, size_t bytes) noexcept {
#ifdef MADV_HUGEPAGE
  if (bytes >= kPaginaGrande) {
    ::operator delete (p, std::align_val_t{kPaginaGrande});
    return;
  }
#endif
  (void)bytes;
  ::operator delete(p);
}

void PaginasGrandes(void* inicio, size_t bytes) {
#ifdef MADV_HUGEPAGE
  // Below a large page there is nothing to gain.
  if (bytes < kPaginaGrande) return;
  Aconsejar(inicio, bytes, MADV_HUGEPAGE);
#else
  (void)inicio;
  (void)bytes;
#endif
}

void PoblarPaginas(void* inicio, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  // Refused by kernels that do not know it: the pages then come one fault at a time, as before.
  Aconsejar(inicio, bytes, MADV_POPULATE_WRITE);
#else
  (void)inicio;
  (void)bytes;
#endif
}

}  // namespace imaging
