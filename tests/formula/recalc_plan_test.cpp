// The whole pass recalculates unchanged formula cells from what it kept of
// them in the pass before. These tests run the same worksheet history twice,
// once with that shortcut and once with every cell read and recalculated
// the ordinary way, and compare everything a pass leaves: the pool and the
// index byte for byte, the current-cell fields and the evaluator's fields
// after each pass and at every cell drawn, the screen and the store's
// bookkeeping. The histories change cells between passes in the ways that
// could leave a kept cell stale: new values, new formula texts in the same
// blocks, index entries moved to other positions, a cleared and refilled
// worksheet, a change of decimals, and a compaction in the middle of a pass.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "formula/recalc.h"
#include "formula_fixture.h"
#include "store/celcoord.h"

namespace mox::testing_formula {
namespace {

// The state a pass can leave or show, as named texts.
using Digest = std::vector<std::pair<std::string, std::string>>;

std::string hex(std::string_view s) {
  std::ostringstream o;
  for (unsigned char c : s) o << std::hex << static_cast<int>(c) << ' ';
  return o.str();
}

Digest current_fields(const State& st) {
  Digest d;
  auto num = [&](const char* name, int v) { d.emplace_back(name, std::to_string(v)); };
  num("cell_type", st.cell_type);
  d.emplace_back("cell_value", hex(st.cell_value.image_string()));
  d.emplace_back("cell_text", hex(st.cell_text));
  d.emplace_back("cell_code", hex(st.cell_code));
  d.emplace_back("cell_xref", hex(st.cell_xref));
  num("cell_slot", st.cell_slot);
  num("rec_len", st.rec_len);
  num("cell_is_external", st.cell_is_external);
  num("cell_fmt_word1", st.cell_fmt_word1);
  num("cell_fmt_word2", st.cell_fmt_word2);
  num("cell_justify", st.cell_justify);
  num("cell_commas", st.cell_commas);
  num("cell_bargraph", st.cell_bargraph);
  num("cell_dollar", st.cell_dollar);
  num("cell_parens", st.cell_parens);
  num("cell_percent", st.cell_percent);
  num("cell_hide", st.cell_hide);
  num("cell_protected", st.cell_protected);
  num("cell_zero_blank", st.cell_zero_blank);
  num("cell_decimals", st.cell_decimals);
  d.emplace_back("formula_work", hex(st.formula_work));
  num("formula_error", st.formula_error);
  num("value_error", st.value_error);
  num("msg_no", st.msg_no);
  d.emplace_back("marker_code", hex(st.marker_code));
  std::string slots;
  for (const Decimal& v : st.num_slots) slots += v.image_string();
  d.emplace_back("num_slots", hex(slots));
  return d;
}

Digest whole_state(const State& st, const pc::Platform& platform) {
  Digest d = current_fields(st);
  d.emplace_back("pool",
                 std::string(reinterpret_cast<const char*>(st.pool.data()), st.pool.size()));
  std::string index;
  for (int16_t e : st.cell_index) index += std::to_string(e) + ",";
  d.emplace_back("cell_index", index);
  auto num = [&](const char* name, int v) { d.emplace_back(name, std::to_string(v)); };
  num("free_slots", st.free_slots);
  num("free_hint", st.free_hint);
  num("mem_show_count", st.mem_show_count);
  num("memory_full", st.memory_full);
  num("keep_values", st.keep_values);
  num("sheet_changed", st.sheet_changed);
  num("last_col", st.last_col);
  num("last_row", st.last_row);
  num("recalc_values", st.recalc_values);
  d.emplace_back("msg_text", st.msg_text);
  d.emplace_back("key_queue", hex(st.key_queue));
  std::string screen;
  for (int line = 1; line <= 25; ++line) screen += std::string(platform.video.line_bytes(line));
  d.emplace_back("screen", screen);
  return d;
}

// Keeps the current-cell fields as every drawn cell finds them.
class RecordingDrawer : public CellDrawer {
 public:
  void draw_cell(State& st, int16_t col, int16_t row) override {
    Digest d = current_fields(st);
    d.emplace_back("drawn", std::to_string(col) + "," + std::to_string(row));
    seen.push_back(std::move(d));
  }
  std::vector<Digest> seen;
};

// One worksheet history: a fixture of its own, steps that change cells, a
// whole pass after each step, and what each pass left.
class World : public FormulaTest {
 public:
  explicit World(int32_t paragraphs) {
    setup(paragraphs);
    st.marker_code.clear();
    st.iterations = 1;
    st.calc_by_rows = 1;
    st.type_formula = 1;
    st.type_number = 2;
    st.type_text = 3;
    st.cell_drawer = &drawer;
  }
  ~World() override { TearDown(); }
  void TestBody() override {}

