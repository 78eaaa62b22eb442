// Decimal arithmetic on a 14-digit coefficient and a power-of-ten exponent.
//
// The four operations work on the binary coefficients: sums and products are
// formed exactly (in 64 bits where they fit, in 128 bits otherwise) and then
// rounded once to 14 digits, half away from zero. The functions compute in
// the x86 80-bit long double (64-bit significand, about 19 digits) from an
// argument converted with at most one rounding, and the result is rounded
// once to 14 digits; exact cases (powers of ten, perfect squares, logarithm
// of 1 and the like) come out exact because the long double result lies far
// closer to them than half a unit of the 14th digit.
#include "shared/decimal.h"

#include <cmath>
#include <cstring>

#include "shared/trap.h"

namespace mox {

namespace {

constexpr uint64_t kP10[20] = {1ULL,
                               10ULL,
                               100ULL,
                               1000ULL,
                               10000ULL,
                               100000ULL,
                               1000000ULL,
                               10000000ULL,
                               100000000ULL,
                               1000000000ULL,
                               10000000000ULL,
                               100000000000ULL,
                               1000000000000ULL,
                               10000000000000ULL,
                               100000000000000ULL,
                               1000000000000000ULL,
                               10000000000000000ULL,
                               100000000000000000ULL,
                               1000000000000000000ULL,
                               10000000000000000000ULL};

constexpr uint64_t kCoefMin = 10000000000000ULL;   // 10^13
constexpr uint64_t kCoefEnd = 100000000000000ULL;  // 10^14
constexpr int kMinExp = -77;                       // exponent byte 1
constexpr int kMaxExp = 49;                        // exponent byte 127
constexpr int kExpBias = 78;                       // exponent byte = exp_ + 78

__extension__ typedef unsigned __int128 u128;

// Number of decimal digits of m > 0.
inline int digits64(uint64_t m) {
  const int bits = 64 - __builtin_clzll(m);
  const int t = (bits * 1233) >> 12;
  return t + (m >= kP10[t] ? 1 : 0);
}

// m / 10^r with a constant divisor in each branch, so the compiler turns the
// division into a multiplication.
inline uint64_t div_p10(uint64_t m, int r) {
  switch (r) {
    case 0:
      return m;
    case 1:
      return m / 10ULL;
    case 2:
      return m / 100ULL;
    case 3:
      return m / 1000ULL;
    case 4:
      return m / 10000ULL;
    case 5:
      return m / 100000ULL;
    case 6:
      return m / 1000000ULL;
    case 7:
      return m / 10000000ULL;
    case 8:
      return m / 100000000ULL;
    case 9:
      return m / 1000000000ULL;
    case 10:
      return m / 10000000000ULL;
    case 11:
      return m / 100000000000ULL;
    case 12:
      return m / 1000000000000ULL;
    case 13:
      return m / 10000000000000ULL;
    case 14:
      return m / 100000000000000ULL;
    case 15:
      return m / 1000000000000000ULL;
    case 16:
      return m / 10000000000000000ULL;
    case 17:
      return m / 100000000000000000ULL;
    case 18:
      return m / 1000000000000000000ULL;
    default:
      return m / 10000000000000000000ULL;
  }
}

// 128-by-64 division whose quotient fits 64 bits.
inline uint64_t div128(u128 n, uint64_t d, uint64_t* rem) {
#if defined(__x86_64__)
  uint64_t q;
  uint64_t r;
  const uint64_t hi = static_cast<uint64_t>(n >> 64);
  const uint64_t lo = static_cast<uint64_t>(n);
  __asm__("divq %4" : "=a"(q), "=d"(r) : "a"(lo), "d"(hi), "rm"(d));
  *rem = r;
  return q;
#else
  const uint64_t q = static_cast<uint64_t>(n / d);
  *rem = static_cast<uint64_t>(n - static_cast<u128>(q) * d);
  return q;
#endif
}

// Packed decimal byte <-> 0..99. A nibble above 9 reads as 9.
struct BcdTables {
  uint8_t from_bcd[256];
  uint8_t to_bcd[100];
  constexpr BcdTables() : from_bcd(), to_bcd() {
    for (int b = 0; b < 256; ++b) {
      const int hi = (b >> 4) > 9 ? 9 : (b >> 4);
      const int lo = (b & 15) > 9 ? 9 : (b & 15);
      from_bcd[b] = static_cast<uint8_t>(hi * 10 + lo);
    }
    for (int v = 0; v < 100; ++v) to_bcd[v] = static_cast<uint8_t>(((v / 10) << 4) | (v % 10));
  }
};
constexpr BcdTables kBcd;

}  // namespace

// Builds results from magnitudes; the only code that writes the fields.
struct DecimalAccess {
  static Decimal make(bool neg, uint64_t coef14, int e) {
    // coef14 has exactly 14 digits; only the exponent range is checked.
    if (e < kMinExp) return Decimal();
    if (e > kMaxExp) raise_error(err::overflow);
    Decimal d;
    d.coef_ = static_cast<int64_t>(coef14);
    d.exp_ = static_cast<int16_t>(e);
    d.neg_ = neg;
    return d;
  }

