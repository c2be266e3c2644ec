#include "control/pantilt/protocolo.h"

#include "control/estado.h"
#include "control/pantilt/enlace.h"

namespace rovimo::pantilt {
namespace {

constexpr std::int32_t kSinLimite = -1;  // every read waits as long as the relay lets it

enum class Ancho : std::uint8_t { ninguno, b8, b16, b32 };

// Command bytes for setting a property: [property][axis - 1][setting mode - 1]; 0 is no command.
struct FilaFijar {
  Ancho ancho;
  std::uint8_t codigo[2][2];
};
constexpr FilaFijar kFijar[] = {
    {Ancho::ninguno, {}},
    {Ancho::b16, {{129, 131}, {130, 132}}},  // position
    {Ancho::b16, {{135, 133}, {136, 134}}},  // speed
    {Ancho::b32, {{201, 201}, {202, 202}}},  // relative setting done here, from a read
    {Ancho::b16, {{137, 137}, {138, 138}}},
    {Ancho::b16, {{139, 139}, {140, 140}}},
    {Ancho::b16, {{141, 141}, {142, 142}}},
    {Ancho::ninguno, {}},  // 7 and 8 cannot be set
    {Ancho::ninguno, {}},
    {Ancho::b8, {{197, 197}, {198, 198}}},
    {Ancho::b8, {{199, 199}, {200, 200}}},
};

enum class Lectura : std::uint8_t { ninguna, con_signo16, sin_signo16, velocidad16, palabra32, byte };

struct FilaLeer {
  Lectura lectura;
  std::uint8_t codigo[2];  // [axis - 1]
};
constexpr FilaLeer kLeer[] = {
    {Lectura::ninguna, {}},
    {Lectura::con_signo16, {145, 146}},  // position
    {Lectura::velocidad16, {153, 154}},  // speed: its sign depends on the speed mode
    {Lectura::palabra32, {163, 164}},
    {Lectura::sin_signo16, {157, 158}},
    {Lectura::sin_signo16, {159, 160}},
    {Lectura::sin_signo16, {161, 162}},
    {Lectura::con_signo16, {149, 150}},
    {Lectura::con_signo16, {151, 152}},
    {Lectura::byte, {186, 187}},
    {Lectura::byte, {188, 189}},
    {Lectura::palabra32, {165, 166}},
};

// Mode commands: [group - 1][setting 0 to 3]; 0 is no command.
constexpr std::uint8_t kModos[6][4] = {
    {0, 174, 175, 0},   {192, 191, 0, 190}, {182, 181, 0, 180},
    {173, 172, 0, 171}, {183, 184, 185, 0}, {0, 204, 205, 203},
};

std::int32_t Puerto() {
  return estado.pantilt.PuertoPTU.load();
}

bool EsEje(int eje) {
  return eje == kPan || eje == kTilt;
}

}  // namespace

int SendUnitByte(std::uint8_t byte) {
  return SerialBytesOut(Puerto(), byte);
}

int ReadUnitByte() {
  std::uint8_t b = 0;
  const int s = ReceiveRelayByte(Puerto(), &b, kSinLimite);
  return s == 1 ? b : s;
}

int SetAxisValue(int eje, int propiedad, std::int32_t valor, int modo) {
  if (!EsEje(eje) || propiedad < 1 || propiedad > 10 || (modo != kAbsoluto && modo != kRelativo)) {
    return kNoDefinido;
  }
  const FilaFijar& fila = kFijar[propiedad];
  if (fila.ancho == Ancho::ninguno) return kNoDefinido;
  // The unit has no relative setting of this property: the sum goes out as an absolute value.
  if (fila.ancho == Ancho::b32 && modo == kRelativo) {
    valor = static_cast<std::int32_t>(static_cast<std::uint32_t>(valor) +
                                      static_cast<std::uint32_t>(GetAxisValue(eje, propiedad)));
  }
  SendUnitByte(fila.codigo[eje - 1][modo - 1]);
  const std::int32_t puerto = Puerto();
  switch (fila.ancho) {
    case Ancho::b8:
      SendUnitByte(static_cast<std::uint8_t>(valor));
      break;
    case Ancho::b16:
      SendWord16(puerto, static_cast<std::uint16_t>(valor));
      break;
    default:
      SendWord32(puerto, static_cast<std::uint32_t>(valor));
      break;
  }
  return ReadUnitByte();
}

std::int32_t GetAxisValue(int eje, int propiedad) {
  if (!EsEje(eje) || propiedad < 1 || propiedad > 11) return kNoDefinido;
  const FilaLeer& fila = kLeer[propiedad];
  SendUnitByte(fila.codigo[eje - 1]);
  if (fila.lectura == Lectura::byte) return ReadUnitByte();
  const std::int32_t puerto = Puerto();
  if (fila.lectura == Lectura::palabra32) {
    std::uint32_t v = 0;
    ReceiveWord32(puerto, &v, kSinLimite);
    return static_cast<std::int32_t>(v);
  }
  std::uint16_t v = 0;
  ReceiveWord16(puerto, &v, kSinLimite);
  const bool con_signo = fila.lectura == Lectura::con_signo16 ||
                         (fila.lectura == Lectura::velocidad16 && estado.pantilt.ModoVelocidad.load() == 2);
  return con_signo ? static_cast<std::int16_t>(v) : v;
}

int SetUnitMode(int grupo, int ajuste) {
  if (grupo < 1 || grupo > 6 || ajuste < 0 || ajuste > 3) return kNoDefinido;
  const std::uint8_t codigo = kModos[grupo - 1][ajuste];
  if (codigo == 0) return kNoDefinido;
  if (grupo == kGrupoVelocidad && ajuste != 3)
    estado.pantilt.ModoVelocidad.store(static_cast<std::uint8_t>(ajuste));
  SendUnitByte(codigo);
  return ReadUnitByte();
}

int HaltAxes(int cual) {
  SendUnitByte(cual == kPan ? 169 : cual == kTilt ? 170 : 168);
  return ReadUnitByte();
}

}  // namespace rovimo::pantilt
