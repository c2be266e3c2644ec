// Camera: the functions keep nothing between calls. The ids they make belong to the host, which
// passes them back; a recording reads the map view's visible buffer and starts its numbering
// afresh each time, so that a deleted file's number is taken again.
#pragma once

namespace rovimo {

struct EstadoCamara {};

}  // namespace rovimo
