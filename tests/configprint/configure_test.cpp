// The Configure menu and its Width, Height, Layout, Matrix and Printer
// sub-commands, run as the user sees them.
#include <string>

#include "configprint/configure_fixture.h"
#include "harness/put_cell.h"
#include "store/cellstore.h"

namespace mox::test::configure {
namespace {

// Running with no keys leaves Configure waiting at its menu. The path "/Configure," is 11
// characters from column 7, so it ends at column 17 and the cursor waits at column 18.
TEST_F(ConfigureTest, MenuShowsItsPathAndMessage) {
  run();
  ASSERT_TRUE(still_configuring());
  EXPECT_TRUE(at_menu()) << t.screen();
  EXPECT_EQ(t.attr(t.st.entry_line, 7), t.st.entry_color);
  EXPECT_TRUE(t.shows(TestSystem::message(58))) << t.screen();
  EXPECT_EQ(t.cursor_line(), t.st.entry_line);
  EXPECT_EQ(t.cursor_col(), 18);
}

// The last row opens Width with a small w and leaves it with Esc. That Esc belongs to the field,
// so the menu is still open afterwards, while an Esc typed at the menu itself goes back to the
// worksheet.
TEST_F(ConfigureTest, MenuKeysThatLeaveAndKeysItDoesNotKnow) {
  const struct {
    const char* keys;
    bool leaves;
  } table[] = {
      {esc, true},  {"\x03", true}, {backspace, true}, {enter, true},
      {"X", false}, {"7", false},   {" ", false},      {"w\x1b", false},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.keys)));
    // All rows share one system, so the bell count is taken before each run and compared with
    // itself, not with 0. Unknown keys are ignored in silence.
    const int bells = t.bells();
    run(c.keys);
    EXPECT_EQ(back_at_worksheet(), c.leaves) << t.screen();
    EXPECT_EQ(t.bells(), bells);
    if (c.leaves) {
      // The common return leaves the worksheet prompt on the entry line.
      EXPECT_EQ(entry_from(1, 6), "A1   >") << t.screen();
    } else {
      EXPECT_TRUE(at_menu()) << t.screen();
    }
  }
}

// Widths from 40 to 132 are taken. Video memory follows in steps: 40 gives 40 columns, 41 to 80
// give 80, and a larger width gives as many columns as asked. The space typed before each number
// empties the field first, so "0" is judged as 0 and not mixed with the digits of the 80 on offer.
TEST_F(ConfigureTest, WidthLimitsAndVideoMode) {
  const struct {
    const char* typed;
    int width;    // screen_width afterwards
    int columns;  // video memory columns afterwards
    int bells;
  } table[] = {
      {"40", 40, 40, 0},    {"41", 41, 80, 0}, {"80", 80, 80, 0},  {"100", 100, 100, 0},
      {"132", 132, 132, 0}, {"39", 80, 80, 1}, {"133", 80, 80, 1}, {"0", 80, 80, 1},
      {"999", 80, 80, 1},   {" ", 80, 80, 1},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.typed);
    TestSystem s;
    // The terminal must be as wide as the largest row, because a width beyond the terminal is cut
    // to fit and the 132 row would then fail.
    s.terminal.cols = 132;
    s.prepare_worksheet();
    configure_with(s, std::string("W ") + c.typed + enter);
    EXPECT_EQ(s.st.screen_width, c.width);
    EXPECT_EQ(s.platform.video.columns(), c.columns);
    EXPECT_EQ(s.bells(), c.bells);
    if (c.bells == 0) {
      EXPECT_EQ(s.text(s.st.entry_line, 7, 11), "/Configure,") << s.screen();
      // The window is drawn again for the new width.
      EXPECT_EQ(s.st.redraw_pending, 0);
      EXPECT_EQ(s.st.border_drawn, 1);
    } else {
      // Refused: the field again, holding the text as typed.
      EXPECT_EQ(s.text(s.st.entry_line, 18, 6), "Width,");
      // The field is three characters wide, in columns 24 to 26 just after "Width,". A refused
      // "39" is therefore compared as "39 ".
      std::string shown = c.typed;
      shown.resize(3, ' ');
      EXPECT_EQ(s.text(s.st.entry_line, 24, 3), shown) << s.screen();
    }
    // The profile's width is not what Width changes.
    EXPECT_EQ(s.st.width_setting, 0);
  }
}

