// Decimal arithmetic on a 14-digit coefficient and a power-of-ten exponent.
//
// The four operations work on the binary coefficients: sums and products are
// formed exactly in 64-bit pieces, quotients from a 128-bit dividend, and
// each result is rounded once to 14 digits, half away from zero. Division by
// a power of ten uses a table of reciprocals, so nothing on these paths
// loops over digits or divides by a variable.
//
// The functions compute in the x86 80-bit long double (64-bit significand,
// about 19 digits) from the decimal argument held as a sum of two long
// doubles, and the result is cut to 18 digits and rounded once to 14. Where
// a long double cannot settle the rounding, the result is formed exactly:
// square roots and integer powers in integer arithmetic, and results lying
// next to a short decimal (e^x and cos x near 1, sin x, tan x and atn x for
// small x) as that decimal plus a correction added exactly.
//
// Portability: the function results depend on the x86 80-bit long double,
// so the build refuses other targets (CMakeLists.txt, and the assertion
// below for a compiler that slips past it). The 128-by-64 division uses the
// x86-64 divq instruction; its portable twin in 128-bit integers gives the
// same quotients and is tested on this machine by a second build of the
// decimal tests (MOXTAB_PORTABLE_DIV128).
#include "shared/decimal.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>

#include "shared/trap.h"

namespace mox {

static_assert(std::numeric_limits<long double>::digits == 64,
              "the decimal functions compute in the x86 80-bit long double (64-bit significand); "
              "with this target's long double their results would differ: build for x86-64");

namespace {

using namespace decimal_detail;

constexpr int kMinExp = -77;  // exponent byte 1
constexpr int kMaxExp = 49;   // exponent byte 127

// Number of decimal digits of m > 0.
inline int digits64(uint64_t m) {
  const int bits = 64 - __builtin_clzll(m);
  const int t = (bits * 1233) >> 12;
  return t + (m >= kP10[t] ? 1 : 0);
}

// 128-by-64 division whose quotient fits 64 bits.
inline uint64_t div128(u128 n, uint64_t d, uint64_t* rem) {
#if defined(__x86_64__) && !defined(MOXTAB_PORTABLE_DIV128)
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

// Divisors whose reciprocal is a short decimal: a coefficient whose digits,
// without their trailing zeros, are 2^p (p <= 7) or 5^q (q <= 7), so that
// 1/d = m / 10^t with m = 10^t / d of r0 + 1 <= 5 digits (a / 2 is a x 5 /
// 10). The quotient by such a divisor is the exact product P = ca x m times
// a power of ten, rounded once to 14 digits, which is the correctly rounded
// quotient the long division gives as well. P has 14 + r0 or 15 + r0
// digits; the shorter one is taken ten times (still exact), so that the
// rounding always drops r0 + 1 digits with the entry's own reciprocal and
// nothing on the way branches on the digits of the dividend.
//
// A slot is found by a multiplicative hash of the coefficient; kDivisorHash
// puts the fifteen coefficients in fifteen different slots of sixteen, and a
// coefficient that is not one of them finds a slot holding another one or
// the free slot's 0. The table's constructor checks both that and the range
// of the reciprocals, and the build stops if either fails.
constexpr uint64_t kDivisorHash = 0xb423a1cd59e71b0fULL;
constexpr int divisor_slot(uint64_t coef) {
  return static_cast<int>((coef * kDivisorHash) >> 60);
}
struct alignas(64) ExactDivisorLine {  // one cache line an entry
  ExactDivisor d;
};
struct ExactDivisorTable {
  ExactDivisorLine slot[16];
  bool sound = true;
  constexpr ExactDivisorTable() : slot() {
    for (int i = 0; i < 15; ++i) {
      // d = 2^i for i < 8, else 5^(i - 7); 1/d = m / 10^t.
      const bool two = i < 8;
      const int t = two ? i : i - 7;
      uint64_t d = 1;
      for (int j = 0; j < t; ++j) d *= two ? 2 : 5;
      const uint64_t m = kP10[t] / d;
      int dd = 0;  // digits of d
      while (kP10[dd] <= d) ++dd;
      int r0 = -1;  // digits of m, less one
      while (kP10[r0 + 1] <= m) ++r0;
      const uint64_t coef = d * kP10[14 - dd];  // b = coef x 10^exp(b)
      ExactDivisor& x = slot[divisor_slot(coef)].d;
      if (x.coef != 0) sound = false;
      const uint64_t limit = kP10[14 + r0];  // P at or above it has 15 + r0 digits
      const Reciprocal& rc = kRecip.r[r0 + 1];
      x = {coef, (limit + m - 1) / m, m, 10 * m, kHalf[r0 + 1], rc.mul, rc.shift,
           // a / b = P x 10^(exp(a) - exp(b) - (14 - dd) - t); dropping r0 + 1
           // digits of the wide P adds r0 + 1.
           r0 - (14 - dd) - t};
      // The reciprocal is exact for every dividend below 2^(64 + shift) /
      // 10^(r0 + 1); the largest here is 10^(15 + r0) - 1 + half.
      if (static_cast<u128>(kP10[15 + r0] + x.half) * kP10[r0 + 1] > static_cast<u128>(1)
                                                                         << (64 + rc.shift))
        sound = false;
    }
  }
};
constexpr ExactDivisorTable kExactDivisors;
static_assert(kExactDivisors.sound,
              "two exact divisors share a slot, or a reciprocal is short: check the table");

}  // namespace

// Builds results from magnitudes; the only code that writes the fields.
struct DecimalAccess {
  static Decimal make(bool neg, uint64_t coef14, int e) {
    // coef14 has exactly 14 digits; only the exponent range is checked.
    if (e < kMinExp) return Decimal();
    if (e > kMaxExp) raise_error(err::overflow);
    return make_in_range(neg, coef14, e);
  }

