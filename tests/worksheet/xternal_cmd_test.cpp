// Xternal: the dialog that makes the cursor cell take its value from a cell
// of another worksheet file or from a field of a MOX-DEX database, with its
// defaults, refusals and messages, and the cell stored at the end.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formula/fixtures.h"
#include "sheet_command_fixture.h"
#include "store/cellstore.h"
#include "worksheet/commands.h"
#include "worksheet/view.h"

namespace mox::test {
namespace {

using testing_extfiles::Database;
using testing_extfiles::db_xref;
using testing_extfiles::sheet_file;
using testing_extfiles::sheet_xref;

constexpr int kEnter = 13;
constexpr int kBackspace = 8;
constexpr int kCtrlC = 3;
constexpr int kTab = 9;
constexpr int kShiftTab = 271;

const char* const kNoFile = "There is no file with this name.";

// In these tests run gives false when the typed keys end while a question or message is still
// waiting, and true when the command has ended. A dialog is therefore examined midway by giving it
// too few keys, and the next run starts again at the first question, so its keys repeat the
// earlier answers.
class XternalCmdTest : public SheetCommandTest {
 protected:
  void SetUp() override {
    SheetCommandTest::SetUp();
    // Column comes before row, so {2, 7} is B7 with the value 42, {1, 1} is A1 with the text
    // Hello, and {3, 3} is C3, whose empty value the message 108 test relies on.
    t.write_file("SALES.TAB", sheet_file({
                                  {2, 7, "V", " 42 ", "42"},
                                  {1, 1, "TR", "Hello", ""},
                                  {3, 3, " L", "", ""},
                              }));
    t.write_file("NOTES.TXT", "Shopping list\r\n");
    t.write_file("OTHER.MSG", "MOX-TAB.MSG\r\n");
    std::filesystem::create_directory(std::filesystem::path(t.dir()) / "SUBDIR");
    const Database db = stock();
    t.write_file("STOCK.HDR", db.hdr());
    t.write_file("STOCK.DTA", db.dta());
    t.write_file("STOCK.INX", db.index);
    // HALF gets no INX file, which makes it the incomplete database for the refusal with message
    // 111.
    t.write_file("HALF.HDR", db.hdr());
    t.write_file("HALF.DTA", db.dta());
  }

  // PARIS occurs twice: its first record is SMITH with 100 and its second BROWN with 40, giving
  // 140 together. The tests on occurrences and on ALL depend on these amounts, and the Tab test
  // depends on the number and order of the four fields.
  static Database stock() {
    Database db;
    db.fields = {{"NAME", 10}, {"CITY", 8}, {"AMOUNT#", 6}, {"NOTE", 4}};
    db.records = {{"SMITH", "PARIS", "100", "a"},
                  {"JONES", "LONDON", "250", "b"},
                  {"BROWN", "PARIS", "40", "c"}};
    db.entry(1).entry(2).entry(3).end();
    return db;
  }

  // The cursor cell A1 as stored.
  void fetch_cursor_cell() { RETRIEVE(t.st, 1, 1); }

