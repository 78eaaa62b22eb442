// EVALUATE: reduction of formula code to one value, and FORMULA.
//
// The postfix string is reduced as the formula code defines it: find the
// first operator, compute it from the items right before it, put the result
// in the next number slot and replace operands and operator by that slot's
// item, until one item is left. Everything before the first operator is a
// run of items, so each search resumes where the last result was put. The
// reduction works in a scratch buffer that keeps its capacity between
// calls, and operands are read through `fetch_value`, so evaluating a
// formula allocates nothing.
//
// For recalculation the same reduction is also run in two shorter ways
// with the same outcome: evaluate_plain, which gives up (for the caller to
// run EVALUATE) where the reduction would rewrite the code or fail, and
// evaluate_prepared on code taken apart once into steps, which reads cells
// in place in the pool and keeps the numbers of the value images it last
// decoded.

#include <cstring>
#include <string>
#include <vector>

#include "formula/formula.h"
#include "formula/rate.h"
#include "shared/state.h"
#include "shared/trap.h"
#include "store/cellstore.h"

namespace mox {
namespace {

constexpr uint8_t kMark = 255;

// A structural fault of the code, or an arithmetic fault: formula error.
struct FormulaFault {
  int16_t msg = formula_msg::syntax;
};
// A value that cannot be had (text operand, division by zero ...).
struct ValueFault {};

[[noreturn]] void formula_fault(int16_t msg = formula_msg::syntax) {
  throw FormulaFault{msg};
}
[[noreturn]] void value_fault() {
  throw ValueFault{};
}

int16_t row_of(const uint8_t* it) {
  return static_cast<int16_t>(it[2] | (it[3] << 8));
}

Decimal one() {
  return Decimal::from_int(1);
}
Decimal truth(bool b) {
  return Decimal::from_int(b ? 1 : 0);
}

const Decimal& payment_extra() {
  static const Decimal d = Decimal::parse("0.004");
  return d;
}

// The value of a constant's 8-byte image. Formulas of a worksheet tend to
// share their constants, so decoded images are kept in a small table.
Decimal constant_value(const char* image) {
  struct Entry {
    uint64_t image = 0;
    bool used = false;
    Decimal value;
  };
  static Entry table[64];
  uint64_t key;
  std::memcpy(&key, image, 8);
  Entry& e = table[(key * 0x9E3779B97F4A7C15ULL) >> 58];
  if (!e.used || e.image != key) {
    e.value = Decimal::from_image(reinterpret_cast<const uint8_t*>(image));
    e.image = key;
    e.used = true;
  }
  return e.value;
}

// The number of operand items each operator code takes (0: no operator),
// as a table so the reduction looks it up without branching.
struct ArityTable {
  uint8_t n[256];
  constexpr ArityTable() : n() {
    for (int c = op::abs_; c <= op::random; ++c) n[c] = 1;
    n[op::if_] = 1;
    for (uint8_t c :
         {op::ne,  op::ge,  op::le,  op::and_,  op::mul,     op::add,  op::sub,  op::div,
          op::lt,  op::eq,  op::gt,  op::mod,   op::pow,     op::or_,  op::not_, op::round,
          op::min, op::max, op::sum, op::count, op::average, op::stdev})
      n[c] = 2;
    for (uint8_t c : {op::npv, op::rate, op::principal, op::term, op::payment}) n[c] = 3;
    n[op::lookup] = 4;
  }
};
constexpr ArityTable kArity;

// The scratch buffer of the reduction.
std::string& work_buffer() {
  static std::string buf;
  return buf;
}

// The shorter ways give up rather than read a cell in a way that could
// report an error (a compact number not read before), so that the ordinary
// way, run after them, reports it once.
struct GiveUp {};

class Reduction {
 public:
  explicit Reduction(State& st, bool quiet = false) : st_(st), quiet_(quiet) {}

