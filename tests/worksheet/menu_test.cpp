// The command menu and its short commands: Blank, Global, Title and Zap.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "entry_menu_fixture.h"

namespace mox::test::entry_menu {
namespace {

// Types key scripts at the worksheet's command menu and checks the cells, state fields and screen
// text they leave. Tests set fields of t.st directly, hand keys to run, and read the result back
// through cell, entry_text or row_text. State lives on from one run to the next within a test, so
// table loops refill the sheet, put the cursor back or undo titles where the next case counts on
// it. MenuTest can fill a small sheet on request, TitleTest adds nothing to the base, and ZapTest
// builds a sheet with titles and changed settings before each test.
class MenuTest : public SheetTest {
 protected:
  // A few cells: A1 1, A2 2, B1 the text "t", B2 the formula A1+A2, C3 5.
  void fill() {
    t.st.smart_cursor = 0;
    // This entry goes to wherever the cursor stands, so fill must be called with the cursor at A1.
    // It puts the cursor back there at the end, which lets a loop call it once per case.
    run("1\r");
    t.st.cursor_row = 2;
    run("2\r");
    t.st.cursor_col = 2;
    t.st.cursor_row = 1;
    run("'t\r");
    t.st.cursor_row = 2;
    run("A1+A2\r");
    t.st.cursor_col = 3;
    t.st.cursor_row = 3;
    run("5\r");
    t.st.cursor_col = 1;
    t.st.cursor_row = 1;
  }
  // The types of A1, A2, B1, B2, C3.
  std::vector<int> types() {
    // Type 0 is an empty cell, 1 a formula, 2 a number and 3 a text, so a sheet fresh from fill
    // gives {2, 2, 3, 1, 2}.
    return {cell(1, 1).type, cell(1, 2).type, cell(2, 1).type, cell(2, 2).type, cell(3, 3).type};
  }
};

TEST_F(MenuTest, SlashShowsTheMenuAndWaitsForALetter) {
  run("/");
  // The cell name and the > take columns 1 to 6, so the slash stands in column 7 and the cursor
  // waits in column 8. Later tests read command paths from column 7 for this reason.
  EXPECT_EQ(entry_text(1, 8), "A1   >/ ");
  EXPECT_EQ(status1(), TestSystem::message(3));
  EXPECT_FALSE(status2().empty());
  EXPECT_EQ(t.cursor_line(), t.st.entry_line);
  EXPECT_EQ(t.cursor_col(), 8);
}

TEST_F(MenuTest, KeysThatNameNoCommandAreIgnored) {
  const int bells = t.bells();
  t.type("/H1%");
  // A second slash is ignored like the rest, and Down and PgDn must not reach the worksheet: the
  // cursor is still on A1 afterwards.
  t.key('/').key(1).key(keys::f1).key(keys::down).key(keys::pgdn).key(keys::tab);
  run_script();
  EXPECT_EQ(entry_text(7, 2), "/ ");
  EXPECT_EQ(t.bells(), bells);
  EXPECT_EQ(t.st.cursor_col, 1);
  EXPECT_EQ(t.st.cursor_row, 1);
}

TEST_F(MenuTest, EnterBackspaceCtrlCAndEscLeaveTheMenu) {
  for (const char* leave : {"\r", "\b", "\x03", "\x1b"}) {
    SCOPED_TRACE(static_cast<int>(leave[0]));
    t.st.cursor_col = 1;
    t.st.cursor_row = 1;
    // The text typed after the leaving key is the probe: it can reach A1 only if the menu has
    // closed, since an open menu would take its characters as command letters.
    run(std::string("/") + leave + "'left\r");
    EXPECT_EQ(cell(1, 1).text, "left");
    EXPECT_EQ(entry_text(6, 3), ">  ");
  }
}

TEST_F(MenuTest, LettersOpenTheirCommands) {
  struct Case {
    const char* keys;
    const char* path;
    int msg;
  } const table[] = {
      {"/B", "/Blank,", 86},  {"/b", "/Blank,", 86}, {"/E", "/Edit,", 87}, {"/G", "/Global,", 31},
      {"/g", "/Global,", 31}, {"/T", "/Title,", 84}, {"/Z", "/Zap,", 29},  {"/z", "/Zap,", 29},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.keys);
    run(c.keys);
    const std::string path = c.path;
    // One character more than the path is read, to see that a blank follows it. "/Blank," has 7
    // characters, so columns 7 to 14 are compared and the cursor must be in column 14, right
    // behind the comma.
    EXPECT_EQ(entry_text(7, static_cast<int>(path.size()) + 1), path + " ");
    EXPECT_EQ(status1(), TestSystem::message(c.msg));
    EXPECT_EQ(t.cursor_col(), 7 + static_cast<int>(path.size()));
  }
}

TEST_F(MenuTest, QuitAsksAboutAChangedWorksheet) {
  // The flag is set by hand because Quit asks only about a changed sheet; the Zap tests show it
  // leaving without a question when the flag is 0.
  t.st.sheet_changed = 1;
  run("/Q");
  EXPECT_EQ(entry_text(7, 6), "/Quit,");
  EXPECT_EQ(status1(), TestSystem::message(7));
}

TEST_F(MenuTest, HandOverLettersStartTheOtherPrograms) {
  struct Case {
    const char* keys;
    const char* program;
  } const table[] = {
      {"/A", "MOXTAB4"}, {"/L", "MOXTAB4"}, {"/s", "MOXTAB4"}, {"/C", "MOXTAB3"}, {"/P", "MOXTAB3"},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.keys);
    // Each case gets a system of its own, because its keys end the worksheet program, and
    // started() then lists the programs of this case alone.
    TestSystem other;
    other.prepare_worksheet();
    other.type(c.keys);
    other.run("MOXTAB2");
    // Entry 0 is MOXTAB2, started by run itself, and entry 1 is the program it handed over to. The
    // size is asserted first because the index below would otherwise reach past the end.
    ASSERT_GE(other.started().size(), 2u);
    EXPECT_EQ(other.started()[1], c.program);
  }
}

