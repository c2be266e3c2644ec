// The event pump: the timer's tick on a clock the test drives, the host's hook, re-entry, the
// message handler and the window that never needs a display.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "planner/interno.h"
#include "tests/comun/mapas_ascii.h"
#include "tests/comun/planificador.h"
#include <trazea/trazea.h>

namespace {

class Bomba : public prueba::Planificador {
 protected:
  void SetUp() override {
    trazea::InstalarReloj([this] { return reloj_; });
  }
  int64_t reloj_ = 1000;
};

TEST_F(Bomba, TimerTicksOncePerIntervalOnTheInstalledClock) {
  trazea::Velmor v;
  trazea::Temporizador& t = trazea::Ventana().temporizador;
  t.Habilitar(&v, 100);
  EXPECT_EQ(trazea::AhoraMs(), 1000);
  // (clock reading, final expected after the pump); the test clears final after each tick.
  const std::pair<int64_t, bool> pasos[] = {{1000, false}, {1099, false}, {1100, true}, {1150, false},
                                            {1199, false}, {1200, true},  {1450, true}, {1500, false},
                                            {1549, false}, {1550, true}};
  for (const auto& [ms, tic] : pasos) {
    reloj_ = ms;
    trazea::BombearEventos();
    EXPECT_EQ(v.final, tic) << ms;
    v.final = false;
  }
  t.Deshabilitar();
  reloj_ = 100000;
  trazea::BombearEventos();
  EXPECT_FALSE(v.final);
}

// A host clock past 9.2e12 ms has no nanoseconds in 64 bits; its readings saturate, so the timer
// still ticks once its interval has passed.
TEST_F(Bomba, TimerTicksOnAHostClockBeyondTheNanosecondRange) {
  const std::pair<int64_t, int64_t> casos[] = {
      {9'000'000'000'000, 9'300'000'000'000}, {-9'300'000'000'000, 0}, {0, INT64_MAX}};
  for (const auto& [armado, despues] : casos) {
    SCOPED_TRACE(testing::Message() << armado << " -> " << despues);
    trazea::Velmor v;
    trazea::Temporizador& t = trazea::Ventana().temporizador;
    reloj_ = armado;
    t.Habilitar(&v, 1000);
    trazea::BombearEventos();
    EXPECT_FALSE(v.final);
    reloj_ = despues;
    trazea::BombearEventos();
    EXPECT_TRUE(v.final);
    t.Deshabilitar();
  }
}

TEST_F(Bomba, TimerWithoutIntervalOrTargetNeverTicks) {
  trazea::Velmor v;
  trazea::Temporizador& t = trazea::Ventana().temporizador;
  for (int32_t intervalo : {0, -5}) {
    t.Habilitar(&v, intervalo);
    reloj_ += 1'000'000;
    trazea::BombearEventos();
    EXPECT_FALSE(v.final) << intervalo;
  }
  t.Habilitar(nullptr, 10);
  reloj_ += 1'000'000;
  trazea::BombearEventos();  // must not touch any object
  // On the steady clock a long interval does not tick however often the pump runs.
  trazea::InstalarReloj(nullptr);
  t.Habilitar(&v, 1'000'000'000);
  for (int i = 0; i < 200'000; ++i) trazea::BombearEventos();
  EXPECT_FALSE(v.final);
}

TEST_F(Bomba, HookRunsOnEveryPumpAfterTheTickAndMaySetFinal) {
  trazea::Velmor v;
  std::vector<bool> visto;
  trazea::InstalarGanchoEventos([&] {
    visto.push_back(v.final);
    if (visto.size() == 3) v.final = true;
  });
  trazea::Ventana().temporizador.Habilitar(&v, 50);
  trazea::BombearEventos();
  reloj_ += 50;
  trazea::BombearEventos();  // the hook already sees the tick's flag
  v.final = false;
  trazea::BombearEventos();
  EXPECT_EQ(visto, (std::vector<bool>{false, true, false}));
  EXPECT_TRUE(v.final);
  trazea::InstalarGanchoEventos(nullptr);
  trazea::BombearEventos();
  EXPECT_EQ(visto.size(), 3u);

  // A hook may remove itself while it runs; it is not called again.
  int veces = 0;
  trazea::InstalarGanchoEventos([&veces] {
    ++veces;
    trazea::InstalarGanchoEventos(nullptr);
  });
  trazea::BombearEventos();
  trazea::BombearEventos();
  EXPECT_EQ(veces, 1);
}

// A search that ends with a fault leaves the timer on, aimed at its object; the host may then
// destroy that object, and a later tick must not write into it.
TEST_F(Bomba, TimerLeftOnByAFaultedSearchNeverReachesADestroyedObject) {
  alignas(trazea::Velmor) unsigned char sitio[sizeof(trazea::Velmor)];
  auto* v = new (sitio) trazea::Velmor;
  ASSERT_EQ(prueba::BusquedaQueFalla(*v, 50), 9);
  EXPECT_TRUE(trazea::Ventana().temporizador.habilitado);  // as the faulted search left it
  v->~Velmor();
  std::memset(sitio, 0, sizeof sitio);
  reloj_ += 1000;
  trazea::BombearEventos();
  for (unsigned char byte : sitio) ASSERT_EQ(byte, 0);
  // The next search aims it at its own object again.
  trazea::Velmor otro;
  trazea::Ventana().temporizador.Habilitar(&otro, 50);
  reloj_ += 50;
  trazea::BombearEventos();
  EXPECT_TRUE(otro.final);
}

TEST_F(Bomba, PlanningCallEnteredFromTheHookFaultsFive) {
  int32_t falla = 0;
  int llamadas = 0;
  trazea::InstalarGanchoEventos([&] {
    ++llamadas;
    falla = prueba::FallaDe([&] { trazea::GuardiaPlanificacion segunda; });
  });
  {
    trazea::GuardiaPlanificacion primera;
    trazea::BombearEventos();
  }
  EXPECT_EQ(llamadas, 1);
  EXPECT_EQ(falla, 5);
  falla = 0;
  trazea::BombearEventos();  // outside a planning call the hook may start one
  EXPECT_EQ(falla, 0);
}

TEST_F(Bomba, MessagesGoToTheHandlerOrToStandardError) {
  testing::internal::CaptureStderr();
  trazea::MostrarMensaje("No se ha encontrado camino");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "No se ha encontrado camino\n");
  std::vector<std::string> recibidos;
  trazea::InstalarManejadorMensajes([&](const std::string& t) { recibidos.push_back(t); });
  testing::internal::CaptureStderr();
  trazea::MostrarMensaje("uno");
  trazea::MostrarMensaje("dos");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(recibidos, (std::vector<std::string>{"uno", "dos"}));
}

TEST_F(Bomba, MessageHandlerMayRemoveItselfWhileItRuns) {
  std::vector<std::string> recibidos;
  // The capture is large enough to live outside the handler object, so that freeing the handler
  // early shows under the address sanitizer.
  const std::string prefijo(64, '>');
  trazea::InstalarManejadorMensajes([&recibidos, prefijo](const std::string& t) {
    trazea::InstalarManejadorMensajes(nullptr);
    recibidos.push_back(prefijo + t);
  });
  trazea::MostrarMensaje("uno");
  testing::internal::CaptureStderr();
  trazea::MostrarMensaje("dos");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "dos\n");
  EXPECT_EQ(recibidos, (std::vector<std::string>{prefijo + "uno"}));
}

TEST_F(Bomba, ClockCanBeReplacedAndRestored) {
  reloj_ = -7;
  EXPECT_EQ(trazea::AhoraMs(), -7);
  trazea::InstalarReloj(nullptr);
  EXPECT_GE(trazea::AhoraMs(), 0);
}

TEST_F(Bomba, ShownWindowWithoutAScreenKeepsCanvasAndPump) {
  trazea::VentanaDepuracion& w = trazea::Ventana();
  w.mapa.CargarImagen(fixture::EscribirAscii({"#.", ".."}, "ventana.bmp"));
  w.Mostrar();
  EXPECT_TRUE(w.visible);
  EXPECT_EQ(w.pantalla, nullptr);  // the screen was not allowed
  w.FijarEstado(trazea::EstadoVentana::Minimizada);
  w.FijarTamano(9000, 7000);
  for (int i = 0; i < 1000; ++i) trazea::BombearEventos();
  EXPECT_EQ(w.estado, trazea::EstadoVentana::Minimizada);
  EXPECT_EQ(w.anchoTwips, 9000);
  EXPECT_EQ(w.titulo, "Debug Window");
  EXPECT_EQ(w.mapa.LeerPunto(0, 0), 0);  // reading works whether shown or not
  w.Ocultar();
  EXPECT_FALSE(w.visible);
  w.FijarEstado(trazea::EstadoVentana::Normal);
}

}  // namespace
