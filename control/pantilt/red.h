// The socket calls of the relay link, behind one small table so that tests and fuzz targets can put an
// in-memory link in place of the network. The platform's table lives in red_posix.cpp or
// red_win32.cpp; kRedSistema names the one built.
#pragma once

#include <cstdint>

namespace rovimo::pantilt {

// A socket as the platform numbers it (a descriptor on POSIX, a handle on Windows).
using SocketRelay = std::intptr_t;
// Names no socket: the state at load and after every close.
inline constexpr SocketRelay kSinSocket = -1;
// What a receive returns when its wait ran out with nothing received.
inline constexpr std::int32_t kSinRespuesta = -2;

struct Red {
  // A new IPv4 TCP socket, or kSinSocket when none can be made.
  SocketRelay (*abrir)();
  // Connects to ipv4:puerto (both in host byte order); gives up after about a second. A socket whose
  // connect failed is not connected again.
  bool (*conectar)(SocketRelay s, std::uint32_t ipv4, std::uint16_t puerto);
  // Sends all n bytes: n, or -1 when the connection failed. Never raises a signal.
  std::int32_t (*enviar)(SocketRelay s, const std::uint8_t* bytes, std::int32_t n);
  // One receive of at most n bytes, waiting at most espera_ms for them (no limit when negative): how
  // many came, 0 when the peer closed, -1 on failure, kSinRespuesta when nothing came in time.
  std::int32_t (*recibir)(SocketRelay s, std::uint8_t* bytes, std::int32_t n, std::int32_t espera_ms);
  // Ends the connection: a send or receive on it, waiting or to come, returns at once on any thread.
  // The socket stays allocated, so its number names nothing else, until cerrar.
  void (*cortar)(SocketRelay s);
  // Frees the socket (ending its connection, if any).
  void (*cerrar)(SocketRelay s);
};

#if defined(_WIN32)
extern const Red kRedWin32;
inline constexpr const Red* kRedSistema = &kRedWin32;
#else
extern const Red kRedPosix;
inline constexpr const Red* kRedSistema = &kRedPosix;
#endif

}  // namespace rovimo::pantilt