TEST_F(MenuTest, BlankErasesARange) {
  fill();
  run("/BA1:B1\r");
  EXPECT_EQ(types(), (std::vector<int>{0, 2, 0, 1, 2}));
  // B2 is A1+A2 and the erased A1 counts as 0, so 0 + 2 replaces the 3 that fill left. The stored
  // value starts with a blank.
  EXPECT_EQ(cell(2, 2).value, " 2");
  // Columns 1 to 3 hold the row number, so the check for an empty line starts at column 4.
  EXPECT_EQ(row_text(1, 4, 22), std::string(22, ' ')) << t.screen();
}

TEST_F(MenuTest, BlankAnswers) {
  struct Case {
    // Enter alone takes the cursor's cell, A1. A colon or a full stop joins the ends of a range,
    // but the backward range B2:A1 erases nothing, and its case then leaves with Ctrl-C.
    const char* answer;
    // Expected result in the order of types(); {2, 2, 3, 1, 2} means nothing was erased. VALUES
    // takes number cells only: A1, A2 and C3 become 0 while the text in B1 and the formula in B2
    // stay.
    std::vector<int> types;
  } const table[] = {
      {"\r", {0, 2, 3, 1, 2}},          {"A2\r", {2, 0, 3, 1, 2}},  {"A1.A2\r", {0, 0, 3, 1, 2}},
      {"ALL\r", {0, 0, 0, 0, 0}},       {"all\r", {0, 0, 0, 0, 0}}, {"VALUES\r", {0, 0, 3, 1, 0}},
      {"values\r", {0, 0, 3, 1, 0}},    {"\x03", {2, 2, 3, 1, 2}},  {"\b", {2, 2, 3, 1, 2}},
      {"B2:A1\r\x03", {2, 2, 3, 1, 2}},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.answer);
    fill();
    run(std::string("/B") + c.answer);
    EXPECT_EQ(types(), c.types);
  }
}

