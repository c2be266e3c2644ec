// Exclusive creation and whole replacement of files on Windows. CREATE_NEW fails on any existing
// name, and a reparse point (a link, dangling or not) counts as existing, since the name is taken;
// a replacement is a new file beside the old one, moved over it in one step.
#include <windows.h>

#include <atomic>

#include "bindings/imaging/fichero_nuevo.h"

namespace imaging::interno {

namespace {

bool EscribirTodo(HANDLE h, const std::string& datos) {
  for (size_t hecho = 0; hecho < datos.size();) {
    DWORD n = 0;
    const DWORD pedido = static_cast<DWORD>(std::min<size_t>(datos.size() - hecho, 1u << 30));
    if (!WriteFile(h, datos.data() + hecho, pedido, &n, nullptr) || n == 0) return false;
    hecho += n;
  }
  return true;
}

std::string Motivo(const std::string& que) {
  return que + ": error " + std::to_string(GetLastError());
}

}  // namespace

Exportado CrearNuevo(const std::string& fichero, const std::string& datos) {
  const HANDLE h = CreateFileA(fichero.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    return e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS ? Exportado::Ocupado : Exportado::Fallido;
  }
  bool ok = EscribirTodo(h, datos);
  if (!CloseHandle(h)) ok = false;
  if (!ok) DeleteFileA(fichero.c_str());
  return ok ? Exportado::Escrito : Exportado::Fallido;
}

bool ReemplazarFichero(const std::string& fichero, const std::string& datos, std::string* error) {
  // A name that holds a folder or a device is refused: only a disk file is replaced.
  const DWORD atributos = GetFileAttributesA(fichero.c_str());
  if (atributos != INVALID_FILE_ATTRIBUTES && (atributos & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    *error = fichero + " is not a regular file";
    return false;
  }
  if (atributos != INVALID_FILE_ATTRIBUTES) {
    const HANDLE h = CreateFileA(fichero.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool disco = h != INVALID_HANDLE_VALUE && GetFileType(h) == FILE_TYPE_DISK;
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    if (!disco) {
      *error = fichero + " is not a regular file";
      return false;
    }
  }
  // A name of its own beside the file (same folder, so the move stays on one volume): the process
  // and a counter keep two writers apart, CREATE_NEW anything else already there.
  static std::atomic<unsigned> contador{0};
  const size_t barra = fichero.find_last_of("/\\");
  const std::string carpeta = barra == std::string::npos ? "" : fichero.substr(0, barra + 1);
  const std::string base = barra == std::string::npos ? fichero : fichero.substr(barra + 1);
  std::string temporal;
  HANDLE h = INVALID_HANDLE_VALUE;
  for (int intento = 0; h == INVALID_HANDLE_VALUE && intento < 100; ++intento) {
    temporal = carpeta + "." + base + "." + std::to_string(GetCurrentProcessId()) + "-" +
               std::to_string(contador.fetch_add(1)) + ".tmp";
    h = CreateFileA(temporal.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (h == INVALID_HANDLE_VALUE) {
    *error = Motivo("cannot create a file beside " + fichero);
    return false;
  }
  bool ok = EscribirTodo(h, datos);
  if (!CloseHandle(h)) ok = false;
  if (ok &&
      !MoveFileExA(temporal.c_str(), fichero.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    ok = false;
  if (!ok) {
    *error = Motivo("cannot write " + fichero);
    DeleteFileA(temporal.c_str());
  }
  return ok;
}

}  // namespace imaging::interno
