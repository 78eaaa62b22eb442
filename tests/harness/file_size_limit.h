// A full disk for tests: while a `FileSizeLimit` lives, writing a file past
// `bytes` bytes fails (the process's file size limit, which holds even for
// a privileged user; the signal such a write raises is ignored meanwhile).
// The previous limit and signal handling come back when it goes.
#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace mox::test {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    old_handler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit r = saved_;
    r.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &r);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  sighandler_t old_handler_ = nullptr;
};

}  // namespace mox::test
