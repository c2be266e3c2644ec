// The relay link: frames, reply parsing and the byte operations against an in-test relay.
#include "control/pantilt/enlace.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <set>
#include <string>

#include "control/estado.h"
#include "tests/control/pantilt/relevo_falso.h"

namespace {

using namespace rovimo::pantilt;
using prueba::Byte;
using prueba::kCerrar;
using prueba::RelevoFalso;
using namespace std::string_literals;

std::span<const std::uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(EnlaceRespuestas, ReadsOnlyTheBytesGivenAndStopsAtTheRangeEnds) {
  struct Caso {
    std::string bytes;
    int base;
    std::int32_t esperado;
  };
  const Caso casos[] = {
      {.bytes = "7C\0"s, .base = 16, .esperado = 0x7C},
      {.bytes = " \t-7c.", .base = 16, .esperado = -0x7C},
      {.bytes = "+1F4zz", .base = 16, .esperado = 0x1F4},
      {.bytes = "0x10", .base = 16, .esperado = 0},  // digits only: the x ends the number
      {.bytes = "", .base = 16, .esperado = 0},
      {.bytes = "\0"
                "7C"s,
       .base = 16,
       .esperado = 0},
      {.bytes = "123456789ABCDEF", .base = 16, .esperado = INT32_MAX},
      {.bytes = "-80000000", .base = 16, .esperado = INT32_MIN},
      {.bytes = "-FFFFFFFFFF", .base = 16, .esperado = INT32_MIN},
      {.bytes = "200\0"s, .base = 10, .esperado = 200},
      {.bytes = "12345", .base = 10, .esperado = 12345},
      {.bytes = "-1\0"s, .base = 10, .esperado = -1},
      {.bytes = "7C", .base = 10, .esperado = 7},
      {.bytes = "99999999999", .base = 10, .esperado = INT32_MAX},
  };
  for (const Caso& c : casos) {
    const std::int32_t leido = c.base == 16 ? LeerHexadecimal(Bytes(c.bytes)) : LeerDecimal(Bytes(c.bytes));
    EXPECT_EQ(leido, c.esperado) << "\"" << c.bytes << "\" base " << c.base;
  }
  // The span ends the number even where the memory after it holds more digits.
  const std::string mas = "7C9";
  EXPECT_EQ(LeerHexadecimal(Bytes(mas).first(2)), 0x7C);
}

TEST(EnlaceDireccion, OnlyDottedDecimalIsAnAddress) {
  struct Caso {
    const char* texto;
    std::optional<std::uint32_t> esperado;
  };
  const Caso casos[] = {
      {.texto = "127.0.0.1", .esperado = 0x7F000001u},  {.texto = "10.200.3.255", .esperado = 0x0AC803FFu},
      {.texto = "010.1.2.3", .esperado = 0x0A010203u},  // leading zeros are decimal, not octal
      {.texto = "256.0.0.1", .esperado = std::nullopt}, {.texto = "localhost", .esperado = std::nullopt},
      {.texto = "1.2.3", .esperado = std::nullopt},     {.texto = "1.2.3.4.5", .esperado = std::nullopt},
      {.texto = "1..2.3", .esperado = std::nullopt},    {.texto = "0001.2.3.4", .esperado = std::nullopt},
      {.texto = "1.2.3.4 ", .esperado = std::nullopt},  {.texto = "", .esperado = std::nullopt},
  };
  for (const Caso& c : casos) EXPECT_EQ(LeerDireccion(c.texto), c.esperado) << c.texto;
}

TEST(EnlaceTramas, AreFiveBytesWithAZeroAfterShortTexts) {
  EXPECT_EQ(ArmarTrama("COM2"), (Trama{'C', 'O', 'M', '2', 0}));
  EXPECT_EQ(ArmarTrama("S7"), (Trama{'S', '7', 0, 0, 0}));
  EXPECT_EQ(ArmarTrama("CERRAR"), (Trama{'C', 'E', 'R', 'R', 'A'}));
}

// Opens the link to an in-test relay, as the pan-tilt connect does; closes it at the end.
class Enlace : public ::testing::Test {
 protected:
  std::int32_t Abrir(const char* direccion) {
    std::strncpy(rovimo::estado.pantilt.RelayAddress, direccion,
                 sizeof rovimo::estado.pantilt.RelayAddress - 1);
    return OpenRelayLink("COM2");
  }
  void TearDown() override { CloseRelayLink(0); }
};

TEST_F(Enlace, OpenAsksForThePortAndReadsItsNumber) {
  RelevoFalso relevo;
  EXPECT_EQ(Abrir(relevo.Direccion()), 0x7C);
  ASSERT_TRUE(relevo.EsperarTramas(1));
  EXPECT_EQ(relevo.Tramas()[0], (Trama{'C', 'O', 'M', '2', 0}));
}

TEST_F(Enlace, ByteOperationsSendTheirFramesAndReadTheReply) {
  RelevoFalso relevo;
  ASSERT_EQ(Abrir(relevo.Direccion()), 0x7C);
  relevo.Olvidar();
  relevo.Guion({Byte(200)});

  EXPECT_EQ(SerialBytesOut(0x7C, 135), 1);
  EXPECT_EQ(SerialBytesOut(0x7C, 7), 1);
  std::uint8_t b = 0;
  EXPECT_EQ(ReceiveRelayByte(0x7C, &b, -1), 1);
  EXPECT_EQ(b, 200);
  const auto tramas = relevo.Tramas();
  ASSERT_EQ(tramas.size(), 4u);
  EXPECT_EQ(0, std::memcmp(tramas[0].data(), "S135", 5));
  EXPECT_EQ(0, std::memcmp(tramas[1].data(), "S7", 3));  // the filler after the zero is not defined
  EXPECT_EQ(tramas[2][0], 'R');
  EXPECT_EQ(0, std::memcmp(tramas[3].data(), "-1", 3));
}

TEST_F(Enlace, WideValuesTravelMostSignificantByteFirst) {
  RelevoFalso relevo;
  ASSERT_EQ(Abrir(relevo.Direccion()), 0x7C);
  relevo.Olvidar();
  relevo.Guion({Byte(0xFE), Byte(0x0C), Byte(1), Byte(2), Byte(3), Byte(4)});

  EXPECT_EQ(SendWord16(0x7C, 0xFE0C), 1);
  EXPECT_EQ(SendWord32(0x7C, 0x01020304u), 1);
  std::uint16_t v16 = 0;
  std::uint32_t v32 = 0;
  ReceiveWord16(0x7C, &v16, -1);
  ReceiveWord32(0x7C, &v32, -1);
  EXPECT_EQ(v16, 0xFE0C);
  EXPECT_EQ(v32, 0x01020304u);
  EXPECT_EQ(relevo.Transcripcion(), "254 12 1 2 3 4 ? ? ? ? ? ?");
}

TEST_F(Enlace, AByteWhoseReceiveFailedKeepsWhatTheDestinationHeld) {
  RelevoFalso relevo;
  ASSERT_EQ(Abrir(relevo.Direccion()), 0x7C);
  relevo.Guion({Byte(0xAB), kCerrar});
  std::uint16_t v = 0x1234;
  EXPECT_EQ(ReceiveWord16(0x7C, &v, -1), 1);
  EXPECT_EQ(v, 0xAB34);
}

TEST_F(Enlace, CloseNamesThePortCutToFiveDigits) {
  RelevoFalso relevo;
  ASSERT_EQ(Abrir(relevo.Direccion()), 0x7C);
  relevo.Olvidar();
  CloseRelayLink(0x7C);
  ASSERT_TRUE(relevo.EsperarFinConexiones(1));
  EXPECT_EQ(relevo.Transcripcion(), "CERRA 00000 |");
  EXPECT_EQ(relevo.Tramas()[0], (Trama{'C', 'E', 'R', 'R', 'A'}));

  ASSERT_EQ(Abrir(relevo.Direccion()), 0x7C);
  relevo.Olvidar();
  CloseRelayLink(0x12345678);
  ASSERT_TRUE(relevo.EsperarFinConexiones(1));
  EXPECT_EQ(relevo.Transcripcion(), "CERRA 12345 |");
}

TEST_F(Enlace, PortZeroSendsAndStoresNothing) {
  RelevoFalso relevo;
  ASSERT_EQ(Abrir(relevo.Direccion()), 0x7C);
  relevo.Olvidar();
  std::uint8_t b = 9;
  std::uint16_t v = 0x1234;
  EXPECT_EQ(SerialBytesOut(0, 1), 0);
  EXPECT_EQ(ReceiveRelayByte(0, &b, -1), 0);
  EXPECT_EQ(FlushInputBuffer(0), 0);
  ReceiveWord16(0, &v, -1);
  EXPECT_EQ(b, 9);
  EXPECT_EQ(v, 0x1234);
  CloseRelayLink(0);  // port 0: no close frames, only the socket goes
  ASSERT_TRUE(relevo.EsperarFinConexiones(1));
  EXPECT_EQ(relevo.Transcripcion(), "|");
}

TEST_F(Enlace, ByteOperationsFailWhenTheRelayHasGone) {
  RelevoFalso relevo;
  ASSERT_EQ(Abrir(relevo.Direccion()), 0x7C);
  relevo.Guion({kCerrar});
  std::uint8_t b = 9;
  EXPECT_EQ(ReceiveRelayByte(0x7C, &b, -1), -1);
  EXPECT_EQ(b, 9);
  // The connection is gone: sends fail (and raise no signal), reads fail at once.
  int envio = 1;
  for (int i = 0; i < 5 && envio == 1; ++i) envio = SerialBytesOut(0x7C, 1);
  EXPECT_EQ(envio, -1);
  EXPECT_EQ(ReceiveRelayByte(0x7C, &b, -1), -1);
}

TEST_F(Enlace, AReplyWithoutAZeroByteIsReadOverItsOwnBytes) {
  // Received into the buffer that still holds "127.x.y.z", a "7C" without its zero would read 0x7C7.
  RelevoFalso relevo({.puerto = "7C"});
  EXPECT_EQ(Abrir(relevo.Direccion()), 0x7C);
}

TEST_F(Enlace, AHostNameIsNotResolved) {
  EXPECT_EQ(Abrir("localhost"), 0);
}

// A link whose sockets never connect, counting what the open does with them.
struct RedSinConexion {
  static inline int abiertos = 0, conectados = 0;
  static inline std::set<SocketRelay> vivos;
  static SocketRelay Abrir() {
    vivos.insert(1000 + abiertos);
    return 1000 + abiertos++;
  }
  static bool Conectar(SocketRelay, std::uint32_t, std::uint16_t) {
    ++conectados;
    return false;
  }
  static std::int32_t Nada(SocketRelay, const std::uint8_t*, std::int32_t) { return -1; }
  static std::int32_t NadaRecibido(SocketRelay, std::uint8_t*, std::int32_t, std::int32_t) { return -1; }
  static void Cortar(SocketRelay) {}
  static void Cerrar(SocketRelay s) { vivos.erase(s); }
  static constexpr Red kRed = {Abrir, Conectar, Nada, NadaRecibido, Cortar, Cerrar};
};

TEST_F(Enlace, ElevenAttemptsEachOnANewSocketThatIsClosedAfter) {
  rovimo::estado.pantilt.red = &RedSinConexion::kRed;
  EXPECT_EQ(Abrir("10.0.0.1"), 0);
  rovimo::estado.pantilt.red = &kRedPosix;
  EXPECT_EQ(RedSinConexion::abiertos, 11);
  EXPECT_EQ(RedSinConexion::conectados, 11);
  EXPECT_TRUE(RedSinConexion::vivos.empty());
}

TEST_F(Enlace, NoSocketAtAllIsAFailedOpenNotAnExit) {
  static constexpr Red kSinSockets = {[] { return kSinSocket; }, RedSinConexion::Conectar,
                                      RedSinConexion::Nada,      RedSinConexion::NadaRecibido,
                                      RedSinConexion::Cortar,    RedSinConexion::Cerrar};
  rovimo::estado.pantilt.red = &kSinSockets;
  EXPECT_EQ(Abrir("10.0.0.1"), 0);
  rovimo::estado.pantilt.red = &kRedPosix;
}

}  // namespace
