// Grid maps: the YAML description, the PGM (P5, P2) and PNG decoders, the judgement of each pixel's
// occupancy, and the PGM + YAML writer.
//
// Steps of a read: the YAML's fields are checked one by one (a missing field, a field of the wrong
// type and a value out of range each say so); the picture's format is told by its first bytes; its
// size is checked against what a buffer can hold before any pixel is decoded; every pixel then goes
// through one judgement (Juez) that writes black or white into the map. PNG rows are judged as they
// are decoded, so a truncated file of a large declared size allocates no more than it held.
#ifdef TRAZEA_REJILLA_PNG_YAML
#include <png.h>
#include <yaml-cpp/yaml.h>
#endif

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "bindings/imaging/fichero.h"
#include "bindings/imaging/fichero_nuevo.h"
#include <imaging/imaging.h>

namespace imaging {

namespace {

// As the bitmap reader: larger sides are refused as absurd for a map.
constexpr int64_t kLadoMaximo = 30000;
// A map's description is a few lines; anything larger is not one.
constexpr uint64_t kYamlMaximo = 64 * 1024;
// An interlaced PNG is decoded whole before it is judged; beyond this it is refused.
constexpr size_t kPngEntrelazadoMaximo = size_t{256} << 20;

bool Fallo(std::string* error, const std::string& texto) {
  if (error != nullptr) *error = texto;
  return false;
}

// The shortest text that reads back as the same number.
std::string Numero(double v) {
  char t[40];
  const auto r = std::to_chars(t, t + sizeof t, v);
  return std::string(t, r.ptr);
}

// A value of the file inside a message: at most `largo` characters, control characters as \xNN, so
// that the message stays one line.
[[maybe_unused]] std::string Citado(const std::string& texto, size_t largo = 40) {
  std::string r;
  for (const char c : texto.substr(0, largo)) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      char t[8];
      std::snprintf(t, sizeof t, "\\x%02x", static_cast<unsigned>(static_cast<unsigned char>(c)));
      r += t;
    } else {
      r += c;
    }
  }
  return texto.size() > largo ? r + "..." : r;
}

bool TamanoValido(int64_t ancho, int64_t alto, std::string* error) {
  if (ancho <= 0 || alto <= 0)
    return Fallo(error, "size " + std::to_string(ancho) + " x " + std::to_string(alto) + " has no pixels");
  if (ancho > kLadoMaximo || alto > kLadoMaximo || !CabeEnBuffer(ancho, alto))
    return Fallo(error, "size " + std::to_string(ancho) + " x " + std::to_string(alto) +
                            " is too large for the image buffers");
  return true;
}

// One pixel's judgement, written into the map as 0 (obstacle) or 255 (free) in all three bands.
class Juez {
 public:
  Juez(const DescripcionRejilla& d, Desconocido desconocido, MapaRejilla* mapa)
      : d_(d), desconocidoLibre_(desconocido == Desconocido::Libre), mapa_(*mapa) {}

  // `colores` 1 (grey) or 3 (RGB), plus an alpha sample when `alfa`; samples 0 to `maximo`.
  void Empezar(int32_t ancho, int32_t alto, uint32_t maximo, int colores, bool alfa, bool reservar) {
    mapa_.imagen.ancho = ancho;
    mapa_.imagen.alto = alto;
    mapa_.imagen.rgb.clear();
    if (reservar) mapa_.imagen.rgb.reserve(static_cast<size_t>(ancho) * static_cast<size_t>(alto) * 3);
    mapa_.libres = mapa_.ocupadas = mapa_.desconocidas = mapa_.parciales = 0;
    maximo_ = maximo;
    colores_ = colores;
    alfa_ = alfa;
  }
  int Muestras() const { return colores_ + (alfa_ ? 1 : 0); }

