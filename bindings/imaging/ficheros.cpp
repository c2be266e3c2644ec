// Image files: the 24-bit Windows bitmap (reader and writer in memory, thin file wrappers), the
// file wrappers of the PNG and TIFF writers (codificadores_*.cpp), and the buffer operations that
// load and export files.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "bindings/imaging/fichero.h"
#include "bindings/imaging/fichero_nuevo.h"
#include "bindings/imaging/registro.h"
#include <imaging/imaging.h>

namespace imaging {

namespace {

// Larger sides are refused as absurd: no map or recording comes near, and the byte count of the
// largest accepted picture (about 2.7 GB) still fits every size type used below.
constexpr int64_t kLadoMaximoBmp = 30000;
constexpr size_t kCabeceraFichero = 14;
constexpr uint32_t kCabeceraInfo = 40;
// Files from this size on are mapped for reading (LecturaBmp): below it, mapping and unmapping
// cost more than copying the bytes into a store that stays in cache and is kept for the next file.
constexpr size_t kProyectarDesde = size_t{1} << 20;

uint32_t Leer32(std::string_view d, size_t i) {
  return static_cast<uint32_t>(static_cast<uint8_t>(d[i])) |
         static_cast<uint32_t>(static_cast<uint8_t>(d[i + 1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(d[i + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(d[i + 3])) << 24;
}
uint16_t Leer16(std::string_view d, size_t i) {
  return static_cast<uint16_t>(static_cast<uint8_t>(d[i]) | static_cast<uint8_t>(d[i + 1]) << 8);
}
void Poner32(std::string& d, uint32_t v) {
  for (int i = 0; i < 4; ++i) d.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void Poner16(std::string& d, uint16_t v) {
  d.push_back(static_cast<char>(v & 0xFF));
  d.push_back(static_cast<char>(v >> 8));
}

size_t BytesFila(int64_t ancho) {
  return static_cast<size_t>((ancho * 3 + 3) & ~int64_t{3});
}

bool Fallo(std::string* error, const std::string& texto) {
  if (error != nullptr) *error = texto;
  return false;
}

struct Cabecera {
  int32_t ancho = 0, alto = 0;  // alto > 0; abajoArriba tells the row order
  bool abajoArriba = true;
  size_t inicioPixeles = 0;
};

// The header fields read here all lie in the first kCabeceraLeida bytes.
constexpr size_t kCabeceraLeida = kCabeceraFichero + kCabeceraInfo;

// Checks everything but the pixel values of a file of `total` bytes whose first bytes are `d` (at
// least kCabeceraLeida of them, or the whole file): a true answer means the file holds the pixels.
// With `soloCabeceras` only the headers are checked (the size neither against the limits nor
// against the data).
bool AnalizarCabecera(std::string_view d, uint64_t total, Cabecera* c, std::string* error,
                      bool soloCabeceras = false) {
  if (total < kCabeceraFichero || d.size() < kCabeceraFichero) return Fallo(error, "truncated file header");
  if (d[0] != 'B' || d[1] != 'M') return Fallo(error, "not a bitmap (no BM signature)");
  if (total < kCabeceraFichero + 4 || d.size() < kCabeceraFichero + 4)
    return Fallo(error, "truncated info header");
  const uint32_t tamInfo = Leer32(d, 14);
  if (tamInfo < kCabeceraInfo) return Fallo(error, "unsupported info header size " + std::to_string(tamInfo));
  if (tamInfo > total - kCabeceraFichero || d.size() < kCabeceraLeida)
    return Fallo(error, "truncated info header");
  const uint32_t desplazamiento = Leer32(d, 10);
  if (desplazamiento < kCabeceraFichero + tamInfo)
    return Fallo(error, "pixel data offset " + std::to_string(desplazamiento) + " lies inside the headers");
  const int32_t ancho = static_cast<int32_t>(Leer32(d, 18));
  const int32_t alto = static_cast<int32_t>(Leer32(d, 22));
  const uint16_t planos = Leer16(d, 26), bits = Leer16(d, 28);
  const uint32_t compresion = Leer32(d, 30);
  if (planos != 1) return Fallo(error, "plane count " + std::to_string(planos) + " is not 1");
  if (bits != 24) return Fallo(error, "bit count " + std::to_string(bits) + " is not 24");
  if (compresion != 0) return Fallo(error, "compressed bitmap (method " + std::to_string(compresion) + ")");
  if (ancho <= 0) return Fallo(error, "width " + std::to_string(ancho) + " is not positive");
  if (alto == 0) return Fallo(error, "height is 0");
  const int64_t altoAbs = alto < 0 ? -int64_t{alto} : int64_t{alto};
  if (!soloCabeceras) {
    // What no buffer could hold is refused here too, so that every picture read can be loaded.
    if (ancho > kLadoMaximoBmp || altoAbs > kLadoMaximoBmp || !CabeEnBuffer(ancho, altoAbs))
      return Fallo(error,
                   "size " + std::to_string(ancho) + " x " + std::to_string(altoAbs) + " is too large");
    const size_t necesario = BytesFila(ancho) * static_cast<size_t>(altoAbs);
    if (desplazamiento > total || total - desplazamiento < necesario)
      return Fallo(error, "truncated pixel data");
  }
  c->ancho = ancho;
  c->alto = static_cast<int32_t>(altoAbs);
  c->abajoArriba = alto > 0;
  c->inicioPixeles = desplazamiento;
  return true;
}

// A decoded picture into the common top-left region of a buffer.
bool Volcar(const Imagen& imagen, MIL_ID buf, const char* operacion) {
  interno::Escritura l;
  const interno::Objeto* o = interno::Buscar(buf, interno::Tipo::Buffer, operacion);
  if (o == nullptr) return false;
  interno::Escrito(*o);
  interno::VolcarImagen(imagen, interno::VistaDeObjeto(*o));
  return true;
}

// Opens a bitmap file and reads its headers, and nothing more.
bool AbrirBmp(const std::string& fichero, interno::Fichero* f, std::string* datos, Cabecera* c,
              std::string* error, bool soloCabeceras = false) {
  if (!f->Abrir(fichero, error)) return false;
  if (!f->Leer(kCabeceraLeida, datos)) return Fallo(error, "cannot read " + fichero);
  return AnalizarCabecera(*datos, f->Tamano(), c, error, soloCabeceras);
}

// The pixels of a checked file, its bytes from `datos`, as top-down r, g, b bytes.
void DecodificarFilas(const char* datos, const Cabecera& c, char* rgb) {
  const size_t fila = BytesFila(c.ancho), ancho = static_cast<size_t>(c.ancho),
               alto = static_cast<size_t>(c.alto);
  for (size_t y = 0; y < alto; ++y) {
    // Distinct buffers: said so, so that the row's loop need not reload what it stored.
    const char* __restrict__ origen = datos + c.inicioPixeles + (c.abajoArriba ? alto - 1 - y : y) * fila;
    char* __restrict__ destino = rgb + y * ancho * 3;
    size_t x = 0;
    if constexpr (std::endian::native == std::endian::little) {
      // Four bytes a pixel, reversed in a register; the fourth written is the next pixel's first,
      // written again by it. The row's last pixel, whose fourth bytes are not its own, byte by byte.
      for (; x + 1 < ancho; ++x) {
        uint32_t v;
        std::memcpy(&v, origen + 3 * x, sizeof v);
        v = __builtin_bswap32(v) >> 8;
        std::memcpy(destino + 3 * x, &v, sizeof v);
      }
    }
    for (; x < ancho; ++x) {
      destino[3 * x] = origen[3 * x + 2];
      destino[3 * x + 1] = origen[3 * x + 1];
      destino[3 * x + 2] = origen[3 * x];
    }
  }
}

}  // namespace

// The same on every platform: the platform's LeerEn into a growing string.
bool interno::Fichero::Leer(size_t n, std::string* datos) {
  n = static_cast<size_t>(std::min<uint64_t>(n, tamano_ - leidos_));
  const size_t inicio = datos->size();
  datos->resize(inicio + n);
  size_t hechos = 0;
  const bool ok = LeerEn(n, datos->data() + inicio, &hechos);
  datos->resize(inicio + hechos);
  return ok;
}

bool interno::LadoCodificable(int64_t ancho, int64_t alto) {
  return ancho > 0 && alto > 0 && ancho <= kLadoMaximoBmp && alto <= kLadoMaximoBmp;
}

bool interno::ImagenValida(const Imagen& img) {
  return interno::LadoCodificable(img.ancho, img.alto) &&
         img.rgb.size() == static_cast<size_t>(img.ancho) * static_cast<size_t>(img.alto) * 3;
}

bool LeerBmp(const std::string& datos, Imagen* imagen, std::string* error) {
  Cabecera c;
  if (!AnalizarCabecera(datos, datos.size(), &c, error)) return false;
  const size_t ancho = static_cast<size_t>(c.ancho), alto = static_cast<size_t>(c.alto);
  Imagen img;
  img.ancho = c.ancho;
  img.alto = c.alto;
  // The caller's storage, when it has some: every byte is written below, and a picture of the
  // same size then needs no allocation and no clearing.
  if (imagen != nullptr) img.rgb.swap(imagen->rgb);
  try {
    img.rgb.resize(ancho * alto * 3);
  } catch (...) {
    if (imagen != nullptr) img.rgb.swap(imagen->rgb);
    throw;
  }
  DecodificarFilas(datos.data(), c, img.rgb.data());
  if (imagen != nullptr) *imagen = std::move(img);
  return true;
}

std::string EscribirBmp(const Imagen& imagen) {
  if (!interno::ImagenValida(imagen)) return {};
  const size_t fila = BytesFila(imagen.ancho), ancho = static_cast<size_t>(imagen.ancho);
  const size_t alto = static_cast<size_t>(imagen.alto);
  const size_t pixeles = fila * alto;
  const uint32_t desplazamiento = kCabeceraFichero + kCabeceraInfo;
  std::string d;
  d.reserve(desplazamiento + pixeles);
  d += "BM";
  Poner32(d, static_cast<uint32_t>(desplazamiento + pixeles));
  Poner32(d, 0);
  Poner32(d, desplazamiento);
  Poner32(d, kCabeceraInfo);
  Poner32(d, static_cast<uint32_t>(imagen.ancho));
  Poner32(d, static_cast<uint32_t>(imagen.alto));  // positive: rows bottom-up
  Poner16(d, 1);
  Poner16(d, 24);
  Poner32(d, 0);
  Poner32(d, static_cast<uint32_t>(pixeles));
  Poner32(d, 2835);  // 72 dots per inch
  Poner32(d, 2835);
  Poner32(d, 0);
  Poner32(d, 0);
  for (size_t y = alto; y-- > 0;) {
    const char* origen = imagen.rgb.data() + y * ancho * 3;
    for (size_t x = 0; x < ancho; ++x) {
      d.push_back(origen[3 * x + 2]);
      d.push_back(origen[3 * x + 1]);
      d.push_back(origen[3 * x]);
    }
    d.append(fila - ancho * 3, '\0');
  }
  return d;
}

bool CargarBmp(const std::string& fichero, Imagen* imagen, std::string* error) {
  interno::Fichero f;
  std::string datos;
  Cabecera c;
  if (!AbrirBmp(fichero, &f, &datos, &c, error)) return false;
  // Up to the end of the pixels; whatever follows them is never read.
  const size_t fin = c.inicioPixeles + BytesFila(c.ancho) * static_cast<size_t>(c.alto);
  if (!f.Leer(fin - datos.size(), &datos)) return Fallo(error, "cannot read " + fichero);
  return LeerBmp(datos, imagen, error);
}

bool TamanoBmp(const std::string& fichero, int32_t* ancho, int32_t* alto, std::string* error) {
  interno::Fichero f;
  std::string datos;
  Cabecera c;
  if (!AbrirBmp(fichero, &f, &datos, &c, error, true)) return false;
  if (ancho != nullptr) *ancho = c.ancho;
  if (alto != nullptr) *alto = c.alto;
  return true;
}

bool LeerFicheroRegular(const std::string& fichero, std::string* datos, std::string* error) {
  interno::Fichero f;
  std::string leidos;
  if (!f.Abrir(fichero, error)) return false;
  if (!f.Leer(static_cast<size_t>(std::min<uint64_t>(f.Tamano(), SIZE_MAX)), &leidos))
    return Fallo(error, "cannot read " + fichero);
  *datos = std::move(leidos);
  return true;
}

namespace {

// An encoded file onto the disk, whole or not at all; empty data is an encoding that failed.
bool GuardarDatos(const std::string& fichero, const std::string& datos, std::string* error = nullptr) {
  std::string motivo;
  return !datos.empty() && interno::ReemplazarFichero(fichero, datos, error != nullptr ? error : &motivo);
}

}  // namespace

bool GuardarBmp(const std::string& fichero, const Imagen& imagen) {
  return GuardarDatos(fichero, EscribirBmp(imagen));
}

bool GuardarTiff(const std::string& fichero, const Imagen& imagen) {
  return GuardarDatos(fichero, EscribirTiff(imagen));
}

}  // namespace imaging

using namespace imaging::interno;

MIL_INT MbufDiskInquire(const char* fichero, MIL_INT que, MIL_INT* valor) {
  constexpr const char* kOp = "MbufDiskInquire";
  if (que != M_SIZE_X && que != M_SIZE_Y) {
    Avisar(kOp, "unknown inquiry " + std::to_string(que));
    return 0;
  }
  const std::string nombre = fichero != nullptr ? fichero : "";
  Fichero f;
  std::string datos, error;
  imaging::Cabecera c;
  if (!imaging::AbrirBmp(nombre, &f, &datos, &c, &error)) {
    Avisar(kOp, nombre + ": " + error);
    return 0;
  }
  const MIL_INT v = que == M_SIZE_X ? c.ancho : c.alto;
  if (valor != nullptr) *valor = v;
  return v;
}

void MbufLoad(const char* fichero, MIL_ID buf) {
  constexpr const char* kOp = "MbufLoad";
  const std::string nombre = fichero != nullptr ? fichero : "";
  {
    std::lock_guard<std::mutex> l(Cerrojo());
    if (Buscar(buf, Tipo::Buffer, kOp) == nullptr) return;
  }
  imaging::Imagen img;
  std::string error;
  if (!imaging::CargarBmp(nombre, &img, &error)) {
    Avisar(kOp, nombre + ": " + error);
    return;
  }
  imaging::Volcar(img, buf, kOp);  // fails only when freed meanwhile by another thread
}

namespace imaging {

bool CargarImagen(const Imagen& imagen, MIL_ID buf) {
  constexpr const char* kOp = "CargarImagen";
  if (imagen.ancho < 0 || imagen.alto < 0 ||
      imagen.rgb.size() != static_cast<size_t>(imagen.ancho) * static_cast<size_t>(imagen.alto) * 3) {
    Avisar(kOp, "the picture's pixels do not match its size");
    return false;
  }
  return Volcar(imagen, buf, kOp);
}

namespace {

// One row of the file's pixels (b, g, r bytes) as packed 0x00BBGGRR words and/or onto the three
// bands of a buffer's row.
template <bool kEmpaquetar, bool kBandas>
void FilaBmp(const uint8_t* __restrict__ origen, size_t ancho, int32_t* __restrict__ palabras,
             uint8_t* __restrict__ r, uint8_t* __restrict__ g, uint8_t* __restrict__ b) {
  size_t x = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // Four bytes a pixel; the fourth is the next pixel's, so the row's last pixel goes byte by byte.
    for (; x + 1 < ancho; ++x) {
      uint32_t v;
      std::memcpy(&v, origen + 3 * x, sizeof v);
      if constexpr (kEmpaquetar) palabras[x] = static_cast<int32_t>(__builtin_bswap32(v) >> 8);
      if constexpr (kBandas) {
        r[x] = static_cast<uint8_t>(v >> 16);
        g[x] = static_cast<uint8_t>(v >> 8);
        b[x] = static_cast<uint8_t>(v);
      }
    }
  }
  for (; x < ancho; ++x) {
    const uint8_t rojo = origen[3 * x + 2], verde = origen[3 * x + 1], azul = origen[3 * x];
    if constexpr (kEmpaquetar) palabras[x] = static_cast<int32_t>(rojo | verde << 8 | azul << 16);
    if constexpr (kBandas) {
      r[x] = rojo;
      g[x] = verde;
      b[x] = azul;
    }
  }
}

#if defined(__x86_64__)
// The same, sixteen pixels (48 bytes) at a time with byte shuffles, where the processor has them.
// A row's last pixels go in a last block that overlaps the one before, rewriting some pixels
// with the same values; rows of fewer than sixteen pixels go through FilaBmp.
template <bool kEmpaquetar, bool kBandas>
__attribute__((target("ssse3"))) void FilaBmpSsse3(const uint8_t* __restrict__ origen, size_t ancho,
                                                   int32_t* __restrict__ palabras, uint8_t* __restrict__ r,
                                                   uint8_t* __restrict__ g, uint8_t* __restrict__ b) {
  if (ancho < 16) {
    FilaBmp<kEmpaquetar, kBandas>(origen, ancho, palabras, r, g, b);
    return;
  }
  // Four loads of 16 bytes at 0, 12, 24 and 32: four pixels (12 bytes b, g, r) from the start of
  // each, from its fifth byte in the last. Of each: the words r | g << 8 | b << 16, and the bytes
  // by band.
  const __m128i aPalabras = _mm_setr_epi8(2, 1, 0, -128, 5, 4, 3, -128, 8, 7, 6, -128, 11, 10, 9, -128);
  const __m128i aBandas = _mm_setr_epi8(2, 5, 8, 11, 1, 4, 7, 10, 0, 3, 6, 9, -128, -128, -128, -128);
  const __m128i aPalabrasUltima =
      _mm_setr_epi8(6, 5, 4, -128, 9, 8, 7, -128, 12, 11, 10, -128, 15, 14, 13, -128);
  const __m128i aBandasUltima =
      _mm_setr_epi8(6, 9, 12, 15, 5, 8, 11, 14, 4, 7, 10, 13, -128, -128, -128, -128);
  for (size_t x = 0;; x += 16) {
    if (x + 16 > ancho) x = ancho - 16;
    const uint8_t* p = origen + 3 * x;
    const __m128i l0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i l1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12));
    const __m128i l2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 24));
    const __m128i l3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
    if constexpr (kEmpaquetar) {
      __m128i* w = reinterpret_cast<__m128i*>(palabras + x);
      _mm_storeu_si128(w, _mm_shuffle_epi8(l0, aPalabras));
      _mm_storeu_si128(w + 1, _mm_shuffle_epi8(l1, aPalabras));
      _mm_storeu_si128(w + 2, _mm_shuffle_epi8(l2, aPalabras));
      _mm_storeu_si128(w + 3, _mm_shuffle_epi8(l3, aPalabrasUltima));
    }
    if constexpr (kBandas) {
      const __m128i t0 = _mm_shuffle_epi8(l0, aBandas), t1 = _mm_shuffle_epi8(l1, aBandas);
      const __m128i t2 = _mm_shuffle_epi8(l2, aBandas), t3 = _mm_shuffle_epi8(l3, aBandasUltima);
      const __m128i bajo01 = _mm_unpacklo_epi32(t0, t1), bajo23 = _mm_unpacklo_epi32(t2, t3);
      const __m128i alto01 = _mm_unpackhi_epi32(t0, t1), alto23 = _mm_unpackhi_epi32(t2, t3);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(r + x), _mm_unpacklo_epi64(bajo01, bajo23));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(g + x), _mm_unpackhi_epi64(bajo01, bajo23));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(b + x), _mm_unpacklo_epi64(alto01, alto23));
    }
    if (x + 16 == ancho) return;
  }
}
#endif

