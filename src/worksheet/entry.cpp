// Cell entry: what the user types at the worksheet prompt becomes a text,
// number or formula cell at the cursor.
//
// A text entry is edited from entry-line column 8 behind a quotation mark;
// a number or formula entry from column 7, its first character being the
// key that started it (both further right, after the prompt, behind the
// longer cell names of a large worksheet). When the editor ends, the entry
// is stored in the cursor cell with the cell's format kept, the cursor row
// is redrawn and the smart cursor moves on. A formula the parser refuses
// either becomes text (entry mode 2, and entries that begin with
// "KEYWORD(") or is edited again with the parser's message shown. Nothing
// in the worksheet changes until the store at the end: cancelling leaves
// the cell as it was.
//
// The lead characters "!", "/" and "=" typed as the first character of a
// number entry end the edit and act as at the prompt: "!" recalculates, "/"
// opens the command menu and "=" the go-to.
#include "worksheet/entry.h"

#include <algorithm>
#include <string>

#include "console/error.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "formula/formula.h"
#include "formula/recalc.h"
#include "shared/messages.h"
#include "shared/text.h"
#include "store/celcoord.h"
#include "store/cellstore.h"
#include "store/encode.h"
#include "store/range_answer.h"
#include "worksheet/commands.h"
#include "worksheet/mainloop.h"
#include "worksheet/view.h"
#include "worksheet/worksheet_io.h"

