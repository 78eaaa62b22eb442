// The movement keys, paging and scrolling, and the display update that keeps
// the window on the cursor with as little drawing as possible.
#include <algorithm>

#include "console/keyboard.h"
#include "console/screen.h"
#include "display/display.h"
#include "store/celcoord.h"
#include "worksheet/mainloop.h"
#include "worksheet/view.h"

namespace mox::loop {

namespace {

// Rows the cursor may lie above or below the window and still be reached by
// scrolling line by line instead of a full redraw.
constexpr int scroll_margin = 5;
// Polls for a further key before a full redraw.
constexpr int polls_before_redraw = 49;

int16_t clamp16(int v, int lo, int hi) {
  return static_cast<int16_t>(std::clamp(v, lo, std::max(lo, hi)));
}

int16_t width_of(const State& st, int col) {
  if (col < 1 || col >= static_cast<int>(st.col_width.size())) return 0;
  return st.col_width[static_cast<size_t>(col)];
}

bool in_window(const State& st) {
  return st.cursor_row >= st.top_row && st.cursor_row <= window_last_row(st) &&
         st.cursor_col >= st.left_col && st.cursor_col <= st.right_col;
}

void draw_lit_plain(State& st) {
  draw_cell(st, st.lit_col, st.lit_row, false);
}
void draw_cursor_lit(State& st) {
  draw_cell(st, st.cursor_col, st.cursor_row, true);
}

// The band moves up one line and the window's new last row is drawn.
void scroll_window_up(State& st) {
  ++st.top_row;
  scroll_band_up(st);
  draw_row(st, window_last_row(st));
}

// The band moves down one line and the window's new first row is drawn.
void scroll_window_down(State& st) {
  --st.top_row;
  scroll_band_down(st);
  draw_row(st, st.top_row);
}

void page_down(State& st) {
  if (st.cursor_row >= st.max_rows) return;
  int row = st.cursor_row;
  if (row >= st.top_row + st.window_rows)
    row += st.window_rows - 3;
  else
    row = st.top_row + st.window_rows + (st.window_rows + 1) / 2 - 4;
  if (st.screen_lines < 11) row += 2;
  st.cursor_row = clamp16(row, st.first_free_row, st.max_rows);
  st.redraw_pending = 1;
}

void page_up(State& st) {
  if (st.cursor_row <= st.first_free_row) return;
  int row = st.cursor_row;
  if (st.top_row > row)
    row -= st.window_rows - 3;
  else
    row = st.top_row - st.window_rows + (st.window_rows + 1) / 2 + 2;
  if (st.screen_lines < 11) row -= 2;
  st.cursor_row = clamp16(row, st.first_free_row, st.max_rows);
  st.redraw_pending = 1;
}

// Ctrl-Z: the window moves down the worksheet by one row.
Next scroll_up_one(State& st) {
  st.key_code = 0;
  st.key_waiting = 0;
  if (window_last_row(st) < st.max_rows && st.redraw_pending == 0) {
    CURSOFF(st);
    draw_lit_plain(st);
    if (st.cursor_row == st.top_row) {
      ++st.cursor_row;
      ++st.lit_row;
    }
    const int width = row_border_width(st.top_row);
    scroll_window_up(st);
    draw_cursor_lit(st);
    if (row_border_width(st.top_row) != width) st.redraw_pending = 1;
  }
  return Next::display;
}

// Ctrl-W: the window moves up the worksheet by one row.
Next scroll_down_one(State& st) {
  st.key_code = 0;
  st.key_waiting = 0;
  if (st.first_free_row >= st.top_row || st.redraw_pending != 0) return Next::prompt;
  CURSOFF(st);
  draw_lit_plain(st);
  bool moved = false;
  if (st.cursor_row == window_last_row(st)) {
    --st.cursor_row;
    moved = true;
  }
  const int width = row_border_width(st.top_row);
  scroll_window_down(st);
  draw_cursor_lit(st);
  if (row_border_width(st.top_row) != width) st.redraw_pending = 1;
  return moved ? Next::pass : Next::prompt;
}

// Places the window's columns for a full redraw (the window routine then
// fixes `right_col` from the column widths).
void place_columns(State& st) {
  if (st.left_col > st.cursor_col) st.left_col = st.cursor_col;
  const int limit = st.screen_width + 1;
  const int first = std::max<int>(st.first_free_col, 1);
  if (st.left_col <= 0) {
    // Not placed yet: as many columns left of the cursor as fit.
    int used = 4;
    int col = st.cursor_col;
    while (col >= first && used + width_of(st, col) <= limit) {
      used += width_of(st, col);
      --col;
    }
    st.left_col = static_cast<int16_t>(std::max(col + 1, first));
    st.right_col = st.cursor_col;
  } else if (st.right_col < st.cursor_col) {
    // The cursor went right of the window: it becomes the rightmost column.
    const int16_t old_left = st.left_col;
    int used = row_border_width(st.top_row) + 1;
    if (st.title_col1 != 0)
      for (int c = st.title_col1; c < st.title_col1 + st.title_cols; ++c) used += width_of(st, c);
    int col = st.cursor_col;
    while (col >= first && used + width_of(st, col) <= limit) {
      used += width_of(st, col);
      --col;
    }
    st.left_col = static_cast<int16_t>(std::max({col + 1, first, static_cast<int>(old_left)}));
    if (st.left_col > st.cursor_col) st.left_col = st.cursor_col;
    st.right_col = st.cursor_col;
  }
}

// Full redraw of the window around the cursor. Returns false when a
// movement key interrupted it.
bool redraw_window(State& st) {
  if (st.cursor_row < st.top_row || st.cursor_row > window_last_row(st))
    st.top_row = static_cast<int16_t>(st.cursor_row - (st.window_rows + 1) / 2 + 1);
  st.top_row = clamp16(st.top_row, st.first_free_row, st.max_rows - st.window_rows + 1);
  place_columns(st);
  st.border_drawn = 0;
  draw_window(st);
  return st.key_waiting == 0;
}

// The top row the window needs so that scrolling line by line reaches the
// cursor.
int scrolled_top_row(const State& st) {
  if (st.cursor_row < st.top_row) return st.cursor_row;
  if (st.cursor_row > window_last_row(st)) return st.cursor_row - st.window_rows + 1;
  return st.top_row;
}

}  // namespace

int16_t window_last_row(const State& st) {
  return static_cast<int16_t>(st.top_row + st.window_rows - 1);
}

bool is_movement_key(const State& st, int16_t key) {
  if (key == 0) return false;
  return std::find(st.move_keys.begin(), st.move_keys.end(), key) != st.move_keys.end();
}

bool movement_polled(State& st) {
  KEYPOLL(st);
  if (st.key_waiting == 1) return true;
  if (st.key_code == keys::enter && st.smart_cursor == 2 && st.last_direction != 0) {
    st.key_code = st.last_direction;
    return true;
  }
  return false;
}

Next dispatch_movement(State& st) {
  if (st.cursor_col < st.first_free_col || st.cursor_row < st.first_free_row) {
    st.input_buf.assign(1, 'B');
    CLRTITLE(st);
  }
  CURSOFF(st);
  show_address(st, st.cursor_col, st.cursor_row);
  for (;;) {
    switch (st.key_code) {
      case keys::up:
      case keys::ctrl_e:
        if (st.cursor_row <= st.first_free_row) {
          st.last_direction = keys::down;
        } else {
          --st.cursor_row;
          st.last_direction = keys::up;
        }
        return Next::pass;
      case keys::down:
      case keys::ctrl_x:
        if (st.cursor_row >= st.max_rows) {
          st.last_direction = keys::up;
        } else {
          ++st.cursor_row;
          st.last_direction = keys::down;
        }
        return Next::pass;
      case keys::left:
      case keys::backspace:
      case keys::ctrl_s:
      case keys::shift_tab:
        if (st.cursor_col <= st.first_free_col) {
          st.last_direction = keys::right;
        } else {
          --st.cursor_col;
          st.last_direction = keys::left;
        }
        return Next::pass;
      case keys::right:
      case keys::ctrl_d:
      case keys::tab:
        if (st.cursor_col >= st.max_cols) {
          st.last_direction = keys::left;
        } else {
          ++st.cursor_col;
          st.last_direction = keys::right;
        }
        return Next::pass;
      case keys::enter:
        if (st.smart_cursor != 2 || st.last_direction == 0) return Next::display;
        st.key_code = st.last_direction;
        continue;
      case keys::ctrl_z:
        return scroll_up_one(st);
      case keys::ctrl_w:
        return scroll_down_one(st);
      case keys::pgdn:
      case keys::ctrl_c:
        page_down(st);
        return Next::pass;
      case keys::pgup:
      case keys::ctrl_r:
        page_up(st);
        return Next::pass;
      case keys::home:
        if (st.prev_key == keys::home) {
          st.cursor_col = st.first_free_col;
          st.cursor_row = st.first_free_row;
        } else {
          st.cursor_col = clamp16(st.left_col, 1, st.max_cols);
          st.cursor_row = clamp16(st.top_row, 1, st.max_rows);
        }
        return Next::pass;
      case keys::end:
        if (st.prev_key == keys::end) {
          st.cursor_col = clamp16(st.last_col, 1, st.max_cols);
          st.cursor_row = clamp16(st.last_row, 1, st.max_rows);
        } else {
          st.cursor_col = clamp16(st.right_col, 1, st.max_cols);
          st.cursor_row = clamp16(window_last_row(st), 1, st.max_rows);
        }
        return Next::pass;
      default:
        return Next::display;
    }
  }
}

Next display_update(State& st) {
  if (st.cursor_col != st.lit_col || st.cursor_row != st.lit_row) {
    CURSOFF(st);
    draw_lit_plain(st);
  }
  if (st.redraw_pending == 0 && in_window(st)) {
    draw_cursor_lit(st);
  } else {
    // A fast typist may already have the next key on its way.
    for (int i = 0; i < polls_before_redraw && st.key_code == 0; ++i)
      if (movement_polled(st)) return Next::movement;
    if (st.cursor_col < st.left_col || st.cursor_col > st.right_col ||
        st.cursor_row < st.top_row - scroll_margin ||
        st.cursor_row > window_last_row(st) + scroll_margin)
      st.redraw_pending = 1;
    // The row-number border widens at rows 950 and 9950: crossing either
    // needs the whole window drawn again.
    if (row_border_width(scrolled_top_row(st)) != row_border_width(st.top_row))
      st.redraw_pending = 1;
    if (st.redraw_pending == 0) {
      draw_lit_plain(st);
      st.out_line = st.status_line;
      st.out_col = 6;
      ERASEOL(st);
      while (st.cursor_row < st.top_row) scroll_window_down(st);
      while (st.cursor_row > window_last_row(st)) scroll_window_up(st);
      st.lit_row = st.cursor_row;
    } else if (!redraw_window(st)) {
      return Next::movement;
    }
    draw_cursor_lit(st);
  }
  if (st.err_code != 0) return Next::recover;
  if (movement_polled(st)) return Next::movement;
  return status_display(st);
}

}  // namespace mox::loop
