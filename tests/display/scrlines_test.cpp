// The screen layout: the area lines for every layout and height.
#include "display/scrlines.h"

#include <gtest/gtest.h>

#include <string>

namespace mox {
namespace {

TEST(SCRLINES, LinesOfEveryLayout) {
  struct {
    const char* layout;
    int lines;
    int sheet_top, status, entry;
  } const table[] = {
      {"DME", 25, 1, 23, 25},
      {"DEM", 25, 1, 24, 23},
      {"EDM", 25, 2, 24, 1},
      {"EMD", 25, 4, 2, 1},
      {"MDE", 25, 3, 1, 25},
      {"MED", 25, 4, 1, 3},
      {"DME", 7, 1, 5, 7},
      {"DEM", 32, 1, 31, 30},
      // Only the exact names take their own row; others share the group's.
      {"MXX", 25, 3, 1, 25},
      {"EXX", 25, 2, 24, 1},
      {"XYZ", 25, 1, 23, 25},
      {"", 25, 1, 23, 25},
  };
  for (const auto& c : table) {
    State st;
    st.layout = c.layout;
    st.screen_lines = static_cast<int16_t>(c.lines);
    st.max_rows = 256;
    SCRLINES(st);
    SCOPED_TRACE(std::string(c.layout) + " on " + std::to_string(c.lines) + " lines");
    EXPECT_EQ(st.sheet_top_line, c.sheet_top);
    EXPECT_EQ(st.status_line, c.status);
    EXPECT_EQ(st.entry_line, c.entry);
    EXPECT_EQ(st.window_rows, c.lines - 4);
  }
  State small;
  small.layout = "DME";
  small.screen_lines = 25;
  small.max_rows = 5;
  SCRLINES(small);
  EXPECT_EQ(small.window_rows, 5);
}
}  // namespace
}  // namespace mox