  // Any magnitude m (0 allowed) times 10^e, rounded to 14 digits.
  static Decimal finish(bool neg, uint64_t m, int e) {
    if (m == 0) return Decimal();
    const int nd = digits64(m);
    if (nd > 14) {
      const int r = nd - 14;
      uint64_t q = div_p10(m, r);
      const uint64_t rem = m - q * kP10[r];
      if (rem >= 5 * kP10[r - 1]) ++q;
      e += r;
      if (q == kCoefEnd) {
        q = kCoefMin;
        ++e;
      }
      return make(neg, q, e);
    }
    return make(neg, m * kP10[14 - nd], e - (14 - nd));
  }

  static uint64_t coef(const Decimal& d) { return static_cast<uint64_t>(d.coef_); }
  static int exp(const Decimal& d) { return d.exp_; }
  static bool neg(const Decimal& d) { return d.neg_; }
  static Decimal with_sign(Decimal d, bool neg) {
    if (d.coef_ != 0) d.neg_ = neg;
    return d;
  }

  static Decimal add(const Decimal& a0, const Decimal& b0, bool negate_b) {
    const bool bneg = b0.neg_ != negate_b;
    if (b0.coef_ == 0) return a0;
    if (a0.coef_ == 0) return with_sign(b0, bneg);
    // a is the operand with the larger exponent.
    const bool swap = a0.exp_ < b0.exp_;
    const uint64_t ca = static_cast<uint64_t>(swap ? b0.coef_ : a0.coef_);
    const uint64_t cb = static_cast<uint64_t>(swap ? a0.coef_ : b0.coef_);
    const int ea = swap ? b0.exp_ : a0.exp_;
    const int eb = swap ? a0.exp_ : b0.exp_;
    const bool na = swap ? bneg : a0.neg_;
    const bool nb = swap ? a0.neg_ : bneg;
    const int d = ea - eb;
    if (d > 20) {
      // The smaller operand is below a hundredth of a unit of the larger
      // one's last digit, even after a cancelling borrow: the larger wins.
      Decimal r;
      r.coef_ = static_cast<int64_t>(ca);
      r.exp_ = static_cast<int16_t>(ea);
      r.neg_ = na;
      return r;
    }
    if (d <= 5) {
      // ca x 10^5 + cb < 1.1 x 10^19 fits 64 bits.
      const uint64_t sa = ca * kP10[d];
      if (na == nb) return finish(na, sa + cb, eb);
      if (sa >= cb) return finish(na, sa - cb, eb);
      return finish(nb, cb - sa, eb);
    }
    // The larger operand scaled by 10^5 (19 digits) and the smaller cut to
    // the same unit: the exact sum lies in [m, m + 1) with m below, and with
    // at least 18 digits in m the dropped part decides the rounding alike.
    const uint64_t sa = ca * kP10[5];
    const uint64_t cut = div_p10(cb, d - 5);
    const uint64_t sticky = cut * kP10[d - 5] != cb ? 1 : 0;
    if (na == nb) return finish(na, sa + cut, ea - 5);
    return finish(na, sa - cut - sticky, ea - 5);
  }

