#include "worksheet/moxtab2.h"

#include <algorithm>
#include <string>

#include "console/error.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "display/scrlines.h"
#include "formula/formula.h"
#include "formula/recalc.h"
#include "shared/files.h"
#include "store/celcoord.h"
#include "store/cellstore.h"
#include "worksheet/commands.h"
#include "worksheet/mainloop.h"
#include "worksheet/view.h"
#include "worksheet/worksheet_io.h"

namespace mox {

namespace {

using loop::Next;

constexpr int16_t loading_msg = 13;
constexpr int16_t no_moxtab3_msg = 22;
constexpr int16_t no_moxtab4_msg = 23;
constexpr int16_t quit_question_msg = 7;
constexpr int16_t quit_answer_col = 13;

// Clears the worksheet and the screen and draws the empty window: the first
// start, and the start again after Zap.
void clear_worksheet(State& st) {
  ZAP(st);
  SCRLINES(st);
  st.clear_full = 0;
  st.recolour_only = 0;
  CLRSCRN(st);
  st.border_drawn = 0;
  draw_window(st);
}

void recreate_index_if_cut(State& st) {
  if (st.index_cols != 1 || st.index_rows != 1) return;
  create_index(st, st.max_cols, st.max_rows);
}

// Reads the cursor cell and stores it back unchanged, which brings the cell
// store's own fields up to date after a hand-over; the worksheet counts as
// changed only if it was before.
void settle_cell_store(State& st) {
  const int16_t changed = st.sheet_changed;
  RETRIEVE(st, st.cursor_col, st.cursor_row);
  UPDATE(st, st.cursor_col, st.cursor_row);
  st.sheet_changed = changed;
}

// Formula cells holding the error value (after a Load) are evaluated again
// with freshly translated code. Recomputing changes nothing the user did,
// so the worksheet counts as changed only if it was before.
void recompute_error_cells(State& st) {
  if (st.recompute_errors != 1) return;
  const int16_t changed = st.sheet_changed;
  for (int row = 1; row <= st.last_row; ++row) {
    for (int16_t col = 1; col <= st.last_col; ++col) {
      if (index_entry(st, col, row) < 0) continue;
      RETRIEVE(st, col, row);
      if (!st.cell_value.is_error_marker()) continue;
      const int16_t type = st.cell_type;
      st.cell_code.clear();
      Decimal value = st.cell_value;
      // A replicated formula is translated once (translate_at), and the
      // translation is handed to recalculation as a Load hands it over.
      translate_at(st, col, static_cast<int16_t>(row), st.cell_text, st.cell_code);
      FORMULA(st, st.cell_text, st.cell_code, value);
      st.cell_type = type;
      st.cell_value =
          st.formula_error == 1 || st.value_error == 1 ? Decimal::error_marker() : value;
      st.formula_error = 0;
      st.value_error = 0;
      UPDATE(st, col, row);
      if (st.store_failed != 1 && type == celltype::formula)
        keep_compiled(st, col, static_cast<int16_t>(row), st.cell_code);
    }
  }
  st.recompute_errors = 0;
  st.sheet_changed = changed;
}

// What every start does after the first start or a return: the index, the
// store's working state, the error cells.
void resume_worksheet(State& st) {
  recreate_index_if_cut(st);
  st.mem_show_count = 0;
  settle_cell_store(st);
  recompute_error_cells(st);
}

// After a trapped error the cursor goes back to A1.
void recover(State& st) {
  if (st.err_code == 0) return;
  st.cursor_col = 1;
  st.cursor_row = 1;
  st.err_code = 0;
  st.err_line = Decimal4{};
}

// Waits at the prompt for one key without using the CPU. Esc stays the
// Escape key (it is no cancel code here), and a pending message stays
// pending: the status lines are showing the cursor cell.
void wait_for_key(State& st) {
  const int16_t msg = st.msg_no;
  std::string text = std::move(st.msg_text);
  st.msg_no = 0;
  st.msg_text.clear();
  st.double_escape = 1;
  GETKEY(st);
  st.double_escape = 0;
  st.msg_no = msg;
  st.msg_text = std::move(text);
}

// The prompt. `after_display` tells that the window and the status
// lines were just brought up to date.
Next prompt(State& st, bool after_display) {
  st.key_code = 0;
  st.key_waiting = 0;
  show_address(st, st.cursor_col, st.cursor_row);
  st.out_line = st.entry_line;
  st.out_col = command_col(st);
  if (st.entry_dirty == 1) {
    ERASEOL(st);
    st.entry_dirty = 0;
  }
  POSCURSR(st, st.entry_line, command_col(st));
  CURSON(st);
  // A screen cut to fit the terminal is told once, over the status lines,
  // until the next key.
  if (!st.screen_note.empty()) {
    const std::string note = std::move(st.screen_note);
    st.screen_note.clear();
    SHOWMSG(st, note);
    POSCURSR(st, st.entry_line, command_col(st));
  }
  for (;;) {
    if (!after_display && st.redraw_pending != 0) return Next::movement;
    wait_for_key(st);
    if (loop::is_movement_key(st, st.key_code)) return Next::movement;
    if (st.key_code == keys::enter && st.smart_cursor == 2 && st.last_direction != 0) {
      st.key_code = st.last_direction;
      return Next::movement;
    }
    if (st.key_code == keys::ins || st.key_code == keys::del) continue;
    return Next::command;
  }
}

void recalculate_on_request(State& st) {
  print_entry_at(st, command_col(st), "!");
  RECALC(st);
  print_entry_at(st, command_col(st), " ");
}

void run_debug(State& st) {
  if (st.debug_on != 1) return;
  if (pc::run_outside(st.pc->terminal, {"DEBUG"}, false) < 0) raise_error(err::not_found);
}

void delete_cursor_row(State& st) {
  print_entry_at(st, command_col(st), "^Y");
  st.delete_at = st.cursor_row;
  int16_t this_row = 1;
  DELETE(st, this_row);
}

// Ctrl-N: the row insertion at the cursor row without its prompts. The
// Insert command knows this call by `key_code` Ctrl-N and `insert_at` set.
// When there is no room it leaves its message (90) pending; it is shown
// here and the loop goes straight back to the prompt, so the status lines
// of the cursor cell do not cover it before the next key. Returns false in
// that case.
bool insert_cursor_row(State& st) {
  print_entry_at(st, command_col(st), "^N");
  st.insert_at = st.cursor_row;
  st.key_code = keys::ctrl_n;
  cmd_insert(st);
  if (st.msg_no == 0 || st.err_code != 0) return true;
  SHOWMSG(st, st.msg_no);
  return false;
}

// The keys that are not movement keys. Returns false for the keys that
// go straight back to the prompt.
bool dispatch_command(State& st) {
  const int16_t k = st.key_code;
  if (k == '=' || k == keys::ctrl_q) {
    loop::go_to(st);
  } else if (k == '!') {
    recalculate_on_request(st);
  } else if (k == keys::alt_z) {
    run_debug(st);
  } else if (k == '"' || k == '\'' || k == '`') {
    cell_entry(st);
    st.entry_dirty = 1;
  } else if (k == '/' || k == keys::ctrl_k) {
    command_menu(st);
    st.entry_dirty = 1;
  } else if (k == keys::ctrl_y) {
    delete_cursor_row(st);
  } else if (k == keys::ctrl_n) {
    return insert_cursor_row(st);
  } else if (k == keys::ctrl_g || k == keys::enter || k == keys::ctrl_v || k > 255 || k <= 0 ||
             k == keys::escape) {
    // Esc has nothing to cancel at the prompt; it starts no entry either.
    return false;
  } else {
    cell_entry(st);
    st.entry_dirty = 1;
  }
  return true;
}

// One step of the loop; returns the next. `after_display` is true exactly
// when the step before brought the window and the status lines up to date.
Next step(State& st, Next next, bool& after_display) {
  const bool fresh = after_display;
  after_display = false;
  switch (next) {
    case Next::pass:
      st.key_code = 0;
      if (st.err_code != 0) return Next::recover;
      st.key_waiting = 0;
      READKEY(st);
      return Next::movement;
    case Next::movement:
      return loop::dispatch_movement(st);
    case Next::display: {
      const Next n = loop::display_update(st);
      after_display = n == Next::prompt || n == Next::command;
      return n;
    }
    case Next::prompt:
      return prompt(st, fresh);
    case Next::command:
      if (!dispatch_command(st)) return Next::prompt;
      return Next::pass;
    case Next::recover:
      recover(st);
      return Next::pass;
  }
  return Next::pass;
}

// Runs the worksheet loop until a hand-over or Quit ends the program.
// `first` is the key to dispatch at once on the very first pass (0: none).
void run_loop(State& st, int16_t first) {
  Next next = first != 0 ? Next::movement : Next::pass;
  bool after_display = false;
  for (;;) {
    if (!trapped(st, [&] { next = step(st, next, after_display); })) next = Next::recover;
    if (st.main_started == 0) {
      // Zap: a new empty worksheet, then the rest of a start again. A key
      // typed while the window was redrawn is dispatched at once.
      st.key_code = 0;
      trapped(st, [&] {
        clear_worksheet(st);
        resume_worksheet(st);
      });
      recover(st);
      st.main_started = 1;
      next = st.key_code != 0 ? Next::movement : Next::pass;
      after_display = false;
    }
  }
}

const char* command_word(char letter) {
  switch (letter) {
    case 'A':
      return "Arrange";
    case 'L':
      return "Load";
    case 'S':
      return "Save";
    case 'C':
      return "Configure";
    case 'P':
      return "Print";
    default:
      return "";
  }
}

// The screen as the run leaves it: cleared, in the text mode of the
// worksheet's width, the cursor at the top left.
void final_screen(State& st) {
  pc::VideoMemory& video = st.pc->video;
  video.set_mode(st.screen_width == 40 ? 40 : 80, std::min(25, video.lines()));
  video.set_cursor(1, 1);
  if (st.pc->keys != nullptr && st.pc->key_waiting()) st.pc->read_key();
}

// The exit program named by the profile, found as NAME.EXE (or, on this
// system, as NAME itself). Returns only when it could not be started.
void run_exit_program(State& st) {
  const std::string exe = st.exit_program + ".EXE";
  std::string path;
  for (const std::string& name : {exe, st.exit_program}) {
    if (name.empty()) continue;
    bool found = false;
    trapped(st, [&] {
      found = file_exists(st.pc, name);
      if (found) path = host_path(st.pc, name);
    });
    if (found) break;
  }
  if (!path.empty()) {
    if (path.find('/') == std::string::npos) path = "./" + path;
    pc::run_outside(st.pc->terminal, {path}, true);
  }
  const std::string note = exe + " is not on the disk.";
  st.pc->video.write_string_direct(note, 1, 1, 0x07);
  st.pc->video.set_cursor(2, 1);
  st.exit_note = note;
}

}  // namespace

void hand_over(State& st, char letter) {
  if (*command_word(letter) == '\0') return;
  const bool to_moxtab3 = letter == 'C' || letter == 'P';
  const char* program = to_moxtab3 ? "MOXTAB3" : "MOXTAB4";
  show_command_path(st, {command_word(letter)});
  if (letter == 'L') draw_cell(st, st.cursor_col, st.cursor_row, false);
  SHOWMSG(st, loading_msg);
  st.key_code = static_cast<unsigned char>(letter);
  if (st.pc->programs != nullptr && st.pc->programs->exists(program))
    st.pc->programs->start(program);
  st.msg_no = to_moxtab3 ? no_moxtab3_msg : no_moxtab4_msg;
  GETKEY(st);
  st.key_code = 0;
}

void cmd_quit(State& st) {
  show_command_path(st, {"Quit"});
  if (st.sheet_changed == 1) {
    const int16_t answer = ask_key(st, entry_col(st, quit_answer_col), quit_question_msg);
    if (answer == 'S') {
      hand_over(st, 'S');
      return;
    }
    if (answer != 'Y') return;
  }
  st.clear_full = 0;
  st.recolour_only = 0;
  CLRSCRN(st);
  final_screen(st);
  if (!st.exit_program.empty()) run_exit_program(st);
  throw pc::HandOver{std::string()};
}

void MOXTAB2(State& st) {
  if (st.started_ok == 0) return;
  st.scratch_open = 1;
  install_cell_drawer(st);
  const bool first_start = st.main_started == 0;
  trapped(st, [&] {
    if (first_start) {
      pool_bounds(st);
      clear_worksheet(st);
    }
    resume_worksheet(st);
  });
  recover(st);
  int16_t first_key = 0;
  if (st.main_started == 0) {
    st.main_started = 1;
    first_key = st.key_code;
  }
  run_loop(st, first_key);
}

}  // namespace mox
