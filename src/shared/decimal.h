// Decimal numbers: the system's one number type.
//
// A `Decimal` is a sign, a power-of-ten exponent and 14 significant decimal
// digits. Every operation is exact decimal arithmetic whose result is
// correctly rounded to 14 significant digits, ties away from zero. Non-zero
// magnitudes run from 1E-64 up to below 1E63: a smaller result becomes 0, a
// larger one raises error 6 (overflow). Division by zero raises error 11, a
// function outside its domain raises error 5. Errors are raised as `Trap`
// (trap.h).
//
// The 8-byte image is the stored form of a number in cell records and
// formula code: byte 0 holds the sign in bit 7 and the exponent + 64 in bits
// 0-6, bytes 1-7 hold the 14 digits as packed decimal, high nibble first; the
// value is 0.d1d2...d14 x 10^(exponent - 64), and zero is eight zero bytes.
// The 4-byte short form `Decimal4` has the same layout with 6 digits.
//
// `Decimal` is trivially copyable and never allocates, so the evaluator can
// keep tables of them on its hot path. The commonest steps of a
// recalculation, a sum of two numbers of one sign, a division by a divisor
// made ready once (`Divisor`) and `ROUND`, are inline here so that callers
// in other files run them without a call; the other cases, and every
// raised error, go to decimal.cpp.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>

namespace mox {

// Powers of ten and the division by them, shared by the inline steps below
// and by decimal.cpp.
namespace decimal_detail {

__extension__ typedef unsigned __int128 u128;

inline constexpr uint64_t kP10[20] = {1ULL,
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

// Half of 10^r: the smallest dropped part that rounds up.
inline constexpr uint64_t kHalf[20] = {0,
                                       5ULL,
                                       50ULL,
                                       500ULL,
                                       5000ULL,
                                       50000ULL,
                                       500000ULL,
                                       5000000ULL,
                                       50000000ULL,
                                       500000000ULL,
                                       5000000000ULL,
                                       50000000000ULL,
                                       500000000000ULL,
                                       5000000000000ULL,
                                       50000000000000ULL,
                                       500000000000000ULL,
                                       5000000000000000ULL,
                                       50000000000000000ULL,
                                       500000000000000000ULL,
                                       5000000000000000000ULL};

inline constexpr uint64_t kCoefMin = 10000000000000ULL;   // 10^13
inline constexpr uint64_t kCoefEnd = 100000000000000ULL;  // 10^14
inline constexpr uint64_t kCoefMask = (uint64_t{1} << 47) - 1;
inline constexpr int kExpBias = 78;  // exponent byte = exponent + 78

// Reciprocals for dividing by 10^r with one multiplication: R = ceil(2^(64+k)
// / 10^r) with 2^k <= 10^r < 2^(k+1). floor(m x R / 2^(64+k)) is exactly
// floor(m / 10^r) for every m below 2^63 (the error m/2^(64+k) stays under
// 1/10^r), which covers every magnitude the arithmetic forms.
struct Reciprocal {
  uint64_t mul;
  int shift;
};
struct ReciprocalTable {
  Reciprocal r[20];
  constexpr ReciprocalTable() : r() {
    r[0] = {0, 0};
    for (int i = 1; i < 20; ++i) {
      const int k = 63 - __builtin_clzll(kP10[i]);
      const u128 num = static_cast<u128>(1) << (64 + k);
      r[i] = {static_cast<uint64_t>((num + kP10[i] - 1) / kP10[i]), k};
    }
  }
};
inline constexpr ReciprocalTable kRecip;

// m / 10^r for m < 2^63.
__attribute__((always_inline)) inline uint64_t div_p10(uint64_t m, int r) {
  if (r == 0) return m;
  const u128 p = static_cast<u128>(m) * kRecip.r[r].mul;
  return static_cast<uint64_t>(p >> 64) >> kRecip.r[r].shift;
}

// A divisor whose reciprocal is a short decimal (decimal.cpp keeps the
// table of them and says which they are): the quotient by it is a product,
// rounded once.
struct ExactDivisor {
  uint64_t coef = 0;   // the divisor's 14-digit coefficient (0 in the free slot)
  uint64_t wide = 0;   // the least ca for which ca x m has 15 + r0 digits
  uint64_t mul = 0;    // m
  uint64_t mul10 = 0;  // 10 m
  uint64_t half = 0;   // 10^(r0 + 1) / 2
  uint64_t recip = 0;  // the reciprocal of 10^(r0 + 1) (see kRecip)
  int shift = 0;
  int exp = 0;  // a / b = q x 10^(exp(a) - exp(b) + exp + 1) for a wide product, one less else
};

// The 14-digit coefficient of a / b for a dividend with the non-zero
// coefficient ca and the divisor's entry x; `e_add` receives what to add
// to exp(a) - exp(b) for the quotient's exponent.
__attribute__((always_inline)) inline uint64_t exact_quotient(uint64_t ca, const ExactDivisor& x,
                                                              int& e_add) {
  const int wide = ca >= x.wide ? 1 : 0;
  const uint64_t p = ca * (wide ? x.mul : x.mul10);  // 15 + r0 digits
  uint64_t q = static_cast<uint64_t>((static_cast<u128>(p + x.half) * x.recip) >> 64) >> x.shift;
  e_add = x.exp + wide;
  if (q == kCoefEnd) {
    q = kCoefMin;
    ++e_add;
  }
  return q;
}

}  // namespace decimal_detail

class Decimal {
 public:
  constexpr Decimal() = default;  // zero

