// Insert: an empty row or column opened inside the used part of the
// worksheet.
//
// Cells move by their index entries alone; only formula cells (positive
// entries) are read, their references shifted by the insertion rule and
// stored again. Each entry is cleared as soon as it has been copied on, so
// the index never names one record twice, even if the cell store compacts
// while a moved formula is stored. Formulas outside the moved area are
// stored again only when a reference in them changed.
//
// Ctrl-N at the worksheet prompt calls the command with `key_code` Ctrl-N
// and `insert_at` the cursor row: the row is inserted without prompts, or,
// with the last row already used, nothing changes and message 90 is left
// for the prompt to show.
#include <algorithm>
#include <string>

#include "console/error.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "formula/recalc.h"
#include "store/celcoord.h"
#include "store/cellstore.h"
#include "store/refadjust.h"
#include "worksheet/cmd_field.h"
#include "worksheet/commands.h"
#include "worksheet/view.h"
#include "worksheet/worksheet_io.h"

namespace mox {

namespace {

constexpr int16_t msg_insert = 53;
constexpr int16_t msg_row = 54;
constexpr int16_t msg_column = 55;
constexpr int16_t msg_moving = 81;
constexpr int16_t msg_no_room = 90;
// Entry-line columns behind a short cell name (`entry_col` moves them
// behind a longer one): the key after "/Insert,", the row field after
// "/Insert,Row," and the column field after "/Insert,Column,".
constexpr int16_t key_col = 15;
constexpr int16_t row_field_col = 19;
constexpr int16_t column_field_col = 22;

// Moves the index entry of (from_col, from_row) to (to_col, to_row) and
// empties the place it came from; a formula cell is read at its new place,
// its references adjusted and stored there.
void move_cell(State& st, int16_t from_col, int16_t from_row, int16_t to_col, int16_t to_row,
               RefOp op) {
  if (move_entry(st, from_col, from_row, to_col, to_row) <= 0) return;
  RETRIEVE(st, to_col, to_row);
  adjust_current_cell(st, op, st.insert_at);
  UPDATE(st, to_col, to_row);
}

// Adjusts the formula at (col, row) that stays where it is; stored only
// when a reference changed.
void adjust_in_place(State& st, int16_t col, int16_t row, RefOp op) {
  if (entry_in_index(st, col, row) <= 0) return;
  RETRIEVE(st, col, row);
  if (adjust_current_cell(st, op, st.insert_at)) UPDATE(st, col, row);
}

void finish(State& st) {
  if (st.manual_recalc == 0) RECALC(st);
  st.sheet_changed = 1;
  draw_cell(st, st.cursor_col, st.cursor_row, true);
}

enum class RowResult { done, no_room };

// Opens row `insert_at`. `no_room` when the last row is already used.
RowResult insert_row(State& st) {
  if (st.free_slots <= 0) {
    st.memory_full = 1;
    return RowResult::done;
  }
  if (st.last_row >= st.max_rows) return RowResult::no_room;
  ++st.last_row;
  const int16_t at = st.insert_at;
  if (at > st.last_row - 1) return RowResult::done;
  CURSOFF(st);
  for (int16_t r = static_cast<int16_t>(st.last_row - 1); r >= at; --r) {
    show_address(st, 1, r);
    for (int16_t c = 1; c <= st.last_col; ++c)
      move_cell(st, c, r, c, static_cast<int16_t>(r + 1), RefOp::insert_row);
    draw_row(st, static_cast<int16_t>(r + 1));
  }
  draw_row(st, at);
  for (int16_t r = 1; r < at; ++r) {
    show_address(st, 1, r);
    for (int16_t c = 1; c <= st.last_col; ++c) adjust_in_place(st, c, r, RefOp::insert_row);
  }
  finish(st);
  return RowResult::done;
}

// Opens column `insert_at` (within the used columns).
void insert_column(State& st) {
  const int16_t at = st.insert_at;
  CURSOFF(st);
  SHOWMSG(st, msg_moving);
  const int widest = static_cast<int>(st.col_width.size()) - 1;
  for (int k = std::min<int>(st.last_col, widest - 1); k >= at; --k)
    st.col_width[static_cast<size_t>(k + 1)] = st.col_width[static_cast<size_t>(k)];
  st.border_drawn = 0;
  ++st.last_col;
  for (int r = 1; r <= st.last_row; ++r) {
    show_address(st, at, r);
    for (int16_t c = static_cast<int16_t>(st.last_col - 1); c >= at; --c)
      move_cell(st, c, r, static_cast<int16_t>(c + 1), r, RefOp::insert_column);
    drop_entry(st, at, static_cast<int16_t>(r));
    draw_row(st, r);
  }
  for (int16_t c = 1; c < at; ++c) {
    show_address(st, c, 1);
    for (int r = 1; r <= st.last_row; ++r) adjust_in_place(st, c, r, RefOp::insert_column);
  }
  st.redraw_pending = 1;
  redraw_if_pending(st);
  finish(st);
}

enum class Ask { go_on, back, cancel };

// The row to insert at (message 54): `insert_at` set on go_on.
Ask ask_row(State& st) {
  add_to_path(st, "Row");
  // Three digits, or as many as the rows of a worksheet MEMORY made large.
  const int width =
      st.memory_kb > 0 ? std::max<int>(3, static_cast<int>(std::to_string(st.max_rows).size())) : 3;
  std::string shown(static_cast<size_t>(width), ' ');
  for (;;) {
    st.msg_no = msg_row;
    open_field(st, entry_col(st, row_field_col), shown, width);
    EDITFLD(st, st.entry_line, entry_col(st, row_field_col),
            {.comma_ends = true, .digits_only = true});
    if (st.key_code == keys::cancel) return Ask::cancel;
    if (st.key_code == keys::backspace) return Ask::back;
    shown = st.input_buf;
    int16_t n = answer_number(st.input_buf);
    if (n == 0) {
      n = st.cursor_row;
      shown = std::to_string(n);
      print_entry_at(st, entry_col(st, row_field_col), shown);
    }
    if (n >= st.max_rows) {
      beep(st);
      continue;
    }
    st.insert_at = n;
    return Ask::go_on;
  }
}

// The column to insert at (message 55, the cursor column's letters as the
// default): `insert_at` set on go_on.
Ask ask_column(State& st) {
  add_to_path(st, "Column");
  std::string shown = col_letters(st.cursor_col);
  for (;;) {
    st.msg_no = msg_column;
    open_field(st, entry_col(st, column_field_col), shown, 2);
    KEYBOARD(st, st.entry_line, entry_col(st, column_field_col));
    if (st.key_code == keys::cancel) return Ask::cancel;
    if (st.key_code == keys::backspace) return Ask::back;
    shown = st.input_buf;
    const int k1 = static_cast<unsigned char>(st.input_buf[0]) - 64;
    int k2 = st.input_buf.size() > 1 ? static_cast<unsigned char>(st.input_buf[1]) - 64 : 0;
    if (k2 < 0 || k2 > 26) k2 = 0;
    const int col = k2 > 0 ? 26 * k1 + k2 : k1;
    if (k1 < 1 || k1 > 26 || col > st.max_cols) {
      beep(st);
      continue;
    }
    st.insert_at = static_cast<int16_t>(col);
    return Ask::go_on;
  }
}

void insert_command(State& st) {
  if (st.free_slots <= 0) {
    st.memory_full = 1;
    return;
  }
  show_command_path(st, {"Insert"});
  int16_t msg = msg_insert;
  for (;;) {
    st.out_line = st.entry_line;
    st.out_col = entry_col(st, key_col);
    ERASEOL(st);
    CURSON(st);
    const int16_t key = ask_key(st, entry_col(st, key_col), msg);
    msg = msg_insert;
    if (key == keys::cancel || key == keys::backspace) return;
    st.out_col = entry_col(st, key_col);
    if (key == 'R') {
      if (st.last_row >= st.max_rows) {
        msg = msg_no_room;
        continue;
      }
      const Ask a = ask_row(st);
      if (a == Ask::cancel) return;
      if (a == Ask::back) continue;
      if (insert_row(st) == RowResult::no_room) {
        msg = msg_no_room;
        continue;
      }
      return;
    }
    if (key == 'C') {
      if (st.last_col >= st.max_cols) {
        msg = msg_no_room;
        continue;
      }
      const Ask a = ask_column(st);
      if (a == Ask::cancel) return;
      if (a == Ask::back) continue;
      if (st.insert_at <= st.last_col) insert_column(st);
      return;
    }
  }
}

}  // namespace

void cmd_insert(State& st) {
  trapped(st, [&] {
    if (st.key_code != keys::ctrl_n) {
      insert_command(st);
      return;
    }
    st.insert_at = std::max<int16_t>(st.insert_at, 1);
    if (insert_row(st) == RowResult::no_room) st.msg_no = msg_no_room;
  });
}

}  // namespace mox
