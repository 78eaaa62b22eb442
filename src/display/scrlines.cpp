#include "display/scrlines.h"

#include <algorithm>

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
  st.window_rows = std::min<int16_t>(static_cast<int16_t>(lines - 4), st.max_rows);
}

}  // namespace mox
