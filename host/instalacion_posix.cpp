#include <filesystem>
#include <system_error>

#include "host/instalacion.h"

namespace anfitrion {

std::string ProgramaEnMarcha() {
  std::error_code e;
  const std::filesystem::path programa = std::filesystem::read_symlink("/proc/self/exe", e);
  return e ? std::string() : programa.string();
}

}  // namespace anfitrion
