#include "platform/signals.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/filesystem.h"

namespace mox::pc {

namespace {

constexpr int kRequests[] = {SIGHUP, SIGTERM, SIGINT, SIGQUIT};
constexpr int kFatal[] = {SIGSEGV, SIGABRT, SIGBUS,  SIGFPE,  SIGILL,  SIGSYS,
                          SIGTRAP, SIGXCPU, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2};

void (*g_reset)() = nullptr;
volatile sig_atomic_t g_wake_fd = -1;
volatile sig_atomic_t g_defer = 0;
volatile sig_atomic_t g_request = 0;
volatile sig_atomic_t g_stopping = 0;
volatile sig_atomic_t g_in_fatal = 0;

std::function<void()>& stop_action() {
  static std::function<void()> action;
  return action;
}

// Two images: the one published (`g_image`, -1 for none) and the other,
// which the next publication fills before switching over. Only the
// published one holds memory between publications.
struct Image {
  char path[PATH_MAX] = {};
  char temp[PATH_MAX] = {};
  std::string bytes;
};
Image g_images[2];
volatile sig_atomic_t g_image = -1;

bool write_all(int fd, const char* data, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    data += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// The last things done on every way out by signal.
void clean_up() {
  remove_temps();
  if (g_reset) g_reset();
}

[[noreturn]] void die_by(int sig) {
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  _exit(128 + sig);
}

void on_fatal(int sig) {
  if (!g_in_fatal) {
    g_in_fatal = 1;
    write_recovery_image();
    clean_up();
  }
  die_by(sig);
}

void on_request(int sig) {
  const int saved = errno;
  if (g_stopping) {
    errno = saved;
    return;
  }
  if (!g_defer || g_request) on_fatal(sig);
  g_request = sig;
  if (g_wake_fd >= 0) {
    ssize_t ignored = ::write(g_wake_fd, "s", 1);
    (void)ignored;
  }
  errno = saved;
}

void install(int sig, void (*handler)(int)) {
  struct sigaction old {};
  sigaction(sig, nullptr, &old);
  if (old.sa_handler == SIG_IGN) return;
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = handler;
  sa.sa_flags = SA_NODEFER;
  sigaction(sig, &sa, nullptr);
}

}  // namespace

void install_signal_handlers() {
  static bool done = false;
  if (done) return;
  done = true;
  signal(SIGXFSZ, SIG_IGN);
  // exit() without the file table's destructors (a program ending the run
  // at once) still removes temporary files.
  std::atexit(remove_temps);
  for (int sig : kRequests) install(sig, on_request);
  for (int sig : kFatal) install(sig, on_fatal);
}

void set_signal_reset(void (*reset)()) {
  g_reset = reset;
}

void set_wake_fd(int fd) {
  g_wake_fd = fd;
}

void defer_requests(bool on) {
  g_defer = on ? 1 : 0;
}

// While the stop action runs, the request counts as taken: a key wait
// inside it does not start the stop again.
int stop_requested() {
  return g_stopping ? 0 : g_request;
}

void stop_now(int sig) {
  const bool first = !g_stopping;
  g_stopping = 1;
  if (first && stop_action()) {
    try {
      stop_action()();
    } catch (...) {
      // Nothing more can be saved; the process ends all the same.
    }
  }
  clean_up();
  die_by(sig);
}

void set_stop_action(std::function<void()> action) {
  stop_action() = std::move(action);
}

void publish_recovery_image(const std::string& path, const std::string& temp, std::string bytes) {
  if (path.size() >= PATH_MAX || temp.size() >= PATH_MAX) return;
  const int next = g_image == 0 ? 1 : 0;
  Image& im = g_images[next];
  std::memcpy(im.path, path.c_str(), path.size() + 1);
  std::memcpy(im.temp, temp.c_str(), temp.size() + 1);
  im.bytes = std::move(bytes);
  g_image = next;
  // A handler runs to its end before this code goes on, so none can still
  // be reading the image given up: its memory goes at once.
  g_images[1 - next].bytes = std::string();
}

void withdraw_recovery_image() {
  const int was = g_image;
  g_image = -1;
  if (was >= 0) g_images[was].bytes = std::string();
}

bool write_recovery_image() {
  const int i = g_image;
  if (i < 0) return false;
  const int saved = errno;
  const Image& im = g_images[i];
  bool ok = false;
  const int fd = ::open(im.temp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd >= 0) {
    ok = write_all(fd, im.bytes.data(), im.bytes.size()) && ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok) ok = ::rename(im.temp, im.path) == 0;
    if (!ok) ::unlink(im.temp);
  }
  errno = saved;
  return ok;
}

}  // namespace mox::pc
