/*
 * Names cells, shows such names on the entry line, and runs the prompt that turns a typed range
 * into its encoded form. The prompt loops: KEYBOARD fills `input_buf`, the trimmed answer goes
 * through ENCODE by way of `work_text`, and the result is either accepted into `range_spec` or
 * refused with a message number in `msg_no`. Screen work runs inside store_io::trapped.
 */
#include "store/celcoord.h"

#include <algorithm>

#include "console/keyboard.h"
#include "console/screen.h"
#include "shared/messages.h"
#include "shared/state.h"
#include "shared/text.h"
#include "store/encode.h"
#include "store/screenio.h"

namespace mox {

std::string col_letters(int col) {
  std::string s;
  if (col <= 26) {
    s.push_back(static_cast<char>(64 + col));
    return s;
  }
  int first = col / 26 + 64;
  int second = col % 26 + 64;
  // A remainder of 0 means Z of the previous letter group: 52 gives B and 0, which becomes AZ,
  // while 28 gives AB directly.
  if (second == 64) {
    --first;
    second = 'Z';
  }
  s.push_back(static_cast<char>(first));
  s.push_back(static_cast<char>(second));
  return s;
}

void CELCOORD(State&, int16_t col, int16_t row, std::string& text) {
  text = col_letters(col) + std::to_string(row);
}

void show_address(State& st, int16_t col, int16_t row) {
  store_io::trapped(st, [&] {
    CELCOORD(st, col, row, st.coord_text);
    std::string shown = st.coord_text;
    // Only short names are padded; a longer one such as IU16384 is printed whole.
    if (shown.size() < 5) shown.resize(5, ' ');
    store_io::cursor_off(st);
    store_io::print_entry(st, st.entry_line, 1, shown);
  });
}

namespace {

constexpr size_t kFieldWidth = 13;

// The field holds two names of up to 6 characters and the colon; with the
// 5-digit rows of a worksheet MEMORY made large, two of 7.
size_t field_width(const State& st) {
  return st.memory_kb > 0 && st.max_rows > 9999 ? kFieldWidth + 2 : kFieldWidth;
}

// Judges one answer of the range prompt: true with `range_spec` set when it
// is accepted, else false with the message to show in `msg_no`.
bool judge_range(State& st, const std::string& answer, bool values_allowed) {
  if (answer == "ALL" || (answer == "VALUES" && values_allowed)) {
    st.range_spec = answer;
    return true;
  }
  st.work_text = answer;
  ENCODE(st);
  if (st.value_error != 0) {
    st.msg_no = msgs::not_a_range;
    return false;
  }
  std::string encoded = st.work_text;
  // An item takes 4 bytes, so a single cell is doubled into a one-cell range of 9 bytes, with the
  // second item at offset 5.
  if (encoded.size() == 4) encoded = encoded + ":" + encoded;
  if (encoded.size() >= 5 && encoded[4] == '.') encoded[4] = ':';
  auto mark = static_cast<char>(ref_mark_byte);
  if (encoded.size() < 9 || encoded[0] != mark || encoded[5] != mark || encoded[4] != ':') {
    st.msg_no = msgs::not_a_range;
    return false;
  }
  std::string_view v(encoded);
  // Equal corners pass; B5:A9 is refused because column 2 exceeds column 1.
  if (item_col(v) > item_col(v.substr(5)) || item_row(v.substr(5)) < item_row(v)) {
    st.msg_no = msgs::reversed_range;
    return false;
  }
  st.range_spec = encoded;
  return true;
}

void range_prompt(State& st, int16_t start, std::string_view default_answer, bool values_allowed) {
  st.all_range = ref_item(1, 1) + ":" + ref_item(st.last_col, st.last_row);
  std::string shown = default_answer.empty() ? std::string(" ") : std::string(default_answer);
  for (;;) {
    if (shown.size() < field_width(st)) shown.resize(field_width(st), ' ');
    store_io::print_entry(st, st.entry_line, start, shown);
    store_io::erase_to_eol(st);
    st.input_buf = shown;
    KEYBOARD(st, st.entry_line, start);
    // Giving up leaves `range_spec` as it was before the call.
    if (st.key_code == keys::cancel || st.key_code == keys::backspace) return;
    std::string answer = trim_blanks(st.input_buf);
    // A blank answer means the cursor cell.
    if (answer.empty()) CELCOORD(st, st.cursor_col, st.cursor_row, answer);
    if (judge_range(st, answer, values_allowed)) {
      store_io::print_entry(st, st.entry_line, start, answer + ",");
      store_io::erase_to_eol(st);
      return;
    }
    // The refused text is offered again for correction.
    shown = answer;
  }
}

}  // namespace

void CELRANGE(State& st, int16_t col, std::string_view default_answer, bool values_allowed) {
  store_io::trapped(st, [&] { range_prompt(st, col, default_answer, values_allowed); });
}

void POSPARM(State& st) {
  store_io::trapped(st, [&] { show_answer_path(st); });
}

}  // namespace mox