template <bool kEmpaquetar, bool kBandas>
void Fila(const uint8_t* origen, size_t ancho, int32_t* palabras, uint8_t* r, uint8_t* g, uint8_t* b) {
#if defined(__x86_64__)
  static const bool conSsse3 = __builtin_cpu_supports("ssse3");
  if (conSsse3) {
    FilaBmpSsse3<kEmpaquetar, kBandas>(origen, ancho, palabras, r, g, b);
    return;
  }
#endif
  FilaBmp<kEmpaquetar, kBandas>(origen, ancho, palabras, r, g, b);
}

}  // namespace

LecturaBmp::LecturaBmp() = default;
LecturaBmp::~LecturaBmp() = default;

void LecturaBmp::Soltar() {
  leido_ = false;
  bytes_ = nullptr;
  if (proyeccion_ != nullptr) proyeccion_->Soltar();
}

bool LecturaBmp::Abrir(const std::string& fichero, std::string* error) {
  // As TamanoBmp: the headers alone.
  Soltar();
  fichero_ = std::make_unique<interno::Fichero>();
  nombre_ = fichero;
  tamano_ = 0;
  ancho_ = alto_ = 0;
  leido_ = false;
  bool ok = fichero_->Abrir(fichero, error);
  if (ok) {
    if (capacidad_ < kCabeceraLeida) {
      datos_ = std::make_unique_for_overwrite<char[]>(kCabeceraLeida);
      capacidad_ = kCabeceraLeida;
    }
    ok = fichero_->LeerEn(kCabeceraLeida, datos_.get(), &tamano_) || Fallo(error, "cannot read " + fichero);
  }
  Cabecera c;
  ok = ok && AnalizarCabecera({datos_.get(), tamano_}, fichero_->Tamano(), &c, error, true);
  if (!ok) {
    fichero_.reset();
    return false;
  }
  ancho_ = c.ancho;
  alto_ = c.alto;
  return true;
}

