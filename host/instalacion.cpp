#include "host/instalacion.h"

#include <filesystem>
#include <system_error>

namespace anfitrion {

namespace fs = std::filesystem;

namespace {

// The path relative to the running program's folder, if something is there; else `del_arbol`.
std::string Buscar(const char* relativa, const char* del_arbol) {
  const std::string programa = ProgramaEnMarcha();
  if (!programa.empty()) {
    std::error_code e;
    const fs::path instalada = (fs::path(programa).parent_path() / relativa).lexically_normal();
    if (fs::exists(instalada, e)) return instalada.string();
  }
  return del_arbol;
}

}  // namespace

std::string MapaIncluido() {
  return Buscar(MAPAS_INSTALADOS "/oficina/oficina.txt", RUTA_OFICINA);
}

std::string RelevoIncluido() {
  return Buscar(RELEVO_INSTALADO, RUTA_RELEVO);
}

}  // namespace anfitrion
