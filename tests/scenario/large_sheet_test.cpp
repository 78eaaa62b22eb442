// A worksheet made large with MEMORY: 64 columns by 32767 rows from the
// command line, and the commands a user runs on it at that size: the
// free-memory figure, Go-to and the row border at 5-digit rows, formulas
// naming them, Insert and Delete, Replicate, Arrange, Save and Load in the
// worksheet, DIF, mail-merge and workbook forms.
#include <gtest/gtest.h>

#include <string>

#include "harness/cell_entry.h"
#include "harness/test_system.h"
#include "store/cellstore.h"

namespace mox::test {
namespace {

constexpr int16_t kRows = 32767;

class LargeSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t.st.profile_arg = "/MEMORY 65536;/MAXIMUM COLUMNS 64;/MAXIMUM LINES 32767";
    t.start();
  }

  // Column A holds its row number in every row; B holds a formula naming
  // the cell beside it.
  void fill() {
    for (int r = 1; r <= kRows; ++r) {
      set_entry(t.st, std::to_string(r));
      UPDATE(t.st, 1, static_cast<int16_t>(r));
    }
    set_entry(t.st, "=A32767*2");
    store_evaluated(t.st, 2, kRows);
  }

  void file_command(char letter, const std::string& keys) {
    t.st.double_escape = 0;
    t.st.key_code = letter;
    t.type(keys);
    t.run("MOXTAB4");
  }

  std::string formula_at(int16_t col, int16_t row) {
    RETRIEVE(t.st, col, row);
    t.st.work_text = t.st.cell_text;
    DECODE(t.st);
    return t.st.work_text;
  }

  TestSystem t;
};

TEST_F(LargeSheetTest, StartsAtTheSizeAsked) {
  EXPECT_EQ(t.st.memory_kb, 65536);
  EXPECT_EQ(t.st.max_cols, 64);
  EXPECT_EQ(t.st.max_rows, kRows);
  EXPECT_EQ(t.st.cell_index.size(), 64u * kRows);
  EXPECT_EQ(t.st.link_bytes, 4);
  set_entry(t.st, "1");
  UPDATE(t.st, 1, 1);
  EXPECT_EQ(t.text(t.st.status_line, 1, 5), "64M  ");
}

TEST_F(LargeSheetTest, GoToAndTheBorderReachTheLastRow) {
  fill();
  t.type("=A32767\r");
  t.run("MOXTAB2");
  EXPECT_EQ(t.st.cursor_row, kRows);
  // The 6-character name pushes the prompt one column to the right.
  EXPECT_EQ(t.entry().substr(0, 7), "A32767>") << t.screen();
  EXPECT_TRUE(t.shows("32767  ")) << t.screen();
  EXPECT_EQ(formula_at(2, kRows), "A32767*2");
  fetch_value(t.st, 2, kRows);
  EXPECT_EQ(t.st.cell_value, Decimal::from_int(2 * kRows));
}

// Whatever is typed or asked on the entry line starts after the prompt,
// which follows the cell name of 6 or 7 characters: entries, go-to, the
// menu and the dialogues of all three command programs.
TEST_F(LargeSheetTest, TheEntryLineStartsAfterALongName) {
  const struct {
    const char* keys;
    const char* shown;
  } table[] = {
      {"=BL32767\r123", "BL32767>123"},
      {"=BL32767\r'far", "BL32767>\"far"},
      {"=BL32767\r=B", "BL32767>=B"},
      {"=A10000\r/FA10000\r", "A10000>/Format,A10000,"},
      {"=A10000\r/IR", "A10000>/Insert,Row,"},
      {"=BL32767\r/XC", "BL32767>/Xternal,TABX,"},
      {"=BL32767\r/P", "BL32767>/Print,ALL"},
      {"=BL32767\r/CM", "BL32767>/Configure,Matrix,64"},
      {"=BL32767\r/S", "BL32767>/Save,"},
      // Matrix puts the cursor on A1: no trace of the longer name is left.
      {"=BL32767\r/CM\r32767\r", "A1   >/Configure,"},
      {"=BL32767\r123\r/E\r", "BL32767>123"},
      // The recalculation after Format shows the far corner's name as it
      // goes; the option question follows A1's name and the path again.
      {"=A1\r/FALL\rD4\r", "A1   >/Format,ALL,"},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.keys);
    t.keys.keys.clear();
    t.type(c.keys);
    t.run("MOXTAB2");
    const std::string shown = c.shown;
    EXPECT_EQ(t.entry().substr(0, shown.size()), shown) << t.screen();
    t.keys.keys.clear();
    t.type("\x1b\x1b\x1b");
    t.run("MOXTAB2");
  }
  // Back on A1 the line is laid out as on a small worksheet.
  t.keys.keys.clear();
  t.type("=A1\r/CMY");
  t.run("MOXTAB2");
  EXPECT_EQ(t.entry().substr(0, 26), "A1   >/Configure,Matrix,64") << t.screen();
}

