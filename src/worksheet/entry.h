// Cell entry's pieces that the command menu's short commands share: the
// recalculation after a change and the redraw of the cursor row.
//
// None of these installs the error trap; they run inside the command that
// calls them, whose trap covers them.
#pragma once

#include "shared/state.h"

namespace mox {

// Recalculates the whole worksheet when recalculation is automatic
// (`manual_recalc` 0).
void recalc_if_auto(State& st);

// Draws the cursor row (a text may spill into its neighbours) and then the
// cursor cell highlighted.
void redraw_cursor_row(State& st);

}  // namespace mox
