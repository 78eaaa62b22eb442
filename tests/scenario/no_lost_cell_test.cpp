// The cell store never loses a cell. Only the user's own commands remove or
// move cells; a store that finds no room leaves the cell as it was and
// reports memory full. The histories below run the worksheet's commands
// with the pool full or nearly full and check, after each, that every cell
// that was there before is still there.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "formula/recalc.h"
#include "harness/cell_entry.h"
#include "harness/test_system.h"
#include "store/celcoord.h"
#include "store/cellstore.h"

namespace mox::test {
namespace {

// The worksheet file of a cols x rows sheet whose first row and first
// column hold constants and whose other cells are left + up + 1. The
// formulas' values are written as 0, or, with `true_values`, as the
// values they compute (the error marker where they overflow).
std::string growing_sheet(int cols, int rows, bool true_values) {
  std::vector<std::vector<double>> v(static_cast<size_t>(rows + 1),
                                     std::vector<double>(static_cast<size_t>(cols + 1), 0));
  std::string out = "MOX-TAB 3.0\r\n";
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= cols; ++c) {
      out += " " + std::to_string(c) + " \r\n " + std::to_string(r) + " \r\n";
      if (r == 1 || c == 1) {
        v[r][c] = r + c;
        out += "V\r\n " + std::to_string(r + c) + " \r\n" + std::to_string(r + c) + "\r\n";
        continue;
      }
      const double x = v[r][c - 1] + v[r - 1][c] + 1;
      v[r][c] = x;
      std::string value = " 0 ";
      if (true_values) {
        char text[32];
        std::snprintf(text, sizeof text, " %.13E ", x);
        value = x < 9.9e62 ? text : "-1E-15";
      }
      const std::string left = col_letters(c - 1) + std::to_string(r);
      const std::string up = col_letters(c) + std::to_string(r - 1);
      out += "F\r\n" + value + "\r\n" + left + "+" + up + "+1\r\n";
    }
  }
  out += "END\r\n 11 \r\nEND\r\n";
  const char* settings[] = {" 1 ",  " 1 ",  " 1 ", " 1 ", " 2 ", " ",   "Y",   " ",
                            " 80 ", " 58 ", "",    " 7 ", " ",   " ",   " ",   " ",
                            " 0 ",  " 0 ",  " 2 ", " 1 ", " 0 ", " 0 ", " 0 ", " 0 ",
                            " 1 ",  " 1 ",  " 0 ", " 0 ", " 0 ", " 1 ", " 1 "};
  for (const char* s : settings) out += std::string(s) + "\r\n";
  return out;
}

// What a cell is, apart from its value: type, text, external reference and
// format words.
using Content = std::tuple<int16_t, std::string, std::string, int16_t, int16_t>;
using Cells = std::map<std::pair<int, int>, Content>;

Cells cells_of(State& st) {
  Cells out;
  for (int16_t r = 1; r <= st.last_row; ++r)
    for (int16_t c = 1; c <= st.last_col; ++c) {
      if (index_entry(st, c, r) == 0) continue;
      RETRIEVE(st, c, r);
      out[{c, r}] = {st.cell_type, st.cell_text, st.cell_xref, st.cell_fmt_word1,
                     st.cell_fmt_word2};
    }
  return out;
}

int records_in(const std::string& file) {
  int n = 0;
  for (size_t at = file.find("\r\nF\r\n"); at != std::string::npos;
       at = file.find("\r\nF\r\n", at + 1))
    ++n;
  for (size_t at = file.find("\r\nV\r\n"); at != std::string::npos;
       at = file.find("\r\nV\r\n", at + 1))
    ++n;
  return n;
}

class NoLostCellTest : public ::testing::Test {
 protected:
  void SetUp() override { t.prepare_worksheet(); }

  void file_command(char letter, const std::string& keys) {
    t.st.double_escape = 0;
    t.st.key_code = letter;
    t.type(keys);
    t.run("MOXTAB4");
  }

  // The smallest pool, filled row by row with a constant in column A and
  // formulas in columns B to H until the store has compacted itself and
  // has no room left.
  void full() {
    t.platform.memory_paragraphs = min_pool_paragraphs + 20;
    pool_bounds(t.st);
    ZAP(t.st);
    t.st.keep_values = 1;
    for (int16_t r = 1; r <= t.st.max_rows; ++r) {
      for (int16_t c = 1; c <= 8; ++c) {
        const std::string row = std::to_string(r);
        set_entry(t.st, c == 1 ? row : "=A" + row + "*A1^" + std::to_string(c));
        store_evaluated(t.st, c, r);
        if (t.st.memory_full == 1) return;
      }
    }
  }

  TestSystem t;
};

TEST_F(NoLostCellTest, RecalculationThatOverflowsKeepsEveryCell) {
  t.write_file("GROW", growing_sheet(64, 256, false));
  file_command('L', "GROW\rA");
  ASSERT_EQ(t.st.memory_full, 0) << t.screen();
  const Cells before = cells_of(t.st);
  ASSERT_EQ(before.size(), 64u * 256u);
  // The values grow past the largest number near the far corner and end as
  // ERROR; the error cells need more room than the pool has.
  RECALC(t.st);
  EXPECT_EQ(t.st.memory_full, 1);
  EXPECT_EQ(cells_of(t.st), before);
  // A cell that could not take its new value keeps its old one, and those
  // after it go on computing from it.
  fetch_value(t.st, 2, 2);
  EXPECT_EQ(t.st.cell_value, Decimal::from_int(3 + 3 + 1));
  file_command('S', "GROWN\r");
  EXPECT_EQ(records_in(t.read_file("GROWN")), 64 * 256);
}