  void Pixel(const uint32_t* m) {
    // The mean of the colours as a whole number, as the mapping tools take it.
    uint32_t v = colores_ == 1 ? m[0] : (m[0] + m[1] + m[2]) / 3;
    const bool transparente = alfa_ && m[colores_] == 0;
    if (d_.negar) v = maximo_ - v;
    double ocupacion;
    if (d_.modo == ModoRejilla::Crudo) {
      const uint32_t valor = maximo_ == 255 ? v : static_cast<uint32_t>(std::lround(v * 255.0 / maximo_));
      if (valor > 100) {
        Poner(Clase::Desconocida);
        return;
      }
      ocupacion = valor / 100.0;
    } else {
      ocupacion = static_cast<double>(maximo_ - v) / maximo_;
    }
    if (ocupacion > d_.umbralOcupado) {
      Poner(Clase::Ocupada);
    } else if (ocupacion < d_.umbralLibre) {
      Poner(Clase::Libre);
    } else if (d_.modo == ModoRejilla::Trinario || (d_.modo == ModoRejilla::Escala && transparente)) {
      Poner(Clase::Desconocida);
    } else {
      Poner(Clase::Parcial);
    }
  }

  // The bitmap rule: all three bands 0 is an obstacle, anything else free.
  void PixelBmp(const uint8_t* rgb) {
    Poner(rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 0 ? Clase::Ocupada : Clase::Libre);
  }

 private:
  enum class Clase { Libre, Ocupada, Desconocida, Parcial };
  void Poner(Clase c) {
    bool libre = false;
    switch (c) {
      case Clase::Libre:
        ++mapa_.libres;
        libre = true;
        break;
      case Clase::Ocupada:
        ++mapa_.ocupadas;
        break;
      case Clase::Desconocida:
        ++mapa_.desconocidas;
        libre = desconocidoLibre_;
        break;
      case Clase::Parcial:
        ++mapa_.parciales;
        break;
    }
    mapa_.imagen.rgb.append(3, static_cast<char>(libre ? 255 : 0));
  }

  const DescripcionRejilla& d_;
  const bool desconocidoLibre_;
  MapaRejilla& mapa_;
  uint32_t maximo_ = 255;
  int colores_ = 1;
  bool alfa_ = false;
};

// ---- PGM ------------------------------------------------------------------------------------------

class LectorPgm {
 public:
  explicit LectorPgm(const std::string& d) : d_(d) {}

  // White space and comments (from # to the end of the line).
  void Saltar() {
    while (i_ < d_.size()) {
      const char c = d_[i_];
      if (c == '#') {
        while (i_ < d_.size() && d_[i_] != '\n' && d_[i_] != '\r') ++i_;
      } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
        ++i_;
      } else {
        return;
      }
    }
  }
  // A decimal number of at most nine digits; false when none is there.
  bool Entero(uint32_t* v) {
    Saltar();
    size_t n = 0;
    uint32_t r = 0;
    while (i_ < d_.size() && d_[i_] >= '0' && d_[i_] <= '9') {
      if (++n > 9) return false;
      r = r * 10 + static_cast<uint32_t>(d_[i_] - '0');
      ++i_;
    }
    *v = r;
    return n > 0;
  }
  size_t Posicion() const { return i_; }
  void Avanzar(size_t n) { i_ += n; }
  size_t Quedan() const { return d_.size() - i_; }

 private:
  const std::string& d_;
  size_t i_ = 2;
};

