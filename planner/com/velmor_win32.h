// The automation object Velmor and the dispatch ids of its interface _Velmor.
#pragma once

#include <oaidl.h>
#include <windows.h>

#include <atomic>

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
// Objects alive in the process, for DllCanUnloadNow.
extern std::atomic<long> objetosVivos;

class ObjetoVelmor final : public IDispatch {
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

 private:
  ~ObjetoVelmor();
  HRESULT Despachar(DISPID id, WORD banderas, DISPPARAMS& p, VARIANT* resultado, UINT* errArg);

  std::atomic<long> referencias_{1};
  ITypeInfo* tipo_;
  Velmor* velmor_;
  VARIANT P1x_, P1y_, P2x_;
};

}  // namespace trazea::com
