// Files written behind the platform seam: created only where nothing exists under their name, or
// replaced whole.
#pragma once

#include <string>

#include <imaging/imaging.h>

namespace imaging::interno {

// Creates the file exclusively and writes `datos`: Ocupado when anything exists under the name
// (a dangling link included); Fallido when it cannot be created or written, a half-written file
// removed again.
Exportado CrearNuevo(const std::string& fichero, const std::string& datos);

// Writes `datos` under a temporary name in the file's folder and renames it onto the file only
// once all of it is written, so that the name holds either the earlier file or the whole new one
// (a full disk or a size limit leaves the earlier file). A link is followed to the file it names;
// a name that holds anything but a regular file (a pipe, a device, a folder) is refused, so that
// nothing waits on a reader or replaces a device. False with the reason.
bool ReemplazarFichero(const std::string& fichero, const std::string& datos, std::string* error);

}  // namespace imaging::interno
