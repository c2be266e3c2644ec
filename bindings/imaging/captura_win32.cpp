// Cameras on Windows: this build has no capture driver, so every digitizer takes synthetic frames.
#include "bindings/imaging/captura.h"

namespace imaging::interno {

std::shared_ptr<Captura> CapturaV4l2(const std::string& dispositivo, std::string* por_que) {
  if (por_que != nullptr) *por_que = dispositivo + ": this build captures from no camera device";
  return nullptr;
}

std::shared_ptr<Captura> PrimeraCamara() {
  return nullptr;
}

}  // namespace imaging::interno
