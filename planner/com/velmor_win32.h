// The automation object Velmor, its interface _Velmor and the interface's dispatch ids.
#pragma once

#include <oaidl.h>
#include <windows.h>

#include <atomic>
#include <initializer_list>

#include "planner/com/argumentos_win32.h"
#include <trazea/trazea.h>

namespace trazea::com {

enum : DISPID {
  kP1x = 0x40030000,
  kP1y = 0x40030001,
  kP2x = 0x40030002,
  kP2y = 0x40030003,
  kFinal = 0x40030004,
  kRoadMap = 0x60030000,
  kRoadMap2 = 0x60030001,
  kRecta = 0x60030002,
  kBacktracking = 0x60030003,
  kAltrepath = 0x60030004,
  kElmescurt = 0x60030005,
  kSmooth = 0x60030006,
  kGeom = 0x60030007,
  kRadiGir = 0x60030008,
  kSplines = 0x60030009,
  kDesalocatarMIL = 0x6003000B,
};

extern const IID kIidVelmor;

// The vtable side of the dual interface _Velmor: IDispatch's seven entries, then the members in
// the type library's order, every parameter by reference. A fault is the method's error code
// (0x800A0000 | n) with its text in the thread's error information.
class InterfazVelmor : public IDispatch {
 public:
  virtual HRESULT STDMETHODCALLTYPE get_P1x(VARIANT* P1x) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_P1x(VARIANT* P1x) = 0;
  virtual HRESULT STDMETHODCALLTYPE putref_P1x(VARIANT* P1x) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_P1y(VARIANT* P1y) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_P1y(VARIANT* P1y) = 0;
  virtual HRESULT STDMETHODCALLTYPE putref_P1y(VARIANT* P1y) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_P2x(VARIANT* P2x) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_P2x(VARIANT* P2x) = 0;
  virtual HRESULT STDMETHODCALLTYPE putref_P2x(VARIANT* P2x) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_P2y(short* P2y) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_P2y(short* P2y) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_final(VARIANT_BOOL* final) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_final(VARIANT_BOOL* final) = 0;
  virtual HRESULT STDMETHODCALLTYPE RoadMap(
      BSTR* NombreFichero, MatriuCom* v7, MatriuCom* tree7, MatriuCom* dist7, double* Escala, short* ample7,
      short* alt7, float* rad7, short* vmax, short* dismax7, short* dismin, short* kvehins, short* conmax,
      double* PuntoPartidaX, double* PuntoPartidaY, double* PuntoDestinoX, double* puntoDestinoY, LONG* App,
      LONG* Sys, VARIANT_BOOL* replanif, ZonaCom* ZonaAltaDensidad, VARIANT_BOOL* Visualizar) = 0;
  virtual HRESULT STDMETHODCALLTYPE RoadMap2(BSTR* NombreFichero, MatriuCom* v7, MatriuCom* tree7,
                                             MatriuCom* dist7, double* Escala, VARIANT* ample7, VARIANT* alt7,
                                             VARIANT* rad7, VARIANT* vmax, VARIANT* dismax7, VARIANT* dismin,
                                             VARIANT* kvehins, VARIANT* conmax, VARIANT* PuntoPartidaX,
                                             VARIANT* PuntoPartidaY, VARIANT* PuntoDestinoX,
                                             VARIANT* puntoDestinoY, LONG* App, LONG* Sys, VARIANT* replanif,
                                             VARIANT* paso, VARIANT_BOOL* AdicionNodos,
                                             ZonaCom* ZonaAltaDensidad, VARIANT_BOOL* Visualizar) = 0;
  virtual HRESULT STDMETHODCALLTYPE Recta(VARIANT* axr, VARIANT* ayr, VARIANT* bxr, VARIANT* byr,
                                          VARIANT* radi_minim, VARIANT* talla_obst, VARIANT* replan,
                                          VARIANT* iraux, VARIANT* jraux, double* Escala) = 0;
  virtual HRESULT STDMETHODCALLTYPE backtracking(VARIANT* gx, VARIANT* sx, MatriuCom* cami, MatriuCom* arbre,
                                                 MatriuCom* distan, MatriuCom* Nod, VARIANT* Minlong,
                                                 VARIANT* LimCamgener, LONG* LimIteraciones,
                                                 LONG* LimTemporal, short* resultado) = 0;
  virtual HRESULT STDMETHODCALLTYPE altrepath(MatriuCom* cami2, MatriuCom* distan2, VARIANT* Longmin,
                                              VARIANT* fin, VARIANT* CaminosGenerados, VARIANT* LimCamgener,
                                              VARIANT* temp) = 0;
  virtual HRESULT STDMETHODCALLTYPE elmescurt(MatriuCom* Nodes, MatriuCom* cami3, short* resultado) = 0;
  virtual HRESULT STDMETHODCALLTYPE smooth(MatriuCom* cami4, MatriuCom* nodes4, MatriuCom* resultado,
                                           double* reso, VARIANT* rad) = 0;
  virtual HRESULT STDMETHODCALLTYPE Geom(MatriuCom* Vg, VARIANT* Vgcont, VARIANT* ample, VARIANT* alt,
                                         VARIANT* rad, VARIANT* paso) = 0;
  virtual HRESULT STDMETHODCALLTYPE RadiGir(MatriuCom* Camino, MatriuCom* Nodos) = 0;
  virtual HRESULT STDMETHODCALLTYPE Splines(MatriuCom* path10, MatriuCom* v10, SAFEARRAY** MatrizSplines,
                                            short* resultado) = 0;
  virtual HRESULT STDMETHODCALLTYPE DesalocatarMIL() = 0;
};
// Objects alive in the process, for DllCanUnloadNow.
extern std::atomic<long> objetosVivos;

// Both sides of the dual interface over one dispatch: each vtable entry hands its references to
// the same unpacking as Invoke, as the by-reference arguments a host passes there.
class ObjetoVelmor final : public InterfazVelmor, public ISupportErrorInfo {
 public:
  // `tipo` is the type information of _Velmor, from the library's own type library.
  explicit ObjetoVelmor(ITypeInfo* tipo);
  ObjetoVelmor(const ObjetoVelmor&) = delete;
  ObjetoVelmor& operator=(const ObjetoVelmor&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** objeto) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT i, LCID lcid, ITypeInfo** tipo) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* nombres, UINT n, LCID lcid,
                                          DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID lcid, WORD banderas, DISPPARAMS* p,
                                   VARIANT* resultado, EXCEPINFO* excepcion, UINT* errArg) override;
  HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID iid) override;

  HRESULT STDMETHODCALLTYPE get_P1x(VARIANT* P1x) override;
  HRESULT STDMETHODCALLTYPE put_P1x(VARIANT* P1x) override;
  HRESULT STDMETHODCALLTYPE putref_P1x(VARIANT* P1x) override;
  HRESULT STDMETHODCALLTYPE get_P1y(VARIANT* P1y) override;
  HRESULT STDMETHODCALLTYPE put_P1y(VARIANT* P1y) override;
  HRESULT STDMETHODCALLTYPE putref_P1y(VARIANT* P1y) override;
  HRESULT STDMETHODCALLTYPE get_P2x(VARIANT* P2x) override;
  HRESULT STDMETHODCALLTYPE put_P2x(VARIANT* P2x) override;
  HRESULT STDMETHODCALLTYPE putref_P2x(VARIANT* P2x) override;
  HRESULT STDMETHODCALLTYPE get_P2y(short* P2y) override;
  HRESULT STDMETHODCALLTYPE put_P2y(short* P2y) override;
  HRESULT STDMETHODCALLTYPE get_final(VARIANT_BOOL* final) override;
  HRESULT STDMETHODCALLTYPE put_final(VARIANT_BOOL* final) override;
  HRESULT STDMETHODCALLTYPE RoadMap(BSTR* NombreFichero, MatriuCom* v7, MatriuCom* tree7, MatriuCom* dist7,
                                    double* Escala, short* ample7, short* alt7, float* rad7, short* vmax,
                                    short* dismax7, short* dismin, short* kvehins, short* conmax,
                                    double* PuntoPartidaX, double* PuntoPartidaY, double* PuntoDestinoX,
                                    double* puntoDestinoY, LONG* App, LONG* Sys, VARIANT_BOOL* replanif,
                                    ZonaCom* ZonaAltaDensidad, VARIANT_BOOL* Visualizar) override;
  HRESULT STDMETHODCALLTYPE RoadMap2(BSTR* NombreFichero, MatriuCom* v7, MatriuCom* tree7, MatriuCom* dist7,
                                     double* Escala, VARIANT* ample7, VARIANT* alt7, VARIANT* rad7,
                                     VARIANT* vmax, VARIANT* dismax7, VARIANT* dismin, VARIANT* kvehins,
                                     VARIANT* conmax, VARIANT* PuntoPartidaX, VARIANT* PuntoPartidaY,
                                     VARIANT* PuntoDestinoX, VARIANT* puntoDestinoY, LONG* App, LONG* Sys,
                                     VARIANT* replanif, VARIANT* paso, VARIANT_BOOL* AdicionNodos,
                                     ZonaCom* ZonaAltaDensidad, VARIANT_BOOL* Visualizar) override;
  HRESULT STDMETHODCALLTYPE Recta(VARIANT* axr, VARIANT* ayr, VARIANT* bxr, VARIANT* byr, VARIANT* radi_minim,
                                  VARIANT* talla_obst, VARIANT* replan, VARIANT* iraux, VARIANT* jraux,
                                  double* Escala) override;
  HRESULT STDMETHODCALLTYPE backtracking(VARIANT* gx, VARIANT* sx, MatriuCom* cami, MatriuCom* arbre,
                                         MatriuCom* distan, MatriuCom* Nod, VARIANT* Minlong,
                                         VARIANT* LimCamgener, LONG* LimIteraciones, LONG* LimTemporal,
                                         short* resultado) override;
  HRESULT STDMETHODCALLTYPE altrepath(MatriuCom* cami2, MatriuCom* distan2, VARIANT* Longmin, VARIANT* fin,
                                      VARIANT* CaminosGenerados, VARIANT* LimCamgener,
                                      VARIANT* temp) override;
  HRESULT STDMETHODCALLTYPE elmescurt(MatriuCom* Nodes, MatriuCom* cami3, short* resultado) override;
  HRESULT STDMETHODCALLTYPE smooth(MatriuCom* cami4, MatriuCom* nodes4, MatriuCom* resultado, double* reso,
                                   VARIANT* rad) override;
  HRESULT STDMETHODCALLTYPE Geom(MatriuCom* Vg, VARIANT* Vgcont, VARIANT* ample, VARIANT* alt, VARIANT* rad,
                                 VARIANT* paso) override;
  HRESULT STDMETHODCALLTYPE RadiGir(MatriuCom* Camino, MatriuCom* Nodos) override;
  HRESULT STDMETHODCALLTYPE Splines(MatriuCom* path10, MatriuCom* v10, SAFEARRAY** MatrizSplines,
                                    short* resultado) override;
  HRESULT STDMETHODCALLTYPE DesalocatarMIL() override;

 private:
  ~ObjetoVelmor();
  // Invoke's body without its checks of the host's pointers: the dispatch, its faults in `excepcion`.
  HRESULT Ejecutar(DISPID id, WORD banderas, DISPPARAMS& p, VARIANT* resultado, EXCEPINFO* excepcion,
                   UINT* errArg);
  HRESULT Despachar(DISPID id, WORD banderas, DISPPARAMS& p, VARIANT* resultado, UINT* errArg);
  // A vtable entry: its references as Invoke's arguments, in the parameter list's order; a fault
  // becomes the error code and the thread's error information.
  HRESULT Temprano(DISPID id, WORD banderas, VARIANT* resultado,
                   std::initializer_list<VARIANTARG> argumentos);
  // A property's or a method's value into the entry's own out parameter.
  HRESULT Leer(DISPID id, WORD banderas, std::initializer_list<VARIANTARG> argumentos, VARTYPE tipo,
               void* destino);
  VARIANTARG Referencia(MatriuCom* m) const;
  VARIANTARG Referencia(ZonaCom* z) const;

  std::atomic<long> referencias_{1};
  ITypeInfo* tipo_;
  // The records' information, which a record reference carries.
  IRecordInfo* infoMatriu_ = nullptr;
  IRecordInfo* infoZona_ = nullptr;
  Velmor* velmor_;
  VARIANT P1x_, P1y_, P2x_;
};

}  // namespace trazea::com
