// Map description files: the object table and its reader.
//
// A description file lists the map's objects (one object file each, named prefix + name + ".dat")
// and the robot's start pose; an object file gives a label, a type and the outline's vertices.
// Both are read as white-space separated tokens, so line ends of any kind read the same.
#pragma once

#include <array>
#include <functional>
#include <string>

namespace rovimo::mapa {

// One vertex of an outline: world units for a boundary, the obstacle's own frame for an obstacle,
// device pixels for the temporary outlines of the drawing.
struct VerticeMapa {
  VerticeMapa* Siguiente = nullptr;
  double X = 0.0;
  double Y = 0.0;
};

struct ObjetoMapa {
  std::string Etiqueta;  // first token of the object file
  std::string Tipo;      // second token: "001" boundary, "002" obstacle (three characters compared)
  double X = 0.0, Y = 0.0, Angulo = 0.0;  // pose in world units and degrees; not set for "001"
  VerticeMapa* Vertices = nullptr;        // most recently read vertex first
};

constexpr int kMaxObjetos = 30;
// Filled from slot 0 on; the first null slot ends the list for every reader.
using TablaMapa = std::array<ObjetoMapa*, kMaxObjetos>;

enum class ClaseObjeto { Limite, Obstaculo, Otro };
ClaseObjeto Clase(const ObjetoMapa& objeto);

// Puts a new vertex at the head of the object's list; a null object is created first.
ObjetoMapa* AgregarVertice(ObjetoMapa* objeto, double x, double y);
void LiberarObjeto(ObjetoMapa* objeto);  // the vertices, the strings and the record
void VaciarTablaObjetos(TablaMapa& tabla);

// Reads a description file and its object files into the first free slots of the table and the
// start pose into *x, *y, *rumbo. Files are read whole through the imaging layer's regular-file
// reader, so a pipe, a device or a folder is refused before anything waits on it. A description
// that cannot be read completely (a file that cannot be opened or read, whatever the reason, or
// a fault in its contents) is rejected whole: one line on the debugger output names the file and
// the reason, the table and the pose are left as they were, and the result is false.
bool LeerDescripcionMapa(TablaMapa& tabla, const char* fichero, const char* prefijo, double* x, double* y,
                         double* rumbo);

// The same over another source of files: true with the whole contents of the file of that name,
// or false with the reason it cannot be read (the fuzz target reads from memory through this).
// A source that throws counts as one that cannot read the file.
using AbridorFicheros =
    std::function<bool(const std::string& nombre, std::string* texto, std::string* motivo)>;
bool LeerDescripcionMapa(TablaMapa& tabla, const char* fichero, const char* prefijo, double* x, double* y,
                         double* rumbo, const AbridorFicheros& abrir);

}  // namespace rovimo::mapa
