// The planner's module state: all it keeps between calls, in two blocks.
//   EstadoModulo  one per thread (a planner is used from one thread at a time, and each thread
//                 gets its own maps, window and hooks); reached through Estado().
//   Ajustes       the process-wide settings, atomics written by the host's setting calls.
// Hot paths (the event pump once per search iteration, the segment test) reach the per-thread
// block through EstadoRapido: one per-thread block without constructor, at a fixed offset of the
// thread pointer, that holds the pump's counters and the block's address.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "planner/dilatado.h"
#include "planner/holgura.h"
#include <imaging/imaging.h>
#include <trazea/trazea.h>

#if defined(__GNUC__) && !defined(_WIN32)
#define TRAZEA_TLS_RAPIDO __attribute__((tls_model("initial-exec")))
#else
#define TRAZEA_TLS_RAPIDO
#endif

namespace trazea {

struct VentanaDepuracion;

// ---- Random generator ----------------------------------------------------------------------------
// Uniform reals in [0, 1) with 24 bits (a single's mantissa). Seeded once per builder call from
// the clock (or from the host's fixed seed); a re-seed point stirs the clock into the running
// state without restarting the sequence, and changes nothing under a fixed seed.
class Aleatorio {
 public:
  void Sembrar();    // start of a builder call
  void Resembrar();  // the later re-seed points
  float Siguiente();

 private:
  uint64_t estado_ = 0x853c49e6748fea9bULL;
};

// ---- Segment test scratch ------------------------------------------------------------------------
// Obstacle bitmap of the map: one bit per pixel, set where all three bands are 0; each row padded
// with clear bits to whole 64-bit words. A quarter of a byte per pixel where the map takes three,
// so the rows a test looks at stay in cache even on a large map. Rebuilt when the map buffer's id
// or its write generation changes.
struct MapaBits {
  MIL_ID id = M_NULL;
  uint64_t generacion = 0;  // 0: nothing built
  int64_t ancho = 0, alto = 0;
  int64_t palabras = 0;  // words per row
  std::vector<uint64_t> bits;
  // Each band of kFilasBanda rows as one row, the OR of its rows word by word; empty when not
  // built (a bitmap made by hand), and then nothing relies on it.
  static constexpr int64_t kFilasBanda = 8;
  std::vector<uint64_t> bandas;
};

// How the segment tests were answered: by the clearance prefilter (clear, blocked) or by the
// exact test over the mask's spans.
struct CuentasPrefiltro {
  int64_t libres = 0, bloqueados = 0, exactas = 0;
  int64_t bitsLibres = 0, bitsBloqueados = 0;  // of those, answered by the grown bitmaps
  int64_t ventanas = 0;                        // exact tests the grown bitmaps narrowed
};

// The squared distances the bitmap prefilter's three bitmaps are grown by (-1: none).
struct ClavesBits {
  int64_t fuera = -1, dentro = -1, disco = -1;
  bool operator==(const ClavesBits&) const = default;
};

// Kept between calls so that a test allocates nothing: per-row outline extremes, the discs'
// half-widths by row distance (for the radius they were last built for), the bitmap, its
// clearance map and its grown bitmaps.
struct Borrador {
  std::vector<int64_t> izquierda, derecha;
  std::vector<int64_t> semiancho;
  int64_t radioSemiancho = -1;
  MapaBits mapa;
  // The clearance map of `mapa`, built once enough tests have run on it to pay for it, dropped
  // with it (Recta).
  MapaHolgura holgura;
  bool holguraLista = false;
  int64_t pruebasDelMapa = 0;  // tests since `mapa` was built that the bitmaps did not serve
  // `mapa` grown by the squared distances of one radius (Recta's bitmap prefilter): `fuera` to
  // clear a test, `dentro` to block it, `disco` by the end discs' own radius. Built once enough
  // tests in a row have asked for that radius, dropped with `mapa`.
  MapaDilatado fuera, dentro, disco;
  BorradorDilatado crecer;
  bool dilatadoListo = false;
  ClavesBits clavesHechas;      // what they were grown by
  double radioHecho = -1.0;     // the last radius found to have those
  ClavesBits clavesPedidas;     // what the tests in a row asked for
  int64_t pruebasDelRadio = 0;  // how many
  CuentasPrefiltro cuentas;     // counted by Recta, read by tests and benchmarks
};

// ---- Host hooks ------------------------------------------------------------------------------------
struct Ganchos {
  std::function<void()> eventos;                     // InstalarGanchoEventos; called by the pump
  std::function<void(const std::string&)> mensajes;  // InstalarManejadorMensajes; MostrarMensaje
  std::function<int64_t()> reloj;                    // InstalarReloj; AhoraMs and the timer
};

// ---- Per-thread state --------------------------------------------------------------------------------
struct EstadoModulo {
  EstadoModulo();
  ~EstadoModulo();  // clears EstadoRapido::estado first, so nothing reaches it while it goes
  EstadoModulo(const EstadoModulo&) = delete;
  EstadoModulo& operator=(const EstadoModulo&) = delete;

