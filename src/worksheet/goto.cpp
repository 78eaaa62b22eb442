// Go-to: "=" (or Ctrl-Q) and a second key that names where the cursor goes:
// a control key for the first or last cell or an edge of the window, or a
// cell address typed as letters and a row number.
#include <algorithm>
#include <string>

#include "console/keyboard.h"
#include "console/screen.h"
#include "worksheet/mainloop.h"
#include "worksheet/worksheet_io.h"

namespace mox::loop {

namespace {

constexpr int16_t goto_prompt_msg = 49;
// Entry-line columns of the second key's echo and of the row field.
int16_t echo_col(const State& st) {
  return static_cast<int16_t>(command_col(st) + 1);
}
int16_t row_col_one_letter(const State& st) {
  return static_cast<int16_t>(command_col(st) + 2);
}
int16_t row_col_two_letters(const State& st) {
  return static_cast<int16_t>(command_col(st) + 3);
}
// The row field holds 4 digits, or 5 when the worksheet has more rows.
int row_field_width(const State& st) {
  return st.memory_kb > 0 && st.max_rows > 9999 ? 5 : 4;
}

// Reads one key folded to upper case with the go-to message shown. Esc
// stays apart from Ctrl-C, which here means the last cell.
int16_t read_goto_key(State& st, int16_t col) {
  POSCURSR(st, st.entry_line, col);
  CURSON(st);
  st.double_escape = 1;
  st.msg_no = goto_prompt_msg;
  GETKEYUP(st);
  st.double_escape = 0;
  return st.key_code;
}

bool is_letter(int16_t k) {
  return k >= 'A' && k <= 'Z';
}

int16_t limit_col(const State& st, int col) {
  return static_cast<int16_t>(std::clamp(col, 1, std::max<int>(st.max_cols, 1)));
}

// Reads the row into a field that holds `first` already (blank when none);
// returns false when the user cancelled with Backspace or Ctrl-C.
bool read_row(State& st, int16_t col, char first) {
  st.input_buf = std::string(row_field_width(st), ' ');
  int16_t pos = 1;
  if (first != 0) {
    st.input_buf[0] = first;
    pos = 2;
  }
  KEYBOARD(st, st.entry_line, col, {.start_pos = pos, .digits_only = true});
  if (st.key_code == keys::backspace || st.key_code == keys::cancel || st.key_code == keys::escape)
    return false;
  // The number the field starts with (after blanks); anything else is 0.
  int row = 0;
  size_t i = st.input_buf.find_first_not_of(' ');
  for (; i < st.input_buf.size() && st.input_buf[i] >= '0' && st.input_buf[i] <= '9'; ++i)
    row = std::min(row * 10 + (st.input_buf[i] - '0'), 99999);
  st.cursor_row = static_cast<int16_t>(std::clamp(row, 1, std::max<int>(st.max_rows, 1)));
  return true;
}

// The cell-address form: the first letter is in `key_code`.
void go_to_address(State& st) {
  const int16_t first = st.key_code;
  int col = limit_col(st, first - 64);
  print_entry_at(st, echo_col(st), std::string(1, static_cast<char>(first)));
  for (;;) {
    const int16_t k = read_goto_key(st, row_col_one_letter(st));
    if (k == keys::ctrl_c || k == keys::backspace || k == keys::escape) return;
    if (is_letter(k)) {
      col = 26 * col + (k - 64);
      print_entry_at(st, row_col_one_letter(st), std::string(1, static_cast<char>(k)));
      if (!read_row(st, row_col_two_letters(st), 0)) return;
      st.cursor_col = limit_col(st, col);
      st.last_direction = 0;
      return;
    }
    if (k == keys::enter) {
      st.cursor_col = limit_col(st, col);
      st.cursor_row = 1;
      st.last_direction = 0;
      return;
    }
    if (k < ' ' || k > 255) {
      beep(st);
      continue;
    }
    print_entry_at(st, row_col_one_letter(st), std::string(1, static_cast<char>(k)));
    if (!read_row(st, row_col_one_letter(st), static_cast<char>(k))) return;
    st.cursor_col = limit_col(st, col);
    st.last_direction = 0;
    return;
  }
}

}  // namespace

void go_to(State& st) {
  print_entry_at(st, command_col(st), "=");
  ERASEOL(st);
  for (;;) {
    const int16_t k = read_goto_key(st, echo_col(st));
    auto echo = [&](const char* text) { print_entry_at(st, echo_col(st), text); };
    switch (k) {
      case keys::enter:
      case keys::escape:
        return;
      case keys::ctrl_r:
        echo("^R");
        st.cursor_col = st.first_free_col;
        st.cursor_row = st.first_free_row;
        st.last_direction = 0;
        return;
      case keys::ctrl_c:
        echo("^C");
        st.cursor_col = limit_col(st, st.last_col);
        st.cursor_row = static_cast<int16_t>(std::clamp<int>(st.last_row, 1, st.max_rows));
        st.last_direction = 0;
        return;
      case keys::ctrl_e:
      case keys::up:
        echo("^E");
        st.cursor_row = st.top_row;
        st.last_direction = keys::up;
        return;
      case keys::ctrl_s:
      case keys::left:
      case keys::backspace:
        echo("^S");
        st.cursor_col = st.left_col;
        st.last_direction = keys::left;
        return;
      case keys::ctrl_d:
      case keys::right:
        echo("^D");
        st.cursor_col = limit_col(st, st.right_col);
        st.last_direction = keys::right;
        return;
      case keys::ctrl_x:
      case keys::down:
        echo("^X");
        st.cursor_row =
            static_cast<int16_t>(std::min<int>(st.top_row + st.window_rows - 1, st.max_rows));
        st.last_direction = keys::down;
        return;
      default:
        if (is_letter(k)) {
          go_to_address(st);
          return;
        }
        break;
    }
  }
}

}  // namespace mox::loop
