// The fuzz input read a byte at a time. Past its end every read gives 0, so whatever a target
// draws from it (counts, sizes, replies of a peer) always comes to an end.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

struct Bytes {
  const uint8_t* datos = nullptr;
  size_t n = 0, i = 0;
  bool Queda() const { return i < n; }
  uint8_t Byte() { return i < n ? datos[i++] : 0; }
};

}  // namespace fuzz
