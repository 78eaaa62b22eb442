// The whole pass recalculates unchanged formula cells from what the
// State's memo kept of them in the pass before. These tests run the same
// worksheet history twice, once so and once with the memo forgotten after
// every cell (so that every cell is read and recalculated the ordinary
// way), and compare what a pass leaves: the pool and the index byte for
// byte, the screen, the store's bookkeeping, the flags and the number
// slots after each pass, and at every cell drawn the evaluator's outcome.
// In the ordinary run each
// drawn cell's code is also evaluated on a copy of the worksheet by the
// written reduction and by the evaluator, whose outcomes must agree. The
// histories change cells between passes in the ways that could leave a
// kept cell stale: new values, new formula texts in the same blocks, index
// entries moved to other positions, a cleared and refilled worksheet, a
// change of decimals, and a compaction in the middle of a pass.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "formula/program.h"
#include "formula/recalc.h"
#include "formula_fixture.h"
#include "harness/reduction.h"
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

// What an evaluation leaves: the flags, the message and the marker code of
// an error, the number slots, and (`with_cell`) the cell read last.
Digest outcome(const State& st, bool with_cell) {
  Digest d;
  auto num = [&](const char* name, int v) { d.emplace_back(name, std::to_string(v)); };
  if (with_cell) {
    num("cell_type", st.cell_type);
    d.emplace_back("cell_value", hex(st.cell_value.image_string()));
  }
  num("formula_error", st.formula_error);
  num("value_error", st.value_error);
  if (st.formula_error != 0) num("msg_no", st.msg_no);
  if (st.formula_error != 0 || st.value_error != 0)
    d.emplace_back("marker_code", hex(st.marker_code));
  std::string slots;
  for (const Decimal& v : st.num_slots) slots += v.image_string();
  d.emplace_back("num_slots", hex(slots));
  return d;
}

