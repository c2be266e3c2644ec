// The automation arguments of the dispatch interface as the planner's own types. Every parameter
// comes by reference; a value is read from what the argument refers to (through a variant that
// refers to a variant, to a typed value, or holds one) and written back there only when the method
// changed it, in the type the caller's reference has. A value that cannot be read as the parameter's
// type is fault 13, one out of range fault 6.
#pragma once

#include <oaidl.h>
#include <windows.h>

#include <cstdint>
#include <string>

#include <trazea/trazea.h>

namespace trazea::com {

// The records as they lie in the host's memory: automation records are 4-byte aligned.
#pragma pack(push, 4)
struct MatriuCom {
  SAFEARRAY* mat;
  int16_t n1;
  int16_t n2;
  int16_t n3;
};
static_assert(sizeof(MatriuCom) == 12 && offsetof(MatriuCom, n1) == 4 && offsetof(MatriuCom, n3) == 8);

struct ZonaCom {
  double TopCornerX;
  double TopCornerY;
  double BottomCornerX;
  double BottonCornerY;
  VARIANT_BOOL UsarZona;
  int16_t Densidad;
};
#pragma pack(pop)
static_assert(sizeof(ZonaCom) == 36);
static_assert(offsetof(ZonaCom, UsarZona) == 32 && offsetof(ZonaCom, Densidad) == 34);

extern const GUID kGuidMatriu;
extern const GUID kGuidZona;

// What the argument refers to: a variant behind VT_VARIANT | VT_BYREF, else the argument itself.
VARIANT* Referido(VARIANTARG* a);

// Plain values: read in, and written back when changed.
double LeerDoble(VARIANTARG* a);
float LeerSimple(VARIANTARG* a);
int16_t LeerEntero16(VARIANTARG* a);
int32_t LeerEntero32(VARIANTARG* a);
bool LeerBooleano(VARIANTARG* a);
std::string LeerTexto(VARIANTARG* a);
Variante LeerVariante(VARIANTARG* a);

void EscribirDoble(VARIANTARG* a, double antes, double v);
void EscribirSimple(VARIANTARG* a, float antes, float v);
void EscribirEntero16(VARIANTARG* a, int16_t antes, int16_t v);
void EscribirEntero32(VARIANTARG* a, int32_t antes, int32_t v);
void EscribirBooleano(VARIANTARG* a, bool antes, bool v);
void EscribirTexto(VARIANTARG* a, const std::string& antes, const std::string& v);
void EscribirVariante(VARIANTARG* a, const Variante& antes, const Variante& v);

// A variant holding the planner's variant (VT_EMPTY, I2, I4, R4, R8, BOOL or BSTR).
void AVariant(const Variante& v, VARIANT* destino);

// The records: located through their record information (the record type is checked), copied in
// and, whatever the method did, copied back (a matrix whose bounds changed gets a new array).
MatriuCom* Registro(VARIANTARG* a, const GUID& tipo, ULONG tamano);
Matriu LeerMatriu(VARIANTARG* a);
void EscribirMatriu(VARIANTARG* a, const Matriu& m);
Zona LeerZona(VARIANTARG* a);
void EscribirZona(VARIANTARG* a, const Zona& z);

// A safe array of doubles, two dimensions with their own bounds (none: not dimensioned).
Arreglo2D<double> LeerArregloDoble(VARIANTARG* a);
void EscribirArregloDoble(VARIANTARG* a, const Arreglo2D<double>& m);

}  // namespace trazea::com