  // fetch_value (col, row) of a cell inside the limits; in the quiet
  // reduction without reading anything that could report an error.
  void fetch(int col, int row) {
    if (!quiet_) {
      fetch_value(st_, static_cast<int16_t>(col), static_cast<int16_t>(row));
      return;
    }
    int16_t type;
    Decimal v;
    if (!peek_value(st_, col, row, type, v)) {
      if (col > st_.index_cols || row > st_.index_rows) throw GiveUp{};
      const size_t pos = static_cast<size_t>(row - 1) * static_cast<size_t>(st_.index_cols) +
                         static_cast<size_t>(col - 1);
      if (pos >= st_.cell_index.size() || !peek_number_at(st_, pos, v)) throw GiveUp{};
      type = 2;
    }
    st_.cell_type = type;
    st_.cell_value = v;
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
    if (it[0] != kMark) formula_fault();
    const int col = it[1];
    const int row = row_of(it);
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
    return Range{first[1], row_of(first), last[1], row_of(last)};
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
    const bool corners_ok = try_operand(first, corner) & try_operand(last, corner);
    if (c == op::sum || c == op::stdev) {
      st_.value_error = 0;
    } else if (!corners_ok) {
      value_fault();
    }
    int n = 0;
    Decimal sum, lo, hi;
    visit(g, [&](const Decimal& v) {
      if (n == 0 || v < lo) lo = v;
      if (n == 0 || v > hi) hi = v;
      sum += v;
      ++n;
    });
    if (st_.value_error) value_fault();
    switch (c) {
      case op::min:
        if (n == 0) value_fault();
        return lo;
      case op::max:
        if (n == 0) value_fault();
        return hi;
      case op::sum:
        return sum;
      case op::count:
        return Decimal::from_int(n);
      case op::average:
        if (n == 0) value_fault();
        return sum / Decimal::from_int(n);
      default: {  // STDEV: population deviation, a second pass
        if (n == 0) value_fault();
        const Decimal mean = sum / Decimal::from_int(n);
        Decimal squares;
        visit(g, [&](const Decimal& v) {
          const Decimal d = v - mean;
          squares += d * d;
        });
        if (st_.value_error) value_fault();
        return dec_sqrt(squares / Decimal::from_int(n));
      }
    }
  }

