// Exclusive creation: O_EXCL fails on any existing name, and with O_NOFOLLOW a link is never
// followed, dangling or not.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "bindings/imaging/fichero_nuevo.h"

namespace imaging::interno {

Exportado CrearNuevo(const std::string& fichero, const std::string& datos) {
  const int fd = ::open(fichero.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return errno == EEXIST ? Exportado::Ocupado : Exportado::Fallido;
  bool ok = true;
  for (size_t hecho = 0; hecho < datos.size() && ok;) {
    const ssize_t n = ::write(fd, datos.data() + hecho, datos.size() - hecho);
    if (n > 0)
      hecho += static_cast<size_t>(n);
    else if (!(n < 0 && errno == EINTR))
      ok = false;
  }
  if (::close(fd) != 0) ok = false;
  if (!ok) ::unlink(fichero.c_str());
  return ok ? Exportado::Escrito : Exportado::Fallido;
}

}  // namespace imaging::interno
