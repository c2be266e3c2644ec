// The debugger output on Windows. Our texts are UTF-8; the debugger reads the Windows Latin-1 code
// page, so the Latin-1 letters go as their one byte ("¡" as A1).
#include <windows.h>

#include <string>

#include "control/depuracion.h"

namespace rovimo {

namespace {

std::string Latin1(std::string_view utf8) {
  std::string s;
  s.reserve(utf8.size() + 1);
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    const auto sig = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0u;
    if ((c == 0xC2 || c == 0xC3) && (sig & 0xC0) == 0x80) {
      s.push_back(static_cast<char>((c & 0x03) << 6 | (sig & 0x3F)));
      ++i;
    } else {
      s.push_back(static_cast<char>(c));
    }
  }
  return s;
}

}  // namespace

void Depurar(std::string_view linea) noexcept {
  try {
    OutputDebugStringA((Latin1(linea) + '\n').c_str());
  } catch (...) {
  }
}

}  // namespace rovimo