  // The ids of the last map load: written by CargarMapa; the segment test reads BufferMapa;
  // DesalocatarMIL frees both buffers but leaves the ids. The work buffer is allocated and cleared
  // to white with the map, and nothing draws into it.
  MIL_ID AplicacionMIL = 0;
  MIL_ID SistemaMIL = 0;
  MIL_ID BufferMapa = 0;
  MIL_ID BufferTrabajo = 0;
  // The pair that this thread's last load allocated and no DesalocatarMIL has freed since, so
  // that the next load frees it (CargarMapa, DesalocatarMIL).
  struct {
    MIL_ID mapa = 0;
    MIL_ID trabajo = 0;
    bool vivo = false;
  } parCargado;
  std::unique_ptr<VentanaDepuracion> buffer;      // the debug window; made by Ventana(), never closed
  Arreglo2D<double> TablaSplines{0, 1000, 0, 1};  // spline sample store, kept between Splines calls
  int planificando = 0;            // depth of RoadMap / RoadMap2 / backtracking; GuardiaPlanificacion
  std::vector<Velmor*> enUso;      // objects whose methods run, innermost last; EnUso
  std::vector<Velmor*> aplazados;  // deleted while in use (Velmor::operator delete), destroyed by EnUso
  Borrador borrador;               // the segment test's scratch; written by Recta only
  Aleatorio generador;             // the builders' generator; seeded by each builder call
  // Rows of the builders' lists for the build that PlanificarRuta calls (0: the host's setting),
  // so that its published build never ends in fault 9 and no other thread's build is touched.
  int32_t capacidadListasPropia = 0;
  Ganchos ganchos;  // the host's hooks; written by the Instalar* calls
  // The last map file read (its bytes), kept so that the next load reuses the storage; written by
  // Lienzo::Abrir only.
  imaging::LecturaBmp lecturaBmp;
};

// What the hot paths read, without constructor, so that it is reached with no initialisation
// check (a thread_local with a constructor goes through one that costs more than the pump).
struct EstadoRapido {
  // This thread's EstadoModulo once Estado() made it; null again once it is destroyed (a Velmor
  // of static storage may outlive it).
  EstadoModulo* estado = nullptr;
  // Pumps that may still pass without doing anything: the pump sets it, whatever gives the pump
  // work sets it back to 0 (see BombearEventos).
  int32_t bombasEnVacio = 0;
  bool hayGancho = false;  // ganchos.eventos is set; InstalarGanchoEventos
  bool hayReloj = false;   // ganchos.reloj is set; InstalarReloj
  // With the timer on, the pump reads the steady clock once every `periodo` pumps; the period
  // adapts so that readings stay 50 to 200 microseconds apart (the pump and Temporizador).
  uint32_t periodo = 1;
  int64_t ultimaNs = 0;  // the pump's last reading of the steady clock
  // Calls into host code (the events hook, the message handler, the host's clock), raised before
  // each: while it stands still, nothing but the planner has touched the host's matrices.
  uint64_t llamadasAlHost = 0;
};
extern constinit thread_local EstadoRapido rapido TRAZEA_TLS_RAPIDO;

EstadoModulo& EstadoNuevo();  // makes this thread's state on first use
inline EstadoModulo& Estado() {
  EstadoModulo* e = rapido.estado;
  return e != nullptr ? *e : EstadoNuevo();
}
inline Aleatorio& Generador() {
  return Estado().generador;
}

// ---- Process-wide settings ----------------------------------------------------------------------------
struct Ajustes {
  std::atomic<bool> pantallaPermitida{true};   // may the debug window reach a screen; PermitirPantalla
  std::atomic<bool> semillaFija{false};        // FijarSemilla / QuitarSemilla; read by Aleatorio
  std::atomic<uint64_t> semilla{0};            // FijarSemilla
  std::atomic<int32_t> capacidadListas{1001};  // rows of the builders' lists; FijarCapacidadListas
  std::atomic<bool> prefiltro{true};           // Recta's prefilters; ActivarPrefiltro, ElegirPrefiltros
  std::atomic<bool> prefiltroHolgura{true};    // of those, the clearance map's; ElegirPrefiltros
  std::atomic<bool> prefiltroBits{true};       // and the grown bitmaps'; ElegirPrefiltros
  std::atomic<bool> desconocidoLibre{false};  // a grid map's unknown cells are free; TratarCeldasDesconocidas
};
extern Ajustes ajustes;

}  // namespace trazea
