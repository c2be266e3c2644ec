// The one conversion from double to int of the whole library (robot commands, behaviour
// parameters, map pixels): truncation toward zero, and a value that is no number or does not fit
// becomes INT32_MIN instead of undefined behaviour.
#pragma once

#include <cstdint>
#include <limits>

namespace rovimo {

constexpr int32_t kEnteroFuera = std::numeric_limits<int32_t>::min();

constexpr int32_t Entero(double v) noexcept {
  // Written so that NaN fails the test; the bounds are exact in a double.
  if (!(v > -2147483649.0 && v < 2147483648.0)) return kEnteroFuera;
  return static_cast<int32_t>(v);
}

// Negation that wraps INT32_MIN to itself, as the two's complement machine does.
constexpr int32_t Negado(int32_t v) noexcept {
  return static_cast<int32_t>(0u - static_cast<uint32_t>(v));
}

}  // namespace rovimo
