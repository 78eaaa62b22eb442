// The operators and functions of the formula language.

#include "formula/functions.h"

#include "formula/rate.h"
#include "shared/trap.h"

namespace mox::formula_ops {
namespace {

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

// (1 + r)^-n
Decimal discount(const Decimal& r, const Decimal& n) {
  // Here r is a fraction per period, not a percentage: r = 0.1 and n = 2 give 1 / 1.21, about
  // 0.826.
  return dec_pow(one() + r, -n);
}

}  // namespace

Decimal unary(uint8_t c, const Decimal& x, DecimalRandom& random) {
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
      // The operand x is ignored, though the operand table still gives this code one.
      return random.next();
    default:
      formula_fault();
  }
}

Decimal binary_other(uint8_t c, const Decimal& a, const Decimal& b) {
  switch (c) {
    case op::pow:
      return dec_pow(a, b);
    case op::mod: {
      const int ia = a.to_int16();
      const int ib = b.to_int16();
      // The test follows the conversion, so a fraction that converts to 0 is caught before `%`,
      // which is undefined for a zero divisor.
      if (ib == 0) raise_error(err::division_by_zero);
      // The remainder takes the sign of the dividend: -7 and 3 give -1.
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
      // Two operands arrive, as the table says, but only the second one counts.
      return truth(b.is_zero());
    case op::round: {
      if (b.is_negative()) value_fault();
      Decimal x = a;
      // Leaving here keeps the digit count passed to ROUND within 0 to 14; dec_int then drops a
      // fraction, so 2.7 means 2 digits.
      if (b > Decimal::from_int(14)) return x;
      ROUND(x, dec_int(b).to_int16());
      return x;
    }
    default:
      formula_fault();
  }
}

Decimal financial(uint8_t c, const Decimal& a, const Decimal& b, const Decimal& n) {
  const Decimal zero;
  if (!(a > zero) || !(b > zero) || !(n > zero)) value_fault();
  switch (c) {
    case op::rate:  // RATE(principal, payment, periods)
      // Payments that total less than the principal fit no positive rate: 10 payments of 90 cannot
      // repay 1000.
      if (b * n < a) value_fault();
      return rate_by_halving(a, b, n);
    case op::principal:  // PRINCIPAL(payment, rate, periods)
      return a * (one() - discount(b, n)) / b;
    case op::term:  // TERM(principal, payment, rate)
      // In this case n is the rate. A payment below the first period's interest never reduces the
      // debt: 1000 at 0.1 owes 100, so 90 fails.
      if (a * n > b) value_fault();
      // Solves the annuity formula for the periods: 173.55 repaid by 100 at 0.1 gives ln(0.82645)
      // / ln(1 / 1.1), about 2.
      return dec_ln(one() - a * n / b) / dec_ln(one() / (one() + n));
    default:  // PAYMENT(principal, rate, periods)
      return a * b / (one() - discount(b, n)) + payment_extra();
  }
}

Decimal RangeTally::result() const {
  switch (c_) {
    case op::min:
      // An empty range has no minimum and is a value error, whereas COUNT returns 0 for it.
      if (n_ == 0) value_fault();
      return lo_;
    case op::max:
      if (n_ == 0) value_fault();
      return hi_;
    case op::sum:
      return sum_;
    case op::count:
      return Decimal::from_int(n_);
    case op::average:
      if (n_ == 0) value_fault();
      return sum_ / Decimal::from_int(n_);
    default:  // STDEV: population deviation
      if (n_ == 0) value_fault();
      // The divisor is n_, not n_ - 1, and no mean is subtracted here, so squares_ must already
      // hold squared deviations.
      return dec_sqrt(squares_ / Decimal::from_int(n_));
  }
}

}  // namespace mox::formula_ops
