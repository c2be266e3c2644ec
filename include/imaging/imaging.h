// The imaging layer: raster buffers and the imaging operations that the planner and the control
// library call, under the names they call them by. One shared library per process, so both
// libraries see one set of identifiers.
//
// Identifiers are 32-bit integers, never reused within a process: a freed or unknown id names
// nothing, and an operation handed such an id (or 0) reports it on the standard error stream and
// does nothing. 0x10000000 (M_DEFAULT) is the default value: the default graphics context, the
// default display, the default system number.
//
// Buffers are 3 bands × 8 bits (band 0 red, 1 green, 2 blue), stored band by band, rows top-down.
// Colour values: a value below 256 is a grey level for all three bands; a packed colour carries
// the flag 0x40 in the top byte and red in the lowest byte (0x40BBGGRR).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <imaging/linea.h>

#if defined(_WIN32)
#define IMAGING_API __declspec(dllexport)
#else
#define IMAGING_API __attribute__((visibility("default")))
#endif

using MIL_ID = int32_t;
using MIL_INT = int32_t;

constexpr MIL_ID M_DEFAULT = 0x10000000;
constexpr MIL_ID M_NULL = 0;

// Inquiry codes, attributes, formats and operation codes used by the callers.
constexpr MIL_INT M_SIZE_X = 1002;
constexpr MIL_INT M_SIZE_Y = 1003;
constexpr MIL_INT M_SIZE_BAND = 1005;
constexpr MIL_INT M_ATRIB_MAPA = 52;    // processable and displayable image
constexpr MIL_INT M_ATRIB_CAMARA = 44;  // grab target
constexpr MIL_INT M_FORMATO_TIFF = 2;
constexpr MIL_INT M_FORMATO_BMP = 4;
constexpr MIL_INT M_MIN_ARITH = 22;  // map value where the mask is 0, 255 where it is 255
constexpr MIL_INT M_TIPO_EXTREMO = 0x10000;
constexpr MIL_INT M_MINIMO = 2;

// ---- Application, system, display -------------------------------------------------------------
IMAGING_API MIL_ID MappAlloc(MIL_INT modo, MIL_ID* app);  // modo: M_DEFAULT
IMAGING_API void MappFree(MIL_ID app);
// driver: the driver entry named by the caller (M_SISTEMA_PANTALLA display-only, M_SISTEMA_CAPTURA frame
// grabber); only a frame-grabber system takes digitizers.
constexpr const char* M_SISTEMA_PANTALLA = "milvga.dll";
constexpr const char* M_SISTEMA_CAPTURA = "milmet.dll";
IMAGING_API MIL_ID MsysAlloc(const char* driver, MIL_INT numero, MIL_INT flags, MIL_ID* sys);
IMAGING_API void MsysFree(MIL_ID sys);
IMAGING_API MIL_ID MdispAlloc(MIL_ID sys, MIL_INT numero, const char* formato, MIL_INT modo, MIL_ID* disp);
IMAGING_API void MdispFree(MIL_ID disp);
// Display of a buffer in a host window (built with the map view; kept as seams until then).
IMAGING_API void MdispSelectWindow(MIL_ID disp, MIL_ID buf, void* ventana);
IMAGING_API void MdispControl(MIL_ID disp, MIL_INT control, double valor);

// ---- Digitizer ----------------------------------------------------------------------------------
// Frames from the camera source chosen by imaging::ElegirCamara at allocation. Only on a frame-grabber
// system (refused with a message on any other). The format text, channel and reference are kept
// but change nothing: every source delivers frames of one fixed size, 3 bands of 8 bits.
IMAGING_API MIL_ID MdigAlloc(MIL_ID sys, MIL_INT numero, const char* formato, MIL_INT modo, MIL_ID* dig);
IMAGING_API void MdigFree(MIL_ID dig);
IMAGING_API void MdigChannel(MIL_ID dig, MIL_INT canal);
IMAGING_API void MdigReference(MIL_ID dig, MIL_INT referencia, double nivel);
IMAGING_API MIL_INT MdigInquire(MIL_ID dig, MIL_INT que, MIL_INT* valor);  // M_SIZE_X, M_SIZE_Y
// One frame into the buffer's common top-left region; a display showing the buffer shows the frame.
IMAGING_API void MdigGrab(MIL_ID dig, MIL_ID buf);

