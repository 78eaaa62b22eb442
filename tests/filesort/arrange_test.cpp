// Arrange: the dialogue, the order of the kinds of value by the ranks and
// case rules, ascending and descending by up to three keys, by rows and by
// columns, the moves by index exchange, and formulas following the data.
#include "filesort/arrange.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "filesort/sortkey.h"
#include "formula/formula.h"
#include "harness/put_cell.h"
#include "harness/test_system.h"
#include "platform/virtual.h"
#include "store/cellstore.h"
#include "store/encode.h"

namespace mox::test {
namespace {

using Texts = std::vector<std::string>;

// A field answer: a blank first clears the field from its start, so the
// text typed is the whole answer; Enter ends it.
std::string field(const std::string& text) {
  return " " + text + "\r";
}

class ArrangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t.prepare_worksheet();
    for (size_t i = 0; i < rank_fields.size(); ++i) first_ranks[i] = st().*rank_fields[i];
  }

  // An empty worksheet again, with the first ranks and no titles, for the
  // next case of a table.
  void fresh() {
    ZAP(st());
    st().first_free_row = st().first_free_col = 1;
    for (size_t i = 0; i < rank_fields.size(); ++i) st().*rank_fields[i] = first_ranks[i];
  }

  State& st() { return t.st; }

  // Runs Arrange on the typed keys; true when it returned by itself (false
  // when it still waited for a key as the script ran out).
  bool run(const std::string& keys) {
    t.type(keys);
    st().key_code = 0;
    // The worksheet's prompt, where the harness left it, reads Esc as a key
    // of its own; a command starts with the editor's switches clear.
    st().double_escape = 0;
    try {
      arrange(st());
      return true;
    } catch (const pc::ScriptEnd&) {
      st().digits_only = st().key_upper = st().space_clears = st().comma_ends = 0;
      return false;
    }
  }

  void put(int col, int row, int16_t type, const std::string& text, Decimal value,
           const std::string& code) {
    st().marker_code = code;
    test::put_cell(st(), static_cast<int16_t>(col), static_cast<int16_t>(row), type, text, value,
                   code);
  }
  void put_text(int col, int row, const std::string& text) { put(col, row, 3, text, {}, ""); }
  void put_number(int col, int row, const std::string& text) {
    st().work_text = text;
    ENCODE(st());
    put(col, row, 2, st().work_text, Decimal::parse(text), "");
  }
  // A formula with its code and value, as cell entry leaves it.
  void put_formula(int col, int row, const std::string& text) {
    State& s = st();
    s.work_text = text;
    ENCODE(s);
    const std::string encoded = s.work_text;
    std::string code;
    Decimal value;
    s.cell_decimals = -1;
    FORMULA(s, encoded, code, value);
    put(col, row, 1, encoded, value, code);
  }
  // A cell from a short form: "" empty, "'x" the text x, "=f" the formula f,
  // anything else a number.
  void put_cell(int col, int row, const std::string& v) {
    if (v.empty()) return;
    if (v[0] == '\'')
      put_text(col, row, v.substr(1));
    else if (v[0] == '=')
      put_formula(col, row, v.substr(1));
    else
      put_number(col, row, v);
  }

  // The entry of a cell as the user wrote it.
  std::string entry(int col, int row) {
    RETRIEVE(st(), static_cast<int16_t>(col), static_cast<int16_t>(row));
    if (st().cell_type == 3) return st().cell_text;
    st().work_text = st().cell_text;
    DECODE(st());
    return st().work_text;
  }
  // The value of a formula computed afresh from its stored code.
  Decimal value_from_code(int col, int row) {
    RETRIEVE(st(), static_cast<int16_t>(col), static_cast<int16_t>(row));
    std::string code = st().cell_code;
    Decimal v;
    FORMULA(st(), st().cell_text, code, v);
    return v;
  }
  Texts column(int col, int from, int to) {
    Texts out;
    for (int r = from; r <= to; ++r) out.push_back(entry(col, r));
    return out;
  }
  Texts row(int r, int from, int to) {
    Texts out;
    for (int c = from; c <= to; ++c) out.push_back(entry(c, r));
    return out;
  }

  // Column A from the short forms, with the label "rN" in column B of each
  // row N, so that empty key cells can be told apart.
  void labelled_column(const Texts& cells) {
    for (size_t i = 0; i < cells.size(); ++i) {
      const int r = static_cast<int>(i) + 1;
      put_cell(1, r, cells[i]);
      put_text(2, r, "r" + std::to_string(r));
    }
  }

