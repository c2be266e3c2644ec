// A pan-tilt head connected to an in-test relay; the transcript starts empty after the connect.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/estado.h"
#include "tests/control/pantilt/relevo_falso.h"
#include <rovimo/rovimo.h>

namespace prueba {

class ConRelevo : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(ConectarPAN_TILT(relevo.Direccion()), 1);
    ASSERT_EQ(relevo.Transcripcion(), "COM2 205 ?");
    relevo.Olvidar();
  }
  void TearDown() override { DesconectarPAN_TILT(); }

  // Scripts one reply per "?" of `transcripcion`: 7 for each, `ultima` for the last.
  void Responder(const std::string& transcripcion, int ultima) {
    std::vector<Respuesta> r;
    for (const char c : transcripcion) {
      if (c == '?') r.push_back(Byte(7));
    }
    if (!r.empty()) r.back() = Byte(ultima);
    relevo.Guion(r);
  }

  RelevoFalso relevo;
};

// Shortens the receive limit for one test, so that a relay that says nothing fails a call in a
// fraction of a second instead of the library's several.
class LimiteCorto {
 public:
  LimiteCorto() { rovimo::estado.pantilt.EsperaRespuestaMs.store(kLimiteMs); }
  ~LimiteCorto() { rovimo::estado.pantilt.EsperaRespuestaMs.store(rovimo::pantilt::kEsperaRespuestaMs); }
  LimiteCorto(const LimiteCorto&) = delete;
  LimiteCorto& operator=(const LimiteCorto&) = delete;
  static constexpr std::int32_t kLimiteMs = 150;
};

}  // namespace prueba
