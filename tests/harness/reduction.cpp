// The written reduction of formula code, kept as the oracle the evaluator
// is checked against: find the first operator, compute it from the items
// right before it, put the result in the next number slot and replace the
// operands and the operator by that slot's item, until one item is left; a
// conditional rewrites the code to the branch it chooses. It shares the
// operators and functions (formula/functions.h) with the evaluator; what it
// checks is the order of reading, the errors, the slots, the marker code.
#include "harness/reduction.h"

#include <cstring>
#include <string>

#include "formula/formula.h"
#include "formula/functions.h"
#include "shared/state.h"
#include "shared/trap.h"
#include "store/cellstore.h"

namespace mox::testing {
namespace {

using formula_ops::formula_fault;
using formula_ops::FormulaFault;
using formula_ops::value_fault;
using formula_ops::ValueFault;

class Reduction {
 public:
  explicit Reduction(State& st) : st_(st) {}

  void fetch(int col, int row) {
    fetch_value(st_, static_cast<int16_t>(col), static_cast<int16_t>(row));
  }

  // Cell (col, row) as an operand: empty 0, number or formula its value;
  // text, the error marker and positions outside the worksheet are value
  // errors. Returns false (with `value_error` set) for those.
  bool cell(int col, int row, Decimal& out) {
    if (col < 1 || col > st_.max_cols || row < 1 || row > st_.max_rows) {
      st_.value_error = 1;
      return false;
    }
    fetch(col, row);
    if (st_.cell_type == 3 || st_.cell_value.is_error_marker()) {
      st_.value_error = 1;
      return false;
    }
    out = st_.cell_type == 0 ? Decimal() : st_.cell_value;
    return true;
  }

  // The value of the operand item at `it`; false on a value error.
  bool try_operand(const uint8_t* it, Decimal& out) {
    if (it[0] != item_mark) formula_fault();
    const int col = it[1];
    const int row = item_row(it);
    if (col != 0) return cell(col, row, out);
    if (row < 0) {  // a print directive has no value
      st_.value_error = 1;
      return false;
    }
    if (row == 0 || row >= next_slot_) formula_fault();
    out = st_.num_slots[row];
    return true;
  }

  Decimal operand(const uint8_t* it) {
    Decimal d;
    if (!try_operand(it, d)) value_fault();
    return d;
  }

  // The corners of a range operand: both must be cell references.
  struct Range {
    int c1, r1, c2, r2;
  };
  Range range(const uint8_t* first, const uint8_t* last) {
    if (first[1] == 0 || last[1] == 0) formula_fault();
    return Range{first[1], item_row(first), last[1], item_row(last)};
  }

  // Calls f(value) for every cell of the range holding a number, row by
  // row; text and empty cells are skipped, the error marker sets
  // `value_error` and the visit goes on. A range reaching outside the
  // worksheet is a value error.
  template <class F>
  void visit(const Range& g, F&& f) {
    if (g.c1 > g.c2 || g.r1 > g.r2) return;
    if (g.c1 < 1 || g.r1 < 1 || g.c2 > st_.max_cols || g.r2 > st_.max_rows) value_fault();
    for (int r = g.r1; r <= g.r2; ++r) {
      for (int c = g.c1; c <= g.c2; ++c) {
        fetch(c, r);
        if (st_.cell_type == 0 || st_.cell_type == 3) continue;
        if (st_.cell_value.is_error_marker()) {
          st_.value_error = 1;
          continue;
        }
        f(st_.cell_value);
      }
    }
  }

  Decimal range_function(uint8_t c, const uint8_t* first, const uint8_t* last) {
    const Range g = range(first, last);
    Decimal corner;
    const bool first_ok = try_operand(first, corner);
    const bool last_ok = try_operand(last, corner);
    const bool corners_ok = first_ok && last_ok;
    if (c == op::sum || c == op::stdev) {
      st_.value_error = 0;
    } else if (!corners_ok) {
      value_fault();
    }
    formula_ops::RangeTally tally(c);
    visit(g, [&](const Decimal& v) { tally.add(v); });
    if (st_.value_error) value_fault();
    if (tally.needs_second_visit()) {
      tally.start_second();
      visit(g, [&](const Decimal& v) { tally.add_second(v); });
      if (st_.value_error) value_fault();
    }
    return tally.result();
  }

