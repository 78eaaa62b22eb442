// Cell entry's pieces that the command menu's short commands share: the
// recalculation after a change, the redraw of the cursor row, and the
// smart-cursor step after a stored entry.
//
// None of these installs the error trap; they run inside the command that
// calls them, whose trap covers them.
#pragma once

#include <cstdint>

#include "shared/state.h"

namespace mox {

// Recalculates the whole worksheet when recalculation is automatic
// (`manual_recalc` 0).
void recalc_if_auto(State& st);

// The "!" key: "!" echoed at entry-line column 7 while the whole worksheet
// is recalculated, then blanked again.
void recalc_with_echo(State& st);

// Draws the cursor row (a text may spill into its neighbours) and then the
// cursor cell highlighted.
void redraw_cursor_row(State& st);

// Moves the cell cursor one cell for the arrow key `key` (Up, Down, Left or
// Right) by the worksheet loop's rules: at the edge of the free area or of
// the worksheet the cursor stays and `last_direction` turns to the opposite
// way; otherwise the cursor moves and `last_direction` is the key. Any
// other key leaves everything as it was. The window follows the cursor at
// the loop's next display update.
void step_cursor(State& st, int16_t key);

}  // namespace mox
