// Camera: the state it keeps between calls (recording numbers).
#pragma once

namespace rovimo {

struct EstadoCamara {};

}  // namespace rovimo
