// The pan-tilt head against a relay that answers anything: the parsers over any bytes, then the
// exported operations in an order the input chooses, over an in-memory link whose connects, sends
// and receives (how many bytes come, which, or a close) are read from the input too. Every
// operation must end: once the input runs out the link reads as closed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

#include "control/estado.h"
#include "control/pantilt/enlace.h"
#include "control/pantilt/red.h"
#include "tests/fuzz/bytes.h"
#include <rovimo/rovimo.h>

namespace {

using rovimo::pantilt::Red;
using rovimo::pantilt::SocketRelay;

fuzz::Bytes entrada;
bool conectado = false;

const Red kRedDeLaEntrada{
    .abrir = []() -> SocketRelay {
      return entrada.Queda() && entrada.Byte() % 16 == 0 ? rovimo::pantilt::kSinSocket : 7;
    },
    .conectar = [](SocketRelay, uint32_t, uint16_t) { return conectado = entrada.Byte() % 4 != 0; },
    .enviar = [](SocketRelay s, const uint8_t*, int32_t largo) -> int32_t {
      if (s != 7 || !conectado) std::abort();  // a send on a socket that is not the open one
      return entrada.Queda() && entrada.Byte() % 32 == 0 ? -1 : largo;
    },
    .recibir = [](SocketRelay s, uint8_t* bytes, int32_t largo, int32_t) -> int32_t {
      if (s != 7 || !conectado) std::abort();
      if (!entrada.Queda()) return 0;  // the relay closed
      const uint8_t como = entrada.Byte();
      if (como % 16 == 15) return rovimo::pantilt::kSinRespuesta;  // the relay said nothing in time
      const int32_t cuantos = std::min<int32_t>(como % 16, largo);
      for (int32_t k = 0; k < cuantos; ++k) bytes[k] = entrada.Byte();
      return cuantos;
    },
    .cortar =
        [](SocketRelay s) {
          if (s != 7) std::abort();
        },
    .cerrar =
        [](SocketRelay s) {
          if (s != 7) std::abort();  // only the socket that was opened is ever closed
          conectado = false;
        },
};

void Parsers(std::span<const uint8_t> bytes) {
  const std::string_view texto(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  rovimo::pantilt::LeerHexadecimal(bytes);
  rovimo::pantilt::LeerDecimal(bytes);
  if (const auto ipv4 = rovimo::pantilt::LeerDireccion(texto); ipv4 && texto.size() > 15) std::abort();
  const auto trama = rovimo::pantilt::ArmarTrama(texto);
  if (std::memcmp(trama.data(), texto.data(), std::min(texto.size(), trama.size())) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t n) {
  // The first byte says how many bytes go to the parsers alone.
  const size_t parsers = n == 0 ? 0 : std::min<size_t>(datos[0], n - 1);
  Parsers({datos + 1, parsers});
  entrada = {datos + 1 + parsers, n - std::min(n, 1 + parsers), 0};
  conectado = false;
  rovimo::estado.pantilt.red = &kRedDeLaEntrada;

  static const char* const kDirecciones[] = {"127.0.0.1", "10.1.2.3",        "localhost",  "1.2.3.4.5",
                                             nullptr,     "255.255.255.255", "0127.0.0.1", "127.0.0.1 "};
  while (entrada.Queda()) {
    const uint8_t orden = entrada.Byte();
    const int valor = static_cast<int8_t>(entrada.Byte()) * 37;
    switch (orden % 14) {
      case 0:
        ConectarPAN_TILT(kDirecciones[valor % 8 < 0 ? -(valor % 8) : valor % 8]);
        break;
      case 1:
        DesconectarPAN_TILT();
        break;
      case 2:
        PanDerecha(valor);
        break;
      case 3:
        PanIzquierda(valor);
        break;
      case 4:
        TiltArriba(valor);
        break;
      case 5:
        TiltAbajo(valor);
        break;
      case 6:
        DetenerPan();
        break;
      case 7:
        DetenerTilt();
        break;
      case 8:
        GirarPanHastaAnguloN(static_cast<int16_t>(valor), static_cast<int16_t>(valor * 3));
        break;
      case 9:
        GirarTiltHastaAnguloN(static_cast<int16_t>(valor), static_cast<int16_t>(-valor));
        break;
      case 10:
        PosicionPAN();
        break;
      case 11:
        PosicionTILT();
        break;
      case 12:
        VelocidadPAN();
        break;
      case 13: {
        const int r = PanDerecha(valor);
        if (r < 0 || r > 255) std::abort();  // motion results are one byte
        break;
      }
    }
  }
  DesconectarPAN_TILT();
  if (rovimo::estado.pantilt.RelaySocket.load() != rovimo::pantilt::kSinSocket || conectado) std::abort();
  rovimo::estado.pantilt.red = &rovimo::pantilt::kRedPosix;
  return 0;
}
