// The command menu and its short commands: Blank, Global, Title and Zap.
//
// The menu is one key: "/" stands at entry-line column 7, message 3 lists
// the commands, and the first letter of a command runs it. Keys that name
// no command are ignored and the menu waits on; Backspace, Ctrl-C (or Esc)
// and Enter leave it. Each command prints its word after the "/" and asks
// its question from the column just after it; Ctrl-C or Backspace there
// returns to the worksheet with nothing changed.
#include <string>
#include <string_view>

#include "console/error.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "shared/messages.h"
#include "store/celcoord.h"
#include "store/cellstore.h"
#include "store/encode.h"
#include "store/range_answer.h"
#include "worksheet/commands.h"
#include "worksheet/entry.h"
#include "worksheet/view.h"
#include "worksheet/worksheet_io.h"

namespace mox {

namespace {

// The command word stands right after the "/" of the menu.
int16_t word_col(const State& st) {
  return static_cast<int16_t>(command_col(st) + 1);
}

// Shows the command path "/" `word` "," and reads one key, folded to upper
// case, with message `msg` shown and the cursor just after the path.
int16_t ask_after_word(State& st, const char* word, int16_t msg) {
  show_command_path(st, {word});
  return ask_key(st, st.out_col, msg);
}

// Prints the word of the option chosen after the command word.
void show_choice(State& st, std::string_view word) {
  print_entry_at(st, st.out_col, word);
  ERASEOL(st);
}

void redraw_window_now(State& st) {
  st.border_drawn = 0;
  st.redraw_pending = 1;
  redraw_if_pending(st);
}

void blank_command(State& st) {
  show_command_path(st, {"Blank"});
  st.msg_no = msgs::blank_which_range;
  CELRANGE(st, st.out_col, "", true);
  if (st.err_code != 0 || leaves_question(st.key_code)) return;
  const RangeAnswer a = decode_range_answer(st.range_spec, st.all_range);
  if (!a.found) return;
  const bool values_only = a.values;
  const int16_t col1 = a.c1;
  const int16_t row1 = a.r1;
  const int16_t col2 = a.c2;
  const int16_t row2 = a.r2;
  bool stopped = false;
  for (int row = row1; row <= row2 && !stopped; ++row) {
    for (int16_t col = col1; col <= col2; ++col) {
      RETRIEVE(st, col, row);
      if (st.cell_type == celltype::empty) continue;
      if (read_cancel_key(st)) {
        stopped = true;
        break;
      }
      if (st.cell_protected == 1) continue;
      if (values_only && st.cell_type != st.type_number) continue;
      st.cell_type = celltype::empty;
      st.cell_text.clear();
      st.cell_xref.clear();
      st.cell_code.clear();
      UPDATE(st, col, row);
      // The store counts a cell left empty as no record at all, not as a
      // change; erasing one is a change a Save would write.
      st.sheet_changed = 1;
      if (st.err_code != 0) return;
      show_address(st, col, row);
      draw_row(st, row);
      if (st.err_code != 0) return;
    }
  }
  st.key_code = 0;
  recalc_if_auto(st);
  redraw_cursor_row(st);
}

void global_command(State& st) {
  int16_t k = ask_after_word(st, "Global", msgs::global_menu);
  for (;;) {
    if (leaves_question(k)) return;
    switch (k) {
      case 'B':
        set_sheet_setting(st, st.border_on, st.border_on == 1 ? 0 : 1);
        redraw_window_now(st);
        return;
      case 'A':
        set_sheet_setting(st, st.manual_recalc, 0);
        show_choice(st, "Auto");
        return;
      case 'M':
        set_sheet_setting(st, st.manual_recalc, 1);
        show_choice(st, "Manual");
        return;
      case 'R':
        set_sheet_setting(st, st.calc_by_rows, 1);
        show_choice(st, "Row/Col");
        return;
      case 'C':
        set_sheet_setting(st, st.calc_by_rows, 0);
        show_choice(st, "Col/Row");
        return;
      case 'F':
        set_sheet_setting(st, st.global_formulas, st.global_formulas == 1 ? 0 : 1);
        st.redraw_pending = 1;
        show_choice(st, "Formula");
        return;
      case 'Z':
        set_sheet_setting(st, st.glob_zero_blank, st.glob_zero_blank != 0 ? 0 : 2);
        st.redraw_pending = 1;
        show_choice(st, "Zero-Blank");
        return;
      case 'S':
        st.smart_cursor = st.smart_cursor == 2 ? 1 : 2;
        show_choice(st, "Smart Cursor");
        return;
      default:
        k = ask_key(st, st.out_col, 0);
        break;
    }
  }
}

// Freezes the rows above the highlighted cell (from the window's top) as
// title rows; the highlighted row becomes the first scrolling row.
void freeze_rows(State& st) {
  if (st.lit_row == 1) return;
  const int16_t frozen = static_cast<int16_t>(st.lit_row - st.top_row);
  // A highlighted cell outside the scrolling rows cannot start them.
  if (frozen < 0 || frozen >= st.window_rows) return;
  st.title_row1 = st.top_row;
  st.top_row = st.lit_row;
  st.first_free_row = st.top_row;
  st.title_rows = frozen;
  st.window_rows = static_cast<int16_t>(st.window_rows - frozen);
}

// Freezes the columns left of the highlighted cell as title columns.
void freeze_columns(State& st) {
  if (st.lit_col == 1) return;
  if (st.lit_col < st.left_col) return;
  st.title_col1 = st.left_col;
  st.left_col = st.lit_col;
  st.first_free_col = st.left_col;
  st.title_cols = static_cast<int16_t>(st.left_col - st.title_col1);
}

void title_command(State& st) {
  int16_t k = ask_after_word(st, "Title", msgs::title_question);
  while (k != 'H' && k != 'V' && k != 'B' && k != 'N') {
    if (leaves_question(k)) return;
    k = ask_key(st, st.out_col, 0);
  }
  // The titles are part of the worksheet file: a change marks it changed.
  const int16_t rows_before = st.title_row1, cols_before = st.title_col1;
  const int16_t free_row_before = st.first_free_row, free_col_before = st.first_free_col;
  st.input_buf.assign(1, 'B');
  CLRTITLE(st);
  if (st.err_code != 0) return;
  switch (k) {
    case 'N':
      show_choice(st, "None");
      break;
    case 'H':
      show_choice(st, "Horizontal");
      freeze_rows(st);
      break;
    case 'V':
      show_choice(st, "Vertical");
      freeze_columns(st);
      break;
    default:
      show_choice(st, "Both");
      freeze_rows(st);
      freeze_columns(st);
      break;
  }
  if (st.title_row1 != rows_before || st.title_col1 != cols_before ||
      st.first_free_row != free_row_before || st.first_free_col != free_col_before)
    st.sheet_changed = 1;
  redraw_window_now(st);
}

// With "Y" the worksheet program starts afresh when the command returns to
// its loop (it finds `main_started` 0): the worksheet and the screen are
// cleared and redrawn; the memory of the cell store and the message file
// stay as they are.
void zap_command(State& st) {
  if (ask_after_word(st, "Zap", msgs::zap_question) != 'Y') return;
  SHOWMSG(st, msgs::erasing);
  st.main_started = 0;
}

// Runs the command of menu key `k`. Returns false when `k` names none.
bool run_command(State& st, int16_t k) {
  switch (k) {
    case 'A':
    case 'L':
    case 'S':
    case 'C':
    case 'P':
      hand_over(st, static_cast<char>(k));
      return true;
    case keys::ctrl_s:
      hand_over(st, 'S');
      return true;
    case 'Q':
    case keys::ctrl_q:
      cmd_quit(st);
      return true;
    case 'B':
      cmd_blank(st);
      return true;
    case 'D': {
      int16_t what = 0;
      DELETE(st, what);
      return true;
    }
    case 'E':
      cmd_edit(st);
      return true;
    case 'F':
      cmd_format(st);
      return true;
    case 'G':
      cmd_global(st);
      return true;
    case 'I':
      cmd_insert(st);
      return true;
    case 'R':
      REPLIC(st);
      return true;
    case 'T':
      cmd_title(st);
      return true;
    case 'X':
      cmd_xternal(st);
      return true;
    case 'Z':
      cmd_zap(st);
      return true;
    default:
      return false;
  }
}

}  // namespace

void command_menu(State& st) {
  trapped(st, [&] {
    print_entry_at(st, command_col(st), "/");
    ERASEOL(st);
    for (;;) {
      const int16_t k = ask_key(st, word_col(st), msgs::command_menu);
      if (st.err_code != 0 || k == keys::backspace || k == keys::cancel || k == keys::enter) return;
      if (run_command(st, k)) return;
    }
  });
}

void cmd_blank(State& st) {
  trapped(st, [&] { blank_command(st); });
  st.key_code = 0;
}

void cmd_global(State& st) {
  trapped(st, [&] { global_command(st); });
  st.key_code = 0;
}

void cmd_title(State& st) {
  trapped(st, [&] { title_command(st); });
  st.key_code = 0;
}

void cmd_zap(State& st) {
  trapped(st, [&] { zap_command(st); });
  st.key_code = 0;
}

}  // namespace mox