TEST_F(MenuTest, BlankLeavesProtectedCells) {
  fill();
  protect(1, 1);
  protect(2, 2);
  run("/BALL\r");
  EXPECT_EQ(types(), (std::vector<int>{2, 0, 0, 1, 0}));
  EXPECT_TRUE(cell(1, 1).is_protected);
  // Only A1 and B2 are still filled here. With each filled cell protected, a second ALL must
  // change nothing.
  for (int16_t c = 1; c <= 3; ++c)
    for (int16_t r = 1; r <= 3; ++r)
      if (cell(c, r).type != 0) protect(c, r);
  run("/BALL\r");
  EXPECT_EQ(types(), (std::vector<int>{2, 0, 0, 1, 0}));
}

TEST_F(MenuTest, BlankKeepsTheFormatOfAnErasedCell) {
  run("3\r");
  RETRIEVE(t.st, 1, 1);
  t.st.cell_decimals = 0;
  // Cell formats are stored as packed words, so the changed decimals have to be packed before
  // UPDATE writes the cell back.
  pack_format_words(t.st);
  UPDATE(t.st, 1, 1);
  run("/B\r");
  // Read again from the store, since the cell_ fields may still hold what was set above. Type 0
  // shows the content is gone while the decimals have stayed.
  RETRIEVE(t.st, 1, 1);
  EXPECT_EQ(t.st.cell_type, 0);
  EXPECT_EQ(t.st.cell_decimals, 0);
}

TEST_F(MenuTest, BlankStopsAtCtrlCAndDiscardsOtherKeys) {
  fill();
  // Keys typed while blanking: Ctrl-C stops before the first cell.
  run("/BALL\r\x03");
  EXPECT_EQ(types(), (std::vector<int>{2, 2, 3, 1, 2}));
  // Esc stops the command just as Ctrl-C does. The sheet needs no refill because the run before
  // erased nothing.
  run("/BALL\r\x1b");
  EXPECT_EQ(types(), (std::vector<int>{2, 2, 3, 1, 2}));
  // Any other key is read and thrown away; the command goes on.
  run("/BALL\r'x\r");
  // Had the typed-ahead keys been kept, 'x would have been entered in A1 and its type would be 3.
  EXPECT_EQ(types(), (std::vector<int>{0, 0, 0, 0, 0}));
}

TEST_F(MenuTest, BlankRecalculatesOnlyWhenAutomatic) {
  fill();
  t.st.manual_recalc = 1;
  run("/BA2\r");
  // A2 is gone already, but B2 keeps the old 1 + 2 because nothing has recalculated it.
  EXPECT_EQ(cell(2, 2).value, " 3");
  t.st.manual_recalc = 0;
  run("/BA1\r");
  // This recalculation sees both erased cells, the one blanked under manual mode included: 0 + 0.
  EXPECT_EQ(cell(2, 2).value, " 0");
}

