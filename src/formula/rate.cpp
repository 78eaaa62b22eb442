#include "formula/rate.h"

#include <cmath>
#include <cstdint>

namespace mox {

namespace {

// A number's exact parts: value = coef x 10^exp, coef below 10^14.
struct Parts {
  bool negative = false;
  uint64_t coef = 0;
  int exp = 0;
};

Parts parts_of(const Decimal& d) {
  const auto img = d.image();
  Parts p;
  p.negative = (img[0] & 0x80) != 0;
  for (int i = 1; i < 8; ++i) p.coef = p.coef * 100 + (img[i] >> 4) * 10 + (img[i] & 0x0F);
  p.exp = (img[0] & 0x7F) - 64 - 14;
  return p;
}

long double to_wide(const Decimal& d) {
  const Parts p = parts_of(d);
  const long double v = static_cast<long double>(p.coef) * std::pow(10.0L, p.exp);
  return p.negative ? -v : v;
}

__extension__ typedef __int128 i128;
__extension__ typedef unsigned __int128 u128;

// payment * periods - principal, exact while the two terms line up in 128
// bits (the product's 28 digits shifted by at most 10 places, the
// principal's 14 by at most 24); otherwise they are so far apart in size
// that nothing cancels and the wide binary form is exact enough.
long double excess(const Decimal& principal, const Decimal& payment, const Decimal& periods) {
  const Parts a = parts_of(principal), b = parts_of(payment), n = parts_of(periods);
  const int product_exp = b.exp + n.exp;
  const int gap = product_exp - a.exp;
  if (gap < -24 || gap > 10) return to_wide(payment) * to_wide(periods) - to_wide(principal);
  i128 product = static_cast<i128>(b.coef) * static_cast<i128>(n.coef);
  i128 base = static_cast<i128>(a.coef);
  int exp = product_exp;
  for (int i = 0; i < gap; ++i) product *= 10;
  for (int i = 0; i < -gap; ++i) base *= 10;
  if (gap > 0) exp = a.exp;
  const i128 diff = product - base;
  const bool negative = diff < 0;
  const u128 mag = static_cast<u128>(negative ? -diff : diff);
  const long double hi = static_cast<long double>(static_cast<uint64_t>(mag >> 64)) * 0x1p64L;
  const long double v =
      (hi + static_cast<long double>(static_cast<uint64_t>(mag))) * std::pow(10.0L, exp);
  return negative ? -v : v;
}

// r - ln(1 + r), for r > 0, without cancellation for small r.
long double rate_less_log(long double r) {
  if (r >= 0.1L) return r - std::log1p(r);
  long double sum = 0, term = r;
  for (int k = 2; k < 60; ++k) {
    term *= -r;
    const long double t = -term / k;
    sum += t;
    if (std::fabs(t) < 1e-22L * sum) break;
  }
  return sum;
}

// e^-x - 1 + x, for x > 0, without cancellation for small x.
long double exp_less_line(long double x) {
  if (x >= 0.1L) return std::expm1(-x) + x;
  long double sum = 0, term = -x;
  for (int k = 2; k < 60; ++k) {
    term *= -x / k;
    sum += term;
    if (std::fabs(term) < 1e-22L * sum) break;
  }
  return sum;
}

// principal * r / (1 - (1 + r)^-n) = payment is, with D = 1 - (1 + r)^-n
// = n r - phi and phi = n (r - ln(1 + r)) + (e^-x - 1 + x), x = n ln(1 + r),
// the same as r (payment n - principal) - payment phi = 0. Both parts of phi
// are positive, so nothing cancels. Positive below the root (the payment
// at rate r is less than `payment`), negative above it.
long double side(long double r, long double payment, long double n, long double excess) {
  const long double x = n * std::log1p(r);
  const long double phi = n * rate_less_log(r) + exp_less_line(x);
  return r * excess - payment * phi;
}

constexpr int most_halvings = 500;

}  // namespace

Decimal rate_by_halving(const Decimal& principal, const Decimal& payment, const Decimal& periods) {
  const long double over = excess(principal, payment, periods);
  if (!(over > 0)) return Decimal();
  const long double b = to_wide(payment), n = to_wide(periods);
  const Decimal two = Decimal::from_int(2);
  Decimal low, high = payment / principal;
  long double side_low = 0, side_high = 0;
  bool high_known = false;
  for (int i = 0; i < most_halvings; ++i) {
    // Half the difference added to the lower end: the sum of the two ends
    // can need a 15th digit, and its rounding would skip the midpoint.
    const Decimal r = low + (high - low) / two;
    if (r == low || r == high) {
      // Adjacent ends: the nearer to the root, by the sizes of the two
      // sides (a straight line through them).
      if (low.is_zero() || !high_known) return high;
      if (side_low == 0) return low;
      return side_low < -side_high ? low : high;
    }
    const long double s = side(to_wide(r), b, n, over);
    if (s < 0) {
      high = r;
      side_high = s;
      high_known = true;
    } else {
      low = r;
      side_low = s;
    }
  }
  return low + (high - low) / two;
}

}  // namespace mox
