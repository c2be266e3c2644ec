// A lock that is constant-initialised, so that the module state stays constinit on every platform
// (std::mutex is not a literal type everywhere). Waiters sleep on the flag instead of spinning.
#pragma once

#include <atomic>

namespace rovimo {

class Cerrojo {
 public:
  constexpr Cerrojo() = default;
  Cerrojo(const Cerrojo&) = delete;
  Cerrojo& operator=(const Cerrojo&) = delete;

  void lock() noexcept {
    while (ocupado_.exchange(true, std::memory_order_acquire)) ocupado_.wait(true, std::memory_order_relaxed);
  }
  void unlock() noexcept {
    ocupado_.store(false, std::memory_order_release);
    ocupado_.notify_one();
  }

 private:
  std::atomic<bool> ocupado_{false};
};

}  // namespace rovimo