// Asked for more than the terminal shows, Width and Height give what fits
// and the worksheet prompt says so once.
TEST_F(ConfigureTest, SizesBeyondTheTerminalAreCutToItAndTold) {
  // The third row shows that the cut is not simply to the terminal's width. 60 on a 50-column
  // terminal gives 40, since widths from 41 to 80 need 80 columns of video memory and 40 is the
  // size below that fits.
  const struct {
    const char* keys;
    int terminal_columns;
    int width, lines;
  } table[] = {{"W132", 100, 100, 25}, {"H32", 80, 80, 25}, {"W60", 50, 40, 25}};
  for (const auto& c : table) {
    SCOPED_TRACE(c.keys);
    TestSystem s;
    // The terminal is changed only after the worksheet is prepared, so the limit is met by the
    // size asked for in Configure and not by the starting screen.
    s.prepare_worksheet();
    s.terminal.cols = c.terminal_columns;
    // The first Enter ends the field and the second leaves the menu. The note appears at the
    // worksheet prompt, so without the second Enter it would not yet be shown.
    configure_with(s, std::string(c.keys) + enter + enter);
    EXPECT_EQ(s.st.screen_width, c.width);
    EXPECT_EQ(s.st.screen_lines, c.lines);
    EXPECT_EQ(s.platform.video.lines(), c.lines);
    EXPECT_EQ(s.st.entry_line, c.lines);
    EXPECT_TRUE(s.shows("Screen cut to fit terminal: ")) << s.screen();
    // The note is emptied once shown, which keeps later prompts from repeating it.
    EXPECT_TRUE(s.st.screen_note.empty());
  }
}

// "Width," takes columns 18 to 23 and the current width follows at 24. Digits typed before Esc
// stay in the field's text and never reach screen_width.
TEST_F(ConfigureTest, WidthOffersTheCurrentWidthAndLeavesUnchangedOnEscape) {
  run("W");
  EXPECT_EQ(entry_from(18, 9), "Width,80 ");
  EXPECT_TRUE(t.shows(TestSystem::message(59))) << t.screen();
  run(std::string("W12") + esc);
  EXPECT_TRUE(at_menu()) << t.screen();
  EXPECT_EQ(t.st.screen_width, 80);
}

// With cursor_quirk set, the cursor's start and end lines depend on the width: 6 and 7 at 40
// columns, 11 and 12 after asking for 90. The second change runs on the same system, so it also
// shows that the first pair is replaced.
TEST_F(ConfigureTest, WidthSetsTheCursorLinesWhenTheDisplayNeedsThem) {
  t.st.cursor_quirk = 1;
  run(std::string("W40") + enter);
  EXPECT_EQ(t.st.cursor_start, 6);
  EXPECT_EQ(t.st.cursor_end, 7);
  run(std::string("W90") + enter);
  EXPECT_EQ(t.st.cursor_start, 11);
  EXPECT_EQ(t.st.cursor_end, 12);
}

// Heights from 7 to 32 are taken. The cursor starts at C40 with row 30 at the top, so that the
// move back to A1 after a change of height can be seen.
TEST_F(ConfigureTest, HeightLimitsAndTheWindowBackAtA1) {
  const struct {
    const char* typed;
    int lines;
    int bells;
  } table[] = {
      {"7", 7, 0},   {"32", 32, 0}, {"24", 24, 0}, {"6", 25, 1},
      {"33", 25, 1}, {"0", 25, 1},  {"99", 25, 1},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.typed);
    TestSystem s;
    // 32 rows are needed for the tallest case, which would otherwise be cut to the terminal.
    s.terminal.rows = 32;
    s.prepare_worksheet();
    s.st.cursor_col = 3;
    s.st.cursor_row = 40;
    s.st.top_row = 30;
    configure_with(s, std::string("H ") + c.typed + enter);
    EXPECT_EQ(s.st.screen_lines, c.lines);
    EXPECT_EQ(s.bells(), c.bells);
    // After a refusal the window must be untouched, so the cursor is still on row 40 and the
    // checks of the new geometry do not apply.
    if (c.bells != 0) {
      EXPECT_EQ(s.st.cursor_row, 40);
      continue;
    }
    EXPECT_EQ(s.st.entry_line, c.lines);
    EXPECT_EQ(s.st.status_line, c.lines - 2);
    EXPECT_EQ(s.st.window_rows, c.lines - 4);
    EXPECT_EQ(s.platform.video.lines(), c.lines);
    EXPECT_EQ(s.st.cursor_col, 1);
    EXPECT_EQ(s.st.cursor_row, 1);
    EXPECT_EQ(s.st.top_row, 1);
    EXPECT_EQ(s.st.left_col, 1);
    EXPECT_EQ(s.text(c.lines, 7, 11), "/Configure,") << s.screen();
    // The last worksheet row of the window sits just above the message lines.
    const std::string last = std::to_string(c.lines - 4);
    EXPECT_EQ(s.text(c.lines - 3, 1, static_cast<int>(last.size())), last) << s.screen();
  }
}