  // Everything Arrange may change.
  struct Snapshot {
    std::vector<CellEntry> index;
    PoolBytes pool;
    int16_t last_row, last_col, sheet_changed, redraw_pending;
    bool operator==(const Snapshot&) const = default;
  };
  Snapshot snapshot() {
    return {st().cell_index, st().pool,          st().last_row,
            st().last_col,   st().sheet_changed, st().redraw_pending};
  }

  bool message_shown(int n) const {
    const std::string m = TestSystem::message(n);
    return !m.empty() && (t.message_line(1).find(m) != std::string::npos ||
                          t.message_line(2).find(m) != std::string::npos);
  }
  // The entry line from column 7, trailing blanks removed.
  std::string path() const {
    std::string l = t.entry().substr(6);
    l.erase(l.find_last_not_of(' ') + 1);
    return l;
  }

  static constexpr std::array<int16_t State::*, 10> rank_fields = {
      &State::sort_case,  &State::sort_empty,   &State::sort_spaces,   &State::sort_special,
      &State::sort_lower, &State::sort_upper,   &State::sort_numerals, &State::sort_negative,
      &State::sort_zero,  &State::sort_positive};

  TestSystem t;
  std::array<int16_t, 10> first_ranks{};
};

// ---- The order of the kinds of value ----