bool DecodificarPgm(const std::string& datos, Juez& juez, std::string* error) {
  const bool binario = datos[1] == '5';
  LectorPgm l(datos);
  uint32_t ancho = 0, alto = 0, maximo = 0;
  if (!l.Entero(&ancho)) return Fallo(error, "PGM header: no width");
  if (!l.Entero(&alto)) return Fallo(error, "PGM header: no height");
  if (!l.Entero(&maximo)) return Fallo(error, "PGM header: no maximum value");
  if (maximo == 0 || maximo > 65535)
    return Fallo(error, "PGM maximum value " + std::to_string(maximo) + " is not from 1 to 65535");
  if (!TamanoValido(ancho, alto, error)) return false;
  const uint64_t pixeles = uint64_t{ancho} * alto;
  const uint64_t bytes = maximo < 256 ? 1 : 2;
  if (binario) {
    // One white-space byte ends the header.
    if (l.Quedan() == 0) return Fallo(error, "truncated pixel data");
    l.Avanzar(1);
    if (l.Quedan() < pixeles * bytes) return Fallo(error, "truncated pixel data");
  } else if (l.Quedan() < 2 * pixeles - 1) {
    // Each value takes a digit and all but the last a separator.
    return Fallo(error, "truncated pixel data");
  }
  juez.Empezar(static_cast<int32_t>(ancho), static_cast<int32_t>(alto), maximo, 1, false, true);
  const auto* p = reinterpret_cast<const uint8_t*>(datos.data()) + l.Posicion();
  for (uint64_t k = 0; k < pixeles; ++k) {
    uint32_t v = 0;
    if (binario) {
      v = bytes == 1 ? p[k] : static_cast<uint32_t>(p[2 * k] << 8 | p[2 * k + 1]);
    } else if (!l.Entero(&v)) {
      return Fallo(error, "pixel " + std::to_string(k) + " is not a number");
    }
    if (v > maximo)
      return Fallo(error,
                   "pixel value " + std::to_string(v) + " is above the maximum " + std::to_string(maximo));
    juez.Pixel(&v);
  }
  return true;
}

// ---- PNG --------------------------------------------------------------------------------------------
#ifdef TRAZEA_REJILLA_PNG_YAML

// What the callbacks reach; on the heap, so that nothing the decoder changes lives in a local across
// the long jump of a fault.
struct ContextoPng {
  const std::string* datos = nullptr;
  size_t pos = 0;
  std::string error;
  std::vector<uint8_t> filas;
  std::vector<png_bytep> punteros;
  std::vector<uint32_t> muestras;
};

void LeerPng(png_structp p, png_bytep destino, png_size_t n) {
  auto* c = static_cast<ContextoPng*>(png_get_io_ptr(p));
  if (c->datos->size() - c->pos < n) png_error(p, "truncated PNG data");
  std::memcpy(destino, c->datos->data() + c->pos, n);
  c->pos += n;
}

void FalloPng(png_structp p, png_const_charp texto) {
  auto* c = static_cast<ContextoPng*>(png_get_error_ptr(p));
  try {
    c->error = texto;
  } catch (...) {
  }
  png_longjmp(p, 1);
}

void AvisoPng(png_structp, png_const_charp) {}

// One decoded row (8 or 16 bits a sample, big-endian) into the judge.
void JuzgarFila(const uint8_t* fila, uint32_t ancho, int bits, Juez& juez, std::vector<uint32_t>& m) {
  const int n = juez.Muestras();
  for (uint32_t x = 0; x < ancho; ++x) {
    for (int k = 0; k < n; ++k) {
      const size_t i = static_cast<size_t>(x) * static_cast<size_t>(n) + static_cast<size_t>(k);
      m[static_cast<size_t>(k)] =
          bits == 16 ? static_cast<uint32_t>(fila[2 * i] << 8 | fila[2 * i + 1]) : fila[i];
    }
    juez.Pixel(m.data());
  }
}