TEST_F(ConfigureTest, LayoutTakesTheSixOrdersInAnyCase) {
  const struct {
    const char* typed;
    const char* layout;  // afterwards
    int entry_line;
    int bells;
  } table[] = {
      {"MED", "MED", 3, 0},  {"med", "MED", 3, 0}, {"EDM", "EDM", 1, 0},  {"DEM", "DEM", 23, 0},
      {"dmm", "DME", 25, 1}, {"D", "DME", 25, 1},  {"XYZ", "DME", 25, 1},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.typed);
    TestSystem s;
    s.prepare_worksheet();
    configure_with(s, std::string("L ") + c.typed + enter);
    EXPECT_EQ(s.st.layout, c.layout);
    EXPECT_EQ(s.st.entry_line, c.entry_line);
    EXPECT_EQ(s.bells(), c.bells);
    if (c.bells == 0) {
      EXPECT_EQ(s.text(c.entry_line, 7, 11), "/Configure,") << s.screen();
    }
  }
}

TEST_F(ConfigureTest, LayoutFromDmeBackToDme) {
  t.st.layout = "MED";
  run(std::string("L dme") + enter);
  EXPECT_EQ(t.st.layout, "DME");
  EXPECT_EQ(t.st.entry_line, 25);
  EXPECT_EQ(t.st.sheet_top_line, 1);
}

// Each script first types Q, which is no printer: it must be ignored without a bell and leave the
// question open for the real key. A single key chooses, in either case, and the stored name is
// filled with blanks to seven characters.
TEST_F(ConfigureTest, PrinterChoicesSetTheNameAndTheCodes) {
  const struct {
    const char* key;
    const char* name;
    const char* cpi10;
    const char* lpi8;
  } table[] = {
      {"E", "Epson  ", "\x1BP\x12", "\x1B\x30"},
      {"o", "Okidata", "\x1E", "\x1B\x38"},
      {"M", "MPI    ", "\x1B^", "\x1B\x30"},
      {"T", "Toshiba", "\x1B*2\x1B\x45\x31\x32", "\x1BL06"},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.key);
    TestSystem s;
    s.prepare_worksheet();
    configure_with(s, std::string("PQ") + c.key);
    EXPECT_EQ(s.st.printer_name, c.name);
    EXPECT_EQ(s.st.pr_10cpi, c.cpi10);
    EXPECT_EQ(s.st.pr_8lpi, c.lpi8);
    EXPECT_EQ(s.bells(), 0);
    EXPECT_EQ(s.text(s.st.entry_line, 7, 11), "/Configure,");
  }
}

TEST_F(ConfigureTest, PrinterLeftWithoutAChoiceKeepsTheModel) {
  run(std::string("P") + esc);
  EXPECT_TRUE(at_menu());
  // A choice of Epson would store the name with two blanks after it. The bare "Epson" therefore
  // proves that nothing was stored, not even the same model again.
  EXPECT_EQ(t.st.printer_name, "Epson");
  run("P");
  EXPECT_EQ(entry_from(18, 8), "Printer,");
  EXPECT_TRUE(t.shows(TestSystem::message(89)));
}

// ---- Matrix ----

// A number cell at (col, row).
void put_number(State& st, int16_t col, int16_t row) {
  // The format words passed on below are read from the state after this call, so it has to come
  // first.
  RETRIEVE(st, col, row);
  put_cell(st, col, row, celltype::number, "5", Decimal::from_int(5), "", st.cell_fmt_word1,
           st.cell_fmt_word2);
}

