// A legend in a corner of a picture for people: one line a colour, a short stroke of it and its
// meaning, in a small font of the host's own (lowercase letters, the apostrophe and the space).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <imaging/imaging.h>

namespace anfitrion {

struct LineaLeyenda {
  std::string texto;
  uint8_t r = 0, g = 0, b = 0;
};

// A white box with a black edge in the corner of the picture where it hides the fewest pixels that
// are not white; clipped to the picture.
void DibujarLeyenda(imaging::Imagen& img, const std::vector<LineaLeyenda>& lineas);

}  // namespace anfitrion