bool DecodificarPng(const std::string& datos, Juez& juez, std::string* error) {
  auto c = std::make_unique<ContextoPng>();
  c->datos = &datos;
  png_structp p = png_create_read_struct(PNG_LIBPNG_VER_STRING, c.get(), FalloPng, AvisoPng);
  if (p == nullptr) return Fallo(error, "the PNG decoder cannot start");
  png_infop info = png_create_info_struct(p);
  if (info == nullptr) {
    png_destroy_read_struct(&p, nullptr, nullptr);
    return Fallo(error, "the PNG decoder cannot start");
  }
  if (setjmp(png_jmpbuf(p))) {
    png_destroy_read_struct(&p, &info, nullptr);
    return Fallo(error, "not a readable PNG: " + c->error);
  }
  png_set_read_fn(p, c.get(), LeerPng);
  png_read_info(p, info);
  const uint32_t ancho = png_get_image_width(p, info), alto = png_get_image_height(p, info);
  if (!TamanoValido(ancho, alto, &c->error)) png_longjmp(p, 2);
  const bool entrelazado = png_get_interlace_type(p, info) != PNG_INTERLACE_NONE;
  // Palette to RGB, grey of fewer bits to 8, a transparent colour to an alpha channel.
  png_set_expand(p);
  png_set_interlace_handling(p);
  png_read_update_info(p, info);
  const int tipo = png_get_color_type(p, info), bits = png_get_bit_depth(p, info);
  const int colores = (tipo & PNG_COLOR_MASK_COLOR) != 0 ? 3 : 1;
  const bool alfa = (tipo & PNG_COLOR_MASK_ALPHA) != 0;
  const size_t bytesFila = png_get_rowbytes(p, info);
  juez.Empezar(static_cast<int32_t>(ancho), static_cast<int32_t>(alto), bits == 16 ? 65535 : 255, colores,
               alfa, false);
  c->muestras.assign(4, 0);
  if (entrelazado) {
    if (bytesFila > kPngEntrelazadoMaximo / alto) {
      c->error = "interlaced picture of " + std::to_string(ancho) + " x " + std::to_string(alto) +
                 " pixels is too large to decode (save it without interlacing)";
      png_longjmp(p, 2);
    }
    c->filas.resize(bytesFila * alto);
    c->punteros.resize(alto);
    for (uint32_t y = 0; y < alto; ++y) c->punteros[y] = c->filas.data() + bytesFila * y;
    png_read_image(p, c->punteros.data());
    for (uint32_t y = 0; y < alto; ++y) JuzgarFila(c->punteros[y], ancho, bits, juez, c->muestras);
  } else {
    c->filas.resize(bytesFila);
    for (uint32_t y = 0; y < alto; ++y) {
      png_read_row(p, c->filas.data(), nullptr);
      JuzgarFila(c->filas.data(), ancho, bits, juez, c->muestras);
    }
  }
  png_destroy_read_struct(&p, &info, nullptr);
  return true;
}
#else
bool DecodificarPng(const std::string&, Juez&, std::string* error) {
  return Fallo(error, "PNG grids are not read by this build");
}
#endif

// ---- Formats ----------------------------------------------------------------------------------------

enum class Formato { Pgm, Png, Bmp, Otro };

Formato FormatoDe(const std::string& datos) {
  if (datos.size() >= 2 && datos[0] == 'P' && (datos[1] == '5' || datos[1] == '2')) return Formato::Pgm;
  if (datos.size() >= 8 && std::memcmp(datos.data(), "\x89PNG\r\n\x1a\n", 8) == 0) return Formato::Png;
  if (datos.size() >= 2 && datos[0] == 'B' && datos[1] == 'M') return Formato::Bmp;
  return Formato::Otro;
}

bool Decodificar(const std::string& datos, const DescripcionRejilla& d, Desconocido desconocido,
                 MapaRejilla* mapa, bool reglaBmp, std::string* error) {
  MapaRejilla m;
  m.mmPorPixel = std::round(d.resolucion * 1e6) / 1e3;
  m.origenX = std::round(d.origenX * 1e6) / 1e3;
  m.origenY = std::round(d.origenY * 1e6) / 1e3;
  Juez juez(d, desconocido, &m);
  bool ok = false;
  switch (FormatoDe(datos)) {
    case Formato::Pgm:
      ok = DecodificarPgm(datos, juez, error);
      break;
    case Formato::Png:
      ok = DecodificarPng(datos, juez, error);
      break;
    case Formato::Bmp: {
      Imagen img;
      ok = LeerBmp(datos, &img, error);
      if (!ok) break;
      juez.Empezar(img.ancho, img.alto, 255, 3, false, true);
      uint32_t muestra[3];
      const auto* p = reinterpret_cast<const uint8_t*>(img.rgb.data());
      for (size_t i = 0; i < img.rgb.size(); i += 3) {
        if (reglaBmp) {
          juez.PixelBmp(p + i);
          continue;
        }
        for (int k = 0; k < 3; ++k) muestra[k] = p[i + static_cast<size_t>(k)];
        juez.Pixel(muestra);
      }
      break;
    }
    case Formato::Otro:
      return Fallo(error, "not a PGM (P5 or P2), PNG or 24-bit bitmap");
  }
  if (ok) *mapa = std::move(m);
  return ok;
}

