// EVALUATE and FORMULA: formula code compiled into steps and run.
//
// The code is walked once into steps (program.h). Running them keeps the
// operand items on a stack as items: an operator reads its cells when it
// is computed, in the order the reduction of the code reads them, so which
// error comes first, the number slots and the cell left in the current-cell
// fields are the reduction's. A conditional runs one branch and skips the
// other; when a value error ends a run inside a conditional, the marker
// code is the code as the reduction would have rewritten it by then: the
// pending items followed by what is left of the code.
//
// Cells are read through the State's memo: a record's value is decoded
// once and used again while its position's change counter is unchanged.

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "formula/formula.h"
#include "formula/functions.h"
#include "formula/program.h"
#include "shared/state.h"
#include "shared/trap.h"
#include "store/cellstore.h"

namespace mox {
namespace {

using formula_ops::FormulaFault;
using formula_ops::ValueFault;

// Appends the steps of `code` to `out` and its constants to `consts`.
// Code that breaks off (a cut item, a byte that is no operator, too many
// constants) ends in a fault step where the reduction would fail.
void compile(const uint8_t* code, size_t size, std::vector<Step>& out, std::vector<Decimal>& consts,
             uint8_t& nconsts, std::vector<uint16_t>& step_at, std::vector<uint8_t>& claim) {
  const size_t first = out.size();
  nconsts = 0;
  size_t p = 0;
  if (size > 4 && code[0] != item_mark) {
    const size_t n = code[0];
    if (n > static_cast<size_t>(max_slots) || 1 + 8 * n > size) {
      out.push_back(Step{step::fault, 0, formula_msg::syntax, 0, 0, 0, 0});
      return;
    }
    for (size_t k = 0; k < n; ++k) consts.push_back(Decimal::from_image(code + 1 + 8 * k));
    nconsts = static_cast<uint8_t>(n);
    p = 1 + 8 * n;
  }
  // The step each code position starts, and the branch ends claimed by
  // the conditionals met so far (1 THEN end, 2 ELSE end).
  step_at.assign(size + 1, 0xFFFF);
  claim.assign(size + 1, 0);
  struct Pending {
    size_t step, then_end, else_end;
  };
  Pending conditionals_room[8];
  std::vector<Pending> more;
  size_t nconditionals = 0;
  const auto note_conditional = [&](const Pending& c) {
    if (nconditionals < 8) {
      conditionals_room[nconditionals] = c;
    } else {
      more.push_back(c);
    }
    ++nconditionals;
  };
  while (p < size) {
    step_at[p] = static_cast<uint16_t>(out.size() - first);
    const uint8_t c = code[p];
    const uint16_t at = static_cast<uint16_t>(p);
    if (c == item_mark) {
      if (p + 4 > size) {
        out.push_back(Step{step::fault, 0, formula_msg::syntax, at, 0, 0, 0});
        break;
      }
      out.push_back(Step{step::item, code[p + 1], item_row(code + p), at, 0, 0, 0});
      p += 4;
      continue;
    }
    if (claim[p] == 1) {
      out.push_back(Step{step::then_end, c, 0, at, 0, 0, 0});
      ++p;
      continue;
    }
    if (claim[p] == 2) {
      out.push_back(Step{step::else_end, c, 0, at, 0, 0, 0});
      ++p;
      continue;
    }
    const int k = c > 175 ? 0 : operand_counts.n[c];
    if (k == 0) {
      // Reached only when the run gets here: a skipped branch may hold it.
      out.push_back(Step{step::fault, c, formula_msg::syntax, at, 0, 0, 0});
      ++p;
      continue;
    }
    uint8_t kind = step::binary;
    if (c == op::if_) {
      const size_t t = find_branch_end(code, size, p + 1, op::then_end);
      const size_t e =
          t == std::string::npos ? t : find_branch_end(code, size, t + 1, op::else_end);
      if (e == std::string::npos) {
        out.push_back(
            Step{step::broken_conditional, c, formula_msg::broken_conditional, at, 0, 0, 0});
      } else {
        claim[t] = 1;
        claim[e] = 2;
        note_conditional({out.size() - first, t, e});
        out.push_back(Step{step::conditional, c, 0, at, 0, static_cast<uint16_t>(t),
                           static_cast<uint16_t>(e)});
      }
      ++p;
      continue;
    }
    if (k == 1) kind = step::unary;
    if (c >= op::min && c <= op::stdev) kind = step::range;
    if (c == op::npv) kind = step::npv;
    if (c == op::lookup) kind = step::lookup;
    if (c >= op::rate && c <= op::payment) kind = step::financial;
    out.push_back(Step{kind, c, static_cast<int16_t>(k), at, 0, 0, 0});
    ++p;
  }
  const size_t count = out.size() - first;
  step_at[size] = static_cast<uint16_t>(count);
  // A branch end the walk never reached (the code broke off before it)
  // sends the run past the last step.
  const auto after = [&](size_t pos) -> uint16_t {
    for (size_t q = pos + 1; q <= size; ++q)
      if (step_at[q] != 0xFFFF) return step_at[q];
    return static_cast<uint16_t>(count);
  };
  for (size_t i = 0; i < nconditionals; ++i) {
    const Pending& c = i < 8 ? conditionals_room[i] : more[i - 8];
    Step& s = out[first + c.step];
    s.to = after(c.then_end);
    if (step_at[c.then_end] != 0xFFFF) {
      Step& t = out[first + step_at[c.then_end]];
      t.to = after(c.else_end);
    }
  }
}

// Compiles the steps `steps` (of code with `nconsts` constants) into
// operators with their operands, when the code has no conditional, no
// fault and leaves one item; false otherwise.
bool compile_direct(const Step* steps, size_t nsteps, uint8_t nconsts, std::vector<Op>& ops,
                    Operand& last) {
  const size_t first = ops.size();
  Operand pending[64];
  size_t n = 0;
  int next_slot = nconsts + 1;
  for (size_t i = 0; i < nsteps; ++i) {
    const Step& s = steps[i];
    if (s.kind == step::item) {
      // A slot must hold its number by the time it is read: constants and
      // earlier results.
      if (n == 64 || (s.op == 0 && (s.row == 0 || s.row >= next_slot))) break;
      pending[n++] = Operand{s.op, s.row};
      continue;
    }
    if (s.kind > step::financial) break;
    const size_t k = operand_counts.n[s.op];
    if (n < k || next_slot > max_slots) break;
    Op o{s.kind, s.op, static_cast<uint8_t>(k), {}};
    for (size_t j = 0; j < k; ++j) o.arg[j] = pending[n - k + j];
    ops.push_back(o);
    n -= k;
    pending[n++] = Operand{0, static_cast<int16_t>(next_slot++)};
    if (i + 1 == nsteps && n == 1) {
      last = pending[0];
      return true;
    }
  }
  if (nsteps > 0 && n == 1 && steps[nsteps - 1].kind == step::item && ops.size() == first &&
      nsteps == 1) {
    last = pending[0];
    return true;
  }
  ops.resize(first);
  return false;
}

// The result rounded to `d` places (a negative d counts as 0).
void round_to(Decimal& value, int16_t d) {
  ROUND(value, d < 0 ? 0 : d);
}

}  // namespace

void seed_random_now(State& st) {
  uint64_t seconds = 0;
  if (st.pc != nullptr && st.pc->clock != nullptr) {
    const pc::DateTime t = st.pc->clock->now();
    seconds = static_cast<uint64_t>(t.hour * 3600 + t.minute * 60 + t.second);
  }
  st.random.seed(seconds);
  st.random_seeded = true;
}

namespace {

// Whether compiled code can take the simple run: operators + - * / only,
// over cells and the slots of constants and earlier results.
bool is_simple(const Op* ops, size_t n, const Operand& last) {
  const auto plain = [](const Operand& a) { return a.col != 0 || a.row > 0; };
  for (size_t i = 0; i < n; ++i) {
    const Op& o = ops[i];
    if (o.kind != step::binary ||
        (o.op != op::add && o.op != op::sub && o.op != op::mul && o.op != op::div) ||
        !plain(o.arg[0]) || !plain(o.arg[1]))
      return false;
  }
  return plain(last);
}

// The simple run's form of the operators `ops` (code is_simple takes), with
// the program's constants `consts`: one SimpleOp each into `out`.
void compile_simple(const Op* ops, size_t n, const Operand& last, const Decimal* consts,
                    uint8_t nconsts, int width, SimpleOp* out, SimpleForm& form) {
  form = SimpleForm{};
  form.width = width;
  const auto decode = [&form, width, nconsts](const Operand& a) {
    SimpleArg s{};
    if (a.col == 0) {
      s.slot = a.row;
      s.from = s.slot <= nconsts ? SimpleArg::constant : SimpleArg::result;
      s.at = s.slot <= nconsts ? s.slot - 1 : s.slot - nconsts - 1;
      return s;
    }
    s.dc = a.col - 1 < 128 ? a.col - 1 : a.col - 256;
    s.dr = a.row;
    s.delta = s.dr * width + s.dc;
    if (!form.cells) {
      form.cells = true;
      form.dc_lo = form.dc_hi = s.dc;
      form.dr_lo = form.dr_hi = s.dr;
    } else {
      form.dc_lo = std::min(form.dc_lo, s.dc);
      form.dc_hi = std::max(form.dc_hi, s.dc);
      form.dr_lo = std::min(form.dr_lo, s.dr);
      form.dr_hi = std::max(form.dr_hi, s.dr);
    }
    return s;
  };
  for (size_t i = 0; i < n; ++i) {
    SimpleOp& so = out[i];
    so = SimpleOp{};
    so.op = ops[i].op;
    so.a = decode(ops[i].arg[0]);
    so.b = decode(ops[i].arg[1]);
    if (so.op == op::div && so.b.slot > 0 && so.b.slot <= nconsts) {
      so.by_constant = true;
      so.divisor = Divisor(consts[so.b.slot - 1]);
    }
  }
  form.last = decode(last);
  form.lean = n <= kLeanMostOps;
  // The shapes the lean run computes straight.
  const auto cell = [](const SimpleArg& a) { return a.from == SimpleArg::cell; };
  const auto sum = [](const SimpleOp& o) { return o.op == op::add || o.op == op::sub; };
  const auto result_of = [](const SimpleArg& a, int i) {
    return a.from == SimpleArg::result && a.at == i;
  };
  if (n == 0 || n > 2 || !sum(out[0]) || !cell(out[0].a) ||
      !result_of(form.last, static_cast<int>(n) - 1))
    return;
  if (n == 1 && out[0].b.from == SimpleArg::constant) {
    form.shape = SimpleForm::cell_constant;
    return;
  }
  if (!cell(out[0].b)) return;
  if (n == 1) {
    form.shape = SimpleForm::two_cells;
    return;
  }
  const SimpleOp& second = out[1];
  if (!result_of(second.a, 0)) return;
  if (second.by_constant)
    form.shape = SimpleForm::two_cells_by_constant;
  else if (sum(second) && second.b.from == SimpleArg::constant)
    form.shape = SimpleForm::two_cells_constant;
  else if (sum(second) && cell(second.b))
    form.shape = SimpleForm::three_cells;
}

// One run of compiled code.
class Run {
 public:
  Run(State& st, FormulaMemo& memo, const ProgramView& p, int ocol, int orow)
      : st_(st), memo_(memo), p_(p), ocol_(ocol), orow_(orow) {}