// What a pass leaves: the outcome of the last cell it recalculated (its
// flags, marker code and number slots), the store and the screen.
Digest whole_state(const State& st, const pc::Platform& platform) {
  Digest d = outcome(st, false);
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

// The fields of the state that reading a cell, translating and evaluating
// change, kept so that a check in the middle of a pass leaves no trace.
struct Touched {
  explicit Touched(const State& st)
      : type(st.cell_type),
        slot(st.cell_slot),
        rec_len(st.rec_len),
        is_external(st.cell_is_external),
        word1(st.cell_fmt_word1),
        word2(st.cell_fmt_word2),
        justify(st.cell_justify),
        commas(st.cell_commas),
        bargraph(st.cell_bargraph),
        dollar(st.cell_dollar),
        parens(st.cell_parens),
        percent(st.cell_percent),
        hide(st.cell_hide),
        protect(st.cell_protected),
        zero_blank(st.cell_zero_blank),
        decimals(st.cell_decimals),
        formula_error(st.formula_error),
        value_error(st.value_error),
        msg_no(st.msg_no),
        is_constant(st.is_constant),
        err_code(st.err_code),
        value(st.cell_value),
        err_line(st.err_line),
        text(st.cell_text),
        code(st.cell_code),
        xref(st.cell_xref),
        work(st.formula_work),
        marker(st.marker_code),
        work_text(st.work_text),
        rec_buf(st.rec_buf),
        slots(st.num_slots),
        random(st.random),
        seeded(st.random_seeded) {}
  void restore(State& st) const {
    st.cell_type = type;
    st.cell_slot = slot;
    st.rec_len = rec_len;
    st.cell_is_external = is_external;
    st.cell_fmt_word1 = word1;
    st.cell_fmt_word2 = word2;
    st.cell_justify = justify;
    st.cell_commas = commas;
    st.cell_bargraph = bargraph;
    st.cell_dollar = dollar;
    st.cell_parens = parens;
    st.cell_percent = percent;
    st.cell_hide = hide;
    st.cell_protected = protect;
    st.cell_zero_blank = zero_blank;
    st.cell_decimals = decimals;
    st.formula_error = formula_error;
    st.value_error = value_error;
    st.msg_no = msg_no;
    st.is_constant = is_constant;
    st.err_code = err_code;
    st.cell_value = value;
    st.err_line = err_line;
    st.cell_text = text;
    st.cell_code = code;
    st.cell_xref = xref;
    st.formula_work = work;
    st.marker_code = marker;
    st.work_text = work_text;
    st.rec_buf = rec_buf;
    st.num_slots = slots;
    st.random = random;
    st.random_seeded = seeded;
  }
  int16_t type, slot, rec_len, is_external, word1, word2, justify, commas, bargraph, dollar, parens,
      percent, hide, protect, zero_blank, decimals, formula_error, value_error, msg_no, is_constant,
      err_code;
  Decimal value;
  Decimal4 err_line;
  std::string text, code, xref, work, marker, work_text, rec_buf;
  std::array<Decimal, 101> slots;
  DecimalRandom random;
  bool seeded;
};

// The outcome of evaluating the code of cell (col, row), by the evaluator
// or by the written reduction: the code kept with the cell, or its text
// translated when it has none or holds the error marker. Empty for a cell
// that is no formula or does not translate. The state is left as it was.
Digest evaluated(State& st, int16_t col, int16_t row, bool by_reduction) {
  const Touched kept(st);
  pc::Platform* platform = st.pc;
  st.pc = nullptr;  // an error report shows nothing and reads no key
  Digest d;
  RETRIEVE(st, col, row);
  std::string code = st.cell_value.is_error_marker() ? std::string() : st.cell_code;
  if (st.cell_type == 1 && code.empty()) PARSER(st, st.cell_text, code);
  if (st.cell_type == 1 && st.formula_error == 0 && st.value_error == 0 && !code.empty()) {
    st.formula_work = code;
    Decimal result;
    if (by_reduction) {
      testing::reduce_code(st, code, result);
    } else {
      EVALUATE(st, result);
    }
    d = outcome(st, true);
    d.emplace_back("result", hex(result.image_string()));
  }
  st.pc = platform;
  kept.restore(st);
  return d;
}

void expect_same(const Digest& a, const Digest& b, const std::string& where);

// Keeps the evaluator's outcome at every cell drawn (the cell a
// recalculation read last is not part of it: the memo reads no cell for a
// cell it knows). In the ordinary run it
// forgets the memo after each cell and checks the cell's code against the
// written reduction.
class RecordingDrawer : public CellDrawer {
 public:
  void draw_cell(State& st, int16_t col, int16_t row) override {
    Digest d = outcome(st, false);
    d.emplace_back("drawn", std::to_string(col) + "," + std::to_string(row));
    seen.push_back(std::move(d));
    if (!ordinary) return;
    formula_memo(st).forget();
    expect_same(evaluated(st, col, row, false), evaluated(st, col, row, true),
                "cell " + std::to_string(col) + "," + std::to_string(row) +
                    " by the evaluator and by the reduction");
  }
  ShownCells shown(const State&) const override { return shows; }
  std::vector<Digest> seen;
  bool ordinary = false;
  ShownCells shows;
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

  using FormulaTest::code_of;
  using FormulaTest::enc;
  using FormulaTest::keys;
  using FormulaTest::put;
  using FormulaTest::put_formula;
  using FormulaTest::put_number;
  using FormulaTest::put_text;
  using FormulaTest::st;
  using FormulaTest::value_at;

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

// Runs the history with and without the kept cells and compares every pass;
// with `planned_draws` false the run with the kept cells draws none, so
// that only what the passes leave is compared.
void compare_histories(const std::vector<Step>& steps, int32_t paragraphs = 32767 + 2048,
                       bool planned_draws = true) {
  World ordinary(paragraphs);
  World planned(paragraphs);
  ordinary.drawer.ordinary = true;
  if (!planned_draws) planned.drawer.shows = ShownCells::none();
  for (const Step& step : steps) {
    step(ordinary);
    ordinary.pass();
    ordinary.pass();
  }
  for (const Step& step : steps) {
    step(planned);
    planned.pass();
    planned.pass();
  }
  ASSERT_EQ(planned.passes.size(), ordinary.passes.size());
  for (size_t p = 0; p < planned.passes.size(); ++p) {
    const std::string where = "step " + std::to_string(p / 2) + ", pass " + std::to_string(p % 2);
    expect_same(planned.passes[p], ordinary.passes[p], where);
    if (!planned_draws) continue;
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
      // Formulas stored as a Load stores them, with the values in the file
      // (here stale ones) and their translations handed to recalculation.
      [](World& w) {
        for (int16_t r = 6; r <= 8; ++r) {
          for (int16_t c = 1; c <= 3; ++c) {
            const std::string f = c == 1 ? "A1+" + std::to_string(r) : "A6*B1+C1";
            const std::string code = w.code_of(f);
            w.put(c, r, 1, w.enc(f), Decimal::from_int(r), code);
            w.st.cell_decimals = -1;
            keep_compiled(w.st, c, r, code);
          }
        }
      },
      // The same text length and so the same blocks, another formula.
      [](World& w) { w.put_formula(5, 1, "A1*B1"); },
      [](World& w) { w.put_formula(5, 1, "A1-B1"); },
      [](World& w) { w.put_number(4, 1, "2"); },
      [](World& w) { w.put_text(1, 1, "seven"); },
      [](World& w) { w.put_number(1, 1, "-2.5"); },
      // Rows 1 and 2 and then columns E and F exchanged in the index, as
      // Arrange moves cells, and back again.
      [](World& w) {
        for (int16_t c = 1; c <= 10; ++c) exchange_entries(w.st, c - 1, w.st.index_cols + c - 1, 1);
      },
      [](World& w) {
        for (int16_t r = 1; r <= 5; ++r) {
          const size_t base = static_cast<size_t>(r - 1) * w.st.index_cols;
          exchange_entries(w.st, base + 4, base + 5, 1);
        }
      },
      [](World& w) {
        for (int16_t c = 1; c <= 10; ++c) exchange_entries(w.st, c - 1, w.st.index_cols + c - 1, 1);
        for (int16_t r = 1; r <= 5; ++r) {
          const size_t base = static_cast<size_t>(r - 1) * w.st.index_cols;
          exchange_entries(w.st, base + 4, base + 5, 1);
        }
      },
      // Row 8 moved to the empty row 12 without adjusting its references,
      // as Insert and Delete move index entries, and back again.
      [](World& w) {
        for (int16_t c = 1; c <= 3; ++c) move_entry(w.st, c, 8, c, 12);
      },
      [](World& w) {
        for (int16_t c = 1; c <= 3; ++c) move_entry(w.st, c, 12, c, 8);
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

TEST(RecalcHistoryTest, FullFormPassesMatchTheOrdinaryWay) {
  compare_histories(changes());
}

// Without a cell drawn, a pass may leave the marker code of an error that
// stays as it was until the pass ends; it must then be the one the
// ordinary way leaves.
TEST(RecalcHistoryTest, UndrawnPassesLeaveWhatTheOrdinaryWayLeaves) {
  std::vector<Step> steps = changes();
  // The last cell of the sweep in either order holds such an error.
  steps.insert(steps.begin() + 1, [](World& w) { w.put_formula(10, 20, "C1*2"); });
  compare_histories(steps, 32767 + 2048, false);
}

// A pass whose last cell is computed without leaving anything in the
// State on the way (an unchanged sum over known cells) must still end with
// the number slots and flags of that cell's run, after cells whose runs
// used more slots.
TEST(RecalcHistoryTest, UndrawnPassesEndingInAnUnchangedSumLeaveItsRun) {
  std::vector<Step> steps = changes();
  steps.insert(steps.begin() + 1, [](World& w) {
    w.put_formula(9, 20, "A1*2+B1*3-B1/4");
    w.put_formula(10, 20, "(A1+B1)/7");
  });
  compare_histories(steps, 32767 + 2048, false);
}

TEST(RecalcHistoryTest, CompactFormPassesMatchTheOrdinaryWay) {
  std::vector<Step> steps = changes();
  steps.insert(steps.begin(), [](World& w) { w.st.keep_values = 0; });
  compare_histories(steps);
}

// Formulas stored without their code in the full form: the first pass
// stores each with its code and runs out of pool, and the store compacts
// in the middle of the pass.
TEST(RecalcHistoryTest, ACompactionDuringAPassMatchesTheOrdinaryWay) {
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

// A pool too small for what the passes store: once A1 holds a text, the
// error each formula comes to hold needs a longer record, whose store
// cannot complete, in pass after pass over the same full pool, while other
// stores still can; then room is made and the errors are stored.
TEST(RecalcHistoryTest, StoresThatCannotCompleteMatchTheOrdinaryWay) {
  const std::vector<Step> steps = {
      [](World& w) {
        w.st.keep_values = 0;
        w.put_number(1, 1, "2");
        for (int16_t r = 1; r <= 30; ++r)
          for (int16_t c = 2; c <= 6; ++c)
            w.put_formula(c, r, "A1+" + col_letters(c - 1) + std::to_string(r) + "+1.5");
        for (int16_t r = 1; r <= 256 && w.st.store_failed == 0; ++r)
          for (int16_t c = 8; c <= 64 && w.st.store_failed == 0; ++c) w.put_text(c, r, "filler");
      },
      [](World& w) { w.put_text(1, 1, "x"); },
      [](World&) {},
      [](World& w) { w.put_number(2, 40, "1"); },
      [](World& w) {
        for (int16_t c = 8; c <= 20; ++c) w.put(c, 1, 0, "");
      },
      [](World&) {},
      [](World& w) { w.put_number(1, 1, "3"); },
  };
  compare_histories(steps, min_pool_paragraphs + 1);
  compare_histories(steps, min_pool_paragraphs + 1, false);
}

// A worksheet 255 columns wide. A program names its cells relative to its
// own, and offsets of more than half the width read the other way round
// (column A seen from column IU is one to the right, as the relative form
// wraps), which the pass must read as the ordinary way does; so must it
// read cells beyond the last row, and empty ones. The index changes width
// twice, and the kept programs with it.
TEST(RecalcHistoryTest, FarReferencesOnAWideWorksheetMatchTheOrdinaryWay) {
  const auto wide = [](World& w) {
    w.st.max_cols = 255;
    w.st.max_rows = 64;
    ZAP(w.st);
    w.put_number(1, 1, "3");
    w.put_number(2, 1, "4.5");
    w.put_number(254, 1, "-7");
    w.put_number(255, 1, "11");
    w.put_formula(131, 1, "A1+IU1");     // 130 to the left, 124 to the right
    w.put_formula(2, 2, "IU1*2");        // 253 to the right
    w.put_formula(255, 2, "(A1+B1)/4");  // 254 and 253 to the left
    w.put_formula(254, 2, "IU1-A2");     // an empty cell
    w.put_formula(3, 3, "A65+1");        // below the last row
    w.put_formula(4, 3, "C3+1");         // the error passed on
    w.put_formula(200, 3, "EA1/B2");
    // One relative program in the middle and at both edges.
    for (int16_t c = 2; c <= 255; c += (c == 6 ? 247 : 1)) {
      w.put_number(1, 5, "1");
      w.put_formula(c, 5, col_letters(c - 1) + "5+1");
    }
    w.put_formula(1, 6, "IU5+A5");
  };
  compare_histories({
      wide,
      [](World& w) { w.put_number(255, 1, "12.25"); },
      [](World& w) { w.put_number(1, 1, "-3"); },
      [](World& w) {
        w.st.max_cols = 64;
        w.st.max_rows = 256;
        ZAP(w.st);
        w.put_number(1, 1, "2");
        w.put_formula(2, 1, "A1+1");
        w.put_formula(3, 1, "B1/2");
      },
      wide,
  });
}

// Replicated formulas of each shape the pass computes straight, along rows
// and over a block read by rows and by columns, and then, in the middle of
// them, cells that need more: a changed operand, a value held unrounded (as
// a Load leaves a stale one), a text, an empty cell, a sum past the largest
// number, another formula, a cell with its own places.
TEST(RecalcHistoryTest, ReplicatedFormulasMatchTheOrdinaryWay) {
  // The formula at (c, r) from `shape`, with L its left neighbour, U the
  // cell above and T the cell of row 30 in its column.
  const auto formula = [](const std::string& shape, int16_t c, int16_t r) {
    std::string f;
    for (const char x : shape) {
      if (x == 'L')
        f += col_letters(c - 1) + std::to_string(r);
      else if (x == 'U')
        f += col_letters(c) + std::to_string(r - 1);
      else if (x == 'T')
        f += col_letters(c) + "30";
      else
        f += x;
    }
    return f;
  };
  const auto fill_replicated = [formula](World& w) {
    for (int16_t c = 1; c <= 20; ++c) {
      w.put_number(c, 30, (std::to_string(c) + ".125").c_str());
      w.put_number(c, 39, (std::to_string(c) + ".5").c_str());
    }
    const char* rows[] = {"L+U", "(L+U)/2", "L+U+1", "L-U+T", "L-0.125"};
    for (int16_t r = 31; r <= 35; ++r) {
      w.put_number(1, r, "1.75");
      for (int16_t c = 2; c <= 14; ++c) w.put_formula(c, r, formula(rows[r - 31], c, r));
    }
    for (int16_t r = 40; r <= 47; ++r) {
      w.put_number(1, r, "2.25");
      w.put_number(11, r, "-1.5");
      for (int16_t c = 2; c <= 10; ++c) w.put_formula(c, r, formula("(L+U)/2", c, r));
      for (int16_t c = 12; c <= 20; ++c) w.put_formula(c, r, formula("L+U", c, r));
    }
  };
  // A formula cell stored as a Load stores it, holding the exact sum of its
  // operands as they are now, before rounding.
  const auto unrounded = [](World& w, int16_t c, int16_t r, const std::string& f, Decimal sum) {
    const std::string code = w.code_of(f);
    w.put(c, r, 1, w.enc(f), sum, code);
    w.st.cell_decimals = -1;
    keep_compiled(w.st, c, r, code);
  };
  const std::vector<Step> steps = {
      fill_replicated,
      [](World& w) {
        w.put_number(6, 30, "100.5");
        w.put_number(5, 39, "-7.25");
      },
      [unrounded, formula](World& w) {
        unrounded(w, 7, 31, formula("L+U", 7, 31), w.value_at(6, 31) + w.value_at(7, 30));
        unrounded(w, 15, 43, formula("L+U", 15, 43), w.value_at(14, 43) + w.value_at(15, 42));
        unrounded(w, 6, 35, formula("L-0.125", 6, 35), w.value_at(5, 35) - num("0.125"));
      },
      [](World& w) { w.put_text(8, 30, "text"); },
      [](World& w) {
        w.put(9, 30, 0, "");
        w.put(16, 39, 0, "");
      },
      [](World& w) {
        w.put_number(10, 30, "9E62");
        w.put_number(11, 30, "9E62");
      },
      // Another program among the replicated ones, and one of the same
      // value that writes more number slots than any after it.
      [](World& w) {
        w.put_formula(5, 31, "D31*E30");
        w.put_formula(15, 47, "N47+O46+0*0*0*0*0");
      },
      [](World& w) {
        RETRIEVE(w.st, 4, 32);
        w.st.cell_decimals = 0;
        pack_format_words(w.st);
        UPDATE(w.st, 4, 32);
      },
      [](World& w) {
        w.st.calc_by_rows = 0;
        w.put_number(1, 42, "-3");
      },
      [unrounded, formula](World& w) {
        unrounded(w, 5, 45, formula("(L+U)/2", 5, 45),
                  (w.value_at(4, 45) + w.value_at(5, 44)) / Decimal::from_int(2));
        w.put_number(13, 39, "0.001");
      },
      [](World& w) { w.st.glob_decimals = 4; },
  };
  compare_histories(steps);
  // Undrawn, the cells go by in stretches.
  compare_histories(steps, 32767 + 2048, false);
}

}  // namespace
}  // namespace mox::testing_formula
