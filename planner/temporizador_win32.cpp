// The timer as a Win32 timer of the thread that armed it, on a message-only window of its own, so
// that the pump can look for its tick alone (a host's timers and windows stay the host's). The
// tick is a WM_TIMER message: dispatched by the pump, or by any message loop of the host's on that
// thread, it sets the target's `final`.
#include <windows.h>

#include "planner/interno.h"

namespace trazea {

namespace {

constexpr UINT_PTR kIdTemporizador = 1;
constexpr wchar_t kClase[] = L"TrazeaTemporizador";

LRESULT CALLBACK Procedimiento(HWND ventana, UINT mensaje, WPARAM w, LPARAM l) {
  if (mensaje == WM_TIMER && w == kIdTemporizador) {
    auto* t = reinterpret_cast<Temporizador*>(GetWindowLongPtrW(ventana, GWLP_USERDATA));
    // A target destroyed meanwhile was taken off (~Velmor).
    if (t != nullptr && t->habilitado && t->objetivo != nullptr) t->objetivo->final = true;
    return 0;
  }
  return DefWindowProcW(ventana, mensaje, w, l);
}

HINSTANCE Modulo() {
  HMODULE m = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&Procedimiento), &m);
  return m;
}

// The timer's message window, made on first use on the calling thread; null when it cannot be.
HWND Ventana(Temporizador& t) {
  if (t.sistema != nullptr) return static_cast<HWND>(t.sistema);
  const HINSTANCE modulo = Modulo();
  WNDCLASSW clase{};
  clase.lpfnWndProc = Procedimiento;
  clase.hInstance = modulo;
  clase.lpszClassName = kClase;
  if (RegisterClassW(&clase) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return nullptr;
  HWND v = CreateWindowExW(0, kClase, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, modulo, nullptr);
  if (v == nullptr) return nullptr;
  SetWindowLongPtrW(v, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&t));
  t.sistema = v;
  return v;
}

}  // namespace

bool ArmarTemporizadorSistema(Temporizador& t) {
  const HWND v = Ventana(t);
  // SetTimer on a timer that runs starts its interval again; the system raises an interval below
  // its least one (10 ms) to it.
  return v != nullptr && SetTimer(v, kIdTemporizador, static_cast<UINT>(t.intervalo), nullptr) != 0;
}

void DesarmarTemporizadorSistema(Temporizador& t) {
  if (t.sistema == nullptr) return;
  const HWND v = static_cast<HWND>(t.sistema);
  KillTimer(v, kIdTemporizador);
  // A tick already queued is dropped with it.
  MSG m;
  while (PeekMessageW(&m, v, WM_TIMER, WM_TIMER, PM_REMOVE)) {
  }
}

void AtenderTemporizadorSistema(Temporizador& t) {
  MSG m;
  if (t.sistema != nullptr && PeekMessageW(&m, static_cast<HWND>(t.sistema), WM_TIMER, WM_TIMER, PM_REMOVE))
    DispatchMessageW(&m);
}

void SoltarTemporizadorSistema(Temporizador& t) {
  if (t.sistema == nullptr) return;
  const HWND v = static_cast<HWND>(t.sistema);
  t.sistema = nullptr;
  // Only its own thread may destroy it; at the process's end the system takes it anyway.
  if (IsWindow(v) && GetWindowThreadProcessId(v, nullptr) == GetCurrentThreadId()) DestroyWindow(v);
}

}  // namespace trazea
