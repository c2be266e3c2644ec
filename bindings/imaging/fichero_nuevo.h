// Files created only where nothing exists under their name, behind the platform seam.
#pragma once

#include <string>

#include <imaging/imaging.h>

namespace imaging::interno {

// Creates the file exclusively and writes `datos`: Ocupado when anything exists under the name
// (a dangling link included); Fallido when it cannot be created or written, a half-written file
// removed again.
Exportado CrearNuevo(const std::string& fichero, const std::string& datos);

}  // namespace imaging::interno
