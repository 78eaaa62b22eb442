// Print: the layout sent to the printer, compared byte for byte with the
// expected files, for the cases where the layout rules meet: strips, page
// ends and tops, headings and footings, borders, margins, copies, double
// spacing, text placement, dot commands, directives and the cell listing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "print_fixture.h"
#include "store/celcoord.h"
#include "store/encode.h"

namespace mox::test {
namespace {

TEST_F(PrintTest, CellsArePlacedAsOnTheScreen) {
  State& st = t.st;
  // The widths add up to 12 + 6 + 0 + 8 = 26. The column of width zero lies inside the range, so
  // text running on from A or B has to pass it to reach D.
  st.col_width[1] = 12;
  st.col_width[2] = 6;
  st.col_width[3] = 0;
  st.col_width[4] = 8;
  // These 22 characters have 18 columns before D1, which is filled, so the text meets its
  // neighbour.
  put(1, 1, "\"Left text that runs on");
  put(4, 1, "\"next");
  put(1, 2, "\"right", [](State& s) { s.cell_justify = 2; });
  // At 14 characters in a column of 6, right-justified text has to run to the left, towards the
  // filled A2.
  put(2, 2, "\"runs leftwards", [](State& s) { s.cell_justify = 2; });
  put(4, 2, "\"mid", [](State& s) { s.cell_justify = 1; });
  put(1, 3, "1234.5");
  put(2, 3, "123456789");
  put(3, 3, "\"zero width");
  put(4, 3, "7", [](State& s) { s.cell_hide = 1; });
  put(1, 4, "=A3*2");
  put(2, 4, "5", [](State& s) {
    s.cell_bargraph = 3;
    s.cell_decimals = 0;
  });
  put(4, 4, "-3", [](State& s) { s.cell_justify = 3; });
  // The right edge of column B is at 18, so 20 characters reach two places past the left edge of
  // column A, into the margin.
  put(2, 5, "\"runs into the margin", [](State& s) { s.cell_justify = 2; });
  put(1, 6, "\"ab");
  // Ten characters in a column of 6 take four from column A; "ab" uses two of its 12, so the two
  // texts do not meet.
  put(2, 6, "\"0123456789", [](State& s) { s.cell_justify = 2; });
  put(1, 7, "\"centred wider than its column", [](State& s) { s.cell_justify = 1; });
  ASSERT_TRUE(print(to_printer("A1:D7", ""))) << t.screen();
  expect_output("cells.txt", t.printer.bytes);
}

}  // namespace
}  // namespace mox::test