  static Decimal mul(const Decimal& a, const Decimal& b) {
    if (a.coef_ == 0 || b.coef_ == 0) return Decimal();
    const bool neg = a.neg_ != b.neg_;
    // Exact product as hi x 10^14 + lo, both below 10^14, from 7-digit
    // halves so every step stays in 64 bits with constant divisors.
    const uint64_t ca = static_cast<uint64_t>(a.coef_);
    const uint64_t cb = static_cast<uint64_t>(b.coef_);
    const uint64_t ah = ca / 10000000ULL;
    const uint64_t al = ca % 10000000ULL;
    const uint64_t bh = cb / 10000000ULL;
    const uint64_t bl = cb % 10000000ULL;
    const uint64_t mid = ah * bl + al * bh;  // < 2 x 10^14
    const uint64_t mh = mid / 10000000ULL;
    const uint64_t ml = mid % 10000000ULL;
    const uint64_t low = ml * 10000000ULL + al * bl;  // < 2 x 10^14
    uint64_t hi = ah * bh + mh + low / kCoefEnd;
    uint64_t lo = low % kCoefEnd;
    int e = a.exp_ + b.exp_;
    if (hi >= kCoefMin) {
      e += 14;
      if (lo >= 50000000000000ULL) ++hi;
      if (hi == kCoefEnd) {
        hi = kCoefMin;
        ++e;
      }
      return make(neg, hi, e);
    }
    // hi >= 10^12 since both factors are at least 10^13.
    e += 13;
    uint64_t q = hi * 10 + lo / kCoefMin;
    if (lo % kCoefMin >= 5000000000000ULL) ++q;
    if (q == kCoefEnd) {
      q = kCoefMin;
      ++e;
    }
    return make(neg, q, e);
  }

  static Decimal div(const Decimal& a, const Decimal& b) {
    if (b.coef_ == 0) raise_error(err::division_by_zero);
    if (a.coef_ == 0) return Decimal();
    const bool neg = a.neg_ != b.neg_;
    const uint64_t ca = static_cast<uint64_t>(a.coef_);
    const uint64_t cb = static_cast<uint64_t>(b.coef_);
    int e = a.exp_ - b.exp_;
    u128 num;
    if (ca >= cb) {
      num = static_cast<u128>(ca) * kCoefMin;
      e -= 13;
    } else {
      num = static_cast<u128>(ca) * kCoefEnd;
      e -= 14;
    }
    uint64_t rem;
    uint64_t q = div128(num, cb, &rem);
    if (rem >= cb - rem) ++q;  // 2 x rem >= cb
    if (q == kCoefEnd) {
      q = kCoefMin;
      ++e;
    }
    return make(neg, q, e);
  }

  // Rounds |x| to the multiple of 10^-n (half away from zero).
  static Decimal round_places(const Decimal& x, int n) {
    if (x.coef_ == 0 || x.exp_ >= -n) return x;
    const int k = -n - x.exp_;  // digits to drop, >= 1
    if (k > 14) return Decimal();
    const uint64_t c = static_cast<uint64_t>(x.coef_);
    uint64_t q = div_p10(c, k);
    if (c - q * kP10[k] >= 5 * kP10[k - 1]) ++q;
    return finish(x.neg_, q, x.exp_ + k);
  }

  static Decimal fix(const Decimal& x) {
    if (x.coef_ == 0 || x.exp_ >= 0) return x;
    const int k = -x.exp_;
    if (k > 14) return Decimal();
    return finish(x.neg_, div_p10(static_cast<uint64_t>(x.coef_), k), 0);
  }

