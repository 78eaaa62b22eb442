#include "worksheet/moxtab2.h"

#include <string>

#include "console/error.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "display/scrlines.h"
#include "store/celcoord.h"
#include "store/cellstore.h"

namespace mox {

namespace {

// Column of the entry line where the prompt character stands, and where
// typing and command words start.
constexpr int16_t prompt_col = 6;
constexpr int16_t command_col = 7;

void print_entry(State& st, int16_t col, const std::string& text) {
  st.out_line = st.entry_line;
  st.out_col = col;
  st.out_text = text;
  PRTENTRY(st);
}

// Prints `text` at the end of the command path and erases the rest of the
// entry line.
void print_path(State& st, const std::string& text) {
  print_entry(st, st.out_col, text);
  ERASEOL(st);
}

void erase_entry_line(State& st) {
  st.out_line = st.entry_line;
  st.out_col = command_col;
  ERASEOL(st);
}

// First start since the start-up program (or after Zap): an empty
// worksheet in fresh memory, the screen cleared into its areas, and the
// column border due.
void first_start(State& st) {
  pool_bounds(st);
  ZAP(st);
  SCRLINES(st);
  st.clear_full = 0;
  st.recolour_only = 0;
  CLRSCRN(st);
  st.border_drawn = 0;
}

void recreate_index_if_cut(State& st) {
  if (st.index_cols != 1 || st.index_rows != 1) return;
  st.index_cols = st.max_cols;
  st.index_rows = st.max_rows;
  st.cell_index.assign(static_cast<size_t>(st.index_cols) * st.index_rows, 0);
}

// Reads the cursor cell and stores it back unchanged, which brings the cell
// store's own fields up to date after a hand-over; the worksheet counts as
// changed only if it was before.
void settle_cell_store(State& st) {
  int16_t changed = st.sheet_changed;
  RETRIEVE(st, st.cursor_col, st.cursor_row);
  UPDATE(st, st.cursor_col, st.cursor_row);
  st.sheet_changed = changed;
}

// Hands the command `letter` over to `program`, or reports with message
// `missing_msg` that the program is not there and stays.
void hand_over(State& st, const char* word, char letter, const char* program, int16_t missing_msg) {
  print_path(st, std::string(word) + ",");
  st.msg_no = 13;
  SHOWMSG(st);
  st.key_code = static_cast<unsigned char>(letter);
  if (st.pc->programs->exists(program)) st.pc->programs->start(program);
  st.msg_no = missing_msg;
  GETKEY(st);
  st.key_code = 0;
}

// Leaves the screen to the shell: cleared, cursor at the top left.
void quit(State& st) {
  pc::VideoMemory& video = st.pc->video;
  video.set_mode(st.screen_width == 40 ? 40 : 80, 25);
  video.set_cursor(1, 1);
  if (st.pc->keys != nullptr && st.pc->key_waiting()) st.pc->read_key();
}

// Returns true when the user confirmed Quit.
bool confirm_quit(State& st) {
  print_path(st, "Quit,");
  st.msg_no = 7;
  GETKEYUP(st);
  return st.key_code == 'Y';
}

// The command menu after "/". Returns true when the run is to end.
bool command_menu(State& st) {
  print_entry(st, command_col, "/");
  ERASEOL(st);
  for (;;) {
    st.out_line = st.entry_line;
    st.out_col = command_col + 1;
    POSCURSR(st);
    st.msg_no = 3;
    GETKEYUP(st);
    if (st.key_code == st.k_cancel || st.key_code == st.k_backspace) return false;
    switch (st.key_code) {
      case 'A':
        hand_over(st, "Arrange", 'A', "MOXTAB4", 23);
        return false;
      case 'L':
        hand_over(st, "Load", 'L', "MOXTAB4", 23);
        return false;
      case 'S':
        hand_over(st, "Save", 'S', "MOXTAB4", 23);
        return false;
      case 'C':
        hand_over(st, "Configure", 'C', "MOXTAB3", 22);
        return false;
      case 'P':
        hand_over(st, "Print", 'P', "MOXTAB3", 22);
        return false;
      case 'Q':
        return confirm_quit(st);
      default:
        beep(st);
        break;
    }
  }
}

// Waits at the prompt for one key and acts on it. Returns true when the
// run is to end.
bool prompt_pass(State& st) {
  st.key_code = 0;
  show_address(st, st.cursor_col, st.cursor_row);
  print_entry(st, prompt_col, ">");
  if (st.entry_dirty == 1) {
    ERASEOL(st);
    st.entry_dirty = 0;
  }
  st.out_col = command_col;
  POSCURSR(st);
  CURSON(st);
  GETKEY(st);
  bool ends = st.key_code == '/' && command_menu(st);
  erase_entry_line(st);
  return ends;
}

// After a trapped error the cursor goes back to A1.
void recover(State& st) {
  if (st.err_code == 0) return;
  st.cursor_col = 1;
  st.cursor_row = 1;
  st.err_code = 0;
  st.err_line = Decimal4{};
}

}  // namespace

void MOXTAB2(State& st) {
  if (st.started_ok == 0) return;
  st.scratch_open = 1;
  trapped(st, [&] {
    if (st.main_started == 0) first_start(st);
    recreate_index_if_cut(st);
    st.mem_show_count = 0;
    settle_cell_store(st);
  });
  recover(st);
  st.main_started = 1;
  bool ends = false;
  while (!ends) {
    trapped(st, [&] { ends = prompt_pass(st); });
    recover(st);
  }
  quit(st);
}

}  // namespace mox
