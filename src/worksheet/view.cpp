#include "worksheet/view.h"

#include "store/celcoord.h"

namespace mox {

namespace {

int16_t used_before_cells(const State& st) {
  return st.top_row >= 950 ? 5 : 4;
}

}  // namespace

void draw_window(State& st) {
  int16_t used = used_before_cells(st);
  if (st.title_col1 != 0)
    for (int c = st.title_col1; c < st.title_col1 + st.title_cols && c <= 255; ++c)
      used = static_cast<int16_t>(used + st.col_width[c]);
  int16_t c = st.left_col < 1 ? 1 : st.left_col;
  used = static_cast<int16_t>(used + st.col_width[c]);
  while (c < st.max_cols && used + st.col_width[c + 1] <= st.screen_width + 1) {
    ++c;
    used = static_cast<int16_t>(used + st.col_width[c]);
  }
  st.right_col = c;
  st.border_drawn = 1;
  show_address(st, st.cursor_col, st.cursor_row);
  st.redraw_pending = 0;
}

void draw_row(State&, int16_t) {}

void draw_cell(State& st, int16_t col, int16_t row, bool lit) {
  if (!lit) return;
  st.lit_col = col;
  st.lit_row = row;
}

void scroll_band_up(State&) {}
void scroll_band_down(State&) {}

int16_t first_scroll_line(const State& st) {
  return static_cast<int16_t>(st.sheet_top_line + st.title_rows + 1);
}

void install_cell_drawer(State&) {}

}  // namespace mox
