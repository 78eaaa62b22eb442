/*
 * Works out the screen lines that the display draws by from the layout name and the screen size.
 * Fitting to the terminal only cuts the size, so it must run before the lines are placed, or they
 * would still be set for the taller screen.
 */
#include "display/scrlines.h"

#include <algorithm>
#include <string>

namespace mox {

void SCRLINES(State& st) {
  const int16_t lines = st.screen_lines;
  const std::string& l = st.layout;
  const char first = l.empty() ? ' ' : l[0];
  if (first == 'M') {
    st.status_line = 1;
    if (l == "MED") {
      st.sheet_top_line = 4;
      st.entry_line = 3;
    } else {
      st.sheet_top_line = 3;
      st.entry_line = lines;
    }
  } else if (first == 'E') {
    st.entry_line = 1;
    if (l == "EMD") {
      st.sheet_top_line = 4;
      st.status_line = 2;
    } else {
      st.sheet_top_line = 2;
      // The two message lines take the bottom here: of 25 lines, 24 and 25.
      st.status_line = static_cast<int16_t>(lines - 1);
    }
  } else {
    st.sheet_top_line = 1;
    if (l == "DEM") {
      st.status_line = static_cast<int16_t>(lines - 1);
      st.entry_line = static_cast<int16_t>(lines - 2);
    } else {
      st.status_line = static_cast<int16_t>(lines - 2);
      st.entry_line = lines;
    }
  }
  // The two message lines, the entry line and the column border take four lines, so 25 lines leave
  // 21 rows.
  st.window_rows = std::min<int16_t>(static_cast<int16_t>(lines - 4), st.max_rows);
}

void fit_screen_to_terminal(State& st, int asked_lines, int asked_width) {
  const pc::Terminal* terminal = st.pc != nullptr ? st.pc->terminal : nullptr;
  if (terminal == nullptr) return;
  const int lines = terminal->lines(), columns = terminal->columns();
  if (lines < least_screen_lines || columns < least_screen_width) return;
  bool cut_asked = false;
  if (lines < st.screen_lines) {
    cut_asked = cut_asked || asked_lines > lines;
    st.screen_lines = static_cast<int16_t>(lines);
  }
  if (columns < st.screen_width) {
    cut_asked = cut_asked || asked_width > columns;
    // On a 60-column terminal an 80-column screen becomes 40 wide, not 60.
    st.screen_width = static_cast<int16_t>(columns >= 80 ? columns : least_screen_width);
  }
  if (cut_asked)
    st.screen_note = "Screen cut to fit terminal: " + std::to_string(st.screen_width) + " x " +
                     std::to_string(st.screen_lines);
}

}  // namespace mox
