// Where the host finds what it brings along: the bundled maps and the relay program. An installed
// host finds them in its prefix, at the same place relative to its own folder whatever the prefix
// (bin/relevo_pantilt beside it, share/trazea/maps/); a host run from the build tree, where those
// places hold nothing, falls back on the tree's own.
#pragma once

#include <string>

namespace anfitrion {

std::string MapaIncluido();    // the office map's description file
std::string RelevoIncluido();  // the pan-tilt relay program

// The running program's file, empty when the platform does not tell (instalacion_posix.cpp,
// instalacion_win32.cpp).
std::string ProgramaEnMarcha();

}  // namespace anfitrion