namespace mox::test {
namespace {

// Twenty columns of ten characters: 200 characters a line.
void wide_sheet(PrintBench& p, State& st, int rows) {
  // The longest entry, such as "T4-cell", has 7 characters and stays inside its column, so a
  // strip's edge does not cut through running text.
  for (int16_t c = 1; c <= 20; ++c) {
    st.col_width[static_cast<size_t>(c)] = 10;
    for (int16_t r = 1; r <= rows; ++r)
      p.put_cell(c, r, "\"" + col_letters(c) + std::to_string(r) + "-cell");
  }
}

// Pages of `page_lines` without margins; columns A and B ten wide.
void bare_pages(State& st, int16_t page_lines) {
  st.col_width[1] = 10;
  st.col_width[2] = 10;
  st.page_lines = page_lines;
  st.top_margin = 0;
  st.left_margin = 0;
}

// A width of 80 with left margin 0 takes eight columns of ten, so the twenty columns make strips
// of 8, 8 and 4. Each ends its own sheet, hence three form feeds.
TEST_F(PrintTest, WideRangePrintsInStripsEachOnANewSheet) {
  wide_sheet(*this, t.st, 3);
  ASSERT_TRUE(print(to_printer("A1:T3", "O", answer("0")))) << t.screen();
  expect_output("strips.txt", t.printer.bytes);
  EXPECT_EQ(std::count(t.printer.bytes.begin(), t.printer.bytes.end(), '\f'), 3);
}

TEST_F(PrintTest, WideRangeWithFootingStillStartsEachStripOnANewSheet) {
  wide_sheet(*this, t.st, 4);
  t.st.page_lines = 6;
  // O takes one number, the left margin, and F a first and a last row. Row 4 is the footing, which
  // leaves rows 1 to 3 as the body of each strip.
  ASSERT_TRUE(print(to_printer("A1:T4", "OF", answer("0") + answer("4") + answer("4"))))
      << t.screen();
  expect_output("strips_footing.txt", t.printer.bytes);
}

TEST_F(PrintTest, PagesWithBordersTopMarginAndPageNumbers) {
  State& st = t.st;
  st.col_width[1] = 12;
  st.col_width[2] = 4;
  // Row 1 is also the heading row, so its # has to show a new number on each page.
  put(1, 1, "\"KEYWORD(Page #)");
  for (int16_t r = 2; r <= 9; ++r)
    put(2, r, std::to_string(r), [](State& s) { s.cell_decimals = 0; });
  st.page_lines = 5;
  // B asks nothing further, T and O take one number each, and H takes a first and a last row.
  ASSERT_TRUE(
      print(to_printer("A1:B9", "BTOH", answer("1") + answer("3") + answer("1") + answer("1"))))
      << t.screen();
  expect_output("pages_borders.txt", t.printer.bytes);
  EXPECT_EQ(st.page_number, 1) << "the exit sets the page number back";
}

TEST_F(PrintTest, HeadingAndFootingRowsFrameEveryPage) {
  State& st = t.st;
  st.col_width[1] = 8;
  st.col_width[2] = 8;
  put(1, 1, "\"Title");
  put(1, 2, "\"Item");
  put(2, 2, "\"Qty", [](State& s) { s.cell_justify = 2; });
  put(1, 3, "\"KEYWORD(- # -)", [](State& s) { s.cell_justify = 1; });
  for (int16_t r = 4; r <= 10; ++r) {
    put(1, r, "\"item" + std::to_string(r));
    put(2, r, std::to_string(r * 10), [](State& s) { s.cell_decimals = 0; });
  }
  // Rows 1 and 2 are the heading and row 3 the footing. With the seven body rows that makes ten
  // lines, more than a page of 8 holds, so the frame has to be repeated on a second page.
  st.page_lines = 8;
  st.top_margin = 0;
  ASSERT_TRUE(
      print(to_printer("A1:B10", "HF", answer("1") + answer("2") + answer("3") + answer("3"))))
      << t.screen();
  expect_output("heading_footing.txt", t.printer.bytes);
}

TEST_F(PrintTest, DotCommandsSendCodesAndBreakPages) {
  bare_pages(t.st, 10);
  put(1, 1, "\"line 1");
  put(1, 2, "\".cp 5");  // 10 - 1 - 1 = 8 lines left: no break
  put(1, 3, "\"line 3");
  put(1, 4, "\"line 4");
  put(1, 5, "\"line 5");
  put(1, 6, "\"line 6");
  // A row holding a dot command takes no line on the page. Rows 1, 3, 4, 5 and 6 have been
  // printed, which gives the 5 in the sum.
  put(1, 7, "\".CP 5");  // 10 - 5 - 1 = 4 lines left: a new page
  put(1, 8, "\"after cp");
  put(2, 8, "\".cpi 12");
  // The command in column A takes the whole row, so the text beside it in column B is lost.
  put(1, 9, "\".PA");
  put(2, 9, "\"not printed");
  put(1, 10, "\".LPI8");
  put(2, 10, "\"eight lpi");
  // This entry and the next begin with a dot but match none of the commands used above; the
  // expected file fixes what becomes of them.
  put(1, 11, "\".CPX");
  put(1, 12, "\".note");
  ASSERT_TRUE(print(to_printer("A1:B12", ""))) << t.screen();
  expect_output("dot_commands.txt", t.printer.bytes);
}

TEST_F(PrintTest, DirectivesInFormulaCellsActAsDotCommands) {
  bare_pages(t.st, 10);
  for (int16_t r = 1; r <= 5; ++r) put(1, r, "\"line " + std::to_string(r));
  // Five lines have been printed, one for each row so far. PAGE breaks when fewer lines are left
  // than it asks for, so 4 of 4 stays on the page and 5 of 4 does not.
  put(2, 6, "=PAGE(4)");  // 10 - 5 - 1 = 4 lines left: no break, the row is not printed
  put(2, 7, "=PAGE(5)");  // 5 is more than the 4 left: a new page
  put(1, 8, "\"hidden");
  put(2, 8, "=NOPRINT");
  put(1, 9, "\"over");
  put(2, 9, "=NOLF");
  put(1, 10, "\"under");
  put(2, 10, "=CPI(17)");
  // An ordinary formula that shows the text of A10: a formula cell has to print its value unless
  // it holds a directive.
  put(1, 11, "=A10");
  put(2, 11, "=LPI(6)");
  put(2, 12, "=PAGE");
  put(1, 13, "\"last");
  ASSERT_TRUE(print(to_printer("A1:B13", ""))) << t.screen();
  expect_output("directives.txt", t.printer.bytes);
}

TEST_F(PrintTest, LastRowFillingThePageLeavesNoEmptySheet) {
  State& st = t.st;
  st.col_width[1] = 8;
  // The heading takes one of the three lines, so each page holds two body rows: 2 and 3, then 4
  // and 5. The last row fills the second page exactly, and no third sheet may follow.
  st.page_lines = 3;
  st.top_margin = 0;
  st.left_margin = 0;
  put(1, 1, "\"head");
  for (int16_t r = 2; r <= 5; ++r) put(1, r, "\"row " + std::to_string(r));
  ASSERT_TRUE(print(to_printer("A1:A5", "H", answer("1") + answer("1")))) << t.screen();
  expect_output("full_last_page.txt", t.printer.bytes);
}

TEST_F(PrintTest, CellListingShowsEveryCellWithItsFormats) {
  State& st = t.st;
  st.page_lines = 4;
  st.top_margin = 1;
  st.left_margin = 2;
  put(1, 1, "\"plain text");
  // The format fields get settings other than plain ones together, so that each has to show in the
  // listing of a single cell.
  put(2, 1, "12.5", [](State& s) {
    s.cell_decimals = 12;
    s.cell_justify = 1;
    s.cell_commas = 2;
    s.cell_bargraph = 4;
    s.cell_dollar = 1;
    s.cell_parens = 2;
    s.cell_percent = 1;
    s.cell_hide = 3;
    s.cell_protected = 1;
    s.cell_zero_blank = 2;
  });
  put(1, 2, "=B1*2+SUM(A1:B1)", [](State& s) { s.cell_justify = 3; });
  put(3, 3, "\"last", [](State& s) {
    s.cell_bargraph = 1;
    s.cell_hide = 2;
  });
  // The blanks belong to the entry: OTHER.TAB with five of them is 14 characters long, as is
  // PEOPLE with eight in the next cell.
  put(1, 4, "12", [](State& s) {
    s.cell_xref = "C" + std::string("OTHER.TAB") + std::string(5, ' ') + ref_item(2, 17);
  });
  put(2, 4, "\"Smith", [](State& s) {
    s.cell_xref = "FPEOPLE        NAME        \"SMITH\"" + std::string(18, ' ') + "2  FIRST#";
  });
  st.copies = 3;  // copies do not apply to the listing
  // C asks for the cell listing and D for double spacing, so the page of 4 lines has to count the
  // empty lines too.
  ASSERT_TRUE(print(to_printer("ALL", "CD"))) << t.screen();
  expect_output("listing.txt", t.printer.bytes);
}

TEST_F(PrintTest, ShowFormulasPrintsEntriesWithProtection) {
  State& st = t.st;
  st.global_formulas = 1;
  st.col_width[1] = 6;
  st.col_width[2] = 6;
  st.col_width[3] = 6;
  // The formula has 8 characters in a column of 6 and a filled cell to its right, so the entry
  // meets its neighbour.
  put(1, 1, "=B1+C1*2");
  put(2, 1, "\"txt");
  put(3, 1, "5", [](State& s) { s.cell_protected = 1; });
  put(1, 2, "\"hidden", [](State& s) { s.cell_hide = 1; });
  ASSERT_TRUE(print(to_printer("A1:C2", ""))) << t.screen();
  expect_output("formulas.txt", t.printer.bytes);
}

// Settings no one would choose, from the dialogue or a profile: each
// printout ends, with the pages it asks for.
TEST(PrintSettings, AbsurdValuesStillEnd) {
  // With one line to a page the six rows make six sheets. In the last case each of the 99 copies
  // takes two sheets, which gives 198 form feeds.
  struct Case {
    const char* name;
    std::function<void(State&)> set;
    std::string options;
    std::string answers;
    long form_feeds;
  } const cases[] = {
      {"no page length", [](State& st) { st.page_lines = 0; }, "", "", 1},
      {"footing larger than the page", [](State& st) { st.page_lines = 1; }, "F",
       answer("1") + answer("9"), 1},
      {"heading larger than the page", [](State& st) { st.page_lines = 2; }, "H",
       answer("1") + answer("5"), 2},
      {"page of one line", [](State& st) { st.page_lines = 1; }, "", "", 6},
      {"margin from a profile beyond the width", [](State& st) { st.left_margin = 600; }, "", "",
       8},
      {"largest margins and copies", [](State&) {}, "OMT",
       answer("99") + answer("99") + answer("99"), 99 * 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrintBench p;
    for (int16_t r = 1; r <= 6; ++r) p.put(1, r, "\"row " + std::to_string(r));
    // The setting is made after the cells are stored and just before the command runs, so it takes
    // effect in the printout alone.
    c.set(p.t.st);
    ASSERT_TRUE(p.print(p.to_printer("A1:A6", c.options, c.answers))) << p.t.screen();
    const std::string& out = p.t.printer.bytes;
    // A failure shows the first 400 bytes, since 99 copies would bury the message.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\f'), c.form_feeds)
        << visible(out.substr(0, 400));
  }
}

}  // namespace
}  // namespace mox::test