// The lines offered are 16384 divided by the columns, rounded down, and at most 9999: 100 columns
// give 163, 255 give 64, and 1 column gives 9999 instead of 16384. The lines field starts after
// the typed columns and a comma, so "100," from column 25 puts it at 29.
TEST_F(ConfigureTest, MatrixOffersTheLinesTheColumnsAllow) {
  const struct {
    const char* cols;
    const char* offered;  // the lines field as first shown
    int field_col;
  } table[] = {
      {"100", "163 ", 29}, {"1", "9999", 27}, {"64", "256 ", 28},
      {"255", "64  ", 29}, {"2", "8192", 27},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.cols);
    TestSystem s;
    s.prepare_worksheet();
    configure_with(s, std::string("M ") + c.cols + enter);
    EXPECT_EQ(s.text(s.st.entry_line, 18, 7), "Matrix,");
    EXPECT_EQ(s.text(s.st.entry_line, 25, c.field_col - 25), std::string(c.cols) + ",");
    EXPECT_EQ(s.text(s.st.entry_line, c.field_col, 4), c.offered) << s.screen();
    EXPECT_TRUE(s.shows(TestSystem::message(124))) << s.screen();
  }
}

// Columns must be 1 to 255, and columns times lines may not pass 16384. 100 by 164 is 16400 and is
// refused. In the row with two bells, 300 is refused and the columns question stays open, so the 0
// is refused there too.
TEST_F(ConfigureTest, MatrixRefusesAbsurdSizes) {
  const struct {
    const char* keys;
    int bells;
  } table[] = {
      {" 0\r", 1},         {" 256\r", 1},     {" 999\r", 1},
      {" 100\r 164\r", 1}, {" 100\r 0\r", 1}, {" 100\r 9999\r", 1},
      {" 1\r 9999\r", 0},  {" 300\r 0\r", 2}, {" \r", 1},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.keys)));
    TestSystem s;
    s.prepare_worksheet();
    configure_with(s, std::string("M") + c.keys);
    EXPECT_EQ(s.bells(), c.bells);
    // This must hold after refusals as well, since a refused answer leaves the old size in place.
    EXPECT_TRUE(s.st.max_cols >= 1 && s.st.max_cols <= 255);
    EXPECT_TRUE(s.st.max_rows >= 1 && s.st.max_cols * s.st.max_rows <= 16384);
  }
}

// With enough memory the product is no longer held to 16384; 64 by 32767 is over two million
// cells. The limit is then 32767, the largest int16_t, and 32768 is refused. The lines on offer
// still come from 16384, as the row with one column and a bare Enter shows.
TEST_F(ConfigureTest, MatrixWithMemoryTakesUpTo32767Lines) {
  const struct {
    const char* keys;
    int bells;
    int16_t cols, rows;
  } table[] = {
      {" 64\r 32767\r", 0, 64, 32767},
      {" 255\r 20000\r", 0, 255, 20000},
      {" 1\r\r", 0, 1, 16384},
      {" 64\r 32768\r 300\r", 1, 64, 300},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.keys)));
    TestSystem s;
    s.prepare_worksheet();
    s.st.memory_kb = 262144;
    configure_with(s, std::string("M") + c.keys);
    EXPECT_EQ(s.bells(), c.bells);
    EXPECT_EQ(s.st.max_cols, c.cols);
    EXPECT_EQ(s.st.max_rows, c.rows);
  }
}

// The two messages exclude each other, so both the presence of one and the absence of the other
// are checked.
TEST_F(ConfigureTest, MatrixWithMemoryNamesTheLargerLimit) {
  TestSystem s;
  s.prepare_worksheet();
  s.st.memory_kb = 262144;
  configure_with(s, "M 64\r");
  EXPECT_TRUE(s.shows(TestSystem::message(125))) << s.screen();
  EXPECT_FALSE(s.shows(TestSystem::message(124))) << s.screen();
}

TEST_F(ConfigureTest, MatrixSizeTakesEffectWhenTheMenuIsLeft) {
  put_number(t.st, 1, 1);
  // No question: only A1 is used. The worksheet stays until the menu is
  // left; then it is cleared and made anew at the new size.
  run(std::string("M100") + enter + " 150" + enter + "X" + esc);
  ASSERT_TRUE(back_at_worksheet()) << t.screen();
  EXPECT_EQ(t.st.max_cols, 100);
  EXPECT_EQ(t.st.max_rows, 150);
  // max_cols and max_rows hold the size asked for, while index_cols and index_rows hold the size
  // the worksheet is built with. They agree again only once the menu has been left.
  EXPECT_EQ(t.st.index_cols, 100);
  EXPECT_EQ(t.st.index_rows, 150);
  RETRIEVE(t.st, 1, 1);
  // RETRIEVE brings the cell into the state, where type 0 means empty: the number put in A1 has
  // gone with the old worksheet.
  EXPECT_EQ(t.st.cell_type, 0);
  EXPECT_EQ(t.st.cursor_col, 1);
  EXPECT_EQ(t.st.cursor_row, 1);
  EXPECT_EQ(t.bells(), 0);
}