TEST_F(MenuTest, GlobalOptions) {
  struct Case {
    char key;
    // A pointer to the member the option changes, so that one loop can set and check different
    // fields of the state through t.st.*field.
    int16_t State::*field;
    int16_t before;
    // Options reach their new value in different ways. A gives 0 from 1 and from 0; Z turns 1 or 2
    // into 0 and 0 into 2; S gives 2 from 0 or 1, and 1 from 2.
    int16_t after;
    // The word expected behind "/Global,". The border option has none, so its expected text is
    // just "/Global, ".
    const char* word;
  } const table[] = {
      {'A', &State::manual_recalc, 1, 0, "Auto"},
      {'A', &State::manual_recalc, 0, 0, "Auto"},
      {'M', &State::manual_recalc, 0, 1, "Manual"},
      {'R', &State::calc_by_rows, 0, 1, "Row/Col"},
      {'C', &State::calc_by_rows, 1, 0, "Col/Row"},
      {'F', &State::global_formulas, 0, 1, "Formula"},
      {'f', &State::global_formulas, 1, 0, "Formula"},
      {'Z', &State::glob_zero_blank, 0, 2, "Zero-Blank"},
      {'Z', &State::glob_zero_blank, 2, 0, "Zero-Blank"},
      {'Z', &State::glob_zero_blank, 1, 0, "Zero-Blank"},
      {'S', &State::smart_cursor, 0, 2, "Smart Cursor"},
      {'S', &State::smart_cursor, 1, 2, "Smart Cursor"},
      {'s', &State::smart_cursor, 2, 1, "Smart Cursor"},
      {'B', &State::border_on, 1, 0, ""},
      {'B', &State::border_on, 0, 1, ""},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(std::string(1, c.key) + " from " + std::to_string(c.before));
    t.st.*c.field = c.before;
    run(std::string("/G") + c.key);
    EXPECT_EQ(t.st.*c.field, c.after);
    EXPECT_TRUE(entry_line_showed(std::string("/Global,") + c.word + " "));
  }
}

TEST_F(MenuTest, GlobalWaitsForAnOptionAndCancels) {
  t.st.manual_recalc = 0;
  // Q, X and 1 name no option here and are passed over, so the M behind them still counts.
  run("/GQX1M");
  EXPECT_EQ(t.st.manual_recalc, 1);
  for (const char* cancel : {"\x03", "\b", "\x1b", "Q\x03"}) {
    SCOPED_TRACE(cancel);
    t.st.manual_recalc = 0;
    // The M after the cancelling key is the probe: if Global were still waiting for its option, M
    // would set manual_recalc to 1.
    run(std::string("/G") + cancel + "M");
    EXPECT_EQ(t.st.manual_recalc, 0);
  }
}

TEST_F(MenuTest, GlobalBorderAndFormulaChangeTheWindow) {
  t.st.smart_cursor = 0;
  run("3\r");
  t.st.cursor_col = 2;
  run("A1*2\r");
  // The column letters stand on this screen line, and worksheet row 1 is on the line below it.
  const int border = t.st.sheet_top_line;
  EXPECT_NE(t.text(border, 1, 20).find('A'), std::string::npos) << t.screen();
  run("/GB");
  EXPECT_EQ(t.text(border, 1, 20).find('A'), std::string::npos) << t.screen();
  // The row numbers in columns 1 to 3 disappear together with the column letters.
  EXPECT_EQ(row_text(1, 1, 3), "   ");
  run("/GB");
  EXPECT_NE(t.text(border, 1, 20).find('A'), std::string::npos) << t.screen();
  run("/GF");
  // B1 is looked for in the 11 columns from column 15. It shows its formula here and its value, 3
  // * 2 = 6.00, once the option is switched back.
  EXPECT_NE(row_text(1, 15, 11).find("A1*2"), std::string::npos) << t.screen();
  run("/GF");
  EXPECT_NE(row_text(1, 15, 11).find("6.00"), std::string::npos) << t.screen();
}

// One case: the keys with the window and cursor before them, then the fields expected after, rows
// first and columns second. Titles reach from the window's first row or column up to the one
// before the cursor. With the window at row 1, column 1 and the cursor at column 3, row 5, /TB
// freezes 5 - 1 = 4 rows and 3 - 1 = 2 columns, and the free part starts at row 5, column 3.
struct TitleCase {
  const char* keys;
  int16_t top_row, cursor_col, cursor_row;
  // Expected afterwards.
  int16_t title_row1, title_rows, first_free_row, new_top_row;
  int16_t title_col1, title_cols, first_free_col, left_col;
  const char* word;
};

class TitleTest : public SheetTest {};

