// The debug window, its timer, the event pump, the message box and the clock, with the host
// settings that reach them. All of it is per thread, like the module state it serves (estado_trazea.h).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>

#include "bindings/pantalla/pantalla.h"
#include "planner/constructor.h"
#include "planner/interno.h"

namespace trazea {

namespace {

// The canvas as the window shows it.
pantalla::Imagen Imagen(const Lienzo& lienzo) {
  return {lienzo.Ancho(), lienzo.Alto(), reinterpret_cast<const uint32_t*>(lienzo.Pixeles().data()),
          lienzo.Version()};
}

constexpr int64_t kLecturaCortaNs = 50'000;
constexpr int64_t kLecturaLargaNs = 200'000;
constexpr uint32_t kPeriodoMaximo = 4096;

int64_t RelojFirmeNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Times in nanoseconds of the timer's clock, so that a tick never comes before its interval has
// passed in full (whole milliseconds on both ends would let it come up to one early).
void Tic(Temporizador& t, int64_t ahoraNs) {
  int64_t transcurrido = 0;
  if (__builtin_sub_overflow(ahoraNs, t.inicio, &transcurrido))
    transcurrido = ahoraNs < 0 ? INT64_MIN : INT64_MAX;
  if (transcurrido >= static_cast<int64_t>(t.intervalo) * 1'000'000) {
    t.objetivo->final = true;
    t.inicio = ahoraNs;
  }
}

}  // namespace

int64_t AhoraMs() {
  if (rapido.hayReloj) {
    ++rapido.llamadasAlHost;
    return Estado().ganchos.reloj();
  }
  return RelojFirmeNs() / 1'000'000;
}

namespace {
// A host clock beyond about 9.2e12 ms has no nanoseconds in 64 bits: its readings saturate.
int64_t AhoraNs() {
  if (!rapido.hayReloj) return RelojFirmeNs();
  ++rapido.llamadasAlHost;
  const int64_t ms = Estado().ganchos.reloj();
  int64_t ns = 0;
  if (__builtin_mul_overflow(ms, int64_t{1'000'000}, &ns)) return ms < 0 ? INT64_MIN : INT64_MAX;
  return ns;
}
}  // namespace

void Temporizador::Habilitar(Velmor* obj, int32_t ms) {
  objetivo = obj;
  intervalo = ms;
  habilitado = true;
  inicio = AhoraNs();
  // A hand-driven clock keeps the timer on its readings, so that tests are exact.
  DesarmarTemporizadorSistema(*this);
  delSistema = !rapido.hayReloj && ms > 0 && ArmarTemporizadorSistema(*this);
  rapido.periodo = 1;
  rapido.ultimaNs = RelojFirmeNs();
  rapido.bombasEnVacio = 0;
}

void Temporizador::Deshabilitar() {
  habilitado = false;
  if (delSistema) DesarmarTemporizadorSistema(*this);
  delSistema = false;
}

Temporizador::~Temporizador() {
  SoltarTemporizadorSistema(*this);
}

void BombearEventosCompleto() {
  EstadoRapido& b = rapido;
  EstadoModulo& e = Estado();
  if (VentanaDepuracion* v = e.buffer.get()) {
    Temporizador& t = v->temporizador;
    if (t.habilitado && t.intervalo > 0 && t.objetivo != nullptr) {
      if (b.hayReloj && !t.delSistema) {
        Tic(t, AhoraNs());  // a hand-driven clock is looked at every time, so tests are exact
      } else {
        // The steady clock spaces the looks at the timer (the clock itself, or the window
        // system's queue).
        const int64_t ahora = RelojFirmeNs();
        const int64_t paso = ahora - b.ultimaNs;
        b.ultimaNs = ahora;
        if (paso > kLecturaLargaNs && b.periodo > 1) {
          b.periodo /= 2;
        } else if (paso < kLecturaCortaNs && b.periodo < kPeriodoMaximo) {
          b.periodo *= 2;
        }
        if (t.delSistema) {
          AtenderTemporizadorSistema(t);
        } else {
          Tic(t, ahora);
        }
      }
    }
    if (v->visible) v->Refrescar();
  }
  if (b.hayGancho) {
    // A copy, so that a hook may install another one (or none) while it runs.
    const std::function<void()> gancho = e.ganchos.eventos;
    ++b.llamadasAlHost;
    gancho();
  }
  // Decided after the hook, which may have changed any of it.
  const VentanaDepuracion* v = e.buffer.get();
  if (b.hayGancho || b.hayReloj || (v != nullptr && v->visible)) {
    b.bombasEnVacio = 0;
  } else if (v != nullptr && v->temporizador.habilitado) {
    b.bombasEnVacio = static_cast<int32_t>(b.periodo) - 1;
  } else {
    b.bombasEnVacio = static_cast<int32_t>(kPeriodoMaximo) - 1;
  }
}

void Ceder(const Velmor& obj) {
  BombearEventos();
  if (obj.final) LanzarFalla(18);
}

void MostrarMensaje(const std::string& texto) {
  const Ganchos& ganchos = Estado().ganchos;
  if (ganchos.mensajes) {
    // A copy, so that a handler may install another one (or none) while it runs.
    const std::function<void(const std::string&)> manejador = ganchos.mensajes;
    ++rapido.llamadasAlHost;
    manejador(texto);
    return;
  }
  std::fprintf(stderr, "%s\n", texto.c_str());
  std::fflush(stderr);
}

// ---- The window --------------------------------------------------------------------------------

void VentanaDepuracion::Mostrar() {
  visible = true;
  rapido.bombasEnVacio = 0;
  if (!ajustes.pantallaPermitida.load(std::memory_order_relaxed)) return;
  if (!pantalla) {
    pantalla = pantalla::Abrir();
    if (pantalla) pantalla->Redimensionar(anchoTwips / kTwipsPorPixel, altoTwips / kTwipsPorPixel);
  }
  if (!pantalla) return;
  pantalla->Mostrar(titulo, Imagen(mapa));
  if (estado == EstadoVentana::Minimizada) pantalla->Minimizar();
}

void VentanaDepuracion::Ocultar() {
  visible = false;
  if (pantalla) pantalla->Ocultar();
}

void VentanaDepuracion::FijarEstado(EstadoVentana e) {
  estado = e;
  if (!pantalla || !visible) return;
  if (e == EstadoVentana::Minimizada) {
    pantalla->Minimizar();
  } else {
    pantalla->Restaurar();
  }
}

void VentanaDepuracion::FijarTamano(int32_t anchoTw, int32_t altoTw) {
  // Kept for the host to read; a back-end that sizes its own windows takes it as the client area
  // (the others keep the window fitting the canvas).
  anchoTwips = anchoTw;
  altoTwips = altoTw;
  if (pantalla) pantalla->Redimensionar(anchoTw / kTwipsPorPixel, altoTw / kTwipsPorPixel);
}

void VentanaDepuracion::Refrescar() {
  if (!visible || !pantalla) return;
  if (!ajustes.pantallaPermitida.load(std::memory_order_relaxed)) {
    pantalla->Ocultar();
    pantalla.reset();
    return;
  }
  pantalla->Refrescar(Imagen(mapa));
}

// ---- Host settings -----------------------------------------------------------------------------

void InstalarGanchoEventos(std::function<void()> gancho) {
  Ganchos& g = Estado().ganchos;
  g.eventos = std::move(gancho);
  rapido.hayGancho = static_cast<bool>(g.eventos);
  rapido.bombasEnVacio = 0;
}

void InstalarManejadorMensajes(std::function<void(const std::string& texto)> manejador) {
  Estado().ganchos.mensajes = std::move(manejador);
}

void InstalarReloj(std::function<int64_t()> milisegundos) {
  Ganchos& g = Estado().ganchos;
  g.reloj = std::move(milisegundos);
  rapido.hayReloj = static_cast<bool>(g.reloj);
  rapido.bombasEnVacio = 0;
}

void PermitirPantalla(bool permitir) {
  ajustes.pantallaPermitida.store(permitir, std::memory_order_relaxed);
}

}  // namespace trazea