  // An operand waiting on the stack: an item of the code, or a result
  // (a slot item of column 0).
  using Entry = Operand;

  // fetch_value (col, row), through the memo for cells inside the index.
  __attribute__((always_inline)) void fetch(int col, int row) {
    if (col <= st_.index_cols && row <= st_.index_rows && col >= 1 && row >= 1) {
      const size_t pos = static_cast<size_t>(row - 1) * static_cast<size_t>(st_.index_cols) +
                         static_cast<size_t>(col - 1);
      if (pos < st_.cell_index.size()) {
        const CellEntry entry = st_.cell_index[pos];
        const size_t slot = static_cast<size_t>(entry < 0 ? -static_cast<int64_t>(entry) : entry);
        if (slot == 0) {
          st_.cell_type = celltype::empty;
          st_.cell_value = Decimal();
          return;
        }
        if (pos < memo_.entries.size() && pos < st_.cell_changes.size()) {
          FormulaMemo::Entry& e = memo_.entries[pos];
          const uint32_t change = st_.cell_changes[pos];
          if (e.change == change && e.value_known() && change != 0) {
            st_.cell_type = e.type();
            st_.cell_value = FormulaMemo::value_of(e);
            return;
          }
          // A number read from its text that reports a fault is read again
          // next time, so that the fault is reported again too.
          const int16_t err = st_.err_code;
          st_.err_code = 0;
          fetch_value(st_, static_cast<int16_t>(col), static_cast<int16_t>(row));
          if (st_.err_code != 0) return;
          st_.err_code = err;
          if (change == 0) return;
          memo_.renew(e, change);
          FormulaMemo::set_value(e, st_.cell_type, st_.cell_value);
          return;
        }
      }
    }
    fetch_value(st_, static_cast<int16_t>(col), static_cast<int16_t>(row));
  }

