/*
 * Prints and erases parts of the entry line and reads keys there, with positions passed between
 * calls in the state. add_to_path relies on out_col still standing where the path ended.
 */
#include "worksheet/worksheet_io.h"

#include "console/keyboard.h"
#include "console/screen.h"
#include "store/celcoord.h"
#include "worksheet/view.h"

namespace mox {

void show_cursor_prompt(State& st) {
  std::string name;
  CELCOORD(st, st.cursor_col, st.cursor_row, name);
  // Padding only lengthens: B7 gains three blanks, while AB123 and longer names stay whole.
  if (name.size() < 5) name.resize(5, ' ');
  print_entry_at(st, 1, name);
  print_entry_at(st, prompt_col(st), ">");
}

void show_command_path(State& st, const std::vector<std::string>& words) {
  std::string path = "/";
  for (const std::string& w : words) path += w + ",";
  print_entry_at(st, command_col(st), path);
  ERASEOL(st);
  st.edit_col = st.out_col;
}

void add_to_path(State& st, std::string_view word) {
  std::string text(word);
  text += ',';
  print_entry_at(st, st.out_col, text);
  ERASEOL(st);
  st.edit_col = st.out_col;
}

void erase_entry_line(State& st) {
  st.out_line = st.entry_line;
  st.out_col = command_col(st);
  ERASEOL(st);
}

void set_entry_dirty(State& st) {
  st.entry_dirty = 1;
}

int16_t ask_key(State& st, int16_t col, int16_t msg) {
  POSCURSR(st, st.entry_line, col);
  st.msg_no = msg;
  GETKEYUP(st);
  return st.key_code;
}

void redraw_if_pending(State& st) {
  if (st.redraw_pending == 0) return;
  draw_window(st);
  // A mark still set here means the drawing was cut short, so the highlight waits for the redraw
  // that completes it.
  if (st.redraw_pending == 0) draw_cell(st, st.cursor_col, st.cursor_row, true);
}

}  // namespace mox
