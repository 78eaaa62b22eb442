// Cell entry and the Edit command, typed at the worksheet prompt: texts,
// numbers and formulas in each entry mode, the lead characters, re-editing
// after a parse error, recalculation, the smart cursor and Edit.
#include <gtest/gtest.h>

#include <string>

#include "console/keyboard.h"
#include "entry_menu_fixture.h"

namespace mox::test::entry_menu {
namespace {

// These are char arrays, which C++ cannot join with +, so each key sequence below that mixes them
// with literals starts from a std::string.
constexpr char kEnter[] = "\r";
constexpr char kCancel[] = "\x03";
constexpr char kBackspace[] = "\b";

// The fixture is recreated for each test, so a test starts on a fresh worksheet. Within one test
// the cells, the cursor and the settings survive from one run() to the next.
class EntryTest : public SheetTest {};

// What a typed entry becomes in each entry mode.
TEST_F(EntryTest, EntryModesDecideBetweenTextNumberAndFormula) {
  // The rows show how the modes differ. Mode 2 tries a formula and falls back to text, so "SUM("
  // is stored as text. Mode 1 looks at how the entry begins: "+A1" is a formula, "A1+1" a text.
  // Mode 0 takes no plain text, so "HELLO" stays in the editor, while the KEYWORD entries still
  // become texts.
  struct Case {
    int16_t mode;
    const char* typed;
    int type;  // 0: nothing stored (the editor stays open)
    const char* text;
    // Compared for types 1 and 2 only, since cell() leaves the value empty for the others. A value
    // that is not negative carries a leading blank, as in " 12" against "-4.5". An empty cell
    // counts as 0, so "A1+1" gives " 1".
    const char* value;
  } const table[] = {
      {2, "HELLO", 3, "HELLO", ""},
      {2, "12", 2, "12", " 12"},
      {2, "A1+1", 1, "A1+1", " 1"},
      {2, "b2*3", 1, "B2*3", " 0"},
      {2, "hello world   ", 3, "hello world", ""},
      {2, "-4.5", 2, "-4.5", "-4.5"},
      {2, "(2+3)*4", 1, "(2+3)*4", " 20"},
      {2, "SUM(", 3, "SUM(", ""},
      {1, "HELLO+1", 3, "HELLO+1", ""},
      {1, "+A1", 1, "+A1", " 0"},
      {1, "A1+1", 3, "A1+1", ""},
      {1, ".5", 3, ".5", ""},
      {1, "  7", 2, "  7", " 7"},
      {1, "(1)", 1, "(1)", " 1"},
      {0, "12", 2, "12", " 12"},
      {0, "A1*2", 1, "A1*2", " 0"},
      {0, "HELLO", 0, "", ""},
      {0, "KEYWORD(TODAY)", 3, "KEYWORD(TODAY)", ""},
      {0, "keyword(page)", 3, "keyword(page)", ""},
      {1, "keyword(page)", 3, "keyword(page)", ""},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(std::string("mode ") + std::to_string(c.mode) + ": " + c.typed);
    t.st.entry_mode = c.mode;
    // Ending an entry may move the cursor, so each row puts it back on C4.
    t.st.cursor_col = 3;
    t.st.cursor_row = 4;
    run(std::string(c.typed) + kEnter);
    CellView v = cell(3, 4);
    EXPECT_EQ(v.type, c.type);
    EXPECT_EQ(v.text, c.text);
    if (c.type == 1 || c.type == 2) {
      EXPECT_EQ(v.value, c.value);
    }
    // Empties C4 for the next row. Without this the "HELLO" row of mode 0, which expects type 0,
    // would find the formula "A1*2" left by the row before it. RETRIEVE comes first because UPDATE
    // writes back the whole current cell from the state.
    RETRIEVE(t.st, 3, 4);
    t.st.cell_type = 0;
    t.st.cell_text.clear();
    t.st.cell_code.clear();
    UPDATE(t.st, 3, 4);
  }
}

TEST_F(EntryTest, TextEntryStartsWithAQuoteCharacter) {
  struct Case {
    const char* typed;
    const char* text;
  } const table[] = {
      {"\"12", "12"},
      {"'A1+1", "A1+1"},
      {"`Hello ", "Hello"},
      {"'  left", "  left"},
  };
  // The expected results hold for all three modes: after a quote character even "12" and "A1+1"
  // are texts. Trailing blanks are dropped, leading ones kept.
  for (int16_t mode : {0, 1, 2}) {
    for (const Case& c : table) {
      SCOPED_TRACE(std::string("mode ") + std::to_string(mode) + ": " + c.typed);
      t.st.entry_mode = mode;
      t.st.cursor_col = 1;
      t.st.cursor_row = 1;
      run(std::string(c.typed) + kEnter);
      CellView v = cell(1, 1);
      EXPECT_EQ(v.type, 3);
      EXPECT_EQ(v.text, c.text);
    }
  }
}

TEST_F(EntryTest, TextEntryShowsItsQuoteAndFieldOnTheEntryLine) {
  t.st.smart_cursor = 0;
  // No Enter is typed, so the run stops inside the open editor and the entry line can be checked
  // in mid-entry.
  run("'abc");
  EXPECT_EQ(entry_text(1, 10), "A1   >\"abc");
  EXPECT_EQ(t.cursor_line(), t.st.entry_line);
  // The ">" stands in column 6, the quote in 7 and "abc" in 8 to 10, which leaves the cursor in
  // 11.
  EXPECT_EQ(t.cursor_col(), 11);
  // The text is typed again because each run starts at the prompt, not in the editor where the
  // last one stopped.
  run(std::string("'abc") + kEnter);
  EXPECT_EQ(status1(), "(Text)  \"abc");
  EXPECT_NE(row_text(1, 1, 20).find("abc"), std::string::npos) << t.screen();
  EXPECT_EQ(entry_text(6, 10), ">" + std::string(9, ' '));
}

TEST_F(EntryTest, NumbersAndFormulasShowOnTheStatusLine) {
  t.st.smart_cursor = 0;
  run(std::string("12") + kEnter);
  EXPECT_EQ(status1(), "(Value)  12");
  EXPECT_NE(row_text(1, 1, 20).find("12.00"), std::string::npos) << t.screen();
  t.st.cursor_col = 2;
  run(std::string("a1*3+1") + kEnter);
  EXPECT_EQ(status1(), "(Formula)  A1*3+1");
  // A1 holds 12, so B1 is 12*3+1 = 37. Column A takes up screen columns 4 to 14, hence the look
  // from column 15.
  EXPECT_NE(row_text(1, 15, 11).find("37.00"), std::string::npos) << t.screen();
}

TEST_F(EntryTest, CancelledOrBlankEntriesStoreNothing) {
  // Backspace leaves an entry only when the field is already empty: after "1" the first one erases
  // the digit and the second leaves. A text field just opened by its quote is left by a single
  // Backspace.
  const std::string table[] = {
      std::string("12") + kCancel,
      std::string("12") + "\x1b",
      std::string("1") + kBackspace + kBackspace,
      std::string(" ") + "   " + kEnter,
      std::string("'abc") + kCancel,
      std::string("'") + kBackspace,
      std::string("'abc") + "\x1b" + "\x1b",
  };
  for (const std::string& keys : table) {
    SCOPED_TRACE(keys);
    // Stores the text anew, so that each case shows that its keys left an existing cell alone.
    run(std::string("'old") + kEnter);
    t.st.cursor_col = 1;
    t.st.cursor_row = 1;
    run(keys);
    if (!t.keys.keys.empty()) ADD_FAILURE() << "keys left over";
    EXPECT_EQ(cell(1, 1).text, "old");
    EXPECT_EQ(cell(1, 1).type, 3);
    t.st.cursor_col = 1;
    t.st.cursor_row = 1;
  }
}

// A text may hold control characters (printer codes among them): one Esc is
// such a character, two in a row cancel.
TEST_F(EntryTest, OneEscapeInATextEntryIsText) {
  t.st.smart_cursor = 0;
  // The literal is split after \x1b because a hex escape takes in every hex digit that follows,
  // and "c" is one.
  run(std::string("'ab\x1b") + "c" + kEnter);
  EXPECT_EQ(cell(1, 1).type, 3);
  EXPECT_EQ(cell(1, 1).text,
            "ab\x1b"
            "c");
}

TEST_F(EntryTest, ParseErrorKeepsTheEntryInTheEditorWithTheParserMessage) {
  t.st.entry_mode = 0;
  run(std::string("1+*2") + kEnter);
  EXPECT_EQ(cell(1, 1).type, 0);
  EXPECT_EQ(entry_text(7, 6), "1+*2  ");
  EXPECT_EQ(status1(), TestSystem::message(4)) << t.screen();
  EXPECT_EQ(t.cursor_line(), t.st.entry_line);
  // Corrected in place: the field keeps what was typed (Tab moves along it
  // while the arrows would end the entry).
  t.type(std::string("1+*2") + kEnter + "\t\t").key(keys::del);
  // Enter joins the keys already queued. The faulty entry is typed again in full and refused
  // again, then two Tabs bring the cursor to the "*" and Del removes it, leaving "1+2".
  run(kEnter);
  EXPECT_EQ(cell(1, 1).type, 1);
  EXPECT_EQ(cell(1, 1).text, "1+2");
  EXPECT_EQ(cell(1, 1).value, " 3");
}

TEST_F(EntryTest, ParseErrorThenCancelStoresNothing) {
  t.st.entry_mode = 1;
  run(std::string("'keep") + kEnter);
  t.st.cursor_col = 1;
  t.st.cursor_row = 1;
  // The refused formula stays in the editor, and Ctrl-C there must leave the text stored before it
  // untouched.
  run(std::string("(1+") + kEnter + kCancel);
  EXPECT_EQ(cell(1, 1).type, 3);
  EXPECT_EQ(cell(1, 1).text, "keep");
}

TEST_F(EntryTest, EntryOfAProtectedCellOnlySoundsTheBell) {
  run(std::string("5") + kEnter);
  t.st.cursor_col = 1;
  t.st.cursor_row = 1;
  // Protection is set after the 5 is stored, since a protected cell takes no entry.
  protect(1, 1);
  const int bells = t.bells();
  // The first key alone rings the bell and no field opens; the quote character below is refused in
  // the same way.
  run("7");
  EXPECT_EQ(t.bells(), bells + 1);
  run("'");
  EXPECT_EQ(t.bells(), bells + 2);
  EXPECT_EQ(cell(1, 1).value, " 5");
  EXPECT_EQ(entry_text(7, 3), "   ");
}

TEST_F(EntryTest, AnEntryKeepsTheCellsFormat) {
  // Sets the format of a still empty cell. pack_format_words must run before UPDATE, so that the
  // changed fields reach the stored format words.
  RETRIEVE(t.st, 1, 1);
  t.st.cell_decimals = 0;
  t.st.cell_justify = 3;
  pack_format_words(t.st);
  UPDATE(t.st, 1, 1);
  run(std::string("2.6") + kEnter);
  RETRIEVE(t.st, 1, 1);
  EXPECT_EQ(t.st.cell_decimals, 0);
  EXPECT_EQ(t.st.cell_justify, 3);
  // With no decimals in the cell's format, 2.6 reads back as 3.
  EXPECT_EQ(cell(1, 1).value, " 3");
  t.st.cursor_col = 1;
  t.st.cursor_row = 1;
  run(std::string("'text") + kEnter);
  RETRIEVE(t.st, 1, 1);
  EXPECT_EQ(t.st.cell_type, 3);
  EXPECT_EQ(t.st.cell_decimals, 0);
}

TEST_F(EntryTest, ReferenceOutsideTheWorksheetStoresTheErrorValue) {
  t.st.smart_cursor = 0;
  run(std::string("A300+1") + kEnter);
  // Row 300 lies beyond the last row, 256. The formula is still accepted and stored; only its
  // value is the error marker.
  EXPECT_EQ(cell(1, 1).type, 1);
  EXPECT_EQ(cell(1, 1).value, "ERROR");
  EXPECT_NE(row_text(1, 4, 11).find("ERROR"), std::string::npos) << t.screen();
}

TEST_F(EntryTest, AutomaticRecalculationFollowsEachEntryManualWaitsForTheBang) {
  t.st.smart_cursor = 0;
  run(std::string("1") + kEnter);
  t.st.cursor_col = 2;
  run(std::string("A1*2") + kEnter);
  EXPECT_EQ(cell(2, 1).value, " 2");
  t.st.cursor_col = 1;
  run(std::string("5") + kEnter);
  EXPECT_EQ(cell(2, 1).value, " 10");

  t.st.manual_recalc = 1;
  run(std::string("6") + kEnter);
  EXPECT_EQ(cell(2, 1).value, " 10");
  // "!" typed as the first character of an entry recalculates at once.
  run(std::string("9") + kBackspace + "!");
  // The 9 opens an entry and Backspace empties it, which makes "!" its first character. B1 becomes
  // 6*2 = 12, and A1 keeps its 6 because the 9 was never entered.
  EXPECT_EQ(cell(2, 1).value, " 12");
  EXPECT_EQ(cell(1, 1).value, " 6");
}

TEST_F(EntryTest, TextReplacingANumberIsFollowedByTheRecalculation) {
  t.st.smart_cursor = 0;
  run(std::string("4") + kEnter);
  t.st.cursor_col = 2;
  run(std::string("A1+1") + kEnter);
  t.st.cursor_col = 3;
  run(std::string("SUM(A1:A2)") + kEnter);
  EXPECT_EQ(cell(2, 1).value, " 5");
  EXPECT_EQ(cell(3, 1).value, " 4");
  t.st.cursor_col = 1;
  run(std::string("'four") + kEnter);
  // A direct reference to a text is an error, whereas SUM passes over texts, so C1 drops from 4 to
  // 0.
  EXPECT_EQ(cell(2, 1).value, "ERROR");
  EXPECT_EQ(cell(3, 1).value, " 0");
  // A2 is the other cell of the summed range; a text there must not turn the sum into an error
  // either.
  t.st.cursor_row = 2;
  run(std::string("'two") + kEnter);
  EXPECT_EQ(cell(3, 1).value, " 0");
}

TEST_F(EntryTest, LeadCharactersEndTheEntryAndActAsAtThePrompt) {
  t.st.smart_cursor = 0;
  // "/" opens the command menu; Enter leaves it.
  run(std::string("7") + kBackspace + "/");
  EXPECT_EQ(entry_text(7, 2), "/ ");
  EXPECT_EQ(status1(), TestSystem::message(3)) << t.screen();
  EXPECT_EQ(cell(1, 1).type, 0);
  // "=" is the go-to: "=", "C", "5", Enter goes to C5.
  run(std::string("7") + kBackspace + "=C5" + kEnter);
  EXPECT_EQ(cell(1, 1).type, 0);
  EXPECT_EQ(t.st.cursor_col, 3);
  EXPECT_EQ(t.st.cursor_row, 5);
  // The quotation mark turns the entry into a text entry.
  run(std::string("7") + kBackspace + "\"A1+1" + kEnter);
  // The go-to of the run before left the cursor on C5, so the text lands there.
  EXPECT_EQ(cell(3, 5).type, 3);
  EXPECT_EQ(cell(3, 5).text, "A1+1");
}

// With 0 the cursor stays put, with 1 an arrow that ends the entry moves it, and with 2 Enter also
// repeats the last direction. At an edge of the worksheet the cursor stays and the direction turns
// round: up in row 1 becomes down.
TEST_F(EntryTest, SmartCursorMovesAfterTheEntry) {
  struct Case {
    int16_t smart;
    int16_t last_direction;
    int16_t ending;  // key that ends the entry
    int16_t col, row;
    int16_t want_col, want_row, want_direction;
  } const table[] = {
      {0, keys::down, keys::enter, 3, 5, 3, 5, keys::down},
      {1, keys::down, keys::enter, 3, 5, 3, 5, keys::down},
      {1, 0, keys::right, 3, 5, 4, 5, keys::right},
      {1, 0, keys::left, 3, 5, 2, 5, keys::left},
      {1, keys::left, keys::up, 3, 5, 3, 4, keys::up},
      {1, 0, keys::down, 3, 5, 3, 6, keys::down},
      {2, keys::down, keys::enter, 3, 5, 3, 6, keys::down},
      {2, keys::down, keys::up, 3, 5, 3, 4, keys::up},
      {2, keys::right, keys::enter, 3, 5, 4, 5, keys::right},
      {2, 0, keys::enter, 3, 5, 3, 5, 0},
      {1, 0, keys::up, 3, 1, 3, 1, keys::down},
      {1, 0, keys::left, 1, 5, 1, 5, keys::right},
      {2, keys::right, keys::enter, 64, 5, 64, 5, keys::left},
      {2, keys::down, keys::enter, 3, 256, 3, 256, keys::up},
  };
  for (const Case& c : table) {
    SCOPED_TRACE("smart " + std::to_string(c.smart) + " ending " + std::to_string(c.ending) +
                 " at " + std::to_string(c.col) + "," + std::to_string(c.row));
    t.st.smart_cursor = c.smart;
    t.st.last_direction = c.last_direction;
    t.st.cursor_col = c.col;
    t.st.cursor_row = c.row;
    // The ending key is a key code, not text, so it is queued through key() and run_script() is
    // called directly.
    t.type("42").key(c.ending);
    run_script();
    EXPECT_EQ(cell(c.col, c.row).value, " 42");
    EXPECT_EQ(t.st.cursor_col, c.want_col);
    EXPECT_EQ(t.st.cursor_row, c.want_row);
    EXPECT_EQ(t.st.last_direction, c.want_direction);
  }
}

TEST_F(EntryTest, WithoutTheSmartCursorArrowsDoNotEndAnEntry) {
  t.st.smart_cursor = 0;
  t.type("42").key(keys::down).key(keys::up);
  run(kEnter);
  EXPECT_EQ(cell(1, 1).value, " 42");
  EXPECT_EQ(t.st.cursor_row, 1);
}

TEST_F(EntryTest, AFullCellStoreDropsTheEntry) {
  // Makes the store look full without filling it; both a number and a text must then be dropped.
  t.st.free_slots = 0;
  run(std::string("12") + kEnter);
  EXPECT_EQ(cell(1, 1).type, 0);
  EXPECT_EQ(t.st.memory_full, 1);
  run(std::string("'abc") + kEnter);
  EXPECT_EQ(cell(1, 1).type, 0);
}

TEST_F(EntryTest, TheFieldEndsAtTheLastScreenColumn) {
  t.st.smart_cursor = 0;
  const int bells = t.bells();
  run(std::string(80, 'x') + kEnter);
  // The field runs from column 7 to 80, which is 74 characters. Each of the 6 surplus keys rings
  // the bell.
  EXPECT_EQ(cell(1, 1).text, std::string(74, 'x'));
  EXPECT_EQ(t.bells(), bells + 6);
  t.st.cursor_col = 1;
  run("'" + std::string(80, 'y') + kEnter);
  // The quote takes column 7, so a text has one character less.
  EXPECT_EQ(cell(1, 1).text, std::string(73, 'y'));
}

TEST_F(EntryTest, ControlAndExtendedKeysInAnEntryNeverBreakIt) {
  t.st.smart_cursor = 0;
  std::string keys = "'a";
  keys += '\x01';
  keys += '\x7f';
  keys += "b";
  t.type(keys).key(keys::f1).key(keys::home).key(keys::pgdn);
  run(kEnter);
  CellView v = cell(1, 1);
  EXPECT_EQ(v.type, 3);
  // Only the start is checked: Ctrl-A is kept as a character of the text. For the other keys it is
  // enough that the entry still ends as a text.
  EXPECT_EQ(v.text.substr(0, 2), "a\x01");
}

class EditTest : public SheetTest {};

TEST_F(EditTest, EditOfAnotherCellStoresItsEntryInTheCursorCell) {
  t.st.smart_cursor = 0;
  t.st.cursor_col = 2;
  t.st.cursor_row = 5;
  run(std::string("C1*2") + kEnter);
  t.st.cursor_col = 1;
  t.st.cursor_row = 1;
  // Stops at the question for the cell. The next run answers it and stops in the editor, and the
  // one after that also ends the edit.
  run(std::string("/E"));
  EXPECT_EQ(entry_text(7, 6), "/Edit,");
  EXPECT_EQ(status1(), TestSystem::message(87));
  run(std::string("/EB5") + kEnter);
  EXPECT_EQ(entry_text(7, 6), "C1*2  ");
  EXPECT_EQ(status1(), "");
  run(std::string("/EB5") + kEnter + kEnter);
  EXPECT_EQ(cell(1, 1).type, 1);
  // The references are not adjusted to the new place: A1 receives "C1*2" exactly as B5 holds it.
  EXPECT_EQ(cell(1, 1).text, "C1*2");
  EXPECT_EQ(cell(2, 5).text, "C1*2");
}

// A range answer edits its first cell; ALL is the whole worksheet, from A1.
TEST_F(EditTest, ARangeAnswerEditsItsFirstCell) {
  t.st.smart_cursor = 0;
  run("11\r");
  t.st.cursor_col = 2;
  t.st.cursor_row = 5;
  run("22\r");
  t.st.cursor_col = 3;
  t.st.cursor_row = 6;
  run("33\r");
  struct Case {
    const char* answer;
    const char* shown;
  } const table[] = {{"B5:C6", "22  "}, {"B5.C6", "22  "}, {"C6:C9", "33  "}, {"ALL", "11  "}};
  for (const Case& c : table) {
    SCOPED_TRACE(c.answer);
    // E1 is empty, so what appears in the field must come from the cell answered. Each run stops
    // in the editor, so E1 stays empty for the next answer.
    t.st.cursor_col = 5;
    t.st.cursor_row = 1;
    run(std::string("/E") + c.answer + kEnter);
    EXPECT_EQ(entry_text(7, 4), c.shown);
  }
}

TEST_F(EditTest, EditChangesTheCursorCell) {
  t.st.smart_cursor = 0;
  run(std::string("125") + kEnter);
  // The first Enter accepts the cursor cell. The editor starts on the first character, so Right
  // and Del remove the 2 of "125" and leave 15.
  t.type("/E").type(kEnter).key(keys::right).key(keys::del).type(kEnter);
  run_script();
  EXPECT_EQ(cell(1, 1).type, 2);
  EXPECT_EQ(cell(1, 1).value, " 15");
}

TEST_F(EditTest, TextCellsAreEditedAsTextInEntryModeZero) {
  t.st.smart_cursor = 0;
  t.st.entry_mode = 0;
  run(std::string("'HELLO") + kEnter);
  run(std::string("/E") + kEnter);
  EXPECT_EQ(entry_text(7, 8), "\"HELLO  ");
  // The cursor starts on the H, not on the quote. Two steps to the right reach the first L, and
  // "Y" replaces it instead of being inserted.
  t.type(std::string("/E") + kEnter).key(keys::right).key(keys::right).type("Y");
  run(kEnter);
  EXPECT_EQ(cell(1, 1).type, 3);
  EXPECT_EQ(cell(1, 1).text, "HEYLO");
}

TEST_F(EditTest, TextCellsInOtherModesAreTriedAsFormulasAgain) {
  t.st.smart_cursor = 0;
  t.st.entry_mode = 2;
  run(std::string("'A1+1") + kEnter);
  t.st.cursor_col = 2;
  run(std::string("/E") + "A1" + kEnter);
  // No quote is shown here, unlike in mode 0, so Enter treats the text like a newly typed entry
  // and B1 gets a formula. A1 itself remains a text.
  EXPECT_EQ(entry_text(7, 6), "A1+1  ");
  run(std::string("/E") + "A1" + kEnter + kEnter);
  EXPECT_EQ(cell(2, 1).type, 1);
  EXPECT_EQ(cell(1, 1).type, 3);
}

TEST_F(EditTest, EditRefusalsAndCancels) {
  t.st.smart_cursor = 0;
  run(std::string("8") + kEnter);
  struct Case {
    const char* keys;
    bool protect_cursor;
    int bells;
  } const table[] = {
      {"/E\x03", false, 0},   {"/E\b", false, 0}, {"/EB7\r", false, 0},
      {"/E\r\x03", false, 0}, {"/E", true, 1},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.keys);
    t.st.cursor_col = 1;
    t.st.cursor_row = 1;
    if (c.protect_cursor) protect(1, 1);
    const int bells = t.bells();
    run(c.keys);
    EXPECT_EQ(t.bells(), bells + c.bells);
    EXPECT_EQ(cell(1, 1).type, 2);
    EXPECT_EQ(cell(1, 1).value, " 8");
  }
}

// On a 40-column screen both fields end at the last column: a number or
// formula field of 34 characters from column 7, a text field of 33 from 8.
TEST(NarrowScreenEntry, FieldsEndAtTheLastColumn) {
  // Uses the harness directly, without the recorder and clock of SheetTest, so the keys are queued
  // and the program started by hand.
  TestSystem t;
  t.prepare_worksheet();
  t.st.screen_width = 40;
  t.st.smart_cursor = 0;
  t.type(std::string(50, 'x') + kEnter);
  t.run("MOXTAB2");
  RETRIEVE(t.st, 1, 1);
  EXPECT_EQ(t.st.cell_text, std::string(34, 'x'));
  // With the smart cursor off the cursor is still on A1, so this text replaces the first one.
  t.type("'" + std::string(50, 'y') + kEnter);
  t.run("MOXTAB2");
  RETRIEVE(t.st, 1, 1);
  EXPECT_EQ(t.st.cell_text, std::string(33, 'y'));
  EXPECT_EQ(t.text(t.st.entry_line, 1, 6), "A1   >");
}

}  // namespace
}  // namespace mox::test::entry_menu
