// The pan-tilt unit played by the relay program: it obeys the unit's command bytes and moves its two axes
// over time. Pure: time comes in as an argument, so tests and fuzzers drive it in memory.
//
// Units: a position step is 0.05 degrees (20 steps a degree); speeds are steps per second.
// Answer byte after every command that is not a query: 0 done, 1 refused (a value outside the axis's
// limits), 2 not a command byte.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

namespace relevo {

inline constexpr int kPasosPorGrado = 20;
inline constexpr std::uint8_t kHecho = 0;
inline constexpr std::uint8_t kRechazado = 1;
inline constexpr std::uint8_t kNoEsOrden = 2;

enum class Marcha : std::uint8_t { quieto, hacia_destino, velocidad };

struct Eje {
  double posicion = 0;       // steps, the axis's true place
  std::int16_t destino = 0;  // where a position command sends it
  Marcha marcha = Marcha::quieto;
  std::int16_t velocidad = 0;       // signed steps/s of a run started in speed mode 2
  std::uint16_t rapidez = 1000;     // steps/s of position moves (the speed as set in speed mode 1)
  std::int32_t aceleracion = 8000;  // property 3, kept and reported (speed changes are instant)
  std::uint16_t base = 500;         // property 4, kept and reported
  std::uint16_t minima = 50;        // property 5, the lowest speed a move may be given (0 always stops)
  std::uint16_t maxima = 4000;      // property 6, the highest speed a move may be given
  std::int16_t limite_bajo = 0;     // property 7, read only
  std::int16_t limite_alto = 0;     // property 8, read only
  std::uint8_t retencion = 1;       // property 9
  std::uint8_t potencia = 2;        // property 10
};

// Resolution (property 11): thousandths of an arc second per step.
inline constexpr std::int32_t kResolucion = 180000;

class Unidad {
 public:
  Unidad();

  // One byte from the serial line at `instante` (seconds of the unit's own time, never decreasing).
  void Recibir(std::uint8_t byte, double instante);
  // Bytes the unit has written back and nobody has read yet.
  bool HayRespuesta() const { return !salida_.empty(); }
  std::uint8_t SacarRespuesta();

  // What the last completed command did, for the log; empty when none completed since the last call.
  std::string TomarDescripcion();

  // The unit's view of itself at `instante`, for the log and for tests.
  const Eje& Pan(double instante);
  const Eje& Tilt(double instante);
  int ModoVelocidad() const { return modo_velocidad_; }

 private:
  void Avanzar(double instante);
  void Ejecutar();
  std::uint8_t Fijar(int eje, int propiedad, std::int32_t valor, bool relativo);
  std::int32_t Leer(int eje, int propiedad) const;
  void Detener(int eje);
  void Responder8(std::uint8_t b);
  void Responder16(std::int32_t v);
  void Responder32(std::int32_t v);

  Eje ejes_[2];
  double ultimo_ = 0;           // instant the axes were last brought up to date
  int modo_velocidad_ = 1;      // 1 position moves at the set speed, 2 signed speeds keep an axis running
  std::uint8_t modos_[7] = {};  // last setting of each mode group, by group number (index 0 unused)
  std::uint8_t orden_[5] = {};  // command byte and argument bytes gathered so far
  int tengo_ = 0, faltan_ = 0;
  std::deque<std::uint8_t> salida_;  // like a serial line's buffer: the oldest bytes go when it is full
  std::string descripcion_;
};

}  // namespace relevo