TEST_F(TitleTest, WindowArithmetic) {
  // The height without titles. Frozen rows are taken out of the window, so 4 title rows must leave
  // this number less 4.
  const int16_t rows = t.st.window_rows;
  const TitleCase table[] = {
      {"/TH", 1, 3, 5, 1, 4, 5, 5, 0, 0, 1, 1, "Horizontal"},
      {"/Th", 1, 3, 5, 1, 4, 5, 5, 0, 0, 1, 1, "Horizontal"},
      {"/TV", 1, 3, 5, 0, 0, 1, 1, 1, 2, 3, 3, "Vertical"},
      {"/TB", 1, 3, 5, 1, 4, 5, 5, 1, 2, 3, 3, "Both"},
      {"/TN", 1, 3, 5, 0, 0, 1, 1, 0, 0, 1, 1, "None"},
      {"/TH", 1, 3, 1, 0, 0, 1, 1, 0, 0, 1, 1, "Horizontal"},
      {"/TV", 1, 1, 5, 0, 0, 1, 1, 0, 0, 1, 1, "Vertical"},
      {"/TB", 1, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1, "Both"},
      {"/TB", 1, 2, 1, 0, 0, 1, 1, 1, 1, 2, 2, "Both"},
      // The cursor on the window's top row: nothing frozen, but the cursor
      // row is the first free row.
      {"/TH", 20, 1, 20, 20, 0, 20, 20, 0, 0, 1, 1, "Horizontal"},
      {"/TX1H", 1, 3, 5, 1, 4, 5, 5, 0, 0, 1, 1, "Horizontal"},
  };
  for (const TitleCase& c : table) {
    SCOPED_TRACE(std::string(c.keys) + " at " + std::to_string(c.cursor_col) + "," +
                 std::to_string(c.cursor_row));
    t.st.top_row = c.top_row;
    t.st.cursor_col = c.cursor_col;
    t.st.cursor_row = c.cursor_row;
    t.st.redraw_pending = 1;
    run(c.keys);
    EXPECT_EQ(t.st.title_row1, c.title_row1);
    EXPECT_EQ(t.st.title_rows, c.title_rows);
    EXPECT_EQ(t.st.first_free_row, c.first_free_row);
    EXPECT_EQ(t.st.top_row, c.new_top_row);
    EXPECT_EQ(t.st.window_rows, rows - c.title_rows);
    EXPECT_EQ(t.st.title_col1, c.title_col1);
    EXPECT_EQ(t.st.title_cols, c.title_cols);
    EXPECT_EQ(t.st.first_free_col, c.first_free_col);
    EXPECT_EQ(t.st.left_col, c.left_col);
    EXPECT_TRUE(entry_line_showed(std::string("/Title,") + c.word + " "));
    // Back to no titles for the next case.
    run("/TN");
    // The scroll position is also put back by hand. left_col is not part of a case's input, yet
    // the expected title columns are counted from column 1.
    t.st.top_row = 1;
    t.st.left_col = 1;
  }
}

TEST_F(TitleTest, TitleRowsStayOnTheScreen) {
  t.st.smart_cursor = 0;
  run("'head\r");
  // With the window starting at row 1, a cursor on row 2 freezes row 1 alone.
  t.st.cursor_row = 2;
  run("/TH");
  EXPECT_EQ(t.st.first_free_row, 2);
  // Far down the worksheet the title row still shows above the window.
  run("=A200\r");
  EXPECT_EQ(t.st.cursor_row, 200);
  EXPECT_NE(row_text(1, 1, 20).find("head"), std::string::npos) << t.screen();
  EXPECT_NE(row_text(1, 1, 3).find('1'), std::string::npos) << t.screen();
}

