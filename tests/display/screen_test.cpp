// The whole window: every layout, the cursor row and cell first, the
// progress mark of an interrupted drawing and its resumption, and the
// movement keys that stop it.
#include <gtest/gtest.h>

#include <string>

#include "display/display_fixture.h"

namespace mox::testing_display {
namespace {

class ScreenTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    reset();
    st.border_drawn = 0;
    st.redraw_pending = 1;
  }
};

TEST_F(ScreenTest, EveryLayoutPlacesTheWindow) {
  struct Case {
    const char* layout;
    int lines;
    int sheet_top, status, entry;
  };
  const Case cases[] = {
      {"DME", 25, 1, 23, 25}, {"DEM", 25, 1, 24, 23}, {"EDM", 25, 2, 24, 1},  {"EMD", 25, 4, 2, 1},
      {"MDE", 25, 3, 1, 25},  {"MED", 25, 4, 1, 3},   {"DME", 32, 1, 30, 32}, {"MED", 7, 4, 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.layout) + " on " + std::to_string(c.lines));
    platform.video.set_mode(80, c.lines);
    st.layout = c.layout;
    st.screen_lines = static_cast<int16_t>(c.lines);
    reset();
    ASSERT_EQ(st.sheet_top_line, c.sheet_top);
    ASSERT_EQ(st.status_line, c.status);
    ASSERT_EQ(st.entry_line, c.entry);
    ASSERT_EQ(st.window_rows, c.lines - 4);
    number_cell(1, static_cast<int16_t>(st.window_rows), "1");
    fill_screen('#', 0x07);
    st.border_drawn = 0;
    st.redraw_pending = 1;
    SCREEN(st);
    EXPECT_EQ(st.redraw_pending, 0);
    EXPECT_EQ(text(c.sheet_top, 1, 13), "       A     ");
    EXPECT_EQ(text(c.sheet_top + 1, 1, 3), "1  ");
    const int last = c.sheet_top + st.window_rows;
    std::string label = std::to_string(st.window_rows);
    label.resize(3, ' ');
    EXPECT_EQ(text(last, 1, 12), label + "     1.00");
    // The cursor cell A1 highlighted; its name on the entry line.
    EXPECT_TRUE(attrs_are(c.sheet_top + 1, 4, 12, kCursor));
    EXPECT_EQ(text(c.entry, 1, 5), "A1   ");
    EXPECT_TRUE(attrs_are(c.entry, 1, 5, kEntry));
    // The two message lines are not drawn on.
    EXPECT_EQ(line_text(c.status), std::string(80, '#'));
    EXPECT_EQ(line_text(c.status + 1), std::string(80, '#'));
  }
}

TEST_F(ScreenTest, MovementKeyStopsAfterTheCursorRow) {
  st.cursor_row = 5;
  text_cell(1, 5, "cursor row");
  text_cell(1, 1, "first row");
  keys.key(328);  // Up, typed before the drawing began
  SCREEN(st);
  EXPECT_EQ(st.key_waiting, 1);
  EXPECT_NE(st.redraw_pending, 0);
  EXPECT_EQ(text(6, 1, 13), "5  cursor row");
  EXPECT_EQ(text(2, 1, 3), "###");
  EXPECT_EQ(text(25, 1, 5), "#####");  // no name on the entry line yet

  // The key is dealt with; the next call draws the rest.
  st.key_code = 0;
  st.key_waiting = 0;
  SCREEN(st);
  EXPECT_EQ(st.redraw_pending, 0);
  EXPECT_EQ(text(2, 1, 12), "1  first row");
  EXPECT_TRUE(attrs_are(6, 4, 12, kCursor));
  EXPECT_EQ(text(25, 1, 5), "A5   ");
}

TEST_F(ScreenTest, OtherKeysDoNotStopTheDrawing) {
  keys.type("x");
  SCREEN(st);
  EXPECT_EQ(st.redraw_pending, 0);
  EXPECT_EQ(st.key_waiting, 0);
  EXPECT_EQ(st.key_code, 'x');
  EXPECT_EQ(text(22, 1, 3), "21 ");
}

class ResumeTest : public ScreenTest {
 protected:
  // Draws with the cursor on row 10 and a movement key arriving at the
  // fifth poll: the cursor row, then rows 1 to 4 (lines 2 to 5).
  void interrupted_pass() {
    st.cursor_row = 10;
    late.key = pc::BiosKey{0, 80};  // Down
    late.pending = true;
    late.ready_after = 5;
    platform.keys = &late;
    SCREEN(st);
    ASSERT_EQ(st.key_waiting, 1);
    platform.keys = &keys;
    st.key_code = 0;
    st.key_waiting = 0;
  }
  LateKey late;
};

TEST_F(ResumeTest, ProgressMarkSkipsTheLinesAlreadyDrawn) {
  interrupted_pass();
  EXPECT_EQ(st.redraw_pending, 5);
  EXPECT_EQ(text(5, 1, 3), "4  ");
  EXPECT_EQ(text(6, 1, 3), "###");
  EXPECT_EQ(text(11, 1, 3), "10 ");

  // Cells stored since then without drawing: a line above the mark is not
  // drawn again, the mark's own line and everything below it are.
  text_cell(1, 2, "above");
  text_cell(1, 4, "at mark");
  text_cell(1, 6, "below");
  SCREEN(st);
  EXPECT_EQ(st.redraw_pending, 0);
  EXPECT_EQ(text(3, 4, 5), "     ");
  EXPECT_EQ(text(5, 4, 7), "at mark");
  EXPECT_EQ(text(7, 4, 5), "below");
  EXPECT_EQ(text(22, 1, 3), "21 ");
}

TEST_F(ResumeTest, MovedWindowIsDrawnFromTheTop) {
  interrupted_pass();
  st.top_row = 3;  // the window moved before the drawing resumed
  SCREEN(st);
  EXPECT_EQ(st.redraw_pending, 0);
  for (int line = 2; line <= 22; ++line)
    EXPECT_EQ(text(line, 1, 3), std::to_string(line + 1) + (line + 1 < 10 ? "  " : " ")) << line;
}

TEST_F(ResumeTest, MarkStaysWhenTheRowsStartBelowLineTwo) {
  // With layout MDE the worksheet lines begin on line 4: the mark never
  // moves, so a resumed drawing draws every line.
  st.layout = "MDE";
  reset();
  st.border_drawn = 0;
  st.redraw_pending = 1;
  interrupted_pass();
  EXPECT_EQ(st.redraw_pending, 1);
  text_cell(1, 2, "above");
  SCREEN(st);
  EXPECT_EQ(text(5, 4, 5), "above");
}

TEST_F(ScreenTest, BorderDrawnOnlyWhenDue) {
  SCREEN(st);
  EXPECT_EQ(st.border_drawn, 1);
  fill_screen('#', 0x07);
  st.redraw_pending = 1;
  SCREEN(st);
  EXPECT_EQ(text(1, 1, 5), "#####");
  EXPECT_EQ(text(2, 1, 3), "1  ");
}

}  // namespace
}  // namespace mox::testing_display
