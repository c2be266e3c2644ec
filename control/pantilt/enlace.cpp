#include "control/pantilt/enlace.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <thread>

#include "control/estado.h"

namespace rovimo::pantilt {
namespace {

constexpr const char* kPedidoByte = "R1";  // its number carries nothing; the relay sends one byte
constexpr const char* kCierre = "CERRAR";  // cut to "CERRA" by the frame's length

EstadoPanTilt& Pt() {
  return estado.pantilt;
}

bool Enviar(SocketRelay s, const Trama& t) {
  return s != kSinSocket &&
         Pt().red->enviar(s, t.data(), kLargoTrama) == static_cast<std::int32_t>(kLargoTrama);
}

// The frames one after the other, with none of another thread's between them.
bool Enviar(SocketRelay s, std::initializer_list<const char*> textos) {
  const std::lock_guard envio(Pt().Envio);
  for (const char* texto : textos) {
    if (!Enviar(s, ArmarTrama(texto))) return false;
  }
  return true;
}

std::int32_t Recibir(SocketRelay s, std::uint8_t* bytes, std::size_t n) {
  return Pt().red->recibir(s, bytes, static_cast<std::int32_t>(n), Pt().EsperaRespuestaMs.load());
}

int Digito(std::uint8_t c, int base) {
  int d = 99;
  if (c >= '0' && c <= '9') {
    d = c - '0';
  } else if (c >= 'a' && c <= 'f') {
    d = c - 'a' + 10;
  } else if (c >= 'A' && c <= 'F') {
    d = c - 'A' + 10;
  }
  return d < base ? d : -1;
}

std::int32_t LeerNumero(std::span<const std::uint8_t> bytes, int base) {
  std::size_t i = 0;
  while (i < bytes.size() && (bytes[i] == ' ' || (bytes[i] >= '\t' && bytes[i] <= '\r'))) ++i;
  bool negativo = false;
  if (i < bytes.size() && (bytes[i] == '+' || bytes[i] == '-')) negativo = bytes[i++] == '-';
  // The magnitude stops at 2^31, which only a negative number reaches.
  constexpr std::int64_t kTope = std::int64_t{1} << 31;
  std::int64_t n = 0;
  for (int d; i < bytes.size() && (d = Digito(bytes[i], base)) >= 0; ++i) {
    n = n * base + d;
    if (n > kTope) n = kTope;
  }
  if (negativo) return static_cast<std::int32_t>(-n);
  return static_cast<std::int32_t>(n < kTope ? n : kTope - 1);
}

// The link's socket, held for the length of one byte operation: a close on another thread frees it
// only once no operation holds it, since by then its number could name a file or socket the host
// opened meanwhile.
class SocketEnUso {
 public:
  SocketEnUso() {
    Pt().UsosSocket.fetch_add(1);
    s_ = Pt().RelaySocket.load();
  }
  ~SocketEnUso() { Pt().UsosSocket.fetch_sub(1); }
  SocketEnUso(const SocketEnUso&) = delete;
  SocketEnUso& operator=(const SocketEnUso&) = delete;
  SocketRelay operator*() const { return s_; }