  // Exact conversion from an integer (any 32-bit value).
  static Decimal from_int(int32_t v);
  // The number held in an 8-byte image (bytes read as stored; a malformed
  // image, such as a nibble above 9, reads as the nearest sensible value and
  // never fails).
  static Decimal from_image(const uint8_t* image8);
  // The first 8 bytes of image8; a shorter string reads as if padded with
  // zero bytes.
  static Decimal from_image(std::string_view image8);
  void to_image(uint8_t* image8) const;
  std::array<uint8_t, 8> image() const;
  std::string image_string() const;  // the 8 bytes as a string

  // Text to number: optional sign, digits, optional point and digits,
  // optional exponent "E" with optional sign; stops at the first character
  // that does not fit and yields 0 when no digits were read. `used`, when
  // given, receives the number of characters consumed (0 when no digits were
  // read). Leading blanks are skipped, so the output of to_text reads back;
  // for the same reason the exponent letter may be "E", "e", "D" or "d". An
  // exponent letter without digits after it is not consumed ("1E" reads as
  // 1, one character). Digits beyond the 14th round the value (half away from
  // zero). Overflow raises 6; a value below 1E-64 reads as 0.
  static Decimal parse(std::string_view text, size_t* used = nullptr);

  // Number to text: shortest form with at most 14 significant digits, a
  // leading blank for zero and positive values, "-" for negative ones, no
  // trailing zeros and no point for whole numbers; numbers below 1 have no
  // zero before the point (" .5", "-.25"). The plain form is used while the
  // number has at most 14 digits before the point and at most 14 after it
  // (so every value below 1E14 rounded to 14 places or fewer is plain: 1E-14
  // gives " .00000000000001"); otherwise the exponent form: the first digit,
  // a point and the other digits when there are any, "D", the exponent's
  // sign and two digits (" 1D+14", " 1.5D+20", "-1D-15", " 3.3333333333333D-02").
  std::string to_text() const;
  // The text of a number as a cell holds it and as the exchange files carry
  // it: to_text() without its leading blank and with "E" for the exponent
  // ("12.5", "-3", ".5", "1.5E+20"), which the formula parser and other
  // programs read back.
  std::string to_cell_text() const;

