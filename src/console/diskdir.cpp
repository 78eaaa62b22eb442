/*
 * Clears the worksheet lines, fetches the matching names and prints them in a grid that fills each
 * line from left to right, then sets the redraw flags and recolours the screen. All of it runs
 * inside `trapped`, so an error raised on the way ends the listing there.
 */
#include "console/diskdir.h"

#include <algorithm>
#include <string>
#include <vector>

#include "console/error.h"
#include "console/screen.h"
#include "shared/files.h"

namespace mox {

namespace {

// Prints the names in columns of equal width from the line below the column
// border down to the last line of the worksheet area; names beyond that are
// not shown.
void list_names(State& st, const std::vector<std::string>& names, int first_line, int last_line) {
  const int width = std::max<int>(st.screen_width, 1);
  size_t longest = 0;
  for (const auto& n : names) longest = std::max(longest, n.size());
  // Two blanks separate the names: with a longest name of 12 on 80 columns a cell is 14 wide and 5
  // fit on a line. Capping the cell at the screen width, itself at least 1, keeps the division
  // valid and cuts longer names.
  const int cell = std::min<int>(static_cast<int>(longest) + 2, width);
  const int per_line = std::max(1, width / cell);
  int line = first_line;
  int column = 0;
  for (const auto& n : names) {
    if (column == per_line) {
      column = 0;
      ++line;
    }
    if (line > last_line) return;
    st.out_line = static_cast<int16_t>(line);
    st.out_col = static_cast<int16_t>(1 + column * cell);
    st.out_text = n.substr(0, static_cast<size_t>(cell));
    PRTATTR(st);
    ++column;
  }
}

}  // namespace

void DISKDIR(State& st) {
  trapped(st, [&] {
    if (!st.input_buf.empty() && !(st.input_buf[0] >= 'A' && st.input_buf[0] <= 'Z'))
      st.input_buf.clear();
    const int top = st.sheet_top_line;
    const int bottom = st.sheet_top_line + st.window_rows + 1;
    for (int line = top; line <= bottom; ++line) {
      st.out_line = static_cast<int16_t>(line);
      st.out_col = 1;
      ERASEOL(st);
    }
    POSCURSR(st, static_cast<int16_t>(top + 1), 1);
    const std::vector<std::string> names = list_files(st.pc, st.input_buf);
    if (names.empty()) raise_error(err::not_found);
    list_names(st, names, top + 1, bottom);
    st.redraw_pending = 1;
    st.border_drawn = 0;
    st.recolour_only = 1;
    st.clear_full = 1;
    CLRSCRN(st);
  });
}

}  // namespace mox
