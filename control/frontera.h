// The guard every exported function runs its body in: no exception crosses the C surface. A
// fault inside ends the call with one line on the debugger output, and a function with a result
// returns its zero value.
#pragma once

#include <exception>
#include <string>
#include <type_traits>

#include "control/depuracion.h"

namespace rovimo {

inline void AvisarFallo(const char* funcion, const char* que) noexcept {
  try {
    Depurar(std::string("Rovimo: ") + funcion + ": " + que);
  } catch (...) {
    Depurar("Rovimo: a call failed");
  }
}

template <class Cuerpo>
auto Frontera(const char* funcion, Cuerpo&& cuerpo) noexcept -> std::invoke_result_t<Cuerpo> {
  using Resultado = std::invoke_result_t<Cuerpo>;
  try {
    return cuerpo();
  } catch (const std::exception& e) {
    AvisarFallo(funcion, e.what());
  } catch (...) {
    AvisarFallo(funcion, "unknown fault");
  }
  if constexpr (!std::is_void_v<Resultado>) return Resultado{};
}

}  // namespace rovimo
