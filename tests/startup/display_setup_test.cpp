// The display choice from the terminal and the profile, the start-up
// column width, and the keys queued at start-up.
#include "startup/display_setup.h"

#include <gtest/gtest.h>

#include "shared/decimal.h"
#include "startup_fixture.h"

namespace mox::test {
namespace {

using DisplaySetup = StartupTest;

TEST_F(DisplaySetup, ModeFromTheTerminalAndTheProfile) {
  struct Case {
    const char* what;
    bool colour;
    int terminal_columns;
    int16_t width_setting;
    int16_t black_and_white;
    int mode;
    int screen_width;
    int color_adapter;
    int black_and_white_after;
    int video_columns;
  };
  const Case table[] = {
      {"colour terminal", true, 80, 0, 0, 3, 80, 1, 0, 80},
      {"wide colour terminal", true, 200, 0, 0, 3, 80, 1, 0, 80},
      {"colour, SCREEN WIDTH 40", true, 80, 40, 0, 1, 40, 1, 0, 40},
      {"colour, SCREEN WIDTH 40, BLACK AND WHITE", true, 80, 40, 1, 0, 40, 1, 1, 40},
      {"colour, BLACK AND WHITE", true, 80, 0, 1, 2, 80, 1, 1, 80},
      {"narrow colour terminal", true, 60, 0, 0, 1, 40, 1, 0, 40},
      {"narrow colour terminal, SCREEN WIDTH 80", true, 60, 80, 0, 1, 40, 1, 0, 40},
      {"colour, SCREEN WIDTH 132", true, 132, 132, 0, 3, 132, 1, 0, 132},
      {"colour, SCREEN WIDTH 132 on 100 columns", true, 100, 132, 0, 3, 100, 1, 0, 100},
      {"colour, SCREEN WIDTH 132 on 80 columns", true, 80, 132, 0, 3, 80, 1, 0, 80},
      {"colour, SCREEN WIDTH 60", true, 80, 60, 0, 3, 60, 1, 0, 80},
      {"monochrome", false, 80, 0, 0, 2, 80, 0, 1, 80},
      {"narrow monochrome", false, 40, 0, 0, 0, 40, 1, 1, 40},
      {"monochrome, SCREEN WIDTH 40", false, 80, 40, 0, 0, 40, 0, 1, 40},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.what);
    set_defaults(st);
    terminal.colour = c.colour;
    terminal.cols = c.terminal_columns;
    st.width_setting = c.width_setting;
    st.black_and_white = c.black_and_white;
    EXPECT_EQ(set_display_mode(st), c.mode);
    EXPECT_EQ(st.screen_width, c.screen_width);
    EXPECT_EQ(st.color_adapter, c.color_adapter);
    EXPECT_EQ(st.black_and_white, c.black_and_white_after);
    EXPECT_EQ(platform.video.columns(), c.video_columns);
    EXPECT_EQ(platform.video.lines(), 25);
    EXPECT_EQ(st.video_base.to_decimal(),
              Decimal::from_int(c.color_adapter == 1 ? -18432 : -20480));
  }
}

TEST_F(DisplaySetup, CursorShapeAndScreenLines) {
  // The shape in video memory is kept; on the monochrome adapter it is
  // lines 11-12.
  platform.video.set_cursor_shape(6, 7);
  set_display_mode(st);
  EXPECT_EQ(st.cursor_start, 6);
  EXPECT_EQ(st.cursor_end, 7);
  EXPECT_EQ(st.cursor_quirk, 0);
  EXPECT_EQ(platform.video.cursor_start(), 6);

  terminal.colour = false;
  set_display_mode(st);
  EXPECT_EQ(st.cursor_start, 11);
  EXPECT_EQ(st.cursor_end, 12);
  EXPECT_EQ(platform.video.cursor_end(), 12);

  // The shape that reads 0 and 103 gets the program's own lines.
  for (bool narrow : {false, true}) {
    SCOPED_TRACE(narrow ? "40 columns" : "80 columns");
    set_defaults(st);
    terminal.colour = true;
    terminal.cols = narrow ? 40 : 80;
    platform.video.set_cursor_shape(0, 103);
    set_display_mode(st);
    EXPECT_EQ(st.cursor_quirk, 1);
    EXPECT_EQ(st.cursor_start, narrow ? 6 : 11);
    EXPECT_EQ(st.cursor_end, narrow ? 7 : 12);
  }
}

// The screen's lines: those asked for, or 25, but no more than the
// terminal shows, unless the terminal is below the least screen (7 x 40),
// which then shows what fits and asks to be enlarged. A size the profile
// asked for and did not get is told once.
TEST_F(DisplaySetup, ScreenFittedToTheTerminal) {
  struct Case {
    const char* what;
    int rows, cols;
    int16_t lines_setting, width_setting;
    int lines, width;
    bool told;
  };
  const Case table[] = {
      {"80 x 25", 25, 80, 0, 0, 25, 80, false},
      {"80 x 24", 24, 80, 0, 0, 24, 80, false},
      {"80 x 20", 20, 80, 0, 0, 20, 80, false},
      {"80 x 7", 7, 80, 0, 0, 7, 80, false},
      {"80 x 6: too small", 6, 80, 0, 0, 25, 80, false},
      {"80 x 50", 50, 80, 0, 0, 25, 80, false},
      {"SCREEN LINES 32 on 40 lines", 40, 80, 32, 0, 32, 80, false},
      {"SCREEN LINES 32 on 24 lines", 24, 80, 32, 0, 24, 80, true},
      {"SCREEN LINES 20 on 24 lines", 24, 80, 20, 0, 20, 80, false},
      {"SCREEN LINES 7 on 25 lines", 25, 80, 7, 0, 7, 80, false},
      {"SCREEN WIDTH 132 on 90 x 24", 24, 90, 0, 132, 24, 90, true},
      {"SCREEN WIDTH 80 on 39 columns: too small", 25, 39, 0, 80, 25, 80, false},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.what);
    set_defaults(st);
    st.screen_note.clear();
    terminal.rows = c.rows;
    terminal.cols = c.cols;
    st.lines_setting = c.lines_setting;
    if (c.lines_setting != 0) st.screen_lines = c.lines_setting;
    st.width_setting = c.width_setting;
    set_display_mode(st);
    EXPECT_EQ(st.screen_lines, c.lines);
    EXPECT_EQ(st.screen_width, c.width);
    EXPECT_EQ(platform.video.lines(), c.lines);
    EXPECT_EQ(!st.screen_note.empty(), c.told) << st.screen_note;
  }
}

