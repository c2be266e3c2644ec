// Reading files (platform seam). Only regular files open: a pipe would block the reader until
// someone writes, a device such as /dev/zero never ends, a folder holds no bytes. Reads never go
// past the size the file had when it was opened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <imaging/imaging.h>

namespace imaging::interno {

// A picture every writer takes: sides from 1 to the largest a bitmap file may have, and as many
// bytes as its pixels need.
bool ImagenValida(const Imagen& imagen);
// Sides every file format written here holds.
bool LadoCodificable(int64_t ancho, int64_t alto);

class Fichero {
 public:
  Fichero() = default;
  ~Fichero();
  Fichero(const Fichero&) = delete;
  Fichero& operator=(const Fichero&) = delete;

  // False with the reason: missing, unreadable, or not a regular file.
  bool Abrir(const std::string& nombre, std::string* error);
  uint64_t Tamano() const { return tamano_; }
  // Appends the next `n` bytes (fewer at the end of the file); false on a read error.
  bool Leer(size_t n, std::string* datos);
  // The same into the caller's storage (room for `n` bytes), with the count read in `hechos`.
  bool LeerEn(size_t n, char* destino, size_t* hechos);

 private:
  int descriptor_ = -1;
  uint64_t tamano_ = 0, leidos_ = 0;
};

}  // namespace imaging::interno
