#include "host/ventanas.h"

namespace anfitrion {

namespace {

class SinVentanas : public Ventanas {
 public:
  void* Abrir(const std::string&, int, int) override { return nullptr; }
  bool Bombear() override { return true; }
};

}  // namespace

std::unique_ptr<Ventanas> CrearVentanas() {
  return std::make_unique<SinVentanas>();
}

}  // namespace anfitrion
