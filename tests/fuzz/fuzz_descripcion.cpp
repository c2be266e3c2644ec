// The map description reader on any description and object files, cut from one input at NUL
// bytes: the first piece is the description, the k-th file the reader opens after it gets piece
// k (no piece: it cannot be opened). The first byte chooses how many slots are taken already.
// The table is all or nothing, never holds more than 30 objects, and emptying it leaves nothing
// behind (LeakSanitizer sees the rest).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "control/depuracion.h"
#include "control/mapview/descripcion.h"

namespace rovimo {
// The reader's messages would flood the run; the target only counts them.
size_t lineas_depuracion = 0;
void Depurar(std::string_view) noexcept {
  ++lineas_depuracion;
}
}  // namespace rovimo

namespace {

using rovimo::mapa::ObjetoMapa;
using rovimo::mapa::TablaMapa;

size_t Ocupados(const TablaMapa& tabla) {
  size_t n = 0;
  while (n < tabla.size() && tabla[n] != nullptr) ++n;
  for (size_t i = n; i < tabla.size(); ++i)
    if (tabla[i] != nullptr) std::abort();  // a hole in the list
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t n) {
  if (n == 0) return 0;
  const size_t previos = datos[0] % (rovimo::mapa::kMaxObjetos + 1);
  std::vector<std::string> piezas;
  const std::string_view resto(reinterpret_cast<const char*>(datos) + 1, n - 1);
  for (size_t inicio = 0;;) {
    const size_t fin = resto.find('\0', inicio);
    piezas.emplace_back(resto.substr(inicio, fin - inicio));
    if (fin == std::string_view::npos) break;
    inicio = fin + 1;
  }

  TablaMapa tabla{};
  for (size_t i = 0; i < previos; ++i) tabla[i] = rovimo::mapa::AgregarVertice(nullptr, double(i), 0.0);
  size_t abiertos = 0;
  const rovimo::mapa::AbridorFicheros abrir = [&](const std::string&, std::string* texto,
                                                  std::string* motivo) {
    if (abiertos >= piezas.size()) {
      *motivo = "no such piece";
      return false;
    }
    *texto = piezas[abiertos++];
    return true;
  };
  double x = 7.0, y = 8.0, rumbo = 9.0;
  const bool leida = rovimo::mapa::LeerDescripcionMapa(tabla, "mapa.txt", "p/", &x, &y, &rumbo, abrir);

  const size_t ocupados = Ocupados(tabla);
  for (size_t i = 0; i < previos; ++i)
    if (tabla[i]->Vertices == nullptr || tabla[i]->Vertices->X != double(i))
      std::abort();  // earlier slots kept
  if (!leida && (ocupados != previos || x != 7.0 || y != 8.0 || rumbo != 9.0)) std::abort();
  for (size_t i = previos; i < ocupados; ++i)
    if (tabla[i]->Vertices == nullptr) std::abort();  // every object read has an outline
  rovimo::mapa::VaciarTablaObjetos(tabla);
  if (Ocupados(tabla) != 0) std::abort();
  return 0;
}