  static bool has_fraction(const Decimal& x) {
    if (x.coef_ == 0 || x.exp_ >= 0) return false;
    const int k = -x.exp_;
    if (k > 14) return true;
    return static_cast<uint64_t>(x.coef_) % kP10[k] != 0;
  }
};

using DA = DecimalAccess;

Decimal operator+(const Decimal& a, const Decimal& b) {
  return DA::add(a, b, false);
}
Decimal operator-(const Decimal& a, const Decimal& b) {
  return DA::add(a, b, true);
}
Decimal operator*(const Decimal& a, const Decimal& b) {
  return DA::mul(a, b);
}
Decimal operator/(const Decimal& a, const Decimal& b) {
  return DA::div(a, b);
}
Decimal Decimal::operator-() const {
  return DA::with_sign(*this, !neg_);
}

Decimal Decimal::from_int(int32_t v) {
  const bool neg = v < 0;
  const uint64_t m =
      neg ? static_cast<uint64_t>(-static_cast<int64_t>(v)) : static_cast<uint64_t>(v);
  return DA::finish(neg, m, 0);
}

Decimal Decimal::from_image(const uint8_t* p) {
  const int e_byte = p[0] & 0x7f;
  uint64_t c = 0;
  for (int i = 1; i < 8; ++i) c = c * 100 + kBcd.from_bcd[p[i]];
  if (c == 0 || e_byte == 0) return Decimal();
  const bool neg = (p[0] & 0x80) != 0;
  if (c >= kCoefMin) return DA::make(neg, c, e_byte - kExpBias);
  return DA::finish(neg, c, e_byte - kExpBias);
}

Decimal Decimal::from_image(std::string_view image8) {
  uint8_t buf[8] = {};
  std::memcpy(buf, image8.data(), image8.size() < 8 ? image8.size() : 8);
  return from_image(buf);
}

void Decimal::to_image(uint8_t* p) const {
  if (coef_ == 0) {
    std::memset(p, 0, 8);
    return;
  }
  p[0] = static_cast<uint8_t>((neg_ ? 0x80 : 0) | (exp_ + kExpBias));
  const uint64_t c = static_cast<uint64_t>(coef_);
  const uint32_t hi = static_cast<uint32_t>(c / 100000000ULL);  // 6 digits
  const uint32_t lo = static_cast<uint32_t>(c % 100000000ULL);  // 8 digits
  p[1] = kBcd.to_bcd[hi / 10000];
  p[2] = kBcd.to_bcd[hi / 100 % 100];
  p[3] = kBcd.to_bcd[hi % 100];
  p[4] = kBcd.to_bcd[lo / 1000000];
  p[5] = kBcd.to_bcd[lo / 10000 % 100];
  p[6] = kBcd.to_bcd[lo / 100 % 100];
  p[7] = kBcd.to_bcd[lo % 100];
}

std::array<uint8_t, 8> Decimal::image() const {
  std::array<uint8_t, 8> a;
  to_image(a.data());
  return a;
}

std::string Decimal::image_string() const {
  uint8_t buf[8];
  to_image(buf);
  return std::string(reinterpret_cast<const char*>(buf), 8);
}

Decimal Decimal::parse(std::string_view t, size_t* used) {
  size_t i = 0;
  const size_t n = t.size();
  while (i < n && t[i] == ' ') ++i;
  bool neg = false;
  if (i < n && (t[i] == '+' || t[i] == '-')) {
    neg = t[i] == '-';
    ++i;
  }
  // The first 15 significant digits decide the rounded value (half-up on
  // the magnitude needs only the first dropped digit).
  uint64_t m = 0;
  int nsig = 0;
  int64_t scale = 0;  // value = m x 10^scale
  bool any = false;
  while (i < n && t[i] >= '0' && t[i] <= '9') {
    any = true;
    const int dg = t[i] - '0';
    if (nsig < 15) {
      if (m != 0 || dg != 0) {
        m = m * 10 + static_cast<uint64_t>(dg);
        ++nsig;
      }
    } else {
      ++scale;
    }
    ++i;
  }
  if (i < n && t[i] == '.') {
    size_t j = i + 1;
    bool frac = false;
    while (j < n && t[j] >= '0' && t[j] <= '9') {
      frac = true;
      const int dg = t[j] - '0';
      if (nsig < 15) {
        if (m != 0 || dg != 0) {
          m = m * 10 + static_cast<uint64_t>(dg);
          ++nsig;
        }
        --scale;
      }
      ++j;
    }
    if (frac || any) {
      any = any || frac;
      i = j;
    }
  }
  if (!any) {
    if (used) *used = 0;
    return Decimal();
  }
  if (i < n && (t[i] == 'E' || t[i] == 'e' || t[i] == 'D' || t[i] == 'd')) {
    size_t j = i + 1;
    bool eneg = false;
    if (j < n && (t[j] == '+' || t[j] == '-')) {
      eneg = t[j] == '-';
      ++j;
    }
    if (j < n && t[j] >= '0' && t[j] <= '9') {
      int64_t ev = 0;
      while (j < n && t[j] >= '0' && t[j] <= '9') {
        if (ev < 100000) ev = ev * 10 + (t[j] - '0');
        ++j;
      }
      scale += eneg ? -ev : ev;
      i = j;
    }
  }
  if (used) *used = i;
  if (m == 0) return Decimal();
  if (scale > 1000) scale = 1000;
  if (scale < -1000) scale = -1000;
  return DA::finish(neg, m, static_cast<int>(scale));
}

// Plain form while the number has at most 14 integer digits and at most 14
// digits after the point (so everything rounded to 14 places or fewer and
// below 10^14 is plain); otherwise "d.dddD+xx". Numbers below 1 are written
// without a leading zero (" .5").
std::string Decimal::to_text() const {
  if (coef_ == 0) return " 0";
  char dig[15];
  uint64_t c = static_cast<uint64_t>(coef_);
  for (int i = 13; i >= 0; --i) {
    dig[i] = static_cast<char>('0' + c % 10);
    c /= 10;
  }
  int nd = 14;
  while (dig[nd - 1] == '0') --nd;
  const int p = exp_ + 14;  // value = 0.dig x 10^p
  std::string s;
  s.reserve(32);
  s.push_back(neg_ ? '-' : ' ');
  const int frac = nd > p ? nd - p : 0;
  if (p <= 14 && frac <= 14) {
    if (p <= 0) {
      s.push_back('.');
      s.append(static_cast<size_t>(-p), '0');
      s.append(dig, static_cast<size_t>(nd));
    } else if (nd <= p) {
      s.append(dig, static_cast<size_t>(nd));
      s.append(static_cast<size_t>(p - nd), '0');
    } else {
      s.append(dig, static_cast<size_t>(p));
      s.push_back('.');
      s.append(dig + p, static_cast<size_t>(nd - p));
    }
    return s;
  }
  s.push_back(dig[0]);
  if (nd > 1) {
    s.push_back('.');
    s.append(dig + 1, static_cast<size_t>(nd - 1));
  }
  const int x = p - 1;
  s.push_back('D');
  s.push_back(x < 0 ? '-' : '+');
  const int ax = x < 0 ? -x : x;
  s.push_back(static_cast<char>('0' + ax / 10));
  s.push_back(static_cast<char>('0' + ax % 10));
  return s;
}

int32_t Decimal::to_int32() const {
  if (coef_ == 0) return 0;
  uint64_t mag;
  if (exp_ >= 0) {
    raise_error(err::overflow);  // at least 10^13
  } else {
    const int k = -exp_;
    if (k > 14) return 0;
    const uint64_t c = static_cast<uint64_t>(coef_);
    mag = div_p10(c, k);
    if (c - mag * kP10[k] >= 5 * kP10[k - 1]) ++mag;
  }
  if (neg_) {
    if (mag > 2147483648ULL) raise_error(err::overflow);
    return static_cast<int32_t>(-static_cast<int64_t>(mag));
  }
  if (mag > 2147483647ULL) raise_error(err::overflow);
  return static_cast<int32_t>(mag);
}

int16_t Decimal::to_int16() const {
  const int32_t v = to_int32();
  if (v < -32768 || v > 32767) raise_error(err::overflow);
  return static_cast<int16_t>(v);
}

double Decimal::to_double() const {
  if (coef_ == 0) return 0.0;
  const double v = static_cast<double>(coef_) * std::pow(10.0, exp_);
  return neg_ ? -v : v;
}

Decimal Decimal::error_marker() {
  return DA::make(true, kCoefMin, -28);
}

// ---------------------------------------------------------------- functions

namespace {

const long double kP10L[28] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
                               1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
                               1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};

// v x 10^k in long double; exact steps up to 10^27.
long double scale10(long double v, int k) {
  while (k > 27) {
    v *= kP10L[27];
    k -= 27;
  }
  while (k < -27) {
    v /= kP10L[27];
    k += 27;
  }
  return k >= 0 ? v * kP10L[k] : v / kP10L[-k];
}

// x as an unevaluated sum hi + lo of two long doubles, exact to far beyond
// 14 digits for every argument the functions care about (hi alone carries a
// relative error of up to 2^-64, which near a zero of sine or cosine would
// show in the 5th digit of the result).
struct Split {
  long double hi;
  long double lo;
};

Split split(const Decimal& x) {
  if (x.is_zero()) return {0.0L, 0.0L};
  const long double c = static_cast<long double>(DA::coef(x));
  const int e = DA::exp(x);
  long double hi;
  long double lo = 0.0L;
  if (e >= 0) {
    if (e > 27) {
      hi = scale10(c, e);
    } else {
      hi = c * kP10L[e];
      lo = std::fma(c, kP10L[e], -hi);
    }
  } else if (e >= -27) {
    hi = c / kP10L[-e];
    lo = std::fma(-hi, kP10L[-e], c) / kP10L[-e];
  } else {
    hi = scale10(c, e);
  }
  if (DA::neg(x)) return {-hi, -lo};
  return {hi, lo};
}

// Rounds a long double result to 14 digits. Infinite results overflow; a
// NaN means the argument was outside the function's domain.
Decimal from_long(long double v) {
  if (std::isnan(v)) raise_error(err::illegal_function);
  if (std::isinf(v)) raise_error(err::overflow);
  if (v == 0.0L) return Decimal();
  const bool neg = v < 0;
  if (neg) v = -v;
  int e10 = static_cast<int>(std::floor(std::log10(v)));
  if (e10 > 70) raise_error(err::overflow);
  if (e10 < -70) return Decimal();
  // 17 significant digits, then one rounding to 14.
  long double s = scale10(v, 16 - e10);
  if (s >= 1e17L) {
    ++e10;
    s = scale10(v, 16 - e10);
  } else if (s < 1e16L) {
    --e10;
    s = scale10(v, 16 - e10);
  }
  uint64_t m = static_cast<uint64_t>(std::llrint(s));
  return DA::finish(neg, m, e10 - 16);
}

bool is_integer(const Decimal& x) {
  return !DA::has_fraction(x);
}

Decimal dec_one() {
  return DA::make(false, kCoefMin, -13);
}
Decimal dec_half() {
  return DA::make(false, 5 * kCoefMin, -14);
}

}  // namespace

