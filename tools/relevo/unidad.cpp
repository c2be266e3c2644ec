#include "tools/relevo/unidad.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace relevo {
namespace {

enum class Tipo : std::uint8_t { ninguna, fijar, leer, detener, modo };

// What one command byte means: the axis (1 pan, 2 tilt, 0 both), the property and the width of its value
// in bytes (argument of a setting, answer of a query), or the mode group and setting.
struct Orden {
  Tipo tipo = Tipo::ninguna;
  std::uint8_t eje = 0;
  std::uint8_t propiedad = 0;
  std::uint8_t ancho = 0;
  bool relativo = false;
  std::uint8_t grupo = 0;
  std::uint8_t ajuste = 0;
};

constexpr std::array<Orden, 256> ArmarTabla() {
  std::array<Orden, 256> t{};
  auto fijar = [&t](int codigo, int eje, int propiedad, int ancho, bool relativo) {
    t[codigo] = {
        Tipo::fijar, std::uint8_t(eje), std::uint8_t(propiedad), std::uint8_t(ancho), relativo, 0, 0};
  };
  auto leer = [&t](int codigo, int eje, int propiedad, int ancho) {
    t[codigo] = {Tipo::leer, std::uint8_t(eje), std::uint8_t(propiedad), std::uint8_t(ancho), false, 0, 0};
  };
  auto modo = [&t](int codigo, int grupo, int ajuste) {
    t[codigo] = {Tipo::modo, 0, 0, 0, false, std::uint8_t(grupo), std::uint8_t(ajuste)};
  };
  for (int eje = 1; eje <= 2; ++eje) {
    const int d = eje - 1;
    fijar(129 + d, eje, 1, 2, false);
    fijar(131 + d, eje, 1, 2, true);
    fijar(135 + d, eje, 2, 2, false);
    fijar(133 + d, eje, 2, 2, true);
    fijar(201 + d, eje, 3, 4, false);
    fijar(137 + d, eje, 4, 2, false);
    fijar(139 + d, eje, 5, 2, false);
    fijar(141 + d, eje, 6, 2, false);
    fijar(197 + d, eje, 9, 1, false);
    fijar(199 + d, eje, 10, 1, false);
    leer(145 + d, eje, 1, 2);
    leer(153 + d, eje, 2, 2);
    leer(163 + d, eje, 3, 4);
    leer(157 + d, eje, 4, 2);
    leer(159 + d, eje, 5, 2);
    leer(161 + d, eje, 6, 2);
    leer(149 + d, eje, 7, 2);
    leer(151 + d, eje, 8, 2);
    leer(186 + d, eje, 9, 1);
    leer(188 + d, eje, 10, 1);
    leer(165 + d, eje, 11, 4);
  }
  t[168] = {Tipo::detener, 0, 0, 0, false, 0, 0};
  t[169] = {Tipo::detener, 1, 0, 0, false, 0, 0};
  t[170] = {Tipo::detener, 2, 0, 0, false, 0, 0};
  modo(174, 1, 1), modo(175, 1, 2);
  modo(192, 2, 0), modo(191, 2, 1), modo(190, 2, 3);
  modo(182, 3, 0), modo(181, 3, 1), modo(180, 3, 3);
  modo(173, 4, 0), modo(172, 4, 1), modo(171, 4, 3);
  modo(183, 5, 0), modo(184, 5, 1), modo(185, 5, 2);
  modo(204, 6, 1), modo(205, 6, 2), modo(203, 6, 3);
  return t;
}

constexpr std::array<Orden, 256> kOrdenes = ArmarTabla();

constexpr std::size_t kSalidaMaxima = 4096;

constexpr const char* kNombreEje[] = {"both", "pan", "tilt"};

bool Bloqueado(const Eje& e) {
  return (e.velocidad > 0 && e.posicion >= e.limite_alto) || (e.velocidad < 0 && e.posicion <= e.limite_bajo);
}

}  // namespace