namespace mox {

namespace {

// Entry-line columns of the two kinds of field: 8 and 7, or further right
// behind a longer cell name.
int16_t text_field_col(const State& st) {
  return static_cast<int16_t>(command_col(st) + 1);
}
int16_t number_field_col(const State& st) {
  return command_col(st);
}

// The width of a text field (behind the quotation mark at column 7) and of
// a number or formula field: both end at column 80, or at the last column
// of a narrower screen.
int text_width(const State& st) {
  return std::max(1, (st.screen_width < 80 ? st.screen_width - 7 : 73) - entry_shift(st));
}
int number_width(const State& st) {
  return text_width(st) + 1;
}

// `text` blank-padded (or cut) to `width` characters.
std::string field_of(const std::string& text, int width) {
  std::string f = text.substr(0, static_cast<size_t>(width));
  f.resize(static_cast<size_t>(width), ' ');
  return f;
}

bool is_arrow(int16_t k) {
  return k == keys::up || k == keys::down || k == keys::left || k == keys::right;
}

// Runs the line editor on `input_buf` at `col` of the entry line from
// position `pos`, control characters being text. A text field takes Esc as
// a cancel only twice in a row; a number field ends on a lead character.
// The arrow keys end the edit while the smart cursor is on; that switch is
// cleared again afterwards (it stays set unless it acted).
void edit_field(State& st, int16_t col, bool text, int16_t pos) {
  EDITLINE(st, st.entry_line, col,
           {.start_pos = pos,
            .double_escape = text,
            .control_chars = true,
            .lead_char_ends = !text,
            .arrows_end_entry = st.smart_cursor > 0});
  st.arrows_end_entry = 0;
}

// Moves the cell cursor by the worksheet loop's movement rules for the
// arrow `key`; the window follows at the loop's next display update.
void move_by(State& st, int16_t key) {
  if (!is_arrow(key)) return;
  st.key_code = key;
  loop::dispatch_movement(st);
  st.key_code = 0;
}

// After a stored entry: an arrow that ended it moves the cursor (smart
// cursor 1 or 2); otherwise, with smart cursor 2, the cursor moves on in
// the last direction.
void smart_move(State& st, int16_t ending) {
  if (st.smart_cursor > 0 && is_arrow(ending))
    move_by(st, ending);
  else if (st.smart_cursor == 2)
    move_by(st, st.last_direction);
}

// The "!" key: "!" echoed at entry-line column 7 while the whole worksheet
// is recalculated, then blanked again.
void recalc_with_echo(State& st) {
  print_entry_at(st, command_col(st), "!");
  RECALC(st);
  print_entry_at(st, command_col(st), " ");
}

// The lead characters "!" and "=" (and "/" of a text entry) act as at the
// prompt: recalculation, go-to, the command menu.
void act_as_at_prompt(State& st, int16_t key) {
  if (key == '!')
    recalc_with_echo(st);
  else if (key == '/')
    command_menu(st);
  else
    loop::go_to(st);
}

// Stores `text` (trailing blanks removed) as a text cell at the cursor and
// moves on. A full cell store drops the entry.
void store_text(State& st, const std::string& text, int16_t ending) {
  if (st.free_slots <= 0) {
    st.memory_full = 1;
    return;
  }
  RETRIEVE(st, st.cursor_col, st.cursor_row);
  // Formulas that refer to this cell compute something else once it holds
  // text instead of a number or nothing (a text cell is a value error to
  // them, skipped by SUM); a text replacing a text changes no value.
  const bool had_value = st.cell_type != st.type_text;
  st.cell_type = st.type_text;
  st.cell_text = without_trailing_blanks(text);
  st.cell_xref.clear();
  st.cell_code.clear();
  UPDATE(st, st.cursor_col, st.cursor_row);
  if (st.err_code != 0) return;
  if (had_value) recalc_if_auto(st);
  redraw_cursor_row(st);
  smart_move(st, ending);
}

// Text entry from its editing step on: `input_buf` holds the field and the
// quotation mark stands at column 7. `msg` is the message shown while
// editing (0 none, 1 clears the status lines).
void edit_text(State& st, int16_t msg) {
  for (;;) {
    st.msg_no = msg;
    edit_field(st, text_field_col(st), true, 1);
    const int16_t k = st.key_code;
    if (st.err_code != 0 || k == keys::cancel || k == keys::backspace) return;
    if (k == '"') continue;
    if (k == '!' || k == '/' || k == '=') {
      act_as_at_prompt(st, k);
      return;
    }
    store_text(st, st.input_buf, k);
    return;
  }
}

bool starts_number(const std::string& entry) {
  size_t at = entry.find_first_not_of(' ');
  if (at == std::string::npos) return false;
  char c = entry[at];
  return c == '+' || c == '-' || c == '(' || (c >= '0' && c <= '9');
}

bool starts_keyword(const std::string& upper_entry) {
  size_t at = upper_entry.find_first_not_of(' ');
  return at != std::string::npos && upper_entry.compare(at, 8, "KEYWORD(") == 0;
}

// Number or formula entry from its editing step on: `input_buf` holds the
// field, already shown from column 7; the first edit starts at `start_pos`,
// an edit again at the field's start.
void edit_number(State& st, int16_t start_pos) {
  for (int16_t pos = start_pos;; pos = 1) {
    edit_field(st, number_field_col(st), false, pos);
    const int16_t k = st.key_code;
    if (st.err_code != 0 || k == keys::cancel || k == keys::backspace) return;
    const std::string entry = without_trailing_blanks(st.input_buf);
    if (entry.empty()) return;
    if (k == '!' || k == '=') {
      act_as_at_prompt(st, k);
      return;
    }
    if (k == '"') {
      st.input_buf.erase(0, 1);
      edit_text(st, 0);
      return;
    }
    if (k == '/') {
      st.out_line = st.entry_line;
      st.out_col = number_field_col(st) + 1;
      ERASEOL(st);
      command_menu(st);
      return;
    }
    CURSOFF(st);
    if (st.entry_mode == 1 && !starts_number(entry)) {
      store_text(st, entry, k);
      return;
    }
    if (st.free_slots <= 0) {
      st.memory_full = 1;
      return;
    }
    st.work_text = ascii_upper(entry);
    const bool keyword = starts_keyword(st.work_text);
    // The cursor cell's decimals round the value.
    RETRIEVE(st, st.cursor_col, st.cursor_row);
    ENCODE(st);
    const int16_t outside = st.value_error;
    const std::string encoded = st.work_text;
    // The code is built apart from the current cell: evaluating may read
    // other cells into the current-cell fields.
    std::string code;
    Decimal value;
    FORMULA(st, encoded, code, value);
    if (st.formula_error == 1) {
      if (keyword || st.entry_mode == 2) {
        st.formula_error = 0;
        st.msg_no = 0;
        store_text(st, entry, k);
        return;
      }
      // Edited again where it was typed, with the parser's message shown.
      st.input_buf = field_of(entry, number_width(st));
      print_entry_at(st, number_field_col(st), st.input_buf);
      continue;
    }
    const int16_t type = st.is_constant == 1 ? st.type_number : st.type_formula;
    if (st.value_error == 1 || outside == 1) value = Decimal::error_marker();
    st.value_error = 0;
    // Fetched again for its format, which the entry keeps.
    RETRIEVE(st, st.cursor_col, st.cursor_row);
    st.cell_type = type;
    st.cell_value = value;
    st.cell_text = encoded;
    st.work_text = encoded;
    st.cell_code = code;
    st.cell_xref.clear();
    UPDATE(st, st.cursor_col, st.cursor_row);
    if (st.err_code != 0) return;
    recalc_if_auto(st);
    redraw_cursor_row(st);
    smart_move(st, k);
    return;
  }
}

bool cursor_cell_protected(State& st) {
  RETRIEVE(st, st.cursor_col, st.cursor_row);
  return st.cell_protected == 1;
}

void start_text_entry(State& st) {
  st.input_buf = std::string(static_cast<size_t>(text_width(st)), ' ');
  print_entry_at(st, number_field_col(st), "\"");
  print_entry_at(st, text_field_col(st), st.input_buf);
  edit_text(st, 0);
}

void start_number_entry(State& st, int16_t first) {
  st.input_buf = std::string(static_cast<size_t>(number_width(st)), ' ');
  st.input_buf[0] = static_cast<char>(first);
  print_entry_at(st, number_field_col(st), st.input_buf);
  st.msg_no = 0;
  edit_number(st, 2);
}

// Edit: the named cell's entry in the editor; the result goes to the
// cursor cell.
void edit_command(State& st) {
  show_command_path(st, {"Edit"});
  if (cursor_cell_protected(st)) {
    beep(st);
    return;
  }
  st.msg_no = msgs::edit_which_cell;
  CELRANGE(st, st.out_col, "");
  if (st.err_code != 0 || st.key_code == keys::cancel || st.key_code == keys::backspace) return;
  const RangeAnswer a = decode_range_answer(st.range_spec, st.all_range);
  if (!a.found) return;
  RETRIEVE(st, a.c1, a.r1);
  if (st.cell_type == celltype::empty) return;
  if (st.cell_type == st.type_text && st.entry_mode == 0) {
    st.input_buf = field_of(st.cell_text, text_width(st));
    print_entry_at(st, number_field_col(st), "\"");
    print_entry_at(st, text_field_col(st), st.input_buf);
    edit_text(st, 1);
    return;
  }
  st.work_text = st.cell_text;
  DECODE(st);
  if (st.err_code != 0) return;
  st.input_buf = field_of(st.work_text, number_width(st));
  print_entry_at(st, number_field_col(st), st.input_buf);
  st.msg_no = msgs::clear_lines;
  edit_number(st, 1);
}

}  // namespace

void recalc_if_auto(State& st) {
  if (st.manual_recalc == 0) RECALC(st);
}

void redraw_cursor_row(State& st) {
  draw_row(st, st.cursor_row);
  draw_cell(st, st.cursor_col, st.cursor_row, true);
}

void cell_entry(State& st) {
  const int16_t first = st.key_code;
  trapped(st, [&] {
    if (cursor_cell_protected(st)) {
      beep(st);
      return;
    }
    st.entry_dirty = 1;
    if (first == '"' || first == '\'' || first == '`')
      start_text_entry(st);
    else if (first > 0 && first <= 255)
      start_number_entry(st, first);
  });
  st.key_code = 0;
}

void cmd_edit(State& st) {
  trapped(st, [&] { edit_command(st); });
  st.key_code = 0;
}

}  // namespace mox
