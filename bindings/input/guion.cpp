// The scripted source: devices that read what their script holds at the moment of the read.
#include "bindings/input/interno.h"

namespace input::interno {

std::bitset<256> TeclasDeGuion(const Guion& guion) {
  std::bitset<256> t;
  for (Tecla k : guion.pulsadas)
    if (static_cast<size_t>(k) < t.size()) t.set(static_cast<size_t>(k));
  return t;
}

namespace {

// Counts down a scripted loss; true while one is due.
bool PerdidaPendiente(Fallos& f) {
  if (f.perdidas <= 0) return false;
  --f.perdidas;
  return true;
}

class TecladoDeGuion : public Aparato {
 public:
  explicit TecladoDeGuion(std::shared_ptr<Guion> g) : guion_(std::move(g)) {}
  Descripcion Describir() const override { return {kTipoTeclado, 0, "teclado de guion"}; }
  bool AdmiteSondeo() const override { return guion_->teclado.sondeable; }
  bool Adquirir() override { return guion_->teclado.adquirible; }
  Resultado Leer(Lectura* l) override {
    if (PerdidaPendiente(guion_->teclado)) return Resultado::Perdido;
    l->teclas = TeclasDeGuion(*guion_);
    return Resultado::Correcto;
  }

 private:
  std::shared_ptr<Guion> guion_;
};

// A joystick of the script by its position; one the script no longer lists is unplugged.
class JoystickDeGuion : public Aparato {
 public:
  JoystickDeGuion(std::shared_ptr<Guion> g, size_t i) : guion_(std::move(g)), i_(i) {}
  Descripcion Describir() const override {
    const GuionJoystick* j = Este();
    return j == nullptr ? Descripcion{} : Descripcion{j->tipo, j->capacidades, j->nombre};
  }
  bool AdmiteSondeo() const override { return Este() != nullptr && Este()->fallos.sondeable; }
  bool Adquirir() override {
    const GuionJoystick* j = Este();
    return j != nullptr && j->conectado && j->fallos.adquirible;
  }
  Resultado Leer(Lectura* l) override {
    GuionJoystick* j = Este();
    if (j == nullptr || !j->conectado || PerdidaPendiente(j->fallos)) return Resultado::Perdido;
    l->x = j->x;
    l->y = j->y;
    l->botones = j->botones;
    return Resultado::Correcto;
  }

 private:
  GuionJoystick* Este() const { return i_ < guion_->joysticks.size() ? &guion_->joysticks[i_] : nullptr; }
  std::shared_ptr<Guion> guion_;
  size_t i_;
};

class FondoDeGuionImpl : public Fondo {
 public:
  explicit FondoDeGuionImpl(std::shared_ptr<Guion> g) : guion_(std::move(g)) {}
  std::vector<int32_t> Joysticks() override {
    std::vector<int32_t> v;
    for (size_t i = 0; i < guion_->joysticks.size(); ++i)
      if (guion_->joysticks[i].conectado) v.push_back(static_cast<int32_t>(i));
    return v;
  }
  std::unique_ptr<Aparato> AbrirJoystick(int32_t instancia) override {
    if (instancia < 0 || static_cast<size_t>(instancia) >= guion_->joysticks.size()) return nullptr;
    const GuionJoystick& j = guion_->joysticks[static_cast<size_t>(instancia)];
    if (!j.conectado || !j.fallos.creable) return nullptr;
    return std::make_unique<JoystickDeGuion>(guion_, static_cast<size_t>(instancia));
  }
  std::unique_ptr<Aparato> AbrirTeclado() override {
    if (!guion_->teclado.creable) return nullptr;
    return std::make_unique<TecladoDeGuion>(guion_);
  }

 private:
  std::shared_ptr<Guion> guion_;
};

}  // namespace

std::shared_ptr<Fondo> FondoDeGuion(std::shared_ptr<Guion> guion) {
  if (guion == nullptr || !guion->arranca) return nullptr;
  return std::make_shared<FondoDeGuionImpl>(std::move(guion));
}

}  // namespace input::interno
