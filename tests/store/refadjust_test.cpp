/*
 * Checks how stored references follow the cells they name when rows or columns are inserted,
 * deleted, sorted or replicated. The same rules are applied to encoded formula text and to
 * compiled code, which has a count and constants in front that must be stepped over. Expected
 * texts are mostly written as formulas and encoded by the same helper as the input, so the
 * comparison is between stored bytes. The adjusting functions change their string in place and
 * return whether anything in it moved.
 */
#include "store/refadjust.h"

#include <gtest/gtest.h>

#include "store_fixture.h"

namespace mox::testing_store {
namespace {

// An encoded text from a written formula.
std::string enc(State& st, const char* text) {
  // Uses work_text as scratch space, so whatever a test had there is lost.
  st.work_text = text;
  ENCODE(st);
  return st.work_text;
}

// The row or column k is the one deleted, or the one in front of which a new one is inserted.
struct AdjustCase {
  RefOp op;
  int k;
  const char* before;
  const char* after;
};

// When row 3 is deleted, A5 becomes A4, A2 stays, and A3 itself falls back to A2. With row 1
// deleted, A1 has nothing before it and stays. An insertion moves references at or after k, even
// past the sheet's edge: A64 becomes A65 in a sheet of 64 rows. Directives such as PAGE(12) must
// come through unchanged.
TEST_F(StoreTest, AdjustmentRulesOnFormulaTexts) {
  st.max_cols = 255;
  st.max_rows = 64;
  const AdjustCase cases[] = {
      {RefOp::delete_row, 3, "A5+A3+A2", "A4+A2+A2"},
      {RefOp::delete_row, 1, "A1+B2", "A1+B1"},
      {RefOp::delete_row, 3, "SUM(A1:A10)", "SUM(A1:A9)"},
      {RefOp::delete_column, 1, "B1+A1+C7", "A1+A1+B7"},
      {RefOp::delete_column, 3, "B1+C1+D1", "B1+B1+C1"},
      {RefOp::insert_row, 3, "A3+A2+A64", "A4+A2+A65"},
      {RefOp::insert_column, 2, "B1+A1", "C1+A1"},
      {RefOp::insert_column, 27, "AA1+Z1+IU2", "AB1+Z1+IU2"},
      {RefOp::insert_column, 1, "IT1", "IU1"},
      {RefOp::delete_row, 3, "PAGE(12)+A5", "PAGE(12)+A4"},
      {RefOp::insert_row, 1, "NOPRINT", "NOPRINT"},
  };
  for (const auto& c : cases) {
    std::string text = enc(st, c.before);
    std::string want = enc(st, c.after);
    bool changed = adjust_text_refs(text, c.op, c.k);
    EXPECT_EQ(text, want) << c.before;
    EXPECT_EQ(changed, std::string(c.before) != c.after) << c.before;
  }
}

// Column 255 and row 32767 are the largest an item can hold, so an insertion leaves them alone
// instead of wrapping, and reports no change.
TEST(RefAdjust, LimitsOfTheItemBytes) {
  std::string text = ref(255, 32767);
  EXPECT_FALSE(adjust_text_refs(text, RefOp::insert_column, 1));
  EXPECT_FALSE(adjust_text_refs(text, RefOp::insert_row, 1));
  EXPECT_EQ(text, ref(255, 32767));
  // A cut item at the end and a lone mark are left alone.
  std::string cut = ref(2, 2) + bytes({255, 3, 5});
  EXPECT_TRUE(adjust_text_refs(cut, RefOp::delete_row, 1));
  EXPECT_EQ(cut, ref(2, 1) + bytes({255, 3, 5}));
  std::string empty;
  EXPECT_FALSE(adjust_text_refs(empty, RefOp::insert_row, 1));
  // Empty code does not even have the leading byte that gives the number of constants.
  EXPECT_FALSE(adjust_code_refs(empty, RefOp::insert_row, 1));
}

TEST(RefAdjust, CodeIsScannedAfterItsConstants) {
  // Two constants whose images hold bytes 255, then A3, constant slot 1,
  // and the operator.
  std::string constants = bytes({255, 1, 3, 0, 0, 0, 0, 0}) + bytes({255, 1, 3, 0, 255, 1, 3, 0});
  // The first byte counts constants of eight bytes, so the items start at offset 1 + 2 * 8 = 17. A
  // scan from the front would take the 255, 1, 3, 0 inside a constant for A3 and damage the
  // number. Column 0 marks the constant slot, which must not move either.
  std::string code = bytes({2}) + constants + ref(1, 3) + ref(0, 1) + "+";
  ASSERT_TRUE(adjust_code_refs(code, RefOp::insert_row, 2));
  EXPECT_EQ(code, bytes({2}) + constants + ref(1, 4) + ref(0, 1) + "+");
  // Without constants the code starts with its first item.
  std::string plain = ref(3, 3);
  // The first byte here is the reference mark 255, which must not be read as a count.
  ASSERT_TRUE(adjust_code_refs(plain, RefOp::delete_column, 2));
  EXPECT_EQ(plain, ref(2, 3));
  // A count larger than the code holds changes nothing.
  std::string short_code = bytes({9}) + ref(1, 3);
  // Nine constants would need 72 bytes, but only four follow.
  EXPECT_FALSE(adjust_code_refs(short_code, RefOp::insert_row, 1));
}

TEST_F(StoreTest, ArrangeMapsRowsThroughItsTable) {
  // Rows 2..4 sorted into the order 4, 2, 3: a reference to row 4 now
  // points at row 2, row 2 at row 3, row 3 at row 4; others stay.
  const int first = 2, last = 4;
  const int q[] = {0, 3, 1, 2};  // q[i]: the old position now at position i
  // Changes the row through its reference argument. Row 4 gives p = 3, found at q[1], so it
  // becomes 2 + 1 - 1 = 2.
  RefMap by_rows = [&](int&, int& row) {
    if (row < first || row > last) return;
    int p = row - first + 1;
    for (int i = 1; i <= 3; ++i)
      if (q[i] == p) {
        row = first + i - 1;
        return;
      }
  };
  std::string text = enc(st, "A4+B2+C3+D1+PAGE");
  EXPECT_TRUE(map_text_refs(text, by_rows));
  EXPECT_EQ(text, enc(st, "A2+B3+C4+D1+PAGE"));
  std::string code = bytes({1}) + std::string(8, '\xff') + ref(1, 4) + ref(0, 1) + "+";
  EXPECT_TRUE(map_code_refs(code, by_rows));
  EXPECT_EQ(code, bytes({1}) + std::string(8, '\xff') + ref(1, 2) + ref(0, 1) + "+");
  // A1 and A9 lie on either side of the sorted rows, so nothing changes and the result is false.
  std::string untouched = enc(st, "A1+A9");
  EXPECT_FALSE(map_text_refs(untouched, by_rows));
}

// Text and code of the current cell must move together, and marker_code has to end up equal to the
// new code. The second insertion, at column 9, lies to the right of C2 and changes nothing.
TEST_F(StoreTest, CurrentCellAndMarkerCode) {
  st.cell_text = enc(st, "B2*2");
  st.cell_code = bytes({1}) + std::string(8, '\0') + ref(2, 2) + ref(0, 1) + "*";
  EXPECT_TRUE(adjust_current_cell(st, RefOp::insert_column, 1));
  EXPECT_EQ(st.cell_text, enc(st, "C2*2"));
  EXPECT_EQ(st.cell_code, bytes({1}) + std::string(8, '\0') + ref(3, 2) + ref(0, 1) + "*");
  EXPECT_EQ(st.marker_code, st.cell_code);
  EXPECT_FALSE(adjust_current_cell(st, RefOp::insert_column, 9));
}

TEST_F(StoreTest, ReplicateRelocation) {
  std::string text = enc(st, "A2+B2+PAGE");
  // The directive is returned as well, with column 0 and its negative code as the row, so a caller
  // has to tell it from a cell.
  auto items = find_refs(text);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].pos, 0u);
  EXPECT_EQ(items[1].pos, 5u);
  EXPECT_EQ(items[2].col, 0);
  EXPECT_EQ(items[2].row, -4);
  // A1 copied to A3, A4, A5 with A2 adjusted and B2 kept.
  const char* want[] = {"A4+B2+PAGE", "A5+B2+PAGE", "A6+B2+PAGE"};
  for (int target = 3; target <= 5; ++target) {
    std::string copy = text;
    int col = 0, row = 0;
    // The reference moves by the distance from source to target: copying A1 to A3 shifts two rows,
    // so A2 becomes A4.
    ASSERT_TRUE(relocate_ref(items[0].col, items[0].row, 1, 1, 1, target, 64, 256, col, row));
    write_ref(copy, items[0].pos, col, row);
    EXPECT_EQ(copy, enc(st, want[target - 3]));
  }
  int col = 0, row = 0;
  // The three refusals would land on column 0, column 65 and row 257. The last cell of the sheet
  // is still accepted when the distance is zero.
  EXPECT_FALSE(relocate_ref(1, 2, 2, 1, 1, 1, 64, 256, col, row));
  EXPECT_FALSE(relocate_ref(64, 2, 1, 1, 2, 1, 64, 256, col, row));
  EXPECT_FALSE(relocate_ref(1, 256, 1, 1, 1, 2, 64, 256, col, row));
  EXPECT_TRUE(relocate_ref(64, 256, 1, 1, 1, 1, 64, 256, col, row));
  std::string shortish = "ab";
  // An item needs four bytes, so a write that does not fit leaves the string unchanged.
  write_ref(shortish, 0, 1, 1);
  EXPECT_EQ(shortish, "ab");
}

}  // namespace
}  // namespace mox::testing_store
