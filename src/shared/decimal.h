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
// keep tables of them on its hot path.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

namespace mox {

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
  bool is_error_marker() const { return key_ == -((int64_t{50} << 47) | 10000000000000); }

  bool is_zero() const { return key_ == 0; }
  bool is_negative() const { return key_ < 0; }

  friend Decimal operator+(const Decimal& a, const Decimal& b);
  friend Decimal operator-(const Decimal& a, const Decimal& b);
  friend Decimal operator*(const Decimal& a, const Decimal& b);
  friend Decimal operator/(const Decimal& a, const Decimal& b);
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

 private:
  friend struct DecimalAccess;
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
};

inline bool operator==(const Decimal& a, const Decimal& b) {
  return a.key_ == b.key_;
}
inline std::strong_ordering operator<=>(const Decimal& a, const Decimal& b) {
  return a.order_key() <=> b.order_key();
}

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
// as it is, however large: rounding never overflows.
void ROUND(Decimal& x, int16_t n);

}  // namespace mox
