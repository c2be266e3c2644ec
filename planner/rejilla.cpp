// Grid maps for the planner: the imaging layer reads and judges them; the canvas and the buffer
// pair take the black-and-white picture as they take a bitmap's.
#include <filesystem>
#include <new>

#include "planner/interno.h"

namespace trazea {

void TratarCeldasDesconocidas(CeldasDesconocidas trato) {
  ajustes.desconocidoLibre.store(trato == CeldasDesconocidas::Libres);
}

imaging::Imagen LeerMapaRejilla(const std::string& fichero) {
  imaging::MapaRejilla mapa;
  std::string error;
  bool leido = false;
  try {
    leido = imaging::CargarMapaRejilla(
        fichero, 0.0,
        ajustes.desconocidoLibre.load() ? imaging::Desconocido::Libre : imaging::Desconocido::Obstaculo,
        &mapa, &error);
  } catch (const std::bad_alloc&) {
    LanzarFalla(7);
  }
  if (!leido) {
    std::error_code ec;
    if (!std::filesystem::exists(fichero, ec)) LanzarFalla(53);
    LanzarFalla(481, "Invalid picture: " + error);
  }
  return std::move(mapa.imagen);
}

void Lienzo::TomarImagen(const imaging::Imagen& imagen) {
  const size_t n = static_cast<size_t>(imagen.ancho) * static_cast<size_t>(imagen.alto);
  try {
    pixeles_.resize(n);
  } catch (const std::bad_alloc&) {
    LanzarFalla(7);
  }
  const auto* p = reinterpret_cast<const uint8_t*>(imagen.rgb.data());
  for (size_t i = 0; i < n; ++i)
    pixeles_[i] = static_cast<int32_t>(p[3 * i] | p[3 * i + 1] << 8 | p[3 * i + 2] << 16);
  ancho_ = imagen.ancho;
  alto_ = imagen.alto;
  ++version_;
}

}  // namespace trazea
