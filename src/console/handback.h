// The one way back from a command program to the worksheet program.
//
// MOXTAB3 and MOXTAB4 each run one command that the worksheet program
// handed over and then start MOXTAB2 again. `run_handed_command` runs the
// command with the common error trap; a data file that a failed command
// left open is dropped, never kept half written, so the file on disk stays
// as it was. `hand_back` is the return every command, an unknown command
// letter and a trapped error end through: the data file closed, message 14
// shown without waiting, the entry line erased from column 7,
// `mem_show_count` 0 so the worksheet shows its free memory at the next
// store, the program's own last steps, and MOXTAB2 started.
#pragma once

#include <functional>
#include <utility>

#include "console/error.h"
#include "shared/state.h"

namespace mox {

template <class F>
void run_handed_command(State& st, F&& command) {
  try {
    std::forward<F>(command)();
  } catch (const Trap& trap) {
    st.files.discard(st.data_file);
    record_trap(st, trap);
    ERROR(st);
  }
}

// `last_steps` runs just before MOXTAB2 is started.
[[noreturn]] void hand_back(State& st, const std::function<void(State&)>& last_steps = {});

}  // namespace mox