Decimal dec_abs(const Decimal& x) {
  return DA::with_sign(x, false);
}

Decimal dec_sgn(const Decimal& x) {
  if (x.is_zero()) return Decimal();
  return Decimal::from_int(x.is_negative() ? -1 : 1);
}

Decimal dec_fix(const Decimal& x) {
  return DA::fix(x);
}

Decimal dec_int(const Decimal& x) {
  const Decimal f = DA::fix(x);
  if (x.is_negative() && DA::has_fraction(x)) return f - dec_one();
  return f;
}

namespace {

// ln x for x > 0 in long double. Near 1 the exact difference x - 1 keeps
// every digit of the small logarithm; elsewhere ln(hi + lo) = ln hi + lo/hi.
long double ln_long(const Decimal& x) {
  const Decimal d = x - dec_one();
  if (dec_abs(d) < dec_half()) {
    const Split s = split(d);
    return std::log1p(s.hi) + s.lo / (1.0L + s.hi);
  }
  const Split s = split(x);
  return std::log(s.hi) + s.lo / s.hi;
}

// e^(hi + lo) = e^hi (1 + lo); arguments beyond the range end in overflow or
// in an underflow to zero.
Decimal exp_split(long double hi, long double lo) {
  if (hi + lo > 146.0L) raise_error(err::overflow);
  if (hi + lo < -151.0L) return Decimal();
  return from_long(std::exp(hi) * (1.0L + lo));
}

}  // namespace

