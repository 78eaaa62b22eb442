/*
 * Builds a platform whose terminal, keys, clock and printer pointers refer to members of the same
 * object, so they stay valid only while that object lives.
 */
#include "console/pc/real.h"

#include "console/pc/virtual.h"

namespace mox::pc {

namespace {
class StubPlatform : public RealPlatform {
 public:
  StubPlatform() {
    platform.terminal = &terminal_;
    platform.keys = &keys_;
    platform.clock = &clock_;
    platform.printer = &printer_;
  }

 private:
  VirtualTerminal terminal_;
  ScriptedKeys keys_;
  FixedClock clock_;
  CapturePrinter printer_;
};
}  // namespace

std::unique_ptr<RealPlatform> make_real_platform(const char*) {
  return std::make_unique<StubPlatform>();
}

}  // namespace mox::pc
