// PaginasGrandes on Windows: large pages there are a privilege that a process must hold and ask
// for when it allocates, not a hint on memory it already has, so the stores stay as they are and
// are placed as any other.
#include <new>

#include "bindings/imaging/registro.h"
#include <imaging/imaging.h>

namespace imaging {

void PaginasGrandes(void* /*inicio*/, size_t /*bytes*/) {}

// The pages come as the store is written.
void PoblarPaginas(void* /*inicio*/, size_t /*bytes*/) {}

void* interno::PedirAlmacen(size_t bytes) {
  return ::operator new(bytes);
}

void interno::SoltarAlmacen(void* p, size_t /*bytes*/) noexcept {
  ::operator delete(p);
}

}  // namespace imaging