// ---- Buffers ------------------------------------------------------------------------------------
// A colour buffer of `bandas` (3) × `ancho` × `alto` pixels of `bits` (8), zero-filled.
IMAGING_API MIL_ID MbufAllocColor(MIL_ID sys, MIL_INT bandas, MIL_INT ancho, MIL_INT alto, MIL_INT bits,
                                  MIL_INT atributo, MIL_ID* buf);
// A child: the region (x, y, ancho, alto) of a parent (clipped to it), sharing its pixels, with
// coordinates relative to the region and drawing clipped to it. Freed before or with its parent.
IMAGING_API MIL_ID MbufChild2d(MIL_ID padre, MIL_INT x, MIL_INT y, MIL_INT ancho, MIL_INT alto, MIL_ID* hijo);
IMAGING_API void MbufFree(MIL_ID buf);  // a parent's children go with it
IMAGING_API void MbufClear(MIL_ID buf, double color);
IMAGING_API void MbufCopy(MIL_ID origen, MIL_ID destino);                  // the common top-left region
IMAGING_API MIL_INT MbufInquire(MIL_ID buf, MIL_INT que, MIL_INT* valor);  // M_SIZE_X, M_SIZE_Y, M_SIZE_BAND
// Size of an image file without loading it (M_SIZE_X, M_SIZE_Y); 0 when it cannot be read.
IMAGING_API MIL_INT MbufDiskInquire(const char* fichero, MIL_INT que, MIL_INT* valor);
IMAGING_API void MbufLoad(const char* fichero, MIL_ID buf);  // into the common top-left region
// Writes the buffer: M_FORMATO_BMP (24-bit Windows bitmap) or M_FORMATO_TIFF.
IMAGING_API void MbufExport(const char* fichero, MIL_INT formato, MIL_ID buf);
// One pixel's three bands; for tests and tools (out of range, or a null array: nothing read or
// written, the latter with a message).
IMAGING_API void MbufGetPixel(MIL_ID buf, MIL_INT x, MIL_INT y, uint8_t rgb[3]);
IMAGING_API void MbufPutPixel(MIL_ID buf, MIL_INT x, MIL_INT y, const uint8_t rgb[3]);

// ---- Graphics (default context M_DEFAULT, or one of MgraAlloc) --------------------------------------
IMAGING_API MIL_ID MgraAlloc(MIL_ID sys, MIL_ID* ctx);
IMAGING_API void MgraFree(MIL_ID ctx);
IMAGING_API void MgraColor(MIL_ID ctx, double color);
IMAGING_API void MgraLine(MIL_ID ctx, MIL_ID buf, MIL_INT x1, MIL_INT y1, MIL_INT x2, MIL_INT y2);
IMAGING_API void MgraRect(MIL_ID ctx, MIL_ID buf, MIL_INT x1, MIL_INT y1, MIL_INT x2, MIL_INT y2);
IMAGING_API void MgraDot(MIL_ID ctx, MIL_ID buf, MIL_INT x, MIL_INT y);
// Circle outline (angles 0 to 360 degrees; other angles draw that part of the outline).
IMAGING_API void MgraArc(MIL_ID ctx, MIL_ID buf, MIL_INT xc, MIL_INT yc, MIL_INT rx, MIL_INT ry,
                         double inicio, double fin);
// Filled disc: the pixels with dx² + dy² <= R² (R = rx; 0 to 360 degrees).
IMAGING_API void MgraArcFill(MIL_ID ctx, MIL_ID buf, MIL_INT xc, MIL_INT yc, MIL_INT rx, MIL_INT ry,
                             double inicio, double fin);
// 4-connected seed fill of the seed's colour region. A seed outside the buffer, or already of the
// current colour, fills nothing.
IMAGING_API void MgraFill(MIL_ID ctx, MIL_ID buf, MIL_INT x, MIL_INT y);

// ---- Image processing ------------------------------------------------------------------------------
IMAGING_API MIL_ID MimAllocResult(MIL_ID sys, MIL_INT entradas, MIL_INT tipo, MIL_ID* res);
IMAGING_API void MimFree(MIL_ID res);
// Smallest value of the buffer; on a colour buffer each pixel counts as its largest band, so the
// minimum is 0 exactly when a black pixel is present.
IMAGING_API void MimFindExtreme(MIL_ID buf, MIL_ID res, MIL_INT tipo);
IMAGING_API void MimGetResult(MIL_ID res, MIL_INT tipo, int32_t* valor);
// Operation 22 per pixel and band: destino = origen1 where origen2 is 0, 255 where origen2 is 255
// (generally max(origen1, origen2)). The sources come as 64-bit reals, as callers pass them.
IMAGING_API void MimArith(double origen1, double origen2, MIL_ID destino, MIL_INT operacion);