  static Decimal make_in_range(bool neg, uint64_t coef14, int e) {
    const int64_t mag = static_cast<int64_t>((static_cast<uint64_t>(e + kExpBias) << 47) | coef14);
    Decimal d;
    d.key_ = neg ? -mag : mag;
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
      if (rem >= kHalf[r]) ++q;
      e += r;
      if (q == kCoefEnd) {
        q = kCoefMin;
        ++e;
      }
      return make(neg, q, e);
    }
    return make(neg, m * kP10[14 - nd], e - (14 - nd));
  }

  // A magnitude of up to 39 digits times 10^e, rounded to 14 digits.
  static Decimal finish128(bool neg, u128 m, int e) {
    if ((m >> 63) == 0) return finish(neg, static_cast<uint64_t>(m), e);
    int r = 0;
    u128 p = 1;
    while (m / p >= kCoefEnd) {
      p *= 10;
      ++r;
    }
    uint64_t q = static_cast<uint64_t>(m / p);
    if (m - static_cast<u128>(q) * p >= p / 2) ++q;
    return finish(neg, q, e + r);
  }

  static uint64_t coef(const Decimal& d) { return d.coef(); }
  static int exp(const Decimal& d) { return d.exp(); }
  static bool neg(const Decimal& d) { return d.neg(); }
  static Decimal with_sign(Decimal d, bool neg) {
    const int64_t mag = static_cast<int64_t>(d.mag());
    d.key_ = neg ? -mag : mag;
    return d;
  }

  // m x 10^e where m has exactly 14 + r digits (r >= 0): drops r digits,
  // rounding half up. Every m passed is below 2 x 10^18, so m + 10^r / 2
  // stays inside the range of div_p10.
  static Decimal round_known(bool neg, uint64_t m, int r, int e) {
    if (r == 0) return make(neg, m, e);
    uint64_t q = div_p10(m + kHalf[r], r);
    e += r;
    if (q == kCoefEnd) {
      q = kCoefMin;
      ++e;
    }
    return make(neg, q, e);
  }

