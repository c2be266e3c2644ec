// Calls into a DLL as a 32-bit host does, word by word, with the stack pointer watched.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int64_t LlamarContando(const void* funcion, const uint32_t* palabras, uint32_t cuantas,
                                  int32_t* desvio);

namespace win32 {

// The argument words of one call, first argument first: 4 bytes an int, pointer or handle, 8 a double.
class Palabras {
 public:
  Palabras& Entero(int32_t v) {
    p_.push_back(static_cast<uint32_t>(v));
    return *this;
  }
  Palabras& Puntero(const void* v) {
    p_.push_back(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(v)));
    return *this;
  }
  Palabras& Doble(double v) {
    uint32_t w[2];
    std::memcpy(w, &v, sizeof v);
    p_.push_back(w[0]);
    p_.push_back(w[1]);
    return *this;
  }
  const std::vector<uint32_t>& Todas() const { return p_; }
  int32_t Bytes() const { return static_cast<int32_t>(p_.size() * 4); }

 private:
  std::vector<uint32_t> p_;
};

}  // namespace win32
