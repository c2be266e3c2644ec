// The system's source on Windows: DirectInput 5 (interface version 0x0500 for the executable's
// instance), its attached joysticks and the system keyboard, each as the second-generation device
// interface, the one with the poll operation. No cooperative level is set. The devices report raw
// axes over the whole travel with no dead zone: range, dead zone and saturation are the device
// layer's, the same for every back-end.
#define DIRECTINPUT_VERSION 0x0500
#include <dinput.h>
#include <windows.h>

#include <string>
#include <vector>

#include "bindings/input/interno.h"

namespace input::interno {

namespace {

constexpr DWORD kVersion = 0x0500;
constexpr DWORD kEventos = 16;  // the buffer size property of both devices

template <class I>
void Soltar(I*& i) {
  if (i != nullptr) i->Release();
  i = nullptr;
}

bool Propiedad(IDirectInputDevice2A* d, REFGUID que, DWORD valor) {
  DIPROPDWORD p{};
  p.diph.dwSize = sizeof p;
  p.diph.dwHeaderSize = sizeof p.diph;
  p.diph.dwHow = DIPH_DEVICE;
  p.dwData = valor;
  return SUCCEEDED(d->SetProperty(que, &p.diph));
}

// The second-generation interface of a device created for `guid`, with its data format; null when
// either step is refused.
IDirectInputDevice2A* CrearAparato(IDirectInputA* di, REFGUID guid, LPCDIDATAFORMAT formato) {
  IDirectInputDeviceA* primero = nullptr;
  if (FAILED(di->CreateDevice(guid, &primero, nullptr)) || primero == nullptr) return nullptr;
  IDirectInputDevice2A* segundo = nullptr;
  const HRESULT r = primero->QueryInterface(IID_IDirectInputDevice2A, reinterpret_cast<void**>(&segundo));
  primero->Release();
  if (FAILED(r) || segundo == nullptr) return nullptr;
  if (FAILED(segundo->SetDataFormat(formato))) {
    segundo->Release();
    return nullptr;
  }
  Propiedad(segundo, DIPROP_BUFFERSIZE, kEventos);
  return segundo;
}

Resultado Estado(IDirectInputDevice2A* d, DWORD bytes, void* destino) {
  d->Poll();
  const HRESULT r = d->GetDeviceState(bytes, destino);
  if (r == DIERR_INPUTLOST || r == DIERR_NOTACQUIRED) return Resultado::Perdido;
  return SUCCEEDED(r) ? Resultado::Correcto : Resultado::Fallo;
}

class AparatoDirectInput : public Aparato {
 public:
  AparatoDirectInput(IDirectInputDevice2A* d, uint32_t tipo, std::string nombre)
      : d_(d), tipo_(tipo), nombre_(std::move(nombre)) {}
  ~AparatoDirectInput() override {
    d_->Unacquire();
    Soltar(d_);
  }
  AparatoDirectInput(const AparatoDirectInput&) = delete;
  AparatoDirectInput& operator=(const AparatoDirectInput&) = delete;

  Descripcion Describir() const override { return {tipo_, 0, nombre_}; }
  bool AdmiteSondeo() const override { return true; }
  bool Adquirir() override { return SUCCEEDED(d_->Acquire()); }
  Resultado Leer(Lectura* l) override {
    if (tipo_ == kTipoTeclado) {
      EstadoTeclas teclas{};
      const Resultado r = Estado(d_, static_cast<DWORD>(teclas.size()), teclas.data());
      if (r == Resultado::Correcto) l->teclas = TeclasDesdeEscaneo(teclas);
      return r;
    }
    DIJOYSTATE e{};
    const Resultado r = Estado(d_, sizeof e, &e);
    if (r != Resultado::Correcto) return r;
    l->x = static_cast<int32_t>(e.lX);
    l->y = static_cast<int32_t>(e.lY);
    for (size_t i = 0; i < l->botones.size(); ++i)
      l->botones[i] = e.rgbButtons[i] != 0 ? uint8_t{0x80} : uint8_t{0};
    return Resultado::Correcto;
  }

 protected:
  IDirectInputDevice2A* d_;

 private:
  uint32_t tipo_;
  std::string nombre_;
};

BOOL CALLBACK Anotar(LPCDIDEVICEINSTANCEA instancia, LPVOID lista) {
  static_cast<std::vector<DIDEVICEINSTANCEA>*>(lista)->push_back(*instancia);
  return DIENUM_CONTINUE;
}

class FondoDirectInput : public Fondo {
 public:
  explicit FondoDirectInput(IDirectInputA* di) : di_(di) {}
  ~FondoDirectInput() override { Soltar(di_); }
  FondoDirectInput(const FondoDirectInput&) = delete;
  FondoDirectInput& operator=(const FondoDirectInput&) = delete;

  std::vector<int32_t> Joysticks() override {
    joysticks_.clear();
    di_->EnumDevices(DIDEVTYPE_JOYSTICK, Anotar, &joysticks_, DIEDFL_ATTACHEDONLY);
    std::vector<int32_t> v;
    for (size_t i = 0; i < joysticks_.size(); ++i) v.push_back(static_cast<int32_t>(i));
    return v;
  }
  std::unique_ptr<Aparato> AbrirJoystick(int32_t instancia) override {
    if (instancia < 0 || static_cast<size_t>(instancia) >= joysticks_.size()) return nullptr;
    const DIDEVICEINSTANCEA& j = joysticks_[static_cast<size_t>(instancia)];
    IDirectInputDevice2A* d = CrearAparato(di_, j.guidInstance, &c_dfDIJoystick);
    if (d == nullptr) return nullptr;
    // The raw travel, whole: the device layer maps it to the caller's range and dead zone.
    DIPROPRANGE rango{};
    rango.diph.dwSize = sizeof rango;
    rango.diph.dwHeaderSize = sizeof rango.diph;
    rango.diph.dwHow = DIPH_DEVICE;
    rango.lMin = -kEjeMaximo;
    rango.lMax = kEjeMaximo;
    d->SetProperty(DIPROP_RANGE, &rango.diph);
    Propiedad(d, DIPROP_DEADZONE, 0);
    Propiedad(d, DIPROP_SATURATION, 10000);
    return std::make_unique<AparatoDirectInput>(d, kTipoJoystick, j.tszProductName);
  }
  std::unique_ptr<Aparato> AbrirTeclado() override {
    IDirectInputDevice2A* d = CrearAparato(di_, GUID_SysKeyboard, &c_dfDIKeyboard);
    if (d == nullptr) return nullptr;
    return std::make_unique<AparatoDirectInput>(d, kTipoTeclado, "teclado");
  }

 private:
  IDirectInputA* di_;
  std::vector<DIDEVICEINSTANCEA> joysticks_;
};

}  // namespace

std::shared_ptr<Fondo> FondoDelSistema() {
  IDirectInputA* di = nullptr;
  if (FAILED(DirectInputCreateA(GetModuleHandleA(nullptr), kVersion, &di, nullptr)) || di == nullptr)
    return nullptr;
  return std::make_shared<FondoDirectInput>(di);
}

}  // namespace input::interno
