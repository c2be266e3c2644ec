// What a call writes on the standard error stream (the layers' messages and, on Linux, the
// control library's debugger output).
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace prueba {

template <class F>
std::string Errores(F&& f) {
  testing::internal::CaptureStderr();
  f();
  return testing::internal::GetCapturedStderr();
}

}  // namespace prueba
