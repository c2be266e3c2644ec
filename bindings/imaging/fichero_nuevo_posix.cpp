// Exclusive creation and whole replacement of files on POSIX. O_EXCL fails on any existing name,
// and with O_NOFOLLOW a link is never followed, dangling or not; a replacement is a new file
// renamed over the old name, which rename(2) does in one step.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "bindings/imaging/fichero_nuevo.h"

namespace imaging::interno {

namespace {

// All of `datos` to `fd`; errno tells why not.
bool EscribirTodo(int fd, const std::string& datos) {
  for (size_t hecho = 0; hecho < datos.size();) {
    const ssize_t n = ::write(fd, datos.data() + hecho, datos.size() - hecho);
    if (n > 0)
      hecho += static_cast<size_t>(n);
    else if (!(n < 0 && errno == EINTR))
      return false;
  }
  return true;
}

std::string Motivo(const std::string& que, int numero) {
  return que + ": " + std::strerror(numero);
}

}  // namespace

Exportado CrearNuevo(const std::string& fichero, const std::string& datos) {
  const int fd = ::open(fichero.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return errno == EEXIST ? Exportado::Ocupado : Exportado::Fallido;
  bool ok = EscribirTodo(fd, datos);
  if (::close(fd) != 0) ok = false;
  if (!ok) ::unlink(fichero.c_str());
  return ok ? Exportado::Escrito : Exportado::Fallido;
}

bool ReemplazarFichero(const std::string& fichero, const std::string& datos, std::string* error) {
  std::string destino = fichero;
  struct stat estado {};
  bool existe = ::lstat(fichero.c_str(), &estado) == 0;
  if (existe && S_ISLNK(estado.st_mode)) {
    char ruta[PATH_MAX];
    if (::realpath(fichero.c_str(), ruta) == nullptr) {
      *error = Motivo(fichero + " names a link that leads nowhere", errno);
      return false;
    }
    destino = ruta;
    existe = ::stat(destino.c_str(), &estado) == 0;
  }
  if (existe && !S_ISREG(estado.st_mode)) {
    *error = fichero + " is not a regular file";
    return false;
  }
  // A name of its own beside the file (same folder, so the rename stays on one file system):
  // the process and a counter keep two writers apart, O_EXCL anything else already there.
  static std::atomic<unsigned> contador{0};
  const size_t barra = destino.rfind('/');
  const std::string carpeta = barra == std::string::npos ? "" : destino.substr(0, barra + 1);
  const std::string base = barra == std::string::npos ? destino : destino.substr(barra + 1);
  std::string temporal;
  int fd = -1;
  for (int intento = 0; fd < 0 && intento < 100; ++intento) {
    temporal = carpeta + "." + base + "." + std::to_string(::getpid()) + "-" +
               std::to_string(contador.fetch_add(1)) + ".tmp";
    fd = ::open(temporal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    *error = Motivo("cannot create a file beside " + fichero, errno);
    return false;
  }
  // The new file keeps the permissions of the one it replaces.
  if (existe) ::fchmod(fd, estado.st_mode & 07777);
  bool ok = EscribirTodo(fd, datos);
  int numero = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    numero = errno;
  }
  if (ok && ::rename(temporal.c_str(), destino.c_str()) != 0) {
    ok = false;
    numero = errno;
  }
  if (!ok) {
    ::unlink(temporal.c_str());
    *error = Motivo("cannot write " + fichero, numero);
  }
  return ok;
}

}  // namespace imaging::interno
