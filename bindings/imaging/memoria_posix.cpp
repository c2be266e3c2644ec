// PaginasGrandes on POSIX: madvise over the whole pages of the store, where the system
// knows the advice; nothing where it does not.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include <imaging/imaging.h>

namespace imaging {

void PaginasGrandes(void* inicio, size_t bytes) {
#ifdef MADV_HUGEPAGE
  // Below a large page there is nothing to gain.
  constexpr size_t kMinimo = size_t{2} << 20;
  if (bytes < kMinimo) return;
  static const uintptr_t pagina = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  const uintptr_t a = (reinterpret_cast<uintptr_t>(inicio) + pagina - 1) & ~(pagina - 1);
  const uintptr_t b = (reinterpret_cast<uintptr_t>(inicio) + bytes) & ~(pagina - 1);
  if (b > a) ::madvise(reinterpret_cast<void*>(a), b - a, MADV_HUGEPAGE);
#else
  (void)inicio;
  (void)bytes;
#endif
}

}  // namespace imaging