TEST_F(LargeSheetTest, InsertAndDeleteMoveEveryRow) {
  for (int r = 1; r < kRows; ++r) {
    set_entry(t.st, std::to_string(r));
    UPDATE(t.st, 1, static_cast<int16_t>(r));
  }
  set_entry(t.st, "=A30000+1");
  store_evaluated(t.st, 2, 1);
  t.type("/IR2\r");
  t.run("MOXTAB2");
  ASSERT_EQ(t.st.last_row, kRows) << t.screen();
  RETRIEVE(t.st, 1, kRows);
  EXPECT_EQ(t.st.cell_text, "32766");
  EXPECT_EQ(index_entry(t.st, 1, 2), 0);
  EXPECT_EQ(formula_at(2, 1), "A30001+1");
  t.keys.keys.clear();
  t.type("/DR2\r");
  t.run("MOXTAB2");
  RETRIEVE(t.st, 1, kRows - 1);
  EXPECT_EQ(t.st.cell_text, "32766");
  EXPECT_EQ(formula_at(2, 1), "A30000+1");
}

TEST_F(LargeSheetTest, ReplicateArrangeSaveAndLoadAtSize) {
  fill();
  set_entry(t.st, "=A1+1");
  store_evaluated(t.st, 2, 1);
  t.type("/RB1\rB2:B32766\rY");
  t.run("MOXTAB2");
  EXPECT_EQ(formula_at(2, 32766), "A32766+1") << t.screen();
  t.keys.keys.clear();
  file_command('A', "C A\rD\r");
  RETRIEVE(t.st, 1, 1);
  EXPECT_EQ(t.st.cell_text, "32767");
  RETRIEVE(t.st, 1, kRows);
  EXPECT_EQ(t.st.cell_text, "1");
  // The formulas follow their rows.
  EXPECT_EQ(formula_at(2, kRows), "A32767+1");
  t.keys.keys.clear();
  file_command('S', "BIG\r");
  ASSERT_TRUE(t.has_file("BIG"));
  ZAP(t.st);
  t.keys.keys.clear();
  file_command('L', "BIG\rA");
  EXPECT_EQ(t.st.last_row, kRows);
  RETRIEVE(t.st, 1, kRows);
  EXPECT_EQ(t.st.cell_text, "1");
  EXPECT_EQ(formula_at(2, 1), "A1*2");
  EXPECT_EQ(t.st.memory_full, 0);
}

TEST_F(LargeSheetTest, DifMailMergeAndWorkbookFilesCarryTheLastRows) {
  for (int r = 32760; r <= kRows; ++r) {
    set_entry(t.st, std::to_string(r));
    UPDATE(t.st, 1, static_cast<int16_t>(r));
  }
  for (const char* name : {"BIG.DIF", "BIG.WS", "BIG.XLSX"}) {
    SCOPED_TRACE(name);
    t.keys.keys.clear();
    t.st.sheet_file.clear();
    file_command('S', std::string(name) + "\rALL\rR");
    ASSERT_TRUE(t.has_file(name)) << t.screen();
    ZAP(t.st);
    t.keys.keys.clear();
    file_command('L', std::string(name) + "\rA1\rR");
    RETRIEVE(t.st, 1, kRows);
    EXPECT_EQ(t.st.cell_value, Decimal::from_int(kRows)) << t.screen();
  }
}

TEST_F(LargeSheetTest, ARowArrangementTakesA5DigitKeyRow) {
  const struct {
    int16_t col, row;
    const char* entry;
  } cells[] = {{1, 1, "1"}, {2, 1, "1"}, {1, kRows, "2"}, {2, kRows, "1"}};
  for (const auto& c : cells) {
    set_entry(t.st, c.entry);
    UPDATE(t.st, c.col, c.row);
  }
  // Key 1 is row 1 (equal in both columns), key 2 the last row.
  file_command('A', "R 1\rA 32767\rA\r");
  RETRIEVE(t.st, 1, kRows);
  EXPECT_EQ(t.st.cell_text, "1") << t.screen();
  RETRIEVE(t.st, 2, kRows);
  EXPECT_EQ(t.st.cell_text, "2");
}

TEST_F(LargeSheetTest, TheRangePromptTakesTheLongestRange) {
  for (int r = 30000; r <= kRows; ++r) {
    set_entry(t.st, "5");
    UPDATE(t.st, 63, static_cast<int16_t>(r));
  }
  t.type("/BBK30000:BL32767\r");
  t.run("MOXTAB2");
  EXPECT_EQ(index_entry(t.st, 63, 30000), 0) << t.screen();
  EXPECT_EQ(index_entry(t.st, 63, kRows), 0);
}

}  // namespace
}  // namespace mox::test