  Decimal npv(const uint8_t* first, const uint8_t* last, const uint8_t* rate_item) {
    const Range g = range(first, last);
    Decimal corner;
    try_operand(first, corner);
    try_operand(last, corner);
    st_.value_error = 0;
    const Decimal rate = operand(rate_item);
    const Decimal base = one() + rate;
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

  // (1 + r)^-n
  static Decimal discount(const Decimal& r, const Decimal& n) { return dec_pow(one() + r, -n); }

  Decimal financial(uint8_t c, const Decimal& a, const Decimal& b, const Decimal& n) {
    const Decimal zero;
    if (!(a > zero) || !(b > zero) || !(n > zero)) value_fault();
    switch (c) {
      case op::rate:  // RATE(principal, payment, periods)
        if (b * n < a) value_fault();
        return rate_by_halving(a, b, n);
      case op::principal:  // PRINCIPAL(payment, rate, periods)
        return a * (one() - discount(b, n)) / b;
      case op::term:  // TERM(principal, payment, rate)
        if (a * n > b) value_fault();
        return dec_ln(one() - a * n / b) / dec_ln(one() / (one() + n));
      default:  // PAYMENT(principal, rate, periods)
        return a * b / (one() - discount(b, n)) + payment_extra();
    }
  }

  Decimal unary(uint8_t c, const Decimal& x) {
    switch (c) {
      case op::abs_:
        return dec_abs(x);
      case op::atn:
        return dec_atn(x);
      case op::cos_:
        return dec_cos(x);
      case op::exp_:
        return dec_exp(x);
      case op::fix:
        return dec_fix(x);
      case op::int_:
        return dec_int(x);
      case op::log_:
        if (!(x > Decimal())) value_fault();
        return dec_ln(x);
      case op::sgn:
        return dec_sgn(x);
      case op::sin_:
        return dec_sin(x);
      case op::sqr:
        if (x.is_negative()) value_fault();
        return dec_sqrt(x);
      case op::tan_:
        return dec_tan(x);
      case op::random:
        return st_.random.next();
      default:
        formula_fault();
    }
  }

  Decimal binary(uint8_t c, const Decimal& a, const Decimal& b) {
    switch (c) {
      case op::add:
        return a + b;
      case op::sub:
        return a - b;
      case op::mul:
        return a * b;
      case op::div:
        if (b.is_zero()) value_fault();
        return a / b;
      case op::pow:
        return dec_pow(a, b);
      case op::mod: {
        const int ia = a.to_int16();
        const int ib = b.to_int16();
        if (ib == 0) raise_error(err::division_by_zero);
        return Decimal::from_int(ia % ib);
      }
      case op::eq:
        return truth(a == b);
      case op::ne:
        return truth(!(a == b));
      case op::lt:
        return truth(a < b);
      case op::gt:
        return truth(a > b);
      case op::le:
        return truth(a <= b);
      case op::ge:
        return truth(a >= b);
      case op::and_:
        return truth(!a.is_zero() && !b.is_zero());
      case op::or_:
        return truth(!a.is_zero() || !b.is_zero());
      case op::not_:
        return truth(b.is_zero());
      case op::round: {
        if (b.is_negative()) value_fault();
        Decimal x = a;
        if (b > Decimal::from_int(14)) return x;
        ROUND(x, dec_int(b).to_int16());
        return x;
      }
      default:
        formula_fault();
    }
  }

  // The number of operand items the operator code takes; 0 for a code that
  // is no operator.
  static int operands(uint8_t c) { return kArity.n[c]; }

  // IF at p (the condition item right before it): the code keeps the
  // branch the condition chooses and drops the other.
  void conditional(std::string& b, size_t p) {
    const Decimal cond = operand(reinterpret_cast<const uint8_t*>(b.data()) + p - 4);
    const auto find = [&](size_t from, uint8_t target) -> size_t {
      int level = 0;
      for (size_t j = from; j < b.size();) {
        const uint8_t ch = static_cast<uint8_t>(b[j]);
        if (ch == kMark) {
          j += 4;
          continue;
        }
        if (ch == op::if_) {
          ++level;
        } else if (ch == target) {
          if (level == 0) return j;
          --level;
        }
        ++j;
      }
      return std::string::npos;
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
    at[0] = kMark;
    at[1] = 0;
    at[2] = static_cast<uint8_t>(next_slot_ & 0xFF);
    at[3] = static_cast<uint8_t>(next_slot_ >> 8);
    ++next_slot_;
  }

  // Runs the reduction on `b`; the result of the final item in `result`.
  void run(std::string& b, Decimal& result) {
    size_t pos = 0;
    for (;;) {
      if (b.size() == 4) break;
      size_t p = pos;
      while (p < b.size() && static_cast<uint8_t>(b[p]) == kMark) p += 4;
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

  // The same reduction with the run of items before the first operator
  // held apart, so the code is read once and no bytes move. At the first
  // conditional (which rewrites the code) the reduction takes over, with
  // the code as it stands at that point: the items, then the rest.
  void run_direct(const std::string& code, size_t start, int next_slot, Decimal& result,
                  std::string& b) {
    next_slot_ = next_slot;
    constexpr size_t kRoom = 64;
    uint8_t items[4 * kRoom];
    size_t n = 0;
    const uint8_t* data = reinterpret_cast<const uint8_t*>(code.data());
    const size_t size = code.size();
    size_t p = start;
    while (p < size) {
      const uint8_t c = data[p];
      if (c == kMark) {
        if (n == kRoom) break;
        if (p + 4 > size) formula_fault();
        std::memcpy(items + 4 * n, data + p, 4);
        ++n;
        p += 4;
        continue;
      }
      if (c == op::if_) break;
      const size_t k = c > 175 ? 0 : static_cast<size_t>(operands(c));
      if (k == 0 || n < k) formula_fault();
      uint8_t* it = items + 4 * (n - k);
      keep_result(compute(c, k, it), it);
      n = n - k + 1;
      ++p;
    }
    if (p >= size) {
      if (n != 1) formula_fault();
      result = operand(items);
      return;
    }
    b.assign(reinterpret_cast<const char*>(items), 4 * n);
    b.append(code, p, std::string::npos);
    run(b, result);
  }

  // The reduction of code that needs no rewriting, as run_direct does it,
  // for evaluate_plain: false, with the reduction abandoned, at anything
  // run_direct would hand on to the rewriting reduction (a conditional, or
  // more items in a row than it holds) and at RANDOM; faults are thrown as
  // in run_direct.
  bool run_plain(const uint8_t* data, size_t start, size_t size, int next_slot, Decimal& result) {
    next_slot_ = next_slot;
    constexpr size_t kRoom = 64;
    uint8_t items[4 * kRoom];
    size_t n = 0;
    for (size_t p = start; p < size; ++p) {
      const uint8_t c = data[p];
      if (c == kMark) {
        if (n == kRoom || p + 4 > size) return false;
        std::memcpy(items + 4 * n, data + p, 4);
        ++n;
        p += 3;
        continue;
      }
      if (c == op::if_ || c == op::random) return false;
      const size_t k = c > 175 ? 0 : static_cast<size_t>(operands(c));
      if (k == 0 || n < k) return false;
      uint8_t* it = items + 4 * (n - k);
      keep_result(compute(c, k, it), it);
      n = n - k + 1;
    }
    if (n != 1) return false;
    result = operand(items);
    return true;
  }

  bool conditional_seen_ = false;
  bool text_result_ = false;
  int text_col_ = 0;
  int text_row_ = 0;

 private:
  // Slots below this one hold constants or results of this formula.
  int next_slot_ = 1;
  State& st_;
  bool quiet_ = false;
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

// The result rounded to the current cell's decimals (the global ones when
// the cell has none).
void round_to_cell(const State& st, Decimal& value) {
  int16_t d = st.cell_decimals == -1 ? st.glob_decimals : st.cell_decimals;
  if (d < 0) d = 0;
  ROUND(value, d);
}

// Runs `body`, a reduction that returns false where it gives up; a fault it
// raises is giving up too.
template <class F>
bool or_give_up(F&& body) {
  try {
    return body();
  } catch (const ValueFault&) {
    return false;
  } catch (const FormulaFault&) {
    return false;
  } catch (const Trap&) {
    return false;
  } catch (const GiveUp&) {
    return false;
  }
}

}  // namespace

// EVALUATE on `code`, which holds what `formula_work` holds.
static void evaluate_code(State& st, const std::string& code, Decimal& result) {
  seed_random(st);
  st.formula_error = 0;
  st.value_error = 0;
  result = Decimal();
  if (code.empty()) return;
  std::string& b = work_buffer();
  Reduction red(st);
  try {
    size_t start = 0;
    int next_slot = 1;
    if (code.size() > 4 && static_cast<uint8_t>(code[0]) != kMark) {
      const size_t n = static_cast<uint8_t>(code[0]);
      if (n > static_cast<size_t>(max_slots) || 1 + 8 * n > code.size()) formula_fault();
      for (size_t k = 0; k < n; ++k) st.num_slots[k + 1] = constant_value(code.data() + 1 + 8 * k);
      start = 1 + 8 * n;
      next_slot = static_cast<int>(n) + 1;
    }
    Decimal value;
    red.run_direct(code, start, next_slot, value, b);
    round_to_cell(st, value);
    result = value;
  } catch (const ValueFault&) {
    st.value_error = 1;
    if (red.text_result_) {
      st.marker_code.assign(1, static_cast<char>(kMark));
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

bool is_plain_code(const uint8_t* code, size_t size) {
  if (size == 0) return false;
  size_t p = 0;
  if (size > 4 && code[0] != kMark) p = 1 + 8 * static_cast<size_t>(code[0]);
  if (p > size) return false;
  while (p < size) {
    const uint8_t c = code[p];
    if (c == kMark) {
      p += 4;
      continue;
    }
    if (c == op::if_ || c == op::random || c > 175 || kArity.n[c] == 0) return false;
    ++p;
  }
  return p == size;
}

bool evaluate_plain(State& st, const uint8_t* code, size_t size, Decimal& result) {
  seed_random(st);
  st.formula_error = 0;
  st.value_error = 0;
  if (size == 0) return false;
  Reduction red(st, true);
  return or_give_up([&] {
    size_t start = 0;
    int next_slot = 1;
    if (size > 4 && code[0] != kMark) {
      const size_t n = code[0];
      if (n > static_cast<size_t>(max_slots) || 1 + 8 * n > size) return false;
      for (size_t k = 0; k < n; ++k)
        st.num_slots[k + 1] = constant_value(reinterpret_cast<const char*>(code) + 1 + 8 * k);
      start = 1 + 8 * n;
      next_slot = static_cast<int>(n) + 1;
    }
    Decimal value;
    if (!red.run_plain(code, start, size, next_slot, value) || st.value_error != 0) return false;
    round_to_cell(st, value);
    result = value;
    return true;
  });
}

// The numbers of the last images read at each index position, so that a
// cell read again and again (as every cell is by its neighbours in a
// sweep) is not decoded again while its image is unchanged. An entry is
// used only for exactly the image it was made from, so it is right for any
// worksheet and position; a zero entry stands for the zero image.
struct ImageMemo {
  uint64_t image = 0;
  Decimal value;
};

std::vector<ImageMemo> image_memo_table;

std::vector<ImageMemo>& image_memo() {
  return image_memo_table;
}

Decimal memo_value(ImageMemo& m, const uint8_t* image) {
  uint64_t w;
  std::memcpy(&w, image, 8);
  if (m.image == w) return m.value;
  m.value = Decimal::from_image(image);
  m.image = w;
  return m.value;
}

// How a prepared step is run.
constexpr uint8_t kStepSlot = 0, kStepCell = 1, kStepLastCell = 2, kStepAdd = 3, kStepSub = 4,
                  kStepMul = 5, kStepDiv = 6, kStepUnary = 7, kStepBinary = 8, kStepCorner = 9,
                  kStepRange = 10, kStepRangeLast = 11;

bool prepare_formula(const State& st, const uint8_t* code, size_t size, PreparedFormula& out) {
  out = PreparedFormula();
  if (size == 0 || st.cell_index.size() >= 0xFFFF) return false;
  out.max_cols = st.max_cols;
  out.max_rows = st.max_rows;
  out.index_cols = st.index_cols;
  out.index_rows = st.index_rows;
  out.index_size = static_cast<uint32_t>(st.cell_index.size());
  if (image_memo().size() < st.cell_index.size()) image_memo().resize(st.cell_index.size());
  size_t p = 0;
  int next_slot = 1;
  if (size > 4 && code[0] != kMark) {
    const int n = code[0];
    if (n > PreparedFormula::kMaxConstants || 1 + 8 * static_cast<size_t>(n) > size) return false;
    for (int k = 0; k < n; ++k)
      out.constant[k] = constant_value(reinterpret_cast<const char*>(code) + 1 + 8 * k);
    out.constants = static_cast<uint8_t>(n);
    p = 1 + 8 * static_cast<size_t>(n);
    next_slot = n + 1;
  }
  // The items waiting for their operator, as step numbers, so that the
  // order in which the reduction reads the cells is known.
  int pending[PreparedFormula::kMaxSteps];
  int n = 0;
  while (p < size) {
    if (out.steps == PreparedFormula::kMaxSteps) return false;
    PreparedFormula::Step& s = out.step[out.steps];
    const uint8_t c = code[p];
    if (c == kMark) {
      if (p + 4 > size) return false;
      s = {0, kStepCell, code[p + 1], row_of(code + p), 0xFFFF};
      if (s.col == 0) s.kind = kStepSlot;
      if (s.col >= 1 && s.row >= 1 && s.col <= st.max_cols && s.row <= st.max_rows &&
          s.col <= st.index_cols && s.row <= st.index_rows) {
        const size_t pos = static_cast<size_t>(s.row - 1) * static_cast<size_t>(st.index_cols) +
                           static_cast<size_t>(s.col - 1);
        if (pos < st.cell_index.size()) s.pos = static_cast<uint16_t>(pos);
      }
      // A slot must already hold its number when the item is met: constants
      // and earlier results.
      if (s.col == 0 && (s.row < 1 || s.row >= next_slot)) return false;
      pending[n++] = out.steps++;
      p += 4;
      continue;
    }
    const int k = c > 175 ? 0 : kArity.n[c];
    if (k == 0 || k > 2 || n < k || c == op::if_ || c == op::random) return false;
    if (c >= op::min && c <= op::stdev) {
      // A range function: its corners are the two items right before it,
      // read by the function itself; the range lies inside the limits.
      const int first = out.steps - 2;
      if (first < 0 || pending[n - 2] != first || pending[n - 1] != first + 1) return false;
      PreparedFormula::Step& a = out.step[first];
      PreparedFormula::Step& b = out.step[first + 1];
      if (a.kind != kStepCell || b.kind != kStepCell || a.pos == 0xFFFF || b.pos == 0xFFFF ||
          a.col > b.col || a.row > b.row)
        return false;
      a.kind = kStepCorner;
      b.kind = kStepCorner;
      s = {c, kStepRange, static_cast<uint8_t>(b.col - a.col + 1),
           static_cast<int16_t>(b.row - a.row + 1), a.pos};
      out.last_read = static_cast<int8_t>(out.steps);
      n -= 2;
      pending[n++] = -1;
      ++out.steps;
      ++next_slot;
      if (next_slot > max_slots + 1) return false;
      ++p;
      continue;
    }
    for (int i = n - k; i < n; ++i)
      if (pending[i] >= 0 && out.step[pending[i]].col != 0)
        out.last_read = static_cast<int8_t>(pending[i]);
    n -= k;
    uint8_t kind = k == 1 ? kStepUnary : kStepBinary;
    if (c == op::add) kind = kStepAdd;
    if (c == op::sub) kind = kStepSub;
    if (c == op::mul) kind = kStepMul;
    if (c == op::div) kind = kStepDiv;
    s = {c, kind, 0, 0, 0};
    pending[n++] = -1;  // the result, a slot
    ++out.steps;
    ++next_slot;
    if (next_slot > max_slots + 1) return false;
    ++p;
  }
  if (n != 1) return false;
  if (pending[0] >= 0 && out.step[pending[0]].col != 0)
    out.last_read = static_cast<int8_t>(pending[0]);
  if (out.last_read >= 0) {
    PreparedFormula::Step& last = out.step[out.last_read];
    last.kind = last.kind == kStepRange ? kStepRangeLast : kStepLastCell;
  }
  return true;
}

bool evaluate_prepared(State& st, const PreparedFormula& f, Decimal& result) {
  if (f.max_cols != st.max_cols || f.max_rows != st.max_rows || f.index_cols != st.index_cols ||
      f.index_rows != st.index_rows || f.index_size != st.cell_index.size() ||
      image_memo().size() < f.index_size)
    return false;
  ImageMemo* memo = image_memo().data();
  seed_random(st);
  st.formula_error = 0;
  st.value_error = 0;
  for (int k = 0; k < f.constants; ++k) st.num_slots[k + 1] = f.constant[k];
  int next_slot = f.constants + 1;
  // The operands waiting for their operator; left unset until pushed.
  union Operand {
    Operand() {}
    Decimal d;
  };
  Operand stack[PreparedFormula::kMaxSteps];
  int n = 0;
  int16_t last_type = st.cell_type;
  Decimal last_value = st.cell_value;
  return or_give_up([&] {
    for (int i = 0; i < f.steps; ++i) {
      const PreparedFormula::Step& s = f.step[i];
      Decimal r;
      switch (s.kind) {
        case kStepSlot:
          stack[n++].d = st.num_slots[s.row];
          continue;
        case kStepCell:
        case kStepLastCell: {
          int16_t type;
          Decimal v;
          const uint8_t* image;
          if (s.pos == 0xFFFF) return false;  // outside the limits: a value error
          if (peek_image_at(st, s.pos, type, image)) {
            if (image != nullptr) v = memo_value(memo[s.pos], image);
          } else {
            if (!peek_number_at(st, s.pos, v)) return false;
            type = 2;
          }
          if (type == 3 || v.is_error_marker()) return false;
          if (s.kind == kStepLastCell) {
            last_type = type;
            last_value = v;
          }
          stack[n++].d = v;
          continue;
        }
        case kStepCorner:
          ++n;  // read by the range function that follows
          continue;
        case kStepRange:
        case kStepRangeLast: {
          const PreparedFormula::Step& c1 = f.step[i - 2];
          const PreparedFormula::Step& c2 = f.step[i - 1];
          int16_t type = 0;
          Decimal v;
          // The cell at index position pos, (col, row): false for what
          // makes the reduction fail.
          const auto read = [&](size_t pos) {
            const uint8_t* image;
            if (peek_image_at(st, pos, type, image)) {
              v = image != nullptr ? memo_value(memo[pos], image) : Decimal();
              return true;
            }
            type = 2;
            return peek_number_at(st, pos, v);
          };
          // The corners are read first; MIN, MAX, COUNT and AVERAGE refuse
          // one that is no number.
          const bool corners_count = s.op != op::sum && s.op != op::stdev;
          if (!read(c1.pos) || (corners_count && (type == 3 || v.is_error_marker()))) return false;
          if (!read(c2.pos) || (corners_count && (type == 3 || v.is_error_marker()))) return false;
          int count = 0;
          Decimal sum, lo, hi;
          const auto visit = [&](auto&& use) {
            for (int dr = 0; dr < s.row; ++dr) {
              const size_t base = s.pos + static_cast<size_t>(dr) * f.index_cols;
              for (int dc = 0; dc < s.col; ++dc) {
                if (!read(base + dc)) return false;
                if (type == 0 || type == 3) continue;
                if (v.is_error_marker()) return false;
                use(v);
              }
            }
            return true;
          };
          if (!visit([&](const Decimal& x) {
                if (count == 0 || x < lo) lo = x;
                if (count == 0 || x > hi) hi = x;
                sum += x;
                ++count;
              }))
            return false;
          if (s.kind == kStepRangeLast) {
            last_type = type;
            last_value = v;
          }
          switch (s.op) {
            case op::min:
              if (count == 0) return false;
              r = lo;
              break;
            case op::max:
              if (count == 0) return false;
              r = hi;
              break;
            case op::sum:
              r = sum;
              break;
            case op::count:
              r = Decimal::from_int(count);
              break;
            case op::average:
              if (count == 0) return false;
              r = sum / Decimal::from_int(count);
              break;
            default: {  // STDEV: population deviation, a second pass
              if (count == 0) return false;
              const Decimal mean = sum / Decimal::from_int(count);
              Decimal squares;
              if (!visit([&](const Decimal& x) {
                    const Decimal d = x - mean;
                    squares += d * d;
                  }))
                return false;
              r = dec_sqrt(squares / Decimal::from_int(count));
            }
          }
          break;
        }
        case kStepAdd:
          r = stack[n - 2].d + stack[n - 1].d;
          break;
        case kStepSub:
          r = stack[n - 2].d - stack[n - 1].d;
          break;
        case kStepMul:
          r = stack[n - 2].d * stack[n - 1].d;
          break;
        case kStepDiv:
          if (stack[n - 1].d.is_zero()) return false;
          r = stack[n - 2].d / stack[n - 1].d;
          break;
        case kStepUnary:
          r = Reduction(st).unary(s.op, stack[n - 1].d);
          st.num_slots[next_slot++] = r;
          stack[n - 1].d = r;
          continue;
        default:
          r = Reduction(st).binary(s.op, stack[n - 2].d, stack[n - 1].d);
          break;
      }
      --n;
      st.num_slots[next_slot++] = r;
      stack[n - 1].d = r;
    }
    Decimal value = stack[0].d;
    round_to_cell(st, value);
    st.cell_type = last_type;
    st.cell_value = last_value;
    result = value;
    return true;
  });
}

void EVALUATE(State& st, Decimal& result) {
  evaluate_code(st, st.formula_work, result);
}

void FORMULA(State& st, const std::string& text, std::string& code, Decimal& result) {
  const bool translate = code.empty();
  PARSER(st, text, code);
  if (translate && !code.empty()) st.formula_work = code;
  if (st.formula_error != 0 || st.value_error != 0) {
    st.marker_code.clear();
    return;
  }
  // `formula_work` now holds the code (or nothing, for an empty text); the
  // code is read where it already was rather than from the fresh copy.
  evaluate_code(st, text.empty() ? st.formula_work : code, result);
}

}  // namespace mox