TEST_F(ArrangeTest, DefaultRanksAscendingAndDescending) {
  // Row labels follow their key cell; r3 is the empty key cell.
  const Texts cells = {"5",        "'apple", "",   "-1",     "' blank", "'#hash",
                       "'9 lives", "0",      "-5", "'Zebra", "12.5"};
  struct Case {
    const char* order;
    Texts labels;
  } const cases[] = {
      // empty, blank, special, letters, digit, negatives (-5 first), zero,
      // positives.
      {"A", {"r3", "r5", "r6", "r2", "r10", "r7", "r9", "r4", "r8", "r1", "r11"}},
      // The ranks keep their order; inside each the order turns round, and
      // the numbers run from the largest down to the negative furthest from
      // zero.
      {"D", {"r3", "r5", "r6", "r10", "r2", "r7", "r11", "r1", "r8", "r4", "r9"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order);
    fresh();
    labelled_column(cells);
    ASSERT_TRUE(run("C" + field("A") + c.order + "\r"));
    EXPECT_EQ(column(2, 1, 11), c.labels);
  }
}

TEST_F(ArrangeTest, ErrorValuesSortAsSmallNegativeNumbers) {
  for (const char* order : {"A", "D"}) {
    SCOPED_TRACE(order);
    fresh();
    labelled_column({"0", "", "-1", "1"});
    st().work_text = "1/0";
    ENCODE(st());
    put(1, 2, 1, st().work_text, Decimal::error_marker(), "");
    ASSERT_TRUE(run(std::string("C") + field("A") + order + "\r"));
    const Texts want =
        std::string(order) == "A" ? Texts{"r3", "r2", "r1", "r4"} : Texts{"r4", "r1", "r2", "r3"};
    EXPECT_EQ(column(2, 1, 4), want);
  }
}

TEST_F(ArrangeTest, CaseRules) {
  struct Case {
    int16_t sort_case;
    Texts before, after;
  } const cases[] = {
      {0, {"'Banana", "'apple", "'banana", "'Apple"}, {"apple", "Apple", "banana", "Banana"}},
      {1, {"'Banana", "'apple", "'banana", "'Apple"}, {"Apple", "apple", "Banana", "banana"}},
      // Case ignored: equal texts keep their order.
      {2, {"'Banana", "'apple", "'banana", "'Apple"}, {"apple", "Apple", "Banana", "banana"}},
      {2, {"'apple", "'Apple", "'banana"}, {"apple", "Apple", "banana"}},
      {2, {"'Apple", "'apple", "'banana"}, {"Apple", "apple", "banana"}},
      // From the second character on the case never counts.
      {0, {"'ABC", "'Abc", "'Abb"}, {"Abb", "ABC", "Abc"}},
      {1, {"'Abc", "'ABC"}, {"Abc", "ABC"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.before) + " sort_case " + std::to_string(c.sort_case));
    fresh();
    st().sort_case = c.sort_case;
    labelled_column(c.before);
    ASSERT_TRUE(run("C" + field("A") + "A\r"));
    EXPECT_EQ(column(1, 1, static_cast<int>(c.after.size())), c.after);
  }
}

TEST_F(ArrangeTest, RanksFromTheProfile) {
  const Texts cells = {"'b", "'B", "'a", "7", "'7x", "", "-2", "'#", "' x", "0"};
  struct Case {
    const char* what;
    void (*set)(State&);
    Texts order;
  } const cases[] = {
      {"numbers first, texts after, empty last",
       [](State& s) {
         s.sort_negative = 1;
         s.sort_zero = 2;
         s.sort_positive = 3;
         s.sort_empty = 200;
       },
       {"-2", "0", "7", " x", "#", "a", "b", "B", "7x", ""}},
      {"digit texts before letters",
       [](State& s) { s.sort_numerals = 35; },
       {"", " x", "#", "7x", "a", "b", "B", "-2", "0", "7"}},
      // Capitals rank apart from small letters: the case rule is left out.
      {"capitals before small letters",
       [](State& s) { s.sort_upper = 38; },
       {"", " x", "#", "B", "a", "b", "7x", "-2", "0", "7"}},
      // Every text kind in one rank: texts compare as written.
      {"one rank for every text",
       [](State& s) { s.sort_spaces = s.sort_special = s.sort_numerals = 40; },
       {"", " x", "#", "7x", "B", "a", "b", "-2", "0", "7"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    c.set(st());
    labelled_column(cells);
    ASSERT_TRUE(run("C" + field("A") + "A\r"));
    EXPECT_EQ(column(1, 1, static_cast<int>(cells.size())), c.order);
  }
}

TEST_F(ArrangeTest, PrefixesComeFirstInBothDirections) {
  for (const char* order : {"A", "D"}) {
    SCOPED_TRACE(order);
    fresh();
    labelled_column({"'ABC", "'AB", "'ABD"});
    ASSERT_TRUE(run(std::string("C") + field("A") + order + "\r"));
    const Texts want =
        std::string(order) == "A" ? Texts{"AB", "ABC", "ABD"} : Texts{"AB", "ABD", "ABC"};
    EXPECT_EQ(column(1, 1, 3), want);
  }
  // With a second key the blanks after the first key's text keep the
  // shorter text first.
  fresh();
  labelled_column({"'ABC", "'AB"});
  put_number(3, 1, "1");
  put_number(3, 2, "1");
  ASSERT_TRUE(run("C" + field("A") + "A" + field("C") + "A\r"));
  EXPECT_EQ(column(1, 1, 2), (Texts{"AB", "ABC"}));
}

TEST_F(ArrangeTest, EqualKeysKeepTheirOrderBothWays) {
  for (const char* order : {"A", "D"}) {
    SCOPED_TRACE(order);
    fresh();
    labelled_column({"2", "1", "2", "1", "2", "'x", "'x"});
    ASSERT_TRUE(run(std::string("C") + field("A") + order + "\r"));
    const Texts want = std::string(order) == "A" ? Texts{"r6", "r7", "r2", "r4", "r1", "r3", "r5"}
                                                 : Texts{"r6", "r7", "r1", "r3", "r5", "r2", "r4"};
    EXPECT_EQ(column(2, 1, 7), want);
  }
}

// ---- Several keys, rows and columns ----

TEST_F(ArrangeTest, ThreeKeysEachWithItsOwnOrder) {
  // Column B group ascending, column D number descending, column C text
  // ascending.
  const char* rows[][3] = {{"'east", "'b", "1"}, {"'west", "'a", "2"}, {"'east", "'a", "3"},
                           {"'west", "'a", "9"}, {"'east", "'a", "3"}, {"'east", "'c", "3"}};
  for (int r = 0; r < 6; ++r) {
    put_cell(2, r + 1, rows[r][0]);
    put_cell(3, r + 1, rows[r][1]);
    put_cell(4, r + 1, rows[r][2]);
    put_text(1, r + 1, "r" + std::to_string(r + 1));
  }
  ASSERT_TRUE(run("C" + field("B") + "A" + field("D") + "D" + field("C") + "A"));
  EXPECT_EQ(column(1, 1, 6), (Texts{"r3", "r5", "r6", "r1", "r4", "r2"}));
  EXPECT_TRUE(t.shows("Adjusting formulas. Stand by . . .")) << t.screen();
  EXPECT_EQ(st().sheet_changed, 1);
  EXPECT_EQ(st().redraw_pending, 1);
}

TEST_F(ArrangeTest, TwoKeysAndTheSecondKeyColumnByTwoLetters) {
  for (int r = 1; r <= 4; ++r) put_text(1, r, "r" + std::to_string(r));
  const char* ab[] = {"3", "1", "3", "2"};
  const char* c[] = {"'y", "'x", "'x", "'z"};
  for (int r = 1; r <= 4; ++r) {
    put_cell(3, r, c[r - 1]);
    put_cell(28, r, ab[r - 1]);
  }
  ASSERT_TRUE(run("C" + field("AB") + "D" + field("C") + "A" + "\r"));
  EXPECT_EQ(column(1, 1, 4), (Texts{"r3", "r1", "r4", "r2"}));
}

TEST_F(ArrangeTest, RowArrangementMovesWholeColumns) {
  // Row 2 is the key; rows 1 and 3 travel with their columns.
  const char* key[] = {"30", "'b", "10", "'a", "20"};
  for (int c = 1; c <= 5; ++c) {
    put_text(c, 1, "c" + std::to_string(c));
    put_cell(c, 2, key[c - 1]);
    put_number(c, 3, std::to_string(c * 100));
  }
  ASSERT_TRUE(run("R" + field("2") + "A\r"));
  EXPECT_EQ(row(1, 1, 5), (Texts{"c4", "c2", "c3", "c5", "c1"}));
  EXPECT_EQ(row(3, 1, 5), (Texts{"400", "200", "300", "500", "100"}));
}

TEST_F(ArrangeTest, RowKeysGivenAsCellNamesAndRanges) {
  struct Case {
    std::string keys;
    Texts row1;
  } const cases[] = {
      // A cell name gives its row; the block is every column.
      {field("AB2") + "D\r", {"c3", "c1", "c2", "c4"}},
      // A range: its first row is the key, its columns the block.
      {field("B2:D2") + "A\r", {"c1", "c4", "c2", "c3"}},
      {field("B2.D5") + "D\r", {"c1", "c3", "c2", "c4"}},
      // Second key row by number.
      {field("3") + "A" + field("2") + "D\r", {"c3", "c1", "c2", "c4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    fresh();
    const char* r2[] = {"2", "1", "3", "0"};
    const char* r3[] = {"1", "1", "1", "2"};
    for (int col = 1; col <= 4; ++col) {
      put_text(col, 1, "c" + std::to_string(col));
      put_number(col, 2, r2[col - 1]);
      put_number(col, 3, r3[col - 1]);
    }
    ASSERT_TRUE(run("R" + c.keys));
    EXPECT_EQ(row(1, 1, 4), c.row1);
  }
}

TEST_F(ArrangeTest, ColumnRangeOrdersItsRowsAndMovesTheWholeRows) {
  for (int r = 1; r <= 12; ++r) {
    put_text(1, r, "a" + std::to_string(r));
    put_number(2, r, std::to_string(100 - r));
    put_text(5, r, "e" + std::to_string(r));
  }
  ASSERT_TRUE(run("C" + field("B3:D10") + "A\r"));
  EXPECT_EQ(column(2, 1, 12),
            (Texts{"99", "98", "90", "91", "92", "93", "94", "95", "96", "97", "89", "88"}));
  // Columns A and E, outside the range, moved with their rows.
  EXPECT_EQ(column(1, 1, 4), (Texts{"a1", "a2", "a10", "a9"}));
  EXPECT_EQ(column(5, 10, 12), (Texts{"e3", "e11", "e12"}));
}

TEST_F(ArrangeTest, FrozenTitleRowsStayWhenTheKeyIsColumnLetters) {
  labelled_column({"1000", "9", "3", "1"});
  st().first_free_row = 2;
  ASSERT_TRUE(run("C" + field("A") + "A\r"));
  EXPECT_EQ(column(1, 1, 4), (Texts{"1000", "1", "3", "9"}));
}

TEST_F(ArrangeTest, FrozenTitleColumnsStayInARowArrangement) {
  const char* key[] = {"1", "5", "4", "6"};
  for (int c = 1; c <= 4; ++c) put_cell(c, 1, key[c - 1]);
  st().first_free_col = 2;
  ASSERT_TRUE(run("R" + field("1") + "D\r"));
  EXPECT_EQ(row(1, 1, 4), (Texts{"1", "6", "5", "4"}));
}

TEST_F(ArrangeTest, KeyColumnBeyondTheWorksheetReadsAsEmpty) {
  labelled_column({"3", "1", "2"});
  ASSERT_TRUE(run("C" + field("IZ") + "A\r"));
  EXPECT_EQ(column(1, 1, 3), (Texts{"3", "1", "2"}));
  EXPECT_EQ(st().sheet_changed, 1);
}

TEST_F(ArrangeTest, BlockPastTheLastRowKeepsEveryCell) {
  labelled_column({"3", "1", "2"});
  ASSERT_TRUE(run("C" + field("A1:A8") + "A\r"));
  // Empty rows rank first, so the cells go to the end of the block; the
  // worksheet's extent follows them.
  EXPECT_EQ(st().last_row, 8);
  EXPECT_EQ(column(1, 6, 8), (Texts{"1", "2", "3"}));
  EXPECT_EQ(column(2, 6, 8), (Texts{"r2", "r3", "r1"}));
  EXPECT_EQ(column(1, 1, 5), (Texts{"", "", "", "", ""}));
}

TEST_F(ArrangeTest, BlocksOfOneItemOrNoneChangeNoCell) {
  struct Case {
    const char* what;
    int16_t first_free_row;
    std::string keys;
  } const cases[] = {
      {"one row", 1, field("A2:A2") + "A\r"},
      {"no row: the block starts below the last row", 5, field("A") + "A\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh();
    labelled_column({"3", "1", "2"});
    st().first_free_row = c.first_free_row;
    st().sheet_changed = 0;
    const std::vector<CellEntry> index = st().cell_index;
    ASSERT_TRUE(run("C" + c.keys));
    EXPECT_EQ(st().cell_index, index);
    EXPECT_EQ(st().sheet_changed, 1);
    EXPECT_EQ(st().redraw_pending, 1);
  }
}

TEST_F(ArrangeTest, MovesExchangeIndexEntriesAndNeverCopyRecords) {
  std::mt19937 gen(7);
  for (int r = 1; r <= 60; ++r) {
    put_number(1, r, std::to_string(static_cast<int>(gen() % 20)));
    put_text(2, r, "t" + std::to_string(r));
  }
  const PoolBytes pool = st().pool;
  std::vector<CellEntry> before = st().cell_index;
  ASSERT_TRUE(run("C" + field("A") + "D\r"));
  EXPECT_EQ(st().pool, pool);
  std::vector<CellEntry> after = st().cell_index;
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, before);
}

// Random numeric keys checked against a plain stable sort, by three keys in
// every mix of orders, over enough rows for several passes.
TEST_F(ArrangeTest, RandomBlocksAgreeWithAStableSort) {
  for (unsigned seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE(seed);
    fresh();
    std::mt19937 gen(seed);
    const int n = 255;
    std::vector<std::array<int, 4>> rows;
    for (int r = 1; r <= n; ++r) {
      std::array<int, 4> v = {static_cast<int>(gen() % 7) - 3, static_cast<int>(gen() % 5),
                              static_cast<int>(gen() % 100) - 50, r};
      rows.push_back(v);
      for (int k = 0; k < 3; ++k) put_number(k + 1, r, std::to_string(v[static_cast<size_t>(k)]));
      put_number(4, r, std::to_string(r));
    }
    const bool desc[3] = {(seed & 1) != 0, (seed & 2) != 0, seed == 3};
    std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
      for (size_t k = 0; k < 3; ++k) {
        if (a[k] == b[k]) continue;
        return desc[k] ? a[k] > b[k] : a[k] < b[k];
      }
      return false;
    });
    auto order = [&](int k) { return desc[k] ? std::string("D") : std::string("A"); };
    ASSERT_TRUE(run("C" + field("A") + order(0) + field("B") + order(1) + field("C") + order(2)));
    for (int r = 1; r <= n; ++r)
      ASSERT_EQ(entry(4, r), std::to_string(rows[static_cast<size_t>(r - 1)][3])) << "row " << r;
  }
}

// ---- Formulas follow the moved data ----

TEST_F(ArrangeTest, FormulasFollowMovedRows) {
  // Rows 1 to 4 are sorted by column A; row 6 holds formulas outside the
  // block, and the block's own rows hold formulas too.
  put_number(1, 1, "40");
  put_number(1, 2, "10");
  put_number(1, 3, "30");
  put_number(1, 4, "20");
  put_formula(2, 1, "A1*2");  // travels with row 1 and keeps pointing at it
  put_formula(2, 3, "A1+A6");
  put_number(1, 6, "5");
  put_formula(3, 6, "A1-A4");
  put_formula(4, 6, "SUM(A2:A3)");
  ASSERT_TRUE(run("C" + field("A1:A4") + "A\r"));
  EXPECT_EQ(column(1, 1, 4), (Texts{"10", "20", "30", "40"}));
  // Old row 1 is now row 4, old 2 row 1, old 3 row 3, old 4 row 2.
  EXPECT_EQ(entry(2, 4), "A4*2");
  EXPECT_EQ(value_from_code(2, 4), Decimal::from_int(80));
  EXPECT_EQ(entry(2, 3), "A4+A6");
  EXPECT_EQ(value_from_code(2, 3), Decimal::from_int(45));
  EXPECT_EQ(entry(3, 6), "A4-A2");
  EXPECT_EQ(value_from_code(3, 6), Decimal::from_int(20));
  // A range's ends are redirected one by one.
  EXPECT_EQ(entry(4, 6), "SUM(A1:A3)");
}

TEST_F(ArrangeTest, FormulasFollowMovedColumns) {
  put_number(1, 1, "3");
  put_number(2, 1, "1");
  put_number(3, 1, "2");
  put_formula(1, 3, "A1+10*C1");
  put_formula(5, 3, "B1");
  ASSERT_TRUE(run("R" + field("A1:C1") + "A\r"));
  EXPECT_EQ(row(1, 1, 3), (Texts{"1", "2", "3"}));
  // Old column A is now C, old B is A, old C is B; column E stays.
  EXPECT_EQ(entry(3, 3), "C1+10*B1");
  EXPECT_EQ(value_from_code(3, 3), Decimal::from_int(23));
  EXPECT_EQ(entry(5, 3), "A1");
  EXPECT_EQ(value_from_code(5, 3), Decimal::from_int(1));
}

TEST_F(ArrangeTest, FormulasInTheCompactFormFollowToo) {
  st().keep_values = 0;
  put_number(1, 1, "2");
  put_number(1, 2, "1");
  put_formula(2, 4, "A1-A2");
  ASSERT_TRUE(run("C" + field("A1:A2") + "A\r"));
  EXPECT_EQ(entry(2, 4), "A2-A1");
}

// ---- The dialogue ----

TEST_F(ArrangeTest, QuestionsShowThePathAndTheDefaults) {
  st().cursor_col = 28;
  st().cursor_row = 7;
  struct Case {
    std::string keys;
    std::string path;
    int msg;
  } const cases[] = {
      {"", "/Arrange,C", 74},
      {"\r", "/Arrange,Column,AB", 75},
      {"R", "/Arrange,Row,7", 76},
      {",\r", "/Arrange,Column,AB,A", 77},
      {"\r\rA", "/Arrange,Column,AB,Ascending,", 78},
      {"R\rD", "/Arrange,Row,7,Descending,", 79},
      {"\r\rA" + field("C") + "D", "/Arrange,Column,AB,Ascending,C,Descending,", 80},
      {"R\rA" + field("9") + "D", "/Arrange,Row,7,Ascending,9,Descending,", 83},
      {"\r\rA" + field("C") + "D" + field("E"), "/Arrange,Column,AB,Ascending,C,Descending,E,A",
       77},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    EXPECT_FALSE(run(c.keys));
    EXPECT_EQ(path(), c.path);
    EXPECT_TRUE(message_shown(c.msg)) << t.screen();
  }
}

TEST_F(ArrangeTest, CancelAndBackspaceBeforeSortingChangeNothing) {
  labelled_column({"3", "1", "2"});
  const Snapshot before = snapshot();
  const std::string keys[] = {
      std::string(1, 27),           // Esc at the first question
      std::string(1, 3),            // Ctrl-C there
      std::string(1, 8),            // Backspace there
      "C\b\b",                      // back from the key field, then out
      "C" + field("A") + "\b\b\b",  // back from the order question
      "C" + field("A") + "A" + field("B") + "D\b\b\b\b\b\b",
      "C" + field("A") + "A" + std::string(1, 27) + std::string(1, 27),
  };
  for (const std::string& k : keys) {
    SCOPED_TRACE(::testing::PrintToString(k));
    ASSERT_TRUE(run(k));
    EXPECT_TRUE(snapshot() == before);
  }
}

TEST_F(ArrangeTest, CancelRestartsWithTheFirstAnswers) {
  labelled_column({"3", "1", "2"});
  put_text(3, 1, "z");
  put_text(3, 2, "x");
  put_text(3, 3, "y");
  // Row arrangement, key and descending order given, then Esc: the dialogue
  // starts again with a column arrangement by the cursor's column (A),
  // ascending.
  ASSERT_TRUE(run("R" + field("2") + "D" + std::string(1, 27) + "\r\rA\r"));
  EXPECT_EQ(column(2, 1, 3), (Texts{"r2", "r3", "r1"}));
}

TEST_F(ArrangeTest, BackspaceKeepsTheAnswersGiven) {
  labelled_column({"3", "1", "2"});
  put_number(3, 1, "1");
  put_number(3, 2, "2");
  put_number(3, 3, "3");
  // Key C descending, then back to the key question, whose field still
  // holds C, and on with Enter: the order stays Descending.
  ASSERT_TRUE(run("C" + field("C") + "D" + "\b\b\r\r\r"));
  EXPECT_EQ(column(2, 1, 3), (Texts{"r3", "r2", "r1"}));
}

TEST_F(ArrangeTest, ChoosingTheOtherKindResetsTheKeys) {
  labelled_column({"3", "1", "2"});
  // A column arrangement by B descending is given up for a row
  // arrangement and then a column arrangement again: the answers are the
  // first ones, so the sort is by A ascending.
  ASSERT_TRUE(run("C" + field("B") + "D" + "\b\b\bR\b" + "C" + "\r\r\r"));
  EXPECT_EQ(column(1, 1, 3), (Texts{"1", "2", "3"}));
}

TEST_F(ArrangeTest, OtherKeysAtOneKeyQuestionsAskAgainWithoutBell) {
  labelled_column({"3", "1", "2"});
  ASSERT_TRUE(run("XZ9C" + field("A") + "Q\r\r"));
  EXPECT_EQ(t.bells(), 0);
  EXPECT_EQ(column(1, 1, 3), (Texts{"1", "2", "3"}));
}

TEST_F(ArrangeTest, RefusedKeyAnswersRingAndAskAgainWithTheText) {
  struct Case {
    std::string kind;
    std::string answer;
    int width;
  } const cases[] = {
      {"C", "1A", 11},     {"C", "C3:A1", 11},  {"C", "A3:A1", 11}, {"C", "A1:B", 11},
      {"C", "A1:ZZ9", 11}, {"C", "A1:B2X", 11}, {"C", "$.", 11},    {"C", "A1:A999", 11},
      {"R", "0", 11},      {"R", "257", 11},    {"R", "X", 11},     {"R", "1E99", 11},
      {"R", "ABC5", 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind + " " + c.answer);
    fresh();
    const int bells = t.bells();
    EXPECT_FALSE(run(c.kind + field(c.answer)));
    EXPECT_EQ(t.bells(), bells + 1);
    EXPECT_TRUE(message_shown(c.kind == "C" ? 75 : 76));
    const std::string shown = t.text(t.st.entry_line, st().edit_col, c.width);
    EXPECT_EQ(shown.substr(0, c.answer.size()), c.answer);
  }
}

TEST_F(ArrangeTest, RefusedLaterKeysRingAndAskAgain) {
  labelled_column({"3", "1", "2"});
  put_number(3, 1, "1");
  put_number(3, 2, "1");
  put_number(3, 3, "0");
  // By C, then by A: "1" is no column; then A is accepted as key 2.
  ASSERT_TRUE(run("C" + field("C") + "A" + field("1") + field("A") + "A" + "\r"));
  EXPECT_EQ(t.bells(), 1);
  EXPECT_EQ(column(2, 1, 3), (Texts{"r3", "r2", "r1"}));
}

TEST_F(ArrangeTest, LowStringMemoryStopsBeforeAnythingMoves) {
  for (int r = 1; r <= 40; ++r) put_number(1, r, std::to_string(100 - r));
  st().sort_key_memory = 1200;
  const Snapshot before = snapshot();
  EXPECT_FALSE(run("C" + field("A") + "A\r"));
  EXPECT_EQ(t.bells(), 1);
  EXPECT_TRUE(message_shown(127)) << t.screen();
  EXPECT_TRUE(snapshot() == before);
  // A key ends the command.
  ASSERT_TRUE(run("C" + field("A") + "A\rx"));
  EXPECT_TRUE(snapshot() == before);
}

TEST_F(ArrangeTest, ArrangeFromTheFileProgramReturnsToTheWorksheet) {
  labelled_column({"3", "1", "2"});
  st().key_code = 'A';
  t.type("C" + field("A") + "D\r");
  t.run("MOXTAB4");
  ASSERT_TRUE(t.script_ended()) << t.screen();
  EXPECT_EQ(t.started(), (std::vector<std::string>{"MOXTAB4", "MOXTAB2"}));
  EXPECT_EQ(column(1, 1, 3), (Texts{"3", "2", "1"}));
  EXPECT_EQ(st().sheet_changed, 1);
}

TEST_F(ArrangeTest, ArrangeFromTheMenuShowsTheSortedWorksheet) {
  labelled_column({"3", "1", "2"});
  t.type("/A" + std::string("C") + field("A") + "D\r");
  t.run("MOXTAB2");
  ASSERT_TRUE(t.script_ended()) << t.screen();
  EXPECT_EQ(t.started(), (std::vector<std::string>{"MOXTAB2", "MOXTAB4", "MOXTAB2"}));
  // The window is drawn again: row 1 shows the largest number and its label.
  const std::string row1 = t.line(t.st.sheet_top_line + 1);
  EXPECT_NE(row1.find("3.00"), std::string::npos) << t.screen();
  EXPECT_NE(row1.find("r1"), std::string::npos) << t.screen();
  const std::string row3 = t.line(t.st.sheet_top_line + 3);
  EXPECT_NE(row3.find("r2"), std::string::npos) << t.screen();
}

// Bursts of keys of every kind through the dialogue, on wide and narrow
// screens: Arrange always ends or waits for a key, and the worksheet holds
// the same cells, at most in another order.
TEST_F(ArrangeTest, BurstsOfKeysLeaveTheSameCells) {
  static const std::vector<int> extended = {271, 315, 327, 328, 329, 331,
                                            333, 335, 336, 337, 338, 339};
  int arranged = 0;
  for (unsigned seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE(seed);
    fresh();
    // The later seeds run on a 40-column screen, where the command path
    // runs past the last column.
    const int width = seed > 15 ? 40 : 80;
    st().screen_width = static_cast<int16_t>(width);
    t.platform.video.set_mode(width, 25);
    std::mt19937 gen(seed);
    for (int r = 1; r <= 12; ++r) {
      put_number(1, r, std::to_string(static_cast<int>(gen() % 9)));
      put_text(2, r, "t" + std::to_string(gen() % 5));
      put_text(5, r, "r" + std::to_string(r));
    }
    const PoolBytes pool = st().pool;
    std::vector<CellEntry> before = st().cell_index;
    std::sort(before.begin(), before.end());
    const std::string alphabet = "CRAD:.,0123456789ABEIUZ\r\b ";
    for (int i = 0; i < 300; ++i) {
      const unsigned pick = gen() % 10;
      if (pick == 0)
        t.key(extended[gen() % extended.size()]);
      else if (pick == 1)
        t.key(static_cast<int>(1 + gen() % 31));
      else if (pick == 2)
        t.key(static_cast<int>(32 + gen() % 223));
      else
        t.key(static_cast<unsigned char>(alphabet[gen() % alphabet.size()]));
    }
    int sorted = 0;
    for (int runs = 0; runs < 400 && !t.keys.keys.empty(); ++runs) {
      st().sheet_changed = 0;
      run("");
      sorted += st().sheet_changed;
    }
    arranged += sorted;
    EXPECT_TRUE(t.keys.keys.empty());
    EXPECT_EQ(st().pool, pool);
    std::vector<CellEntry> after = st().cell_index;
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
  }
  // The bursts reach the sort, not only the questions.
  EXPECT_GT(arranged, 0);
}

// ---- The sort on its own ----

TEST(ArrangeSort, IncrementsOfThePasses) {
  struct Case {
    int n;
    std::vector<int> increments;
  } const cases[] = {
      {0, {}},
      {1, {}},
      {2, {1}},
      {9, {1}},
      {10, {3, 1}},
      {100, {21, 5, 1}},
      {1000, {201, 85, 21, 5, 1}},
      {9999, {2000, 341, 85, 21, 5, 1}},
      {2729, {546, 85, 21, 5, 1}},
      {2730, {547, 341, 85, 21, 5, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(sort_increments(c.n), c.increments);
  }
}

TEST(ArrangeSort, PassNotes) {
  EXPECT_EQ(sort_pass_note(1), "Sorting. Stand by . . . [Sort pass 1]");
  EXPECT_EQ(sort_pass_note(6), "Sorting. Stand by . . . [Sort pass 6]");
}

TEST(ArrangeSort, OrdersManyKeysAndReportsEachPass) {
  std::mt19937 gen(3);
  for (int n : {0, 1, 2, 7, 170, 5000}) {
    SCOPED_TRACE(n);
    SortKeys keys;
    std::vector<std::string> plain;
    for (int i = 1; i <= n; ++i) {
      std::string k(gen() % 4, '\0');
      for (char& ch : k) ch = static_cast<char>(gen() % 3 == 0 ? 255 : 'a' + gen() % 3);
      append_item_number(k, i);
      keys.add(k);
      plain.push_back(k);
    }
    std::vector<int16_t> order(static_cast<size_t>(n) + 1);
    for (int i = 1; i <= n; ++i) order[static_cast<size_t>(i)] = static_cast<int16_t>(i);
    std::vector<int> passes;
    sort_items(keys, order, [&](int p) { passes.push_back(p); });
    EXPECT_EQ(passes.size(), sort_increments(n).size());
    for (size_t p = 0; p < passes.size(); ++p) EXPECT_EQ(passes[p], static_cast<int>(p) + 1);
    std::sort(plain.begin(), plain.end(), [](const std::string& a, const std::string& b) {
      return std::lexicographical_compare(
          a.begin(), a.end(), b.begin(), b.end(),
          [](char x, char y) { return static_cast<uint8_t>(x) < static_cast<uint8_t>(y); });
    });
    for (int i = 1; i <= n; ++i)
      ASSERT_EQ(std::string(keys.key(order[static_cast<size_t>(i)])),
                plain[static_cast<size_t>(i - 1)])
          << "position " << i;
  }
}

}  // namespace
}  // namespace mox::test