  // a + b for any two numbers: numbers of one sign by add_magnitudes (which
  // Decimal::sum runs inline), the others here. The digit count of the
  // exact difference follows from the exponent difference, so only a
  // cancelling subtraction of operands less than two places apart needs to
  // count digits.
  static Decimal add(const Decimal& a0, const Decimal& b0) {
    const bool bneg = b0.neg();
    if (b0.coef() == 0) return a0;
    if (a0.coef() == 0) return b0;
    if (a0.neg() == bneg) {
      Decimal d;
      if (!Decimal::add_magnitudes(a0.key_, b0.key_, d)) raise_error(err::overflow);
      return d;
    }
    // a is the operand with the larger exponent.
    const bool swap = a0.exp() < b0.exp();
    const uint64_t ca = static_cast<uint64_t>(swap ? b0.coef() : a0.coef());
    const uint64_t cb = static_cast<uint64_t>(swap ? a0.coef() : b0.coef());
    const int ea = swap ? b0.exp() : a0.exp();
    const int eb = swap ? a0.exp() : b0.exp();
    const bool na = swap ? bneg : a0.neg();
    const bool nb = swap ? a0.neg() : bneg;
    const int d = ea - eb;
    if (d > 20) {
      // The smaller operand is below a millionth of a unit of the larger
      // one's last digit, even after a cancelling borrow: the larger wins.
      return make(na, ca, ea);
    }
    if (d <= 4) {
      // ca x 10^4 + cb < 2^63.
      const uint64_t sa = ca * kP10[d];
      if (d >= 2) {
        const uint64_t m = sa - cb;  // 13 + d or 14 + d digits
        return round_known(na, m, d - (m < kP10[13 + d] ? 1 : 0), eb);
      }
      // Operands at most one place apart: the difference is exact.
      const bool neg = sa >= cb ? na : nb;
      const uint64_t m = sa >= cb ? sa - cb : cb - sa;
      if (m == 0) return Decimal();
      const int nd = digits64(m);
      if (nd > 14) return round_known(neg, m, nd - 14, eb);
      return make(neg, m * kP10[14 - nd], eb - (14 - nd));
    }
    // The larger operand scaled by 10^4 (18 digits) and the smaller cut to
    // the same unit: the exact sum lies in [m, m + 1) for the m below, and
    // as at least three digits are dropped, the rounding of m is that of the
    // exact sum.
    const uint64_t sa = ca * kP10[4];
    const uint64_t cut = div_p10(cb, d - 4);
    const uint64_t m = sa - cut - (cut * kP10[d - 4] != cb ? 1 : 0);
    return round_known(na, m, 4 - (m < kP10[17] ? 1 : 0), ea - 4);
  }

