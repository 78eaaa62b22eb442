/*
 * Types answers into the Replicate command and compares the copies, prompts and recalculated
 * values with what is expected. A test stores source cells with put, queues keys with t.type, and
 * calls run_replicate, which gives false when the keys ran out while the command was still asking.
 * The copies are then read with entry, value or block. Unread keys stay in t.keys.keys and would
 * feed the next run, so tests that may leave some clear the queue in between.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keyboard.h"
#include "copy_move_fixture.h"

namespace mox::test {
namespace {

class ReplicTest : public CopyMoveTest {
 protected:
  // The question asked for a reference of a source formula.
  static std::string question(const std::string& source, const std::string& ref) {
    // The text is matched as a whole, the four blanks before "Yes" included. For A1 and A2 it
    // reads "Replicating cell A1. Adjust A2    Yes or No? (or A to adjust all)".
    return "Replicating cell " + source + ". Adjust " + ref + "    Yes or No? (or A to adjust all)";
  }

  void clear(int16_t col, int16_t row) {
    t.st.cell_type = 0;
    // The cell_ fields still hold the cell handled last, so the format words are zeroed too, or
    // its format would be stored with the empty cell.
    t.st.cell_fmt_word1 = 0;
    t.st.cell_fmt_word2 = 0;
    UPDATE(t.st, col, row);
  }

  // Cells (col, row) for col1..col2, row1..row2 as a block of entries.
  std::vector<std::string> block(int16_t col1, int16_t row1, int16_t col2, int16_t row2) {
    // The list runs row by row, left to right: block(2, 5, 4, 7) gives B5, C5, D5, then B6 and so
    // on. An empty cell adds "", so positions never shift.
    std::vector<std::string> out;
    for (int16_t r = row1; r <= row2; ++r)
      for (int16_t c = col1; c <= col2; ++c) out.push_back(entry(c, r));
    return out;
  }
};

TEST_F(ReplicTest, FormulaDownWithOneReferenceRelative) {
  put(1, 2, "10");
  put(2, 2, "1");
  put(1, 1, "=A2+B2");
  t.type("A1\rA3:A5\r");
  // The keys end at the first question, which leaves it on the screen to be checked.
  EXPECT_FALSE(run_replicate());
  EXPECT_EQ(path(), "/Replicate,A1,A3:A5,");
  EXPECT_TRUE(on_message_lines(question("A1", "A2"))) << t.screen();
  t.keys.keys.clear();
  t.type("A1\rA3:A5\rYN");
  ASSERT_TRUE(run_replicate()) << t.screen();
  // Y was for A2 and N for B2. From A1 to A3 is two rows down, so A2 becomes A4 there, then A5 and
  // A6, while B2 stays.
  EXPECT_EQ(block(1, 3, 1, 5), (std::vector<std::string>{"=A4+B2", "=A5+B2", "=A6+B2"}));
  // A6 is empty and counts as 0, so 0 + 1 from B2.
  EXPECT_EQ(value(1, 5), "1");
  EXPECT_EQ(entry(1, 1), "=A2+B2");
  EXPECT_EQ(t.st.sheet_changed, 1);
  // Each reference was asked about once, not once per copy.
  EXPECT_TRUE(t.keys.keys.empty());
}

TEST_F(ReplicTest, RowOfCellsGoesDownTheTargetColumns) {
  put(2, 1, "1");
  put(3, 1, "\"text");
  put(4, 1, "=B1*2");
  // The target gives only the first column and the rows; the width comes from the three source
  // cells, so columns B to D are filled.
  t.type("B1:D1\rB5:B7\rY");
  ASSERT_TRUE(run_replicate()) << t.screen();
  // Column B is copied onto column B, so the reference to B1 shifts by rows only: four down for
  // row 5 gives B5.
  EXPECT_EQ(block(2, 5, 4, 7), (std::vector<std::string>{"1", "\"text", "=B5*2",  //
                                                         "1", "\"text", "=B6*2",  //
                                                         "1", "\"text", "=B7*2"}));
  EXPECT_EQ(value(4, 6), "2");
  EXPECT_EQ(entry(2, 8), "");
}

TEST_F(ReplicTest, ColumnOfCellsGoesAcrossTheTargetRows) {
  put(1, 1, "5");
  put(1, 2, "=A1+1");
  put(1, 3, "=A2*A1");
  // Three answers: Y for A1 in the formula of A2, then Y for A2 and N for A1 in the formula of A3.
  // The number in A1 asks nothing.
  t.type("A1:A3\rC1:E4\rYYN");
  ASSERT_TRUE(run_replicate()) << t.screen();
  EXPECT_EQ(block(3, 1, 5, 3), (std::vector<std::string>{"5", "5", "5",              //
                                                         "=C1+1", "=D1+1", "=E1+1",  //
                                                         "=C2*A1", "=D2*A1", "=E2*A1"}));
  // t2r is not used: row 4 stays empty.
  EXPECT_EQ(block(3, 4, 5, 4), (std::vector<std::string>{"", "", ""}));
}

TEST_F(ReplicTest, DirectionOfASingleCell) {
  struct Case {
    const char* target;
    std::vector<std::pair<int16_t, int16_t>> filled;
  };
  const Case cases[] = {
      {"B3:B5", {{2, 3}, {2, 4}, {2, 5}}},  // one column of several rows: down
      {"C2:E2", {{3, 2}, {4, 2}, {5, 2}}},  // one row: across
      {"C2:D4", {{3, 2}, {4, 2}}},          // a block fills its first row
      {"A3:C4", {{1, 3}, {1, 4}}},          // sharing the source column: down
      {"F9", {{6, 9}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    put(1, 1, "7");
    t.type("A1\r").type(c.target).type("\r");
    ASSERT_TRUE(run_replicate());
    int count = 0;
    // Looks through A1 to H10, an area that holds each target, and empties the copies it finds so
    // that the next case starts with the source alone.
    for (int16_t col = 1; col <= 8; ++col)
      for (int16_t row = 1; row <= 10; ++row) {
        if (col == 1 && row == 1) continue;
        if (entry(col, row).empty()) continue;
        ++count;
        bool expected = false;
        for (const auto& f : c.filled) expected = expected || (f.first == col && f.second == row);
        EXPECT_TRUE(expected) << col << "," << row;
        clear(col, row);
      }
    // Each cell found was an expected one, so an equal count shows that none is missing either.
    EXPECT_EQ(count, static_cast<int>(c.filled.size()));
  }
}

TEST_F(ReplicTest, AForAllAdjustsEveryLaterReferenceWithoutAsking) {
  put(1, 1, "=B1+C1+D1");
  put(1, 2, "=B2+C2");
  // N keeps B1. The A given at C1 adjusts C1 itself and D1, four columns on to G1 and H1, and
  // still holds for the formula of the next source cell.
  t.type("A1:A2\rE1\rNA");
  ASSERT_TRUE(run_replicate()) << t.screen();
  EXPECT_EQ(entry(5, 1), "=B1+G1+H1");
  EXPECT_EQ(entry(5, 2), "=F2+G2");
  EXPECT_TRUE(t.keys.keys.empty());
}

TEST_F(ReplicTest, AnswerKeys) {
  // Lower case counts; other keys ask again; Esc and Ctrl-C end the command.
  struct Case {
    std::vector<int> keys;
    const char* b1;  // the copy in B1, "" when none was made
    // False for Q, Enter, Backspace and F1: none of them is an answer, so the keys run out at the
    // question.
    bool returned;
  };
  const Case cases[] = {
      {{'y'}, "=B2", true},      {{'n'}, "=A2", true},
      {{'a'}, "=B2", true},      {{'Q', 13, 8, keys::f1}, "", false},
      {{'Q', 'N'}, "=A2", true}, {{27}, "", true},
      {{3}, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.keys));
    put(1, 1, "=A2");
    clear(2, 1);
    t.type("A1\rB1\r");
    for (int k : c.keys) t.key(k);
    EXPECT_EQ(run_replicate(), c.returned);
    EXPECT_EQ(entry(2, 1), c.b1);
    t.keys.keys.clear();
  }
}

TEST_F(ReplicTest, NumbersAndTextsAreCopiedWithoutQuestions) {
  put(1, 1, "12.5");
  // The text only looks like references. A question about them would find no key to answer it, and
  // the run would give false.
  put(2, 1, "\"A1 and B2");
  t.type("A1:B1\rA2:A3\r");
  ASSERT_TRUE(run_replicate()) << t.screen();
  EXPECT_EQ(block(1, 2, 2, 3),
            (std::vector<std::string>{"12.5", "\"A1 and B2", "12.5", "\"A1 and B2"}));
  EXPECT_EQ(value(1, 3), "12.5");
}

TEST_F(ReplicTest, FormatIsCopiedAndTheExternalReferenceIsNot) {
  put(1, 1, "3");
  State& st = t.st;
  RETRIEVE(st, 1, 1);
  st.cell_decimals = 0;
  st.cell_xref = "CSHEET.WKS     B7";
  pack_format_words(st);
  UPDATE(st, 1, 1);
  t.type("A1\rB1\r");
  ASSERT_TRUE(run_replicate());
  // Loads B1 into the same fields the source was set up in, so the values checked are those of the
  // copy.
  RETRIEVE(st, 2, 1);
  EXPECT_EQ(st.cell_decimals, 0);
  EXPECT_EQ(st.cell_is_external, 0);
  EXPECT_EQ(st.cell_xref, "");
}

TEST_F(ReplicTest, ReferenceOutsideTheWorksheetStops) {
  put(1, 2, "=A1+B1");
  // Copied across to B1 the reference to A1 would point at row 0.
  t.type("A2\rB1:D1\rYN");
  // The message waits for a key and the script has none left.
  EXPECT_FALSE(run_replicate());
  EXPECT_TRUE(message_shown(30)) << t.screen();
  t.keys.keys.clear();
  // The blank at the end answers the message, after which the command returns without having made
  // a copy.
  t.type("A2\rB1:D1\rYN ");
  ASSERT_TRUE(run_replicate());
  EXPECT_EQ(block(2, 1, 4, 1), (std::vector<std::string>{"", "", ""}));
}

TEST_F(ReplicTest, TargetOutsideTheWorksheetStopsKeepingTheCopiesMade) {
  State& st = t.st;
  put(1, 1, "1");
  put(2, 1, "2");
  put(3, 1, "3");
  put(1, 5, "=BK1+BL2");
  // Three source columns down from column BK: the third would be column 65.
  t.type("A1:C1\rBK1:BK2\r ");
  ASSERT_TRUE(run_replicate()) << t.screen();
  // BK is column 63 and BL column 64. Each source column is copied down both rows before the next
  // one starts, so two are complete when the third is refused.
  EXPECT_EQ(block(63, 1, 64, 2), (std::vector<std::string>{"1", "2", "1", "2"}));
  EXPECT_EQ(st.max_cols, 64);
  // The copies made are recalculated with the worksheet.
  EXPECT_EQ(value(1, 5), "3");
}

TEST_F(ReplicTest, RecalculatesOnlyWhenAutomatic) {
  for (int16_t manual : {0, 1}) {
    SCOPED_TRACE(manual);
    t.st.manual_recalc = manual;
    put(1, 1, "8");
    put(3, 3, "=B1*2");
    t.type("A1\rB1\r");
    ASSERT_TRUE(run_replicate());
    EXPECT_EQ(value(3, 3), manual == 0 ? "16" : "0");
    // B1 must be empty again for the manual round, where C3 is expected to stay at 0.
    clear(2, 1);
  }
}

TEST_F(ReplicTest, SourceAndTargetPrompts) {
  put(1, 1, "=A2");
  put(2, 2, "5");
  // Cleared after the cells are put in, so that each case can show that a cancelled or unfinished
  // command does not mark the sheet as changed.
  t.st.sheet_changed = 0;
  struct Case {
    std::vector<std::string> typed;  // texts, one after the other
    bool returned;
    // A null path and a message number of 0 mean that nothing is checked; they go with the cases
    // in which the command returned.
    const char* path;
    int msg;
    int bells;
  };
  const Case cases[] = {
      {{}, false, "/Replicate,", 8, 0},
      {{"\x1b"}, true, nullptr, 0, 0},
      {{"\x03"}, true, nullptr, 0, 0},
      {{"\b"}, true, nullptr, 0, 0},
      {{"A1:B2\r"}, false, "/Replicate,A1:B2", 21, 0},
      {{"A1\r"}, false, "/Replicate,A1,", 9, 0},
      {{"A1\r", "ALL\r"}, false, "/Replicate,A1,ALL", 9, 1},
      {{"A1\r", "\b"}, false, "/Replicate,A1", 8, 0},
      {{"A1\r", "\x1b"}, true, nullptr, 0, 0},
      {{"A1\r", "A1:B\r"}, false, "/Replicate,A1,A1:B", 19, 0},
      {{"A1\r", "B1\r", "\x1b"}, true, nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.typed));
    const int bells = t.bells();
    for (const std::string& s : c.typed) t.type(s);
    EXPECT_EQ(run_replicate(), c.returned);
    if (c.path != nullptr) {
      EXPECT_EQ(path(), c.path);
    }
    if (c.msg != 0) {
      EXPECT_TRUE(message_shown(c.msg)) << t.screen();
    }
    EXPECT_EQ(t.bells() - bells, c.bells);
    EXPECT_EQ(block(1, 1, 2, 2), (std::vector<std::string>{"=A2", "", "", "5"}));
    EXPECT_EQ(t.st.sheet_changed, 0);
    t.keys.keys.clear();
  }
}

TEST_F(ReplicTest, BackspaceAtTheTargetReturnsToTheSource) {
  put(1, 1, "4");
  put(2, 1, "6");
  t.type("A1\r\b");
  EXPECT_FALSE(run_replicate());
  // The source answer is offered again.
  EXPECT_EQ(path(), "/Replicate,A1");
  t.keys.keys.clear();
  // B1 typed at the offered A1 replaces it instead of being added to it, so C1 receives the 6 from
  // B1.
  t.type("A1\r\bB1\rC1\r");
  ASSERT_TRUE(run_replicate());
  EXPECT_EQ(entry(3, 1), "6");
  EXPECT_EQ(path(), "/Replicate,B1,C1,");
}

TEST_F(ReplicTest, FullCellStoreRefusesToStart) {
  put(1, 1, "4");
  // Makes the store look full without filling it. The command must notice this before the first
  // copy, so B1 stays empty.
  t.st.free_slots = 0;
  t.type("A1\rB1\r");
  ASSERT_TRUE(run_replicate());
  EXPECT_EQ(t.st.memory_full, 1);
  EXPECT_EQ(entry(2, 1), "");
}

TEST_F(ReplicTest, KeysBetweenCopies) {
  put(1, 1, "9");
  // Esc typed ahead ends the command between two copies; the first copy
  // stays.
  t.type("A1\rB1:E1\r\x1b");
  ASSERT_TRUE(run_replicate());
  EXPECT_EQ(block(2, 1, 5, 1), (std::vector<std::string>{"9", "", "", ""}));
  // Other keys typed ahead are kept for the worksheet.
  t.type("A1\rB2:E2\rxyz");
  ASSERT_TRUE(run_replicate());
  EXPECT_EQ(block(2, 2, 5, 2), (std::vector<std::string>{"9", "9", "9", "9"}));
  std::string after;
  // Reads the kept keys back one by one; they must come in the order they were typed.
  for (int i = 0; i < 3; ++i) {
    READKEY(t.st);
    after.push_back(static_cast<char>(t.st.key_code));
  }
  EXPECT_EQ(after, "xyz");
}

TEST_F(ReplicTest, FromTheCommandMenu) {
  put(1, 1, "=B1+1");
  t.type("/RA1\rA2:A3\rY");
  t.run("MOXTAB2");
  ASSERT_TRUE(t.script_ended()) << t.screen();
  EXPECT_EQ(block(1, 2, 1, 3), (std::vector<std::string>{"=B2+1", "=B3+1"}));
  // Row 3 holds =B3+1 with B3 empty, so its screen line shows 1.00.
  EXPECT_NE(t.line(t.st.sheet_top_line + 3).find("1.00"), std::string::npos) << t.screen();
}

TEST_F(ReplicTest, FullCellStoreEndsAfterTheCellThatFilledIt) {
  State& st = t.st;
  // The order matters: the pool is worked out from the memory size, and ZAP then starts an empty
  // sheet, so the source cells can only be put in afterwards.
  t.platform.memory_paragraphs = min_pool_paragraphs + 100;
  pool_bounds(st);
  ZAP(st);
  const std::string text(100, 'x');
  for (int16_t c = 1; c <= 8; ++c) put(c, 1, "\"" + text);
  t.type("A1:H1\rA2:A256\r");
  ASSERT_TRUE(run_replicate()) << t.screen();
  EXPECT_EQ(st.memory_full, 1);
  // The copies stop in column A: the cell that filled the store is the
  // last one made.
  int16_t last = 0;
  while (last < 255 && !entry(1, static_cast<int16_t>(last + 2)).empty()) ++last;
  // last counts the copies from A2 downwards. 255 would mean that the whole target A2:A256 was
  // filled, so a smaller number shows that the store ran out on the way.
  EXPECT_GT(last, 0) << last;
  EXPECT_LT(last, 255);
  EXPECT_EQ(entry(1, static_cast<int16_t>(last + 2)), "");
  // Copying never got to the second source column, because the first one is taken down the whole
  // target before it.
  EXPECT_EQ(entry(2, 2), "");
}

}  // namespace
}  // namespace mox::test