// ---- YAML -------------------------------------------------------------------------------------------

std::string Minusculas(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

std::string Extension(const std::string& fichero) {
  return Minusculas(std::filesystem::path(fichero).extension().string());
}

#ifdef TRAZEA_REJILLA_PNG_YAML
// A field's node, read through a const node: a missing key must not be made.
bool Campo(const YAML::Node& raiz, const char* nombre, YAML::Node* n, std::string* error) {
  const YAML::Node campo = raiz[nombre];
  if (!campo.IsDefined() || campo.IsNull()) return Fallo(error, std::string("missing field ") + nombre);
  n->reset(campo);
  return true;
}

bool Real(const YAML::Node& n, const std::string& nombre, double* v, std::string* error) {
  if (!n.IsScalar() || !YAML::convert<double>::decode(n, *v) || !std::isfinite(*v))
    return Fallo(error, "field " + nombre + " is not a number");
  return true;
}

bool CampoReal(const YAML::Node& raiz, const char* nombre, double* v, std::string* error) {
  YAML::Node n;
  return Campo(raiz, nombre, &n, error) && Real(n, nombre, v, error);
}

bool Descripcion(const YAML::Node& raiz, DescripcionRejilla* d, std::string* error) {
  if (!raiz.IsMap()) return Fallo(error, "not a map description (no fields)");
  YAML::Node imagen, origen, negar;
  if (!Campo(raiz, "image", &imagen, error)) return false;
  if (!imagen.IsScalar() || imagen.Scalar().empty()) return Fallo(error, "field image is not a file name");
  d->imagen = imagen.Scalar();

  if (!CampoReal(raiz, "resolution", &d->resolucion, error)) return false;
  if (!(d->resolucion * 1e6 >= 1.0) || d->resolucion > 1e3)
    return Fallo(error,
                 "resolution " + Numero(d->resolucion) + " is not from 0.000001 to 1000 metres a pixel");

  if (!Campo(raiz, "origin", &origen, error)) return false;
  if (!origen.IsSequence() || origen.size() != 3) return Fallo(error, "field origin is not [x, y, yaw]");
  double yaw = 0.0;
  if (!Real(origen[0], "origin", &d->origenX, error) || !Real(origen[1], "origin", &d->origenY, error) ||
      !Real(origen[2], "origin", &yaw, error))
    return false;
  if (std::fabs(d->origenX) > 1e9 || std::fabs(d->origenY) > 1e9)
    return Fallo(error, "origin lies farther than 1000000 km");
  if (yaw != 0.0) return Fallo(error, "origin yaw " + Numero(yaw) + " is not 0: turned maps are not read");

  if (!Campo(raiz, "negate", &negar, error)) return false;
  int entero = 0;
  bool logico = false;
  if (negar.IsScalar() && YAML::convert<int>::decode(negar, entero) && (entero == 0 || entero == 1)) {
    d->negar = entero == 1;
  } else if (negar.IsScalar() && YAML::convert<bool>::decode(negar, logico)) {
    d->negar = logico;
  } else {
    return Fallo(error, "field negate is not 0 or 1");
  }

  if (!CampoReal(raiz, "occupied_thresh", &d->umbralOcupado, error) ||
      !CampoReal(raiz, "free_thresh", &d->umbralLibre, error))
    return false;
  for (const auto& [nombre, v] :
       {std::pair{"occupied_thresh", d->umbralOcupado}, std::pair{"free_thresh", d->umbralLibre}})
    if (v < 0.0 || v > 1.0)
      return Fallo(error, std::string(nombre) + " " + Numero(v) + " is not from 0 to 1");
  if (d->umbralLibre > d->umbralOcupado)
    return Fallo(error, "free_thresh " + Numero(d->umbralLibre) + " is above occupied_thresh " +
                            Numero(d->umbralOcupado));

  d->modo = ModoRejilla::Trinario;
  const YAML::Node campoModo = raiz["mode"];
  if (campoModo.IsDefined() && !campoModo.IsNull()) {
    const std::string texto = campoModo.IsScalar() ? campoModo.Scalar() : std::string();
    if (texto == "trinary") {
      d->modo = ModoRejilla::Trinario;
    } else if (texto == "scale") {
      d->modo = ModoRejilla::Escala;
    } else if (texto == "raw") {
      d->modo = ModoRejilla::Crudo;
    } else {
      return Fallo(error, "mode '" + Citado(texto) + "' is not trinary, scale or raw");
    }
  }
  return true;
}
#endif

// A regular file's bytes, at most `maximo` of them; what is wrong otherwise.
bool LeerRegular(const std::string& nombre, uint64_t maximo, std::string* datos, std::string* que) {
  interno::Fichero f;
  std::string e;
  if (!f.Abrir(nombre, &e)) {
    std::error_code ec;
    const auto estado = std::filesystem::status(nombre, ec);
    if (!std::filesystem::exists(estado)) return Fallo(que, "no such file");
    if (!std::filesystem::is_regular_file(estado)) return Fallo(que, "not a regular file");
    return Fallo(que, "cannot be opened");
  }
  if (f.Tamano() > maximo)
    return Fallo(que, "larger than " + std::to_string(maximo / 1024) + " KiB: not a map description");
  if (!f.Leer(static_cast<size_t>(std::min<uint64_t>(f.Tamano(), SIZE_MAX)), datos))
    return Fallo(que, "cannot be read");
  return true;
}

}  // namespace

