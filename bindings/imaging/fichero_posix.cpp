// The file seam on POSIX: opened without blocking so that a pipe is seen for what it is before
// anything waits on it.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "bindings/imaging/fichero.h"

namespace imaging::interno {

Fichero::~Fichero() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

bool Fichero::Abrir(const std::string& nombre, std::string* error) {
  const int d = ::open(nombre.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (d < 0) {
    *error = "cannot open " + nombre;
    return false;
  }
  struct stat estado {};
  if (::fstat(d, &estado) != 0 || !S_ISREG(estado.st_mode) || estado.st_size < 0) {
    ::close(d);
    *error = nombre + " is not a regular file";
    return false;
  }
  descriptor_ = d;
  tamano_ = static_cast<uint64_t>(estado.st_size);
  return true;
}

bool Fichero::LeerEn(size_t n, char* destino, size_t* hechos) {
  n = static_cast<size_t>(std::min<uint64_t>(n, tamano_ - leidos_));
  size_t h = 0;
  bool ok = true;
  while (h < n) {
    const ssize_t r = ::read(descriptor_, destino + h, n - h);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      ok = false;
      break;
    }
    if (r == 0) break;  // shorter than when it was opened
    h += static_cast<size_t>(r);
  }
  leidos_ += h;
  *hechos = h;
  return ok;
}

void Proyeccion::Soltar() {
  if (inicio_ != nullptr) ::munmap(inicio_, bytes_);
  inicio_ = nullptr;
  bytes_ = 0;
}

bool Fichero::Proyectar(size_t n, Proyeccion* p) {
  p->Soltar();
  if (n == 0 || n > tamano_) return false;
  void* inicio = ::mmap(nullptr, n, PROT_READ, MAP_PRIVATE, descriptor_, 0);
  if (inicio == MAP_FAILED) return false;
  // Cut short since it was opened: a read past the end would fault, so the caller reads instead
  // and sees the short file.
  struct stat estado {};
  if (::fstat(descriptor_, &estado) != 0 || estado.st_size < 0 || static_cast<uint64_t>(estado.st_size) < n) {
    ::munmap(inicio, n);
    return false;
  }
  p->inicio_ = inicio;
  p->bytes_ = n;
  return true;
}

}  // namespace imaging::interno
