#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keyboard.h"
#include "copy_move_fixture.h"
#include "display/display.h"

namespace mox::test {
namespace {

// What a cell holds after the deletion: its entry and, unless null, its
// value.
struct Want {
  int16_t col, row;
  const char* entry;
  const char* value;
};

class DeleteTest : public CopyMoveTest {
 protected:
  // A1..A6 hold 1..6; column B holds formulas that refer across, into and
  // beyond row 3; C3 is a number of the row to delete.
  void fill_rows() {
    for (int16_t r = 1; r <= 6; ++r) put(1, r, std::to_string(r));
    put(2, 1, "=A5");
    put(2, 2, "=A3+A2");
    put(2, 3, "=A1");
    put(3, 3, "7");
    put(2, 4, "=A6+PAGE(12)");
    put(2, 5, "=A5+A3+A2");
    put(2, 6, "=SUM(A1:A6)");
  }
};

TEST_F(DeleteTest, RowMovesCellsUpAndAdjustsEveryFormula) {
  fill_rows();
  t.type("R3\r");
  ASSERT_TRUE(run_delete(0)) << t.screen();
  const Want want[] = {
      {1, 1, "1", "1"},
      {1, 2, "2", "2"},
      {1, 3, "4", "4"},
      {1, 5, "6", "6"},
      {1, 6, "", "0"},
      {2, 1, "=A4", "5"},               // beyond the deleted row: follows its data
      {2, 2, "=A2+A2", "4"},            // into the deleted row: the row above
      {2, 3, "=A5+PAGE(12)", nullptr},  // a print directive is never adjusted
      {2, 4, "=A4+A2+A2", "9"},         // moved up, each reference adjusted
      {2, 5, "=SUM(A1:A5)", "18"},      // a range shrinks
      {2, 6, "", "0"},
      {3, 3, "", "0"},  // the deleted row's cells are gone
  };
  for (const Want& w : want) {
    EXPECT_EQ(entry(w.col, w.row), w.entry) << w.col << "," << w.row;
    if (w.value != nullptr) {
      EXPECT_EQ(value(w.col, w.row), w.value) << w.col << "," << w.row;
    }
  }
  EXPECT_EQ(t.st.last_row, 5);
  EXPECT_EQ(t.st.sheet_changed, 1);
  EXPECT_EQ(path().substr(0, 13), "/Delete,Row,3");
  EXPECT_EQ(t.bells(), 0);
}

TEST_F(DeleteTest, RowOneKeepsReferencesToRowOne) {
  put(1, 1, "1");
  put(1, 2, "2");
  put(2, 3, "=A1+A2");
  t.type("R1\r");
  ASSERT_TRUE(run_delete(0));
  EXPECT_EQ(entry(1, 1), "2");
  EXPECT_EQ(entry(2, 2), "=A1+A1");
  EXPECT_EQ(value(2, 2), "4");
}

TEST_F(DeleteTest, RowAnswers) {
  struct Case {
    const char* keys;
    int16_t cursor_row;
    int deleted;   // the row deleted, 0 none
    bool refused;  // the bell, and the row asked again
  };
  const Case cases[] = {
      {"3\r", 1, 3, false},   {"3,", 1, 3, false},  // a comma ends the field like Enter
      {"\r", 4, 4, false},                          // empty: the cursor row
      {"0\r", 5, 5, false},                         // zero: the cursor row
      {"256\r", 1, 0, false},  // the worksheet's last row: accepted, nothing there
      {"257\r", 1, 0, true},   // beyond max_rows
      {"x", 1, 0, true},       // digits only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    for (int16_t r = 1; r <= 6; ++r) put(1, r, std::to_string(r));
    t.st.cursor_row = c.cursor_row;
    const int bells = t.bells();
    t.type("R").type(c.keys);
    EXPECT_EQ(run_delete(0), !c.refused);
    EXPECT_EQ(t.bells() > bells, c.refused);
    for (int16_t r = 1; r <= 6; ++r) {
      const int holds = c.deleted == 0 || r < c.deleted ? r : r + 1;
      EXPECT_EQ(entry(1, r), holds > 6 ? "" : std::to_string(holds)) << r;
    }
    // The row deleted stands in the field.
    if (c.deleted != 0) {
      EXPECT_EQ(path().substr(0, 13), "/Delete,Row," + std::to_string(c.deleted));
    }
    t.keys.keys.clear();
  }
}

TEST_F(DeleteTest, RowBeyondTheUsedRowsChangesNothing) {
  put(1, 1, "1");
  put(2, 1, "=A9");
  t.st.sheet_changed = 0;
  t.type("R9\r");
  ASSERT_TRUE(run_delete(0));
  EXPECT_EQ(entry(2, 1), "=A9");
  EXPECT_EQ(t.st.sheet_changed, 0);
  EXPECT_EQ(t.st.last_row, 1);
}

TEST_F(DeleteTest, DeletedCellsGiveTheirStorageBack) {
  const int32_t free_before = t.st.free_slots;
  put(1, 1, "12345");
  put(2, 1, "\"a text long enough for several blocks of the pool");
  put(3, 1, "=A1*2+B1");
  put(1, 2, "7");
  const int32_t free_filled = t.st.free_slots;
  t.type("R1\r");
  ASSERT_TRUE(run_delete(0));
  EXPECT_EQ(entry(1, 1), "7");
  t.type("R1\r");
  ASSERT_TRUE(run_delete(0));
  EXPECT_LT(free_filled, free_before);
  EXPECT_EQ(t.st.free_slots, free_before);
  EXPECT_EQ(t.st.last_row, 1);
}

TEST_F(DeleteTest, ColumnMovesCellsLeftWithTheirWidths) {
  for (int16_t c = 1; c <= 3; ++c) put(c, 1, std::to_string(c));
  put(4, 1, "=B1+C1+A1");
  put(1, 2, "=C1");
  put(1, 3, "=B1");
  put(5, 2, "=SUM(A1:D1)");
  State& st = t.st;
  st.col_width[2] = 5;
  st.col_width[3] = 7;
  st.col_width[4] = 3;
  st.col_width[st.max_cols] = 12;
  t.type("CB\r");
  ASSERT_TRUE(run_delete(0)) << t.screen();
  const Want want[] = {
      {1, 1, "1", "1"},           {2, 1, "3", "3"}, {3, 1, "=A1+B1+A1", "5"}, {4, 1, "", "0"},
      {1, 2, "=B1", "3"},  // left of the deleted column, beyond it
      {1, 3, "=A1", "1"},  // into the deleted column
      {4, 2, "=SUM(A1:C1)", "9"},
  };
  for (const Want& w : want) {
    EXPECT_EQ(entry(w.col, w.row), w.entry) << w.col << "," << w.row;
    EXPECT_EQ(value(w.col, w.row), w.value) << w.col << "," << w.row;
  }
  EXPECT_EQ(st.col_width[2], 7);
  EXPECT_EQ(st.col_width[3], 3);
  EXPECT_EQ(st.col_width[st.max_cols - 1], 12);
  EXPECT_EQ(st.col_width[st.max_cols], 12);
  EXPECT_EQ(st.last_col, 4);
  EXPECT_EQ(path().substr(0, 17), "/Delete,Column,B");
}

TEST_F(DeleteTest, ColumnAReferenceToBBecomesA) {
  put(1, 1, "1");
  put(2, 1, "2");
  put(3, 1, "=B1+A1");
  t.type("CA\r");
  ASSERT_TRUE(run_delete(0));
  EXPECT_EQ(entry(1, 1), "2");
  EXPECT_EQ(entry(2, 1), "=A1+A1");
  EXPECT_EQ(value(2, 1), "4");
}

TEST_F(DeleteTest, ColumnAnswers) {
  struct Case {
    const char* keys;  // typed over the field that offers the cursor column
    int16_t cursor_col;
    int deleted;  // 0: refused with the bell, the column asked again
  };
  const Case cases[] = {
      {"\r", 3, 3},                      // the cursor column's letters, as offered
      {"B\r", 1, 2},                     // one letter over the offered "A"
      {"B1\r", 1, 2},                    // a second character that is not a letter is ignored
      {"AB\r", 1, 28}, {"BL\r", 1, 64},  // the last column of the worksheet
      {"BM\r", 1, 0},                    // beyond max_cols
      {"1\r", 1, 0},                     // not a letter first
      {" \r", 1, 0},                     // a blank clears the field
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    TestSystem& s = t;
    for (int16_t col = 1; col <= 64; ++col) put(col, 1, std::to_string(col));
    s.st.cursor_col = c.cursor_col;
    const int bells = s.bells();
    s.type("C").type(c.keys);
    const bool returned = run_delete(0);
    EXPECT_EQ(returned, c.deleted != 0);
    EXPECT_EQ(s.bells() > bells, c.deleted == 0);
    if (c.deleted != 0) {
      const int16_t k = static_cast<int16_t>(c.deleted);
      EXPECT_EQ(entry(k, 1), k == 64 ? "" : std::to_string(k + 1));
      EXPECT_EQ(entry(64, 1), "");
    } else {
      for (int16_t col = 1; col <= 64; ++col) EXPECT_EQ(entry(col, 1), std::to_string(col));
    }
    s.keys.keys.clear();
    s.st.cursor_col = 1;
  }
}

TEST_F(DeleteTest, ProtectedCellRefusesTheDeletion) {
  struct Case {
    const char* keys;
    int16_t msg;
  };
  const Case cases[] = {{"R2\r", 72}, {"CB\r", 73}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    put(1, 1, "1");
    put(2, 2, "2");
    put(3, 3, "=B2");
    protect(2, 2);
    t.st.sheet_changed = 0;
    const int bells = t.bells();
    t.type(c.keys);
    EXPECT_FALSE(run_delete(0));  // waits for Enter
    EXPECT_TRUE(message_shown(c.msg)) << t.screen();
    EXPECT_EQ(t.bells(), bells + 1);
    t.type("x");  // other keys ring again and keep waiting
    EXPECT_FALSE(run_delete(0));
    t.type(c.keys).type("\r");
    EXPECT_TRUE(run_delete(0));
    EXPECT_EQ(entry(2, 2), "2");
    EXPECT_EQ(entry(3, 3), "=B2");
    EXPECT_EQ(t.st.sheet_changed, 0);
  }
}

TEST_F(DeleteTest, CtrlYDeletesTheRowWithoutPrompts) {
  for (int16_t r = 1; r <= 4; ++r) put(1, r, std::to_string(r));
  put(2, 4, "=A3*10");
  t.st.cursor_row = 2;
  t.st.delete_at = 2;
  ASSERT_TRUE(run_delete(1));
  EXPECT_EQ(entry(1, 2), "3");
  EXPECT_EQ(entry(2, 3), "=A2*10");
  EXPECT_EQ(value(2, 3), "30");
  EXPECT_EQ(t.st.last_row, 3);
  EXPECT_EQ(path().find("Delete"), std::string::npos);
  // A protected cell refuses Ctrl-Y as well.
  protect(1, 1);
  t.st.delete_at = 1;
  t.type("\r");
  ASSERT_TRUE(run_delete(1));
  EXPECT_EQ(entry(1, 1), "1");
}

TEST_F(DeleteTest, FileIsDeletedOrReportedMissing) {
  t.write_file("data.wks", "MOX-TAB 3.0\r\n");
  t.write_file("KEEP.TXT", "x");
  t.type("FGONE.TXT\r");
  EXPECT_FALSE(run_delete(0));
  EXPECT_EQ(path().substr(0, 13), "/Delete,File,");
  EXPECT_TRUE(on_message_lines("There is no file with this name.")) << t.screen();
  EXPECT_EQ(t.bells(), 1);
  // The name as typed stays for editing; typed anew it is upper-cased and
  // found whatever its case on disk.
  EXPECT_EQ(t.text(t.st.entry_line, 20, 8), "GONE.TXT");
  t.keys.keys.clear();
  t.type("Fdata.wks\r");
  ASSERT_TRUE(run_delete(0));
  EXPECT_FALSE(t.has_file("data.wks"));
  EXPECT_TRUE(t.has_file("KEEP.TXT"));
}

TEST_F(DeleteTest, EmptyFileNameListsTheDirectory) {
  t.write_file("KEEP.TXT", "x");
  t.type("F\r");
  EXPECT_FALSE(run_delete(0));
  EXPECT_TRUE(t.shows("KEEP.TXT")) << t.screen();
  EXPECT_EQ(path().substr(0, 13), "/Delete,File,");
  EXPECT_TRUE(message_shown(6));
  t.keys.keys.clear();
  t.type("F\x1b");
  ASSERT_TRUE(run_delete(0));
  EXPECT_TRUE(t.has_file("KEEP.TXT"));
}

TEST_F(DeleteTest, PromptsAndCancels) {
  put(1, 1, "1");
  put(1, 2, "2");
  put(2, 2, "=A1");
  t.st.sheet_changed = 0;
  struct Case {
    std::vector<int> keys;
    bool returned;
    const char* path;  // what the entry line shows from column 7
    int msg;           // the message on show, 0 none checked
    int bells;
  };
  const Case cases[] = {
      {{}, false, "/Delete,", 50, 0},
      {{3}, true, nullptr, 0, 0},
      {{27}, true, nullptr, 0, 0},
      {{8}, true, nullptr, 0, 0},
      {{'X'}, false, "/Delete,", 50, 1},
      {{keys::f1, 1, 13}, false, "/Delete,", 50, 3},
      {{'r'}, false, "/Delete,Row,", 51, 0},
      {{'R', 27}, true, nullptr, 0, 0},
      {{'R', '1', 3}, true, nullptr, 0, 0},
      {{'R', 8}, false, "/Delete,", 50, 0},
      {{'c'}, false, "/Delete,Column,A", 52, 0},
      {{'C', 3}, true, nullptr, 0, 0},
      {{'C', 8}, false, "/Delete,", 50, 0},
      {{'F', 8}, false, "/Delete,", 50, 0},
      {{'F', 'X', 27}, true, nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.keys));
    const int bells = t.bells();
    for (int k : c.keys) t.key(k);
    EXPECT_EQ(run_delete(0), c.returned);
    if (c.path != nullptr) {
      EXPECT_EQ(path(), c.path);
    }
    if (c.msg != 0) {
      EXPECT_TRUE(message_shown(c.msg)) << t.screen();
    }
    EXPECT_EQ(t.bells() - bells, c.bells);
    EXPECT_EQ(entry(1, 1), "1");
    EXPECT_EQ(entry(1, 2), "2");
    EXPECT_EQ(entry(2, 2), "=A1");
    EXPECT_EQ(t.st.sheet_changed, 0);
    t.keys.keys.clear();
  }
}

TEST_F(DeleteTest, ScreenShowsTheMovedRows) {
  for (int16_t r = 1; r <= 3; ++r) put(1, r, "\"row" + std::to_string(r));
  t.st.redraw_pending = 1;
  t.st.border_drawn = 0;
  SCREEN(t.st);
  const int line2 = t.st.sheet_top_line + 2;
  const int line3 = t.st.sheet_top_line + 3;
  ASSERT_NE(t.line(line2).find("row2"), std::string::npos) << t.screen();
  t.type("R2\r");
  ASSERT_TRUE(run_delete(0));
  EXPECT_NE(t.line(line2).find("row3"), std::string::npos) << t.screen();
  EXPECT_EQ(t.line(line3).find("row"), std::string::npos) << t.screen();
}

TEST_F(DeleteTest, FromTheWorksheetPrompt) {
  // Ctrl-Y deletes the cursor row; "/D" opens the Delete prompt.
  struct Case {
    std::vector<int> keys;
    const char* a2;  // what A2 holds afterwards
  };
  const Case cases[] = {
      {{25}, "\"row3"},
      {{'/', 'D', 'R', '3', 13}, "\"row2"},
      {{'/', 'D', 'C', 'B', 13}, "\"row2"},
      {{'/', 'D', 27}, "\"row2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.keys));
    for (int16_t r = 1; r <= 3; ++r) put(1, r, "\"row" + std::to_string(r));
    put(2, 3, "=A3");
    t.st.cursor_row = 2;
    for (int k : c.keys) t.key(k);
    t.run("MOXTAB2");
    ASSERT_TRUE(t.script_ended()) << t.screen();
    EXPECT_EQ(entry(1, 2), c.a2);
    EXPECT_NE(t.line(t.st.sheet_top_line + 2).find(c.a2 + 1), std::string::npos) << t.screen();
    t.keys.keys.clear();
    for (int16_t r = 1; r <= 3; ++r) {
      t.st.cell_type = 0;
      UPDATE(t.st, 1, r);
      UPDATE(t.st, 2, r);
    }
  }
}

}  // namespace
}  // namespace mox::test
