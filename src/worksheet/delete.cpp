// Delete: a row, a column or a disk file.
//
// A row or column is deleted by moving the index entries of the cells
// below it (or right of it) one place up (or left). Number and text cells
// move by their entry alone; formula cells (positive entries) are read,
// their references adjusted by the deletion rule, and stored again when a
// reference changed. Formulas above (or left of) the deleted line are
// adjusted in place, and the cells of the deleted line are removed through
// the store, which releases their blocks. A moved entry is cleared at its
// old place at once, so no two index entries ever share a record, even
// when the store compacts the pool in the middle of the move.
//
// A row or column holding a protected cell is refused before anything
// moves. An error while storing ends the command at once (the store has
// reported it).

#include <algorithm>
#include <string>
#include <string_view>

#include "console/diskdir.h"
#include "console/error.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "display/display.h"
#include "formula/recalc.h"
#include "shared/files.h"
#include "store/celcoord.h"
#include "store/cellstore.h"
#include "store/refadjust.h"
#include "worksheet/cmd_field.h"
#include "worksheet/commands.h"
#include "worksheet/view.h"
#include "worksheet/worksheet_io.h"

namespace mox {

namespace {

constexpr int16_t msg_delete_what = 50;
constexpr int16_t msg_which_row = 51;
constexpr int16_t msg_which_column = 52;
constexpr int16_t msg_file_name = 6;
constexpr int16_t msg_row_protected = 72;
constexpr int16_t msg_column_protected = 73;
constexpr int16_t msg_moving = 81;

constexpr int file_field_width = 14;
constexpr int column_field_width = 2;
constexpr std::string_view no_such_file = "There is no file with this name.";

// Where a prompt of the Delete dialogue goes after the user's answer.
enum class Step { menu, done };

// The last column and row whose cells the command may touch: the used
// extent, kept inside the index.
int used_cols(const State& st) {
  return std::min<int>(st.last_col, st.index_cols);
}
int used_rows(const State& st) {
  return std::min<int>(st.last_row, st.index_rows);
}

// Removes the cell at (col, row) through the store, which frees its blocks.
// False when the store reported an error.
bool remove_cell(State& st, int col, int row) {
  if (entry_in_index(st, col, row) == 0) return true;
  st.cell_type = celltype::empty;
  st.cell_fmt_word1 = 0;
  st.cell_fmt_word2 = 0;
  st.cell_text.clear();
  st.cell_code.clear();
  st.cell_xref.clear();
  UPDATE(st, static_cast<int16_t>(col), static_cast<int16_t>(row));
  return st.err_code == 0;
}

// Reads the formula cell at (col, row), adjusts its references by `op` at
// `k` and stores it when a byte changed. False when the store reported an
// error.
bool adjust_cell(State& st, int col, int row, RefOp op, int k) {
  if (entry_in_index(st, col, row) <= 0) return true;
  RETRIEVE(st, static_cast<int16_t>(col), static_cast<int16_t>(row));
  if (!adjust_current_cell(st, op, k)) return true;
  UPDATE(st, static_cast<int16_t>(col), static_cast<int16_t>(row));
  return st.err_code == 0;
}

// Moves the entry of (from_col, from_row) to (to_col, to_row), clearing it
// at its old place, and adjusts a moved formula. False on a store error.
bool move_cell(State& st, int from_col, int from_row, int to_col, int to_row, RefOp op, int k) {
  move_entry(st, static_cast<int16_t>(from_col), static_cast<int16_t>(from_row),
             static_cast<int16_t>(to_col), static_cast<int16_t>(to_row));
  return adjust_cell(st, to_col, to_row, op, k);
}

// Shows the refusal `msg` with a bell and waits for Enter (Esc and Ctrl-C
// end the wait too); other keys ring the bell and show it again.
void refuse_protected(State& st, int16_t msg) {
  beep(st);
  for (;;) {
    st.msg_no = msg;
    GETKEY(st);
    if (st.key_code == keys::enter || st.key_code == keys::cancel) return;
    beep(st);
  }
}

bool row_has_protected(State& st, int row) {
  for (int c = 1; c <= used_cols(st); ++c) {
    if (entry_in_index(st, c, row) == 0) continue;
    RETRIEVE(st, static_cast<int16_t>(c), static_cast<int16_t>(row));
    if (st.cell_protected == 1) return true;
  }
  return false;
}

bool column_has_protected(State& st, int col) {
  for (int r = 1; r <= used_rows(st); ++r) {
    if (entry_in_index(st, col, r) == 0) continue;
    RETRIEVE(st, static_cast<int16_t>(col), static_cast<int16_t>(r));
    if (st.cell_protected == 1) return true;
  }
  return false;
}

// The end of every change: the worksheet counts as changed, is
// recalculated when recalculation is automatic, and the cursor cell is
// drawn highlighted.
void finish_change(State& st) {
  st.sheet_changed = 1;
  if (st.manual_recalc == 0) RECALC(st);
  draw_cell(st, st.cursor_col, st.cursor_row, true);
}

void delete_row(State& st, int k) {
  if (k < 1 || k > st.max_rows) return;
  if (row_has_protected(st, k)) {
    refuse_protected(st, msg_row_protected);
    return;
  }
  SHOWMSG(st, msg_moving);
  if (k > used_rows(st)) return;
  CURSOFF(st);
  const int cols = used_cols(st);
  const int rows = used_rows(st);
  for (int c = 1; c <= cols; ++c)
    if (!remove_cell(st, c, k)) return;
  for (int r = k; r < rows; ++r) {
    show_address(st, 1, static_cast<int16_t>(r));
    for (int c = 1; c <= cols; ++c)
      if (!move_cell(st, c, r + 1, c, r, RefOp::delete_row, k)) return;
    draw_row(st, static_cast<int16_t>(r));
  }
  for (int c = 1; c <= cols; ++c)
    drop_entry(st, static_cast<int16_t>(c), static_cast<int16_t>(rows));
  draw_row(st, static_cast<int16_t>(rows));
  if (st.last_row > 1) --st.last_row;
  for (int r = 1; r < k; ++r) {
    show_address(st, 1, static_cast<int16_t>(r));
    for (int c = 1; c <= cols; ++c)
      if (!adjust_cell(st, c, r, RefOp::delete_row, k)) return;
  }
  finish_change(st);
}

void delete_column(State& st, int k) {
  if (k < 1 || k > st.max_cols) return;
  if (column_has_protected(st, k)) {
    refuse_protected(st, msg_column_protected);
    return;
  }
  SHOWMSG(st, msg_moving);
  if (k > used_cols(st)) return;
  CURSOFF(st);
  const int last_width = std::min<int>(st.max_cols, static_cast<int>(st.col_width.size()) - 1);
  for (int i = k; i < last_width; ++i) st.col_width[i] = st.col_width[i + 1];
  BORDER(st);
  const int cols = used_cols(st);
  const int rows = used_rows(st);
  for (int r = 1; r <= rows; ++r) {
    show_address(st, static_cast<int16_t>(k), static_cast<int16_t>(r));
    if (!remove_cell(st, k, r)) return;
    for (int c = k; c < cols; ++c)
      if (!move_cell(st, c + 1, r, c, r, RefOp::delete_column, k)) return;
    drop_entry(st, static_cast<int16_t>(cols), static_cast<int16_t>(r));
    draw_row(st, static_cast<int16_t>(r));
  }
  if (st.last_col > 1) --st.last_col;
  for (int c = 1; c < k; ++c) {
    show_address(st, static_cast<int16_t>(c), 1);
    for (int r = 1; r <= rows; ++r)
      if (!adjust_cell(st, c, r, RefOp::delete_column, k)) return;
  }
  finish_change(st);
}

// The row field is three digits wide, wider only when the worksheet has
// more rows than three digits can name.
int row_field_width(const State& st) {
  int width = static_cast<int>(std::to_string(st.max_rows).size());
  return width < 3 ? 3 : width;
}

Step ask_row(State& st) {
  const int width = row_field_width(st);
  std::string typed;
  for (;;) {
    show_command_path(st, {"Delete", "Row"});
    const int16_t col = st.out_col;
    open_field(st, col, typed, width);
    st.msg_no = msg_which_row;
    EDITFLD(st, st.entry_line, col, {.comma_ends = true, .digits_only = true});
    if (st.key_code == keys::cancel) return Step::done;
    if (st.key_code == keys::backspace) return Step::menu;
    typed = trim_blanks(st.input_buf);
    int n = answer_number(typed);
    if (n > st.max_rows) {
      beep(st);
      continue;
    }
    if (n == 0) {
      n = st.cursor_row;
      open_field(st, col, std::to_string(n), width);
    }
    delete_row(st, n);
    return Step::done;
  }
}

Step ask_column(State& st) {
  std::string typed = col_letters(st.cursor_col);
  for (;;) {
    show_command_path(st, {"Delete", "Column"});
    const int16_t field_col = st.out_col;
    open_field(st, field_col, typed, column_field_width);
    st.msg_no = msg_which_column;
    KEYBOARD(st, st.entry_line, field_col);
    if (st.key_code == keys::cancel) return Step::done;
    if (st.key_code == keys::backspace) return Step::menu;
    typed = st.input_buf;
    const unsigned char first = static_cast<unsigned char>(typed[0]);
    if (first < 'A' || first > 'Z') {
      beep(st);
      continue;
    }
    int col = first - 64;
    const unsigned char second = typed.size() > 1 ? static_cast<unsigned char>(typed[1]) : ' ';
    if (second >= 'A' && second <= 'Z') col = 26 * col + (second - 64);
    if (col > st.max_cols) {
      beep(st);
      continue;
    }
    delete_column(st, col);
    return Step::done;
  }
}

// A drive alone ("B:") asks for the listing of that drive.
bool is_drive_alone(const std::string& name) {
  return name.size() == 2 && name[1] == ':';
}

Step ask_file(State& st) {
  std::string typed;
  for (;;) {
    show_command_path(st, {"Delete", "File"});
    const int16_t col = st.out_col;
    open_field(st, col, typed, file_field_width);
    if (st.msg_text.empty()) st.msg_no = msg_file_name;
    KEYBOARD(st, st.entry_line, col);
    st.msg_text.clear();
    if (st.key_code == keys::cancel) return Step::done;
    if (st.key_code == keys::backspace) return Step::menu;
    typed = trim_blanks(st.input_buf);
    if (typed.empty() || is_drive_alone(typed)) {
      st.input_buf = typed;
      DISKDIR(st);
      continue;
    }
    if (!file_exists(st.pc, typed)) {
      beep(st);
      st.msg_text = "*" + std::string(no_such_file);
      continue;
    }
    delete_file(st.pc, typed);
    return Step::done;
  }
}

void delete_menu(State& st) {
  for (;;) {
    show_command_path(st, {"Delete"});
    const int16_t key = ask_key(st, st.out_col, msg_delete_what);
    Step next = Step::menu;
    if (key == keys::cancel || key == keys::backspace) break;
    if (key == 'R') {
      next = ask_row(st);
    } else if (key == 'C') {
      next = ask_column(st);
    } else if (key == 'F') {
      next = ask_file(st);
    } else {
      beep(st);
    }
    if (next == Step::done) break;
  }
  redraw_if_pending(st);
}

}  // namespace

void DELETE(State& st, int16_t& what) {
  trapped(st, [&] {
    st.err_code = 0;
    if (what == 1)
      delete_row(st, st.delete_at);
    else
      delete_menu(st);
  });
}

}  // namespace mox