bool LecturaBmp::Leer(std::string* error) {
  // As CargarBmp: the headers checked in full, the pixels up to their end, the whole checked again.
  const std::unique_ptr<interno::Fichero> f = std::move(fichero_);
  if (f == nullptr) return Fallo(error, "no file opened");
  Cabecera c;
  if (!AnalizarCabecera({datos_.get(), tamano_}, f->Tamano(), &c, error)) return false;
  const size_t fin = c.inicioPixeles + BytesFila(c.ancho) * static_cast<size_t>(c.alto);
  if (proyeccion_ == nullptr) proyeccion_ = std::make_unique<interno::Proyeccion>();
  if (fin >= kProyectarDesde && f->Proyectar(fin, proyeccion_.get())) {
    // Decoded from the page cache itself: no store of the file's bytes is written. The headers
    // are judged again on what was mapped, as on what was read below.
    if (!AnalizarCabecera({proyeccion_->Datos(), fin}, fin, &c, error)) {
      proyeccion_->Soltar();
      return false;
    }
    bytes_ = proyeccion_->Datos();
  } else {
    if (capacidad_ < fin) {
      // Only the bytes read so far need keeping: the rest is overwritten by the read.
      auto nuevos = std::make_unique_for_overwrite<char[]>(fin);
      PaginasGrandes(nuevos.get(), fin);
      std::memcpy(nuevos.get(), datos_.get(), tamano_);
      datos_ = std::move(nuevos);
      capacidad_ = fin;
    }
    size_t hechos = 0;
    if (!f->LeerEn(fin - tamano_, datos_.get() + tamano_, &hechos)) {
      tamano_ += hechos;
      return Fallo(error, "cannot read " + nombre_);
    }
    tamano_ += hechos;
    if (!AnalizarCabecera({datos_.get(), tamano_}, tamano_, &c, error)) return false;
    bytes_ = datos_.get();
  }
  ancho_ = c.ancho;
  alto_ = c.alto;
  abajoArriba_ = c.abajoArriba;
  inicioPixeles_ = c.inicioPixeles;
  leido_ = true;
  return true;
}

