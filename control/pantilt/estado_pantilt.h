// Pan-tilt unit: the relay link, the speed mode and the command block.
#pragma once

namespace rovimo {

struct EstadoPanTilt {};

}  // namespace rovimo