Decimal dec_ln(const Decimal& x) {
  if (x.is_zero() || x.is_negative()) raise_error(err::illegal_function);
  if (x == dec_one()) return Decimal();
  return from_long(ln_long(x));
}

Decimal dec_exp(const Decimal& x) {
  if (x.is_zero()) return dec_one();
  const Split s = split(x);
  return exp_split(s.hi, s.lo);
}

Decimal dec_sqrt(const Decimal& x) {
  if (x.is_negative()) raise_error(err::illegal_function);
  if (x.is_zero()) return Decimal();
  // sqrt(c x 10^e) with e even is sqrt(c) x 10^(e/2). The 14-digit root q of
  // N = c x 10^2k is found from the long double root and then settled with
  // exact integer tests: (2q - 1)^2 <= 4N < (2q + 1)^2 means q is N's root
  // rounded to the nearest integer (4N is even, so it never ties).
  uint64_t c = DA::coef(x);
  int e = DA::exp(x);
  if (e & 1) {
    c *= 10;
    --e;
  }
  const int k = c < kCoefEnd ? 7 : 6;
  const u128 n4 = static_cast<u128>(c) * kP10[2 * k] * 4;
  uint64_t q =
      static_cast<uint64_t>(std::llrint(std::sqrt(static_cast<long double>(c)) * kP10L[k]));
  auto sq = [](uint64_t v) { return static_cast<u128>(v) * v; };
  while (sq(2 * q + 1) <= n4) ++q;
  while (q > 0 && sq(2 * q - 1) > n4) --q;
  return DA::finish(false, q, e / 2 - k);
}

