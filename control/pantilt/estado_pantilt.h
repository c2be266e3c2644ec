// Pan-tilt unit: the relay link, the speed mode and the command block. The host's thread and the
// command threads of LanzarThreadPanTilt share the link, so what both touch is atomic.
#pragma once

#include <atomic>
#include <cstdint>

#include "control/cerrojo.h"
#include "control/pantilt/red.h"

namespace rovimo {

namespace pantilt {
// How long a receive waits for the relay before the link is taken for gone: well above the relay's
// own wait for the unit (half a second), which it answers within even when the unit says nothing.
inline constexpr std::int32_t kEsperaRespuestaMs = 5000;
}  // namespace pantilt

// What one command thread is to run: the command number (0 to 5) and its value.
struct OrdenHilo {
  std::int32_t orden = 0;
  std::int32_t valor = 0;
};

struct EstadoPanTilt {
  // The TCP connection to the relay; kSinSocket when there is none. Set by the link's open, cleared
  // by its close and by a failed open; read by every byte operation, on any thread.
  std::atomic<pantilt::SocketRelay> RelaySocket{pantilt::kSinSocket};
  // How many byte operations hold RelaySocket right now (from reading it to their last send or
  // receive on it); a close frees the socket only once none does. Written by every byte operation.
  std::atomic<std::int32_t> UsosSocket{0};
  // The relay's address from ConectarPAN_TILT (at most 15 characters and a zero byte); the relay's
  // port-number reply is then received into it. Host's thread only.
  char RelayAddress[16] = {};
  // The relay's number for the opened serial port; 0 means no link, and every byte operation then
  // does nothing. Written by ConectarPAN_TILT and DesconectarPAN_TILT, read on any thread.
  std::atomic<std::int32_t> PuertoPTU{0};
  // The unit's speed mode as last commanded: 1 speeds read back unsigned, 2 signed. Written by the
  // mode commands on any thread, just before the command byte goes out.
  std::atomic<std::uint8_t> ModoVelocidad{1};
  // Held by each exported operation for its whole exchange with the unit (every command and its
  // answer), so that the host's calls and the command threads queue on the link instead of taking
  // each other's replies. A disconnect does not wait for it: it ends the exchange under way.
  Cerrojo Turno;
  // Held while one group of frames goes out (a byte, or a byte request and its wait limit), so that
  // a disconnect's close frames never land inside another thread's group.
  Cerrojo Envio;
  // The receive limit in milliseconds, kEsperaRespuestaMs; a receive that runs past it closes the
  // link's socket. Tests shorten it.
  std::atomic<std::int32_t> EsperaRespuestaMs{pantilt::kEsperaRespuestaMs};
  // The block LanzarThreadPanTilt fills; the thread it starts runs its own copy.
  OrdenHilo OrdenPanTilt{};
  // The socket calls in use: POSIX, or an in-memory link that a test or fuzz target installs
  // while no command thread runs.
  const pantilt::Red* red = pantilt::kRedSistema;
  // Called by each command thread as it ends; tests set it to learn that a thread is done.
  std::atomic<void (*)()> AlAcabarHilo{nullptr};
};

}  // namespace rovimo
