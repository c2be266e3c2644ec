// The calling thread's top-level window of the given title: test programs that run at once on one
// display may each show a window of that title.
#pragma once

#include <windows.h>

#include <string>

struct BusquedaVentana {
  const wchar_t* titulo;
  HWND hallada = nullptr;
};

inline BOOL CALLBACK CompararVentana(HWND v, LPARAM l) {
  auto* b = reinterpret_cast<BusquedaVentana*>(l);
  wchar_t t[64] = {};
  GetWindowTextW(v, t, 64);
  if (std::wstring(t) != b->titulo) return TRUE;
  b->hallada = v;
  return FALSE;
}

inline HWND VentanaDelHilo(const wchar_t* titulo) {
  BusquedaVentana b{titulo};
  EnumThreadWindows(GetCurrentThreadId(), CompararVentana, reinterpret_cast<LPARAM>(&b));
  return b.hallada;
}
