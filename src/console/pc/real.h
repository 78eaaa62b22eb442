// The real platform: the terminal through ncurses, the system clock, the
// system printer command. `make_real_platform` builds it for the executable;
// the terminal is taken over only when the program first shows the screen,
// and it is restored on every way out (normal end, fatal signal, crash).
#pragma once

#include <memory>

#include "console/pc/platform.h"

namespace mox::pc {

class RealPlatform {
 public:
  virtual ~RealPlatform() = default;
  Platform platform;
};

// `argv0` locates the executable (and the installed message file beside it).
std::unique_ptr<RealPlatform> make_real_platform(const char* argv0);

}  // namespace mox::pc
