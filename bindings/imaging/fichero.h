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

// The first bytes of a file, mapped for reading; unmapped with the holder (or by Soltar).
class Proyeccion {
 public:
  Proyeccion() = default;
  ~Proyeccion() { Soltar(); }
  Proyeccion(const Proyeccion&) = delete;
  Proyeccion& operator=(const Proyeccion&) = delete;

  const char* Datos() const { return static_cast<const char*>(inicio_); }
  void Soltar();

 private:
  friend class Fichero;
  void* inicio_ = nullptr;
  size_t bytes_ = 0;
};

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
  // The first `n` bytes (1 <= n <= Tamano()) mapped into `p`, which stays readable after the file
  // is closed; false, with `p` empty, where the platform or the file cannot be mapped or the file
  // is no longer `n` bytes long, and the bytes must then be read. A file cut short while mapped
  // makes reading past its new end fault, as it does for every mapping: a map file is not
  // rewritten while it is being loaded.
  bool Proyectar(size_t n, Proyeccion* p);

 private:
  int descriptor_ = -1;
  uint64_t tamano_ = 0, leidos_ = 0;
};

}  // namespace imaging::interno
