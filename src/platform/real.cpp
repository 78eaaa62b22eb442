/*
 * Builds the platform for a real run: one object owns the terminal, clock and printer and exposes
 * them as pointers in `platform`. `make_real_platform` constructs it, and its constructor also
 * fills in the executable's directory, the drive table and the memory size. The pointers refer to
 * members of that object, so the returned owner has to outlive any use of them.
 */
#include "platform/real.h"

#include <limits.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/printer.h"
#include "platform/terminal.h"

namespace mox::pc {

namespace {

// The system's clock: local date and time, and a steady millisecond count.
class SystemClock : public Clock {
 public:
  DateTime now() override {
    time_t t = time(nullptr);
    tm lt{};
    localtime_r(&t, &lt);
    // `tm_year` counts from 1900 and `tm_mon` from 0, so 124 and 2 become 2024 and 3 (March).
    return DateTime{lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec};
  }
  int64_t monotonic_ms() override {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }
  void sleep_ms(int ms) override {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
};

// Cuts at the last slash: "/opt/app/prog" gives "/opt/app", "/prog" gives "/" and a bare "prog"
// gives ".".
std::string parent_dir(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The directory of the running executable: /proc/self/exe, or failing
// that the path it was started by.
std::string executable_dir(const char* argv0) {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  // `readlink` adds no terminating zero, so the returned length bounds the string; -1 falls
  // through to `argv0`.
  if (n > 0) return parent_dir(std::string(buf, static_cast<size_t>(n)));
  if (argv0 != nullptr && std::string(argv0).find('/') != std::string::npos) {
    if (char* real = realpath(argv0, nullptr)) {
      std::string r(real);
      free(real);
      return parent_dir(r);
    }
    return parent_dir(argv0);
  }
  return ".";
}

class SystemPlatform : public RealPlatform {
 public:
  explicit SystemPlatform(const char* argv0)
      : printer_(CommandPrinter::setting_from_environment()) {
    platform.terminal = &terminal_;
    platform.keys = &terminal_;
    platform.clock = &clock_;
    platform.printer = &printer_;
    platform.exe_dir = executable_dir(argv0);
    platform.drives = drive_settings([](const char* name) { return std::getenv(name); });
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGE_SIZE);
    // `sysconf` returns -1 for a value it cannot tell, and `machine_kb` is then left as it was.
    // 1000 pages of 4096 bytes give 1000 * 4 = 4000.
    if (pages > 0 && page_size > 0)
      platform.machine_kb = static_cast<int64_t>(pages) * (page_size / 1024);
  }

 private:
  CursesTerminal terminal_;
  SystemClock clock_;
  CommandPrinter printer_;
};

}  // namespace

std::map<char, std::string> drive_settings(const std::function<const char*(const char*)>& lookup) {
  std::map<char, std::string> drives;
  std::string name = "MOXTAB_DRIVE_?";
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    // Overwrites the final "?", so the first name looked up is MOXTAB_DRIVE_A.
    name.back() = letter;
    const char* dir = lookup(name.c_str());
    if (dir != nullptr && *dir != '\0') drives[letter] = dir;
  }
  return drives;
}

std::unique_ptr<RealPlatform> make_real_platform(const char* argv0) {
  return std::make_unique<SystemPlatform>(argv0);
}

}  // namespace mox::pc
