// The file seam on Windows: only a disk file opens (a pipe, a console or a device is refused before
// anything waits on it), shared for reading with writers, as a reader on POSIX sees them.
#include <windows.h>

#include <algorithm>

#include "bindings/imaging/fichero.h"

namespace imaging::interno {

namespace {

HANDLE Manija(int descriptor) {
  return reinterpret_cast<HANDLE>(static_cast<intptr_t>(descriptor));
}

}  // namespace

// The handle is kept in descriptor_: a kernel handle's value fits 32 bits on every Windows.
Fichero::~Fichero() {
  if (descriptor_ >= 0) CloseHandle(Manija(descriptor_));
}

bool Fichero::Abrir(const std::string& nombre, std::string* error) {
  const HANDLE h = CreateFileA(nombre.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    *error = "cannot open " + nombre;
    return false;
  }
  LARGE_INTEGER tamano{};
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || !GetFileSizeEx(h, &tamano) ||
      tamano.QuadPart < 0) {
    CloseHandle(h);
    *error = nombre + " is not a regular file";
    return false;
  }
  descriptor_ = static_cast<int>(reinterpret_cast<intptr_t>(h));
  tamano_ = static_cast<uint64_t>(tamano.QuadPart);
  return true;
}

bool Fichero::LeerEn(size_t n, char* destino, size_t* hechos) {
  n = static_cast<size_t>(std::min<uint64_t>(n, tamano_ - leidos_));
  size_t h = 0;
  bool ok = true;
  while (h < n) {
    const DWORD pedido = static_cast<DWORD>(std::min<size_t>(n - h, 1u << 30));
    DWORD leido = 0;
    if (!ReadFile(Manija(descriptor_), destino + h, pedido, &leido, nullptr)) {
      ok = false;
      break;
    }
    if (leido == 0) break;  // shorter than when it was opened
    h += leido;
  }
  leidos_ += h;
  *hechos = h;
  return ok;
}

// Not mapped here: a mapped file cannot be replaced or removed until it is unmapped, and the
// loaders read it instead.
void Proyeccion::Soltar() {}

bool Fichero::Proyectar(size_t /*n*/, Proyeccion* /*p*/) {
  return false;
}

}  // namespace imaging::interno