  // Cell (col, row) as an operand: empty 0, number or formula its value;
  // text, the error marker and positions outside the worksheet are value
  // errors (false, with `value_error` set).
  bool cell(int col, int row, Decimal& out) {
    if (col < 1 || col > st_.max_cols || row < 1 || row > st_.max_rows) {
      st_.value_error = 1;
      return false;
    }
    fetch(col, row);
    if (st_.cell_type == celltype::text || st_.cell_value.is_error_marker()) {
      st_.value_error = 1;
      return false;
    }
    out = st_.cell_type == celltype::empty ? Decimal() : st_.cell_value;
    return true;
  }

  // The value of a waiting operand; false on a value error.
  bool try_operand(const Entry& e, Decimal& out) {
    if (e.col != 0) return cell(absolute_col(e.col, ocol_), absolute_row(e.row, orow_), out);
    if (e.row < 0) {  // a print directive has no value
      st_.value_error = 1;
      return false;
    }
    if (e.row == 0 || e.row >= next_slot_) throw FormulaFault{};
    out = st_.num_slots[static_cast<size_t>(e.row)];
    return true;
  }

  Decimal operand(const Entry& e) {
    Decimal d;
    if (!try_operand(e, d)) throw ValueFault{};
    return d;
  }

  struct Range {
    int c1, r1, c2, r2;
  };
  Range range(const Entry& first, const Entry& last) const {
    if (first.col == 0 || last.col == 0) throw FormulaFault{};
    return Range{absolute_col(first.col, ocol_), absolute_row(first.row, orow_),
                 absolute_col(last.col, ocol_), absolute_row(last.row, orow_)};
  }

  // Calls f(value) for every cell of the range holding a number, row by
  // row; text and empty cells are skipped, the error marker sets
  // `value_error` and the visit goes on. A range reaching outside the
  // worksheet is a value error.
  template <class F>
  void visit(const Range& g, F&& f) {
    if (g.c1 > g.c2 || g.r1 > g.r2) return;
    if (g.c1 < 1 || g.r1 < 1 || g.c2 > st_.max_cols || g.r2 > st_.max_rows) throw ValueFault{};
    for (int r = g.r1; r <= g.r2; ++r) {
      for (int c = g.c1; c <= g.c2; ++c) {
        fetch(c, r);
        if (st_.cell_type == celltype::empty || st_.cell_type == celltype::text) continue;
        if (st_.cell_value.is_error_marker()) {
          st_.value_error = 1;
          continue;
        }
        f(st_.cell_value);
      }
    }
  }

  Decimal range_function(uint8_t c, const Entry& first, const Entry& last) {
    const Range g = range(first, last);
    Decimal corner;
    // Both corners are read, whatever the first gives: each read leaves its
    // cell in the current-cell fields and may set `value_error`.
    const bool first_ok = try_operand(first, corner);
    const bool last_ok = try_operand(last, corner);
    const bool corners_ok = first_ok && last_ok;
    if (c == op::sum || c == op::stdev) {
      st_.value_error = 0;
    } else if (!corners_ok) {
      throw ValueFault{};
    }
    formula_ops::RangeTally tally(c);
    visit(g, [&](const Decimal& v) { tally.add(v); });
    if (st_.value_error) throw ValueFault{};
    if (tally.needs_second_visit()) {
      tally.start_second();
      visit(g, [&](const Decimal& v) { tally.add_second(v); });
      if (st_.value_error) throw ValueFault{};
    }
    return tally.result();
  }

