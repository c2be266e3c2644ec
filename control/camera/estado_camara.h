// Camera: the ids the functions make belong to the host, which keeps them and passes them back;
// the one the library also keeps is the camera system, so that a reconnect reuses it instead of
// making a new one each time. A recording reads the map view's visible buffer and starts its
// numbering afresh each time, so that a deleted file's number is taken again.
#pragma once

#include <cstdint>

namespace rovimo {

struct EstadoCamara {
  // The camera system ConectarCamaraMIL made, 0 while there is none: set by the first connect,
  // cleared by CerrarSystemaMIL. Host's thread only.
  int32_t SistemaCamara = 0;
};

}  // namespace rovimo
