// The worksheet program MOXTAB2: the grid, cell entry and the command menu.
//
// It stops at once, silently, when the start-up program has not run
// (`started_ok` 0). At its first start after the start-up program it clears
// the screen into its areas; on a return from MOXTAB3 or MOXTAB4
// (`main_started` 1) it keeps the screen. A cell index left at 1 x 1 is made
// anew at `max_cols` x `max_rows`.
//
// At its prompt (">" at column 6 of the entry line, the cursor at column 7)
// it reads keys. "/" opens the command menu, which for now knows the
// hand-overs and Quit:
//   A Arrange, L Load, S Save   hand over to MOXTAB4 (message 23 if absent)
//   C Configure, P Print        hand over to MOXTAB3 (message 22 if absent)
//   Q Quit                      then Y ends the run; any other key stays
// Esc or Backspace leaves the menu; other keys sound the bell.
#pragma once

#include "shared/state.h"

namespace mox {

void MOXTAB2(State& st);

}  // namespace mox