  Decimal npv(const uint8_t* first, const uint8_t* last, const uint8_t* rate_item) {
    const Range g = range(first, last);
    Decimal corner;
    try_operand(first, corner);
    try_operand(last, corner);
    st_.value_error = 0;
    const Decimal rate = operand(rate_item);
    const Decimal base = Decimal::from_int(1) + rate;
    if (base.is_zero()) value_fault();
    int k = 0;
    Decimal total;
    visit(g, [&](const Decimal& v) {
      ++k;
      const Decimal f = dec_pow(base, Decimal::from_int(k));
      if (f.is_zero()) value_fault();
      total += v / f;
    });
    if (st_.value_error || k == 0) value_fault();
    return total;
  }

  // LOOKUP: the cell m columns right of (or m rows below) the last cell of
  // the range whose value does not exceed x. A text result cell ends the
  // evaluation with the code reduced to that cell's item.
  Decimal lookup(const uint8_t* offset, const uint8_t* first, const uint8_t* last,
                 const uint8_t* value) {
    const Decimal m = operand(offset);
    const Range g = range(first, last);
    operand(first);
    operand(last);
    const Decimal x = operand(value);
    const bool vertical = g.c1 == g.c2;
    const int len = vertical ? g.r2 - g.r1 + 1 : g.c2 - g.c1 + 1;
    if (len < 1) value_fault();
    const int shift = m.to_int16();
    int k = 0;
    for (; k < len; ++k) {
      Decimal v;
      if (!cell(vertical ? g.c1 : g.c1 + k, vertical ? g.r1 + k : g.r1, v)) value_fault();
      if (v > x) break;
    }
    if (k == 0) return Decimal();
    const int match = k - 1;
    const int col = vertical ? g.c1 + shift : g.c1 + match;
    const int row = vertical ? g.r1 + match : g.r1 + shift;
    if (col < 1 || col > st_.max_cols || row < 1 || row > st_.max_rows) value_fault();
    fetch(col, row);
    if (st_.cell_type == 3) {
      st_.value_error = 1;
      text_result_ = true;
      text_col_ = col;
      text_row_ = row;
      throw ValueFault{};
    }
    if (st_.cell_value.is_error_marker()) value_fault();
    return st_.cell_type == 0 ? Decimal() : st_.cell_value;
  }

  Decimal unary(uint8_t c, const Decimal& x) { return formula_ops::unary(c, x, st_.random); }
  Decimal binary(uint8_t c, const Decimal& a, const Decimal& b) {
    return formula_ops::binary(c, a, b);
  }
  Decimal financial(uint8_t c, const Decimal& a, const Decimal& b, const Decimal& n) {
    return formula_ops::financial(c, a, b, n);
  }

  // The number of operand items the operator code takes; 0 for a code that
  // is no operator.
  static int operands(uint8_t c) { return operand_counts.n[c]; }

  // IF at p (the condition item right before it): the code keeps the
  // branch the condition chooses and drops the other.
  void conditional(std::string& b, size_t p) {
    const Decimal cond = operand(reinterpret_cast<const uint8_t*>(b.data()) + p - 4);
    const auto find = [&](size_t from, uint8_t target) {
      return find_branch_end(reinterpret_cast<const uint8_t*>(b.data()), b.size(), from, target);
    };
    const size_t then_end = find(p + 1, op::then_end);
    if (then_end == std::string::npos) formula_fault(formula_msg::broken_conditional);
    const size_t else_end = find(then_end + 1, op::else_end);
    if (else_end == std::string::npos) formula_fault(formula_msg::broken_conditional);
    conditional_seen_ = true;
    if (!cond.is_zero()) {
      // prefix, THEN branch, rest after the 22
      b.erase(then_end, else_end + 1 - then_end);
      b.erase(p - 4, 5);
    } else {
      b.erase(else_end, 1);
      b.erase(p - 4, then_end + 1 - (p - 4));
    }
  }

  // The operator c applied to its k operand items at `it`.
  Decimal compute(uint8_t c, size_t k, const uint8_t* it) {
    if (k == 1) return unary(c, operand(it));
    if (c >= op::min && c <= op::stdev) return range_function(c, it, it + 4);
    if (k == 2) {
      const Decimal a = operand(it);
      return binary(c, a, operand(it + 4));
    }
    if (c == op::npv) return npv(it, it + 4, it + 8);
    if (c == op::lookup) return lookup(it, it + 4, it + 8, it + 12);
    const Decimal a = operand(it);
    const Decimal b = operand(it + 4);
    return financial(c, a, b, operand(it + 8));
  }

