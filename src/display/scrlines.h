// The screen layout: where the worksheet area, the two message lines and the
// entry line lie on the screen.
//
// `layout` names the order of the three areas from the top: D the worksheet
// area (the column-letter border and the worksheet lines below it), M the
// two message lines, E the entry line. Any text is accepted: the first
// letter picks the group (M, E, or anything else as D) and only the exact
// names "MED", "EMD" and "DEM" take their own row of the group.
#pragma once

#include "shared/state.h"

namespace mox {

// Sets `sheet_top_line`, `status_line` (the first message line),
// `entry_line` and `window_rows` (lines for scrolling worksheet rows:
// `screen_lines` - 4, at most `max_rows`) from `layout` and `screen_lines`.
void SCRLINES(State& st);

}  // namespace mox
