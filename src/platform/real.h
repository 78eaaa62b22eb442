// The real platform: the terminal through ncurses, the system clock, the
// system printer command. `make_real_platform` builds it for the executable;
// the terminal is taken over only when the program first shows the screen,
// and it is restored on every way out (normal end, fatal signal, crash).
//
// Its settings come from the environment: MOXTAB_PRINTER (printer.h),
// ESCDELAY (terminal.h) and the drive letters, MOXTAB_DRIVE_A to
// MOXTAB_DRIVE_Z, each naming the directory that drive stands for (a drive
// without a setting is the current directory).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace mox::pc {

class RealPlatform {
 public:
  virtual ~RealPlatform() = default;
  Platform platform;
};

// The drive settings read through `lookup` (the environment for the real
// platform): letter to directory, for every MOXTAB_DRIVE_<letter> that is
// set and not empty.
std::map<char, std::string> drive_settings(const std::function<const char*(const char*)>& lookup);

// `argv0` locates the executable (and the installed message file beside it).
std::unique_ptr<RealPlatform> make_real_platform(const char* argv0);

}  // namespace mox::pc