  Decimal npv(const Entry& first, const Entry& last, const Entry& rate_item) {
    const Range g = range(first, last);
    Decimal corner;
    try_operand(first, corner);
    try_operand(last, corner);
    st_.value_error = 0;
    const Decimal rate = operand(rate_item);
    const Decimal base = Decimal::from_int(1) + rate;
    if (base.is_zero()) throw ValueFault{};
    int k = 0;
    Decimal total;
    visit(g, [&](const Decimal& v) {
      ++k;
      const Decimal f = dec_pow(base, Decimal::from_int(k));
      if (f.is_zero()) throw ValueFault{};
      total += v / f;
    });
    if (st_.value_error || k == 0) throw ValueFault{};
    return total;
  }

  // LOOKUP: the cell m columns right of (or m rows below) the last cell of
  // the range whose value does not exceed x. A text result cell ends the
  // evaluation with the marker code naming that cell.
  Decimal lookup(const Entry& offset, const Entry& first, const Entry& last, const Entry& value) {
    const Decimal m = operand(offset);
    const Range g = range(first, last);
    operand(first);
    operand(last);
    const Decimal x = operand(value);
    const bool vertical = g.c1 == g.c2;
    const int len = vertical ? g.r2 - g.r1 + 1 : g.c2 - g.c1 + 1;
    if (len < 1) throw ValueFault{};
    const int shift = m.to_int16();
    int k = 0;
    for (; k < len; ++k) {
      Decimal v;
      if (!cell(vertical ? g.c1 : g.c1 + k, vertical ? g.r1 + k : g.r1, v)) throw ValueFault{};
      if (v > x) break;
    }
    if (k == 0) return Decimal();
    const int match = k - 1;
    const int col = vertical ? g.c1 + shift : g.c1 + match;
    const int row = vertical ? g.r1 + match : g.r1 + shift;
    if (col < 1 || col > st_.max_cols || row < 1 || row > st_.max_rows) throw ValueFault{};
    fetch(col, row);
    if (st_.cell_type == celltype::text) {
      st_.value_error = 1;
      text_result_ = true;
      text_col_ = col;
      text_row_ = row;
      throw ValueFault{};
    }
    if (st_.cell_value.is_error_marker()) throw ValueFault{};
    return st_.cell_type == celltype::empty ? Decimal() : st_.cell_value;
  }

  // Puts r in the next slot; its item replaces the operands on the stack.
  void keep_result(const Decimal& r, size_t k) {
    if (next_slot_ > max_slots) throw FormulaFault{};
    st_.num_slots[static_cast<size_t>(next_slot_)] = r;
    n_ -= k;
    stack_[n_++] = Entry{0, static_cast<int16_t>(next_slot_)};
    ++next_slot_;
  }

  // Runs the steps; the final item's value in `result`.
  void run(Decimal& result) {
    next_slot_ = p_.nconsts + 1;
    for (size_t k = 0; k < p_.nconsts; ++k) st_.num_slots[k + 1] = p_.consts[k];
    const uint16_t count = p_.nsteps;
    for (pc_ = 0; pc_ < count;) {
      const Step& s = p_.steps[pc_];
      switch (s.kind) {
        case step::item:
          if (n_ == kStack) throw FormulaFault{};
          stack_[n_++] = Entry{s.op, s.row};
          ++pc_;
          continue;
        case step::binary: {
          if (n_ < 2) throw FormulaFault{};
          const Decimal a = operand(stack_[n_ - 2]);
          const Decimal b = operand(stack_[n_ - 1]);
          keep_result(formula_ops::binary(s.op, a, b), 2);
          ++pc_;
          continue;
        }
        case step::unary:
          if (n_ < 1) throw FormulaFault{};
          keep_result(formula_ops::unary(s.op, operand(stack_[n_ - 1]), st_.random), 1);
          ++pc_;
          continue;
        case step::range:
          if (n_ < 2) throw FormulaFault{};
          keep_result(range_function(s.op, stack_[n_ - 2], stack_[n_ - 1]), 2);
          ++pc_;
          continue;
        case step::npv:
          if (n_ < 3) throw FormulaFault{};
          keep_result(npv(stack_[n_ - 3], stack_[n_ - 2], stack_[n_ - 1]), 3);
          ++pc_;
          continue;
        case step::lookup:
          if (n_ < 4) throw FormulaFault{};
          keep_result(lookup(stack_[n_ - 4], stack_[n_ - 3], stack_[n_ - 2], stack_[n_ - 1]), 4);
          ++pc_;
          continue;
        case step::financial: {
          if (n_ < 3) throw FormulaFault{};
          const Decimal a = operand(stack_[n_ - 3]);
          const Decimal b = operand(stack_[n_ - 2]);
          const Decimal c = operand(stack_[n_ - 1]);
          keep_result(formula_ops::financial(s.op, a, b, c), 3);
          ++pc_;
          continue;
        }
        case step::conditional: {
          if (n_ < 1) throw FormulaFault{};
          const Decimal cond = operand(stack_[n_ - 1]);
          --n_;
          conditional_seen_ = true;
          if (!cond.is_zero()) {
            // The THEN branch runs; the ELSE branch with both ends is gone.
            open_.push_back(Open{s.then_at, static_cast<uint16_t>(s.else_at + 1)});
            ++pc_;
          } else {
            // The ELSE branch runs; only its end is gone.
            open_.push_back(Open{s.else_at, static_cast<uint16_t>(s.else_at + 1)});
            pc_ = s.to;
          }
          continue;
        }
        case step::then_end:
          if (!open_.empty()) open_.pop_back();
          pc_ = s.to;
          continue;
        case step::else_end:
          if (!open_.empty()) open_.pop_back();
          ++pc_;
          continue;
        case step::broken_conditional:
          if (n_ < 1) throw FormulaFault{};
          operand(stack_[n_ - 1]);
          throw FormulaFault{formula_msg::broken_conditional};
        default:
          throw FormulaFault{s.row};
      }
    }
    pc_ = count;
    if (n_ != 1) throw FormulaFault{};
    result = operand(stack_[0]);
  }