Decimal dec_pow(const Decimal& x, const Decimal& y) {
  const Decimal one = dec_one();
  if (y.is_zero()) return one;
  if (x.is_zero()) {
    if (y.is_negative()) raise_error(err::division_by_zero);
    return Decimal();
  }
  if (y == one) return x;
  const bool yint = is_integer(y);
  bool neg = false;
  if (x.is_negative()) {
    if (!yint) raise_error(err::illegal_function);
    const Decimal two = Decimal::from_int(2);
    neg = !(DA::fix(y / two) * two == y);  // odd exponent keeps the sign
  }
  const Decimal ax = dec_abs(x);
  // Integer powers of ten are formed directly.
  if (yint && DA::coef(ax) == kCoefMin && dec_abs(y) < Decimal::from_int(1000)) {
    const long e10 = static_cast<long>(DA::exp(ax) + 13) * y.to_int32();
    if (e10 > 62) raise_error(err::overflow);
    if (e10 < -64) return Decimal();
    return DA::make(neg, kCoefMin, static_cast<int>(e10) - 13);
  }
  // x^y = e^(y ln x). Exact results (1.1^2, 2^10) come out exact: the long
  // double value lies within about 10^-18 of them, far inside the rounding.
  const long double lnx = ln_long(ax);
  const Split ys = split(y);
  const long double t_hi = ys.hi * lnx;
  const long double t_lo = std::fma(ys.hi, lnx, -t_hi) + ys.lo * lnx;
  const Decimal r = exp_split(t_hi, t_lo);
  return neg ? -r : r;
}

