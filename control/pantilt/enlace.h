// The relay link: single bytes to and from the pan-tilt unit through 5-byte text frames over TCP. A
// port number of 0 means no link: every byte operation then sends nothing and returns 0.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace rovimo::pantilt {

inline constexpr std::uint16_t kPuertoRelevo = 8000;
inline constexpr int kIntentosConexion = 11;
inline constexpr std::size_t kLargoTrama = 5;
inline constexpr std::size_t kLargoRespuestaPuerto = 13;
inline constexpr std::size_t kLargoRespuestaByte = 5;
inline constexpr std::size_t kLargoDireccion = 15;

using Trama = std::array<std::uint8_t, kLargoTrama>;

// Pure helpers, over exactly the bytes given.
// The text, a zero byte and zero filler; a text of 5 bytes or more is cut to 5, with no zero byte.
Trama ArmarTrama(std::string_view texto);
// A dotted-decimal IPv4 address (four numbers 0 to 255), in host byte order; nothing else is one.
std::optional<std::uint32_t> LeerDireccion(std::string_view texto);
// Leading blanks, an optional sign, then digits up to the first other byte or the end; values past
// the 32-bit range stop at its ends. No digit reads 0.
std::int32_t LeerHexadecimal(std::span<const std::uint8_t> bytes);
std::int32_t LeerDecimal(std::span<const std::uint8_t> bytes);

// Every receive waits at most EstadoPanTilt::EsperaRespuestaMs (kEsperaRespuestaMs) for the relay;
// one that runs past it closes the link's socket, so later operations fail at once. The operations
// themselves take no turn: a caller that shares the link with other threads holds Turno for its
// whole exchange.

// Connects to the relay at the address in RelayAddress and asks it to open the serial port `nombre`.
// The relay's port number, or 0 when no link was made (no socket, no connection within the attempts,
// no reply within the limit, or a reply that reads 0); a failed open leaves no socket behind.
std::int32_t OpenRelayLink(const char* nombre);
// Names the port in the close frames (when not 0) and closes the socket, if there is one.
void CloseRelayLink(std::int32_t puerto);

// 1 sent, -1 the send failed, 0 port 0.
int SerialBytesOut(std::int32_t puerto, std::uint8_t byte);
// 1 received into *destino, -1 a send or the receive failed, the relay closed or said nothing
// within the limit (nothing stored), 0 port 0. `limite` is the wait limit passed on to the relay.
int ReceiveRelayByte(std::int32_t puerto, std::uint8_t* destino, std::int32_t limite);
// Sends nothing: the relay link holds no input of its own to drop. 0 for port 0, else 1.
int FlushInputBuffer(std::int32_t puerto);

// Most significant byte first; always 1. A byte whose receive failed keeps what *destino held.
int SendWord16(std::int32_t puerto, std::uint16_t valor);
int SendWord32(std::int32_t puerto, std::uint32_t valor);
int ReceiveWord16(std::int32_t puerto, std::uint16_t* destino, std::int32_t limite);
int ReceiveWord32(std::int32_t puerto, std::uint32_t* destino, std::int32_t limite);

}  // namespace rovimo::pantilt