bool EsNombreRejilla(const std::string& fichero) {
  const std::string e = Extension(fichero);
  return e == ".yaml" || e == ".yml" || e == ".pgm" || e == ".png";
}

bool LeerDescripcionRejilla(const std::string& texto, DescripcionRejilla* d, std::string* error) {
#ifndef TRAZEA_REJILLA_PNG_YAML
  (void)texto;
  (void)d;
  return Fallo(error, "YAML map descriptions are not read by this build");
#else
  DescripcionRejilla leida;
  try {
    const YAML::Node raiz = YAML::Load(texto);
    if (!Descripcion(raiz, &leida, error)) return false;
  } catch (const YAML::Exception& e) {
    if (e.mark.is_null()) return Fallo(error, "not YAML: " + Citado(e.msg, 200));
    return Fallo(error, "line " + std::to_string(e.mark.line + 1) + ", column " +
                            std::to_string(e.mark.column + 1) + ": " + Citado(e.msg, 200));
  }
  *d = std::move(leida);
  return true;
#endif
}

bool DecodificarRejilla(const std::string& datos, const DescripcionRejilla& d, Desconocido desconocido,
                        MapaRejilla* mapa, std::string* error) {
  return Decodificar(datos, d, desconocido, mapa, false, error);
}

bool CargarMapaRejilla(const std::string& fichero, double mm_por_pixel, Desconocido desconocido,
                       MapaRejilla* mapa, std::string* error) {
  const std::string e = Extension(fichero);
  std::string que, datos;
  if (e == ".yaml" || e == ".yml") {
    std::string texto;
    DescripcionRejilla d;
    if (!LeerRegular(fichero, kYamlMaximo, &texto, &que) || !LeerDescripcionRejilla(texto, &d, &que))
      return Fallo(error, fichero + ": " + que);
    const std::filesystem::path imagen(d.imagen);
    const std::string ruta =
        imagen.is_absolute() ? d.imagen : (std::filesystem::path(fichero).parent_path() / imagen).string();
    if (!LeerRegular(ruta, UINT64_MAX, &datos, &que) ||
        !Decodificar(datos, d, desconocido, mapa, false, &que))
      return Fallo(error, ruta + " (the image of " + fichero + "): " + que);
    return true;
  }
  if (!(mm_por_pixel >= 0.0) || !std::isfinite(mm_por_pixel))
    return Fallo(error, fichero + ": scale " + Numero(mm_por_pixel) + " is not a number of mm a pixel");
  DescripcionRejilla d;
  d.resolucion = mm_por_pixel / 1000.0;
  if (!LeerRegular(fichero, UINT64_MAX, &datos, &que) ||
      !Decodificar(datos, d, desconocido, mapa, true, &que))
    return Fallo(error, fichero + ": " + que);
  return true;
}