// ---- Direct access (C++ surface of this layer, for hot paths and the planner's canvas) -----------
namespace imaging {

// A view of a buffer's pixels: band b of pixel (x, y) is banda[b][y * paso + x]. A child's view
// points into its parent. Valid until the buffer (or its parent) is freed.
struct Vista {
  int32_t ancho = 0, alto = 0, paso = 0;
  uint8_t* banda[3] = {nullptr, nullptr, nullptr};
};
// False (and a message) when the id names no buffer.
IMAGING_API bool VistaDe(MIL_ID buf, Vista* vista);
// Write generation of a buffer's pixels, for callers that keep something derived from them: it
// changes with every operation of this layer that writes pixels of the buffer, or of a parent or
// child sharing them (clear, copy into, load, drawing, MimArith's destination, MbufPutPixel).
// Writes through a Vista's pointers are not seen. 0, without a message, when the id names no
// buffer; never 0 otherwise.
IMAGING_API uint64_t Generacion(MIL_ID buf);

// An 8-bit RGB picture in memory, rows top-down, 3 bytes a pixel (r, g, b).
struct Imagen {
  int32_t ancho = 0, alto = 0;
  std::string rgb;  // ancho * alto * 3 bytes
};
// 24-bit Windows bitmap: parse and write in memory (no disk), and the file wrappers. Parsing
// refuses anything that is not a well-formed uncompressed 24-bit bitmap and says why in `error`.
IMAGING_API bool LeerBmp(const std::string& datos, Imagen* imagen, std::string* error);
IMAGING_API std::string EscribirBmp(const Imagen& imagen);
IMAGING_API bool CargarBmp(const std::string& fichero, Imagen* imagen, std::string* error);
IMAGING_API bool GuardarBmp(const std::string& fichero, const Imagen& imagen);
// PNG (for pictures meant for people) and TIFF (recordings) writers.
IMAGING_API bool GuardarPng(const std::string& fichero, const Imagen& imagen);
IMAGING_API bool GuardarTiff(const std::string& fichero, const Imagen& imagen);
IMAGING_API std::string EscribirTiff(const Imagen& imagen);  // in memory; empty when it cannot

// MbufExport's form for new files: it writes only where nothing at all exists under the name (no
// file, directory or link, not even a dangling one). The file is created exclusively, so nothing
// is followed or overwritten. Fallido comes with a message; Ocupado, the caller's to handle, without.
enum class Exportado { Escrito, Ocupado, Fallido };
IMAGING_API Exportado ExportarNuevo(const std::string& fichero, MIL_INT formato, MIL_ID buf);

// Camera source of the digitizers allocated from now on. Automatica (the default): the first
// Video4Linux2 device that captures (/dev/video0 to /dev/video63), else synthetic frames. Sintetica:
// synthetic frames, always. Dispositivo: the device named, else synthetic frames after a message.
// A camera delivers frames at the size it agrees to (YUYV or RGB24 devices); synthetic frames are
// kAnchoSintetico × kAltoSintetico, moving colour bars with the frame number, so that every grab differs.
enum class Camara { Automatica, Sintetica, Dispositivo };
IMAGING_API void ElegirCamara(Camara camara, const std::string& dispositivo = {});
constexpr int32_t kAnchoSintetico = 768;
constexpr int32_t kAltoSintetico = 576;

// Whether a colour buffer of this size can be allocated (the size rule of MbufAllocColor); the
// bitmap reader refuses every picture that would not fit one.
IMAGING_API bool CabeEnBuffer(int64_t ancho, int64_t alto);
// The size that a bitmap file's headers declare, read from the headers alone; false (and why in
// `error`) when they are not those of an uncompressed 24-bit bitmap. The pixels are not read, so a
// true answer says nothing of them.
IMAGING_API bool TamanoBmp(const std::string& fichero, int32_t* ancho, int32_t* alto, std::string* error);
// Whether the id names a live system (M_DEFAULT included); reports nothing.
IMAGING_API bool EsSistema(MIL_ID sys);

// Count of live objects (buffers, results, contexts, ...); for leak tests.
IMAGING_API int32_t ObjetosVivos();

// ---- Extensions ------------------------------------------------------------------------------------
// Files are read only when they are regular files (a pipe, a device or a folder is refused with a
// reason), and a bitmap file no further than its headers say it holds; MbufDiskInquire reads the
// headers alone. MbufExport, GuardarBmp and GuardarTiff write the whole file under a temporary name
// beside it and rename it onto the name only once it is complete: a failed write (a full disk, a
// size limit) leaves the earlier file as it was, and a name holding a pipe, a device or a folder
// is refused instead of waited on or replaced (MbufExport says why in a message).
//
// MbufLoad for a picture already decoded, so one file read can fill several buffers: into the
// common top-left region. False (and a message) when the id names no buffer or the picture's pixels
// do not match its size.
IMAGING_API bool CargarImagen(const Imagen& imagen, MIL_ID buf);
// The whole of a regular file, as it was when opened; false with the reason otherwise.
IMAGING_API bool LeerFicheroRegular(const std::string& fichero, std::string* datos, std::string* error);

// MbufAllocColor (3 bands of 8 bits) followed by MbufClear(buf, gris), in one pass over the
// pixels: the same checks, messages, id and write count.
IMAGING_API MIL_ID AsignarColorGris(MIL_ID sys, MIL_INT ancho, MIL_INT alto, MIL_INT atributo, uint8_t gris,
                                    MIL_ID* buf);

// ---- Grid maps ----------------------------------------------------------------------------------------
// The occupancy grids that mapping tools write: a picture (PGM P5 or P2 of 8 or 16 bits, PNG in grey,
// palette or RGB with or without alpha, or a 24-bit bitmap) beside a YAML file with the fields
//   image            the picture, relative to the YAML's folder unless absolute
//   resolution       metres a pixel, positive
//   origin           [x, y, yaw]: the world position (metres) of the lower-left corner of the
//                    lower-left pixel; yaw must be 0 (a turned grid is refused)
//   negate           0 or 1 (or false/true): occupancy from a pixel's lightness instead of its darkness
//   occupied_thresh, free_thresh   0 <= free_thresh <= occupied_thresh <= 1
//   mode             optional: trinary (the default), scale or raw
// A pixel's occupancy is its darkness, 1 - value / maxval (RGB: the mean of the three, as a whole
// number; negate: its lightness). Above occupied_thresh it is occupied, below free_thresh free;
// between (thresholds included) it is unknown in trinary mode, and in scale mode too when its alpha
// is 0, else partly occupied. Raw: the value itself (0 to 255, negated first when asked) is the
// occupancy in percent, judged with the same thresholds; above 100 unknown. A partly occupied cell
// is an obstacle; an unknown one is an obstacle unless the caller says otherwise.
// A picture named without a YAML (.png, .pgm) is read with negate 0, occupied_thresh 0.65,
// free_thresh 0.196, trinary, at the caller's scale; a bare 24-bit bitmap with the bitmap rule
// (all three bands 0: obstacle, anything else free).
enum class Desconocido { Obstaculo, Libre };
enum class ModoRejilla { Trinario, Escala, Crudo };
struct DescripcionRejilla {
  std::string imagen;
  double resolucion = 0.0;              // metres a pixel
  double origenX = 0.0, origenY = 0.0;  // metres
  bool negar = false;
  double umbralOcupado = 0.65, umbralLibre = 0.196;
  ModoRejilla modo = ModoRejilla::Trinario;
};
// The map as the planner and the simulator take it: 0 (all bands) obstacle, 255 free.
struct MapaRejilla {
  Imagen imagen;
  double mmPorPixel = 0.0;              // the YAML's resolution (to the micrometre), or the caller's
  double origenX = 0.0, origenY = 0.0;  // world mm of the map's bottom-left corner, to the micrometre
  int64_t libres = 0, ocupadas = 0, desconocidas = 0, parciales = 0;  // pixels of each kind
};
// Whether a name is read as a grid map: it ends in .yaml, .yml, .pgm or .png (any case).
IMAGING_API bool EsNombreRejilla(const std::string& fichero);
// The YAML's text; false and what is wrong in `error` (without the file's name).
IMAGING_API bool LeerDescripcionRejilla(const std::string& texto, DescripcionRejilla* d, std::string* error);
// A picture's bytes (format told by its first bytes) judged with `d`'s thresholds; false and what is
// wrong in `error`. The scale and origin come from `d`.
IMAGING_API bool DecodificarRejilla(const std::string& datos, const DescripcionRejilla& d,
                                    Desconocido desconocido, MapaRejilla* mapa, std::string* error);
// A YAML or a bare picture from the disk (regular files only, a YAML of at most 64 KiB); a bare
// picture at `mm_por_pixel` (0 when unknown) with its bottom-left corner at the origin. False with one
// line in `error` that names the file and what is wrong with it.
IMAGING_API bool CargarMapaRejilla(const std::string& fichero, double mm_por_pixel, Desconocido desconocido,
                                   MapaRejilla* mapa, std::string* error);
// An 8-bit P5 PGM of a picture: 0 where all three bands are 0, 254 elsewhere.
IMAGING_API std::string EscribirPgm(const Imagen& imagen);
// The YAML that describes such a PGM (trinary, negate 0, thresholds 0.65 and 0.196).
IMAGING_API std::string EscribirYamlRejilla(const std::string& imagen, double mm_por_pixel,
                                            double origen_x_mm, double origen_y_mm);
// Both files: the PGM beside the YAML, named as it with .pgm. False with the reason in `error`.
IMAGING_API bool GuardarMapaRejilla(const std::string& yaml, const Imagen& imagen, double mm_por_pixel,
                                    double origen_x_mm, double origen_y_mm, std::string* error);

// A hint for a large pixel store of the caller's (a canvas, a buffer): its pages asked for in large
// units where the system has them, so that a fresh map of tens of megabytes is faulted in a few
// dozen steps instead of thousands. The contents and the addresses stay as they are; stores under
// a large page are left alone.
IMAGING_API void PaginasGrandes(void* inicio, size_t bytes);
// For a fresh store that the caller is about to write whole (a canvas taking a map): its pages
// made present in one step where the system can, instead of one fault per small page wherever
// the store does not lie on large pages. Nothing else changes; a store that is to be written only
// in part (a buffer whose clear waits) gains nothing and pays for every page.
IMAGING_API void PoblarPaginas(void* inicio, size_t bytes);

namespace interno {
class Fichero;
class Proyeccion;
}  // namespace interno

// One read of a bitmap file for several targets, in two steps so that the caller can decide on
// the declared size before the pixels are read: Abrir opens the file and checks its headers as
// TamanoBmp does, Leer reads the pixels and checks the file as CargarBmp does (and closes it).
// The picture read then goes into a new buffer and onto packed words in one pass. Where the
// platform can, Leer maps the file instead of copying its bytes, and the pixels are decoded from
// the mapping until Soltar or the next Abrir; elsewhere the bytes' storage is kept for the next
// file.
class IMAGING_API LecturaBmp {
 public:
  LecturaBmp();
  ~LecturaBmp();
  LecturaBmp(const LecturaBmp&) = delete;
  LecturaBmp& operator=(const LecturaBmp&) = delete;

