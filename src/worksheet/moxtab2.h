// The worksheet program MOXTAB2: the grid, cell entry and the command menu.
//
// It stops at once, silently, when the start-up program has not run
// (`started_ok` 0). At its first start after the start-up program (and after
// Zap, which sets `main_started` to 0) it clears the worksheet and the
// screen and draws the empty window; on a return from MOXTAB3 or MOXTAB4 it
// keeps both, re-creates a cell index left at 1 x 1, and re-evaluates the
// formula cells holding the error value when `recompute_errors` is 1.
//
// Then it runs the worksheet loop: movement keys move the cell cursor and
// keep the window on it (two cells drawn for a move inside the window,
// line-by-line scrolling up to five rows beyond it, a full redraw
// otherwise), the status lines describe the cursor cell, and the other keys
// go to go-to, recalculation, cell entry, the command menu, Ctrl-Y and
// Ctrl-N. Typed-ahead movement keys are handled before any drawing, so
// holding a key never waits for the screen. Waiting at the prompt blocks.
//
// The program ends only by a hand-over (`hand_over`, commands.h) or by Quit
// (`cmd_quit`), which may replace the process with the profile's exit
// program. A trapped error is reported and the loop goes on with the cursor
// on A1.
#pragma once

#include "shared/state.h"

namespace mox {

void MOXTAB2(State& st);

}  // namespace mox
