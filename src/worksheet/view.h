// The worksheet program's view of the window: the few drawing operations the
// loop and the commands ask of the display, in the terms they think in
// (the whole window, one worksheet row, one cell, one line of scrolling).
//
// `draw_cell` draws a cell of the scrolling part of the window and repairs a
// neighbour's spilled text; cells outside the window are not drawn. The two
// scrolling operations move the band from the first scrolling screen line to
// the window's last line by one line; the caller then draws the row that
// came into view.
#pragma once

#include <cstdint>

#include "shared/state.h"

namespace mox {

// Draws the whole window; a movement key arriving meanwhile stops it with
// `redraw_pending` left as the progress mark.
void draw_window(State& st);
// Draws worksheet row `row` with its row number.
void draw_row(State& st, int16_t row);
// Draws cell (col, row), highlighted when `lit`.
void draw_cell(State& st, int16_t col, int16_t row, bool lit);
// Moves the scrolling band up one line (its first line drops out).
void scroll_band_up(State& st);
// Moves the scrolling band down one line (its last line drops out).
void scroll_band_down(State& st);
// The screen line of the first scrolling row.
int16_t first_scroll_line(const State& st);
// Installs the worksheet program's cell drawing for lower layers (the
// recalculation redraws each cell it changes).
void install_cell_drawer(State& st);

}  // namespace mox
