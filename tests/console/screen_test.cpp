/*
 * Drives the screen routines through the shared State and checks the result in the video memory of
 * the test platform. Printing and erasing take line, column, colour and text from fields such as
 * out_line, out_col, out_attr and out_text, so a test fills those, makes the call and then reads
 * back characters, attributes, the cursor and the fields that changed. Flags such as recolour_only
 * and clear_full alter what a call writes and are set just before it. The last tests cover
 * CLRTITLE, which gives frozen title rows and columns back to the window, and STRING, which
 * expands bracket codes in place.
 */
#include "console/screen.h"

#include <functional>

#include "console/error.h"
#include "console_fixture.h"

namespace mox::test {
namespace {

using ScreenTest = ConsoleTest;

TEST_F(ScreenTest, PoscursrFoldsColumnsAbove256OntoTheNextLine) {
  struct Case {
    int line, col, want_line, want_col;
  } cases[] = {{5, 10, 5, 10}, {1, 256, 1, 256}, {5, 257, 6, 177}, {3, 300, 4, 220}};
  for (const auto& c : cases) {
    POSCURSR(st, static_cast<int16_t>(c.line), static_cast<int16_t>(c.col));
    EXPECT_EQ(st.out_line, c.line) << c.col;
    EXPECT_EQ(platform.video.cursor_line(), c.want_line) << c.col;
    EXPECT_EQ(platform.video.cursor_col(), c.want_col) << c.col;
    EXPECT_EQ(st.out_col, c.col) << "the print position keeps the column as given";
  }
}

TEST_F(ScreenTest, CursorShapes) {
  st.cursor_start = 11;
  st.cursor_end = 12;
  CURSON(st);
  EXPECT_EQ(platform.video.cursor_start(), 11);
  EXPECT_EQ(platform.video.cursor_end(), 12);
  st.insert_mode = 1;
  CURSON(st);
  EXPECT_EQ(platform.video.cursor_start(), 2);
  EXPECT_EQ(platform.video.cursor_end(), 12);
  EXPECT_TRUE(platform.video.cursor_visible());
  CURSOFF(st);
  EXPECT_EQ(platform.video.cursor_start(), 32);
  EXPECT_EQ(platform.video.cursor_end(), 32);
  EXPECT_FALSE(platform.video.cursor_visible());
}

TEST_F(ScreenTest, EmptyTextPrintsNothing) {
  st.out_line = 3;
  st.out_col = 7;
  st.out_text = "";
  const uint64_t before = platform.video.version();
  PRTATTR(st);
  EXPECT_EQ(st.out_col, 7);
  EXPECT_EQ(platform.video.version(), before);
}

// Each write path: where the text lands, how it wraps and whether the
// cursor moves.
TEST_F(ScreenTest, WritePaths) {
  struct Case {
    const char* name;
    int width, method;
    int col;              // text "ABCDE" printed on line 3 from here
    int second_line_col;  // where "DE" lands on line 4 (0: stays on line 3)
    bool cursor_moves;
  } cases[] = {
      {"direct on 80 columns runs on into the next line", 80, 1, 78, 1, false},
      {"direct within the line", 80, 1, 10, 0, false},
      {"40 columns goes through the display services", 40, 1, 38, 1, true},
      {"display services wrap at 80", 80, 2, 78, 1, true},
      {"display services on 40 columns wrap at 40", 40, 2, 38, 1, true},
  };
  for (const auto& c : cases) {
    set_width(c.width);
    st.display_method = static_cast<int16_t>(c.method);
    platform.video.set_cursor(20, 20);
    st.out_line = 3;
    st.out_col = static_cast<int16_t>(c.col);
    st.out_attr = 0x1E;
    st.out_text = "ABCDE";
    PRTATTR(st);
    EXPECT_EQ(st.out_col, c.col + 5) << c.name;
    if (c.second_line_col == 0) {
      EXPECT_EQ(text(3, c.col, 5), "ABCDE") << c.name;
    } else {
      EXPECT_EQ(text(3, c.col, 3), "ABC") << c.name;
      EXPECT_EQ(text(4, 1, 2), "DE") << c.name;
      EXPECT_EQ(attr(4, 2), 0x1E) << c.name;
    }
    EXPECT_EQ(attr(3, c.col), 0x1E) << c.name;
    EXPECT_EQ(platform.video.cursor_line() != 20 || platform.video.cursor_col() != 20,
              c.cursor_moves)
        << c.name;
  }
}

TEST_F(ScreenTest, AttributeZeroKeepsTheColoursOnScreen) {
  for (int method : {1, 2}) {
    platform.video.write_string_direct("......", 5, 1, 0x1E);
    // Column 2 gets a colour of its own, so taking one colour for the whole text would show: each
    // column has to keep what it had.
    platform.video.put(5, 2, {'.', 0x2F});
    st.display_method = static_cast<int16_t>(method);
    st.out_line = 5;
    st.out_col = 1;
    st.out_attr = 0;
    st.out_text = "xyz";
    PRTATTR(st);
    EXPECT_EQ(text(5, 1, 6), "xyz...") << method;
    EXPECT_EQ(attr(5, 1), 0x1E) << method;
    EXPECT_EQ(attr(5, 2), 0x2F) << method;
    EXPECT_EQ(st.out_col, 4) << method;
  }
}

TEST_F(ScreenTest, RecolourOnlyKeepsTheCharactersOnScreen) {
  platform.video.write_string_direct("hello", 6, 1, 0x07);
  st.recolour_only = 1;
  st.out_line = 6;
  st.out_col = 2;
  st.out_attr = 0x4E;
  st.out_text = "XXX";
  PRTATTR(st);
  // The text counts only by its length here: three characters recolour columns 2 to 4 and move the
  // print column from 2 to 5.
  EXPECT_EQ(text(6, 1, 5), "hello");
  EXPECT_EQ(attr(6, 1), 0x07);
  EXPECT_TRUE(attrs_are(6, 2, 4, 0x4E));
  EXPECT_EQ(attr(6, 5), 0x07);
  EXPECT_EQ(st.out_col, 5);
}

TEST_F(ScreenTest, ColourEntriesPrintInTheirAreaColour) {
  struct Case {
    void (*print)(State&);
    int16_t colour;
  } cases[] = {{[](State& s) { PRTSCRN(s, s.out_line, s.out_col, s.out_text); }, kDisplay},
               {PRTMSG, kMessage},
               {PRTENTRY, kEntry},
               {PRTBORDR, kBorder},
               {PRTPROT, kProtect}};
  int line = 2;
  for (const auto& c : cases) {
    st.out_line = static_cast<int16_t>(line);
    st.out_col = 1;
    st.out_attr = 0x77;
    st.out_text = "ab";
    c.print(st);
    EXPECT_EQ(st.out_attr, c.colour);
    EXPECT_TRUE(attrs_are(line, 1, 2, c.colour)) << line;
    ++line;
  }
}

TEST_F(ScreenTest, PrintEntryAtWritesTheEntryLineAndMarksItDirty) {
  st.entry_dirty = 0;
  st.out_line = 3;
  st.out_attr = 0x77;
  print_entry_at(st, 7, "/Load,");
  EXPECT_EQ(text(24, 7, 6), "/Load,");
  EXPECT_TRUE(attrs_are(24, 7, 12, kEntry));
  EXPECT_EQ(text(24, 13, 1), " ") << "nothing beyond the text";
  EXPECT_EQ(st.out_line, 24);
  EXPECT_EQ(st.out_col, 13);
  EXPECT_EQ(st.out_text, "/Load,");
  EXPECT_EQ(st.entry_dirty, 1);
  EXPECT_EQ(line_text(3), std::string(80, ' ')) << "the line it was set to is not the entry line";
}

TEST_F(ScreenTest, EraseolUsesTheColourOfTheLinesArea) {
  struct Case {
    int line;
    int16_t colour;
  } cases[] = {{1, kDisplay}, {22, kMessage}, {23, kMessage}, {24, kEntry}, {10, 0x5C}};
  for (const auto& c : cases) {
    platform.video.write_string_direct(std::string(80, '#'), c.line, 1, 0x07);
    st.out_line = static_cast<int16_t>(c.line);
    st.out_col = 30;
    st.out_attr = 0x5C;
    // Turned on first so that the check below can tell that ERASEOL hides it.
    CURSON(st);
    ERASEOL(st);
    EXPECT_EQ(text(c.line, 1, 29), std::string(29, '#')) << c.line;
    EXPECT_EQ(text(c.line, 30, 51), std::string(51, ' ')) << c.line;
    EXPECT_TRUE(attrs_are(c.line, 30, 80, c.colour)) << c.line;
    EXPECT_EQ(st.out_col, 30) << c.line;
    EXPECT_EQ(platform.video.cursor_col(), 30) << c.line;
    EXPECT_FALSE(platform.video.cursor_visible()) << c.line;
  }
}

TEST_F(ScreenTest, EraseolStopsAtTheLogicalWidth) {
  set_width(80);
  st.screen_width = 60;
  platform.video.write_string_direct(std::string(80, '#'), 10, 1, 0x07);
  st.out_line = 10;
  st.out_col = 51;
  ERASEOL(st);
  EXPECT_EQ(text(10, 51, 10), std::string(10, ' '));
  EXPECT_EQ(text(10, 61, 20), std::string(20, '#'));
}

TEST_F(ScreenTest, EraseolBeyondTheWidthDoesNothing) {
  platform.video.write_string_direct("#", 10, 80, 0x07);
  CURSON(st);
  st.out_line = 10;
  st.out_col = 81;
  const uint64_t before = platform.video.version();
  ERASEOL(st);
  EXPECT_EQ(platform.video.version(), before);
  EXPECT_TRUE(platform.video.cursor_visible());
}

TEST_F(ScreenTest, ClrscrnPaintsTheAreas) {
  for (int width : {80, 40}) {
    set_width(width);
    st.border_on = 1;
    CLRSCRN(st);
    // The quotient is the high half of the attribute, its background colour, since the screen edge
    // takes a plain colour number.
    EXPECT_EQ(platform.video.border(), kDisplay / 16);
    EXPECT_TRUE(attrs_are(1, 1, width, kBorder)) << width;
    EXPECT_TRUE(attrs_are(2, 1, 3, kBorder)) << width;
    EXPECT_TRUE(attrs_are(2, 4, width, kDisplay)) << width;
    EXPECT_TRUE(attrs_are(21, 4, width, kDisplay)) << width;
    EXPECT_TRUE(attrs_are(22, 1, width, kMessage)) << width;
    EXPECT_TRUE(attrs_are(23, 1, width, kMessage)) << width;
    EXPECT_TRUE(attrs_are(24, 1, width, kEntry)) << width;
    EXPECT_TRUE(attrs_are(25, 1, 3, kBorder)) << width;
    EXPECT_EQ(line_text(2), std::string(static_cast<size_t>(width), ' '));
  }
  st.border_on = 0;
  CLRSCRN(st);
  EXPECT_TRUE(attrs_are(1, 1, 40, kDisplay));
  EXPECT_TRUE(attrs_are(2, 1, 40, kDisplay));
}

TEST_F(ScreenTest, ClrscrnNarrowLogicalWidthPaintsTheBorderLineInTwoParts) {
  st.screen_width = 60;
  CLRSCRN(st);
  EXPECT_TRUE(attrs_are(1, 1, 60, kBorder));
  EXPECT_TRUE(attrs_are(1, 61, 80, kDisplay));
}

TEST_F(ScreenTest, ClrscrnRecolourFullKeepsEveryCharacter) {
  for (int l = 1; l <= 25; ++l)
    platform.video.write_string_direct(std::string(80, static_cast<char>('A' + l)), l, 1, 0x07);
  st.recolour_only = 1;
  st.clear_full = 1;
  st.out_attr = 0x3C;
  CLRSCRN(st);
  for (int l = 1; l <= 25; ++l) {
    EXPECT_EQ(line_text(l), std::string(80, static_cast<char>('A' + l))) << l;
    EXPECT_TRUE(attrs_are(l, 1, 80, 0x3C)) << l;
  }
  // Both flags apply to one call and are cleared by it; left set, they would change the next
  // CLRSCRN.
  EXPECT_EQ(st.recolour_only, 0);
  EXPECT_EQ(st.clear_full, 0);
}

TEST_F(ScreenTest, ClrscrnFullBlanksEverythingInOneColour) {
  platform.video.write_string_direct("junk", 22, 1, 0x07);
  st.clear_full = 1;
  st.out_attr = 0x70;
  CLRSCRN(st);
  for (int l = 1; l <= 25; ++l) EXPECT_TRUE(attrs_are(l, 1, 80, 0x70)) << l;
  EXPECT_EQ(line_text(22), std::string(80, ' '));
  EXPECT_EQ(st.clear_full, 0);
}

TEST_F(ScreenTest, ClrtitleClearsRowsColumnsOrBoth) {
  struct Case {
    const char* which;
    bool rows_cleared, cols_cleared;
  } cases[] = {{"V", false, true}, {"H", true, false}, {"B", true, true}, {"", true, true}};
  for (const auto& c : cases) {
    // CLRTITLE changes these fields, so they are set anew for each case. V drops the title
    // columns, H the title rows, and B or an empty buffer both.
    st.title_row1 = 4;
    st.title_rows = 2;
    st.top_row = 9;
    st.window_rows = 17;
    st.first_free_row = 6;
    st.title_col1 = 3;
    st.title_cols = 1;
    st.left_col = 7;
    st.first_free_col = 4;
    st.redraw_pending = 0;
    st.border_drawn = 1;
    st.input_buf = c.which;
    CLRTITLE(st);
    EXPECT_EQ(st.redraw_pending, 1) << c.which;
    if (c.rows_cleared) {
      // The scrolling window takes the title rows back: it starts at the former first title row,
      // 4, and grows by the two rows from 17 to 19.
      EXPECT_EQ(st.top_row, 4) << c.which;
      EXPECT_EQ(st.title_row1, 0) << c.which;
      EXPECT_EQ(st.window_rows, 19) << c.which;
      EXPECT_EQ(st.first_free_row, 1) << c.which;
      EXPECT_EQ(st.title_rows, 0) << c.which;
    } else {
      EXPECT_EQ(st.title_row1, 4) << c.which;
      EXPECT_EQ(st.window_rows, 17) << c.which;
    }
    if (c.cols_cleared) {
      EXPECT_EQ(st.left_col, 3) << c.which;
      EXPECT_EQ(st.title_col1, 0) << c.which;
      EXPECT_EQ(st.first_free_col, 1) << c.which;
      EXPECT_EQ(st.title_cols, 0) << c.which;
      // Dropping title columns changes which letters stand in the border, so it is marked as not
      // drawn; dropping rows alone leaves that mark as it is.
      EXPECT_EQ(st.border_drawn, 0) << c.which;
    } else {
      EXPECT_EQ(st.title_col1, 3) << c.which;
      EXPECT_EQ(st.border_drawn, 1) << c.which;
    }
  }
}

TEST_F(ScreenTest, ClrtitleWithoutTitlesStillResetsAndMarksRedraw) {
  // A title_row1 of 0 means there are no title rows, so top_row and window_rows stay although
  // title_rows is 3; the count is still reset.
  st.title_row1 = 0;
  st.top_row = 9;
  st.window_rows = 17;
  st.title_rows = 3;
  st.input_buf = "B";
  CLRTITLE(st);
  EXPECT_EQ(st.top_row, 9);
  EXPECT_EQ(st.window_rows, 17);
  EXPECT_EQ(st.title_rows, 0);
  EXPECT_EQ(st.first_free_row, 1);
  EXPECT_EQ(st.redraw_pending, 1);
}

TEST_F(ScreenTest, StringExpandsBracketCodes) {
  using namespace std::string_literals;
  // A code below 256 becomes one byte, 256 to 511 a zero byte and the code less 256, and a larger
  // one stays as text. Scanning goes on one byte after the opening bracket: [91] yields a bracket
  // that is passed over, while [347] yields a zero byte and 347 - 256 = 91, a bracket that is read
  // again and makes an A of the 65] behind it. Spaces inside are ignored, an exponent is allowed,
  // empty or non-numeric contents count as 0, and a bracket without its partner stays.
  struct Case {
    std::string in, out;
  } cases[] = {
      {"A[65]B[256]C", "AAB\0\0C"s},
      {"[600]x", "[600]x"},
      {"[91]65]", "[65]"},
      {"[347]65]", "\0A"s},
      {"abc[", "abc["},
      {"ab[12", "ab[12"},
      {"x]y[", "x]y["},
      {"", ""},
      {"[13]", "\r"},
      {"[ 6 5 ]", "A"},
      {"[65.4]", "A"},
      {"[abc]", "\0"s},
      {"[]z", "\0z"s},
      {"[511]", "\0\xFF"s},
      {"[512][66]", "[512]B"},
      {"[1E2]", "d"},
      {"[0 E315]", "\0"s},
      {"[1E315]x", "[1E315]x"},
      {"[376][377]", "\0x\0y"s},
  };
  for (const auto& c : cases) {
    std::string s = c.in;
    STRING(st, s);
    EXPECT_EQ(s, c.out) << c.in;
  }
  EXPECT_EQ(st.err_code, 0);
}

TEST_F(ScreenTest, StringWithANegativeCodeEndsInTheErrorReporter) {
  keys.key(13);
  std::string s = "a[-5]b";
  STRING(st, s);
  EXPECT_EQ(st.err_code, err::illegal_function);
  EXPECT_NE(line_text(22).find("A program error has occurred in MOX-TAB."), std::string::npos);
  EXPECT_NE(line_text(23).find("Error 5 at line"), std::string::npos);
  EXPECT_TRUE(keys.keys.empty()) << "the reporter waited for Enter";
}

}  // namespace
}  // namespace mox::test