  // Runs the operators of code compiled directly; false at a value error
  // of an operand (the common error, an error marker read from a cell,
  // ends the run without an exception).
  bool run_direct(Decimal& result) {
    next_slot_ = p_.nconsts + 1;
    for (size_t k = 0; k < p_.nconsts; ++k) st_.num_slots[k + 1] = p_.consts[k];
    const Op* o = p_.ops;
    for (const Op* end = o + p_.nops; o != end; ++o) {
      Decimal r;
      switch (o->kind) {
        case step::binary: {
          Decimal a, b;
          if (!try_operand(o->arg[0], a) || !try_operand(o->arg[1], b)) return false;
          r = formula_ops::binary(o->op, a, b);
          break;
        }
        case step::unary: {
          Decimal a;
          if (!try_operand(o->arg[0], a)) return false;
          r = formula_ops::unary(o->op, a, st_.random);
          break;
        }
        case step::range:
          r = range_function(o->op, o->arg[0], o->arg[1]);
          break;
        case step::npv:
          r = npv(o->arg[0], o->arg[1], o->arg[2]);
          break;
        case step::lookup:
          r = lookup(o->arg[0], o->arg[1], o->arg[2], o->arg[3]);
          break;
        default: {
          Decimal a, b, c;
          if (!try_operand(o->arg[0], a) || !try_operand(o->arg[1], b) ||
              !try_operand(o->arg[2], c))
            return false;
          r = formula_ops::financial(o->op, a, b, c);
        }
      }
      st_.num_slots[static_cast<size_t>(next_slot_++)] = r;
    }
    return try_operand(p_.last, result);
  }

  // The code as the reduction holds it at the current step: the waiting
  // items, then the code from the step on without the stretches the
  // conditionals taken so far have cut out (`code` is the whole code made
  // absolute).
  void rewritten_code(const std::string& code, std::string& out) const {
    out.clear();
    for (size_t i = 0; i < n_; ++i) {
      const Entry& e = stack_[i];
      const int col = e.col != 0 ? absolute_col(e.col, ocol_) : 0;
      const int16_t row = e.col != 0 ? absolute_row(e.row, orow_) : e.row;
      out.push_back(static_cast<char>(item_mark));
      out.push_back(static_cast<char>(col));
      out.push_back(static_cast<char>(row & 0xFF));
      out.push_back(static_cast<char>((row >> 8) & 0xFF));
    }
    const size_t from = pc_ < p_.nsteps ? p_.steps[pc_].at : p_.code_len;
    for (size_t j = from; j < p_.code_len && j < code.size(); ++j) {
      bool cut = false;
      for (const Open& o : open_)
        if (j >= o.begin && j < o.end) cut = true;
      if (!cut) out.push_back(code[j]);
    }
  }

  bool conditional_seen_ = false;
  bool text_result_ = false;
  int text_col_ = 0;
  int text_row_ = 0;