void LecturaBmp::Recorrer(int32_t* empaquetado, const Vista* vista) const {
  if (!leido_) return;
  const size_t fila = BytesFila(ancho_), ancho = static_cast<size_t>(ancho_),
               alto = static_cast<size_t>(alto_);
  const auto* base = reinterpret_cast<const uint8_t*>(bytes_) + inicioPixeles_;
  for (size_t y = 0; y < alto; ++y) {
    const uint8_t* origen = base + (abajoArriba_ ? alto - 1 - y : y) * fila;
    int32_t* palabras = empaquetado != nullptr ? empaquetado + y * ancho : nullptr;
    if (vista == nullptr) {
      Fila<true, false>(origen, ancho, palabras, nullptr, nullptr, nullptr);
      continue;
    }
    const size_t i = y * static_cast<size_t>(vista->paso);
    if (palabras != nullptr) {
      Fila<true, true>(origen, ancho, palabras, vista->banda[0] + i, vista->banda[1] + i,
                       vista->banda[2] + i);
    } else {
      Fila<false, true>(origen, ancho, nullptr, vista->banda[0] + i, vista->banda[1] + i,
                        vista->banda[2] + i);
    }
  }
}

MIL_ID LecturaBmp::Volcar(MIL_ID sys, MIL_INT /*atributo*/, int32_t* empaquetado, MIL_ID* buf) const {
  MIL_ID id = M_NULL;
  if (leido_) {
    interno::Escritura l;
    // Left as it comes: every pixel of the buffer is written below, under the same lock.
    id = interno::AsignarBuffer(sys, 3, ancho_, alto_, 8, -1);
    if (id != M_NULL) {
      const interno::Objeto& o = *interno::Encontrar(id, interno::Tipo::Buffer);
      interno::Escrito(o);
      const Vista v = interno::VistaDeObjeto(o);
      Recorrer(empaquetado, &v);
    }
  }
  if (id == M_NULL && empaquetado != nullptr) Recorrer(empaquetado, nullptr);
  if (buf != nullptr) *buf = id;
  return id;
}

