#include "formula/recalc.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "console/keyboard.h"
#include "formula/buildnum.h"
#include "formula/detjust.h"
#include "formula_fixture.h"
#include "store/celcoord.h"

namespace mox::testing_formula {
namespace {

class CountingDrawer : public CellDrawer {
 public:
  void draw_cell(State&, int16_t col, int16_t row) override { drawn.emplace_back(col, row); }
  ShownCells shown(const State&) const override { return shows; }
  std::vector<std::pair<int16_t, int16_t>> drawn;
  ShownCells shows;
};

class RecalcTest : public FormulaTest {
 protected:
  std::string status_line() {
    return std::string(platform.video.line_bytes(st.status_line).substr(5, 40));
  }
  std::string entry_start() {
    return std::string(platform.video.line_bytes(st.entry_line).substr(0, 5));
  }
};

TEST_F(RecalcTest, RowOrderSeesForwardReferencesOnlyInTheNextPass) {
  put_number(3, 3, "1");
  put_formula(2, 2, "C3*2");
  put_formula(1, 1, "B2+1");
  EXPECT_EQ(value_at(1, 1), num("3"));
  put_number(3, 3, "10");
  RECALC(st);
  EXPECT_EQ(value_at(2, 2), num("20"));
  EXPECT_EQ(value_at(1, 1), num("3"));  // B2 was still 2 when A1 was done
  st.iterations = 2;
  RECALC(st);
  EXPECT_EQ(value_at(1, 1), num("21"));
}

TEST_F(RecalcTest, SweepOrderFollowsTheSetting) {
  // A2 needs B1, which needs A1: right in row order, one pass behind in
  // column order (A1, A2, ... before B1).
  put_number(1, 1, "1");
  put_formula(2, 1, "A1*2");
  put_formula(1, 2, "B1+1");
  put_number(1, 1, "5");
  st.calc_by_rows = 0;
  RECALC(st);
  EXPECT_EQ(value_at(2, 1), num("10"));
  EXPECT_EQ(value_at(1, 2), num("3"));
  put_number(1, 1, "7");
  st.calc_by_rows = 1;
  RECALC(st);
  EXPECT_EQ(value_at(2, 1), num("14"));
  EXPECT_EQ(value_at(1, 2), num("15"));
}

TEST_F(RecalcTest, ACircularPairGrowsByTwoPerPass) {
  put_formula(1, 1, "B1+1");
  put_formula(2, 1, "A1+1");
  EXPECT_EQ(value_at(1, 1), num("1"));
  EXPECT_EQ(value_at(2, 1), num("2"));
  st.iterations = 3;
  RECALC(st);
  EXPECT_EQ(value_at(1, 1), num("7"));
  EXPECT_EQ(value_at(2, 1), num("8"));
}

TEST_F(RecalcTest, StatusShowsThePassesLeftAndEscEndsOnePass) {
  put_formula(1, 1, "B1+1");
  put_formula(2, 1, "A1+1");
  st.iterations = 3;
  keys.key(27);
  RECALC(st);
  // The first pass ended at once; the other two ran.
  EXPECT_EQ(value_at(1, 1), num("5"));
  EXPECT_EQ(status_line().substr(0, 29), "CALCULATING . . .  ITERATIVE ");
  EXPECT_EQ(status_line().substr(29, 1), "1");
  EXPECT_EQ(st.msg_no, 1);
  EXPECT_TRUE(st.msg_text.empty());
  st.iterations = 1;
  st.key_queue = std::string(1, '\3');
  RECALC(st);
  EXPECT_EQ(value_at(1, 1), num("5"));
  EXPECT_EQ(status_line().substr(0, 12), "CALCULATING ");
  RECALC(st);
  EXPECT_EQ(value_at(1, 1), num("7"));
}

TEST_F(RecalcTest, OtherKeysAreLeftForTheWorksheet) {
  put_formula(1, 1, "2+2");
  keys.type("x").key(328);
  st.key_code = 13;
  RECALC(st);
  EXPECT_EQ(st.key_code, 13);
  EXPECT_EQ(value_at(1, 1), num("4"));
  READKEY(st);
  EXPECT_EQ(st.key_code, 'x');
  READKEY(st);
  EXPECT_EQ(st.key_code, 328);
}

TEST_F(RecalcTest, ProgressShowsEachNewRowOrColumn) {
  put_formula(2, 3, "1");
  put_formula(3, 5, "1");
  RECALC(st);
  EXPECT_EQ(entry_start(), "A5   ");
  st.calc_by_rows = 0;
  RECALC(st);
  EXPECT_EQ(entry_start(), "C1   ");
}

TEST_F(RecalcTest, EachRecalculatedCellIsRedrawn) {
  CountingDrawer drawer;
  st.cell_drawer = &drawer;
  put_number(1, 1, "1");
  put_text(2, 1, "t");
  put_formula(3, 1, "A1");
  put_formula(1, 2, "A1+C1");
  RECALC(st);
  EXPECT_EQ(drawer.drawn, (std::vector<std::pair<int16_t, int16_t>>{{3, 1}, {1, 2}}));
  // A pass over unchanged formulas draws them all the same.
  drawer.drawn.clear();
  RECALC(st);
  EXPECT_EQ(drawer.drawn, (std::vector<std::pair<int16_t, int16_t>>{{3, 1}, {1, 2}}));
}

// Where the drawer says only part of the worksheet can show (a window and
// its titles), exactly the formula cells there are drawn, in either order
// and whether or not the pass recomputed them from what it kept.
TEST_F(RecalcTest, TheCellsThatMayShowAreDrawnInEveryPass) {
  CountingDrawer drawer;
  drawer.shows = ShownCells{3, 5, 1, 1, 4, 6, 2, 2};
  st.cell_drawer = &drawer;
  put_number(1, 1, "1");
  std::vector<std::pair<int16_t, int16_t>> by_rows, by_cols;
  for (int16_t r = 1; r <= 8; ++r) {
    for (int16_t c = 1; c <= 7; ++c) {
      if (c == 1 && r == 1) continue;
      put_formula(c, r, c > 1 ? col_letters(c - 1) + std::to_string(r) + "+1" : "A1+1");
      if (drawer.shows.may_show(c, r)) by_rows.emplace_back(c, r);
    }
  }
  for (int16_t c = 1; c <= 7; ++c)
    for (int16_t r = 1; r <= 8; ++r)
      if (drawer.shows.may_show(c, r)) by_cols.emplace_back(c, r);
  for (int pass = 0; pass < 3; ++pass) {
    drawer.drawn.clear();
    RECALC(st);
    EXPECT_EQ(drawer.drawn, by_rows) << "pass " << pass;
  }
  st.calc_by_rows = 0;
  for (int pass = 0; pass < 2; ++pass) {
    drawer.drawn.clear();
    RECALC(st);
    EXPECT_EQ(drawer.drawn, by_cols) << "by columns, pass " << pass;
  }
}

TEST_F(RecalcTest, AnUnchangedSheetStoresNothing) {
  put_number(1, 1, "3");
  put_formula(2, 1, "A1*2");
  put_formula(3, 1, "SUM(A1:B1)");
  RECALC(st);
  st.sheet_changed = 0;
  const int32_t free_before = st.free_slots;
  RECALC(st);
  EXPECT_EQ(st.sheet_changed, 0);
  EXPECT_EQ(st.free_slots, free_before);
  // A changed value is written in place: the code stays, no block moves.
  const CellEntry entry = index_entry(st, 2, 1);
  put_number(1, 1, "4");
  RECALC(st);
  EXPECT_EQ(index_entry(st, 2, 1), entry);
  RETRIEVE(st, 2, 1);
  EXPECT_EQ(st.cell_value, num("8"));
  EXPECT_FALSE(st.cell_code.empty());
  EXPECT_EQ(value_at(3, 1), num("12"));
}

TEST_F(RecalcTest, ErrorsPropagateAndAreTranslatedAgain) {
  put_formula(1, 1, "1/B1");
  put_formula(1, 2, "A1+1");
  EXPECT_TRUE(value_at(1, 1).is_error_marker());
  EXPECT_TRUE(value_at(1, 2).is_error_marker());
  put_number(2, 1, "4");
  RECALC(st);
  EXPECT_EQ(value_at(1, 1), num("0.25"));
  EXPECT_EQ(value_at(1, 2), num("1.25"));
  RETRIEVE(st, 1, 1);
  EXPECT_EQ(st.cell_code, consts({"1"}) + slot(1) + ref(2, 1) + "/");
  // Back to an error: the marker and the code the display needs.
  put_text(2, 1, "four");
  RECALC(st);
  EXPECT_TRUE(value_at(1, 1).is_error_marker());
  EXPECT_TRUE(value_at(1, 2).is_error_marker());
}

TEST_F(RecalcTest, CompactFormKeepsValuesRightWithoutStoredCode) {
  st.keep_values = 0;
  put_number(1, 1, "3");
  put_formula(2, 1, "A1*2");
  put_formula(3, 1, "B1+A1");
  RETRIEVE(st, 2, 1);
  EXPECT_TRUE(st.cell_code.empty());
  RECALC(st);
  st.sheet_changed = 0;
  RECALC(st);
  EXPECT_EQ(st.sheet_changed, 0);
  EXPECT_EQ(value_at(3, 1), num("9"));
  // A changed formula text is translated afresh, not taken from before.
  put(2, 1, 1, enc("A1*5"), num("6"), "");
  RECALC(st);
  EXPECT_EQ(value_at(2, 1), num("15"));
  EXPECT_EQ(value_at(3, 1), num("18"));
  put_number(1, 1, "1");
  RECALC(st);
  EXPECT_EQ(value_at(2, 1), num("5"));
  EXPECT_EQ(value_at(3, 1), num("6"));
  RETRIEVE(st, 2, 1);
  EXPECT_TRUE(st.cell_code.empty());
}

TEST_F(RecalcTest, AnErrorThatStaysIsNotStoredAgain) {
  for (int16_t keep : {1, 0}) {
    st.keep_values = keep;
    put_text(1, 1, "words");
    put_formula(2, 1, "A1");
    put_formula(3, 1, "1/0");
    RECALC(st);
    st.sheet_changed = 0;
    RECALC(st);
    EXPECT_EQ(st.sheet_changed, 0) << keep;
    RETRIEVE(st, 2, 1);
    EXPECT_TRUE(st.cell_value.is_error_marker());
    EXPECT_EQ(st.cell_code, ref(1, 1)) << keep;  // the display shows the text of A1
  }
}

TEST_F(RecalcTest, AFormulaThatNoLongerTranslatesIsAnError) {
  put(1, 1, 1, enc("1+"), num("5"), "");
  RECALC(st);
  EXPECT_TRUE(value_at(1, 1).is_error_marker());
}

TEST_F(RecalcTest, ChangedDecimalsReachNumberCellsOnce) {
  put_number(1, 1, "2.5");
  put_formula(2, 1, "A1*2");
  put_text(3, 1, "2.5");
  RETRIEVE(st, 1, 1);
  st.cell_code = consts({"2.5"}) + slot(1);
  UPDATE(st, 1, 1);
  st.glob_decimals = 0;
  st.recalc_values = 1;
  RECALC(st);
  EXPECT_EQ(st.recalc_values, 0);
  EXPECT_EQ(value_at(1, 1), num("3"));
  EXPECT_EQ(value_at(2, 1), num("6"));
  RETRIEVE(st, 3, 1);
  EXPECT_EQ(st.cell_type, 3);
  EXPECT_EQ(st.cell_text, "2.5");
  // Without the request number cells are left alone.
  put_number(1, 1, "2.5");
  RECALC(st);
  EXPECT_EQ(value_at(1, 1), num("2.5"));
}

TEST_F(RecalcTest, FormattedEmptyCellsStayEmpty) {
  st.cell_type = 0;
  st.cell_text.clear();
  st.cell_code.clear();
  st.cell_value = Decimal();
  st.cell_xref.clear();
  st.cell_fmt_word1 = 0;
  st.cell_fmt_word2 = 3;  // two decimals
  UPDATE(st, 4, 4);
  ASSERT_GT(index_entry(st, 4, 4), 0);
  st.sheet_changed = 0;
  RECALC(st);
  RETRIEVE(st, 4, 4);
  EXPECT_EQ(st.cell_type, 0);
  EXPECT_EQ(st.cell_decimals, 2);
  EXPECT_EQ(st.sheet_changed, 0);
}

TEST_F(RecalcTest, SingleCellEntryStoresNewCode) {
  put_number(1, 1, "6");
  put(2, 1, 1, enc("A1/4"), Decimal(), "");
  RETRIEVE(st, 2, 1);
  st.cell_decimals = 1;
  RECALC(st, 2, 1);
  RETRIEVE(st, 2, 1);
  EXPECT_EQ(st.cell_value, num("1.5"));
  EXPECT_EQ(st.cell_code, consts({"4"}) + ref(1, 1) + slot(1) + "/");
  EXPECT_EQ(st.cell_type, 1);
}

// A cell holding the error marker that is read and stored again (as the
// return from another program does with the cursor cell, or Format with
// every cell it formats) shows what it showed, not what the formula
// evaluated last shows.
TEST_F(RecalcTest, AnErrorCellStoredAgainKeepsItsOwnDisplay) {
  put_text(2, 1, "Hello");
  put_formula(1, 1, "B1*2");
  put_formula(1, 2, "B1+100");
  put_formula(1, 3, "B1");
  put_formula(1, 4, "PAGE(3)");
  const auto shown = [&](int16_t col, int16_t row) {
    RETRIEVE(st, col, row);
    st.draw_width = 11;
    st.cell_justify = 0;
    DETJUST(st);
    BUILDNUM(st);
    return std::string(st.out_text);
  };
  const struct {
    int16_t row;
    const char* shown;
  } cells[] = {{1, "ERROR"}, {2, "ERROR"}, {3, "Hello"}, {4, "[PAGE(3)]"}};
  for (const auto& last : cells) {
    for (const auto& c : cells) {
      // The formula evaluated last is another one.
      RETRIEVE(st, 1, last.row);
      RECALC(st, 1, last.row);
      RETRIEVE(st, 1, c.row);
      UPDATE(st, 1, c.row);
      EXPECT_EQ(shown(1, c.row), c.shown) << "A" << c.row << " after A" << last.row;
    }
  }
}

}  // namespace
}  // namespace mox::testing_formula
