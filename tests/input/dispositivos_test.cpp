// The input layer over scripted sources: formats, properties, the axis scaling, loss and
// re-acquisition, and both key numberings.
#include <gtest/gtest.h>

#include <input/input.h>

namespace {

using input::Resultado;

// A scripted source in use for one test; the system's source again afterwards.
class Entrada : public testing::Test {
 protected:
  void SetUp() override { input::UsarGuion(guion); }
  void TearDown() override {
    input::UsarSistema();
    EXPECT_EQ(input::ObjetosVivos(), 0);
  }
  // A joystick of the script, made, formatted and acquired (released with the interface by the caller).
  input::Id Joystick(input::Id interfaz, int32_t instancia) {
    const input::Id j = input::CrearJoystick(interfaz, instancia);
    EXPECT_EQ(input::FijarFormato(j, input::Formato::Joystick), Resultado::Correcto);
    EXPECT_EQ(input::Adquirir(j), Resultado::Correcto);
    return j;
  }
  std::shared_ptr<input::Guion> guion = std::make_shared<input::Guion>();
};

struct CasoEje {
  int32_t minimo, maximo, zona, saturacion;
  int32_t crudo, esperado;
};

TEST_F(Entrada, AxesFollowRangeDeadZoneAndSaturation) {
  const CasoEje casos[] = {
      {.minimo = -10, .maximo = 10, .zona = 3000, .saturacion = 2000, .crudo = 0, .esperado = 0},
      {.minimo = -10, .maximo = 10, .zona = 3000, .saturacion = 2000, .crudo = 9800, .esperado = 0},
      {.minimo = -10, .maximo = 10, .zona = 3000, .saturacion = 2000, .crudo = 9900, .esperado = 10},
      {.minimo = -10, .maximo = 10, .zona = 3000, .saturacion = 2000, .crudo = -32767, .esperado = -10},
      {.minimo = -100, .maximo = 100, .zona = 2000, .saturacion = 8000, .crudo = 16384, .esperado = 50},
      {.minimo = 0, .maximo = 100, .zona = 0, .saturacion = 10000, .crudo = 0, .esperado = 50},
      {.minimo = -32767, .maximo = 32767, .zona = 0, .saturacion = 10000, .crudo = -1234, .esperado = -1234},
  };
  guion->joysticks.push_back({});
  const input::Id interfaz = input::CrearInterfaz();
  const input::Id j = Joystick(interfaz, 0);
  for (const CasoEje& c : casos) {
    ASSERT_EQ(input::FijarRango(j, c.minimo, c.maximo), Resultado::Correcto);
    ASSERT_EQ(input::FijarZonaMuerta(j, c.zona), Resultado::Correcto);
    ASSERT_EQ(input::FijarSaturacion(j, c.saturacion), Resultado::Correcto);
    guion->joysticks[0].x = c.crudo;
    guion->joysticks[0].y = -c.crudo;
    input::EstadoJoystick e;
    ASSERT_EQ(input::LeerJoystick(j, &e), Resultado::Correcto);
    EXPECT_EQ(e.x, c.esperado) << c.crudo << " in " << c.minimo << ".." << c.maximo;
    EXPECT_EQ(e.y, c.minimo + c.maximo - c.esperado) << "the y axis scales alike";
  }
  input::LiberarDispositivo(j);
  input::LiberarInterfaz(interfaz);
}

TEST_F(Entrada, RefusesFormatsAndPropertiesThatDoNotFitTheDevice) {
  guion->joysticks.push_back({.tipo = 0x0105});  // low byte 5: not a joystick
  guion->joysticks.push_back({});
  const input::Id interfaz = input::CrearInterfaz();
  const input::Id pad = input::CrearJoystick(interfaz, 0);
  const input::Id palanca = input::CrearJoystick(interfaz, 1);
  const input::Id teclado = input::CrearTeclado(interfaz);
  EXPECT_EQ(input::FijarFormato(pad, input::Formato::Joystick), Resultado::Fallo);
  EXPECT_EQ(input::Adquirir(pad), Resultado::Fallo) << "no data format";
  EXPECT_EQ(input::FijarFormato(teclado, input::Formato::Joystick), Resultado::Fallo);
  EXPECT_EQ(input::FijarFormato(palanca, input::Formato::Teclado), Resultado::Fallo);
  EXPECT_EQ(input::FijarRango(teclado, -10, 10), Resultado::Fallo);
  EXPECT_EQ(input::FijarRango(palanca, 10, 10), Resultado::Fallo);
  EXPECT_EQ(input::FijarZonaMuerta(palanca, 10001), Resultado::Fallo);
  EXPECT_EQ(input::FijarSaturacion(palanca, -1), Resultado::Fallo);
  EXPECT_EQ(input::FijarAutoCentro(palanca, input::AutoCentro::Apagado), Resultado::Fallo)
      << "no force feedback";
  EXPECT_EQ(input::FijarBuffer(teclado, 16), Resultado::Correcto);
  input::EstadoJoystick e;
  EXPECT_EQ(input::LeerJoystick(palanca, &e), Resultado::Fallo) << "no data format";
  for (input::Id d : {pad, palanca, teclado}) input::LiberarDispositivo(d);
  EXPECT_EQ(input::FijarBuffer(teclado, 16), Resultado::Fallo) << "released";
  input::LiberarInterfaz(interfaz);
}

TEST_F(Entrada, AnUnpluggedJoystickIsLostUntilItCanBeReopened) {
  guion->joysticks.push_back({.x = 32767});
  const input::Id interfaz = input::CrearInterfaz();
  const input::Id j = input::CrearJoystick(interfaz, 0);
  ASSERT_EQ(input::FijarFormato(j, input::Formato::Joystick), Resultado::Correcto);
  EXPECT_EQ(input::Sondear(j), Resultado::NoAdquirido);
  ASSERT_EQ(input::Adquirir(j), Resultado::Correcto);
  guion->joysticks[0].conectado = false;
  input::EstadoJoystick e;
  EXPECT_EQ(input::Sondear(j), Resultado::Perdido);
  EXPECT_EQ(input::TomarEventos(j, 16), Resultado::Perdido) << "lost until acquired again";
  EXPECT_EQ(input::Adquirir(j), Resultado::Fallo);
  EXPECT_EQ(input::LeerJoystick(j, &e), Resultado::Perdido);
  guion->joysticks[0].conectado = true;
  EXPECT_EQ(input::Adquirir(j), Resultado::Correcto);
  EXPECT_EQ(input::LeerJoystick(j, &e), Resultado::Correcto);
  EXPECT_EQ(e.x, 32767);
  EXPECT_EQ(input::Desadquirir(j), Resultado::Correcto);
  EXPECT_EQ(input::TomarEventos(j, 16), Resultado::NoAdquirido);
  input::LiberarDispositivo(j);
  input::LiberarInterfaz(interfaz);
}

TEST_F(Entrada, KeysReadInBothNumberings) {
  using input::Tecla;
  guion->pulsadas = {Tecla::Arriba, Tecla::Izquierda, Tecla::Espacio, Tecla::MayusculasIzquierda};
  const input::Id interfaz = input::CrearInterfaz();
  const input::Id teclado = input::CrearTeclado(interfaz);
  ASSERT_EQ(input::FijarFormato(teclado, input::Formato::Teclado), Resultado::Correcto);
  ASSERT_EQ(input::Adquirir(teclado), Resultado::Correcto);
  input::EstadoTeclas dispositivo{}, virtuales{};
  ASSERT_EQ(input::LeerTeclado(teclado, &dispositivo), Resultado::Correcto);
  input::TeclasVirtuales(&virtuales);
  auto abajo = [](const input::EstadoTeclas& t) {
    std::vector<int> v;
    for (size_t i = 0; i < t.size(); ++i)
      if (t[i] & 0x80) v.push_back(static_cast<int>(i));
    return v;
  };
  EXPECT_EQ(abajo(dispositivo), (std::vector<int>{0x2A, 0x39, 0xC8, 0xCB}));
  EXPECT_EQ(abajo(virtuales), (std::vector<int>{0x10, 0x20, 0x25, 0x26, 0xA0}));
  input::LiberarDispositivo(teclado);
  input::LiberarInterfaz(interfaz);
}

TEST_F(Entrada, AScriptThatDoesNotStartMakesNoInterfaceButStillHasKeys) {
  guion->arranca = false;
  guion->pulsadas = {input::Tecla::Abajo};
  EXPECT_EQ(input::CrearInterfaz(), 0);
  EXPECT_EQ(input::CrearTeclado(0), 0);
  input::EstadoTeclas t{};
  input::TeclasVirtuales(&t);
  EXPECT_EQ(t[40], 0x80);
}

}  // namespace
