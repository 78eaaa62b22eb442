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

// The least screen the system lays out: 7 lines of 40 columns.
inline constexpr int least_screen_lines = 7;
inline constexpr int least_screen_width = 40;

// Fits `screen_lines` and `screen_width` to the terminal, for a terminal of
// at least the least screen: more lines than the terminal has become its
// height, more columns its width (a width below 80 the 40-column screen).
// A smaller terminal leaves both as they are; it shows what fits and a line
// asking to enlarge it. When a size asked for by the profile or Configure
// (`asked_lines`, `asked_width`; 0 for none) had to be cut, `screen_note`
// says so, for the worksheet prompt to show once. A state without a
// terminal is left alone. The caller lays the screen out again
// (`SCRLINES`).
void fit_screen_to_terminal(State& st, int asked_lines, int asked_width);

}  // namespace mox
