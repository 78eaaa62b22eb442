/*
 * Forwards the worksheet program's drawing requests to the display routines through the shared
 * state; the scrolling calls first store the band's limits there.
 */
#include "worksheet/view.h"

#include <memory>

#include "display/display.h"

namespace mox {

namespace {

void set_band(State& st) {
  st.out_line = first_scroll_line(st);
  st.scroll_bottom = static_cast<int16_t>(st.sheet_top_line + st.title_rows + st.window_rows);
}

}  // namespace

void draw_window(State& st) {
  SCREEN(st);
}

void draw_row(State& st, int16_t row) {
  DISPLINE(st, row);
}

void draw_cell(State& st, int16_t col, int16_t row, bool lit) {
  DISPCELL(st, col, row, lit ? 1 : 0);
}

void scroll_band_up(State& st) {
  set_band(st);
  DELLINE(st);
}

void scroll_band_down(State& st) {
  set_band(st);
  INSLINE(st);
}

int16_t first_scroll_line(const State& st) {
  return static_cast<int16_t>(st.sheet_top_line + st.title_rows + 1);
}

void install_cell_drawer(State& st) {
  // Repeated calls reuse the drawer already made; cell_drawer merely borrows it.
  if (!st.own_cell_drawer) st.own_cell_drawer = std::make_unique<display::WorksheetCellDrawer>();
  st.cell_drawer = st.own_cell_drawer.get();
}

}  // namespace mox