Unidad::Unidad() {
  ejes_[0].limite_bajo = -150 * kPasosPorGrado;
  ejes_[0].limite_alto = 150 * kPasosPorGrado;
  ejes_[1].limite_bajo = -45 * kPasosPorGrado;
  ejes_[1].limite_alto = 30 * kPasosPorGrado;
}

std::uint8_t Unidad::SacarRespuesta() {
  const std::uint8_t b = salida_.front();
  salida_.pop_front();
  return b;
}

std::string Unidad::TomarDescripcion() {
  std::string d;
  d.swap(descripcion_);
  return d;
}

const Eje& Unidad::Pan(double instante) {
  Avanzar(instante);
  return ejes_[0];
}

const Eje& Unidad::Tilt(double instante) {
  Avanzar(instante);
  return ejes_[1];
}

void Unidad::Avanzar(double instante) {
  const double dt = instante > ultimo_ ? instante - ultimo_ : 0.0;
  if (instante > ultimo_) ultimo_ = instante;
  for (Eje& e : ejes_) {
    if (e.marcha == Marcha::hacia_destino) {
      const double falta = e.destino - e.posicion;
      const double paso = e.rapidez * dt;
      if (std::fabs(falta) <= paso) {
        e.posicion = e.destino;
        e.marcha = Marcha::quieto;
      } else {
        e.posicion += falta > 0 ? paso : -paso;
      }
    } else if (e.marcha == Marcha::velocidad) {
      e.posicion =
          std::fmin(std::fmax(e.posicion + e.velocidad * dt, double(e.limite_bajo)), double(e.limite_alto));
    }
  }
}

void Unidad::Recibir(std::uint8_t byte, double instante) {
  Avanzar(instante);
  if (tengo_ == 0) {
    const Orden& o = kOrdenes[byte];
    faltan_ = o.tipo == Tipo::fijar ? o.ancho : 0;
  } else {
    --faltan_;
  }
  orden_[tengo_++] = byte;
  if (faltan_ == 0) {
    Ejecutar();
    tengo_ = 0;
  }
}

void Unidad::Ejecutar() {
  const std::uint8_t codigo = orden_[0];
  const Orden& o = kOrdenes[codigo];
  char texto[96];
  switch (o.tipo) {
    case Tipo::ninguna:
      Responder8(kNoEsOrden);
      std::snprintf(texto, sizeof texto, "%u: not a command", codigo);
      break;
    case Tipo::fijar: {
      std::int32_t v = 0;
      if (o.ancho == 1) {
        v = orden_[1];
      } else if (o.ancho == 2) {
        v = std::int16_t(std::uint16_t(orden_[1] << 8 | orden_[2]));
      } else {
        v = std::int32_t(std::uint32_t(orden_[1]) << 24 | std::uint32_t(orden_[2]) << 16 |
                         std::uint32_t(orden_[3]) << 8 | orden_[4]);
      }
      const std::uint8_t r = Fijar(o.eje, o.propiedad, v, o.relativo);
      Responder8(r);
      std::snprintf(texto, sizeof texto, "%u: %s property %d %s %d -> %u", codigo, kNombreEje[o.eje],
                    o.propiedad, o.relativo ? "+=" : ":=", v, r);
      break;
    }
    case Tipo::leer: {
      const std::int32_t v = Leer(o.eje, o.propiedad);
      if (o.ancho == 1) {
        Responder8(std::uint8_t(v));
      } else if (o.ancho == 2) {
        Responder16(v);
      } else {
        Responder32(v);
      }
      std::snprintf(texto, sizeof texto, "%u: %s property %d = %d", codigo, kNombreEje[o.eje], o.propiedad,
                    v);
      break;
    }
    case Tipo::detener:
      if (o.eje != 2) Detener(1);
      if (o.eje != 1) Detener(2);
      Responder8(kHecho);
      std::snprintf(texto, sizeof texto, "%u: halt %s", codigo, kNombreEje[o.eje]);
      break;
    case Tipo::modo:
      modos_[o.grupo] = o.ajuste;
      if (o.grupo == 6 && o.ajuste != 3) modo_velocidad_ = o.ajuste;
      Responder8(kHecho);
      std::snprintf(texto, sizeof texto, "%u: mode group %d setting %d (speed mode %d)", codigo, o.grupo,
                    o.ajuste, modo_velocidad_);
      break;
  }
  descripcion_ = texto;
}

