// Imaging start-up and end, the camera's digitizer and live buffer shown in the host's window,
// single grabs, and the recordings of the map view's visible buffer to numbered TIFF files.
#include <string>

#include "control/depuracion.h"
#include "control/estado.h"
#include "control/frontera.h"
#include <imaging/imaging.h>
#include <rovimo/rovimo.h>

namespace rovimo::camara {

namespace {

constexpr MIL_INT kInicioSistema = 0x80000;  // initialisation flag of both systems
constexpr MIL_INT kCanal = 0x20000000;       // the digitizer's input channel
constexpr MIL_INT kReferencia = 4010;        // the digitizer reference set, at kNivel
constexpr double kNivel = 0.5;
constexpr int kGrabaciones = 1000;  // mio00 to mio999

// On Windows the documented drive path; elsewhere the drive stands for the current directory.
#if defined(_WIN32)
constexpr const char* kPrefijoGrabacion = "c:\\mio";
#else
constexpr const char* kPrefijoGrabacion = "mio";
#endif

// "mio0" and the number below 10, "mio" and the number from 10 on.
std::string NombreGrabacion(int n) {
  return std::string(kPrefijoGrabacion) + (n < 10 ? "0" : "") + std::to_string(n) + ".tif";
}

}  // namespace

}  // namespace rovimo::camara

using namespace rovimo;

void ROVIMO_LLAMADA InicializarSystemaMIL(int32_t* aplicacion, int32_t* sistema) {
  Frontera("InicializarSystemaMIL", [&] {
    if (aplicacion == nullptr || sistema == nullptr) {
      Depurar("Rovimo: InicializarSystemaMIL: nowhere to give the ids back, nothing started");
      return;
    }
    MappAlloc(M_DEFAULT, aplicacion);
    MsysAlloc(M_SISTEMA_PANTALLA, M_DEFAULT, camara::kInicioSistema, sistema);
  });
}

void ROVIMO_LLAMADA CerrarSystemaMIL(int32_t aplicacion, int32_t sistema, int32_t otro_sistema) {
  Frontera("CerrarSystemaMIL", [&] {
    MsysFree(sistema);
    if (otro_sistema != 0) MsysFree(otro_sistema);
    MappFree(aplicacion);
    // No system of a closed application is used again: the next connect makes a new camera system.
    estado.camara.SistemaCamara = 0;
  });
}

// The last two arguments are not read. Each id goes on to the next call as the imaging layer made
// it (M_NULL when it refused), and to the host. The camera system is made once and reused by every
// later connect until CerrarSystemaMIL frees it: a new one each time would pile up, since only that
// close frees them.
void ROVIMO_LLAMADA ConectarCamaraMIL(void* ventana, int32_t* sistema, int32_t* display, int32_t* buffer,
                                      int32_t* digitalizador, int, int) {
  Frontera("ConectarCamaraMIL", [&] {
    if (sistema == nullptr || display == nullptr || buffer == nullptr || digitalizador == nullptr) {
      Depurar("Rovimo: ConectarCamaraMIL: nowhere to give the ids back, no camera connected");
      return;
    }
    MIL_ID sys = estado.camara.SistemaCamara, disp = M_NULL, dig = M_NULL, buf = M_NULL;
    if (sys == M_NULL) {
      MsysAlloc(M_SISTEMA_CAPTURA, M_DEFAULT, camara::kInicioSistema, &sys);
      estado.camara.SistemaCamara = sys;
    }
    *sistema = sys;
    MdispAlloc(sys, M_DEFAULT, "M_DEFAULT", M_DEFAULT, &disp);
    *display = disp;
    MdigAlloc(sys, M_DEFAULT, "M_CCIR", M_DEFAULT, &dig);
    *digitalizador = dig;
    MdigChannel(dig, camara::kCanal);
    MdigReference(dig, camara::kReferencia, camara::kNivel);
    MIL_INT ancho = 0, alto = 0;
    MdigInquire(dig, M_SIZE_X, &ancho);
    MdigInquire(dig, M_SIZE_Y, &alto);
    MbufAllocColor(sys, 3, ancho, alto, 8, M_ATRIB_CAMARA, &buf);
    *buffer = buf;
    MdispSelectWindow(disp, buf, ventana);
  });
}

void ROVIMO_LLAMADA DesconectarCamaraMIL(int32_t display, int32_t digitalizador, int32_t buffer) {
  Frontera("DesconectarCamaraMIL", [&] {
    MdispFree(display);
    MdigFree(digitalizador);
    MbufFree(buffer);
  });
}

void ROVIMO_LLAMADA CaptarImagenCamaraMIL(int32_t digitalizador, int32_t buffer) {
  Frontera("CaptarImagenCamaraMIL", [&] { MdigGrab(digitalizador, buffer); });
}

// The first free number from 0 on. A name is free only when nothing at all exists under it, and
// the file is created exclusively: a recording never follows a link nor overwrites anything.
void ROVIMO_LLAMADA GrabarBuffer(void) {
  Frontera("GrabarBuffer", [] {
    const EstadoMapa& m = estado.mapa;
    if (!m.abierto || m.MapaVisible == M_NULL) {
      Depurar("Rovimo: GrabarBuffer: no map is open, nothing recorded");
      return;
    }
    for (int n = 0; n < camara::kGrabaciones; ++n) {
      const std::string nombre = camara::NombreGrabacion(n);
      switch (imaging::ExportarNuevo(nombre, M_FORMATO_TIFF, m.MapaVisible)) {
        case imaging::Exportado::Escrito:
          return;
        case imaging::Exportado::Ocupado:
          continue;
        case imaging::Exportado::Fallido:
          Depurar("Rovimo: GrabarBuffer: cannot write " + nombre + ", nothing recorded");
          return;
      }
    }
    Depurar("Rovimo: GrabarBuffer: " + camara::NombreGrabacion(0) + " to " +
            camara::NombreGrabacion(camara::kGrabaciones - 1) + " are all taken, nothing recorded");
  });
}
