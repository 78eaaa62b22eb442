// The exchange forms on the Save side and the block dialogue: which file
// names ask for which form, DIF and mail-merge written line by line, and
// every answer, default, restart and step back of the block questions.
#include <gtest/gtest.h>

#include <string>

#include "exchange_fixture.h"

namespace mox::test {
namespace {

// Checks the choice of an exchange form from a file name, then the bytes each form writes and the
// questions asked before writing. The form tests call write_block_as with a ready block; the
// dialogue tests queue keys and call run_save or run_load, which return false when the keys run
// out at a question. Nearly all of them work on the small block A1:C2 that ExchangeSaveTest sets
// up. In the name table, kind is compared only where the name asks for an exchange form.
TEST(ExchangeKindFor, ExtensionsChooseTheForm) {
  struct Case {
    const char* name;
    bool loading;
    bool exchange;
    ExchangeKind kind;
  } cases[] = {
      {"SALES.DIF", false, true, ExchangeKind::dif},
      {"SALES.DIF", true, true, ExchangeKind::dif},
      {"B:SALES.WS", false, true, ExchangeKind::mailmerge},
      {"MAIL.WS", true, true, ExchangeKind::mailmerge},
      {"PEOPLE.HDR", true, true, ExchangeKind::database},
      {"PEOPLE.HDR", false, false, ExchangeKind::dif},
      {"sales.dif", true, true, ExchangeKind::dif},
      {"SALES", true, false, ExchangeKind::dif},
      {"SALES.MTB", false, false, ExchangeKind::dif},
      {"SALES.DIFF", true, false, ExchangeKind::dif},
      {"A.DIF.BAK", true, false, ExchangeKind::dif},
      {"A.WSX", true, false, ExchangeKind::dif},
      {"", true, false, ExchangeKind::dif},
  };
  for (const Case& c : cases) {
    ExchangeKind kind = ExchangeKind::dif;
    EXPECT_EQ(exchange_kind_for(c.name, c.loading, kind), c.exchange) << c.name;
    if (c.exchange) {
      EXPECT_EQ(kind, c.kind) << c.name;
    }
  }
}

// A1 12.5, B1 the text Say "hi", C1 the formula A1*2 worth 25; A2 a
// formula holding the error marker, B2 empty, C2 -3.
class ExchangeSaveTest : public ExchangeTest {
 protected:
  // The cells reach to C2, so ALL means three columns by two rows. B2 stays unset to give an empty
  // field inside the block.
  void SetUp() override {
    ExchangeTest::SetUp();
    put_number(1, 1, "12.5");
    put_text(2, 1, "Say \"hi\"");
    put_formula(3, 1, "A1*2", num("25"));
    put_formula(1, 2, "1/0", Decimal::error_marker());
    put_number(3, 2, "-3");
  }
};

// The block is first column, first row, last column, last row, then true for rows. VECTORS is the
// number of fields in a record (3) and TUPLES the number of records (2). A formula is written as
// its value, and an error value as the text ERROR.
TEST_F(ExchangeSaveTest, DifByRowsWrittenAsTabled) {
  write_block_as(ExchangeKind::dif, {1, 1, 3, 2, true});
  EXPECT_EQ(t.read_file("T.DIF"),
            crlf({"TABLE",  "0,1",  "\"\"",   "VECTORS", "0,3",  "\"\"",
                  "TUPLES", "0,2",  "\"\"",   "DATA",    "0,0",  "\"\"",
                  "-1,0",   "BOT",  "0,12.5", "V",       "1,0",  "\"Say \"hi\"\"",
                  "0,25",   "V",    "-1,0",   "BOT",     "1,0",  "\"ERROR\"",
                  "1,0",    "\"\"", "0,-3",   "V",       "-1,0", "EOD"}));
}

// With false the two counts change places: three records of two fields, the first being A1 and A2,
// so 12.5 is followed by ERROR.
TEST_F(ExchangeSaveTest, DifByColumnsMakesEachColumnARecord) {
  write_block_as(ExchangeKind::dif, {1, 1, 3, 2, false});
  EXPECT_EQ(
      t.read_file("T.DIF"),
      crlf(
          {"TABLE", "0,1",  "\"\"", "VECTORS",        "0,2", "\"\"",   "TUPLES", "0,3", "\"\"",
           "DATA",  "0,0",  "\"\"", "-1,0",           "BOT", "0,12.5", "V",      "1,0", "\"ERROR\"",
           "-1,0",  "BOT",  "1,0",  "\"Say \"hi\"\"", "1,0", "\"\"",   "-1,0",   "BOT", "0,25",
           "V",     "0,-3", "V",    "-1,0",           "EOD"}));
}

// Commas are kept around fields that are left empty: row 2 has an error, an empty cell and -3,
// which gives two commas before the number.
TEST_F(ExchangeSaveTest, MailMergeQuotesTextsAndLeavesEmptyAndErrorFieldsEmpty) {
  write_block_as(ExchangeKind::mailmerge, {1, 1, 3, 2, true});
  EXPECT_EQ(t.read_file("T.WS"), crlf({"12.5,\"Say  hi \",25", ",,-3"}));
  write_block_as(ExchangeKind::mailmerge, {1, 1, 3, 2, false});
  EXPECT_EQ(t.read_file("T.WS"), crlf({"12.5,", "\"Say  hi \",", "25,-3"}));
}

// The exponent gets an explicit sign on the way out: 1.5E20 is written as 1.5E+20 in both forms.
TEST_F(ExchangeSaveTest, NumbersInExponentFormAreWrittenWithE) {
  put_number(1, 3, "1.5E20");
  put_number(2, 3, "-1E-60");
  write_block_as(ExchangeKind::mailmerge, {1, 3, 2, 3, true});
  EXPECT_EQ(t.read_file("T.WS"), crlf({"1.5E+20,-1E-60"}));
  write_block_as(ExchangeKind::dif, {1, 3, 2, 3, true});
  EXPECT_NE(t.read_file("T.DIF").find(crlf({"0,1.5E+20", "V", "0,-1E-60", "V"})),
            std::string::npos);
}

TEST_F(ExchangeSaveTest, FormattedEmptyCellsAreEmptyFields) {
  RETRIEVE(t.st, 2, 2);
  // A format alone makes B2 a stored cell without content. The format words have to be packed
  // before UPDATE, the order the fixture's put uses as well.
  t.st.cell_justify = 2;
  pack_format_words(t.st);
  UPDATE(t.st, 2, 2);
  write_block_as(ExchangeKind::mailmerge, {2, 2, 2, 2, true});
  EXPECT_EQ(t.read_file("T.WS"), crlf({""}));
  write_block_as(ExchangeKind::dif, {2, 2, 2, 2, true});
  EXPECT_NE(t.read_file("T.DIF").find(crlf({"BOT", "1,0", "\"\"", "-1,0", "EOD"})),
            std::string::npos);
}

// CR and LF become one blank each, hence two blanks between the words. Written as they are, they
// would end the line in the middle of a field.
TEST_F(ExchangeSaveTest, LineBreaksInsideATextDoNotBreakTheFile) {
  put_text(1, 3, "two\r\nlines");
  write_block_as(ExchangeKind::mailmerge, {1, 3, 1, 3, true});
  EXPECT_EQ(t.read_file("T.WS"), crlf({"\"two  lines\""}));
  write_block_as(ExchangeKind::dif, {1, 3, 1, 3, true});
  EXPECT_NE(t.read_file("T.DIF").find(crlf({"1,0", "\"two  lines\""})), std::string::npos);
}

TEST_F(ExchangeSaveTest, SaveAllThroughTheDialogue) {
  t.st.sheet_changed = 0;
  t.type(kEnter).type(kEnter);
  ExchangeEnd end = ExchangeEnd::restart;
  ASSERT_TRUE(run_save(ExchangeKind::dif, "T.DIF", &end));
  EXPECT_EQ(end, ExchangeEnd::done);
  EXPECT_EQ(t.entry().substr(6, 21), "/Save,T.DIF,ALL,Row, ");
  EXPECT_NE(t.read_file("T.DIF").find(crlf({"VECTORS", "0,3", "\"\"", "TUPLES", "0,2"})),
            std::string::npos);
  // An exchange save leaves the flag as it found it; the load tests start from 1 and find 1
  // afterwards.
  EXPECT_EQ(t.st.sheet_changed, 0);
  EXPECT_EQ(t.st.cmd_params[3], "ALL");
  EXPECT_EQ(t.st.cmd_params[4], "Row");
}

TEST_F(ExchangeSaveTest, PromptsOfTheSaveDialogue) {
  // With no keys queued the run stops at the first question, so its message and the offered ALL
  // can be read from the screen. One Enter carries the next run on to the direction question,
  // still before anything is written.
  EXPECT_FALSE(run_save(ExchangeKind::dif, "T.DIF"));
  EXPECT_EQ(message(), "Saving a DIF file. Enter the cell range to be saved (or ALL).");
  EXPECT_EQ(t.entry().substr(6, 20), "/Save,T.DIF,ALL     ");
  t.type(kEnter);
  EXPECT_FALSE(run_save(ExchangeKind::mailmerge, "T.WS"));
  EXPECT_EQ(message(), "Enter R to save by Rows, C to save by columns.");
  EXPECT_EQ(t.entry().substr(6, 16), "/Save,T.WS,ALL,R");
  EXPECT_FALSE(t.has_file("T.WS"));
}

TEST_F(ExchangeSaveTest, PromptsOfTheLoadDialogue) {
  t.write_file("T.WS", "1\r\n");
  EXPECT_FALSE(run_load(ExchangeKind::mailmerge, "T.WS"));
  EXPECT_EQ(message(), "Loading a Mail-merge file. Enter the starting cell (or cell range).");
  EXPECT_EQ(t.entry().substr(6, 14), "/Load,T.WS,A1 ");
  t.type(kEnter);
  EXPECT_FALSE(run_load(ExchangeKind::mailmerge, "T.WS"));
  EXPECT_EQ(message(), "Enter R to load by Rows, C to load by columns.");
  // An empty header file is enough here, as the starting cell is asked for before its contents
  // matter.
  t.write_file("P.HDR", "");
  EXPECT_FALSE(run_load(ExchangeKind::database, "P.HDR"));
  EXPECT_EQ(message(), "Loading a MOX-DEX database. Enter the starting cell (or cell range).");
}

TEST_F(ExchangeSaveTest, ColumnsAnswerAndARangeTyped) {
  // The offered ALL has to be cleared before another range is typed. Column A gives 12.5 and an
  // empty error field, column B the text and an empty cell.
  t.type(kClear).type("A1:B2").type(kEnter).type("c");
  ASSERT_TRUE(run_save(ExchangeKind::mailmerge, "T.WS"));
  EXPECT_EQ(t.entry().substr(6, 27), "/Save,T.WS,A1:B2,Column,   ");
  EXPECT_EQ(t.read_file("T.WS"), crlf({"12.5,", "\"Say  hi \","}));
}

TEST_F(ExchangeSaveTest, SingleCellSavesToTheLastUsedCell) {
  // B1 alone stands for B1:C2, the corner being the last used cell.
  t.type(kClear).type("B1").type(kEnter).type(kEnter);
  ASSERT_TRUE(run_save(ExchangeKind::mailmerge, "T.WS"));
  EXPECT_EQ(t.read_file("T.WS"), crlf({"\"Say  hi \",25", ",-3"}));
}

TEST_F(ExchangeSaveTest, EmptyAnswerIsTheCursorCell) {
  // The cursor is on C2, which is also the last used cell, so the block is that one cell. The
  // parameter keeps the name C2, not the empty answer.
  t.st.cursor_col = 3;
  t.st.cursor_row = 2;
  t.type(kClear).type(kEnter).type(kEnter);
  ASSERT_TRUE(run_save(ExchangeKind::mailmerge, "T.WS"));
  EXPECT_EQ(t.read_file("T.WS"), crlf({"-3"}));
  EXPECT_EQ(t.st.cmd_params[3], "C2");
}

TEST_F(ExchangeSaveTest, CancelAndBackspaceLeaveTheDialogue) {
  struct Case {
    const char* keys;
    ExchangeEnd end;
  } cases[] = {
      {kEsc, ExchangeEnd::restart},
      {kBack, ExchangeEnd::back_to_name},
      {"\r\x1b", ExchangeEnd::restart},
      {"\x03", ExchangeEnd::restart},
  };
  for (const Case& c : cases) {
    t.type(c.keys);
    // Starts as done, so a dialogue that left it untouched would fail the comparison. Backspace at
    // the first question goes back to the name; Esc restarts from either question.
    ExchangeEnd end = ExchangeEnd::done;
    ASSERT_TRUE(run_save(ExchangeKind::dif, "T.DIF", &end))
        << "first key " << static_cast<int>(c.keys[0]);
    EXPECT_EQ(end, c.end) << c.keys;
    EXPECT_FALSE(t.has_file("T.DIF"));
  }
}

TEST_F(ExchangeSaveTest, BackspaceAtTheDirectionAsksForTheRangeAgainWithTheAnswerKept) {
  // The second Enter accepts the range kept from before. The single line for B2:C2 proves it,
  // since ALL would write two.
  t.type(kClear).type("B2:C2").type(kEnter).type(kBack).type(kEnter).type(kEnter);
  ASSERT_TRUE(run_save(ExchangeKind::mailmerge, "T.WS"));
  EXPECT_EQ(t.read_file("T.WS"), crlf({",-3"}));
}

TEST_F(ExchangeSaveTest, OtherKeysAtTheDirectionBeepAndAskAgain) {
  const int bells = t.bells();
  // Both X and the comma are refused with one bell each, which makes two.
  t.type(kEnter).type("X,").type("R");
  ASSERT_TRUE(run_save(ExchangeKind::mailmerge, "T.WS"));
  EXPECT_EQ(t.bells(), bells + 2);
  EXPECT_TRUE(t.has_file("T.WS"));
}

TEST_F(ExchangeSaveTest, BadRangeIsAskedAgain) {
  // Corners in the wrong order are refused, not swapped. A1:A1 written out is one cell, unlike a
  // lone A1, which would reach to the last used cell.
  t.type(kClear).type("C2:A1").type(kEnter).type(kClear).type("A1:A1").type(kEnter).type(kEnter);
  ASSERT_TRUE(run_save(ExchangeKind::mailmerge, "T.WS"));
  EXPECT_EQ(t.read_file("T.WS"), crlf({"12.5"}));
}

TEST_F(ExchangeSaveTest, SavingReplacesTheFileAndAFailedSaveKeepsIt) {
  t.write_file("T.WS", "old\r\n");
  t.type(kEnter).type(kEnter);
  ASSERT_TRUE(run_save(ExchangeKind::mailmerge, "T.WS"));
  EXPECT_EQ(t.read_file("T.WS"), crlf({"12.5,\"Say  hi \",25", ",,-3"}));
  // A name in a directory that does not exist cannot be written: the error
  // report, Enter, and nothing on disk changes.
  t.type(kEnter).type(kEnter).type(kEnter);
  ASSERT_TRUE(run_save(ExchangeKind::mailmerge, "NODIR/T.WS"));
  EXPECT_NE(t.st.err_code, 0);
  // The file must not stay open after the failure, or the next command would find data_file still
  // in use.
  EXPECT_FALSE(t.st.files.is_open(t.st.data_file));
  EXPECT_EQ(t.read_file("T.WS"), crlf({"12.5,\"Say  hi \",25", ",,-3"}));
}

}  // namespace
}  // namespace mox::test
