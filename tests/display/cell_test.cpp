// Worksheet lines and cells: row numbers, spill-over runs and their repair,
// justification, numbers that do not fit, show-formulas mode, hidden and
// protected cells, and bar graphs in their characters and colours.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "display/display_fixture.h"

namespace mox::testing_display {
namespace {

// With width 9 everywhere, row 1 is on line 2 and its cells start at
// columns 4 (A), 13 (B), 22 (C), 31 (D), ... 67 (H).
constexpr int kLine1 = 2;
constexpr int kA = 4, kB = 13, kC = 22, kH = 67;

std::string blanks(int n) {
  return std::string(static_cast<size_t>(n), ' ');
}

// reset() puts the sheet and screen back between cases: SetUp calls it for the tests with a single
// scene, and the tables call it once more per case. After it the sheet lines are full of '#', so a
// column that still shows '#' was not drawn.
class CellTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    reset();
  }
};

TEST_F(CellTest, SpillOverRuns) {
  struct Case {
    const char* name;
    std::function<void(CellTest&)> setup;
    int from;
    std::string shown;
  };
  // Column A shows 9 characters, so the 11 letters leave J and K to run on. A left-justified text
  // runs on over unformatted empty cells and is cut at the first cell that holds something, at a
  // format, or at the last window column. Right-justified and centred texts do not run on but keep
  // their last 9 characters, C to K. Where the expected string goes on with blanks, the
  // neighbouring columns are checked too: 11 + 16 = 27 covers A to C.
  const Case cases[] = {
      {"left text runs on over two empty cells",
       [](CellTest& t) { t.text_cell(1, 1, "ABCDEFGHIJK"); }, kA, "ABCDEFGHIJK" + blanks(16)},
      {"the next cell filled cuts it to its width",
       [](CellTest& t) {
         t.text_cell(1, 1, "ABCDEFGHIJK");
         t.text_cell(2, 1, "x");
       },
       kA, "ABCDEFGHIx" + blanks(8)},
      {"right-justified shows the last characters",
       [](CellTest& t) { t.text_cell(1, 1, "ABCDEFGHIJK", {.justify = 2}); }, kA,
       "CDEFGHIJK" + blanks(9)},
      {"centred shows the last characters",
       [](CellTest& t) { t.text_cell(1, 1, "ABCDEFGHIJK", {.justify = 1}); }, kA,
       "CDEFGHIJK" + blanks(9)},
      {"short right-justified text", [](CellTest& t) { t.text_cell(1, 1, "ABC", {.justify = 2}); },
       kA, blanks(6) + "ABC"},
      {"short centred text", [](CellTest& t) { t.text_cell(1, 1, "ABC", {.justify = 1}); }, kA,
       blanks(3) + "ABC" + blanks(3)},
      {"a long text crosses several cells",
       [](CellTest& t) { t.text_cell(1, 1, "abcdefghijklmnopqrstuvwxy"); }, kA,
       "abcdefghijklmnopqrstuvwxy" + blanks(2)},
      {"a formatted empty cell stops the spill",
       [](CellTest& t) {
         t.text_cell(1, 1, "ABCDEFGHIJK");
         // The cell is empty but has a format, and that alone ends the run at the column edge.
         t.empty_cell(2, 1, {.justify = 2});
       },
       kA, "ABCDEFGHI" + blanks(9)},
      {"after a spill the gap up to the next cell is blank",
       [](CellTest& t) {
         t.text_cell(1, 1, "ABCDEFGHIJK");
         t.number_cell(4, 1, "5");
       },
       kA, "ABCDEFGHIJK" + blanks(16) + "     5.00"},
      {"no spill past the window's last column",
       [](CellTest& t) { t.text_cell(8, 1, "12345678901234567890"); }, kH, "123456789" + blanks(5)},
      {"no spill while title columns are frozen",
       [](CellTest& t) {
         t.st.title_col1 = 1;
         t.st.title_cols = 1;
         // Column A is the frozen title and B the first scrolling column; each text is cut to its
         // 9 columns although C1 is empty.
         t.st.left_col = 2;
         t.st.first_free_col = 2;
         // The border works out which columns fit, so it is drawn again after the titles or widths
         // change and before the row that depends on it.
         BORDER(t.st);
         t.text_cell(1, 1, "ABCDEFGHIJK");
         t.text_cell(2, 1, "LMNOPQRSTUVW");
       },
       kA, "ABCDEFGHILMNOPQRST" + blanks(9)},
      {"an empty width-0 column is passed over",
       [](CellTest& t) {
         t.st.col_width[2] = 0;
         BORDER(t.st);
         t.text_cell(1, 1, "ABCDEFGHIJK");
       },
       kA, "ABCDEFGHIJK" + blanks(7)},
      {"a width-0 column holding a cell stops the spill, unseen",
       [](CellTest& t) {
         t.st.col_width[2] = 0;
         BORDER(t.st);
         t.text_cell(1, 1, "ABCDEFGHIJK");
         // B is passed over when empty, but this cell ends the run from A1 although it has no
         // columns to show in, and c follows directly at column 13.
         t.text_cell(2, 1, "hidden");
         t.text_cell(3, 1, "c");
       },
       kA, "ABCDEFGHIc" + blanks(8)},
      {"a keyword text shows the clock's year",
       [](CellTest& t) { t.text_cell(1, 1, "KEYWORD(YEAR)"); }, kA, "1985" + blanks(5)},
      {"a formula referring to a text cell shows and spills that text",
       [](CellTest& t) {
         t.text_cell(2, 2, "Hello world!");
         // The error marker as value together with the code reference to B2 makes A1 show the text
         // of B2, which then runs on like a text typed in A1.
         t.formula_cell(1, 1, "B2", Decimal::error_marker(), {}, ref_item(2, 2));
       },
       kA, "Hello world!" + blanks(6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    c.setup(*this);
    st.cursor_row = 5;  // the cursor cell is elsewhere
    DISPLINE(st, 1);
    EXPECT_EQ(text(kLine1, c.from, static_cast<int>(c.shown.size())), c.shown);
    EXPECT_EQ(line_text(kLine1).substr(0, 3), "1  ");
    EXPECT_EQ(text(kLine1, 80, 1), " ");
    EXPECT_TRUE(attrs_are(kLine1, 4, 80, kDisplay));
  }
}

TEST_F(CellTest, OverflowUsedCountsTheCoveredColumns) {
  text_cell(1, 1, "abcdefghijklmnopqrstuvwxy");
  DISPCELL_INPLACE(st, 1, 1, 0);
  // The 25 letters need 16 columns beyond A. B and C are both covered, and they count whole: 9 + 9
  // = 18.
  EXPECT_EQ(st.overflow_used, 18);
  EXPECT_EQ(st.draw_width, 9);
  text_cell(1, 1, "short");
  DISPCELL_INPLACE(st, 1, 1, 0);
  EXPECT_EQ(st.overflow_used, 0);
}

TEST_F(CellTest, RepairOfASpillOver) {
  text_cell(1, 1, "ABCDEFGHIJK");
  st.cursor_col = 2;
  st.cursor_row = 1;
  DISPLINE(st, 1);
  // The cursor on the covered cell B1: blanks in the cursor colour on top.
  DISPCELL(st, 2, 1, 1);
  EXPECT_EQ(text(kLine1, kA, 18), "ABCDEFGHI" + blanks(9));
  EXPECT_TRUE(attrs_are(kLine1, kB, kB + 8, kCursor));
  EXPECT_EQ(st.lit_col, 2);
  EXPECT_EQ(st.lit_row, 1);

  // Down to B2: B1 is drawn plain and the text covers it again.
  st.cursor_row = 2;
  // The cursor has already moved when the cell it left is drawn plain. Whether the covering text
  // returns at once depends on the new position: in another row it does, in the same row it waits
  // for the highlight of the next cell.
  DISPCELL(st, 2, 1, 0);
  EXPECT_EQ(text(kLine1, kA, 18), "ABCDEFGHIJK" + blanks(7));
  EXPECT_TRUE(attrs_are(kLine1, kA, kB + 8, kDisplay));

  // Sideways from B1 to C1: B1 plain stays blank until C1 is highlighted,
  // whose repair brings the text back.
  st.cursor_row = 1;
  DISPCELL(st, 2, 1, 1);
  st.cursor_col = 3;
  DISPCELL(st, 2, 1, 0);
  EXPECT_EQ(text(kLine1, kB, 2), "  ");
  DISPCELL(st, 3, 1, 1);
  EXPECT_EQ(text(kLine1, kA, 11), "ABCDEFGHIJK");
  EXPECT_TRUE(attrs_are(kLine1, kC, kC + 8, kCursor));
}

TEST_F(CellTest, DrawAndRepairOnlyInsideTheScrollingWindow) {
  number_cell(9, 1, "1");   // column I, right of the window (A..H)
  number_cell(1, 30, "1");  // row 30, below the 21-row window
  fill_screen('#', 0x07);
  DISPCELL(st, 9, 1, 1);
  DISPCELL(st, 1, 30, 0);
  for (int l = 1; l <= 25; ++l) EXPECT_EQ(line_text(l), std::string(80, '#')) << l;
}

TEST_F(CellTest, NumbersAndTheirPlaces) {
  struct Case {
    const char* name;
    std::function<void(CellTest&)> setup;
    std::string shown;  // cell A1, its width
    int16_t colour;
  };
  // With two decimal places 123456789 would need 12 characters, so the 9 columns fill with <,
  // while 123456.00 is exactly 9 and is shown. ERROR is right-justified like a number, and in 3
  // columns it keeps its first letters.
  const Case cases[] = {
      {"right by default", [](CellTest& t) { t.number_cell(1, 1, "12.5"); }, "    12.50", kDisplay},
      {"left", [](CellTest& t) { t.number_cell(1, 1, "12.5", {.justify = 3}); }, "12.50    ",
       kDisplay},
      {"centred", [](CellTest& t) { t.number_cell(1, 1, "12.5", {.justify = 1}); }, "  12.50  ",
       kDisplay},
      {"a number too wide shows as a row of <",
       [](CellTest& t) { t.number_cell(1, 1, "123456789"); }, "<<<<<<<<<", kDisplay},
      {"exactly as wide as the column",
       [](CellTest& t) { t.number_cell(1, 1, "123456", {.decimals = 2}); }, "123456.00", kDisplay},
      {"ERROR right-justified",
       [](CellTest& t) { t.formula_cell(1, 1, "1/0", Decimal::error_marker()); }, "    ERROR",
       kDisplay},
      {"ERROR in a width-3 column shows its first letters",
       [](CellTest& t) {
         t.st.col_width[1] = 3;
         t.formula_cell(1, 1, "1/0", Decimal::error_marker());
       },
       "ERR", kDisplay},
      {"a protected number in the protect colour",
       [](CellTest& t) { t.number_cell(1, 1, "7", {.protect = 1}); }, "     7.00", kProtect},
      {"a text in a right-justified cell",
       [](CellTest& t) { t.text_cell(1, 1, "ab", {.justify = 2}); }, "       ab", kDisplay},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    c.setup(*this);
    st.cursor_row = 5;
    // The expected string is as wide as the column, 9 or, for ERR, 3, so the column after it can
    // be checked for the '#' of reset().
    const int w = static_cast<int>(c.shown.size());
    DISPCELL_INPLACE(st, 1, 1, 0);
    EXPECT_EQ(text(kLine1, kA, w), c.shown);
    EXPECT_TRUE(attrs_are(kLine1, kA, kA + w - 1, c.colour));
    EXPECT_EQ(text(kLine1, kA + w, 1), "#");  // nothing drawn past the cell
    DISPCELL_INPLACE(st, 1, 1, 1);
    EXPECT_EQ(text(kLine1, kA, w), c.shown);
    EXPECT_TRUE(attrs_are(kLine1, kA, kA + w - 1, kCursor));
  }
}

TEST_F(CellTest, HiddenAndProtectedCells) {
  struct Case {
    const char* name;
    std::function<void(CellTest&)> setup;
    // Column B is used where the cell must not be the cursor cell, which is A1 after reset().
    int16_t col;
    int16_t lit;
    std::string shown;     // from the cell's first column
    int16_t first_colour;  // of the cell's own columns
    int16_t spill_colour;  // of the columns after it
  };
  // A hide value of 1 works in print and leaves the screen alone, 2 and 3 blank the cell, and a
  // highlight still colours the blanks. The protect colour covers the cell and the text that runs
  // on, unless it is the cursor cell: then the part beyond its own 9 columns has the display
  // colour, whether highlighted or not.
  const Case cases[] = {
      {"hidden on screen", [](CellTest& t) { t.text_cell(1, 1, "secret", {.hide = 2}); }, 1, 0,
       blanks(9), kDisplay, kDisplay},
      {"hidden on screen and in print", [](CellTest& t) { t.number_cell(1, 1, "5", {.hide = 3}); },
       1, 0, blanks(9), kDisplay, kDisplay},
      {"hidden only in print is shown",
       [](CellTest& t) { t.text_cell(1, 1, "secret", {.hide = 1}); }, 1, 0, "secret   ", kDisplay,
       kDisplay},
      {"a highlighted hidden cell", [](CellTest& t) { t.text_cell(1, 1, "secret", {.hide = 2}); },
       1, 1, blanks(9), kCursor, kDisplay},
      {"a protected empty cell", [](CellTest& t) { t.empty_cell(2, 1, {.protect = 1}); }, 2, 0,
       blanks(9), kProtect, kDisplay},
      {"a protected text spills in the protect colour",
       [](CellTest& t) { t.text_cell(2, 1, "ABCDEFGHIJK", {.protect = 1}); }, 2, 0, "ABCDEFGHIJK",
       kProtect, kProtect},
      {"the protected cursor cell spills in the display colour",
       [](CellTest& t) { t.text_cell(1, 1, "ABCDEFGHIJK", {.protect = 1}); }, 1, 0, "ABCDEFGHIJK",
       kProtect, kDisplay},
      {"the protected cursor cell highlighted",
       [](CellTest& t) { t.text_cell(1, 1, "ABCDEFGHIJK", {.protect = 1}); }, 1, 1, "ABCDEFGHIJK",
       kCursor, kDisplay},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    c.setup(*this);
    // A starts at 4 and B at 4 + 9 = 13; this holds while the columns are 9 wide.
    const int x = kA + 9 * (c.col - 1);
    DISPCELL_INPLACE(st, c.col, 1, c.lit);
    EXPECT_EQ(text(kLine1, x, static_cast<int>(c.shown.size())), c.shown);
    EXPECT_TRUE(attrs_are(kLine1, x, x + 8, c.first_colour));
    if (c.shown.size() > 9) {
      EXPECT_TRUE(
          attrs_are(kLine1, x + 9, x + static_cast<int>(c.shown.size()) - 1, c.spill_colour));
    }
  }
}

TEST_F(CellTest, ShowFormulasMode) {
  struct Case {
    const char* name;
    std::function<void(CellTest&)> setup;
    int16_t col;
    int16_t lit;
    std::string shown;
    // Colours of the first character, of the rest of the cell's own
    // columns and of the spilled part.
    int16_t p_colour, own_colour, spill_colour;
  };
  // The cell shows its source, left-justified whatever its format says: the formula, a text behind
  // its quotation mark, a number as typed. A protected cell gets a P in front, so 11 formula
  // characters become 12 and three run on. The P has the cursor colour, but on a highlighted cell,
  // where the rest has that colour, it takes the display colour. The protect colour appears on the
  // plain cursor cell and not on another protected cell.
  const Case cases[] = {
      {"a formula shows its text, left-justified",
       [](CellTest& t) { t.formula_cell(3, 1, "A1+B2", Decimal::from_int(3), {.justify = 2}); }, 3,
       0, "A1+B2    ", kDisplay, kDisplay, kDisplay},
      {"a long formula spills",
       [](CellTest& t) { t.formula_cell(3, 1, "A1+B2+C3+D4+E5", Decimal::from_int(3)); }, 3, 0,
       "A1+B2+C3+D4+E5    ", kDisplay, kDisplay, kDisplay},
      {"a text cell with its quotation mark", [](CellTest& t) { t.text_cell(3, 1, "Hello"); }, 3, 0,
       "\"Hello   ", kDisplay, kDisplay, kDisplay},
      {"a number as typed", [](CellTest& t) { t.number_cell(3, 1, "12.5"); }, 3, 0, "12.5     ",
       kDisplay, kDisplay, kDisplay},
      {"a protected cell: P in the cursor colour",
       [](CellTest& t) {
         t.formula_cell(3, 1, "A1+B2+C3+D4", Decimal::from_int(3), {.protect = 1});
       },
       3, 0, "PA1+B2+C3+D4", kCursor, kDisplay, kDisplay},
      {"the protected cursor cell highlighted",
       [](CellTest& t) {
         // Makes C1 the cursor cell, which changes its colours even when it is drawn plain.
         t.st.cursor_col = 3;
         t.formula_cell(3, 1, "A1+B2+C3+D4", Decimal::from_int(3), {.protect = 1});
       },
       3, 1, "PA1+B2+C3+D4", kDisplay, kCursor, kDisplay},
      {"the protected cursor cell plain",
       [](CellTest& t) {
         t.st.cursor_col = 3;
         t.formula_cell(3, 1, "A1+B2+C3+D4", Decimal::from_int(3), {.protect = 1});
       },
       3, 0, "PA1+B2+C3+D4", kCursor, kProtect, kDisplay},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    c.setup(*this);
    st.global_formulas = 1;
    const int x = kA + 9 * (c.col - 1);
    DISPCELL_INPLACE(st, c.col, 1, c.lit);
    EXPECT_EQ(text(kLine1, x, static_cast<int>(c.shown.size())), c.shown);
    EXPECT_EQ(attr(kLine1, x), c.p_colour);
    EXPECT_TRUE(attrs_are(kLine1, x + 1, x + 8, c.own_colour));
    if (c.shown.size() > 9) {
      EXPECT_TRUE(
          attrs_are(kLine1, x + 9, x + static_cast<int>(c.shown.size()) - 1, c.spill_colour));
    }
  }
}

TEST_F(CellTest, FormulasSpillRepairUsesTheShownText) {
  // In show-formulas mode a formula whose text is wider than its column
  // covers the empty cell to its right again when the cursor leaves it.
  st.global_formulas = 1;
  // The value 1 would fit the column while the 11 characters of the formula do not. A repair that
  // measured the value would leave B1 blank.
  formula_cell(1, 1, "B2+C3+D4+E5", Decimal::from_int(1));
  st.cursor_col = 2;
  st.cursor_row = 1;
  DISPLINE(st, 1);
  DISPCELL(st, 2, 1, 1);
  st.cursor_row = 2;
  DISPCELL(st, 2, 1, 0);
  EXPECT_EQ(text(kLine1, kA, 13), "B2+C3+D4+E5  ");
  st.global_formulas = 0;
}

TEST_F(CellTest, BarGraphs) {
  // One character per style; the bargraph formats 2, 3 and 4 select them in this order, with the
  // colours kGraph1 to kGraph3.
  const char b1 = static_cast<char>(178), b2 = static_cast<char>(219), b3 = static_cast<char>(176);
  struct Case {
    const char* name;
    const char* value;
    Fmt fmt;
    int16_t lit;
    std::string shown;
    std::string colours;  // per column: g graph colour, d display, c cursor
  };
  // The value gives the number of characters: 3.4 draws three. Blanks beside the bar have the
  // display colour when it is left or right, but the graph colour when it is centred. A bar longer
  // than 9 keeps 8 characters and marks the cut side, with > at the right end or, when
  // right-justified, < at the left end. A negative value shows ERROR in the display colour.
  const Case cases[] = {
      {"style 1, left by default",
       "3.4",
       {.bargraph = 2},
       0,
       std::string(3, b1) + blanks(6),
       "gggdddddd"},
      {"style 1, right",
       "3.4",
       {.justify = 2, .bargraph = 2},
       0,
       blanks(6) + std::string(3, b1),
       "ddddddggg"},
      {"style 1, centred: the blanks in the graph colour",
       "3.4",
       {.justify = 1, .bargraph = 2},
       0,
       blanks(3) + std::string(3, b1) + blanks(3),
       "ggggggggg"},
      {"style 2 too long, cut with >",
       "12",
       {.bargraph = 3},
       0,
       std::string(8, b2) + ">",
       "ggggggggg"},
      {"style 3 too long and right, cut with <",
       "12",
       {.justify = 2, .bargraph = 4},
       0,
       "<" + std::string(8, b3),
       "ggggggggg"},
      {"80 is capped but still cut to the column",
       "80",
       {.bargraph = 2},
       0,
       std::string(8, b1) + ">",
       "ggggggggg"},
      {"highlighted: all in the cursor colour",
       "3.4",
       {.bargraph = 2},
       1,
       std::string(3, b1) + blanks(6),
       "ccccccccc"},
      {"a negative value is an error", "-1", {.bargraph = 2}, 0, "    ERROR", "ddddddddd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    number_cell(1, 1, c.value, c.fmt);
    st.cursor_row = 5;
    DISPCELL_INPLACE(st, 1, 1, c.lit);
    EXPECT_EQ(text(kLine1, kA, 9), c.shown);
    const int16_t graph = c.fmt.bargraph == 2 ? kGraph1 : c.fmt.bargraph == 3 ? kGraph2 : kGraph3;
    for (int i = 0; i < 9; ++i) {
      const char k = c.colours[static_cast<size_t>(i)];
      EXPECT_EQ(attr(kLine1, kA + i), k == 'g' ? graph : k == 'c' ? kCursor : kDisplay) << i;
    }
  }
}

TEST_F(CellTest, RowNumbersAndTheWidenedBorder) {
  struct Case {
    const char* name;
    int top_row;
    int16_t row;
    int16_t border_on;
    std::string label;
    int first_cell_col;
  };
  // The width of the label area follows the top row of the window, not the row drawn: from 950 it
  // has 4 columns and the cells start at 5. With the border off the columns stay reserved and are
  // blank in the display colour.
  const Case cases[] = {
      {"one digit", 1, 1, 1, "1  ", 4},
      {"three digits", 900, 901, 1, "901", 4},
      {"from 950 four columns", 950, 950, 1, "950 ", 5},
      {"four digits", 990, 1000, 1, "1000", 5},
      {"border off: blanks", 1, 3, 0, "   ", 4},
      {"border off and widened", 950, 951, 0, "    ", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    st.max_cols = 8;
    st.max_rows = 2000;
    reset();
    st.border_on = c.border_on;
    st.top_row = static_cast<int16_t>(c.top_row);
    number_cell(1, c.row, "5");
    DISPLINE(st, c.row);
    const int line = c.row - c.top_row + 2;
    EXPECT_EQ(text(line, 1, static_cast<int>(c.label.size())), c.label);
    EXPECT_TRUE(attrs_are(line, 1, static_cast<int>(c.label.size()),
                          c.border_on == 1 ? kBorder : kDisplay));
    EXPECT_EQ(text(line, c.first_cell_col, 9), "     5.00");
  }
}

TEST_F(CellTest, TitleRowPaddedToTheWidenedBorder) {
  st.max_cols = 8;
  st.max_rows = 2000;
  reset();
  st.title_row1 = 1;
  st.title_rows = 1;
  st.window_rows = 20;
  st.top_row = 950;
  DISPLINE(st, 1);
  // Row 1 needs one digit, but the top row 950 widens the area to 4, so the label is padded to
  // keep the cells of both rows aligned at column 5.
  EXPECT_EQ(text(2, 1, 5), "1    ");
  EXPECT_TRUE(attrs_are(2, 1, 4, kBorder));
  DISPLINE(st, 950);
  EXPECT_EQ(text(3, 1, 4), "950 ");
}

TEST_F(CellTest, LinesOutsideTheWindow) {
  // Rows below the window and rows scrolled off above it draw nothing; a
  // row beyond the sheet is an erased line.
  st.top_row = 250;
  // The window holds 21 rows, 250 to 270, so these two lie just outside it at either end.
  DISPLINE(st, 249);
  DISPLINE(st, 271);
  for (int l = 2; l <= 22; ++l) EXPECT_EQ(line_text(l), std::string(80, '#')) << l;
  DISPLINE(st, 257);
  EXPECT_EQ(line_text(9), std::string(80, ' '));
  EXPECT_TRUE(attrs_are(9, 1, 80, kDisplay));

  // With frozen title rows 1 and 2 and the window from row 10, row 5 is not
  // a title row and is not drawn.
  reset();
  st.title_row1 = 1;
  st.title_rows = 2;
  st.window_rows = 19;
  st.top_row = 10;
  st.first_free_row = 3;
  DISPLINE(st, 5);
  for (int l = 2; l <= 22; ++l) EXPECT_EQ(line_text(l), std::string(80, '#')) << l;
  DISPLINE(st, 2);
  EXPECT_EQ(text(3, 1, 3), "2  ");
  DISPLINE(st, 10);
  EXPECT_EQ(text(4, 1, 3), "10 ");
}

TEST_F(CellTest, TitleColumnsDrawnBeforeTheScrollingOnes) {
  st.title_col1 = 1;
  st.title_cols = 1;
  // Columns 2 to 4 lie between the title and the first scrolling column and are not on the screen;
  // E follows A directly at column 13.
  st.left_col = 5;
  st.first_free_col = 2;
  BORDER(st);
  text_cell(1, 1, "t");
  text_cell(5, 1, "e");
  text_cell(3, 1, "hidden by the window");
  DISPLINE(st, 1);
  EXPECT_EQ(text(kLine1, 1, 22), "1  t        e         ");
  DISPCELL_INPLACE(st, 1, 1, 0);
  EXPECT_EQ(text(kLine1, kA, 1), "t");
  DISPCELL_INPLACE(st, 3, 1, 0);  // not shown: nothing drawn
  EXPECT_EQ(text(kLine1, 1, 22), "1  t        e         ");
}

TEST_F(CellTest, CellsAreDrawnAtMostTheScreenWidthLessSix) {
  // On 40 columns a width-36 column is drawn 34 wide, from column 4 to 37;
  // nothing runs on into the next line.
  platform.video.set_mode(40, 25);
  st.screen_width = 40;
  st.col_width[1] = 36;
  fill_screen('#', 0x07);
  BORDER(st);
  number_cell(1, 1, "12.5");
  text_cell(1, 2, std::string(50, 'x'));
  st.cursor_row = 5;
  DISPLINE(st, 1);
  DISPLINE(st, 2);
  EXPECT_EQ(st.draw_width, 34);
  EXPECT_EQ(text(2, 1, 40), "1  " + blanks(29) + "12.50" + blanks(3));
  EXPECT_EQ(text(3, 1, 40), "2  " + std::string(34, 'x') + blanks(3));
  EXPECT_EQ(text(4, 1, 3), "###");
}

// The recalculation's drawer leaves a number as it is only while nothing it
// shows by has changed: each case changes one thing after a first drawing,
// and the second drawing must show what a fresh drawing shows.
TEST_F(CellTest, RecalculationDrawerRedrawsWhatChanged) {
  struct Case {
    const char* name;
    std::function<void(CellTest&)> change;
    std::string shown;  // cell A1 afterwards, its width
    int16_t colour;
  };
  const Case cases[] = {
      {"nothing", [](CellTest&) {}, "     7.00", kDisplay},
      {"the screen was written over", [](CellTest& t) { t.fill_screen('#', 0x07); }, "     7.00",
       kDisplay},
      {"the value", [](CellTest& t) { t.number_cell(1, 1, "8"); }, "     8.00", kDisplay},
      {"the global decimal places", [](CellTest& t) { t.st.glob_decimals = 0; }, "        7",
       kDisplay},
      {"the display colour", [](CellTest& t) { t.st.display_color = kMessage; }, "     7.00",
       kMessage},
      {"the cursor is on the cell",
       [](CellTest& t) {
         // Both the cursor and the recorded highlight are put on A1; its value and format stay the
         // same, yet the colour has to change.
         t.st.cursor_col = t.st.lit_col = 1;
         t.st.cursor_row = t.st.lit_row = 1;
       },
       "     7.00", kCursor},
      {"the column width", [](CellTest& t) { t.widths(1, 1, 6); }, "  7.00", kDisplay},
  };
  // Two of the cases change these settings, so they are kept here and put back after each reset()
  // before the first drawing.
  const int16_t decimals = st.glob_decimals;
  const int16_t colour = st.display_color;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    st.glob_decimals = decimals;
    st.display_color = colour;
    // A fresh drawer per case: it remembers what it drew, and a memory from the case before could
    // hide a missing redraw.
    display::WorksheetCellDrawer drawer;
    number_cell(1, 1, "7");
    st.cursor_col = 3;
    st.cursor_row = 5;
    drawer.draw_cell(st, 1, 1);
    EXPECT_EQ(text(kLine1, kA, 9), "     7.00");
    c.change(*this);
    drawer.draw_cell(st, 1, 1);
    const int w = static_cast<int>(c.shown.size());
    EXPECT_EQ(text(kLine1, kA, w), c.shown);
    EXPECT_TRUE(attrs_are(kLine1, kA, kA + w - 1, c.colour));
  }
}

// An error whose code names another cell shows that cell's text when it is
// a text cell: the other cell can change while the error's record stays.
TEST_F(CellTest, RecalculationDrawerRedrawsAnErrorShowingAnotherCell) {
  display::WorksheetCellDrawer drawer;
  number_cell(2, 2, "5");
  // A1 stores an error and a reference to B2. While B2 holds a number, A1 shows ERROR.
  formula_cell(1, 1, "B2", Decimal::error_marker(), {}, ref_item(2, 2));
  st.cursor_row = 5;
  drawer.draw_cell(st, 1, 1);
  EXPECT_EQ(text(kLine1, kA, 9), "    ERROR");
  // Nothing of A1 changes here, so a drawer that compared its record alone would leave ERROR
  // standing.
  text_cell(2, 2, "Hello");
  drawer.draw_cell(st, 1, 1);
  EXPECT_EQ(text(kLine1, kA, 9), "Hello    ");
}

}  // namespace
}  // namespace mox::testing_display
