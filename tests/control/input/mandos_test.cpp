// Joystick and keyboard over scripted sources: the five flags, the device chosen, loss and
// re-acquisition, the three messages, and starting again.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "tests/comun/errores.h"
#include <input/input.h>
#include <rovimo/rovimo.h>

namespace {

using input::Tecla;
using prueba::Errores;
using Banderas = std::array<int32_t, 5>;  // up, down, right, left, fire

Banderas DeRegistro(const EstadoEntrada& e) {
  return {e.arriba, e.abajo, e.derecha, e.izquierda, e.disparo};
}

constexpr uint8_t kPulsado = 0x80;
constexpr int32_t kMitad = 16384;  // half the travel, well outside the dead zone

class Mandos : public testing::Test {
 protected:
  void SetUp() override { input::UsarGuion(guion); }
  void TearDown() override {
    CerrarDInput();
    input::UsarSistema();
    EXPECT_EQ(input::ObjetosVivos(), 0) << "something made was not released";
  }
  std::shared_ptr<input::Guion> guion = std::make_shared<input::Guion>();
};

struct Caso {
  const char* nombre;
  int modo;
  input::Guion guion = {};
  void (*despues)(input::Guion&) = nullptr;  // a change to the script after IniciarDInput
  Banderas esperado = {};
  std::string mensajes = {};
};

const std::string kNoAdquirido = "\u00A1Dispositivo no adquirido!\n";

TEST_F(Mandos, PollsReduceTheDeviceInUseToFiveFlags) {
  const Caso casos[] = {
      {.nombre = "joystick right and forward, button 1",
       .modo = 1,
       .guion = {.joysticks = {{.x = kMitad, .y = -kMitad, .botones = {0, kPulsado}}}},
       .esperado = {1, 0, 1, 0, 1}},
      {.nombre = "joystick left and back, button 0",
       .modo = 1,
       .guion = {.joysticks = {{.x = -32767, .y = 32767, .botones = {kPulsado}}}},
       .esperado = {0, 1, 0, 1, 1}},
      {.nombre = "joystick at rest, button 2 does not fire",
       .modo = 1,
       .guion = {.joysticks = {{.botones = {0, 0, kPulsado}}}},
       .esperado = {0, 0, 0, 0, 0}},
      {.nombre = "joystick inside the dead zone",
       .modo = 1,
       .guion = {.joysticks = {{.x = 9000, .y = -9000}}},
       .esperado = {0, 0, 0, 0, 0}},
      {.nombre = "the last joystick found is used",
       .modo = 1,
       .guion = {.joysticks = {{.x = kMitad}, {.x = -kMitad}}},
       .esperado = {0, 0, 0, 1, 0}},
      {.nombre = "keyboard: both arrows up and down",
       .modo = 0,
       .guion = {.pulsadas = {Tecla::Arriba, Tecla::Abajo}},
       .esperado = {1, 1, 0, 0, 0}},
      {.nombre = "keyboard: space does not fire",
       .modo = 0,
       .guion = {.pulsadas = {Tecla::Espacio, Tecla::Derecha}},
       .esperado = {0, 0, 1, 0, 0}},
      {.nombre = "joystick asked for, none attached: the keyboard",
       .modo = 1,
       .guion = {.pulsadas = {Tecla::Izquierda}},
       .esperado = {0, 0, 0, 1, 0}},
      {.nombre = "keyboard asked for, a joystick attached: the keyboard",
       .modo = 2,
       .guion = {.joysticks = {{.x = kMitad, .botones = {kPulsado}}}, .pulsadas = {Tecla::Arriba}},
       .esperado = {1, 0, 0, 0, 0}},
      {.nombre = "joystick lost once, then read",
       .modo = 1,
       .guion = {.joysticks = {{.x = kMitad, .fallos = {.perdidas = 1}}}},
       .esperado = {0, 0, 1, 0, 0}},
      {.nombre = "keyboard lost twice, then read",
       .modo = 0,
       .guion = {.teclado = {.perdidas = 2}, .pulsadas = {Tecla::Abajo}},
       .esperado = {0, 1, 0, 0, 0}},
      {.nombre = "joystick unplugged after the start: no flags, no message",
       .modo = 1,
       .guion = {.joysticks = {{.x = kMitad}}},
       .despues = [](input::Guion& g) { g.joysticks[0].conectado = false; },
       .esperado = {0, 0, 0, 0, 0}},
      {.nombre = "joystick that cannot be acquired",
       .modo = 1,
       .guion = {.joysticks = {{.x = kMitad, .fallos = {.adquirible = false}}}},
       .esperado = {0, 0, 0, 0, 0},
       .mensajes = kNoAdquirido},
      {.nombre = "a device that is no joystick gets no data format, so it is never acquired",
       .modo = 1,
       .guion = {.joysticks = {{.tipo = 0x0105, .x = kMitad}}},
       .esperado = {0, 0, 0, 0, 0},
       .mensajes = kNoAdquirido},
      {.nombre = "joystick refused: first message, the keyboard",
       .modo = 1,
       .guion = {.joysticks = {{.x = kMitad, .fallos = {.creable = false}}}, .pulsadas = {Tecla::Arriba}},
       .esperado = {1, 0, 0, 0, 0},
       .mensajes = "No se pudo crear el dispositivo IDirectInputDevice\n"},
      {.nombre = "joystick without poll: second message, the keyboard",
       .modo = 1,
       .guion = {.joysticks = {{.x = kMitad, .fallos = {.sondeable = false}}}, .pulsadas = {Tecla::Arriba}},
       .esperado = {1, 0, 0, 0, 0},
       .mensajes = "No se pudo crear el dispositivo IDirectInputDevice2\n"},
      {.nombre = "no keyboard: first message, then nothing to read",
       .modo = 0,
       .guion = {.teclado = {.creable = false}, .pulsadas = {Tecla::Arriba}},
       .esperado = {0, 0, 0, 0, 0},
       .mensajes = "No se pudo crear el dispositivo IDirectInputDevice\n"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    *guion = c.guion;
    EstadoEntrada e{};
    const std::string mensajes = Errores([&] {
      EXPECT_EQ(IniciarDInput(c.modo), 1);
      if (c.despues != nullptr) c.despues(*guion);
      e = DirectInputPollDevice();
    });
    EXPECT_EQ(DeRegistro(e), c.esperado);
    EXPECT_EQ(mensajes, c.mensajes);
    CerrarDInput();
    EXPECT_EQ(input::ObjetosVivos(), 0);
  }
}

TEST_F(Mandos, TheWindowSystemsKeyboardFiresWithSpaceInAnyState) {
  guion->pulsadas = {Tecla::Arriba, Tecla::Derecha, Tecla::Espacio};
  guion->joysticks = {{.x = -kMitad}};
  const Banderas esperado{1, 0, 1, 0, 1};
  EXPECT_EQ(DeRegistro(NonDirectInputPollDevice()), esperado) << "before any start";
  ASSERT_EQ(IniciarDInput(1), 1);
  EXPECT_EQ(DeRegistro(NonDirectInputPollDevice()), esperado) << "with the joystick in use";
  EXPECT_EQ(DeRegistro(DirectInputPollDevice()), (Banderas{0, 0, 0, 1, 0}));
  CerrarDInput();
  guion->arranca = false;
  EXPECT_EQ(IniciarDInput(0), 0);
  EXPECT_EQ(DeRegistro(NonDirectInputPollDevice()), esperado) << "with no input source started";
}

TEST_F(Mandos, NothingIsReadBeforeAStartOrAfterAFailedOne) {
  guion->pulsadas = {Tecla::Arriba};
  EXPECT_EQ(Errores([] { EXPECT_EQ(DeRegistro(DirectInputPollDevice()), Banderas{}); }), "");
  guion->arranca = false;
  EXPECT_EQ(IniciarDInput(0), 0);
  EXPECT_EQ(input::ObjetosVivos(), 0) << "nothing made";
  EXPECT_EQ(Errores([] { EXPECT_EQ(DeRegistro(DirectInputPollDevice()), Banderas{}); }), "");
}

TEST_F(Mandos, CloseReleasesEverythingAndAStartAgainReadsAgain) {
  guion->joysticks = {{.y = -kMitad}};
  ASSERT_EQ(IniciarDInput(1), 1);
  EXPECT_EQ(input::ObjetosVivos(), 3) << "interface, keyboard and joystick";
  ASSERT_EQ(IniciarDInput(1), 1);
  EXPECT_EQ(input::ObjetosVivos(), 3) << "a second start replaces the first set";
  CerrarDInput();
  EXPECT_EQ(input::ObjetosVivos(), 0);
  EXPECT_EQ(DeRegistro(DirectInputPollDevice()), Banderas{});
  CerrarDInput();
  ASSERT_EQ(IniciarDInput(1), 1);
  EXPECT_EQ(DeRegistro(DirectInputPollDevice()), (Banderas{1, 0, 0, 0, 0}));
}

}  // namespace
