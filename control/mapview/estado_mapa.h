// Map view: the state it keeps between calls (map buffers, matrices, object table, zone, robot
// shapes, sonar echo store).
#pragma once

namespace rovimo {

struct EstadoMapa {};

}  // namespace rovimo
