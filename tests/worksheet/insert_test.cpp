// Insert: a row or a column opened inside the used worksheet, the cells
// moved, the references that point past the insertion point shifted, the
// widths moved, and the refusals when there is no room.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formula/recalc.h"
#include "sheet_command_fixture.h"
#include "store/celcoord.h"
#include "store/cellstore.h"
#include "worksheet/commands.h"
#include "worksheet/view.h"

namespace mox::test {
namespace {

// Plays scripted keys into cmd_insert and checks where cells, references, widths and values end
// up. The command asks for Row or Column and then for the position; Ctrl-N skips both questions
// and takes the cursor row from t.st. As in the Format tests, run gives false when the keys end
// while a question is open. Many tests insert several times into the same sheet, so their later
// expectations build on positions already shifted by earlier insertions.
constexpr int kBackspace = 8;
constexpr int kCtrlC = 3;

class InsertTest : public SheetCommandTest {
 protected:
  // Ctrl-N at the worksheet prompt: the insertion at the cursor row.
  void ctrl_n() {
    // The key code tells the command to skip its questions, so insert_at has to be filled in
    // before the call.
    t.st.key_code = 14;
    t.st.insert_at = t.st.cursor_row;
    cmd_insert(t.st);
  }
  Decimal value_of(int16_t col, int16_t row) {
    // Overwrites the cell fields in t.st with those of the cell asked for.
    RETRIEVE(t.st, col, row);
    return t.st.cell_value;
  }
};

// References to row 5 or below grow by one and those above stay, wherever the formula stands:
// A4+A6 becomes A4+A7 and itself moves from row 10 to 11. The sum stretches to A4:A7, and the new
// empty cell adds nothing, so it is still 4 + 5 + 6 = 15.
TEST_F(InsertTest, RowMovesTheCellsBelowAndShiftsTheirReferences) {
  put(1, 4, 2, "4");
  put(1, 5, 2, "5");
  put(1, 6, 2, "6");
  put(1, 10, 1, "A4+A6");
  put(2, 1, 1, "A5+A2");
  put(3, 1, 1, "SUM(A4:A6)");
  put(2, 5, 3, "Label");
  RECALC(t.st);
  t.type("R5\r");
  EXPECT_TRUE(run(cmd_insert));

  EXPECT_EQ(entry_of(1, 11), "A4+A7");
  EXPECT_EQ(entry_of(1, 10), "");
  EXPECT_EQ(entry_of(2, 1), "A6+A2");
  EXPECT_EQ(entry_of(3, 1), "SUM(A4:A7)");
  EXPECT_EQ(entry_of(1, 4), "4");
  EXPECT_EQ(entry_of(1, 5), "");
  EXPECT_EQ(entry_of(2, 5), "");
  EXPECT_EQ(entry_of(1, 6), "5");
  EXPECT_EQ(entry_of(2, 6), "Label");
  EXPECT_EQ(entry_of(1, 7), "6");
  EXPECT_EQ(t.st.last_row, 11);
  EXPECT_EQ(t.st.sheet_changed, 1);
  EXPECT_EQ(value_of(1, 11), Decimal::from_int(10));
  EXPECT_EQ(value_of(3, 1), Decimal::from_int(15));
}

TEST_F(InsertTest, RowAboveAReferenceShiftsItAndBelowLeavesIt) {
  put(1, 1, 1, "A5+A2");
  put(1, 2, 2, "2");
  put(1, 5, 2, "5");
  put(1, 4, 3, "Note");
  // Taken before the insertion, so that it can be compared with the entry one row lower
  // afterwards.
  const CellEntry number_entry = index_entry(t.st, 1, 5);
  const CellEntry text_entry = index_entry(t.st, 1, 4);
  t.type("R3\r");
  EXPECT_TRUE(run(cmd_insert));
  EXPECT_EQ(entry_of(1, 1), "A6+A2");
  EXPECT_EQ(entry_of(1, 6), "5");
  // Number and text cells move by their index entries, their records
  // untouched.
  EXPECT_EQ(index_entry(t.st, 1, 6), number_entry);
  EXPECT_EQ(index_entry(t.st, 1, 5), text_entry);
  EXPECT_EQ(value_of(1, 1), Decimal::from_int(7));
}

TEST_F(InsertTest, RowFieldDefaultsToTheCursorRowAndRefusesTheLimit) {
  put(1, 1, 2, "1");
  put(1, 2, 2, "2");
  put(1, 3, 2, "3");
  t.st.cursor_row = 2;
  t.type("R");
  EXPECT_FALSE(run(cmd_insert));
  EXPECT_EQ(path(), "/Insert,Row,");
  EXPECT_TRUE(message_shown(54));
  // The path starts in column 7 and "/Insert,Row," has 12 characters, which puts the cursor at 19.
  // The default row is not shown until Enter takes it.
  EXPECT_EQ(t.cursor_col(), 19);

  t.keys.keys.clear();
  // Row 256 is the last row of the sheet and is refused with the bell; the question stays open and
  // nothing moves.
  t.type("R256\r");
  EXPECT_FALSE(run(cmd_insert));
  EXPECT_EQ(t.bells(), 1);
  EXPECT_EQ(entry_of(1, 2), "2");

  t.keys.keys.clear();
  t.type("R\r");
  EXPECT_TRUE(run(cmd_insert));
  EXPECT_EQ(path(), "/Insert,Row,2");
  EXPECT_EQ(entry_of(1, 1), "1");
  EXPECT_EQ(entry_of(1, 2), "");
  EXPECT_EQ(entry_of(1, 3), "2");
  EXPECT_EQ(entry_of(1, 4), "3");
}

// Nothing lies below row 9 to be moved, but the last used row still goes up by one, from 3 to 4,
// and not to 9.
TEST_F(InsertTest, RowBelowTheLastUsedRowOnlyRaisesTheLastRow) {
  put(1, 3, 2, "3");
  put(1, 1, 1, "A3");
  t.type("R9\r");
  EXPECT_TRUE(run(cmd_insert));
  EXPECT_EQ(t.st.last_row, 4);
  EXPECT_EQ(entry_of(1, 3), "3");
  EXPECT_EQ(entry_of(1, 1), "A3");
}

// References to column B or further right move on by one letter, so B1+A1 becomes C1+A1 and lands
// in D1. The new column keeps the width 5 of the old B, while 5, 7 and 11 each move one column to
// the right. A3 gives (2 + 1) * 2 = 6.
TEST_F(InsertTest, ColumnMovesCellsWidthsAndReferences) {
  put(1, 1, 2, "1");
  put(2, 1, 2, "2");
  put(3, 1, 1, "B1+A1");
  put(1, 3, 1, "C1*2");
  put(3, 2, 3, "Text");
  t.st.col_width[2] = 5;
  t.st.col_width[3] = 7;
  t.st.col_width[4] = 11;
  RECALC(t.st);
  t.type("CB\r");
  EXPECT_TRUE(run(cmd_insert));

  EXPECT_EQ(entry_of(1, 1), "1");
  EXPECT_EQ(entry_of(2, 1), "");
  EXPECT_EQ(entry_of(3, 1), "2");
  EXPECT_EQ(entry_of(4, 1), "C1+A1");
  EXPECT_EQ(entry_of(4, 2), "Text");
  EXPECT_EQ(entry_of(1, 3), "D1*2");
  EXPECT_EQ(t.st.col_width[2], 5);
  EXPECT_EQ(t.st.col_width[3], 5);
  EXPECT_EQ(t.st.col_width[4], 7);
  EXPECT_EQ(t.st.col_width[5], 11);
  EXPECT_EQ(t.st.last_col, 4);
  EXPECT_EQ(t.st.sheet_changed, 1);
  EXPECT_EQ(value_of(1, 3), Decimal::from_int(6));
}

TEST_F(InsertTest, ColumnFieldOffersTheCursorColumnAndRefusesBadLetters) {
  put(1, 1, 2, "1");
  put(3, 1, 2, "3");
  t.st.cursor_col = 3;
  t.type("C");
  EXPECT_FALSE(run(cmd_insert));
  EXPECT_EQ(path(), "/Insert,Column,C");
  EXPECT_TRUE(message_shown(55));

  // "1" is no letter; BM is column 65, past the 64 columns; then A.
  t.keys.keys.clear();
  t.terminal.bells = 0;
  // The letters count as base 26, so BM is 2 * 26 + 13 = 65. Exactly two bells mean that A
  // followed by a blank was accepted as column 1.
  t.type("C1\rBM\rA \r");
  EXPECT_TRUE(run(cmd_insert));
  EXPECT_EQ(t.bells(), 2);
  EXPECT_EQ(entry_of(1, 1), "");
  EXPECT_EQ(entry_of(2, 1), "1");
  EXPECT_EQ(entry_of(4, 1), "3");

  // Enter takes the default; the second letter counts.
  t.st.cursor_col = 4;
  t.type("C\r");
  EXPECT_TRUE(run(cmd_insert));
  EXPECT_EQ(entry_of(4, 1), "");
  EXPECT_EQ(entry_of(5, 1), "3");
}

// Unlike a row below the used area, a column to the right of it does not raise last_col. The width
// 4 of column E is not copied to F either.
TEST_F(InsertTest, ColumnRightOfTheLastUsedColumnChangesNothing) {
  put(1, 1, 2, "1");
  put(2, 1, 1, "A1+C1");
  t.st.col_width[5] = 4;
  const int16_t sixth = t.st.col_width[6];
  t.type("CE\r");
  EXPECT_TRUE(run(cmd_insert));
  EXPECT_EQ(t.st.last_col, 2);
  EXPECT_EQ(entry_of(2, 1), "A1+C1");
  EXPECT_EQ(t.st.col_width[6], sixth);
}

// A used last row or column would be pushed off the sheet, so the command refuses as soon as R or
// C is typed, before it asks for a position, and returns to the first question.
TEST_F(InsertTest, NoRoomShowsMessage90AndMovesNothing) {
  put(1, 1, 2, "1");
  put(1, 256, 2, "9");
  t.type("R");
  EXPECT_FALSE(run(cmd_insert));
  EXPECT_TRUE(message_shown(90));
  EXPECT_EQ(path(), "/Insert,");
  t.keys.keys.clear();
  t.type("R").key(kCtrlC);
  EXPECT_TRUE(run(cmd_insert));
  EXPECT_EQ(entry_of(1, 256), "9");
  EXPECT_EQ(t.st.last_row, 256);

  t.st.cursor_row = 1;
  // Cleared so that the 90 found afterwards can only come from the Ctrl-N call.
  t.st.msg_no = 0;
  ctrl_n();
  EXPECT_EQ(t.st.msg_no, 90);
  EXPECT_EQ(entry_of(1, 1), "1");
  EXPECT_EQ(entry_of(1, 2), "");

  put(64, 1, 2, "8");
  t.keys.keys.clear();
  t.type("C");
  EXPECT_FALSE(run(cmd_insert));
  EXPECT_TRUE(message_shown(90));
  EXPECT_EQ(entry_of(64, 1), "8");
}

// The formula in row 1 stays in place but follows its operand from A2 to A3, and is recalculated
// to 2 * 3 = 6.
TEST_F(InsertTest, CtrlNInsertsAtTheCursorRowWithoutPrompts) {
  put(1, 1, 1, "A2*3");
  put(1, 2, 2, "2");
  t.st.cursor_row = 2;
  ctrl_n();
  EXPECT_EQ(entry_of(1, 2), "");
  EXPECT_EQ(entry_of(1, 3), "2");
  EXPECT_EQ(entry_of(1, 1), "A3*3");
  EXPECT_EQ(value_of(1, 1), Decimal::from_int(6));
  EXPECT_TRUE(t.keys.keys.empty());
}

TEST_F(InsertTest, BackspaceAndCancelAtEachQuestion) {
  put(1, 1, 2, "1");
  put(1, 2, 2, "2");
  // Backspace at the row field goes back to Row or Column.
  t.type("R").key(kBackspace);
  EXPECT_FALSE(run(cmd_insert));
  EXPECT_EQ(path(), "/Insert,");
  EXPECT_TRUE(message_shown(53));
  t.keys.keys.clear();
  // Both fields are left by Backspace before R1 is answered, so exactly one row is inserted and
  // the 1 moves to row 2.
  t.type("R").key(kBackspace).type("C").key(kBackspace).type("R1\r");
  EXPECT_TRUE(run(cmd_insert));
  EXPECT_EQ(entry_of(1, 2), "1");

  // Cancels at the first question, at both position fields and after a typed but unentered row.
  // The cells must stay in rows 2 and 3, where the insertion above put them.
  for (const char* keys : {"", "R", "C", "R5"}) {
    t.keys.keys.clear();
    t.type(keys).key(kCtrlC);
    EXPECT_TRUE(run(cmd_insert)) << keys;
    EXPECT_EQ(entry_of(1, 2), "1") << keys;
    EXPECT_EQ(entry_of(1, 3), "2") << keys;
  }
  t.key(kBackspace);
  EXPECT_TRUE(run(cmd_insert));

  // Other keys at the first question are read past.
  t.type("XZ1").key(328).key(315).type("R1\r");
  EXPECT_TRUE(run(cmd_insert));
  EXPECT_EQ(entry_of(1, 3), "1");
  EXPECT_EQ(t.bells(), 0);
}

// The bursts insert rows and columns at unpredictable places, so no fixed positions can be
// expected. The bounds are checked after each seed and the link between the two cells once at the
// end.
TEST_F(InsertTest, BurstsOfAnyKeysEndCleanly) {
  put(1, 1, 2, "5");
  put(2, 2, 1, "A1*2");
  for (unsigned seed = 1; seed <= 30; ++seed) {
    t.keys.keys.clear();
    type_burst(seed, 300);
    EXPECT_TRUE(run_until_keys_used(cmd_insert)) << seed;
    EXPECT_LE(t.st.last_col, t.st.max_cols) << seed;
    EXPECT_LE(t.st.last_row, t.st.max_rows) << seed;
  }
  // Wherever the two cells went, the formula still names the number.
  int16_t num_col = 0, num_row = 0, f_col = 0, f_row = 0;
  for (int16_t c = 1; c <= t.st.last_col; ++c)
    for (int16_t r = 1; r <= t.st.last_row; ++r) {
      const std::string e = entry_of(c, r);
      if (e == "5") num_col = c, num_row = r;
      // The sheet holds only two entries, so whatever is neither empty nor "5" is the formula.
      if (!e.empty() && e != "5") f_col = c, f_row = r;
    }
  // Stops the test here if a cell was lost, because the expected text below cannot be built from
  // column 0.
  ASSERT_NE(num_col, 0);
  ASSERT_NE(f_col, 0);
  EXPECT_EQ(entry_of(f_col, f_row), col_letters(num_col) + std::to_string(num_row) + "*2");
}

TEST_F(InsertTest, TheScreenShowsTheMovedRowsAndColumns) {
  put(1, 1, 2, "5");
  put(1, 2, 3, "Text");
  put(2, 2, 1, "A1*2");
  RECALC(t.st);
  draw_window(t.st);
  const std::string row2 = row_text(2);
  t.type("R2\r");
  EXPECT_TRUE(run(cmd_insert));
  EXPECT_EQ(row_text(2), "");
  EXPECT_EQ(row_text(3), row2);

  t.type("CA\r");
  EXPECT_TRUE(run(cmd_insert));
  const int w = t.st.col_width[1];
  // The new column A takes the width w of the old one, so the number now ends at 2 * w. The text
  // 5.00 fills the last four positions: with w = 10 that is 16 blanks and 4 characters.
  EXPECT_EQ(row_text(1), std::string(static_cast<size_t>(2 * w - 4), ' ') + "5.00");
  EXPECT_EQ(row_text(3).substr(0, static_cast<size_t>(w)),
            std::string(static_cast<size_t>(w), ' '));
  EXPECT_NE(row_text(3).find("Text"), std::string::npos);
  EXPECT_NE(row_text(3).find("10.00"), std::string::npos);
}

TEST_F(InsertTest, ReachedFromTheWorksheetPromptAndByCtrlN) {
  put(1, 1, 2, "1");
  put(1, 2, 1, "A1+1");
  t.type("/IR1\r");
  t.run("MOXTAB2");
  EXPECT_EQ(entry_of(1, 2), "1");
  EXPECT_EQ(entry_of(1, 3), "A2+1");
  // The cursor is still in row 1, so Ctrl-N opens a second row there. The number reaches row 3 and
  // the formula row 4, now reading A3+1.
  t.key(14);
  t.run("MOXTAB2");
  EXPECT_EQ(entry_of(1, 1), "");
  EXPECT_EQ(entry_of(1, 3), "1");
  EXPECT_EQ(entry_of(1, 4), "A3+1");
  EXPECT_EQ(value_of(1, 4), Decimal::from_int(2));
}

// The refusal has no open prompt to belong to, so its message stays up until another key arrives.
// The Down key both removes it and still does its own work, moving the cursor to row 2.
TEST_F(InsertTest, CtrlNOnAFullWorksheetShowsMessage90UntilTheNextKey) {
  put(1, 1, 2, "1");
  put(1, 256, 2, "9");
  t.key(14);
  t.run("MOXTAB2");
  EXPECT_TRUE(message_shown(90)) << t.screen();
  EXPECT_EQ(entry_of(1, 1), "1");
  EXPECT_EQ(t.st.last_row, 256);
  t.key(t.st.k_down);
  t.run("MOXTAB2");
  EXPECT_FALSE(message_shown(90));
  EXPECT_EQ(t.st.cursor_row, 2);
}

// Even an insertion that would only shift one number is refused when no slot is free, and the
// number must stay in row 1.
TEST_F(InsertTest, FullCellStoreRefusesTheCommand) {
  put(1, 1, 2, "1");
  t.st.free_slots = 0;
  t.type("R1\r");
  EXPECT_TRUE(run(cmd_insert));
  EXPECT_EQ(t.st.memory_full, 1);
  EXPECT_EQ(entry_of(1, 1), "1");
}

TEST_F(InsertTest, ManualRecalculationLeavesValuesAsTheyWere) {
  t.st.manual_recalc = 1;
  put(1, 1, 1, "A2+1");
  put(1, 2, 2, "2");
  RECALC(t.st);
  // Changes the operand after the last recalculation, leaving the formula at 2 + 1 = 3. The
  // insertion must rewrite its reference but not evaluate it, or the value would become 6.
  put(1, 2, 2, "5");
  t.type("R2\r");
  EXPECT_TRUE(run(cmd_insert));
  EXPECT_EQ(entry_of(1, 1), "A3+1");
  EXPECT_EQ(value_of(1, 1), Decimal::from_int(3));
}

}  // namespace
}  // namespace mox::test
