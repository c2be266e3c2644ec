// The pan-tilt unit's command bytes: set and read an axis's properties, switch modes, halt. Every
// command is answered by the unit with one byte, passed up unexamined; a query is answered with the
// value's bytes, most significant first. All of it goes through the link's port PuertoPTU.
#pragma once

#include <cstdint>

namespace rovimo::pantilt {

inline constexpr int kPan = 1;
inline constexpr int kTilt = 2;
inline constexpr int kPosicion = 1;
inline constexpr int kVelocidad = 2;
inline constexpr int kAbsoluto = 1;
inline constexpr int kRelativo = 2;
inline constexpr int kGrupoVelocidad = 6;  // mode group of the speed mode: setting 1 or 2

// What the answer-byte operations return without sending anything for a combination that is no
// command.
inline constexpr int kNoDefinido = 1;

int SendUnitByte(std::uint8_t byte);
// The next byte from the unit; -1 on a link failure; 0 when there is no link (a read never waits
// on a closed link: nothing could ever arrive).
int ReadUnitByte();

// The answer byte (-1 on a link failure), or kNoDefinido with nothing sent.
int SetAxisValue(int eje, int propiedad, std::int32_t valor, int modo);
// The value read, widened by its property's width and sign, or kNoDefinido with nothing sent.
std::int32_t GetAxisValue(int eje, int propiedad);
int SetUnitMode(int grupo, int ajuste);
// `cual`: 1 pan, 2 tilt, anything else both. The answer byte.
int HaltAxes(int cual);

}  // namespace rovimo::pantilt