void LecturaBmp::Decodificar(Imagen* imagen) const {
  if (!leido_) return;
  Cabecera c;
  c.ancho = ancho_;
  c.alto = alto_;
  c.abajoArriba = abajoArriba_;
  c.inicioPixeles = inicioPixeles_;
  imagen->ancho = ancho_;
  imagen->alto = alto_;
  imagen->rgb.resize(static_cast<size_t>(ancho_) * static_cast<size_t>(alto_) * 3);
  DecodificarFilas(bytes_, c, imagen->rgb.data());
}

}  // namespace imaging

namespace {

// A buffer encoded in a file format; empty after a message naming the operation.
std::string Codificar(const char* operacion, MIL_INT formato, MIL_ID buf) {
  imaging::Imagen img;
  {
    std::lock_guard<std::mutex> l(Cerrojo());
    const Objeto* o = Buscar(buf, Tipo::Buffer, operacion);
    if (o == nullptr) return {};
    if (formato != M_FORMATO_BMP && formato != M_FORMATO_TIFF) {
      Avisar(operacion, "unknown file format " + std::to_string(formato));
      return {};
    }
    const imaging::Vista v = VistaDeObjeto(*o);
    // A side no file format holds is refused before the picture is copied, which may be 2 GB.
    if (!imaging::interno::LadoCodificable(v.ancho, v.alto)) {
      Avisar(operacion, "cannot encode buffer " + std::to_string(buf));
      return {};
    }
    img = ImagenDeVista(v);
  }
  std::string datos = formato == M_FORMATO_BMP ? imaging::EscribirBmp(img) : imaging::EscribirTiff(img);
  if (datos.empty()) Avisar(operacion, "cannot encode buffer " + std::to_string(buf));
  return datos;
}

}  // namespace

void MbufExport(const char* fichero, MIL_INT formato, MIL_ID buf) {
  constexpr const char* kOp = "MbufExport";
  const std::string nombre = fichero != nullptr ? fichero : "";
  const std::string datos = Codificar(kOp, formato, buf);
  std::string error;
  if (!datos.empty() && !imaging::GuardarDatos(nombre, datos, &error)) Avisar(kOp, error);
}

imaging::Exportado imaging::ExportarNuevo(const std::string& fichero, MIL_INT formato, MIL_ID buf) {
  constexpr const char* kOp = "ExportarNuevo";
  const std::string datos = Codificar(kOp, formato, buf);
  if (datos.empty()) return Exportado::Fallido;
  const Exportado r = CrearNuevo(fichero, datos);
  if (r == Exportado::Fallido) Avisar(kOp, "cannot write " + fichero);
  return r;
}
