// The worksheet state the interoperation tools run on: a virtual PC (no
// terminal, scripted keys, a fixed clock, a captured printer), the block
// constants and defaults, an 80-column screen's lines, and a fresh store.
#pragma once

#include "platform/virtual.h"
#include "shared/state.h"
#include "store/cellstore.h"

namespace mox {

struct BareState {
  BareState() {
    platform.terminal = &terminal;
    platform.keys = &keys;
    platform.clock = &clock;
    platform.printer = &printer;
    platform.video.set_mode(80, 25);
    st.pc = &platform;
    st.files.set_platform(&platform);
    set_constants(st);
    set_defaults(st);
    st.screen_width = 80;
    st.status_line = 22;
    st.entry_line = 24;
    st.window_rows = 20;
    pool_bounds(st);
    ZAP(st);
  }
  BareState(const BareState&) = delete;
  BareState& operator=(const BareState&) = delete;

  pc::VirtualTerminal terminal;
  pc::ScriptedKeys keys;
  pc::FixedClock clock;
  pc::CapturePrinter printer;
  pc::Platform platform;
  State st;
};

}  // namespace mox
