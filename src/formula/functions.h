// The operators and functions of the formula language, once.
//
// The evaluator computes every operator through these routines; they see
// only numbers (the reading of cells and ranges belongs to the evaluator).
// A value that cannot be had (division by zero, the logarithm of a number
// that is not positive ...) throws ValueFault; a structural fault (a code
// that is no operator) throws FormulaFault; the decimal arithmetic itself
// raises Trap on overflow and on its own domain errors, which the evaluator
// turns into a formula error.
#pragma once

#include <cstdint>

#include "formula/formula.h"
#include "shared/decimal.h"

namespace mox {

class DecimalRandom;

namespace formula_ops {

struct ValueFault {};
struct FormulaFault {
  int16_t msg = formula_msg::syntax;
};

[[noreturn]] inline void value_fault() {
  throw ValueFault{};
}
[[noreturn]] inline void formula_fault(int16_t msg = formula_msg::syntax) {
  throw FormulaFault{msg};
}

// The functions of one operand (ABS ... TAN, RANDOM, which draws from
// `random` and ignores x).
Decimal unary(uint8_t c, const Decimal& x, DecimalRandom& random);

// The operators of two operands other than the range functions and + - * /
// (which binary computes itself): ^ MOD, the comparisons, AND, OR, NOT,
// ROUND.
Decimal binary_other(uint8_t c, const Decimal& a, const Decimal& b);

// Every operator of two operands other than the range functions.
inline Decimal binary(uint8_t c, const Decimal& a, const Decimal& b) {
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
    default:
      return binary_other(c, a, b);
  }
}

// RATE, PRINCIPAL, TERM and PAYMENT of their three operands in the order
// written; each operand must be above 0. RATE's search is its own routine
// (rate.h).
Decimal financial(uint8_t c, const Decimal& a, const Decimal& b, const Decimal& n);

// What the functions over a range make of the numbers of the range: MIN
// and MAX the extremes, COUNT the count, SUM and AVERAGE the sum (only
// those add, so a large sum never fails MIN, MAX or COUNT), STDEV the sum
// and then, over a second visit, the squares of the deviations.
class RangeTally {
 public:
  explicit RangeTally(uint8_t c)
      : c_(c), adds_(c == op::sum || c == op::average || c == op::stdev) {}
  void add(const Decimal& v) {
    if (n_ == 0 || v < lo_) lo_ = v;
    if (n_ == 0 || v > hi_) hi_ = v;
    if (adds_) sum_ += v;
    ++n_;
  }
  // STDEV needs a second visit over the same numbers.
  bool needs_second_visit() const { return c_ == op::stdev && n_ > 0; }
  void add_second(const Decimal& v) {
    const Decimal d = v - mean_;
    squares_ += d * d;
  }
  void start_second() { mean_ = sum_ / Decimal::from_int(n_); }
  // The result; an empty range is a value error except for SUM and COUNT.
  Decimal result() const;

 private:
  uint8_t c_;
  bool adds_;
  int32_t n_ = 0;
  Decimal sum_, lo_, hi_, mean_, squares_;
};

}  // namespace formula_ops
}  // namespace mox