// sin(hi + lo) = sin hi + lo cos hi and cos(hi + lo) = cos hi - lo sin hi;
// the library reduces hi exactly, and lo carries the rest of the decimal
// argument, so results near a zero keep their digits.
Decimal dec_sin(const Decimal& x) {
  const Split s = split(x);
  return from_long(std::sin(s.hi) + s.lo * std::cos(s.hi));
}

Decimal dec_cos(const Decimal& x) {
  const Split s = split(x);
  return from_long(std::cos(s.hi) - s.lo * std::sin(s.hi));
}

Decimal dec_tan(const Decimal& x) {
  const Split s = split(x);
  const long double sn = std::sin(s.hi);
  const long double cs = std::cos(s.hi);
  return from_long((sn + s.lo * cs) / (cs - s.lo * sn));
}

Decimal dec_atn(const Decimal& x) {
  const Split s = split(x);
  return from_long(std::atan(s.hi) + s.lo / (1.0L + s.hi * s.hi));
}

// ---------------------------------------------------------------- random

// SplitMix64: a full-period 64-bit generator with good mixing; any seed,
// including 0, gives a usable stream.
void DecimalRandom::seed(uint64_t s) {
  state_ = s;
}

Decimal DecimalRandom::next() {
  state_ += 0x9e3779b97f4a7c15ULL;
  uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  z ^= z >> 31;
  // Scale the 64 random bits onto 0 .. 10^14 - 1: 14 random digits.
  const uint64_t r = static_cast<uint64_t>((static_cast<u128>(z) * kCoefEnd) >> 64);
  return DA::finish(false, r, -14);
}

// ---------------------------------------------------------------- short form

Decimal4 Decimal4::from(const Decimal& d) {
  Decimal4 s;
  if (d.is_zero()) return s;
  uint64_t q = DA::coef(d) / 100000000ULL;
  if (DA::coef(d) % 100000000ULL >= 50000000ULL) ++q;
  int e_byte = DA::exp(d) + kExpBias;
  if (q == 1000000ULL) {
    q = 100000ULL;
    ++e_byte;
  }
  if (e_byte > 127) raise_error(err::overflow);
  const uint32_t v = static_cast<uint32_t>(q);
  s.image_[0] = static_cast<uint8_t>((d.is_negative() ? 0x80 : 0) | e_byte);
  s.image_[1] = kBcd.to_bcd[v / 10000];
  s.image_[2] = kBcd.to_bcd[v / 100 % 100];
  s.image_[3] = kBcd.to_bcd[v % 100];
  return s;
}

Decimal Decimal4::to_decimal() const {
  const uint8_t b[8] = {image_[0], image_[1], image_[2], image_[3], 0, 0, 0, 0};
  return Decimal::from_image(b);
}

std::array<uint8_t, 4> Decimal4::image() const {
  return image_;
}

Decimal4 Decimal4::from_image(const uint8_t* image4) {
  // Read through the long form so a malformed image is brought to the same
  // normalised shape as every other value.
  const uint8_t b[8] = {image4[0], image4[1], image4[2], image4[3], 0, 0, 0, 0};
  return from(Decimal::from_image(b));
}

// ---------------------------------------------------------------- ROUND

// The result is x rounded half away from zero at the n-th decimal place,
// which is FIX(x x P + H) / P with P = 10^n and H = +-0.5 computed exactly.
// (With 14-digit arithmetic the sum x x P + H would itself round when x x P
// has 14 integer digits, pushing an already rounded number up one unit.)
void ROUND(Decimal& x, int16_t n) {
  if (n > 14) return;
  if (n < 0) raise_error(err::division_by_zero);  // P = INT(10^n + 0.5) = 0
  if (x.is_zero()) return;
  // x x P beyond the range is an overflow, as the multiplication would be.
  if (DA::exp(x) + kExpBias + n > 127) raise_error(err::overflow);
  x = DA::round_places(x, n);
}

}  // namespace mox
