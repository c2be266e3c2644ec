// The debugger output: one line per message (stderr on Linux).
#pragma once

#include <string_view>

namespace rovimo {

void Depurar(std::string_view linea) noexcept;

}  // namespace rovimo