  // Rounds to the nearest integer (ties away from zero); a result outside
  // -32768..32767 raises 6.
  int16_t to_int16() const;
  // As to_int16, for the wider range of a 32-bit integer.
  int32_t to_int32() const;
  // The value as a binary double (for benchmarks and diagnostics only).
  double to_double() const;

  // The error marker -1E-15: a formula that has no numeric value holds it.
  static Decimal error_marker();

  // Whether ROUND(*this, n) gives `r`, a number that rounding to n places
  // leaves as it is: 1 when it does, 0 when not, and -1 when that is not
  // told here (ROUND then tells). It is told from the coefficients when
  // the two have one sign and one exponent and the rounding drops 1 to 14
  // of this number's digits: r's coefficient is then a multiple of the unit
  // u of the n-th place, and this number rounds to it exactly when its own
  // coefficient lies in [r - u/2, r + u/2), which one unsigned comparison
  // of the difference tells (a rounding that carries into a new place, or
  // drops every digit, lies outside).
  __attribute__((always_inline)) int rounds_to(const Decimal& r, int n) const {
    using namespace decimal_detail;
    if (n < 0 || n > 14 || (key_ ^ r.key_) < 0) return -1;
    const uint64_t ma = static_cast<uint64_t>(key_ < 0 ? -key_ : key_);
    const uint64_t mr = static_cast<uint64_t>(r.key_ < 0 ? -r.key_ : r.key_);
    const uint64_t e = ma >> 47;
    if (e != mr >> 47) return -1;
    const int k = kExpBias - n - static_cast<int>(e);
    if (k <= 0 || k > 14) return -1;
    return (ma & kCoefMask) - (mr & kCoefMask) + kHalf[k] < kP10[k] ? 1 : 0;
  }

  bool is_error_marker() const { return key_ == -((int64_t{50} << 47) | 10000000000000); }

  bool is_zero() const { return key_ == 0; }
  bool is_negative() const { return key_ < 0; }

  friend Decimal operator+(const Decimal& a, const Decimal& b) { return sum(a.key_, b.key_); }
  friend Decimal operator-(const Decimal& a, const Decimal& b) { return sum(a.key_, -b.key_); }
  // Taken by value: a Decimal is one word and travels in a register.
  friend Decimal operator*(Decimal a, Decimal b);
  friend Decimal operator/(Decimal a, Decimal b);
  Decimal operator-() const;
  Decimal& operator+=(const Decimal& b) { return *this = *this + b; }
  Decimal& operator-=(const Decimal& b) { return *this = *this - b; }
  Decimal& operator*=(const Decimal& b) { return *this = *this * b; }
  Decimal& operator/=(const Decimal& b) { return *this = *this / b; }
  friend bool operator==(const Decimal& a, const Decimal& b);
  friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);

  // An integer that orders exactly like the numbers: comparing two keys is
  // comparing the two values.
  int64_t order_key() const { return key_; }

  // a + b and a - b into `out`, as + and - compute them, except that a
  // result past the largest number gives false (and leaves `out` as it
  // was) instead of raising overflow: a sheet whose values pass it meets
  // that in every pass, and a raised error costs far more than a sum.
  __attribute__((always_inline)) friend bool try_add(const Decimal& a, const Decimal& b,
                                                     Decimal& out) {
    return sum_within(a.key_, b.key_, out);
  }
  __attribute__((always_inline)) friend bool try_sub(const Decimal& a, const Decimal& b,
                                                     Decimal& out) {
    return sum_within(a.key_, -b.key_, out);
  }

 private:
  friend struct DecimalAccess;
  friend class Divisor;
  // The value packed in one word that orders like the numbers, so a copy,
  // a comparison and a return are single machine words. The magnitude is
  // (exponent byte << 47) | coefficient: the coefficient is 0 (zero, and
  // the whole word is 0, so zero has one form) or has exactly 14 digits
  // (10^13 <= c < 10^14 < 2^47), the exponent byte runs from 1 to 127 and
  // the value is c x 10^(byte - 78). A negative number holds the negated
  // magnitude.
  int64_t key_ = 0;

