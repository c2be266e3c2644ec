#include "tools/relevo/relevo.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace relevo {
namespace {

// A whole decimal number, optionally negative, at most 9 digits; false for anything else.
bool LeerEntero(std::string_view s, std::int32_t& v) {
  bool negativo = false;
  if (!s.empty() && s.front() == '-') {
    negativo = true;
    s.remove_prefix(1);
  }
  if (s.empty() || s.size() > 9) return false;
  std::int32_t n = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  v = negativo ? -n : n;
  return true;
}

// The frame as the log shows it: its text up to the zero byte, other bytes as \xNN.
std::string Mostrar(std::string_view texto) {
  std::string s = "\"";
  for (const char c : texto) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F && c != '"' && c != '\\') {
      s += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      s += hex;
    }
  }
  return s + "\"";
}

constexpr double kEsperaMaxima = 60.0;  // seconds: the longest wait limit a request may ask for

}  // namespace

Relevo::Relevo(Unidad& unidad, double escala, double espera)
    : unidad_(unidad), escala_(escala), espera_(espera) {}

void Relevo::Alimentar(std::span<const std::uint8_t> bytes, double ahora, Salida& salida) {
  Vencer(ahora, salida);
  for (const std::uint8_t b : bytes) {
    trama_[tengo_++] = b;
    if (tengo_ == kTrama) {
      tengo_ = 0;
      Trama(trama_, ahora, salida);
    }
  }
}

void Relevo::Vencer(double ahora, Salida& salida) {
  Servir(salida);
  while (!esperas_.empty() && esperas_.front() <= ahora) {
    esperas_.pop_front();
    Responder("-1", salida);
    salida.registro.back() += " (the unit has nothing)";
  }
}

void Relevo::Trama(const std::uint8_t* t, double ahora, Salida& salida) {
  std::size_t largo = 0;
  while (largo < kTrama && t[largo] != 0) ++largo;
  const std::string_view texto(reinterpret_cast<const char*>(t), largo);
  std::string& linea = salida.registro.emplace_back("<- " + Mostrar(texto));
  std::int32_t n = 0;

  const Siguiente esta = siguiente_;
  siguiente_ = Siguiente::trama;
  if (esta == Siguiente::limite) {
    if (!LeerEntero(texto, n)) {
      linea += " (unreadable limit: taken as -1)";
      n = -1;
    }
    Pedido(n, ahora, salida);
    return;
  }
  if (esta == Siguiente::puerto_cierre) {
    linea += abierto_ ? " (port closed)" : " (no port was open)";
    abierto_ = false;
    return;
  }
  if (texto.starts_with("COM")) {
    abierto_ = true;
    char numero[16];
    std::snprintf(numero, sizeof numero, "%X", static_cast<unsigned>(kPuertoAbierto));
    Responder(numero, salida);
    return;
  }
  if (texto.size() > 1 && texto[0] == 'S' && LeerEntero(texto.substr(1), n) && n >= 0 && n <= 255) {
    if (!abierto_) {
      linea += " (no open port: dropped)";
      return;
    }
    unidad_.Recibir(static_cast<std::uint8_t>(n), ahora * escala_);
    const std::string hecho = unidad_.TomarDescripcion();
    if (!hecho.empty()) linea += "  unit " + hecho;
    Servir(salida);
    return;
  }
  if (texto.size() > 1 && texto[0] == 'R' && LeerEntero(texto.substr(1), n)) {
    siguiente_ = Siguiente::limite;
    return;
  }
  if (largo == kTrama && texto == "CERRA") {
    siguiente_ = Siguiente::puerto_cierre;
    return;
  }
  if (!abierto_) {
    // With no port open, any other frame names a serial port this relay does not have.
    linea += " (no such port)";
    Responder("0", salida);
    return;
  }
  linea += " (unknown frame)";
}

void Relevo::Pedido(double limite_ms, double ahora, Salida& salida) {
  if (!abierto_) {
    Responder("-1", salida);
    salida.registro.back() += " (no open port)";
    return;
  }
  const double espera = limite_ms < 0 ? espera_ : std::min(limite_ms / 1000.0, kEsperaMaxima);
  esperas_.push_back(ahora + espera);
  Servir(salida);
}

// Hands the unit's waiting bytes to the requests that wait for them, oldest first.
void Relevo::Servir(Salida& salida) {
  while (!esperas_.empty() && unidad_.HayRespuesta()) {
    esperas_.pop_front();
    Responder(std::to_string(unidad_.SacarRespuesta()), salida);
  }
}

void Relevo::Responder(const std::string& texto, Salida& salida) {
  salida.bytes.insert(salida.bytes.end(), texto.begin(), texto.end());
  salida.bytes.push_back(0);
  salida.registro.push_back("-> " + Mostrar(texto));
}

}  // namespace relevo
