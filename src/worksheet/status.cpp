// The two status lines: what the cursor cell holds, and the prompt.
#include <algorithm>
#include <string>
#include <string_view>

#include "console/keyboard.h"
#include "console/screen.h"
#include "shared/messages.h"
#include "shared/text.h"
#include "store/celcoord.h"
#include "store/cellstore.h"
#include "store/encode.h"
#include "worksheet/mainloop.h"
#include "worksheet/worksheet_io.h"

namespace mox::loop {

namespace {

// The description starts at this column of the first status line; after
// the memory-full message it starts at `after_memory_full`.
constexpr int16_t description_col = 6;
constexpr int16_t after_memory_full = 20;
// Blanks in front of the rest of a long text on the second line.
constexpr size_t continuation_indent = 5;

// Characters 24 to 27 of code page 437: arrows up, down, right and left.
constexpr char arrow_up = 24;
constexpr char arrow_down = 25;
constexpr char arrow_right = 26;
constexpr char arrow_left = 27;

// Prints at `out_col` of `out_line` in `attr`, never past the last column.
void print_cut(State& st, std::string_view text, int16_t attr) {
  const int room = st.screen_width - st.out_col + 1;
  if (room <= 0 || text.empty()) return;
  st.out_text = std::string(text.substr(0, static_cast<size_t>(room)));
  st.out_attr = attr;
  PRTATTR(st);
}

std::string external_description(State& st) {
  const std::string& x = st.cell_xref;
  if (!x.empty() && x[0] == 'F') {
    return "(External) MOX-DEX," + trimmed_columns(x, 2, 15) + "," + trimmed_columns(x, 16, 27) +
           "," + trimmed_columns(x, 28, 52) + "," + trimmed_columns(x, 53, 55) + "," +
           trimmed_columns(x, 56, 67);
  }
  // The cell's name runs from byte 16 to the end: names of five and six
  // characters (AB123, IU9999) are as much part of it as B7.
  const std::string saved = st.work_text;
  st.work_text = trimmed_columns(x, 16, x.size());
  DECODE(st);
  std::string cell = st.work_text;
  st.work_text = saved;
  return "(External) MOX-TAB," + trimmed_columns(x, 2, 15) + "," + cell;
}

char arrow_for(int16_t direction) {
  switch (direction) {
    case keys::up:
      return arrow_up;
    case keys::down:
      return arrow_down;
    case keys::right:
      return arrow_right;
    case keys::left:
      return arrow_left;
    default:
      return 0;
  }
}

}  // namespace

Next status_display(State& st) {
  RETRIEVE(st, st.cursor_col, st.cursor_row);
  if (st.err_code != 0) return Next::recover;
  POSCURSR(st, st.status_line, description_col);
  if (st.memory_full == 1) {
    SHOWMSG(st, msgs::memory_full);
    st.out_line = st.status_line;
    st.out_col = after_memory_full;
  }
  if (st.cell_protected == 1) {
    print_cut(st, "(PROTECTED)", st.cursor_color);
    print_cut(st, " ", st.message_color);
  }
  std::string second;
  bool has_second = false;
  if (st.cell_type == st.type_text) {
    const int room = std::max(0, st.screen_width - st.out_col - 8);
    print_cut(st, "(Text)  \"", st.message_color);
    print_cut(st, std::string_view(st.cell_text).substr(0, static_cast<size_t>(room)),
              st.message_color);
    if (st.cell_text.size() > static_cast<size_t>(room)) {
      second =
          std::string(continuation_indent, ' ') + st.cell_text.substr(static_cast<size_t>(room));
      has_second = true;
    }
  } else if (st.cell_type == st.type_formula || st.cell_type == st.type_number) {
    const std::string saved = st.work_text;
    st.work_text = st.cell_text;
    DECODE(st);
    std::string line =
        (st.cell_type == st.type_formula ? "(Formula)  " : "(Value)  ") + st.work_text;
    st.work_text = saved;
    if (st.err_code != 0) return Next::recover;
    const size_t room = static_cast<size_t>(std::max(0, st.screen_width - st.out_col + 1));
    print_cut(st, line, st.message_color);
    if (line.size() > room) {
      second = line.substr(room);
      has_second = true;
    }
  }
  st.out_line = st.status_line;
  st.out_attr = st.message_color;
  ERASEOL(st);
  if (movement_polled(st)) return Next::movement;

  if (st.cell_is_external == 1) {
    second = external_description(st);
    has_second = true;
  }
  st.out_line = static_cast<int16_t>(st.status_line + 1);
  if (has_second) {
    st.out_col = description_col;
    const size_t room = static_cast<size_t>(std::max(0, st.screen_width - 5));
    print_cut(st, std::string_view(second).substr(0, std::min(room, second.size())),
              st.message_color);
  } else {
    st.out_col = 1;
  }
  st.out_attr = st.message_color;
  ERASEOL(st);
  if (movement_polled(st)) return Next::movement;

  // The cursor cell's name stands before the prompt; the 6- and
  // 7-character names of 5-digit rows push the prompt to the right.
  show_cursor_prompt(st);
  if (st.entry_dirty == 1) ERASEOL(st);
  st.entry_dirty = 0;
  // The arrow, or a blank where an arrow of an earlier move may stand.
  const char arrow = st.smart_cursor == 2 ? arrow_for(st.last_direction) : 0;
  st.out_line = static_cast<int16_t>(st.status_line + 1);
  st.out_col = 1;
  print_cut(st, std::string(1, arrow != 0 ? arrow : ' '), st.message_color);
  return st.key_code != 0 ? Next::command : Next::prompt;
}

}  // namespace mox::loop