TEST_F(DisplaySetup, ColumnWidthAtStartUp) {
  struct Case {
    int16_t default_width, screen_width, expected;
  };
  const Case table[] = {{0, 40, 9}, {0, 80, 11}, {0, 132, 11}, {20, 40, 20}, {3, 80, 3}};
  for (const Case& c : table) {
    st.default_width = c.default_width;
    st.screen_width = c.screen_width;
    EXPECT_EQ(startup_column_width(st), c.expected) << c.default_width << " " << c.screen_width;
  }
}

TEST_F(DisplaySetup, KeyTypedDuringStartUpIsQueuedFirst) {
  EXPECT_FALSE(take_startup_key(st));
  EXPECT_EQ(st.key_queue, "");

  keys.type("x");
  keys.key(315);
  EXPECT_TRUE(take_startup_key(st));
  EXPECT_EQ(st.key_queue, "x");
  // One key is taken; the next stays for the worksheet program's keyboard.
  EXPECT_EQ(keys.keys.size(), 1u);

  st.keyin_text = "[315]Hi[13]";
  queue_keyin_text(st);
  EXPECT_EQ(st.key_queue, std::string("x\0;Hi\r", 6));
  // The stored text keeps its codes.
  EXPECT_EQ(st.keyin_text, "[315]Hi[13]");

  st.key_queue.clear();
  EXPECT_TRUE(take_startup_key(st));
  EXPECT_EQ(st.key_queue, std::string("\0;", 2));

  st.key_queue = "q";
  st.keyin_text.clear();
  queue_keyin_text(st);
  EXPECT_EQ(st.key_queue, "q");
}

}  // namespace
}  // namespace mox::test
