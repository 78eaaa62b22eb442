// The column-letter border: labels centred in their widths, the last column
// that fits, width 1 and width 0 columns, the widening at row 950, frozen
// title columns and the border switched off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/display_fixture.h"

namespace mox::testing_display {
namespace {

// The columns are 9 wide in the tests that do not set widths, and the first one starts at screen
// column 4, after the 3-column corner.
class BorderTest : public DisplayTest {};

TEST_F(BorderTest, LabelsAndLastColumn) {
  struct Case {
    const char* name;
    int left_col;
    int top_row;
    std::vector<std::pair<int, int>> widths;  // column, width
    std::string line;                         // the border line, right-trimmed
    int right_col;
  };
  // A further column is shown when it ends at screen column 80 or before. With the 3-column
  // corner, 7 * 11 = 77 just fits; the 4-column corner leaves 76, so six fit. A label gets half of
  // the spare width, rounded down, in front: 70 wide leaves 69, so 34 blanks and A at 4 + 34 = 38.
  const Case cases[] = {
      {"default width 11, seven columns fit",
       1,
       1,
       {},
       "        A          B          C          D          E          F          G",
       7},
      {"two letters from column 27; 52 is AZ, 53 BA",
       51,
       1,
       {},
       "       AY         AZ         BA         BB         BC         BD         BE",
       57},
      {"width 1 shows the last letter, width 0 nothing",
       26,
       1,
       {{26, 3}, {27, 1}, {28, 0}, {29, 4}, {30, 2}, {31, 1}},
       "    Z A AC ADE    AF         AG         AH         AI         AJ         AK",
       37},
      {"rows from 950 widen the corner to 4 columns",
       1,
       950,
       {},
       "         A          B          C          D          E          F",
       6},
      {"a column ending exactly at the last screen column is shown",
       1,
       1,
       {{1, 70}, {2, 7}},
       std::string(37, ' ') + "A" + std::string(38, ' ') + "B",
       2},
      {"a column that would end past the screen is not shown",
       1,
       1,
       {{1, 75}, {2, 3}},
       std::string(40, ' ') + "A",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before may have changed some widths, so they start over.
    widths(1, 255, 11);
    for (auto [col, w] : c.widths) st.col_width[static_cast<size_t>(col)] = static_cast<int16_t>(w);
    st.left_col = static_cast<int16_t>(c.left_col);
    st.top_row = static_cast<int16_t>(c.top_row);
    // Cleared so that the 1 checked below comes from this call.
    st.border_drawn = 0;
    fill_screen('#', 0x07);
    BORDER(st);
    std::string line = line_text(1);
    EXPECT_EQ(line.substr(0, line.find_last_not_of(' ') + 1), c.line);
    EXPECT_EQ(st.right_col, c.right_col);
    EXPECT_EQ(st.border_drawn, 1);
  }
}

TEST_F(BorderTest, ColoursAndTheErasedRest) {
  BORDER(st);  // width 9: A..H end at column 75
  EXPECT_EQ(st.right_col, 8);
  EXPECT_TRUE(attrs_are(1, 1, 75, kBorder));
  EXPECT_TRUE(attrs_are(1, 76, 80, kDisplay));
  EXPECT_EQ(text(1, 76, 5), "     ");

  st.border_on = 0;
  fill_screen('#', 0x07);
  BORDER(st);
  EXPECT_EQ(line_text(1), std::string(80, ' '));
  EXPECT_TRUE(attrs_are(1, 1, 80, kDisplay));
}

TEST_F(BorderTest, LastColumnOfTheSheetEndsTheBorder) {
  st.max_cols = 3;
  BORDER(st);
  EXPECT_EQ(st.right_col, 3);
  EXPECT_EQ(text(1, 1, 31), "       A        B        C     ");
  EXPECT_EQ(text(1, 31, 50), std::string(50, ' '));
}

TEST_F(BorderTest, LastColumnsOfTheWidestSheet) {
  // 255 is 9 * 26 + 21, the letters IU.
  st.max_cols = 255;
  st.left_col = 252;
  BORDER(st);
  EXPECT_EQ(st.right_col, 255);
  EXPECT_EQ(text(1, 4, 36), "   IR       IS       IT       IU    ");
}

TEST_F(BorderTest, TitleColumnsComeFirst) {
  st.title_col1 = 1;
  st.title_cols = 2;
  // Eight columns of width 9 fit: two titles, then J to O. right_col names the last scrolling one,
  // 10 + 5 = 15.
  st.left_col = 10;
  BORDER(st);
  EXPECT_EQ(text(1, 1, 39), "       A        B        J        K    ");
  EXPECT_EQ(st.right_col, 15);
}

TEST_F(BorderTest, FirstScrollingColumnIsDrawnEvenPastTheEdge) {
  st.title_col1 = 1;
  st.title_cols = 1;
  st.left_col = 2;
  st.col_width[1] = 40;
  // A takes 4 to 43, so B would run from 44 to 83. It is drawn all the same, with its letter at 44
  // + 19 = 63, and is cut at column 80.
  st.col_width[2] = 40;
  fill_screen('#', 0x07);
  BORDER(st);
  EXPECT_EQ(st.right_col, 2);
  EXPECT_EQ(text(1, 63, 1), "B");
  EXPECT_TRUE(attrs_are(1, 1, 80, kBorder));
  EXPECT_EQ(text(2, 1, 3), "###");
}

TEST_F(BorderTest, ColumnWiderThanTheScreenIsCentredInWhatIsLeft) {
  // On 40 columns a width above 35 is centred in the columns from 4 to 40.
  platform.video.set_mode(40, 25);
  st.screen_width = 40;
  st.col_width[1] = 36;
  BORDER(st);
  EXPECT_EQ(st.right_col, 1);
  // Centring in 4 to 40 leaves 36 spare columns, so A stands at 4 + 18 = 22; in its own 36 columns
  // it would be at 21.
  EXPECT_EQ(text(1, 1, 40), std::string(21, ' ') + "A" + std::string(18, ' '));
  // The column covers 4 to 39; the line is erased after it.
  EXPECT_TRUE(attrs_are(1, 1, 39, kBorder));
  EXPECT_EQ(attr(1, 40), kDisplay);
  EXPECT_EQ(text(2, 1, 3), "   ");  // nothing ran on into the next line
}

}  // namespace
}  // namespace mox::testing_display
