// A full disk, as a process sees it: a limit on the size of the files it writes (RLIMIT_FSIZE),
// with SIGXFSZ ignored so that a write past it fails with EFBIG instead of ending the process.
// Children started meanwhile inherit both.
#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace fixture {

class LimiteFichero {
 public:
  explicit LimiteFichero(rlim_t bytes) {
    struct sigaction ignorar {};
    ignorar.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignorar, &senal_);
    getrlimit(RLIMIT_FSIZE, &antes_);
    rlimit limite = antes_;
    limite.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limite);
  }
  ~LimiteFichero() {
    setrlimit(RLIMIT_FSIZE, &antes_);
    sigaction(SIGXFSZ, &senal_, nullptr);
  }
  LimiteFichero(const LimiteFichero&) = delete;
  LimiteFichero& operator=(const LimiteFichero&) = delete;

 private:
  rlimit antes_{};
  struct sigaction senal_ {};
};

}  // namespace fixture