  uint64_t mag() const { return static_cast<uint64_t>(key_ < 0 ? -key_ : key_); }
  uint64_t coef() const { return mag() & ((uint64_t{1} << 47) - 1); }
  // The power of ten of the coefficient (-77 to 49); meaningless for zero.
  int exp() const { return static_cast<int>(mag() >> 47) - 78; }
  bool neg() const { return key_ < 0; }

  // The sum of the numbers with keys ka and kb (a difference passes the
  // negated key). Operands of one sign, the usual case of sums of like
  // numbers, are added here (add_magnitudes); everything else, and an
  // overflow, goes to sum_general.
  static Decimal sum(int64_t ka, int64_t kb) {
    if ((ka ^ kb) >= 0) {
      Decimal d;
      if (add_magnitudes(ka, kb, d)) return d;
    }
    return sum_general(ka, kb);
  }

  // The sum of two numbers of one sign (keys ka and kb, either of them
  // perhaps zero) into `out`; false, with `out` as it was, when it passes
  // the largest number. With a the operand of the larger exponent and d the
  // exponents' difference: for d up to 4 the exact sum ca x 10^d + cb fits
  // a word; from 5 on the larger is scaled by 10^4 and the smaller cut to
  // the same unit, and as at least four digits are then dropped, the
  // rounding of the cut sum is that of the exact one; from 15 on the
  // smaller is below a tenth of the larger's last digit and the larger
  // stands. The kept digits are rounded half up (away from zero).
  // `kPositive`: both keys are known to be 0 or more, so they are the
  // magnitudes and the sum is positive.
  template <bool kPositive = false>
  __attribute__((always_inline)) static bool add_magnitudes(int64_t ka, int64_t kb, Decimal& out) {
    using namespace decimal_detail;
    uint64_t ma = static_cast<uint64_t>(kPositive || ka >= 0 ? ka : -ka);
    uint64_t mb = static_cast<uint64_t>(kPositive || kb >= 0 ? kb : -kb);
    if (ma < mb) std::swap(ma, mb);  // magnitudes order like the values
    const uint64_t ea = ma >> 47, eb = mb >> 47;
    const uint64_t ca = ma & kCoefMask, cb = mb & kCoefMask;
    uint64_t q, e;
    if (ea == eb) {
      q = ca + cb;
      e = ea;
      if (q >= kCoefEnd) {
        q = (q + 5) / 10;
        ++e;
      }
    } else if (cb == 0 || ea - eb >= 15) {
      out.key_ =
          !kPositive && (ka < 0 || kb < 0) ? -static_cast<int64_t>(ma) : static_cast<int64_t>(ma);
      return true;
    } else {
      const int d = static_cast<int>(ea - eb);
      uint64_t m;
      int r;
      if (d <= 4) {
        m = ca * kP10[d] + cb;  // below 2 x 10^18
        r = d + (m >= kP10[14 + d] ? 1 : 0);
        e = eb;
      } else {
        m = ca * kP10[4] + div_p10(cb, d - 4);
        r = 4 + (m >= kP10[18] ? 1 : 0);
        e = ea - 4;
      }
      q = div_p10(m + kHalf[r], r);
      e += static_cast<uint64_t>(r);
      if (q == kCoefEnd) {
        q = kCoefMin;
        ++e;
      }
    }
    if (e > 127) return false;
    const int64_t k = static_cast<int64_t>((e << 47) | q);
    out.key_ = !kPositive && (ka < 0 || kb < 0) ? -k : k;
    return true;
  }
  static Decimal sum_general(int64_t ka, int64_t kb);
  static bool sum_within(int64_t ka, int64_t kb, Decimal& out);