std::string EscribirPgm(const Imagen& imagen) {
  if (imagen.ancho <= 0 || imagen.alto <= 0 ||
      imagen.rgb.size() != static_cast<size_t>(imagen.ancho) * static_cast<size_t>(imagen.alto) * 3)
    return {};
  std::string d = "P5\n" + std::to_string(imagen.ancho) + " " + std::to_string(imagen.alto) + "\n255\n";
  const size_t pixeles = imagen.rgb.size() / 3;
  d.reserve(d.size() + pixeles);
  for (size_t i = 0; i < pixeles; ++i) {
    const bool negro = imagen.rgb[3 * i] == 0 && imagen.rgb[3 * i + 1] == 0 && imagen.rgb[3 * i + 2] == 0;
    d.push_back(static_cast<char>(negro ? 0 : 254));
  }
  return d;
}

std::string EscribirYamlRejilla(const std::string& imagen, double mm_por_pixel, double origen_x_mm,
                                double origen_y_mm) {
  // A plain name as it is; any other in double quotes, so that no character of it reads as YAML.
  bool llano = !imagen.empty();
  for (const char c : imagen)
    llano = llano && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '.' || c == '_' || c == '-' || c == '/');
  std::string nombre = imagen;
  if (!llano) {
    nombre = "\"";
    for (const char c : imagen) {
      if (static_cast<unsigned char>(c) < 0x20) {
        char t[8];
        std::snprintf(t, sizeof t, "\\x%02x", static_cast<unsigned>(c));
        nombre += t;
        continue;
      }
      if (c == '"' || c == '\\') nombre += '\\';
      nombre += c;
    }
    nombre += '"';
  }
  return "image: " + nombre + "\nresolution: " + Numero(mm_por_pixel / 1000.0) + "\norigin: [" +
         Numero(origen_x_mm / 1000.0) + ", " + Numero(origen_y_mm / 1000.0) +
         ", 0]\nnegate: 0\noccupied_thresh: 0.65\nfree_thresh: 0.196\nmode: trinary\n";
}

bool GuardarMapaRejilla(const std::string& yaml, const Imagen& imagen, double mm_por_pixel,
                        double origen_x_mm, double origen_y_mm, std::string* error) {
  if (!(mm_por_pixel > 0.0) || !std::isfinite(mm_por_pixel) || !std::isfinite(origen_x_mm) ||
      !std::isfinite(origen_y_mm))
    return Fallo(error, yaml + ": scale and origin must be finite numbers, the scale positive");
  const std::string pgm = EscribirPgm(imagen);
  if (pgm.empty()) return Fallo(error, yaml + ": the picture has no pixels");
  std::filesystem::path ruta(yaml);
  std::filesystem::path imagenRuta = ruta;
  imagenRuta.replace_extension(".pgm");
  if (imagenRuta == ruta) return Fallo(error, yaml + ": a YAML's name cannot end in .pgm");
  // Each file whole or not at all: the picture first, so that a YAML never names a half-written one.
  std::string motivo;
  if (!interno::ReemplazarFichero(imagenRuta.string(), pgm, &motivo) ||
      !interno::ReemplazarFichero(
          yaml, EscribirYamlRejilla(imagenRuta.filename().string(), mm_por_pixel, origen_x_mm, origen_y_mm),
          &motivo))
    return Fallo(error, motivo);
  return true;
}

}  // namespace imaging