TEST_F(TitleTest, NewTitlesReplaceTheOldOnes) {
  t.st.cursor_col = 3;
  t.st.cursor_row = 5;
  run("/TB");
  ASSERT_EQ(t.st.title_rows, 4);
  t.st.cursor_col = 4;
  t.st.cursor_row = 7;
  run("/TH");
  EXPECT_EQ(t.st.title_row1, 1);
  // The old titles are cleared first and the window goes back over them, so the count starts at
  // row 1: 7 - 1 = 6. Counted from row 5, where the old titles had left the window, it would be 2.
  EXPECT_EQ(t.st.title_rows, 6);
  EXPECT_EQ(t.st.top_row, 7);
  // Horizontal also drops the columns that the earlier Both had frozen.
  EXPECT_EQ(t.st.title_col1, 0);
  EXPECT_EQ(t.st.first_free_col, 1);
  EXPECT_EQ(t.st.left_col, 1);
}

// With title rows frozen and the window scrolled far below them, clearing
// the titles puts the window back on the title rows, far above the cursor:
// no rows are frozen then, and the window keeps all its rows.
TEST_F(TitleTest, HorizontalFarBelowOldTitlesFreezesNothing) {
  const int16_t rows = t.st.window_rows;
  t.st.cursor_col = 1;
  t.st.cursor_row = 5;
  run("/TH");
  ASSERT_EQ(t.st.title_rows, 4);
  run("=A90\r/TH");
  EXPECT_EQ(t.st.cursor_row, 90);
  EXPECT_EQ(t.st.title_row1, 0);
  EXPECT_EQ(t.st.title_rows, 0);
  EXPECT_EQ(t.st.first_free_row, 1);
  EXPECT_EQ(t.st.window_rows, rows);
  // The exact top row is left open; these two checks only require row 90 to lie inside the window.
  EXPECT_LE(t.st.top_row, 90);
  EXPECT_GT(t.st.top_row + t.st.window_rows, 90);
}

TEST_F(TitleTest, CancelKeepsTheTitles) {
  t.st.cursor_col = 3;
  t.st.cursor_row = 5;
  run("/TB");
  // The titles must outlast the opening of /Title: they may be cleared only once a valid option
  // letter has been typed, not while the command is still waiting for one.
  for (const char* cancel : {"/T\x03", "/T\b", "/TQ\x03"}) {
    SCOPED_TRACE(cancel);
    run(cancel);
    EXPECT_EQ(t.st.title_rows, 4);
    EXPECT_EQ(t.st.title_cols, 2);
  }
}

class ZapTest : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    t.st.smart_cursor = 0;
    run("12\r");
    t.st.cursor_col = 2;
    t.st.cursor_row = 3;
    run("'text\r");
    // Zap must undo this width, along with the cells and the titles.
    t.st.col_width[2] = 5;
    t.st.cursor_col = 4;
    t.st.cursor_row = 6;
    // From D6 this freezes rows 1 to 5 and columns A to C, hence the title_rows of 5 expected when
    // Zap is refused.
    run("/TB");
    // These two settings have to survive Zap, so they get values that the tests read back
    // afterwards.
    t.st.glob_decimals = 4;
    t.st.manual_recalc = 1;
  }
};

TEST_F(ZapTest, AnythingButYKeepsTheWorksheet) {
  // Enter counts as a refusal too. The cases share one sheet, so an answer that erased it would
  // fail its own case and the ones after it.
  for (const char* answer : {"N", "\r", "\x03", "\b", "1"}) {
    SCOPED_TRACE(answer);
    run(std::string("/Z") + answer);
    EXPECT_EQ(cell(1, 1).value, " 12");
    EXPECT_EQ(cell(2, 3).text, "text");
    EXPECT_EQ(t.st.col_width[2], 5);
    EXPECT_EQ(t.st.title_rows, 5);
  }
}