  // ROUND for 0 <= n <= 14: rounds |x| to the multiple of 10^-n (half away
  // from zero) on the packed word. k is the number of the coefficient's
  // digits below the n-th place: none means x is its own rounded value, even
  // where x x 10^n would be beyond the range of numbers; more than 14 (zero
  // among them) leaves nothing. Adding half a unit of the last kept place
  // before the truncating division rounds half up; the kept digits, shifted
  // back, are a 14-digit coefficient again unless the rounding carried into
  // a new place, and are 0 only when all 14 digits are dropped.
  __attribute__((always_inline)) void round_places(int n) {
    using namespace decimal_detail;
    const int64_t key = key_;
    const uint64_t mag = static_cast<uint64_t>(key < 0 ? -key : key);
    uint64_t e = mag >> 47;
    const int k = kExpBias - n - static_cast<int>(e);
    if (k <= 0) return;
    if (k > 14) {
      key_ = 0;
      return;
    }
    // c + 10^k / 2 < 1.5 x 10^14, well inside the range of div_p10.
    uint64_t coef = div_p10((mag & kCoefMask) + kHalf[k], k) * kP10[k];
    if (coef == 0) {
      key_ = 0;
      return;
    }
    if (coef == kCoefEnd) {
      coef = kCoefMin;
      ++e;
    }
    const int64_t m = static_cast<int64_t>((e << 47) | coef);
    key_ = key < 0 ? -m : m;
  }
  // Raises the error of a negative count of places.
  [[noreturn]] static void round_places_negative();
  friend void ROUND(Decimal& x, int16_t n);
};

inline bool operator==(const Decimal& a, const Decimal& b) {
  return a.key_ == b.key_;
}
inline std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
  return a.order_key() <=> b.order_key();
}

// Whether a + b passes the largest number, so that the sum raises overflow
// (6), told without computing it: only numbers of one sign can, one of
// them in the top decade (1E62 up), and then exactly when the correctly
// rounded sum reaches 1E63. (For a - b, ask about a + (-b).)
inline bool sum_overflows(const Decimal& a, const Decimal& b) {
  using namespace decimal_detail;
  const int64_t ka = a.order_key(), kb = b.order_key();
  if (ka == 0 || kb == 0 || (ka ^ kb) < 0) return false;
  uint64_t ma = static_cast<uint64_t>(ka < 0 ? -ka : ka);
  uint64_t mb = static_cast<uint64_t>(kb < 0 ? -kb : kb);
  if (ma < mb) std::swap(ma, mb);
  if ((ma >> 47) < 127) return false;
  // In units of the larger one's last digit, the sum is ca + cb / 10^k.
  const int k = 127 - static_cast<int>(mb >> 47);
  const uint64_t ca = ma & kCoefMask, cb = mb & kCoefMask;
  if (k >= 19) return false;  // cb / 10^k is below 1/10^5: ca stays below 10^14 - 1/2
  const uint64_t s = ca + cb / kP10[k];
  return s >= kCoefEnd || (k > 0 && s == kCoefEnd - 1 && cb % kP10[k] >= kHalf[k]);
}

// The sum of keys ka and kb as sum() forms it; only numbers of one sign can
// pass the largest number.
__attribute__((always_inline)) inline bool Decimal::sum_within(int64_t ka, int64_t kb,
                                                               Decimal& out) {
  // Sums of positive numbers, the commonest, skip the signs.
  if ((ka | kb) >= 0) return add_magnitudes<true>(ka, kb, out);
  if ((ka ^ kb) >= 0) return add_magnitudes(ka, kb, out);
  out = sum_general(ka, kb);
  return true;
}

