// The error reporter and the common error trap.
//
// A module that installs the trap runs its body through `trapped`: a `Trap`
// raised inside is stored in `err_code` and `err_line` and reported by
// `ERROR`, and the module returns to its caller, which goes on. `ERROR`
// turns disk trouble into plain-language messages and anything else into a
// program-error notice with the error and statement numbers, then waits for
// Enter read straight from the keyboard. An error raised while `ERROR`
// itself runs is only recorded.
#pragma once

#include <utility>

#include "shared/state.h"
#include "shared/trap.h"

namespace mox {

// Shows the report for `err_code` and waits for Enter (see above). For a
// full disk it first drops the partly written data file; on Enter it clears
// the frozen titles and closes the data file. An extended key while
// `debug_on` = 1 runs the outside program DEBUG and then waits again.
// Without a platform (a state with no screen) the error is only recorded.
void ERROR(State& st);

// Stores the trap's error number in `err_code` and its statement number in
// `err_line`.
void record_trap(State& st, const Trap& trap);

// Runs `body` with the common error trap installed; false when an error was
// trapped (and reported).
template <class F>
bool trapped(State& st, F&& body) {
  try {
    std::forward<F>(body)();
    return true;
  } catch (const Trap& trap) {
    record_trap(st, trap);
    ERROR(st);
    return false;
  }
}

}  // namespace mox
