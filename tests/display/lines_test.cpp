// Moving a band of screen lines up and down by one line with both display
// methods, and the cell drawing that recalculation uses.
#include <gtest/gtest.h>

#include <string>

#include "display/display_fixture.h"

namespace mox::testing_display {
namespace {

class LinesTest : public DisplayTest {
 protected:
  // Line l holds the letter 'a' + l - 1 in attribute l.
  void fill_lines(int columns) {
    for (int l = 1; l <= 25; ++l)
      for (int c = 1; c <= columns; ++c)
        platform.video.put(
            l, c, pc::VideoCell{static_cast<uint8_t>('a' + l - 1), static_cast<uint8_t>(l)});
  }
  // The letter and attribute line l now shows, or '?' when its columns
  // differ, '_' for a line of blanks in the display colour.
  char shows(int l, int columns) const {
    const pc::VideoCell first = platform.video.at(l, 1);
    for (int c = 2; c <= columns; ++c)
      if (!(platform.video.at(l, c) == first)) return '?';
    if (first.ch == ' ' && first.attr == kDisplay) return '_';
    if (first.attr != first.ch - 'a' + 1) return '?';
    return static_cast<char>(first.ch);
  }
  std::string band(int columns) const {
    std::string s;
    for (int l = 1; l <= 8; ++l) s += shows(l, columns);
    return s;
  }
};

TEST_F(LinesTest, BothMethodsOnBothWidths) {
  struct Case {
    const char* name;
    int method;
    int width;
    bool insert;
    int from, to;
    const char* lines;  // lines 1 to 8 afterwards
  };
  const Case cases[] = {
      {"delete, memory copy: the last line keeps its text", 1, 80, false, 3, 6, "abdeffgh"},
      {"delete, display services: the last line blank", 2, 80, false, 3, 6, "abdef_gh"},
      {"insert, memory copy: the first line keeps its text", 1, 80, true, 3, 6, "abccdegh"},
      {"insert, display services: the first line blank", 2, 80, true, 3, 6, "ab_cdegh"},
      {"delete on 40 columns, memory copy", 1, 40, false, 2, 8, "acdefghh"},
      {"insert on 40 columns, display services", 2, 40, true, 2, 8, "a_bcdefg"},
      {"a band of one line is left alone", 1, 80, false, 4, 4, "abcdefgh"},
      {"a band of one line is left alone by the services", 2, 80, true, 4, 4, "abcdefgh"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform.video.set_mode(c.width, 25);
    st.screen_width = static_cast<int16_t>(c.width);
    st.display_method = static_cast<int16_t>(c.method);
    fill_lines(c.width);
    st.out_line = static_cast<int16_t>(c.from);
    st.scroll_bottom = static_cast<int16_t>(c.to);
    if (c.insert)
      INSLINE(st);
    else
      DELLINE(st);
    EXPECT_EQ(band(c.width), c.lines);
  }
}

TEST_F(LinesTest, ScrolledWindowRedrawnLooksTheSame) {
  // Both methods, after the freed line is drawn again, give one screen.
  std::string screens[2];
  for (int method = 1; method <= 2; ++method) {
    reset();
    st.display_method = static_cast<int16_t>(method);
    for (int16_t r = 1; r <= 30; ++r) number_cell(1, r, std::to_string(r));
    st.cursor_row = 5;
    st.border_drawn = 0;
    st.redraw_pending = 1;
    SCREEN(st);
    st.top_row = 2;
    st.out_line = 2;
    st.scroll_bottom = 22;
    DELLINE(st);
    DISPLINE(st, 22);
    for (int l = 1; l <= 22; ++l) screens[method - 1] += line_text(l);
    EXPECT_EQ(text(2, 1, 12), "2       2.00");
    EXPECT_EQ(text(22, 1, 12), "22     22.00");
  }
  EXPECT_EQ(screens[0], screens[1]);
}

TEST_F(LinesTest, RecalculationDrawsThroughTheWorksheetDrawer) {
  reset();
  display::WorksheetCellDrawer drawer;
  st.cell_drawer = &drawer;
  number_cell(2, 1, "3");
  number_cell(2, 40, "4");
  number_cell(1, 1, "1");
  st.cell_drawer->draw_cell(st, 2, 1);
  EXPECT_EQ(text(2, 13, 9), "     3.00");
  EXPECT_TRUE(attrs_are(2, 13, 21, kDisplay));
  st.cell_drawer->draw_cell(st, 2, 40);  // below the window
  EXPECT_EQ(text(22, 1, 3), "###");
  // The highlighted cursor cell stays highlighted.
  st.lit_col = 1;
  st.lit_row = 1;
  st.cell_drawer->draw_cell(st, 1, 1);
  EXPECT_TRUE(attrs_are(2, 4, 12, kCursor));
}

}  // namespace
}  // namespace mox::testing_display
