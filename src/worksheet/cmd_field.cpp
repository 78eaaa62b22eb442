/*
 * Prepares an entry-line field for the line editor and turns a typed answer into a 16-bit number.
 */
#include "worksheet/cmd_field.h"

#include <algorithm>

#include "worksheet/worksheet_io.h"

namespace mox {

void open_field(State& st, int16_t col, std::string_view text, int width) {
  std::string field(text.substr(0, static_cast<size_t>(std::max(width, 1))));
  field.resize(static_cast<size_t>(std::max(width, 1)), ' ');
  print_entry_at(st, col, field);
  st.input_buf = field;
  st.out_col = col;
}

int16_t answer_number(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  long whole = 0;
  bool digits = false;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    // The cap keeps a long run of digits from overflowing, yet lies beyond the 16-bit range, so
    // the final clamp still applies.
    whole = std::min(whole * 10 + (s[i] - '0'), 100000L);
    digits = true;
    ++i;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      // Only the first fraction digit decides, before the sign is applied: "2.49" gives 2, "-2.5"
      // gives -3.
      if (s[i] >= '5') ++whole;
      digits = true;
    }
  }
  if (!digits) return 0;
  long v = negative ? -whole : whole;
  return static_cast<int16_t>(std::clamp(v, -32768L, 32767L));
}

}  // namespace mox