std::uint8_t Unidad::Fijar(int eje, int propiedad, std::int32_t valor, bool relativo) {
  Eje& e = ejes_[eje - 1];
  switch (propiedad) {
    case 1: {
      const std::int32_t destino = relativo ? std::int32_t(std::lround(e.posicion)) + valor : valor;
      if (destino < e.limite_bajo || destino > e.limite_alto) return kRechazado;
      e.destino = std::int16_t(destino);
      e.marcha = Marcha::hacia_destino;
      return kHecho;
    }
    case 2:
      if (modo_velocidad_ == 1) {
        const std::int32_t r = relativo ? e.rapidez + valor : std::uint16_t(valor);
        if (r < e.minima || r > e.maxima) return kRechazado;
        e.rapidez = std::uint16_t(r);
      } else {
        const std::int32_t v = relativo ? e.velocidad + valor : valor;
        const std::int32_t magnitud = v < 0 ? -v : v;
        if (v != 0 && (magnitud < e.minima || magnitud > e.maxima)) return kRechazado;
        e.velocidad = std::int16_t(v);
        e.marcha = v == 0 ? Marcha::quieto : Marcha::velocidad;
      }
      return kHecho;
    case 3:
      e.aceleracion = valor;
      return kHecho;
    case 4:
      e.base = std::uint16_t(valor);
      return kHecho;
    case 5:
      if (std::uint16_t(valor) > e.maxima) return kRechazado;
      e.minima = std::uint16_t(valor);
      return kHecho;
    case 6:
      if (std::uint16_t(valor) < e.minima) return kRechazado;
      e.maxima = std::uint16_t(valor);
      return kHecho;
    case 9:
      e.retencion = std::uint8_t(valor);
      return kHecho;
    default:
      e.potencia = std::uint8_t(valor);
      return kHecho;
  }
}

std::int32_t Unidad::Leer(int eje, int propiedad) const {
  const Eje& e = ejes_[eje - 1];
  switch (propiedad) {
    case 1:
      return std::int16_t(std::lround(e.posicion));
    case 2: {
      std::int32_t v = 0;
      if (e.marcha == Marcha::hacia_destino) {
        v = e.destino < e.posicion ? -e.rapidez : e.rapidez;
      } else if (e.marcha == Marcha::velocidad && !Bloqueado(e)) {
        v = e.velocidad;
      }
      return modo_velocidad_ == 1 && v < 0 ? -v : v;
    }
    case 3:
      return e.aceleracion;
    case 4:
      return e.base;
    case 5:
      return e.minima;
    case 6:
      return e.maxima;
    case 7:
      return e.limite_bajo;
    case 8:
      return e.limite_alto;
    case 9:
      return e.retencion;
    case 10:
      return e.potencia;
    default:
      return kResolucion;
  }
}

void Unidad::Detener(int eje) {
  Eje& e = ejes_[eje - 1];
  e.marcha = Marcha::quieto;
  e.velocidad = 0;
}

void Unidad::Responder8(std::uint8_t b) {
  if (salida_.size() == kSalidaMaxima) salida_.pop_front();
  salida_.push_back(b);
}

void Unidad::Responder16(std::int32_t v) {
  Responder8(std::uint8_t(std::uint32_t(v) >> 8));
  Responder8(std::uint8_t(v));
}

void Unidad::Responder32(std::int32_t v) {
  Responder16(std::int32_t(std::uint32_t(v) >> 16));
  Responder16(v);
}

}  // namespace relevo
