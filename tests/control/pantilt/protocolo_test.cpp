// The unit's command bytes: every row of the setting, reading and mode tables, and the halts.
#include "control/pantilt/protocolo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "control/estado.h"
#include "tests/control/pantilt/con_relevo.h"

namespace {

using namespace rovimo::pantilt;
using prueba::Byte;
using Protocolo = prueba::ConRelevo;

struct CasoFijar {
  int eje, propiedad;
  std::int32_t valor;
  int modo;
  const char* enviado;  // "" when the combination is no command
};

TEST_F(Protocolo, SettingSendsTheRowsCommandAndValueThenReadsTheAnswer) {
  const CasoFijar casos[] = {
      {.eje = 1, .propiedad = 1, .valor = 1000, .modo = 1, .enviado = "129 3 232 ?"},
      {.eje = 1, .propiedad = 1, .valor = 1000, .modo = 2, .enviado = "131 3 232 ?"},
      {.eje = 2, .propiedad = 1, .valor = -200, .modo = 1, .enviado = "130 255 56 ?"},
      {.eje = 2, .propiedad = 1, .valor = 5, .modo = 2, .enviado = "132 0 5 ?"},
      {.eje = 1, .propiedad = 2, .valor = -500, .modo = 1, .enviado = "135 254 12 ?"},
      {.eje = 1, .propiedad = 2, .valor = 7, .modo = 2, .enviado = "133 0 7 ?"},
      {.eje = 2, .propiedad = 2, .valor = 300, .modo = 1, .enviado = "136 1 44 ?"},
      {.eje = 2, .propiedad = 2, .valor = 300, .modo = 2, .enviado = "134 1 44 ?"},
      {.eje = 1, .propiedad = 3, .valor = 0x01020304, .modo = 1, .enviado = "201 1 2 3 4 ?"},
      {.eje = 2, .propiedad = 3, .valor = -2, .modo = 1, .enviado = "202 255 255 255 254 ?"},
      {.eje = 1, .propiedad = 4, .valor = 70000, .modo = 1, .enviado = "137 17 112 ?"},
      {.eje = 2, .propiedad = 4, .valor = 1, .modo = 2, .enviado = "138 0 1 ?"},
      {.eje = 1, .propiedad = 5, .valor = 2, .modo = 2, .enviado = "139 0 2 ?"},
      {.eje = 2, .propiedad = 5, .valor = 3, .modo = 1, .enviado = "140 0 3 ?"},
      {.eje = 1, .propiedad = 6, .valor = 4, .modo = 1, .enviado = "141 0 4 ?"},
      {.eje = 2, .propiedad = 6, .valor = 5, .modo = 2, .enviado = "142 0 5 ?"},
      {.eje = 1, .propiedad = 9, .valor = 0x1FF, .modo = 1, .enviado = "197 255 ?"},
      {.eje = 2, .propiedad = 9, .valor = 3, .modo = 2, .enviado = "198 3 ?"},
      {.eje = 1, .propiedad = 10, .valor = 1, .modo = 2, .enviado = "199 1 ?"},
      {.eje = 2, .propiedad = 10, .valor = 2, .modo = 1, .enviado = "200 2 ?"},
      // no command: nothing goes out and the result is 1
      {.eje = 3, .propiedad = 1, .valor = 1, .modo = 1, .enviado = ""},
      {.eje = 0, .propiedad = 2, .valor = 1, .modo = 1, .enviado = ""},
      {.eje = 1, .propiedad = 7, .valor = 1, .modo = 1, .enviado = ""},
      {.eje = 2, .propiedad = 8, .valor = 1, .modo = 2, .enviado = ""},
      {.eje = 1, .propiedad = 0, .valor = 1, .modo = 1, .enviado = ""},
      {.eje = 1, .propiedad = 11, .valor = 1, .modo = 1, .enviado = ""},
      {.eje = 1, .propiedad = 1, .valor = 1, .modo = 3, .enviado = ""},
      {.eje = 1, .propiedad = 1, .valor = 1, .modo = 0, .enviado = ""},
  };
  for (const CasoFijar& c : casos) {
    const std::string esperado = c.enviado;
    Responder(esperado, 42);
    const int r = SetAxisValue(c.eje, c.propiedad, c.valor, c.modo);
    EXPECT_EQ(relevo.Transcripcion(), esperado) << c.eje << "/" << c.propiedad << "/" << c.modo;
    EXPECT_EQ(r, esperado.empty() ? kNoDefinido : 42) << c.eje << "/" << c.propiedad << "/" << c.modo;
    relevo.Olvidar();
  }
}

TEST_F(Protocolo, RelativeSettingOfProperty3AddsToAValueReadFirst) {
  relevo.Guion({Byte(0), Byte(0), Byte(1), Byte(0), Byte(42)});  // present value 256, then the answer
  EXPECT_EQ(SetAxisValue(2, 3, 10, kRelativo), 42);
  EXPECT_EQ(relevo.Transcripcion(), "164 ? ? ? ? 202 0 0 1 10 ?");
}

TEST_F(Protocolo, ReadingWidensByTheRowsWidthAndSign) {
  struct Caso {
    int eje, propiedad, modo_velocidad;
    std::vector<int> bytes;
    std::int32_t esperado;
    const char* enviado;
  };
  const Caso casos[] = {
      {.eje = 2,
       .propiedad = 1,
       .modo_velocidad = 2,
       .bytes = {255, 56},
       .esperado = -200,
       .enviado = "146 ? ?"},
      {.eje = 1,
       .propiedad = 1,
       .modo_velocidad = 1,
       .bytes = {3, 232},
       .esperado = 1000,
       .enviado = "145 ? ?"},
      {.eje = 1,
       .propiedad = 2,
       .modo_velocidad = 1,
       .bytes = {255, 56},
       .esperado = 65336,
       .enviado = "153 ? ?"},
      {.eje = 1,
       .propiedad = 2,
       .modo_velocidad = 2,
       .bytes = {255, 56},
       .esperado = -200,
       .enviado = "153 ? ?"},
      {.eje = 2, .propiedad = 2, .modo_velocidad = 2, .bytes = {0, 9}, .esperado = 9, .enviado = "154 ? ?"},
      {.eje = 1,
       .propiedad = 3,
       .modo_velocidad = 2,
       .bytes = {255, 255, 255, 254},
       .esperado = -2,
       .enviado = "163 ? ? ? ?"},
      {.eje = 1,
       .propiedad = 4,
       .modo_velocidad = 2,
       .bytes = {255, 56},
       .esperado = 65336,
       .enviado = "157 ? ?"},
      {.eje = 2,
       .propiedad = 5,
       .modo_velocidad = 2,
       .bytes = {255, 56},
       .esperado = 65336,
       .enviado = "160 ? ?"},
      {.eje = 1, .propiedad = 6, .modo_velocidad = 2, .bytes = {1, 0}, .esperado = 256, .enviado = "161 ? ?"},
      {.eje = 1,
       .propiedad = 7,
       .modo_velocidad = 1,
       .bytes = {255, 56},
       .esperado = -200,
       .enviado = "149 ? ?"},
      {.eje = 2,
       .propiedad = 8,
       .modo_velocidad = 1,
       .bytes = {255, 56},
       .esperado = -200,
       .enviado = "152 ? ?"},
      {.eje = 1, .propiedad = 9, .modo_velocidad = 2, .bytes = {200}, .esperado = 200, .enviado = "186 ?"},
      {.eje = 2, .propiedad = 10, .modo_velocidad = 2, .bytes = {255}, .esperado = 255, .enviado = "189 ?"},
      {.eje = 2,
       .propiedad = 11,
       .modo_velocidad = 2,
       .bytes = {0, 1, 0, 0},
       .esperado = 65536,
       .enviado = "166 ? ? ? ?"},
      {.eje = 0, .propiedad = 1, .modo_velocidad = 2, .bytes = {}, .esperado = kNoDefinido, .enviado = ""},
      {.eje = 1, .propiedad = 12, .modo_velocidad = 2, .bytes = {}, .esperado = kNoDefinido, .enviado = ""},
      {.eje = 2, .propiedad = 0, .modo_velocidad = 2, .bytes = {}, .esperado = kNoDefinido, .enviado = ""},
  };
  for (const Caso& c : casos) {
    std::vector<prueba::Respuesta> guion;
    for (const int b : c.bytes) guion.push_back(Byte(b));
    relevo.Guion(guion);
    rovimo::estado.pantilt.ModoVelocidad.store(static_cast<std::uint8_t>(c.modo_velocidad));
    EXPECT_EQ(GetAxisValue(c.eje, c.propiedad), c.esperado) << c.eje << "/" << c.propiedad;
    EXPECT_EQ(relevo.Transcripcion(), c.enviado) << c.eje << "/" << c.propiedad;
    relevo.Olvidar();
  }
}

TEST_F(Protocolo, ModeCommandsAndHalts) {
  struct Caso {
    int grupo, ajuste;
    const char* enviado;
    int modo_despues;  // the speed mode once the command went out, from mode 2
  };
  const Caso casos[] = {
      {.grupo = 1, .ajuste = 1, .enviado = "174 ?", .modo_despues = 2},
      {.grupo = 1, .ajuste = 2, .enviado = "175 ?", .modo_despues = 2},
      {.grupo = 2, .ajuste = 0, .enviado = "192 ?", .modo_despues = 2},
      {.grupo = 2, .ajuste = 1, .enviado = "191 ?", .modo_despues = 2},
      {.grupo = 2, .ajuste = 3, .enviado = "190 ?", .modo_despues = 2},
      {.grupo = 3, .ajuste = 0, .enviado = "182 ?", .modo_despues = 2},
      {.grupo = 3, .ajuste = 1, .enviado = "181 ?", .modo_despues = 2},
      {.grupo = 3, .ajuste = 3, .enviado = "180 ?", .modo_despues = 2},
      {.grupo = 4, .ajuste = 0, .enviado = "173 ?", .modo_despues = 2},
      {.grupo = 4, .ajuste = 1, .enviado = "172 ?", .modo_despues = 2},
      {.grupo = 4, .ajuste = 3, .enviado = "171 ?", .modo_despues = 2},
      {.grupo = 5, .ajuste = 0, .enviado = "183 ?", .modo_despues = 2},
      {.grupo = 5, .ajuste = 1, .enviado = "184 ?", .modo_despues = 2},
      {.grupo = 5, .ajuste = 2, .enviado = "185 ?", .modo_despues = 2},
      {.grupo = 6, .ajuste = 1, .enviado = "204 ?", .modo_despues = 1},
      {.grupo = 6, .ajuste = 2, .enviado = "205 ?", .modo_despues = 2},
      {.grupo = 6, .ajuste = 3, .enviado = "203 ?", .modo_despues = 2},
      {.grupo = 1, .ajuste = 0, .enviado = "", .modo_despues = 2},
      {.grupo = 1, .ajuste = 3, .enviado = "", .modo_despues = 2},
      {.grupo = 2, .ajuste = 2, .enviado = "", .modo_despues = 2},
      {.grupo = 5, .ajuste = 3, .enviado = "", .modo_despues = 2},
      {.grupo = 6, .ajuste = 0, .enviado = "", .modo_despues = 2},
      {.grupo = 6, .ajuste = 4, .enviado = "", .modo_despues = 2},
      {.grupo = 0, .ajuste = 1, .enviado = "", .modo_despues = 2},
      {.grupo = 7, .ajuste = 1, .enviado = "", .modo_despues = 2},
  };
  for (const Caso& c : casos) {
    rovimo::estado.pantilt.ModoVelocidad.store(2);
    const std::string esperado = c.enviado;
    Responder(esperado, 42);
    EXPECT_EQ(SetUnitMode(c.grupo, c.ajuste), esperado.empty() ? kNoDefinido : 42)
        << c.grupo << "/" << c.ajuste;
    EXPECT_EQ(relevo.Transcripcion(), esperado) << c.grupo << "/" << c.ajuste;
    EXPECT_EQ(rovimo::estado.pantilt.ModoVelocidad.load(), c.modo_despues) << c.grupo << "/" << c.ajuste;
    relevo.Olvidar();
  }
  const std::pair<int, const char*> altos[] = {{1, "169 ?"}, {2, "170 ?"}, {0, "168 ?"}, {7, "168 ?"}};
  for (const auto& [cual, enviado] : altos) {
    relevo.Guion({Byte(42)});
    EXPECT_EQ(HaltAxes(cual), 42);
    EXPECT_EQ(relevo.Transcripcion(), enviado);
    relevo.Olvidar();
  }
}

TEST_F(Protocolo, TheSpeedModeChangesBeforeItsCommandGoesOut) {
  std::atomic<int> modo_al_llegar{0};
  relevo.AlRecibir([&](const std::string& entrada) {
    if (entrada == "204" || entrada == "205") modo_al_llegar = rovimo::estado.pantilt.ModoVelocidad.load();
  });
  rovimo::estado.pantilt.ModoVelocidad.store(2);
  SetUnitMode(6, 1);
  EXPECT_EQ(modo_al_llegar.load(), 1);
  SetUnitMode(6, 2);
  EXPECT_EQ(modo_al_llegar.load(), 2);
  relevo.AlRecibir(nullptr);
}

TEST_F(Protocolo, ALinkFailureWhileTheAnswerIsReadIsMinusOne) {
  relevo.Guion({prueba::kCerrar});
  EXPECT_EQ(HaltAxes(1), -1);
}

TEST_F(Protocolo, OnAClosedLinkNothingIsSentAndReadsReturnAtOnce) {
  DesconectarPAN_TILT();
  ASSERT_TRUE(relevo.EsperarFinConexiones(1));
  relevo.Olvidar();
  EXPECT_EQ(ReadUnitByte(), 0);
  EXPECT_EQ(HaltAxes(1), 0);
  EXPECT_EQ(SetAxisValue(1, 1, 5, kAbsoluto), 0);
  EXPECT_EQ(GetAxisValue(1, 1), 0);
  EXPECT_EQ(SetUnitMode(6, 2), 0);
  EXPECT_EQ(SendUnitByte(1), 0);
  EXPECT_EQ(relevo.Transcripcion(), "");
}

}  // namespace
