// The 58 exported functions with the argument bytes of their 32-bit callee-pops decoration
// (_Nombre@N): 4 for each int, id, pointer, handle or 16-bit value, 8 for each double. Each row is
// checked here against the prototype in rovimo.h when the library compiles, and a test checks that
// the version script (rovimo.map) and the built library export exactly the table's names. No
// Windows export list is made from it yet; the decorated names are what one would give.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

#include <rovimo/rovimo.h>

namespace rovimo {

template <class A>
constexpr int32_t BytesArgumento() {
  static_assert(std::is_arithmetic_v<A> || std::is_pointer_v<A>, "argument of no fixed slot");
  static_assert(sizeof(A) <= 8);
  return std::is_same_v<A, double> ? 8 : 4;
}

template <class F>
struct Firma;
template <class R, class... A>
struct Firma<R ROVIMO_LLAMADA(A...)> {
  static constexpr int32_t kBytes = (0 + ... + BytesArgumento<A>());
};

struct Exportacion {
  const char* nombre;
  int32_t bytes;
};

template <class F, int32_t N>
constexpr Exportacion Fila(const char* nombre) {
  static_assert(Firma<F>::kBytes == N, "decorated byte count differs from the prototype");
  return {nombre, N};
}

#define ROVIMO_FILA(f, n) Fila<decltype(f), n>(#f)
// The extensions' rows are spelt apart, so that the Windows build's export list, read from the
// ROVIMO_FILA rows, stays the 58.
#define ROVIMO_EXTENSION(f, n) Fila<decltype(f), n>(#f)

inline constexpr std::array<Exportacion, 58> kExportaciones = {
    // Robot link and motion
    ROVIMO_FILA(ConexionConRobot, 32),
    ROVIMO_FILA(DesconexionRobot, 0),
    ROVIMO_FILA(AvanzarRobot, 4),
    ROVIMO_FILA(RetrocederRobot, 4),
    ROVIMO_FILA(GirarRobotIzquierda, 4),
    ROVIMO_FILA(GirarRobotDerecha, 4),
    ROVIMO_FILA(DetenerTraslacionRobot, 0),
    ROVIMO_FILA(DetenerGiroRobot, 0),
    ROVIMO_FILA(GirarRobotHastaAnguloN, 8),
    ROVIMO_FILA(GetRobotPosition, 12),
    ROVIMO_FILA(ThreadState, 0),
    // Behaviours
    ROVIMO_FILA(CargarBehaviors, 4),
    ROVIMO_FILA(DescargarBehaviors, 0),
    ROVIMO_FILA(Behav_Loaded, 8),
    ROVIMO_FILA(Behav_Kill, 4),
    ROVIMO_FILA(Behav_Pause, 4),
    ROVIMO_FILA(Behav_Resume, 4),
    // Spline following and sonar
    ROVIMO_FILA(SeguirSpline, 28),
    ROVIMO_FILA(ObtenerLecturaSonares, 0),
    ROVIMO_FILA(VaciarBufferLecturasSonares, 0),
    // Map view
    ROVIMO_FILA(NuevoMapaMIL, 32),
    ROVIMO_FILA(AbrirMapaMIL, 52),
    ROVIMO_FILA(SalvarMapaMIL, 4),
    ROVIMO_FILA(CerrarMapaMIL, 4),
    ROVIMO_FILA(RecalcularMapaMIL, 44),
    ROVIMO_FILA(TransfMundoDispositivo, 24),
    ROVIMO_FILA(TransfDispositivoMundo, 24),
    ROVIMO_FILA(UsarZonaAltaResolucion, 0),
    ROVIMO_FILA(AjustarZonaAltaResolucion, 16),
    ROVIMO_FILA(NoUsarZonaAltaResolucion, 0),
    ROVIMO_FILA(PosicionarRobotVirtual, 36),
    ROVIMO_FILA(ActualizarVista, 36),
    ROVIMO_FILA(PintarPuntoTrayectoria, 16),
    ROVIMO_FILA(SplineTracer, 32),
    // Camera
    ROVIMO_FILA(InicializarSystemaMIL, 8),
    ROVIMO_FILA(CerrarSystemaMIL, 12),
    ROVIMO_FILA(ConectarCamaraMIL, 28),
    ROVIMO_FILA(DesconectarCamaraMIL, 12),
    ROVIMO_FILA(CaptarImagenCamaraMIL, 8),
    ROVIMO_FILA(GrabarBuffer, 0),
    // Pan-tilt unit
    ROVIMO_FILA(ConectarPAN_TILT, 4),
    ROVIMO_FILA(DesconectarPAN_TILT, 0),
    ROVIMO_FILA(PanDerecha, 4),
    ROVIMO_FILA(PanIzquierda, 4),
    ROVIMO_FILA(TiltArriba, 4),
    ROVIMO_FILA(TiltAbajo, 4),
    ROVIMO_FILA(DetenerPan, 0),
    ROVIMO_FILA(DetenerTilt, 0),
    ROVIMO_FILA(GirarPanHastaAnguloN, 8),
    ROVIMO_FILA(GirarTiltHastaAnguloN, 8),
    ROVIMO_FILA(PosicionPAN, 0),
    ROVIMO_FILA(PosicionTILT, 0),
    ROVIMO_FILA(VelocidadPAN, 0),
    ROVIMO_FILA(LanzarThreadPanTilt, 8),
    // Joystick and keyboard
    ROVIMO_FILA(IniciarDInput, 4),
    ROVIMO_FILA(DirectInputPollDevice, 0),
    ROVIMO_FILA(NonDirectInputPollDevice, 0),
    ROVIMO_FILA(CerrarDInput, 0),
};

// The extensions of rovimo.h's last heading, exported beside the 58 and never among them.
inline constexpr std::array<Exportacion, 2> kExtensiones = {
    ROVIMO_EXTENSION(AbrirMapaImagen, 40),
    ROVIMO_EXTENSION(SalvarMapaRejilla, 4),
};

#undef ROVIMO_FILA
#undef ROVIMO_EXTENSION

constexpr bool NombresDistintos() {
  std::array<std::string_view, kExportaciones.size() + kExtensiones.size()> nombres{};
  size_t n = 0;
  for (const auto& e : kExportaciones) nombres[n++] = e.nombre;
  for (const auto& e : kExtensiones) nombres[n++] = e.nombre;
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 1; j < n; ++j)
      if (nombres[i] == nombres[j]) return false;
  return true;
}
static_assert(NombresDistintos(), "a function is listed twice");

}  // namespace rovimo
