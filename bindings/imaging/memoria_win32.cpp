// PaginasGrandes on Windows: large pages there are a privilege that a process must hold and ask
// for when it allocates, not a hint on memory it already has, so the stores stay as they are.
#include <imaging/imaging.h>

namespace imaging {

void PaginasGrandes(void* /*inicio*/, size_t /*bytes*/) {}

}  // namespace imaging
