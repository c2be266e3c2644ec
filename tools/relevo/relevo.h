// The relay's side of the pan-tilt link, for one connection: 5-byte frames reassembled from the TCP
// stream, the unit's bytes handed to the unit, and the replies. Pure: bytes in, bytes and log lines out,
// time as an argument, so tests and fuzzers feed it any stream in memory.
//
// Frames: a port request ("COM" and a number) is answered with the port number in hexadecimal and a zero
// byte, any other name with "0" (no such port); "S<n>" hands the byte n to the unit; "R<n>" asks for a byte
// and is followed by a wait-limit frame (milliseconds, negative for the relay's own wait); "CERRA" is
// followed by the port frame and closes the port. Every byte request gets one decimal reply and a zero byte:
// the unit's next byte, or "-1" when the unit has nothing within the wait (at once when no port is open).
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "tools/relevo/unidad.h"

namespace relevo {

inline constexpr int kTrama = 5;
inline constexpr std::int32_t kPuertoAbierto = 0x7C;  // the number handed out for an opened port

struct Salida {
  std::vector<std::uint8_t> bytes;    // to send back, in order
  std::vector<std::string> registro;  // one line for every frame and reply
};

class Relevo {
 public:
  // `escala`: unit seconds per real second; `espera`: real seconds a byte request waits for the unit.
  Relevo(Unidad& unidad, double escala, double espera);

  // Bytes received at `ahora` (real seconds, never decreasing).
  void Alimentar(std::span<const std::uint8_t> bytes, double ahora, Salida& salida);
  // Answers the byte requests whose wait has run out by `ahora`.
  void Vencer(double ahora, Salida& salida);
  // When the oldest waiting request runs out; negative when none waits.
  double ProximoVencimiento() const { return esperas_.empty() ? -1.0 : esperas_.front(); }

 private:
  enum class Siguiente : std::uint8_t { trama, limite, puerto_cierre };

  void Trama(const std::uint8_t* t, double ahora, Salida& salida);
  void Pedido(double limite_ms, double ahora, Salida& salida);
  void Servir(Salida& salida);
  void Responder(const std::string& texto, Salida& salida);

  Unidad& unidad_;
  double escala_;
  double espera_;
  std::uint8_t trama_[kTrama] = {};
  int tengo_ = 0;
  Siguiente siguiente_ = Siguiente::trama;
  bool abierto_ = false;
  std::deque<double> esperas_;  // deadlines of the byte requests not answered yet, oldest first
};

}  // namespace relevo