TEST_F(ZapTest, YErasesTheWholeWorksheet) {
  run("/ZY");
  EXPECT_EQ(cell(1, 1).type, 0);
  EXPECT_EQ(cell(2, 3).type, 0);
  EXPECT_EQ(t.st.cursor_col, 1);
  EXPECT_EQ(t.st.cursor_row, 1);
  EXPECT_EQ(t.st.title_row1, 0);
  EXPECT_EQ(t.st.title_col1, 0);
  EXPECT_EQ(t.st.first_free_row, 1);
  // The set-up never touched column A, so its width stands for the default.
  EXPECT_EQ(t.st.col_width[2], t.st.col_width[1]);
  EXPECT_EQ(t.st.sheet_changed, 0);
  EXPECT_EQ(t.st.glob_decimals, 4);
  EXPECT_EQ(t.st.manual_recalc, 1);
  EXPECT_EQ(entry_text(1, 6), "A1   >");
  EXPECT_EQ(row_text(1, 1, 30), "1" + std::string(29, ' ')) << t.screen();
  // Quit then ends the run without asking about saving.
  t.type("/Q");
  t.run("MOXTAB2");
  // The run ended because the program quit, not because the keys ran out as they would at a
  // question. MOXTAB2 being the last program started shows that no other one followed.
  EXPECT_FALSE(t.script_ended());
  EXPECT_EQ(t.started().back(), "MOXTAB2");
}

TEST_F(ZapTest, LowerCaseYAlsoConfirms) {
  run("/Zy");
  EXPECT_EQ(cell(1, 1).type, 0);
}

// Hundreds of keys of every kind typed into entries, the menu and its
// commands (all but the letters that leave the worksheet program): the
// program takes them all and keeps the cursor and the window sound.
TEST_F(MenuTest, ABurstOfAnyKeysNeverBreaksTheWorksheet) {
  // Repeated entries weight the draw: slash and Enter are listed three times each, so that
  // commands are opened and answers finished more often.
  const std::vector<int> pool = {'/',
                                 '/',
                                 '/',
                                 'B',
                                 'E',
                                 'G',
                                 'T',
                                 'Z',
                                 'Y',
                                 'N',
                                 'H',
                                 'V',
                                 'M',
                                 'F',
                                 'R',
                                 'X',
                                 'I',
                                 'D',
                                 '1',
                                 '2',
                                 '+',
                                 '*',
                                 '(',
                                 ')',
                                 ':',
                                 '.',
                                 '"',
                                 '\'',
                                 '`',
                                 '!',
                                 '=',
                                 ' ',
                                 'a',
                                 'k',
                                 1,
                                 3,
                                 7,
                                 8,
                                 9,
                                 13,
                                 13,
                                 13,
                                 20,
                                 22,
                                 27,
                                 127,
                                 255,
                                 keys::up,
                                 keys::down,
                                 keys::left,
                                 keys::right,
                                 keys::home,
                                 keys::end,
                                 keys::pgup,
                                 keys::pgdn,
                                 keys::ins,
                                 keys::del,
                                 keys::f1,
                                 keys::shift_tab};
  for (unsigned seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE(seed);
    // A fixed seed lets a failing case, named by the trace, be repeated with the same keys. The
    // distribution's results may differ between standard libraries. The sheet is not reset between
    // seeds, so each burst starts from what the last one left.
    std::mt19937 random(seed);
    std::uniform_int_distribution<size_t> pick(0, pool.size() - 1);
    for (int i = 0; i < 400; ++i) t.key(pool[pick(random)]);
    run_script();
    const State& st = t.st;
    EXPECT_GE(st.cursor_col, 1);
    EXPECT_LE(st.cursor_col, st.max_cols);
    EXPECT_GE(st.cursor_row, 1);
    EXPECT_LE(st.cursor_row, st.max_rows);
    EXPECT_GE(st.title_rows, 0);
    // Frozen title rows take their space from the window, but at least one scrolling row must
    // remain.
    EXPECT_GE(st.window_rows, 1);
    EXPECT_GE(st.top_row, 1);
  }
}

}  // namespace
}  // namespace mox::test::entry_menu
