// Loopback addresses of a test's own. The pan-tilt relay listens on the fixed port 8000, so tests that
// run at once each take an address of 127.0.0.0/8 at random, and another one when it is taken.
#pragma once

#include <random>
#include <string>

namespace fixture {

inline std::string DireccionAlAzar() {
  static thread_local std::mt19937 azar{std::random_device{}()};
  std::uniform_int_distribution<int> parte(1, 254);
  return "127." + std::to_string(parte(azar)) + "." + std::to_string(parte(azar)) + "." +
         std::to_string(parte(azar));
}

}  // namespace fixture