  // False, and why in `error`: the file cannot be opened, is no regular file, or its headers
  // are not those of an uncompressed 24-bit bitmap.
  bool Abrir(const std::string& fichero, std::string* error);
  // The size the headers declare, after a true Abrir.
  int32_t Ancho() const { return ancho_; }
  int32_t Alto() const { return alto_; }
  // After a true Abrir; false, and why, when CargarBmp would refuse the file.
  bool Leer(std::string* error);
  // The three below do nothing (Volcar allocates nothing and answers M_NULL) unless the last Leer
  // since Abrir was true.
  // The picture as ancho × alto words 0x00BBGGRR (red lowest), rows top-down,
  // into `empaquetado` (when not null) and into a new buffer of its size (MbufAllocColor's checks,
  // messages and id; the buffer counts as loaded once), both in one pass. When the buffer cannot
  // be allocated, M_NULL, and the words are written all the same.
  MIL_ID Volcar(MIL_ID sys, MIL_INT atributo, int32_t* empaquetado, MIL_ID* buf) const;
  // The words alone.
  void Empaquetar(int32_t* empaquetado) const { Recorrer(empaquetado, nullptr); }
  // The picture as CargarBmp decodes it.
  void Decodificar(Imagen* imagen) const;
  // Done with the picture read: a mapping of the file is undone, and the three above do nothing
  // until the next true Leer.
  void Soltar();

 private:
  void Recorrer(int32_t* empaquetado, const Vista* vista) const;

  std::unique_ptr<interno::Fichero> fichero_;
  std::string nombre_;
  std::unique_ptr<char[]> datos_;  // the headers, or the file's bytes up to the end of the pixels
  std::unique_ptr<interno::Proyeccion> proyeccion_;
  const char* bytes_ = nullptr;  // the file's bytes read: the mapping's or datos_
  size_t capacidad_ = 0, tamano_ = 0;
  int32_t ancho_ = 0, alto_ = 0;
  bool abajoArriba_ = true, leido_ = false;
  size_t inicioPixeles_ = 0;
};

}  // namespace imaging
