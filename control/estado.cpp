#include "control/estado.h"

namespace rovimo {

constinit Estado estado{};

}  // namespace rovimo
