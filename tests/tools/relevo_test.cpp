// The relay program's unit and frame handling, driven in memory with time as an argument.
#include "tools/relevo/relevo.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tools/relevo/unidad.h"

namespace {

using relevo::Relevo;
using relevo::Salida;
using relevo::Unidad;

std::vector<int> Enviar(Unidad& u, const std::vector<int>& bytes, double instante = 0) {
  for (const int b : bytes) u.Recibir(static_cast<std::uint8_t>(b), instante);
  std::vector<int> r;
  while (u.HayRespuesta()) r.push_back(u.SacarRespuesta());
  return r;
}

TEST(Unidad, AnswersEveryCommandByteAsItsTablesSay) {
  struct Caso {
    const char* que;
    std::vector<int> enviado, respuesta;
  };
  const Caso casos[] = {
      {.que = "pan position", .enviado = {129, 3, 232}, .respuesta = {0}},
      {.que = "pan position past its limit", .enviado = {129, 0x0B, 0xB9}, .respuesta = {1}},
      {.que = "tilt position at its upper limit", .enviado = {130, 0x02, 0x58}, .respuesta = {0}},
      {.que = "tilt position past its upper limit", .enviado = {130, 0x02, 0x59}, .respuesta = {1}},
      {.que = "pan speed past the upper speed", .enviado = {135, 0x0F, 0xA1}, .respuesta = {1}},
      {.que = "pan speed under the lower speed", .enviado = {135, 0, 49}, .respuesta = {1}},
      {.que = "relative positions", .enviado = {131, 0xFF, 0x9C, 132, 0, 20}, .respuesta = {0, 0}},
      {.que = "32-bit property", .enviado = {202, 0, 1, 0, 2, 164}, .respuesta = {0, 0, 1, 0, 2}},
      {.que = "16-bit properties",
       .enviado = {137, 1, 0, 157, 142, 1, 2, 162},
       .respuesta = {0, 1, 0, 0, 1, 2}},
      {.que = "lower speed above the upper", .enviado = {139, 0x10, 0, 159}, .respuesta = {1, 0, 50}},
      {.que = "8-bit properties", .enviado = {197, 3, 186, 200, 9, 189}, .respuesta = {0, 3, 0, 9}},
      {.que = "position limits", .enviado = {149, 152}, .respuesta = {0xF4, 0x48, 0x02, 0x58}},
      {.que = "resolution", .enviado = {165}, .respuesta = {0, 2, 0xBF, 0x20}},
      {.que = "halts", .enviado = {168, 169, 170}, .respuesta = {0, 0, 0}},
      {.que = "modes",
       .enviado = {174, 175, 192, 191, 190, 182, 181, 180, 173, 172, 171, 183, 184, 185, 203, 204, 205},
       .respuesta = std::vector<int>(17, 0)},
      {.que = "not commands", .enviado = {0, 128, 143, 167, 255}, .respuesta = {2, 2, 2, 2, 2}},
  };
  for (const Caso& c : casos) {
    Unidad u;
    EXPECT_EQ(Enviar(u, c.enviado), c.respuesta) << c.que;
  }
}

TEST(Unidad, APositionMoveRunsAtTheSetSpeedAndStopsThere) {
  Unidad u;
  Enviar(u, {204, 135, 0x03, 0xE8, 129, 0x03, 0xE8});  // mode 1, speed 1000, position 1000
  EXPECT_EQ(Enviar(u, {145, 153}, 0.5), (std::vector<int>{0x01, 0xF4, 0x03, 0xE8}));
  EXPECT_EQ(u.Pan(1.0).posicion, 1000);
  EXPECT_EQ(Enviar(u, {145, 153}, 2.0), (std::vector<int>{0x03, 0xE8, 0, 0}));
}

TEST(Unidad, ASignedSpeedKeepsTheAxisRunningUpToItsLimit) {
  Unidad u;
  Enviar(u, {205, 135, 0xFE, 0x0C});                                                  // mode 2, speed -500
  EXPECT_EQ(Enviar(u, {145, 153}, 2.0), (std::vector<int>{0xFC, 0x18, 0xFE, 0x0C}));  // -1000, -500
  EXPECT_EQ(Enviar(u, {145, 153}, 10.0), (std::vector<int>{0xF4, 0x48, 0, 0}));       // -3000, blocked
  Enviar(u, {204}, 10.0);
  Enviar(u, {136, 0, 100, 205}, 10.0);  // mode 1 keeps the speed for position moves only
  EXPECT_EQ(u.Tilt(20.0).posicion, 0);
}

TEST(Unidad, AHaltStopsTheAxisWhereItIs) {
  Unidad u;
  Enviar(u, {204, 135, 0x03, 0xE8, 129, 0x03, 0xE8, 205});
  Enviar(u, {169}, 0.25);
  EXPECT_EQ(u.Pan(5.0).posicion, 250);
  Enviar(u, {136, 0, 100}, 5.0);
  Enviar(u, {168}, 6.0);
  EXPECT_EQ(u.Tilt(9.0).posicion, 100);
}

std::vector<std::uint8_t> Tramas(const std::vector<std::string>& textos) {
  std::vector<std::uint8_t> v;
  for (const std::string& t : textos) {
    for (std::size_t i = 0; i < 5; ++i) v.push_back(i < t.size() ? static_cast<std::uint8_t>(t[i]) : 0);
  }
  return v;
}

std::string Texto(const std::vector<std::uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

using namespace std::string_literals;

TEST(Relevo, FramesAreReassembledHoweverTheStreamIsCut) {
  const auto sesion =
      Tramas({"COM2", "S205", "R1", "-1", "S145", "R1", "-1", "R1", "-1", "CERRAR", "0000007C"});
  const std::string esperado =
      "7C\0"
      "0\0"
      "0\0"
      "0\0"s;
  Unidad u1, u2;
  Relevo entero(u1, 1, 0.5), troceado(u2, 1, 0.5);
  Salida a, b;
  entero.Alimentar(sesion, 0, a);
  for (std::size_t i = 0; i < sesion.size(); i += 3) {
    troceado.Alimentar(std::span(sesion).subspan(i, std::min<std::size_t>(3, sesion.size() - i)), 0, b);
  }
  EXPECT_EQ(Texto(a.bytes), esperado);
  EXPECT_EQ(Texto(b.bytes), esperado);
  EXPECT_EQ(a.registro, b.registro);
  EXPECT_EQ(a.registro.size(), 11u + 4u);  // a line for every frame and every reply
}

TEST(Relevo, ARequestTheUnitHasNothingForIsAnsweredAfterTheWait) {
  Unidad u;
  Relevo r(u, 1, 0.5);
  Salida s;
  r.Alimentar(Tramas({"COM2", "R1", "-1"}), 0, s);
  EXPECT_EQ(Texto(s.bytes), "7C\0"s);
  EXPECT_EQ(r.ProximoVencimiento(), 0.5);
  r.Vencer(0.49, s);
  EXPECT_EQ(Texto(s.bytes), "7C\0"s);
  r.Vencer(0.5, s);
  EXPECT_EQ(Texto(s.bytes),
            "7C\0"
            "-1\0"s);
  EXPECT_LT(r.ProximoVencimiento(), 0);

  // A wait limit of its own, in milliseconds.
  r.Alimentar(Tramas({"R1", "100"}), 1.0, s);
  EXPECT_DOUBLE_EQ(r.ProximoVencimiento(), 1.1);
}

TEST(Relevo, WithoutAnOpenPortRequestsAreAnsweredAtOnceAndBytesDropped) {
  Unidad u;
  Relevo r(u, 1, 0.5);
  Salida s;
  r.Alimentar(Tramas({"S145", "R1", "-1", "COM2", "S205", "R1", "-1", "CERRA", "00000", "S145", "R1", "-1"}),
              0, s);
  EXPECT_EQ(Texto(s.bytes),
            "-1\0"
            "7C\0"
            "0\0"
            "-1\0"s);
  EXPECT_FALSE(u.HayRespuesta());
}

TEST(Relevo, APortItDoesNotHaveIsNumber0) {
  Unidad u;
  Relevo r(u, 1, 0.5);
  Salida s;
  r.Alimentar(Tramas({"LPT1", "COM1"}), 0, s);
  EXPECT_EQ(Texto(s.bytes),
            "0\0"
            "7C\0"s);
}

TEST(Relevo, TheTimeScaleSpeedsTheUnitUp) {
  Unidad u;
  Relevo r(u, 10, 0.5);
  Salida s;
  r.Alimentar(Tramas({"COM2", "S204", "S135", "S3", "S232", "S129", "S3", "S232", "R1", "-1", "R1", "-1",
                      "R1", "-1"}),
              0, s);
  s.bytes.clear();
  // Half of the move at 1000 steps a second, after a twentieth of a real second.
  r.Alimentar(Tramas({"S145", "R1", "-1", "R1", "-1"}), 0.05, s);
  EXPECT_EQ(Texto(s.bytes),
            "1\0"
            "244\0"s);
}

TEST(Relevo, AnyStreamGetsOnlyWellFormedReplies) {
  std::mt19937 azar(7);
  const char* piezas[] = {"COM2", "S", "R", "-1", "CERRA", "9", "255", "x", "", "S300", "R-5", "99999"};
  std::vector<std::uint8_t> flujo;
  for (int i = 0; i < 20000; ++i) {
    if (azar() % 4 == 0) {
      flujo.push_back(static_cast<std::uint8_t>(azar()));
    } else {
      const std::string p = piezas[azar() % std::size(piezas)];
      flujo.insert(flujo.end(), p.begin(), p.end());
    }
  }
  Unidad u;
  Relevo r(u, 1, 0.5);
  Salida s;
  for (std::size_t i = 0; i < flujo.size(); i += 7) {
    r.Alimentar(std::span(flujo).subspan(i, std::min<std::size_t>(7, flujo.size() - i)), double(i) / 1000, s);
  }
  r.Vencer(1e9, s);
  ASSERT_FALSE(s.bytes.empty());
  EXPECT_EQ(s.bytes.back(), 0);
  std::size_t largo = 0;
  for (const std::uint8_t b : s.bytes) {
    if (b == 0) {
      EXPECT_GT(largo, 0u);
      largo = 0;
      continue;
    }
    EXPECT_TRUE((b >= '0' && b <= '9') || (b >= 'A' && b <= 'F') || b == '-') << int(b);
    EXPECT_LT(++largo, 5u);
  }
}

}  // namespace