TEST_F(NoLostCellTest, LoadThatRunsOutKeepsWhatItStoredAndSaysSo) {
  // A smaller pool than the sheet with its true values needs; the store
  // compacts part way through, with error cells among those it rewrites.
  t.platform.memory_paragraphs = 28000;
  pool_bounds(t.st);
  ZAP(t.st);
  t.write_file("TRUE", growing_sheet(64, 256, true));
  file_command('L', "TRUE\rA");
  EXPECT_TRUE(t.shows(TestSystem::message(82))) << t.screen();
  EXPECT_EQ(t.st.memory_full, 1);
  // What was stored is every cell up to the one that found no room, in the
  // order of the file.
  const Cells loaded = cells_of(t.st);
  ASSERT_GT(loaded.size(), 0u);
  ASSERT_LT(loaded.size(), 64u * 256u);
  size_t n = 0;
  for (int r = 1; r <= 256 && n < loaded.size(); ++r)
    for (int c = 1; c <= 64 && n < loaded.size(); ++c, ++n)
      ASSERT_TRUE(loaded.count({c, r})) << "cell " << c << "," << r << " missing";
  t.keys.keys.clear();
  file_command('S', "PART\r");
  EXPECT_EQ(records_in(t.read_file("PART")), static_cast<int>(loaded.size()));
  EXPECT_EQ(records_in(t.read_file("TRUE")), 64 * 256);
}

// Each history runs one command with the pool full; the cells it
// must keep are those of `before` as `kept` maps them to their places
// afterwards.
struct History {
  const char* name;
  std::function<void(NoLostCellTest&, TestSystem&)> run;
  // Where a cell at (c, r) is afterwards, in a sheet whose last row was
  // `last`; false when the command itself may remove it.
  std::function<bool(int&, int&, int last)> place;
};

class NoLostCellHistories : public NoLostCellTest {
 public:
  void load(const std::string& keys) { file_command('L', keys); }
  void arrange(const std::string& keys) { file_command('A', keys); }
};

TEST_F(NoLostCellHistories, EveryCommandWithThePoolFull) {
  auto same = [](int&, int&, int) { return true; };
  const std::vector<History> histories = {
      {"replicate over the whole sheet",
       [](NoLostCellTest&, TestSystem& s) {
         s.type("/RB1\rC1:H256\rA");
         s.run("MOXTAB2");
       },
       same},
      {"recalculate",
       [](NoLostCellTest&, TestSystem& s) {
         // The formulas of columns G and H overflow: error cells keep their
         // code, which needs more room than their records had.
         set_entry(s.st, "1E9");
         UPDATE(s.st, 1, 1);
         RECALC(s.st);
       },
       [](int& c, int& r, int) { return c != 1 || r != 1; }},
      {"load over",
       [](NoLostCellTest& f, TestSystem& s) {
         s.write_file("OVER", growing_sheet(12, 40, false));
         static_cast<NoLostCellHistories&>(f).load("OVER\rA\r");
       },
       [](int& c, int& r, int) { return c > 12 || r > 40; }},
      {"arrange",
       [](NoLostCellTest& f, TestSystem&) {
         static_cast<NoLostCellHistories&>(f).arrange("C A\rD\r");
       },
       // Column A holds the row numbers: descending turns the rows round.
       [](int&, int& r, int last) {
         r = last + 1 - r;
         return true;
       }},
      {"insert a row",
       [](NoLostCellTest&, TestSystem& s) {
         // Insert needs a free block: the last row is blanked first.
         const int16_t last = s.st.last_row;
         for (int16_t c = 1; c <= 8; ++c) {
           set_entry(s.st, "");
           s.st.cell_type = 0;
           UPDATE(s.st, c, last);
         }
         s.st.cursor_row = 2;
         s.type("/IR\r");
         s.run("MOXTAB2");
       },
       [](int&, int& r, int last) {
         if (r == last) return false;
         if (r >= 2) ++r;
         return true;
       }},
  };
  for (const History& h : histories) {
    SCOPED_TRACE(h.name);
    full();
    const int last = t.st.last_row;
    const Cells before = cells_of(t.st);
    ASSERT_GT(before.size(), 100u);
    h.run(*this, t);
    t.keys.keys.clear();
    const Cells after = cells_of(t.st);
    size_t kept = 0;
    for (const auto& [at, content] : before) {
      int c = at.first, r = at.second;
      if (!h.place(c, r, last)) continue;
      ++kept;
      const auto it = after.find({c, r});
      ASSERT_NE(it, after.end()) << "cell " << at.first << "," << at.second << " lost";
      // The command may rewrite a formula's references; the cell's kind
      // and formats stay.
      EXPECT_EQ(std::get<0>(it->second), std::get<0>(content));
      EXPECT_EQ(std::get<3>(it->second), std::get<3>(content));
      if (std::get<0>(content) != 1) {
        EXPECT_EQ(std::get<1>(it->second), std::get<1>(content));
      }
    }
    EXPECT_GT(kept, 0u);
  }
}

}  // namespace
}  // namespace mox::test