  using FormulaTest::enc;
  using FormulaTest::keys;
  using FormulaTest::put;
  using FormulaTest::put_formula;
  using FormulaTest::put_number;
  using FormulaTest::put_text;
  using FormulaTest::st;

  void pass() {
    drawer.seen.clear();
    RECALC(st);
    passes.push_back(whole_state(st, platform));
    // Keys read straight from the keyboard (an error report waits for one).
    passes.back().emplace_back("keys_left", std::to_string(keys.keys.size()));
    draws.push_back(drawer.seen);
  }

  RecordingDrawer drawer;
  std::vector<Digest> passes;
  std::vector<std::vector<Digest>> draws;
};

using Step = std::function<void(World&)>;

void expect_same(const Digest& a, const Digest& b, const std::string& where) {
  ASSERT_EQ(a.size(), b.size()) << where;
  for (size_t i = 0; i < a.size(); ++i) {
    ASSERT_EQ(a[i].first, b[i].first) << where;
    const std::string& x = a[i].second;
    const std::string& y = b[i].second;
    if (x == y) continue;
    size_t at = 0;
    while (at < x.size() && at < y.size() && x[at] == y[at]) ++at;
    ADD_FAILURE() << where << ": " << a[i].first << " differs from byte " << at << ": "
                  << hex(std::string_view(x).substr(at, 24)) << "/ "
                  << hex(std::string_view(y).substr(at, 24));
    return;
  }
}

// Runs the history with and without the kept cells and compares every pass.
void compare_histories(const std::vector<Step>& steps, int32_t paragraphs = 32767 + 2048) {
  World ordinary(paragraphs);
  World planned(paragraphs);
  recalc_use_plans(false);
  for (const Step& step : steps) {
    step(ordinary);
    ordinary.pass();
    ordinary.pass();
  }
  recalc_use_plans(true);
  for (const Step& step : steps) {
    step(planned);
    planned.pass();
    planned.pass();
  }
  ASSERT_EQ(planned.passes.size(), ordinary.passes.size());
  for (size_t p = 0; p < planned.passes.size(); ++p) {
    const std::string where = "step " + std::to_string(p / 2) + ", pass " + std::to_string(p % 2);
    expect_same(planned.passes[p], ordinary.passes[p], where);
    ASSERT_EQ(planned.draws[p].size(), ordinary.draws[p].size()) << where;
    for (size_t k = 0; k < planned.draws[p].size(); ++k)
      expect_same(planned.draws[p][k], ordinary.draws[p][k],
                  where + ", drawn cell " + std::to_string(k));
  }
}

// A block of formulas of every kind over a few numbers and a text.
void fill(World& w) {
  w.put_number(1, 1, "3");
  w.put_number(2, 1, "4.25");
  w.put_text(3, 1, "label");
  w.put_number(4, 1, "0");
  const char* formulas[] = {
      "A1+B1",
      "(A1+B1)/2",
      "A1-B1*2",
      "A1/D1",
      "C1+1",
      "A2*1.5+A1",
      "SUM(A1:D1)",
      "AVERAGE(A1:B1)",
      "MIN(A1:B2)",
      "A1>B1",
      "ROUND(B1,1)",
      "IF A1>2 THEN B1 ELSE 0",
      "A1^2",
      "A1 MOD 2",
      "SQR(B1)",
      "E1+E2",
      "Z99",
      "A1%B1",
      "NOT A1=3",
      "RANDOM*0",
      "A1+B1+A2+B2",
      "COUNT(A1:D1)",
      "LOOKUP(3,A1:B1)",
      "A3*A3",
      "E3+1",
      // Cells read in another order than written, a lone reference, one
      // operand functions, a sign.
      "A1+B1*A2",
      "B1",
      "ABS(A1-B1)",
      "-A1",
      "INT(B1)*(2-A2)",
      // Range functions: text and error corners and cells, empty cells,
      // a range read last and one read before another cell.
      "STDEV(A1:B2)",
      "MAX(A1:D2)",
      "MIN(B1:C1)",
      "SUM(A1:B2)+B1",
      "A1+SUM(E1:H1)",
      "SUM(A1:A9)",
      "AVERAGE(C1:D1)",
      "COUNT(A1:J3)",
  };
  int16_t col = 5, row = 1;
  for (const char* f : formulas) {
    w.put_formula(col, row, f);
    if (++col > 9) {
      col = 5;
      ++row;
    }
  }
  w.put_formula(1, 2, "A1*2");
  w.put_formula(2, 2, "A2+B1");
  w.put_formula(1, 3, "F5+1");  // a forward reference
  // A cell with its own decimals and a formatted empty cell.
  RETRIEVE(w.st, 2, 2);
  w.st.cell_decimals = 1;
  pack_format_words(w.st);
  UPDATE(w.st, 2, 2);
  w.st.cell_type = 0;
  w.st.cell_text.clear();
  w.st.cell_code.clear();
  w.st.cell_value = Decimal();
  w.st.cell_fmt_word1 = 0;
  w.st.cell_fmt_word2 = 3;
  UPDATE(w.st, 10, 1);
}

std::vector<Step> changes() {
  return {
      fill,
      [](World& w) { w.put_number(1, 1, "7"); },
      // A number whose text overflows (read in the compact form, it is
      // reported at every reading, Enter ending each report), then a cell
      // after it in a formula turning to text: every reading is reported
      // once, as in the ordinary way.
      [](World& w) {
        for (int i = 0; i < 400; ++i) w.keys.key(13);
        w.put(1, 4, 2, "9E99");
        w.put_number(4, 4, "5");
        w.put_formula(5, 4, "A4+D4");
        w.put_formula(6, 4, "SUM(A4:D4)");
        w.put_formula(7, 4, "PAYMENT(A4+1000,0.01,12)+D4");
      },
      [](World& w) { w.put_text(4, 4, "five"); },
      // The same text length and so the same blocks, another formula.
      [](World& w) { w.put_formula(5, 1, "A1*B1"); },
      [](World& w) { w.put_formula(5, 1, "A1-B1"); },
      [](World& w) { w.put_number(4, 1, "2"); },
      [](World& w) { w.put_text(1, 1, "seven"); },
      [](World& w) { w.put_number(1, 1, "-2.5"); },
      // Rows 1 and 2 and then columns E and F swapped in the index, as a
      // sort moves cells, and back again.
      [](World& w) {
        for (int16_t c = 1; c <= 10; ++c)
          std::swap(w.st.cell_index[c - 1], w.st.cell_index[w.st.index_cols + c - 1]);
      },
      [](World& w) {
        for (int16_t r = 1; r <= 5; ++r) {
          const size_t base = static_cast<size_t>(r - 1) * w.st.index_cols;
          std::swap(w.st.cell_index[base + 4], w.st.cell_index[base + 5]);
        }
      },
      [](World& w) {
        for (int16_t c = 1; c <= 10; ++c)
          std::swap(w.st.cell_index[c - 1], w.st.cell_index[w.st.index_cols + c - 1]);
        for (int16_t r = 1; r <= 5; ++r) {
          const size_t base = static_cast<size_t>(r - 1) * w.st.index_cols;
          std::swap(w.st.cell_index[base + 4], w.st.cell_index[base + 5]);
        }
      },
      [](World& w) {
        w.st.glob_decimals = 0;
        w.st.recalc_values = 1;
      },
      [](World& w) { w.st.calc_by_rows = 0; },
      [](World& w) { w.st.iterations = 3; },
      // Deleted cells, then a cleared worksheet refilled with other
      // formulas in the same blocks.
      [](World& w) {
        w.put(5, 2, 0, "");
        w.put(1, 2, 0, "");
      },
      [](World& w) {
        ZAP(w.st);
        w.put_number(1, 1, "3");
        w.put_number(2, 1, "5");
        w.put_formula(5, 1, "A1/B1");
        w.put_formula(6, 1, "E1*4");
      },
      [](World& w) {
        ZAP(w.st);
        w.put_number(1, 1, "3");
        w.put_number(2, 1, "5");
        w.put_formula(5, 1, "A1*B1");
        w.put_formula(6, 1, "E1+4");
      },
  };
}

TEST(RecalcPlanTest, FullFormPassesMatchTheOrdinaryWay) {
  compare_histories(changes());
}

TEST(RecalcPlanTest, CompactFormPassesMatchTheOrdinaryWay) {
  std::vector<Step> steps = changes();
  steps.insert(steps.begin(), [](World& w) { w.st.keep_values = 0; });
  compare_histories(steps);
}

// Formulas stored without their code in the full form: the first pass
// stores each with its code and runs out of pool, and the store compacts
// in the middle of the pass.
TEST(RecalcPlanTest, ACompactionDuringAPassMatchesTheOrdinaryWay) {
  compare_histories({
                        [](World& w) {
                          for (int16_t r = 1; r <= 100; ++r) {
                            w.put_number(1, r, "2");
                            for (int16_t c = 2; c <= 7; ++c) {
                              const std::string left = col_letters(c - 1) + std::to_string(r);
                              const std::string e = w.enc("(" + left + "+A1)/3");
                              w.put(c, r, 1, e, Decimal(), "");
                            }
                          }
                        },
                        [](World& w) { w.put_number(1, 1, "5"); },
                        [](World& w) { w.put_number(1, 50, "-1"); },
                    },
                    min_pool_paragraphs + 1);
}

}  // namespace
}  // namespace mox::testing_formula