TEST_F(ConfigureTest, MatrixKeepsTheWorksheetWhileTheMenuIsOpen) {
  put_number(t.st, 1, 1);
  run(std::string("M100") + enter + " 150" + enter);
  ASSERT_TRUE(still_configuring());
  EXPECT_TRUE(at_menu()) << t.screen();
  EXPECT_EQ(t.st.max_cols, 100);
  // The new size is already recorded, but the worksheet is still built for 64 columns and its
  // cells must stay readable until the menu is left.
  EXPECT_EQ(t.st.index_cols, 64);
  RETRIEVE(t.st, 1, 1);
  EXPECT_EQ(t.st.cell_type, t.st.type_number);
}

TEST_F(ConfigureTest, MatrixOnAUsedWorksheetAsksFirst) {
  put_number(t.st, 3, 7);
  // Filling C7 moves the last used row past 1, which is what makes Configure ask before it gives
  // up the worksheet. A worksheet with only A1 filled is not asked about.
  ASSERT_GT(t.st.last_row, 1);
  run("M");
  EXPECT_TRUE(t.shows(TestSystem::message(122))) << t.screen();
  run("MQ");  // asks again
  EXPECT_TRUE(t.shows(TestSystem::message(122)));
  run("MN");
  EXPECT_TRUE(at_menu());
  // The first Enter ends the columns, the second takes the lines on offer, 16384 / 32 = 512, and
  // Esc leaves the menu so that the worksheet is rebuilt.
  run(std::string("MY 32") + enter + enter + esc);
  ASSERT_TRUE(back_at_worksheet());
  EXPECT_EQ(t.st.max_cols, 32);
  EXPECT_EQ(t.st.max_rows, 512);
  EXPECT_EQ(t.st.index_cols, 32);
  EXPECT_EQ(t.st.index_rows, 512);
  RETRIEVE(t.st, 3, 7);
  EXPECT_EQ(t.st.cell_type, 0);
}

// The columns are stored only together with the lines. In every row 100 has been accepted as an
// answer, yet leaving the lines question still finds 64 by 256.
TEST_F(ConfigureTest, MatrixLeftAtTheLinesQuestionKeepsTheOldSize) {
  const struct {
    const char* keys;
    bool at_columns;  // Backspace goes back to the columns question
  } table[] = {
      {"MY100\r\x1b", false},
      {"MY100\r\x03", false},
      {"MY100\r\b", true},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.keys)));
    TestSystem s;
    s.prepare_worksheet();
    put_number(s.st, 2, 2);
    configure_with(s, std::string(c.keys));
    EXPECT_EQ(s.st.max_cols, 64);
    EXPECT_EQ(s.st.max_rows, 256);
    if (c.at_columns) {
      // The columns question offers the stored 64 again, not the 100 typed a moment before.
      EXPECT_EQ(s.text(s.st.entry_line, 25, 4), "64  ") << s.screen();
      EXPECT_TRUE(s.shows(TestSystem::message(123)));
    } else {
      EXPECT_EQ(s.text(s.st.entry_line, 7, 11), "/Configure,");
    }
    // Leaving Configure keeps the worksheet: its size did not change.
    configure_with(s, esc);
    EXPECT_EQ(s.st.index_cols, 64);
    RETRIEVE(s.st, 2, 2);
    EXPECT_EQ(s.st.cell_type, s.st.type_number);
  }
}

// The first Esc leaves the columns question for the menu, the second leaves the menu. Answering Y
// alone does not clear the worksheet; only a changed size does.
TEST_F(ConfigureTest, MatrixLeftAtTheColumnsQuestionChangesNothing) {
  put_number(t.st, 2, 2);
  run(std::string("MY 12") + esc + esc);
  ASSERT_TRUE(back_at_worksheet());
  EXPECT_EQ(t.st.max_cols, 64);
  EXPECT_EQ(t.st.index_cols, 64);
  RETRIEVE(t.st, 2, 2);
  EXPECT_EQ(t.st.cell_type, t.st.type_number);
}

}  // namespace
}  // namespace mox::test::configure
