// What the benchmarks share: the clock they time with, the time since a
// start in milliseconds or microseconds, and a virtual PC (blank 80 x 25
// video memory, scripted keys, a fixed clock) a state runs on without a
// terminal.
#pragma once

#include <chrono>

#include "platform/virtual.h"
#include "shared/state.h"

namespace mox::bench {

using Clock = std::chrono::steady_clock;

inline double ms_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

inline double us_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
}

struct VirtualPc {
  pc::VirtualTerminal terminal;
  pc::ScriptedKeys keys;
  pc::FixedClock clock;
  pc::Platform platform;

  VirtualPc() {
    platform.terminal = &terminal;
    platform.keys = &keys;
    platform.clock = &clock;
    platform.video.set_mode(80, 25);
  }

  // Puts `st` on this PC with its constants and defaults set.
  void attach(State& st) {
    st.pc = &platform;
    set_constants(st);
    set_defaults(st);
  }
};

}  // namespace mox::bench