  // Puts r in the next slot and writes that slot's item at `at`.
  void keep_result(const Decimal& r, uint8_t* at) {
    if (next_slot_ > max_slots) formula_fault();
    st_.num_slots[next_slot_] = r;
    at[0] = item_mark;
    at[1] = 0;
    at[2] = static_cast<uint8_t>(next_slot_ & 0xFF);
    at[3] = static_cast<uint8_t>(next_slot_ >> 8);
    ++next_slot_;
  }

  // Runs the reduction on `b`; the result of the final item in `result`.
  void run(std::string& b, int next_slot, Decimal& result) {
    next_slot_ = next_slot;
    size_t pos = 0;
    for (;;) {
      if (b.size() == 4) break;
      size_t p = pos;
      while (p < b.size() && static_cast<uint8_t>(b[p]) == item_mark) p += 4;
      if (p >= b.size()) formula_fault();
      const uint8_t c = static_cast<uint8_t>(b[p]);
      if (c > 175) formula_fault();
      const size_t k = static_cast<size_t>(operands(c));
      if (k == 0 || p < 4 * k) formula_fault();
      if (c == op::if_) {
        conditional(b, p);
        pos = p - 4;
        continue;
      }
      const size_t at = p - 4 * k;
      const Decimal r = compute(c, k, reinterpret_cast<const uint8_t*>(b.data()) + at);
      keep_result(r, reinterpret_cast<uint8_t*>(b.data()) + at);
      b.erase(at + 4, 4 * k - 3);
      pos = at;
    }
    result = operand(reinterpret_cast<const uint8_t*>(b.data()));
  }

  bool conditional_seen_ = false;
  bool text_result_ = false;
  int text_col_ = 0;
  int text_row_ = 0;

 private:
  // Slots below this one hold constants or results of this formula.
  int next_slot_ = 1;
  State& st_;
};

void seed_random(State& st) {
  if (st.random_seeded) return;
  uint64_t seconds = 0;
  if (st.pc != nullptr && st.pc->clock != nullptr) {
    const pc::DateTime t = st.pc->clock->now();
    seconds = static_cast<uint64_t>(t.hour * 3600 + t.minute * 60 + t.second);
  }
  st.random.seed(seconds);
  st.random_seeded = true;
}

}  // namespace

void reduce_code(State& st, const std::string& code, Decimal& result) {
  seed_random(st);
  st.formula_error = 0;
  st.value_error = 0;
  result = Decimal();
  if (code.empty()) return;
  std::string b;
  Reduction red(st);
  try {
    size_t start = 0;
    int next_slot = 1;
    if (code.size() > 4 && static_cast<uint8_t>(code[0]) != item_mark) {
      const size_t n = static_cast<uint8_t>(code[0]);
      if (n > static_cast<size_t>(max_slots) || 1 + 8 * n > code.size()) formula_fault();
      for (size_t k = 0; k < n; ++k)
        st.num_slots[k + 1] =
            Decimal::from_image(reinterpret_cast<const uint8_t*>(code.data()) + 1 + 8 * k);
      start = 1 + 8 * n;
      next_slot = static_cast<int>(n) + 1;
    }
    Decimal value;
    b.assign(code, start, std::string::npos);
    red.run(b, next_slot, value);
    int16_t d = st.cell_decimals == -1 ? st.glob_decimals : st.cell_decimals;
    ROUND(value, d < 0 ? 0 : d);
    result = value;
  } catch (const ValueFault&) {
    st.value_error = 1;
    if (red.text_result_) {
      st.marker_code.assign(1, static_cast<char>(item_mark));
      st.marker_code.push_back(static_cast<char>(red.text_col_));
      st.marker_code.push_back(static_cast<char>(red.text_row_ & 0xFF));
      st.marker_code.push_back(static_cast<char>((red.text_row_ >> 8) & 0xFF));
    } else if (red.conditional_seen_) {
      st.marker_code = b;
    } else {
      st.marker_code = code;
    }
  } catch (const FormulaFault& f) {
    st.formula_error = 1;
    st.msg_no = f.msg;
    st.marker_code = code;
  } catch (const Trap&) {
    st.formula_error = 1;
    st.msg_no = formula_msg::syntax;
    st.marker_code = code;
  }
}

}  // namespace mox::testing