 private:
  SocketRelay s_ = kSinSocket;
};

// Frees `s` once it is the link's socket no more.
void Liberar(SocketRelay s) {
  if (s == kSinSocket) return;
  // A command thread waiting on the relay returns now; whatever holds the socket lets go at once.
  Pt().red->cortar(s);
  while (Pt().UsosSocket.load() != 0) std::this_thread::yield();
  Pt().red->cerrar(s);
}

void CerrarSocket() {
  Liberar(Pt().RelaySocket.exchange(kSinSocket));
}

// A relay that lets a receive run past its limit is taken for gone (stopped, or a peer that never
// answers): its socket is closed, unless a close took it meanwhile, so that every later operation
// fails at once instead of waiting again. The port number stays until the host disconnects.
void CerrarSocketMudo(SocketRelay s) {
  if (Pt().RelaySocket.compare_exchange_strong(s, kSinSocket)) Liberar(s);
}

}  // namespace

Trama ArmarTrama(std::string_view texto) {
  Trama t{};
  std::memcpy(t.data(), texto.data(), texto.size() < kLargoTrama ? texto.size() : kLargoTrama);
  return t;
}

std::optional<std::uint32_t> LeerDireccion(std::string_view texto) {
  std::uint32_t ipv4 = 0;
  for (int parte = 0; parte < 4; ++parte) {
    if (parte > 0) {
      if (texto.empty() || texto.front() != '.') return std::nullopt;
      texto.remove_prefix(1);
    }
    std::size_t cifras = 0;
    std::uint32_t n = 0;
    while (cifras < texto.size() && cifras < 4 && texto[cifras] >= '0' && texto[cifras] <= '9') {
      n = n * 10 + static_cast<std::uint32_t>(texto[cifras] - '0');
      ++cifras;
    }
    if (cifras == 0 || cifras > 3 || n > 255) return std::nullopt;
    texto.remove_prefix(cifras);
    ipv4 = ipv4 << 8 | n;
  }
  if (!texto.empty()) return std::nullopt;
  return ipv4;
}

std::int32_t LeerHexadecimal(std::span<const std::uint8_t> bytes) {
  return LeerNumero(bytes, 16);
}

std::int32_t LeerDecimal(std::span<const std::uint8_t> bytes) {
  return LeerNumero(bytes, 10);
}

std::int32_t OpenRelayLink(const char* nombre) {
  EstadoPanTilt& pt = Pt();
  const Red& red = *pt.red;
  const auto ipv4 = LeerDireccion({pt.RelayAddress, strnlen(pt.RelayAddress, sizeof pt.RelayAddress)});
  if (!ipv4) return 0;
  // A socket whose connect failed is spoilt: every attempt takes a new one.
  SocketRelay s = kSinSocket;
  for (int intento = 0; intento < kIntentosConexion && s == kSinSocket; ++intento) {
    s = red.abrir();
    if (s == kSinSocket) return 0;
    if (!red.conectar(s, *ipv4, kPuertoRelevo)) {
      red.cerrar(s);
      s = kSinSocket;
    }
  }
  if (s == kSinSocket) return 0;
  pt.RelaySocket.store(s);

  // The reply is read over the bytes received only: the address text still in the buffer is none.
  auto* respuesta = reinterpret_cast<std::uint8_t*>(pt.RelayAddress);
  static_assert(kLargoRespuestaPuerto <= sizeof pt.RelayAddress);
  const std::int32_t n = Enviar(s, {nombre}) ? Recibir(s, respuesta, kLargoRespuestaPuerto) : -1;
  const std::int32_t puerto = n > 0 ? LeerHexadecimal({respuesta, static_cast<std::size_t>(n)}) : 0;
  if (puerto == 0) CerrarSocket();
  return puerto;
}

void CloseRelayLink(std::int32_t puerto) {
  if (puerto != 0) {
    const SocketEnUso s;
    // The port as a 32-bit pointer prints: 8 upper-case hexadecimal digits, cut to the frame's 5.
    char texto[16];
    std::snprintf(texto, sizeof texto, "%08X", static_cast<std::uint32_t>(puerto));
    Enviar(*s, {kCierre, texto});
  }
  CerrarSocket();
}

int SerialBytesOut(std::int32_t puerto, std::uint8_t byte) {
  if (puerto == 0) return 0;
  char texto[8];
  std::snprintf(texto, sizeof texto, "S%u", static_cast<unsigned>(byte));
  const SocketEnUso s;
  return Enviar(*s, {texto}) ? 1 : -1;
}

int ReceiveRelayByte(std::int32_t puerto, std::uint8_t* destino, std::int32_t limite) {
  if (puerto == 0) return 0;
  char texto[16];
  std::snprintf(texto, sizeof texto, "%ld", static_cast<long>(limite));
  std::uint8_t respuesta[kLargoRespuestaByte];
  std::int32_t n = -1;
  SocketRelay usado = kSinSocket;
  {
    const SocketEnUso s;
    usado = *s;
    if (!Enviar(*s, {kPedidoByte, texto})) return -1;
    n = Recibir(*s, respuesta, sizeof respuesta);
  }
  // Closed only once this operation holds the socket no more: the close waits for every holder.
  if (n == kSinRespuesta) CerrarSocketMudo(usado);
  if (n <= 0) return -1;
  *destino = static_cast<std::uint8_t>(LeerDecimal({respuesta, static_cast<std::size_t>(n)}));
  return 1;
}

int FlushInputBuffer(std::int32_t puerto) {
  return puerto == 0 ? 0 : 1;
}

int SendWord16(std::int32_t puerto, std::uint16_t valor) {
  SerialBytesOut(puerto, static_cast<std::uint8_t>(valor >> 8));
  SerialBytesOut(puerto, static_cast<std::uint8_t>(valor));
  return 1;
}

int SendWord32(std::int32_t puerto, std::uint32_t valor) {
  SendWord16(puerto, static_cast<std::uint16_t>(valor >> 16));
  SendWord16(puerto, static_cast<std::uint16_t>(valor));
  return 1;
}

int ReceiveWord16(std::int32_t puerto, std::uint16_t* destino, std::int32_t limite) {
  std::uint8_t alto = static_cast<std::uint8_t>(*destino >> 8), bajo = static_cast<std::uint8_t>(*destino);
  ReceiveRelayByte(puerto, &alto, limite);
  ReceiveRelayByte(puerto, &bajo, limite);
  *destino = static_cast<std::uint16_t>(alto << 8 | bajo);
  return 1;
}

int ReceiveWord32(std::int32_t puerto, std::uint32_t* destino, std::int32_t limite) {
  std::uint16_t alto = static_cast<std::uint16_t>(*destino >> 16),
                bajo = static_cast<std::uint16_t>(*destino);
  ReceiveWord16(puerto, &alto, limite);
  ReceiveWord16(puerto, &bajo, limite);
  *destino = static_cast<std::uint32_t>(alto) << 16 | bajo;
  return 1;
}

}  // namespace rovimo::pantilt