  static Decimal mul(const Decimal& a, const Decimal& b) {
    if (a.coef() == 0 || b.coef() == 0) return Decimal();
    const bool neg = a.neg() != b.neg();
    // Exact product as hi x 10^14 + lo, both below 10^14, from 7-digit
    // halves so every step stays in 64 bits with constant divisors.
    const uint64_t ca = static_cast<uint64_t>(a.coef());
    const uint64_t cb = static_cast<uint64_t>(b.coef());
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
    int e = a.exp() + b.exp();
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

  // The quotient of non-zero operands by a 128-by-64 division: ca x 10^13
  // or 10^14 over cb has exactly 14 digits and a remainder that settles the
  // rounding.
  static Decimal long_div(const Decimal& a, const Decimal& b) {
    const bool neg = a.neg() != b.neg();
    const uint64_t ca = static_cast<uint64_t>(a.coef());
    const uint64_t cb = static_cast<uint64_t>(b.coef());
    int e = a.exp() - b.exp();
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

  static Decimal div(const Decimal& a, const Decimal& b) {
    if (b.coef() == 0) raise_error(err::division_by_zero);
    if (a.coef() == 0) return Decimal();
    const uint64_t cb = b.coef();
    const ExactDivisor& x = kExactDivisors.slot[divisor_slot(cb)].d;
    if (x.coef == cb) {
      int e_add;
      const uint64_t q = exact_quotient(a.coef(), x, e_add);
      return make(a.neg() != b.neg(), q, a.exp() - b.exp() + e_add);
    }
    return long_div(a, b);
  }

  static Decimal fix(const Decimal& x) {
    if (x.coef() == 0 || x.exp() >= 0) return x;
    const int k = -x.exp();
    if (k > 14) return Decimal();
    return finish(x.neg(), div_p10(static_cast<uint64_t>(x.coef()), k), 0);
  }

  static bool has_fraction(const Decimal& x) {
    if (x.coef() == 0 || x.exp() >= 0) return false;
    const int k = -x.exp();
    if (k > 14) return true;
    return static_cast<uint64_t>(x.coef()) % kP10[k] != 0;
  }
};

using DA = DecimalAccess;

Decimal Decimal::sum_general(int64_t ka, int64_t kb) {
  Decimal a;
  Decimal b;
  a.key_ = ka;
  b.key_ = kb;
  return DA::add(a, b);
}
Decimal operator*(Decimal a, Decimal b) {
  return DA::mul(a, b);
}
Decimal operator/(Decimal a, Decimal b) {
  return DA::div(a, b);
}
Decimal decimal_detail::long_quotient(const Decimal& a, const Decimal& b) {
  if (b.is_zero()) raise_error(err::division_by_zero);
  if (a.is_zero()) return Decimal();
  return DA::long_div(a, b);
}
Divisor::Divisor(const Decimal& b) : b_(b) {
  const uint64_t cb = DA::coef(b);
  if (cb == 0) return;
  const ExactDivisor& x = kExactDivisors.slot[divisor_slot(cb)].d;
  if (x.coef != cb) return;
  x_ = x;
  exact_ = true;
  exp_ = -DA::exp(b);
}

Decimal Decimal::operator-() const {
  return DA::with_sign(*this, !neg());
}

Decimal Decimal::from_int(int32_t v) {
  const bool neg = v < 0;
  const uint64_t m =
      neg ? static_cast<uint64_t>(-static_cast<int64_t>(v)) : static_cast<uint64_t>(v);
  return DA::finish(neg, m, 0);
}

Decimal Decimal::from_image(const uint8_t* p) {
  // The 14 digits as one 56-bit packed decimal word, d1 in the top nibble.
  uint64_t w;
  std::memcpy(&w, p, 8);
  w = __builtin_bswap64(w);
  const int e_byte = static_cast<int>((w >> 56) & 0x7f);
  const bool neg = (w >> 63) != 0;
  uint64_t x = w & 0x00FFFFFFFFFFFFFFULL;
  if (x == 0 || e_byte == 0) return Decimal();
  uint64_t c;
  // Adding 6 to every nibble carries out of exactly the nibbles above 9.
  const uint64_t sixes = 0x0066666666666666ULL;
  if ((((x + sixes) ^ x ^ sixes) & 0x0111111111111110ULL) == 0) {
    // Packed decimal to binary in lanes: nibble pairs to 0..99 per byte,
    // byte pairs to 0..9999 per 16 bits, then to 0..99999999 per 32 bits.
    x -= 6 * ((x >> 4) & 0x000F0F0F0F0F0F0FULL);
    x -= 156 * ((x >> 8) & 0x00FF00FF00FF00FFULL);
    x -= 55536 * ((x >> 16) & 0x0000FFFF0000FFFFULL);
    c = (x >> 32) * 100000000ULL + (x & 0xFFFFFFFFULL);
  } else {
    c = 0;
    for (int i = 1; i < 8; ++i) c = c * 100 + kBcd.from_bcd[p[i]];
  }
  if (c >= kCoefMin) return DA::make_in_range(neg, c, e_byte - kExpBias);  // byte 1..127
  return DA::finish(neg, c, e_byte - kExpBias);
}

Decimal Decimal::from_image(std::string_view image8) {
  if (image8.size() >= 8) return from_image(reinterpret_cast<const uint8_t*>(image8.data()));
  uint8_t buf[8] = {};
  std::memcpy(buf, image8.data(), image8.size());
  return from_image(buf);
}

void Decimal::to_image(uint8_t* p) const {
  uint64_t w = 0;
  if (coef() != 0) {
    const uint64_t c = static_cast<uint64_t>(coef());
    const uint32_t hi = static_cast<uint32_t>(c / 100000000ULL);  // d1..d6
    const uint32_t lo = static_cast<uint32_t>(c % 100000000ULL);  // d7..d14
    const uint32_t l1 = lo / 10000;
    const uint32_t l2 = lo % 10000;
    const uint32_t h1 = hi / 10000;
    const uint32_t h2 = hi % 10000;
    w = static_cast<uint64_t>((neg() ? 0x80 : 0) | (exp() + kExpBias)) << 56 |
        static_cast<uint64_t>(kBcd.to_bcd[h1]) << 48 |
        static_cast<uint64_t>(kBcd.to_bcd[h2 / 100]) << 40 |
        static_cast<uint64_t>(kBcd.to_bcd[h2 % 100]) << 32 |
        static_cast<uint64_t>(kBcd.to_bcd[l1 / 100]) << 24 |
        static_cast<uint64_t>(kBcd.to_bcd[l1 % 100]) << 16 |
        static_cast<uint64_t>(kBcd.to_bcd[l2 / 100]) << 8 | kBcd.to_bcd[l2 % 100];
  }
  w = __builtin_bswap64(w);
  std::memcpy(p, &w, 8);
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
  // Reads a run of digits from pos; digits after the point lower the scale
  // of every kept digit, dropped digits before it raise it.
  auto digits = [&](size_t& pos, bool fraction) {
    bool read = false;
    while (pos < n && t[pos] >= '0' && t[pos] <= '9') {
      read = true;
      const int dg = t[pos] - '0';
      if (nsig < 15) {
        if (m != 0 || dg != 0) {
          m = m * 10 + static_cast<uint64_t>(dg);
          ++nsig;
        }
        if (fraction) --scale;
      } else if (!fraction) {
        ++scale;
      }
      ++pos;
    }
    return read;
  };
  bool any = digits(i, false);
  if (i < n && t[i] == '.') {
    size_t j = i + 1;
    const bool frac = digits(j, true);
    if (frac || any) {
      any = true;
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
  if (coef() == 0) return " 0";
  char dig[15];
  uint64_t c = static_cast<uint64_t>(coef());
  for (int i = 13; i >= 0; --i) {
    dig[i] = static_cast<char>('0' + c % 10);
    c /= 10;
  }
  int nd = 14;
  while (dig[nd - 1] == '0') --nd;
  const int p = exp() + 14;  // value = 0.dig x 10^p
  std::string s;
  s.reserve(32);
  s.push_back(neg() ? '-' : ' ');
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

std::string Decimal::to_cell_text() const {
  std::string s = to_text();
  if (s.front() == ' ') s.erase(0, 1);
  const size_t d = s.find('D');
  if (d != std::string::npos) s[d] = 'E';
  return s;
}

int32_t Decimal::to_int32() const {
  if (coef() == 0) return 0;
  uint64_t mag;
  if (exp() >= 0) {
    raise_error(err::overflow);  // at least 10^13
  } else {
    const int k = -exp();
    if (k > 14) return 0;
    const uint64_t c = static_cast<uint64_t>(coef());
    mag = div_p10(c, k);
    if (c - mag * kP10[k] >= kHalf[k]) ++mag;
  }
  if (neg()) {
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
  if (coef() == 0) return 0.0;
  const double v = static_cast<double>(coef()) * std::pow(10.0, exp());
  return neg() ? -v : v;
}

std::ostream& operator<<(std::ostream& os, const Decimal& d) {
  return os << d.to_text();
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

// x as an unevaluated sum of up to four long doubles, exact for every x of
// 10^-13 and more (c x 10^e needs up to 161 bits when e reaches 49): the
// trigonometric functions reduce each part separately, so even a whole
// number of 40 digits keeps its exact angle.
struct Parts {
  long double v[4] = {0.0L, 0.0L, 0.0L, 0.0L};
};

Parts exact_parts(const Decimal& x) {
  Parts p;
  const Split s = split(x);
  const int e = DA::exp(x);
  if (e <= 27) {
    p.v[0] = s.hi;
    p.v[1] = s.lo;
    return p;
  }
  // c x 10^27 = h1 + l1 exactly, then each times 10^(e-27) exactly.
  const long double c = static_cast<long double>(DA::coef(x));
  const long double b = kP10L[e - 27];
  const long double h1 = c * kP10L[27];
  const long double l1 = std::fma(c, kP10L[27], -h1);
  p.v[0] = h1 * b;
  p.v[1] = std::fma(h1, b, -p.v[0]);
  p.v[2] = l1 * b;
  p.v[3] = std::fma(l1, b, -p.v[2]);
  if (DA::neg(x))
    for (long double& v : p.v) v = -v;
  return p;
}

// sin and cos of the sum of the parts by the angle-addition formulas.
void sin_cos(const Parts& p, long double* sn, long double* cs) {
  long double s = std::sin(p.v[0]);
  long double c = std::cos(p.v[0]);
  for (int i = 1; i < 4; ++i) {
    if (p.v[i] == 0.0L) continue;
    const long double si = std::sin(p.v[i]);
    const long double ci = std::cos(p.v[i]);
    const long double s2 = s * ci + c * si;
    c = c * ci - s * si;
    s = s2;
  }
  *sn = s;
  *cs = c;
}

// Rounds a long double result to 14 digits. Infinite results overflow; a
// NaN means the argument was outside the function's domain. The value is cut
// (not rounded) to 18 digits first, so the final rounding sees the digits
// the long double really holds and no second rounding creeps in.
Decimal from_long(long double v) {
  if (std::isnan(v)) raise_error(err::illegal_function);
  if (std::isinf(v)) raise_error(err::overflow);
  if (v == 0.0L) return Decimal();
  const bool neg = v < 0;
  if (neg) v = -v;
  int e10 = static_cast<int>(std::floor(std::log10(v)));
  if (e10 > 70) raise_error(err::overflow);
  if (e10 < -70) return Decimal();
  long double s = scale10(v, 17 - e10);
  if (s >= 1e18L) {
    ++e10;
    s = scale10(v, 17 - e10);
  } else if (s < 1e17L) {
    --e10;
    s = scale10(v, 17 - e10);
  }
  uint64_t m = static_cast<uint64_t>(s);
  if (m >= kP10[18]) m = kP10[18] - 1;
  if (m < kP10[17]) m = kP10[17];
  return DA::round_known(neg, m, 4, e10 - 17);
}

// x + t for a small correction t (|t| below a tenth of |x|), rounded to 14
// digits. Results next to a short decimal (e^x, cos x and x^y next to 1,
// sin x and tan x next to a small x) sit on the edge of a tie surprisingly
// often (e^-1E-7 = .99999990000000499999...), so the sum is formed exactly
// in units of 10^-16 of x's last digit, from a t that the caller gives to
// full relative precision; a long double alone could not tell such a value
// from the tie.
Decimal x_plus(const Decimal& x, long double t) {
  const int e = DA::exp(x) - 16;
  const u128 base = static_cast<u128>(DA::coef(x)) * kP10[16];  // 29 or 30 digits
  const long double scaled = std::floor(scale10(DA::neg(x) ? -t : t, -e));
  const u128 m = scaled >= 0 ? base + static_cast<u128>(scaled) : base - static_cast<u128>(-scaled);
  return DA::finish128(DA::neg(x), m, e);
}

Decimal dec_one() {
  return DA::make(false, kCoefMin, -13);
}

Decimal one_plus(long double t) {
  return x_plus(dec_one(), t);
}

bool is_integer(const Decimal& x) {
  return !DA::has_fraction(x);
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
// in an underflow to zero. Near 0 the result is 1 + (e^hi - 1) + e^hi lo.
Decimal exp_split(long double hi, long double lo) {
  if (hi + lo > 146.0L) raise_error(err::overflow);
  if (hi + lo < -151.0L) return Decimal();
  if (std::fabs(hi) < 0.25L) return one_plus(std::expm1(hi) + std::exp(hi) * lo);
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
  // Integer powers of short numbers are formed exactly (c^n in 128 bits,
  // for negative n a quotient of 128-bit integers) and rounded once.
  if (yint && dec_abs(y) <= Decimal::from_int(200)) {
    const int n = y.to_int32();
    uint64_t c = DA::coef(ax);
    int e = DA::exp(ax);
    while (c % 10 == 0) {
      c /= 10;
      ++e;
    }
    const int an = n < 0 ? -n : n;
    u128 pw = 1;
    bool fits = true;
    for (int i = 0; i < an && fits; ++i) fits = !__builtin_mul_overflow(pw, c, &pw);
    const long ee = static_cast<long>(e) * n;  // exponent of the result
    // |ee| stays below 77 x 200, so the range checks of the rounding see
    // the true exponent.
    if (fits && n > 0) return DA::finish128(neg, pw, static_cast<int>(ee));
    if (fits && (pw >> 63) == 0) {
      // x^n = 10^ee / pw; 10^k / pw has 15 to 17 digits and its floor
      // decides the rounding.
      const int k = digits64(static_cast<uint64_t>(pw)) + 15;
      u128 num = 1;
      for (int i = 0; i < k; ++i) num *= 10;
      return DA::finish128(neg, num / pw, static_cast<int>(ee - k));
    }
  }
  // x^y = e^(y ln x). Exact results (1.1^0.5 squared, 2^0.5 ^ 2) come out
  // right: the long double value lies within about 10^-18 of them.
  const long double lnx = ln_long(ax);
  const Split ys = split(y);
  const long double t_hi = ys.hi * lnx;
  const long double t_lo = std::fma(ys.hi, lnx, -t_hi) + ys.lo * lnx;
  const Decimal r = exp_split(t_hi, t_lo);
  return neg ? -r : r;
}

// The library reduces each part of the argument exactly, so results near a
// zero of sine or cosine keep their digits. For small x the results are x
// (or 1) plus a short series, added exactly.
constexpr long double kSmall = 1e-3L;

Decimal dec_sin(const Decimal& x) {
  if (x.is_zero()) return x;
  const Split s = split(x);
  if (std::fabs(s.hi) < kSmall) {
    const long double x2 = s.hi * s.hi;
    return x_plus(x, -s.hi * x2 / 6 * (1 - x2 / 20 * (1 - x2 / 42 * (1 - x2 / 72))));
  }
  long double sn;
  long double cs;
  sin_cos(exact_parts(x), &sn, &cs);
  return from_long(sn);
}

Decimal dec_cos(const Decimal& x) {
  const Split s = split(x);
  if (std::fabs(s.hi) < 0.5L) {
    // cos x = 1 - 2 sin^2(x/2), the small part to full relative precision.
    const long double h = std::sin(s.hi / 2) + (s.lo / 2) * std::cos(s.hi / 2);
    return one_plus(-2 * h * h);
  }
  long double sn;
  long double cs;
  sin_cos(exact_parts(x), &sn, &cs);
  return from_long(cs);
}

Decimal dec_tan(const Decimal& x) {
  if (x.is_zero()) return x;
  const Split s = split(x);
  if (std::fabs(s.hi) < kSmall) {
    const long double x2 = s.hi * s.hi;
    return x_plus(
        x, s.hi * x2 * (1.0L / 3 + x2 * (2.0L / 15 + x2 * (17.0L / 315 + x2 * 62.0L / 2835))));
  }
  long double sn;
  long double cs;
  sin_cos(exact_parts(x), &sn, &cs);
  return from_long(sn / cs);
}

Decimal dec_atn(const Decimal& x) {
  const Split s = split(x);
  if (x.is_zero()) return x;
  if (std::fabs(s.hi) < kSmall) {
    const long double x2 = s.hi * s.hi;
    return x_plus(x, -s.hi * x2 * (1.0L / 3 - x2 * (1.0L / 5 - x2 * (1.0L / 7 - x2 / 9))));
  }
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

// ROUND(x, n) is FIX(x x P + H) / P with P = 10^n and H = +-0.5 computed
// exactly, so a negative n makes P = INT(10^n + 0.5) zero and the division
// fail. (The rounding itself, Decimal::round_places, works on the packed
// word: with 14-digit arithmetic the sum x x P + H would itself round when
// x x P has 14 integer digits, pushing an already rounded number up one
// unit.)
void Decimal::round_places_negative() {
  raise_error(err::division_by_zero);
}

}  // namespace mox
