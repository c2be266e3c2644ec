// Objects that are in the simulated world but not on the map: a file in the description file's own
// format (a count, then each object's file name and its pose; a start pose line at the end may be
// there and is not read), whose object files lie beside it. They are drawn into the world's
// picture only, so the planner and the view never know them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <imaging/imaging.h>

namespace anfitrion {

struct PuntoMm {
  double x = 0, y = 0;
};

// One object's outline in world mm, placed by its pose.
using Contorno = std::vector<PuntoMm>;

// False, with the reason in `error`, when the file or one of its object files does not read. An
// object of the boundary type ("001") has no place among them and is refused.
bool LeerObstaculos(const std::string& fichero, std::vector<Contorno>& objetos, std::string& error);

// Every pixel whose centre lies inside an outline, and every pixel an outline passes through, set
// to obstacle (black). `aPixel` turns world mm into (column, row).
void PintarObstaculos(imaging::Imagen& img, const std::vector<Contorno>& objetos,
                      const std::function<void(double, double, double*, double*)>& aPixel);

}  // namespace anfitrion