  // For refusals that are checked by wording instead of by message number; it finds the text
  // anywhere in that message line.
  bool message_text_shown(const std::string& text) const {
    return t.message_line(1).find(text) != std::string::npos;
  }
};

// Goes one question further with each run. A trailing comma in the path means that the answer
// before it was accepted and the next question is open.
TEST_F(XternalCmdTest, WorksheetReferenceStoresTheCellWithItsValue) {
  EXPECT_FALSE(run(cmd_xternal));
  EXPECT_EQ(path(), "/Xternal,");
  EXPECT_TRUE(message_shown(105));
  // The path "/Xternal," has 9 characters and the cursor is expected at 9 + 7 = 16. The database
  // test follows the same sum: 25 characters of path and column 32.
  EXPECT_EQ(t.cursor_col(), 16);

  t.type("C");
  EXPECT_FALSE(run(cmd_xternal));
  EXPECT_EQ(path(), "/Xternal,TABX,");
  EXPECT_TRUE(message_shown(106));

  t.keys.keys.clear();
  t.type("CSALES.TAB\r");
  EXPECT_FALSE(run(cmd_xternal));
  EXPECT_EQ(path(), "/Xternal,TABX,SALES.TAB,");
  EXPECT_TRUE(message_shown(107));

  t.keys.keys.clear();
  // The name is typed in small letters, yet the stored reference must hold SALES.TAB in capitals.
  t.type("Csales.tab\rB7\r");
  EXPECT_TRUE(run(cmd_xternal));
  fetch_cursor_cell();
  EXPECT_EQ(t.st.cell_is_external, 1);
  EXPECT_EQ(t.st.cell_xref, sheet_xref("SALES.TAB", "B7"));
  EXPECT_EQ(t.st.cell_type, 2);
  EXPECT_EQ(t.st.cell_value, Decimal::from_int(42));
  EXPECT_EQ(t.st.sheet_changed, 1);
  // No key may be left over, which shows that the command did not end before the last answer was
  // read.
  EXPECT_TRUE(t.keys.keys.empty());
}

TEST_F(XternalCmdTest, TheStoredCellIsDrawnHighlighted) {
  draw_window(t.st);
  t.type("CSALES.TAB\rB7\r");
  EXPECT_TRUE(run(cmd_xternal));
  // The text 42.00 takes five characters, so the value stands at the right edge of the column
  // after width - 5 blanks.
  EXPECT_EQ(row_text(1), std::string(static_cast<size_t>(t.st.col_width[1] - 5), ' ') + "42.00");
  EXPECT_EQ(t.attr(row_line(1), 3 + t.st.col_width[1]), t.st.cursor_color);
}

TEST_F(XternalCmdTest, ReachedFromTheWorksheetPrompt) {
  // Here the command is chosen with /X at the worksheet prompt, so the C after it already answers
  // the first question. Afterwards the prompt must be back with the cursor still on A1.
  t.type("/XCSALES.TAB\rB7\r");
  t.run("MOXTAB2");
  EXPECT_TRUE(t.script_ended());
  fetch_cursor_cell();
  EXPECT_EQ(t.st.cell_xref, sheet_xref("SALES.TAB", "B7"));
  EXPECT_EQ(t.entry().substr(0, 6), "A1   >");
}

TEST_F(XternalCmdTest, ATextCellOfTheWorksheetGivesATextCell) {
  // The cursor is moved to B3 to show that the result goes to the cursor cell. That is why the
  // cell is then retrieved directly, since fetch_cursor_cell reads A1 whatever the cursor
  // position.
  t.st.cursor_col = 2;
  t.st.cursor_row = 3;
  t.type("CSALES.TAB\rA1\r");
  EXPECT_TRUE(run(cmd_xternal));
  RETRIEVE(t.st, 2, 3);
  EXPECT_EQ(t.st.cell_type, 3);
  EXPECT_EQ(t.st.cell_text, "Hello");
  EXPECT_EQ(t.st.cell_xref, sheet_xref("SALES.TAB", "A1"));
}

TEST_F(XternalCmdTest, FileQuestionRefusals) {
  // A msg of 0 or a null text means that this check is skipped for the case.
  struct Case {
    const char* name;
    int msg;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"MISSING.TAB", 0, kNoFile},
      {"NOTES.TXT", 6, nullptr},
      {"OTHER.MSG", 6, nullptr},
      {"SUBDIR", 0, kNoFile},
  };
  for (const Case& c : cases) {
    t.keys.keys.clear();
    t.type("C").type(c.name).key(kEnter);
    EXPECT_FALSE(run(cmd_xternal)) << c.name;
    if (c.msg != 0) {
      EXPECT_TRUE(message_shown(c.msg)) << c.name;
    }
    if (c.text != nullptr) {
      EXPECT_TRUE(message_text_shown(c.text)) << c.name;
    }
    // There is no comma after the name: the refused answer stays in the path and the file question
    // remains open.
    EXPECT_EQ(path(), std::string("/Xternal,TABX,") + c.name) << c.name;
    fetch_cursor_cell();
    EXPECT_EQ(t.st.cell_type, 0) << c.name;
    // The external file must be closed after a refusal too, also when the name was that of an
    // existing file with the wrong contents.
    EXPECT_FALSE(t.st.files.is_open(t.st.file_ext)) << c.name;
  }
}

TEST_F(XternalCmdTest, EmptyFileNameListsTheDirectory) {
  t.type("C\r");
  EXPECT_FALSE(run(cmd_xternal));
  EXPECT_TRUE(t.shows("SALES.TAB"));
  EXPECT_TRUE(t.shows("STOCK.HDR"));
  EXPECT_TRUE(message_shown(106));
}

TEST_F(XternalCmdTest, CellQuestionWantsOneCell) {
  t.type("CSALES.TAB\rA1:B2\r");
  EXPECT_FALSE(run(cmd_xternal));
  // The bell count runs on from one run to the next in this test, so the second refusal is
  // expected to bring it to 2.
  EXPECT_EQ(t.bells(), 1);
  t.keys.keys.clear();
  t.type("CSALES.TAB\rALL\r");
  EXPECT_FALSE(run(cmd_xternal));
  EXPECT_EQ(t.bells(), 2);
  t.keys.keys.clear();
  // The refused ALL stays in the entry. Three deletes remove its three letters before B7 is typed.
  t.type("CSALES.TAB\rALL\r").key(t.st.k_del).key(t.st.k_del).key(t.st.k_del).type("B7\r");
  EXPECT_TRUE(run(cmd_xternal));
  fetch_cursor_cell();
  EXPECT_EQ(t.st.cell_xref, sheet_xref("SALES.TAB", "B7"));
}

TEST_F(XternalCmdTest, AValueThatCannotBeReadIsStoredAfterMessage108) {
  t.type("CSALES.TAB\rZ99\r");
  EXPECT_FALSE(run(cmd_xternal));
  EXPECT_TRUE(message_shown(108));
  t.keys.keys.clear();
  // C3 exists in SALES.TAB but has no value, whereas Z99 is not in the file at all; both lead to
  // message 108. Once the message is answered, the reference is stored with an error marker as its
  // value, while value_error is 0.
  t.type("CSALES.TAB\rC3\rX ").key(kEnter);
  EXPECT_TRUE(run(cmd_xternal));
  fetch_cursor_cell();
  EXPECT_EQ(t.st.cell_is_external, 1);
  EXPECT_EQ(t.st.cell_xref, sheet_xref("SALES.TAB", "C3"));
  EXPECT_TRUE(t.st.cell_value.is_error_marker());
  EXPECT_EQ(t.st.value_error, 0);
}

TEST_F(XternalCmdTest, AnExternalCellOffersItsReferenceAsTheDefaults) {
  t.type("CSALES.TAB\rB7\r");
  // The later runs take their defaults from the reference stored here, so the test stops at once
  // if this fails.
  ASSERT_TRUE(run(cmd_xternal));
  t.type("\r");
  EXPECT_FALSE(run(cmd_xternal));
  EXPECT_EQ(path(), "/Xternal,TABX,SALES.TAB");
  t.keys.keys.clear();
  t.type("\r\r");
  EXPECT_FALSE(run(cmd_xternal));
  EXPECT_EQ(path(), "/Xternal,TABX,SALES.TAB,B7");
  t.keys.keys.clear();
  // Two returns accept the kind and the file; the two deletes then clear the offered B7 so that A1
  // can replace it.
  t.type("\r\r").key(t.st.k_del).key(t.st.k_del).type("A1\r");
  EXPECT_TRUE(run(cmd_xternal));
  fetch_cursor_cell();
  EXPECT_EQ(t.st.cell_xref, sheet_xref("SALES.TAB", "A1"));
  EXPECT_EQ(t.st.cell_text, "Hello");
}

TEST_F(XternalCmdTest, KindQuestionRefusesOtherKeys) {
  t.type("X").key(kEnter).key(328).type("Q");
  EXPECT_FALSE(run(cmd_xternal));
  // X, Enter, key 328 and Q ring once apiece, and the last letter refused remains visible in the
  // path.
  EXPECT_EQ(t.bells(), 4);
  EXPECT_EQ(path(), "/Xternal,Q");
}

TEST_F(XternalCmdTest, DatabaseReferenceWithTabChosenKeyField) {
  t.type("FSTOCK\r");
  EXPECT_FALSE(run(cmd_xternal));
  EXPECT_EQ(path(), "/Xternal,DEXO,STOCK,NAME");
  EXPECT_TRUE(message_shown(112));
  EXPECT_EQ(t.st.xdb_open, "STOCK");
  EXPECT_EQ(t.st.tab_raw, 0);

  t.keys.keys.clear();
  t.type("FSTOCK\r").key(kTab);
  EXPECT_FALSE(run(cmd_xternal));
  EXPECT_EQ(path(), "/Xternal,DEXO,STOCK,CITY");
  t.keys.keys.clear();
  // Going back from NAME, the first field, wraps round to NOTE, the last.
  t.type("FSTOCK\r").key(kShiftTab);
  EXPECT_FALSE(run(cmd_xternal));
  EXPECT_EQ(path(), "/Xternal,DEXO,STOCK,NOTE");
  t.keys.keys.clear();
  // Five tabs over four fields pass CITY, AMOUNT#, NOTE and NAME and end on CITY again.
  t.type("FSTOCK\r").key(kTab).key(kTab).key(kTab).key(kTab).key(kTab);
  EXPECT_FALSE(run(cmd_xternal));
  EXPECT_EQ(path(), "/Xternal,DEXO,STOCK,CITY");

  t.keys.keys.clear();
  t.type("FSTOCK\r").key(kTab).key(kEnter);
  EXPECT_FALSE(run(cmd_xternal));
  EXPECT_EQ(path(), "/Xternal,DEXO,STOCK,CITY,");
  EXPECT_TRUE(message_shown(114));
  EXPECT_EQ(t.cursor_col(), 32);

  t.keys.keys.clear();
  t.type("FSTOCK\r").key(kTab).type("\rparis\r");
  EXPECT_FALSE(run(cmd_xternal));
  EXPECT_EQ(path(), "/Xternal,DEXO,STOCK,CITY,PARIS,1");
  EXPECT_TRUE(message_shown(115));

  t.keys.keys.clear();
  // The key value is put into capitals, the return after it accepts occurrence 1, and "am" is
  // completed to AMOUNT#. The first PARIS record gives 100.
  t.type("FSTOCK\r").key(kTab).type("\rparis\r\r").key(20).type("am\r");
  EXPECT_TRUE(run(cmd_xternal));
  EXPECT_EQ(t.st.tab_raw, 0);
  fetch_cursor_cell();
  EXPECT_EQ(t.st.cell_is_external, 1);
  EXPECT_EQ(t.st.cell_xref, db_xref("STOCK", "CITY", "PARIS", "1", "AMOUNT#"));
  EXPECT_EQ(t.st.cell_value, Decimal::from_int(100));
}

TEST_F(XternalCmdTest, OccurrenceAllAddsUpANumericField) {
  t.type("FSTOCK\rCITY\rPARIS\rALL\rAMOUNT#\r");
  EXPECT_TRUE(run(cmd_xternal));
  fetch_cursor_cell();
  EXPECT_EQ(t.st.cell_xref, db_xref("STOCK", "CITY", "PARIS", "ALL", "AMOUNT#"));
  // The two PARIS records add up to 100 + 40 = 140, and the reference keeps the word ALL instead
  // of a number.
  EXPECT_EQ(t.st.cell_value, Decimal::from_int(140));
}

TEST_F(XternalCmdTest, OccurrenceAllWithATextFieldBecomesOne) {
  t.type("FSTOCK\rCITY\rPARIS\rALL\rNAME\r");
  EXPECT_FALSE(run(cmd_xternal));
  EXPECT_TRUE(message_shown(118));
  t.keys.keys.clear();
  t.type("FSTOCK\rCITY\rPARIS\rALL\rNAME\rY").key(kEnter);
  EXPECT_TRUE(run(cmd_xternal));
  fetch_cursor_cell();
  // A text field cannot be added up, so after the Y the reference is stored with occurrence 1 in
  // place of ALL.
  EXPECT_EQ(t.st.cell_xref, db_xref("STOCK", "CITY", "PARIS", "1", "NAME"));
  EXPECT_EQ(t.st.cell_type, 3);
  // NAME is ten characters wide; comparing five leaves open what follows SMITH in the stored text.
  EXPECT_EQ(t.st.cell_text.substr(0, 5), "SMITH");
}

TEST_F(XternalCmdTest, OccurrenceRefusals) {
  for (const char* bad : {"0", "X", " ", "1.5", "-2"}) {
    t.keys.keys.clear();
    // The count is reset so that each bad answer must ring exactly once by itself.
    t.terminal.bells = 0;
    t.type("FSTOCK\rCITY\rPARIS\r").key(20).type(bad).key(kEnter);
    EXPECT_FALSE(run(cmd_xternal)) << bad;
    EXPECT_EQ(t.bells(), 1) << bad;
    // The first 31 characters are the path up to the comma after PARIS. What the occurrence entry
    // shows after the refusal is left out of the comparison.
    EXPECT_EQ(path().substr(0, 31), "/Xternal,DEXO,STOCK,CITY,PARIS,") << bad;
  }
  t.keys.keys.clear();
  t.type("FSTOCK\rCITY\rPARIS\r").key(20).type("2\r").key(20).type("AM\r");
  EXPECT_TRUE(run(cmd_xternal));
  fetch_cursor_cell();
  EXPECT_EQ(t.st.cell_value, Decimal::from_int(40));
}

TEST_F(XternalCmdTest, DatabaseQuestionRefusals) {
  // A name with an extension rings; a database without all its files is
  // refused with message 111.
  t.type("FSTOCK.HDR\r");
  EXPECT_FALSE(run(cmd_xternal));
  EXPECT_EQ(t.bells(), 1);
  for (const char* name : {"HALF", "NOPE"}) {
    t.keys.keys.clear();
    t.type("F").type(name).key(kEnter);
    EXPECT_FALSE(run(cmd_xternal)) << name;
    EXPECT_TRUE(message_shown(111)) << name;
    // A refused database must not be recorded as open, because the open one is offered as the
    // default later.
    EXPECT_EQ(t.st.xdb_open, "") << name;
  }
  // A field name nothing begins with: 113 for the key, 117 for the data.
  t.keys.keys.clear();
  t.type("FSTOCK\r").key(20).type("XYZ\r");
  EXPECT_FALSE(run(cmd_xternal));
  EXPECT_TRUE(message_shown(113));
  EXPECT_EQ(path(), "/Xternal,DEXO,STOCK,XYZ");
  t.keys.keys.clear();
  // The return after CITY's own gives an empty key value, and the next accepts the occurrence, so
  // that QQ reaches the data field question.
  t.type("FSTOCK\rCITY\r\r\rQQ\r");
  EXPECT_FALSE(run(cmd_xternal));
  EXPECT_TRUE(message_shown(117));
  fetch_cursor_cell();
  EXPECT_EQ(t.st.cell_type, 0);
}

TEST_F(XternalCmdTest, AnOpenDatabaseIsTheDefault) {
  t.type("FSTOCK\rCITY\rLONDON\r\rAMOUNT#\r");
  ASSERT_TRUE(run(cmd_xternal));
  // A2 holds no reference, so the STOCK offered there can come only from the database still open
  // after the first command.
  t.st.cursor_row = 2;
  t.type("F");
  EXPECT_FALSE(run(cmd_xternal));
  EXPECT_EQ(path(), "/Xternal,DEXO,STOCK");
  t.keys.keys.clear();
  t.type("F\r\rSMITH\r\rNOTE\r");
  EXPECT_TRUE(run(cmd_xternal));
  RETRIEVE(t.st, 1, 2);
  EXPECT_EQ(t.st.cell_xref, db_xref("STOCK", "NAME", "SMITH", "1", "NOTE"));
  EXPECT_EQ(t.st.cell_text.substr(0, 1), "a");
}

TEST_F(XternalCmdTest, ADatabaseCellOffersItsReferenceAsTheDefaults) {
  t.type("FSTOCK\rCITY\rLONDON\r\rAMOUNT#\r");
  ASSERT_TRUE(run(cmd_xternal));
  // Six returns accept the kind, database, key field, key value, occurrence and data field as
  // stored in the cell.
  t.type("\r\r\r\r\r\r");
  EXPECT_TRUE(run(cmd_xternal));
  fetch_cursor_cell();
  EXPECT_EQ(t.st.cell_xref, db_xref("STOCK", "CITY", "LONDON", "1", "AMOUNT#"));
  EXPECT_EQ(t.st.cell_value, Decimal::from_int(250));
}

TEST_F(XternalCmdTest, ARecordThatIsNotThereIsStoredAfterMessage119) {
  t.type("FSTOCK\rCITY\rROME\r\rAMOUNT#\r");
  EXPECT_FALSE(run(cmd_xternal));
  EXPECT_TRUE(message_shown(119));
  t.keys.keys.clear();
  // The last Enter answers message 119. The reference to ROME is then stored although no record
  // matches, with an error marker as its value.
  t.type("FSTOCK\rCITY\rROME\r\rAMOUNT#\r").key(kEnter);
  EXPECT_TRUE(run(cmd_xternal));
  fetch_cursor_cell();
  EXPECT_EQ(t.st.cell_xref, db_xref("STOCK", "CITY", "ROME", "1", "AMOUNT#"));
  EXPECT_TRUE(t.st.cell_value.is_error_marker());
  EXPECT_EQ(t.st.value_error, 0);
}

TEST_F(XternalCmdTest, BurstsOfAnyKeysEndCleanly) {
  // The bursts share one fixture, so a later seed starts from whatever cells and open database the
  // earlier ones left. Even seeds begin in the database questions and odd ones in the worksheet
  // questions.
  for (unsigned seed = 1; seed <= 30; ++seed) {
    t.keys.keys.clear();
    // Answers that reach the later questions, then anything.
    t.type(seed % 2 == 0 ? "FSTOCK\r" : "CSALES.TAB\r");
    type_burst(seed, 300);
    EXPECT_TRUE(run_until_keys_used(cmd_xternal)) << seed;
    EXPECT_EQ(t.st.tab_raw, 0) << seed;
    EXPECT_FALSE(t.st.files.is_open(t.st.file_ext)) << seed;
  }
}

TEST_F(XternalCmdTest, CancelAtAnyQuestionLeavesTheCell) {
  put(1, 1, 2, "5");
  // The eight beginnings stop at eight different questions: kind, file and cell, then database,
  // key field, key value, occurrence and data field.
  for (const char* keys : {"", "C", "CSALES.TAB\r", "F", "FSTOCK\r", "FSTOCK\rCITY\r",
                           "FSTOCK\rCITY\rPARIS\r", "FSTOCK\rCITY\rPARIS\r\r"}) {
    t.keys.keys.clear();
    t.type(keys).key(kCtrlC);
    EXPECT_TRUE(run(cmd_xternal)) << keys;
    fetch_cursor_cell();
    EXPECT_EQ(t.st.cell_is_external, 0) << keys;
    EXPECT_EQ(entry_of(1, 1), "5") << keys;
    EXPECT_EQ(t.st.tab_raw, 0) << keys;
  }
  t.keys.keys.clear();
  // Backspace at the first question has no earlier one to return to and ends the command.
  t.key(kBackspace);
  EXPECT_TRUE(run(cmd_xternal));
}

TEST_F(XternalCmdTest, BackspaceStepsBackOneQuestion) {
  t.type("CSALES.TAB\r").key(kBackspace);
  EXPECT_FALSE(run(cmd_xternal));
  EXPECT_EQ(path(), "/Xternal,TABX,SALES.TAB");
  t.keys.keys.clear();
  // The first backspace reopens the file question and the second the kind question, where the
  // answer shows as the typed C and not as TABX.
  t.type("CSALES.TAB\r").key(kBackspace).key(kBackspace);
  EXPECT_FALSE(run(cmd_xternal));
  EXPECT_EQ(path(), "/Xternal,C");
  EXPECT_TRUE(message_shown(105));
  t.keys.keys.clear();
  // The keys stop at the occurrence question. Two steps back pass the key value and reach the key
  // field, with CITY still entered; a third reaches the database name.
  t.type("FSTOCK\rCITY\rPARIS\r").key(kBackspace).key(kBackspace);
  EXPECT_FALSE(run(cmd_xternal));
  EXPECT_EQ(path(), "/Xternal,DEXO,STOCK,CITY");
  t.keys.keys.clear();
  t.type("FSTOCK\rCITY\rPARIS\r").key(kBackspace).key(kBackspace).key(kBackspace);
  EXPECT_FALSE(run(cmd_xternal));
  EXPECT_EQ(path(), "/Xternal,DEXO,STOCK");
  EXPECT_TRUE(message_shown(110));
}

}  // namespace
}  // namespace mox::test
