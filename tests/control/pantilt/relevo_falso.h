// An in-test relay on a loopback address of its own, port 8000: it records every frame and answers
// the port request and the byte requests from a script, or, when asked, through the relay program's
// own core and its emulated unit. It can also play a relay that has stopped: one that never accepts,
// one that accepts and never answers, or one that stops reading in the middle of a session.
//
// Its transcript shows what reached the unit: "COM2" for the port request, the decimal value of each
// byte frame, "?" for a byte request followed by the wait limit "-1" ("?(n)" for another limit),
// "CERRA" and the close frame's text, "[text]" for any other frame, and " |" where a connection ended.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace prueba {

using namespace std::string_literals;

// What the relay does for one byte request: send these bytes, or close the connection.
struct Respuesta {
  std::string bytes;
  bool cerrar = false;
};
// The decimal text of a byte and its zero byte, as a relay sends it.
inline Respuesta Byte(int valor) {
  return {std::to_string(valor) + '\0'};
}
inline const Respuesta kCerrar{"", true};
inline const Respuesta kCallar{"", false};  // no reply at all: the reader waits

class RelevoFalso {
 public:
  struct Ajustes {
    std::string puerto = "7C\0"s;    // the bytes of the port-number reply
    bool cerrar_al_aceptar = false;  // close every connection as soon as it is made
    bool sin_escuchar = false;       // hold the address without listening: connects are refused
    bool sin_aceptar = false;        // listen but never accept: a stopped relay (connects succeed)
    bool mudo = false;               // accept and read every frame, never send a byte back
    bool unidad = false;             // answer through the relay program's core and its unit
  };

  RelevoFalso() : RelevoFalso(Ajustes{}) {}
  explicit RelevoFalso(Ajustes ajustes);
  ~RelevoFalso();
  RelevoFalso(const RelevoFalso&) = delete;
  RelevoFalso& operator=(const RelevoFalso&) = delete;

  const char* Direccion() const { return direccion_.c_str(); }

  // Replies to the next byte requests, in order; once they run out every request gets Byte(0).
  void Guion(std::vector<Respuesta> respuestas);
  // Called on the relay's thread with each transcript entry as its frame arrives.
  void AlRecibir(std::function<void(const std::string&)> aviso);

  std::string Transcripcion();
  // Every frame received, as sent.
  std::vector<std::array<std::uint8_t, 5>> Tramas();
  // Forgets what was received so far.
  void Olvidar();
  // From now on the relay neither reads nor answers (as a stopped process), until the connection
  // ends from the other side; the next connection is served again.
  void Detener();
  // Wait until that many frames have arrived, or until that many connections have ended (closed by
  // either side); false when it did not happen within a generous time.
  bool EsperarTramas(std::size_t n);
  bool EsperarFinConexiones(int n);

 private:
  void Servir();
  void Atender(int s);
  void Anotar(std::string entrada);

  Ajustes ajustes_;
  std::string direccion_;
  int escucha_ = -1;
  std::mutex m_;
  std::condition_variable cambio_;
  std::deque<Respuesta> guion_;
  std::vector<std::string> transcripcion_;
  std::vector<std::array<std::uint8_t, 5>> tramas_;
  std::function<void(const std::string&)> aviso_;
  int conexiones_terminadas_ = 0;
  bool parar_ = false;
  bool detenido_ = false;
  std::thread hilo_;
};

}  // namespace prueba
