// The relay program's frame handling on any byte stream: the input is cut into receives of the
// lengths its own bytes choose, with time moving on between them. Every reply is a decimal text
// and its zero byte or a port number; nothing it does may overrun, hang or leak.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "tools/relevo/relevo.h"
#include "tools/relevo/unidad.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t n) {
  relevo::Unidad unidad;
  relevo::Relevo relevo(unidad, 1.0, 0.05);
  relevo::Salida salida;
  double ahora = 0.0;
  size_t i = 0;
  while (i < n) {
    // One byte: how many follow in this receive (1 to 16) and how far time moves before it.
    const uint8_t mando = datos[i++];
    const size_t largo = std::min<size_t>(1 + (mando & 0x0F), n - i);
    ahora += (mando >> 4) * 0.01;
    relevo.Vencer(ahora, salida);
    relevo.Alimentar(std::span<const uint8_t>(datos + i, largo), ahora, salida);
    i += largo;
    salida = {};  // sent and logged, as the program does with them
  }
  // Whatever still waits is answered once its wait has run out (replies keep the order of the
  // requests, so one may come later than its own wait): each turn answers at least one.
  while (relevo.ProximoVencimiento() >= 0.0) {
    const double antes = relevo.ProximoVencimiento();
    const size_t respuestas = salida.registro.size();
    ahora = std::max(ahora, antes);
    relevo.Vencer(ahora, salida);
    if (salida.registro.size() == respuestas) std::abort();  // a wait that never ends
  }
  return 0;
}