// One divisor made ready for dividing many numbers by it: divide(a, q)
// gives q = a / b exactly as a / b does, without looking the divisor up
// each time.
class Divisor {
 public:
  Divisor() = default;  // the divisor 0
  explicit Divisor(const Decimal& b);
  // a / b into `q`. For a divisor with a short reciprocal, false (with `q`
  // as it was) when the quotient passes the largest number; for another
  // divisor false when it is 0, and any other error a / b raises is raised.
  __attribute__((always_inline)) bool divide(const Decimal& a, Decimal& q) const {
    using namespace decimal_detail;
    if (!exact_) {
      if (b_.is_zero()) return false;
      q = a / b_;
      return true;
    }
    const int64_t ka = a.key_;
    if (ka == 0) {
      q = Decimal();
      return true;
    }
    const uint64_t mag = static_cast<uint64_t>(ka < 0 ? -ka : ka);
    int e_add;
    const uint64_t c = exact_quotient(mag & kCoefMask, x_, e_add);
    // The exponent byte of the quotient: below 1 it is below the smallest
    // number (0), above 127 past the largest.
    const int e = static_cast<int>(mag >> 47) + e_add + exp_;
    if (e > 127) return false;
    if (e < 1) {
      q = Decimal();
      return true;
    }
    const int64_t m = static_cast<int64_t>((static_cast<uint64_t>(e) << 47) | c);
    q.key_ = (ka < 0) != b_.is_negative() ? -m : m;
    return true;
  }

 private:
  decimal_detail::ExactDivisor x_{};
  Decimal b_;
  bool exact_ = false;
  int exp_ = 0;  // -exp(b)
};

// Writes to_text(), so test failures and diagnostics show the number.
std::ostream& operator<<(std::ostream& os, const Decimal& d);

// Functions of the formula language and of the system's routines.
Decimal dec_abs(const Decimal& x);
Decimal dec_sgn(const Decimal& x);   // -1, 0 or 1
Decimal dec_fix(const Decimal& x);   // truncation towards zero
Decimal dec_int(const Decimal& x);   // floor
Decimal dec_ln(const Decimal& x);    // x <= 0 raises 5
Decimal dec_exp(const Decimal& x);   // overflow raises 6
Decimal dec_sqrt(const Decimal& x);  // x < 0 raises 5
// x^y for any real y: integer powers of ten and integer powers whose exact
// value fits 14 digits are exact; 0^y with y < 0 raises 11, a negative x with
// a y that is not whole raises 5, 0^0 is 1.
Decimal dec_pow(const Decimal& x, const Decimal& y);
Decimal dec_sin(const Decimal& x);
Decimal dec_cos(const Decimal& x);
Decimal dec_tan(const Decimal& x);
Decimal dec_atn(const Decimal& x);

// Pseudo-random numbers in [0, 1), seedable.
class DecimalRandom {
 public:
  void seed(uint64_t s);
  Decimal next();

 private:
  uint64_t state_ = 0x853c49e6748fea9bULL;
};

// The short 4-byte form: 6 significant digits, same layout as the long one.
class Decimal4 {
 public:
  constexpr Decimal4() = default;
  // Keeps 6 significant digits (rounded, ties away from zero).
  static Decimal4 from(const Decimal& d);
  Decimal to_decimal() const;
  std::array<uint8_t, 4> image() const;
  static Decimal4 from_image(const uint8_t* image4);
  friend bool operator==(const Decimal4&, const Decimal4&) = default;

 private:
  std::array<uint8_t, 4> image_{};
};

// Rounds x to n decimal places, ties away from zero; n > 14 leaves x as it is.
// A number with no digits after its n-th place is already rounded and stays
// as it is, however large: rounding never overflows. A negative n raises 11
// (the scale 10^n would be a zero divisor).
__attribute__((always_inline)) inline void ROUND(Decimal& x, int16_t n) {
  if (n > 14) return;
  if (n < 0) Decimal::round_places_negative();
  x.round_places(n);
}

namespace decimal_detail {
// The quotient by the long division alone, without the shortcut for exact
// divisors that a / b takes: the tests compare the two.
Decimal long_quotient(const Decimal& a, const Decimal& b);
}  // namespace decimal_detail

}  // namespace mox