 private:
  // A stretch of the code a taken conditional has cut out, [begin, end).
  struct Open {
    uint16_t begin, end;
  };
  static constexpr size_t kStack = 1024;
  State& st_;
  FormulaMemo& memo_;
  const ProgramView& p_;
  int ocol_, orow_;
  Entry stack_[kStack];
  size_t n_ = 0;
  int next_slot_ = 1;
  uint16_t pc_ = 0;
  std::vector<Open> open_;
};

}  // namespace

// ---- Relative code ----

// The items are found as compile finds them, and relocation changes no
// byte that decides where they lie.
void relocate(const uint8_t* code, size_t size, bool header, int ocol, int orow, bool to_relative,
              std::string& out) {
  out.assign(reinterpret_cast<const char*>(code), size);
  size_t p = 0;
  if (header && size > 4 && code[0] != item_mark) {
    const size_t n = code[0];
    if (n > static_cast<size_t>(max_slots) || 1 + 8 * n > size) return;
    p = 1 + 8 * n;
  }
  while (p < size) {
    if (code[p] != item_mark) {
      ++p;
      continue;
    }
    if (p + 4 > size) return;
    const uint8_t col = code[p + 1];
    if (col != 0) {
      const int16_t row = item_row(code + p);
      const int c = to_relative ? relative_col(col, ocol) : absolute_col(col, ocol);
      const int16_t r = to_relative ? relative_row(row, orow) : absolute_row(row, orow);
      out[p + 1] = static_cast<char>(c);
      out[p + 2] = static_cast<char>(r & 0xFF);
      out[p + 3] = static_cast<char>((r >> 8) & 0xFF);
    }
    p += 4;
  }
}

// ---- The memo ----

void FormulaMemo::set_value(Entry& e, int16_t type, const Decimal& d) {
  std::memcpy(&e.value, static_cast<const void*>(&d), sizeof d);
  const bool plain =
      type != celltype::text && !d.is_error_marker() && (type != celltype::empty || d.is_zero());
  e.info = (e.info & ~(uint32_t{3} | kPlainNumber)) | (static_cast<uint32_t>(type) & 3) |
           kValueKnown | (plain ? kPlainNumber : 0);
  mark_rounded(e);
}

void FormulaMemo::mark_rounded(Entry& e) {
  e.info &= ~kRounded;
  if (!e.has_plan() || !e.plain_number()) return;
  const Decimal value = value_of(e);
  Decimal rounded = value;
  ROUND(rounded, e.decimals());
  if (rounded == value) e.info |= kRounded;
}

void FormulaMemo::write_marker_now(State& st) {
  absolute_code(view(deferred_.program), deferred_.col, deferred_.row, st.marker_code);
  deferred_.program = 0;
}

void FormulaMemo::note_failed_store(size_t pos, uint32_t counter, uint32_t program,
                                    uint64_t generation, int16_t keep_values) {
  if (generation != failed_generation_ || keep_values != failed_keep_values_) {
    failed_stores_.clear();
    failed_generation_ = generation;
    failed_keep_values_ = keep_values;
  }
  if (failed_stores_.size() < kMostFailedStores || failed_stores_.count(pos) != 0)
    failed_stores_[pos] = FailedStore{counter, program};
}

void FormulaMemo::forget() {
  deferred_.program = 0;
  failed_stores_.clear();
  failed_keep_values_ = -1;
  decltype(entries)(entries.size()).swap(entries);
  translations.clear();
  programs_.clear();
  free_programs_.clear();
  by_code_.clear();
  last_program_ = 0;
  ops_.clear();
  simple_ops_.clear();
  steps_.clear();
  consts_.clear();
  code_.clear();
  garbage_ = 0;
}

void FormulaMemo::check(const State& st) {
  if (!checked_ || glob_ != st.glob_decimals || epoch_ != st.change_epoch) {
    forget();
    glob_ = st.glob_decimals;
    epoch_ = st.change_epoch;
    checked_ = true;
  }
  if (width_ != st.index_cols) {
    // The index has a new width: the cells' deltas are made for it.
    width_ = st.index_cols;
    const auto redo = [this](SimpleArg& a) {
      if (a.slot == 0) a.delta = a.dr * width_ + a.dc;
    };
    for (SimpleOp& o : simple_ops_) {
      redo(o.a);
      redo(o.b);
    }
    for (Program& p : programs_) {
      redo(p.form.last);
      p.form.width = width_;
    }
  }
  const size_t cells = st.cell_index.size();
  if (entries.size() < cells) entries.resize(cells);
  if (garbage_ >= 4096 &&
      garbage_ * 2 >= steps_.size() + ops_.size() + consts_.size() + code_.size())
    rebuild();
}

void FormulaMemo::renew(Entry& e, uint32_t change) {
  if (e.change == change) return;
  drop_plan(e);
  e.change = change;
  e.info = 0;
  e.value = 0;
}

void FormulaMemo::drop_plan(Entry& e) {
  if (!e.has_plan()) return;
  release(e.program());
  e.info &= uint32_t{3} | kValueKnown | kPlainNumber;
}

bool FormulaMemo::plan(Entry& e, const uint8_t* code, size_t size, int16_t col, int16_t row,
                       int16_t decimals, bool error_is_code) {
  relocate(code, size, true, col, row, true, relative_);
  const uint32_t program = add(relative_);
  drop_plan(e);
  if (program == 0) return false;
  const uint32_t d = static_cast<uint32_t>(decimals < 0 ? 0 : decimals > 14 ? 15 : decimals);
  e.info = (e.info & (7 | kPlainNumber)) | kPlan | (error_is_code ? kErrorIsCode : 0) | (d << 5) |
           (program << kProgramShift);
  mark_rounded(e);
  return true;
}

// The program of `relative` (code relative to its origin), compiled into
// the arena unless a program of the same code is there already; 0 when
// there is no room for more programs.
uint32_t FormulaMemo::add(const std::string& relative) {
  uint32_t id = 0;
  if (last_program_ != 0) {
    const Program& q = programs_[last_program_ - 1];
    if (q.users > 0 && q.code_len == relative.size() &&
        std::memcmp(code_.data() + q.code_at, relative.data(), relative.size()) == 0)
      id = last_program_;
  }
  if (id == 0) {
    const auto found = by_code_.find(relative);
    if (found != by_code_.end()) id = found->second;
  }
  if (id == 0) {
    if (free_programs_.empty() && programs_.size() >= kMostPrograms) return 0;
    const auto* code = reinterpret_cast<const uint8_t*>(relative.data());
    const size_t size = relative.size();
    Program r{};
    r.steps_at = static_cast<uint32_t>(steps_.size());
    r.consts_at = static_cast<uint32_t>(consts_.size());
    r.code_at = static_cast<uint32_t>(code_.size());
    r.ops_at = static_cast<uint32_t>(ops_.size());
    compile(code, size, steps_, consts_, r.nconsts, step_at, claim);
    r.nsteps = static_cast<uint16_t>(steps_.size() - r.steps_at);
    r.direct = compile_direct(steps_.data() + r.steps_at, r.nsteps, r.nconsts, ops_, r.last);
    r.nops = static_cast<uint16_t>(ops_.size() - r.ops_at);
    r.simple = r.direct && is_simple(ops_.data() + r.ops_at, r.nops, r.last);
    simple_ops_.resize(ops_.size());
    if (r.simple)
      compile_simple(ops_.data() + r.ops_at, r.nops, r.last, consts_.data() + r.consts_at,
                     r.nconsts, width_, simple_ops_.data() + r.ops_at, r.form);
    if (r.direct) {
      // Code compiled directly runs from its operators alone.
      steps_.resize(r.steps_at);
      r.nsteps = 0;
    }
    r.code_len = static_cast<uint16_t>(size);
    code_.insert(code_.end(), code, code + size);
    if (!free_programs_.empty()) {
      id = free_programs_.back();
      free_programs_.pop_back();
      programs_[id - 1] = r;
    } else {
      programs_.push_back(r);
      id = static_cast<uint32_t>(programs_.size());
    }
    by_code_.emplace(relative, id);
  }
  ++programs_[id - 1].users;
  last_program_ = id;
  return id;
}

void FormulaMemo::release(uint32_t program) {
  if (program == 0 || program > programs_.size()) return;
  Program& r = programs_[program - 1];
  if (r.users == 0 || --r.users > 0) return;
  by_code_.erase(std::string(reinterpret_cast<const char*>(code_.data() + r.code_at), r.code_len));
  free_programs_.push_back(program);
  if (last_program_ == program) last_program_ = 0;
  // The arena is rebuilt by check, never here: a run may be going on.
  garbage_ += r.nsteps + r.nops + r.nconsts + r.code_len;
}

// Moves the programs still in use together, so that the arena holds no
// room of programs no entry uses.
void FormulaMemo::rebuild() {
  std::vector<Step> steps;
  std::vector<Op> ops;
  std::vector<SimpleOp> simple_ops;
  std::vector<Decimal> consts;
  std::vector<uint8_t> code;
  for (Program& p : programs_) {
    if (p.users == 0) {
      p = Program{};
      continue;
    }
    const uint32_t o_at = static_cast<uint32_t>(ops.size());
    ops.insert(ops.end(), ops_.begin() + p.ops_at, ops_.begin() + p.ops_at + p.nops);
    simple_ops.insert(simple_ops.end(), simple_ops_.begin() + p.ops_at,
                      simple_ops_.begin() + p.ops_at + p.nops);
    p.ops_at = o_at;
    const uint32_t st_at = static_cast<uint32_t>(steps.size());
    const uint32_t c_at = static_cast<uint32_t>(consts.size());
    const uint32_t b_at = static_cast<uint32_t>(code.size());
    steps.insert(steps.end(), steps_.begin() + p.steps_at, steps_.begin() + p.steps_at + p.nsteps);
    consts.insert(consts.end(), consts_.begin() + p.consts_at,
                  consts_.begin() + p.consts_at + p.nconsts);
    code.insert(code.end(), code_.begin() + p.code_at, code_.begin() + p.code_at + p.code_len);
    p.steps_at = st_at;
    p.consts_at = c_at;
    p.code_at = b_at;
  }
  steps_.swap(steps);
  ops_.swap(ops);
  simple_ops_.swap(simple_ops);
  consts_.swap(consts);
  code_.swap(code);
  garbage_ = 0;
}

ProgramView FormulaMemo::scratch(const uint8_t* code, size_t size) {
  scratch_steps_.clear();
  scratch_consts_.clear();
  scratch_ops_.clear();
  scratch_code_.assign(code, code + size);
  ProgramView v;
  compile(code, size, scratch_steps_, scratch_consts_, v.nconsts, step_at, claim);
  v.direct =
      compile_direct(scratch_steps_.data(), scratch_steps_.size(), v.nconsts, scratch_ops_, v.last);
  v.ops = scratch_ops_.data();
  v.nops = static_cast<uint16_t>(scratch_ops_.size());
  v.simple = v.direct && is_simple(scratch_ops_.data(), v.nops, v.last);
  scratch_simple_ops_.resize(scratch_ops_.size());
  if (v.simple)
    compile_simple(scratch_ops_.data(), v.nops, v.last, scratch_consts_.data(), v.nconsts, width_,
                   scratch_simple_ops_.data(), v.form);
  v.simple_ops = scratch_simple_ops_.data();
  v.steps = scratch_steps_.data();
  v.consts = scratch_consts_.data();
  v.code = scratch_code_.data();
  v.nsteps = static_cast<uint16_t>(scratch_steps_.size());
  v.code_len = static_cast<uint16_t>(size);
  return v;
}

FormulaMemo& formula_memo(State& st) {
  if (!st.formula_cache) st.formula_cache = std::make_unique<FormulaMemo>();
  return static_cast<FormulaMemo&>(*st.formula_cache);
}

namespace {

// The run of the steps or operators, for code the simple run does not take
// (kept out of line: its stack of items is large).
[[gnu::noinline]] bool run_general(State& st, FormulaMemo& memo, const ProgramView& p, int16_t col,
                                   int16_t row, int16_t decimals, Decimal& result) {
  const auto whole_code = [&] { mark_whole_code(st, memo, p, col, row); };
  Run run(st, memo, p, col, row);
  try {
    Decimal value;
    if (p.direct) {
      if (!run.run_direct(value)) {
        whole_code();
        return false;
      }
    } else {
      run.run(value);
    }
    round_to(value, decimals);
    result = value;
    return st.value_error == 0;
  } catch (const ValueFault&) {
    st.value_error = 1;
    if (run.text_result_) {
      st.marker_code.assign(1, static_cast<char>(item_mark));
      st.marker_code.push_back(static_cast<char>(run.text_col_));
      st.marker_code.push_back(static_cast<char>(run.text_row_ & 0xFF));
      st.marker_code.push_back(static_cast<char>((run.text_row_ >> 8) & 0xFF));
    } else if (run.conditional_seen_) {
      std::string code;
      FormulaMemo::absolute_code(p, col, row, code);
      run.rewritten_code(code, st.marker_code);
    } else {
      whole_code();
    }
  } catch (const FormulaFault& f) {
    st.formula_error = 1;
    st.msg_no = f.msg;
    whole_code();
  } catch (const Trap&) {
    st.formula_error = 1;
    st.msg_no = formula_msg::syntax;
    whole_code();
  }
  return false;
}

}  // namespace

bool run_program(State& st, FormulaMemo& memo, const ProgramView& p, int16_t col, int16_t row,
                 int16_t decimals, Decimal& result) {
  result = Decimal();
  if (p.simple) {
    Decimal value;
    SimpleRun fast(st, memo);
    const Simple outcome = run_simple(st, memo, fast, p, col, row, decimals, value);
    if (outcome == Simple::value) result = value;
    if (outcome != Simple::other) return outcome == Simple::value;
  } else {
    begin_run(st, memo);
    if (p.code_len == 0) return true;
  }
  return run_general(st, memo, p, col, row, decimals, result);
}

void EVALUATE(State& st, Decimal& result) {
  FormulaMemo& memo = formula_memo(st);
  memo.check(st);
  const ProgramView p = memo.scratch(reinterpret_cast<const uint8_t*>(st.formula_work.data()),
                                     st.formula_work.size());
  run_program(st, memo, p, 1, 0, st.cell_decimals == -1 ? st.glob_decimals : st.cell_decimals,
              result);
}

namespace {

// The key under which the translation of the encoded text `text` at the
// cell (col, row) is kept: the text with each cell item written as its
// column and row offsets from the cell, as plain signed numbers. Two texts
// share a key exactly when one is the other with every cell moved by the
// same offsets (without wrapping round the worksheet), and as the parser
// only compares cells with each other, they then translate alike.
void translation_key(const std::string& text, int col, int row, std::string& key) {
  key.clear();
  const auto put = [&](int v, int bytes) {
    for (int k = 0; k < bytes; ++k) key.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
  };
  const auto* t = reinterpret_cast<const uint8_t*>(text.data());
  for (size_t p = 0; p < text.size();) {
    if (t[p] != item_mark) {
      key.push_back(static_cast<char>(t[p++]));
      continue;
    }
    key.push_back(static_cast<char>(item_mark));
    if (p + 4 > text.size()) {
      key.push_back(2);  // a cut item, kept as it is
      key.append(text, p + 1, std::string::npos);
      break;
    }
    if (t[p + 1] == 0) {
      key.push_back(0);
      key.append(text, p + 1, 3);
    } else {
      key.push_back(1);
      put(t[p + 1] - col, 2);
      put(item_row(t + p) - row, 4);
    }
    p += 4;
  }
}

}  // namespace

void translate_at(State& st, int16_t col, int16_t row, const std::string& text, std::string& code) {
  if (text.empty() || !code.empty() || col < 1 || col > 255) {
    PARSER(st, text, code);
    return;
  }
  FormulaMemo& memo = formula_memo(st);
  memo.check(st);
  std::string key;
  translation_key(text, col, row, key);
  key.push_back(static_cast<char>(st.keep_values));
  key.push_back(static_cast<char>(st.is_constant));
  const auto found = memo.translations.find(key);
  if (found != memo.translations.end()) {
    const FormulaMemo::Translation& t = found->second;
    st.formula_error = 0;
    st.value_error = 0;
    relocate(reinterpret_cast<const uint8_t*>(t.work.data()), t.work.size(), false, col, row, false,
             st.formula_work);
    relocate(reinterpret_cast<const uint8_t*>(t.code.data()), t.code.size(), true, col, row, false,
             code);
    st.is_constant = t.is_constant;
    return;
  }
  PARSER(st, text, code);
  if (st.formula_error != 0 || st.value_error != 0 || code.empty()) return;
  if (memo.translations.size() >= FormulaMemo::kMostTranslations) memo.translations.clear();
  FormulaMemo::Translation t;
  relocate(reinterpret_cast<const uint8_t*>(code.data()), code.size(), true, col, row, true,
           t.code);
  relocate(reinterpret_cast<const uint8_t*>(st.formula_work.data()), st.formula_work.size(), false,
           col, row, true, t.work);
  t.is_constant = st.is_constant;
  memo.translations.emplace(std::move(key), std::move(t));
}

void FORMULA(State& st, const std::string& text, std::string& code, Decimal& result) {
  const bool translate = code.empty();
  PARSER(st, text, code);
  if (translate && !code.empty()) st.formula_work = code;
  if (st.formula_error != 0 || st.value_error != 0) {
    st.marker_code.clear();
    return;
  }
  EVALUATE(st, result);
}

size_t find_branch_end(const uint8_t* code, size_t size, size_t from, uint8_t target) {
  int level = 0;
  for (size_t j = from; j < size;) {
    const uint8_t ch = code[j];
    if (ch == item_mark) {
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
}

}  // namespace mox
