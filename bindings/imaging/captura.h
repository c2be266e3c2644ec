// Frame sources of the digitizers: synthetic frames, and cameras behind the Video4Linux2 seam.
#pragma once

#include <memory>
#include <string>

#include <imaging/imaging.h>

namespace imaging::interno {

class Captura {
 public:
  virtual ~Captura() = default;
  virtual int32_t Ancho() const = 0;
  virtual int32_t Alto() const = 0;
  // One frame of Ancho() × Alto(); false, after a message, when none came. Safe from any thread.
  virtual bool Captar(Imagen* imagen) = 0;
};

// Moving colour bars, the frame number in binary along the top.
std::shared_ptr<Captura> CapturaSintetica();
// A camera device that captures YUYV or RGB24 frames; nullptr, with the reason in `por_que`, else.
std::shared_ptr<Captura> CapturaV4l2(const std::string& dispositivo, std::string* por_que);
// The first device of /dev/video0 to /dev/video63 that captures; nullptr when there is none.
std::shared_ptr<Captura> PrimeraCamara();

// Packed camera pixels into an RGB picture: YUYV (two pixels in four bytes, BT.601 studio
// range) or RGB24, rows `paso` bytes apart.
void DesdeYuyv(const uint8_t* datos, int32_t paso, Imagen* imagen);
void DesdeRgb24(const uint8_t* datos, int32_t paso, Imagen* imagen);

}  // namespace imaging::interno
