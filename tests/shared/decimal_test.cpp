// Decimal numbers: arithmetic, conversions, byte images, the short form,
// ROUND and the functions, as tables of operation, operands and expected
// result. The expected values of the reference tables (AgainstReference,
// ShortReciprocalsAgainstReference, ToFourteenDigits, HardCases) come from
// an independent computation rounded to 14 significant digits half away
// from zero: decimal_reference.py beside this file makes new rows and checks
// every row (the decimal_reference test).
#include "shared/decimal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "shared/trap.h"

namespace mox {
namespace {

// Turns a table's text into a number. Parsing raises when the text rounds to 1E63 or more, so an
// operand has to lie inside the range; digits past the fourteenth are rounded here, before the
// operation under test sees the value. "12345678901234.5", for instance, arrives as
// 12345678901235.
Decimal D(const char* text) {
  return Decimal::parse(text);
}

// The error number a computation raises, or nullopt when it raises none.
template <typename F>
std::optional<int16_t> raised(F&& f) {
  // Only a Trap counts as a raised error. Another exception type passes through to the test
  // framework, so it cannot be mistaken for an error number. The result of `f` is dropped, which
  // is why callers cast their expression to void.
  try {
    f();
  } catch (const Trap& t) {
    return t.code;
  }
  return std::nullopt;
}

// Writes two capital digits per byte with one blank between bytes and none at the end: 0x41, 0x10
// gives "41 10". The image tables are written in exactly this form, so images can be compared as
// strings and a failure shows readable bytes.
std::string hex(const uint8_t* p, size_t n) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    if (i) s += ' ';
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

std::string hex(const std::array<uint8_t, 8>& a) {
  return hex(a.data(), 8);
}

// The reverse of `hex`. It relies on the fixed layout of two digits and one separator, so a
// doubled blank in a table row would shift the digit pairs read after it.
std::vector<uint8_t> bytes(const std::string& hexs) {
  std::vector<uint8_t> out;
  // The condition amounts to i < size. For "41 10", of length 5, i takes 0 and 3 and stops at 6,
  // giving two bytes; the last pair needs no separator after it.
  for (size_t i = 0; i + 1 < hexs.size() + 1; i += 3)
    out.push_back(static_cast<uint8_t>(std::stoi(hexs.substr(i, 2), nullptr, 16)));
  return out;
}

// An expected result: the text of the value, or an error number.
struct Case {
  // Must be one of the names `run_op` compares against. A misspelt name comes back as "unknown
  // op", which equals no expected text, so the row fails instead of being skipped.
  const char* op;
  const char* a;
  // Parsed for each row, even where the operation takes one operand. Those rows leave it empty and
  // the operation does not look at it.
  const char* b;
  // Compared character by character with the output of to_text, so a result that is zero or
  // positive needs the blank that stands in the place of the sign: " .3", not ".3" or "0.3".
  const char* want;  // text of the result, or "#6", "#11", "#5"
};

// Runs one row and folds both kinds of outcome into one string, so a table can mix values and
// errors. A result that overflows gives "#6", a zero divisor "#11" and an argument outside a
// function's domain "#5".
std::string run_op(const Case& c) {
  // The operands are parsed before the try block on purpose: an operand that is itself out of
  // range escapes as an exception instead of passing as the "#6" that a row may expect from its
  // operation.
  const Decimal a = D(c.a);
  const Decimal b = D(c.b);
  const std::string op = c.op;
  try {
    Decimal r;
    if (op == "add")
      r = a + b;
    else if (op == "sub")
      r = a - b;
    else if (op == "mul")
      r = a * b;
    else if (op == "div")
      r = a / b;
    else if (op == "LOG")
      r = dec_ln(a);
    else if (op == "EXP")
      r = dec_exp(a);
    else if (op == "SQR")
      r = dec_sqrt(a);
    else if (op == "SIN")
      r = dec_sin(a);
    else if (op == "COS")
      r = dec_cos(a);
    else if (op == "TAN")
      r = dec_tan(a);
    else if (op == "ATN")
      r = dec_atn(a);
    else if (op == "POW")
      r = dec_pow(a, b);
    else if (op == "ABS")
      r = dec_abs(a);
    else if (op == "SGN")
      r = dec_sgn(a);
    else if (op == "FIX")
      r = dec_fix(a);
    else if (op == "INT")
      r = dec_int(a);
    else if (op == "neg")
      r = -a;
    else
      return "unknown op";
    return r.to_text();
  } catch (const Trap& t) {
    return "#" + std::to_string(t.code);
  }
}

// Uses EXPECT, so one wrong row does not hide the rows after it. The message names the operation
// and both operands, because the rows have no labels of their own.
void run_table(const std::vector<Case>& table) {
  for (const Case& c : table) EXPECT_EQ(run_op(c), c.want) << c.op << " " << c.a << " " << c.b;
}

// Sums are rounded once, from the exact value. 99999999999999 + 0.5 is a tie and goes up to 1D+14,
// while 12345678901234 - 0.50000001 is ...233.49999999 and goes down, so digits far below the last
// place still count. At the top the last place of 9.9999999999999E62 is 1E49: adding 4E48 changes
// nothing, adding 5E48 rounds to 1E63 and raises 6. At the bottom 2E-64 - 1.5E-64 is 5E-65, below
// the smallest number, and becomes 0.
TEST(DecimalArithmetic, AddAndSubtract) {
  run_table({
      {"add", "0.1", "0.2", " .3"},
      {"add", "1", "1", " 2"},
      {"add", "99999999999999", "1", " 1D+14"},
      {"add", "99999999999999", "0.5", " 1D+14"},
      {"add", "99999999999999", "0.4", " 99999999999999"},
      {"add", "99999999999999", "-0.5", " 99999999999999"},
      {"add", "-99999999999999", "-0.5", "-1D+14"},
      {"add", "1", "1E-13", " 1.0000000000001"},
      {"add", "1", "5E-14", " 1.0000000000001"},
      {"add", "1", "4.9E-14", " 1"},
      {"add", "-1", "-5E-14", "-1.0000000000001"},
      {"sub", "1", "1E-14", " .99999999999999"},
      {"sub", "1", "5E-15", " 1"},
      {"sub", "1", "6E-15", " .99999999999999"},
      {"add", "1E20", "1", " 1D+20"},
      {"sub", "1E20", "1", " 1D+20"},
      {"add", "1E30", "1", " 1D+30"},
      {"sub", "1E30", "1", " 1D+30"},
      {"sub", "1", "1E30", "-1D+30"},
      {"add", "12345678901234", "0.000001", " 12345678901234"},
      {"add", "12345678901234", "0.5", " 12345678901235"},
      {"sub", "12345678901234", "0.5", " 12345678901234"},
      {"sub", "12345678901234", "0.50000001", " 12345678901233"},
      {"sub", "1.0000000000001", "1", " .0000000000001"},
      {"sub", "0.3", "0.1", " .2"},
      {"add", "-0.5", "0.5", " 0"},
      {"sub", "5", "7", "-2"},
      {"add", "0", "-7", "-7"},
      {"sub", "0", "7", "-7"},
      {"sub", "0", "0", " 0"},
      {"add", "1E-64", "0", " 1D-64"},
      {"sub", "2E-64", "1.5E-64", " 0"},
      {"sub", "1.1E-63", "1E-63", " 1D-64"},
      {"add", "9.9999999999999E62", "4E48", " 9.9999999999999D+62"},
      {"add", "9.9999999999999E62", "5E48", "#6"},
      // Operands of one sign and exponent: a carry into a 15th digit.
      {"add", "99999999999999", "99999999999999", " 2D+14"},
      {"add", "50000000000001", "50000000000004", " 1.0000000000001D+14"},
      {"add", "-50000000000001", "-50000000000004", "-1.0000000000001D+14"},
      {"sub", "-50000000000001", "50000000000004", "-1.0000000000001D+14"},
      {"add", "50000000000001", "50000000000003", " 1D+14"},
      {"add", "1.25", "3.75", " 5"},
      {"add", "9.9999999999999E62", "9.9999999999999E62", "#6"},
      {"add", "5E62", "5E62", "#6"},
      {"sub", "-9.9999999999999E62", "1E49", "#6"},
      {"neg", "0", "", " 0"},
      {"neg", "-2.5", "", " 2.5"},
  });
  // The table compares texts; this compares the numbers themselves. Tenths are held exactly in
  // decimal, so the equality is strict, which it would not be in binary floating point.
  EXPECT_EQ(D("0.1") + D("0.2"), D("0.3"));
}

TEST(DecimalArithmetic, Multiply) {
  run_table({
      {"mul", "1.1", "1.1", " 1.21"},
      {"mul", "2", "3", " 6"},
      {"mul", "-2.5", "4", "-10"},
      {"mul", "-2.5", "-4", " 10"},
      {"mul", "12345679", "81", " 999999999"},
      {"mul", "99999999999999", "99999999999999", " 9.9999999999998D+27"},
      {"mul", "3.0000000000001", "5", " 15.000000000001"},
      {"mul", "1.0000000000001", "1.5", " 1.5000000000002"},
      {"mul", "1.0000000000001", "1.0000000000001", " 1.0000000000002"},
      {"mul", "3.1622776601684", "3.1622776601684", " 10"},
      {"mul", "0", "-5", " 0"},
      {"mul", "1E-40", "1E-24", " 1D-64"},
      {"mul", "1E-40", "1E-25", " 0"},
      {"mul", "9.9999999999999E-33", "1E-32", " 0"},
      {"mul", "1E62", "9.9999999999999", " 9.9999999999999D+62"},
      {"mul", "1E62", "10", "#6"},
      {"mul", "3.1622776601684E31", "3.1622776601684E31", "#6"},
      {"mul", "3.1622776601683E31", "3.1622776601683E31", " 9.9999999999995D+62"},
      {"mul", "-1E40", "1E40", "#6"},
  });
}

// The zero divisor is tested ahead of the zero dividend: 0 / 0 raises 11, while 0 / 5 is 0.
// 3.0000000000001 / 2 is 1.50000000000005, a tie that goes up. A quotient out of range is 0 at the
// small end (1E-60 / 1E10) and error 6 at the large end (1E60 / 1E-10).
TEST(DecimalArithmetic, Divide) {
  run_table({
      {"div", "1", "3", " .33333333333333"},
      {"div", "2", "3", " .66666666666667"},
      {"div", "-1", "3", "-.33333333333333"},
      {"div", "1", "7", " .14285714285714"},
      {"div", "10", "4", " 2.5"},
      {"div", "1", "8", " .125"},
      {"div", "3.0000000000001", "2", " 1.5000000000001"},
      {"div", "99999999999999", "99999999999999", " 1"},
      {"div", "1", "99999999999999", " .00000000000001"},
      {"div", "0", "5", " 0"},
      {"div", "1", "0", "#11"},
      {"div", "0", "0", "#11"},
      {"div", "1E-60", "1E10", " 0"},
      {"div", "1E60", "1E-10", "#6"},
      {"div", "1E-32", "1E32", " 1D-64"},
  });
}

// Operands at every exponent distance (0 to 23 places apart), both signs,
// coefficients at the edges (10^13, 10^14 - 1) and random, ties, products
// and quotients: expected values from an independent exact decimal
// reference rounded to 14 digits half away from zero.
TEST(DecimalArithmetic, AgainstReference) {
  // The tie rows come in threes on one coefficient. With 52353885638419, adding .5 gives ...420,
  // subtracting .5 leaves ...418.5, which returns to ...419, and adding .49999999999999 stays at
  // ...419. After them each random pair of operands is used twice, once multiplied and once
  // divided. The closing rows are products that end in a tie, such as 1.5 * 3.0000000000001 =
  // 4.50000000000015.
  run_table({
      {"add", "4.0260267247791E13", "2.5E13", " 65260267247791"},
      {"sub", "-1E13", "1.3E13", "-23000000000000"},
      {"add", "3E13", "-1E13", " 20000000000000"},
      {"sub", "-1E13", "-1.3E13", " 3000000000000"},
      {"sub", "9.6E12", "1E13", "-400000000000"},
      {"sub", "-9.873863558087E12", "9.9999999999999E13", "-1.0987386355809D+14"},
      {"sub", "8.8551E4", "-2.5433979830065E13", " 25433979918616"},
      {"sub", "-1E13", "-2.6E12", "-7400000000000"},
      {"add", "1E11", "1.962091447544E13", " 19720914475440"},
      {"add", "-9.8E11", "3.63552E5", "-979999636448"},
      {"sub", "-1.4E13", "1.3254388564998E11", "-14132543885650"},
      {"add", "-1.9E13", "-9.4006879503244E11", "-19940068795032"},
      {"add", "2.2659091051694E13", "1E10", " 22669091051694"},
      {"add", "-9.9999999999999E10", "2.9294364595252E13", " 29194364595252"},
      {"sub", "1E10", "-1E13", " 10010000000000"},
      {"add", "-4.8E10", "-7.6476564437502E13", "-76524564437502"},
      {"sub", "9.9999999999999E13", "4.72E-2", " 99999999999999"},
      {"sub", "4.1E13", "-3.2E9", " 41003200000000"},
      {"add", "-2.0025812964215E13", "9.4E9", "-20016412964215"},
      {"add", "-3.92021E5", "-3.2E9", "-3200392021"},
      {"sub", "9.09812192378E6", "1E13", "-9999990901878.1"},
      {"sub", "-8.909E-2", "9.9999999999999E13", "-99999999999999"},
      {"sub", "6.7660804504696E8", "-9.9999999999999E13", " 1.0000067660804D+14"},
      {"add", "-9.9999999999999E13", "-1E8", "-1.000001D+14"},
      {"add", "8.7296858301847E7", "2.6E13", " 26000087296858"},
      {"sub", "6.4E13", "-3.21570346626E5", " 64000000321570"},
      {"add", "-7.8E13", "2E6", "-77999998000000"},
      {"add", "-1.917E3", "-6.0346833420218E7", "-60348750.420218"},
      {"sub", "9.9999999999999E13", "9E6", " 99999990999999"},
      {"add", "4.9E13", "-6.2E6", " 48999993800000"},
      {"sub", "-5.4024564442615E13", "9.9999999999999E6", "-54024574442615"},
      {"sub", "-9.9999999999999E6", "-5.6E13", " 55999990000000"},
      {"sub", "1E13", "6.8359225627212E5", " 9999999316407.7"},
      {"sub", "-5.5E5", "3.4E13", "-34000000550000"},
      {"sub", "1E5", "-4.69E2", " 100469"},
      {"sub", "-8E0", "-9.73E-6", "-7.99999027"},
      {"add", "8.4E13", "7.098730235893E3", " 84000000007099"},
      {"sub", "-1.5496663968134E4", "9.9999999999999E13", "-1.000000000155D+14"},
      {"sub", "-4.3E13", "6.0795663722644E4", "-43000000060796"},
      {"sub", "-6.1614E4", "-9.9999999999999E4", " 38385.999999999"},
      {"sub", "9.9999999999999E13", "1E3", " 99999999998999"},
      {"sub", "-8.55019759E-2", "9.9999999999999E13", "-99999999999999"},
      {"add", "4.2E-9", "-2.7E1", "-26.9999999958"},
      {"add", "-7.6740576276855E13", "-9.521762E-4", "-76740576276855"},
      {"sub", "5.8392841642442E2", "1E13", "-9999999999416.1"},
      {"sub", "9.9999999999999E13", "-1E2", " 1.000000000001D+14"},
      {"sub", "9.9999999999999E2", "-6.5994012940466E13", " 65994012941466"},
      {"add", "-1E2", "-8.7108267285452E13", "-87108267285552"},
      {"sub", "1E1", "1E13", "-9999999999990"},
      {"sub", "9.9999999999999E13", "-1E1", " 1.0000000000001D+14"},
      {"sub", "1E1", "-9.9999999999999E13", " 1.0000000000001D+14"},
      {"add", "-4.1E1", "-5.9E13", "-59000000000041"},
      {"add", "1E13", "1E0", " 10000000000001"},
      {"add", "1E13", "-1E0", " 9999999999999"},
      {"sub", "9.9E0", "-9.6541687962174E13", " 96541687962184"},
      {"sub", "-3.8E13", "-1E0", "-37999999999999"},
      {"add", "7.67722955508E-3", "2.7E13", " 27000000000000"},
      {"sub", "-9.9999999999999E-1", "9.9999999999999E13", "-1D+14"},
      {"add", "-6.5642262431609E13", "1.5104610064311E-1", "-65642262431609"},
      {"add", "-1E13", "-6.98254862E-6", "-10000000000000"},
      {"sub", "2E-2", "9.9999999999999E13", "-99999999999999"},
      {"add", "9.9999999999999E13", "-7.8618012283272E-2", " 99999999999999"},
      {"sub", "4.829654326747E-3", "-9.9999999999999E13", " 99999999999999"},
      {"sub", "-4.8045728331076E13", "-5.558E-12", "-48045728331076"},
      {"sub", "1.9E13", "2.9404709296446E-3", " 19000000000000"},
      {"sub", "9.3543903423513E13", "-6.0804822032738E-3", " 93543903423513"},
      {"sub", "-2.29E2", "1E-3", "-229.001"},
      {"sub", "-8.2E13", "-2.906392420933E-4", "-82000000000000"},
      {"add", "4.656276E6", "3.9E-4", " 4656276.00039"},
      {"add", "-3.0185035914725E-4", "5.6061244123986E13", " 56061244123986"},
      {"add", "1E-4", "-2.0026901072571E13", "-20026901072571"},
      {"add", "-3.4279197515414E-4", "-7.961083127E9", "-7961083127.0003"},
      {"add", "2.8006407277331E-5", "9.9999999999999E13", " 99999999999999"},
      {"add", "-7.114541623028E-5", "9.9999999999999E13", " 99999999999999"},
      {"add", "-4.1E13", "1E-5", "-41000000000000"},
      {"add", "-8.039945E-12", "-6.5253850663695E13", "-65253850663695"},
      {"add", "1.1379375191177E-6", "3.8069059E7", " 38069059.000001"},
      {"sub", "-6.2647154333729E-6", "1E13", "-10000000000000"},
      {"sub", "9.9999999999999E-6", "-3.0587614855372E13", " 30587614855372"},
      {"sub", "-7.6730311527E-9", "-1E13", " 10000000000000"},
      {"sub", "8.683263679971E-7", "8.1E13", "-81000000000000"},
      {"sub", "-1E-7", "7.41921E5", "-741921.0000001"},
      {"sub", "2.86E-18", "-9.9999999999999E13", " 99999999999999"},
      {"sub", "-7.1E13", "-5.878612137978E-7", "-71000000000000"},
      {"sub", "7.98045707843E-10", "6.7E2", "-669.9999999992"},
      {"sub", "9.28056971385E11", "-1E-8", " 928056971385"},
      {"add", "6.3098052796546E-8", "-8.5E1", "-84.999999936902"},
      {"add", "-1E-8", "-1E13", "-10000000000000"},
      {"add", "4.9365559062705E13", "9.9999999999999E-9", " 49365559062705"},
      {"sub", "5.2861677776127E13", "-9.9353679514557E-9", " 52861677776127"},
      {"add", "-5.2176833233142E13", "9.9999999999999E-9", "-52176833233142"},
      {"sub", "-1E-9", "-4.13155E5", " 413155"},
      {"add", "1.6E-10", "4.7E13", " 47000000000000"},
      {"add", "9.9999999999999E13", "-1E-10", " 99999999999999"},
      {"sub", "1.8095323816663E-10", "-9.9999999999999E13", " 99999999999999"},
      {"sub", "-2.3E-10", "-4.7E13", " 47000000000000"},
      {"add", "-3.5923212991679E13", "-5E-1", "-35923212991680"},
      {"sub", "-3.5923212991679E13", "-5E-1", "-35923212991679"},
      {"add", "-3.5923212991679E13", "-4.9999999999999E-1", "-35923212991679"},
      {"add", "5.2353885638419E13", "5E-1", " 52353885638420"},
      {"sub", "5.2353885638419E13", "5E-1", " 52353885638419"},
      {"add", "5.2353885638419E13", "4.9999999999999E-1", " 52353885638419"},
      {"add", "7.526464427131E13", "5E-1", " 75264644271311"},
      {"sub", "7.526464427131E13", "5E-1", " 75264644271310"},
      {"add", "7.526464427131E13", "4.9999999999999E-1", " 75264644271310"},
      {"add", "-2.163928195449E13", "-5E-1", "-21639281954491"},
      {"sub", "-2.163928195449E13", "-5E-1", "-21639281954490"},
      {"add", "-2.163928195449E13", "-4.9999999999999E-1", "-21639281954490"},
      {"add", "3.9102386794699E13", "5E-1", " 39102386794700"},
      {"sub", "3.9102386794699E13", "5E-1", " 39102386794699"},
      {"add", "3.9102386794699E13", "4.9999999999999E-1", " 39102386794699"},
      {"add", "9.9507516611536E13", "5E-1", " 99507516611537"},
      {"sub", "9.9507516611536E13", "5E-1", " 99507516611536"},
      {"add", "9.9507516611536E13", "4.9999999999999E-1", " 99507516611536"},
      {"add", "5.0518813584115E13", "5E-1", " 50518813584116"},
      {"sub", "5.0518813584115E13", "5E-1", " 50518813584115"},
      {"add", "5.0518813584115E13", "4.9999999999999E-1", " 50518813584115"},
      {"add", "-7.8872499332096E13", "-5E-1", "-78872499332097"},
      {"sub", "-7.8872499332096E13", "-5E-1", "-78872499332096"},
      {"add", "-7.8872499332096E13", "-4.9999999999999E-1", "-78872499332096"},
      {"add", "5.342215782162E13", "5E-1", " 53422157821621"},
      {"sub", "5.342215782162E13", "5E-1", " 53422157821620"},
      {"add", "5.342215782162E13", "4.9999999999999E-1", " 53422157821620"},
      {"add", "5.7513122126215E13", "5E-1", " 57513122126216"},
      {"sub", "5.7513122126215E13", "5E-1", " 57513122126215"},
      {"add", "5.7513122126215E13", "4.9999999999999E-1", " 57513122126215"},
      {"add", "-8.6279871141685E13", "-5E-1", "-86279871141686"},
      {"sub", "-8.6279871141685E13", "-5E-1", "-86279871141685"},
      {"add", "-8.6279871141685E13", "-4.9999999999999E-1", "-86279871141685"},
      {"add", "-5.3254612383447E13", "-5E-1", "-53254612383448"},
      {"sub", "-5.3254612383447E13", "-5E-1", "-53254612383447"},
      {"add", "-5.3254612383447E13", "-4.9999999999999E-1", "-53254612383447"},
      {"mul", "5.2653177721748E6", "3.5982800577349E3", " 18946087937.254"},
      {"div", "5.2653177721748E6", "3.5982800577349E3", " 1463.2873727703"},
      {"mul", "-8.7656965442232E2", "4.9449921412545E3", "-4334630.0523805"},
      {"div", "-8.7656965442232E2", "4.9449921412545E3", "-.17726411476155"},
      {"mul", "7.3160012966305E-4", "6.3887277043563E-5", " 4.673994016889D-08"},
      {"div", "7.3160012966305E-4", "6.3887277043563E-5", " 11.451421370865"},
      {"mul", "5.2823452838464E-2", "9.1063784934031E8", " 48103035.487548"},
      {"div", "5.2823452838464E-2", "9.1063784934031E8", " 5.8007091267655D-11"},
      {"mul", "7.3334661125735E-2", "-7.9337333526143E6", "-581817.64687591"},
      {"div", "7.3334661125735E-2", "-7.9337333526143E6", "-9.2433987715972D-09"},
      {"mul", "-2.984030185923E8", "2.5235493334386E-5", "-7530.3473866466"},
      {"div", "-2.984030185923E8", "2.5235493334386E-5", "-11824734893758"},
      {"mul", "1.8610461222832E-3", "3.9585131547947E2", " .73669755567377"},
      {"div", "1.8610461222832E-3", "3.9585131547947E2", " 4.7013766268D-06"},
      {"mul", "-2.5199704456127E11", "3.8910260933274E-7", "-98052.707582929"},
      {"div", "-2.5199704456127E11", "3.8910260933274E-7", "-6.476364807561D+17"},
      {"mul", "-5.6797641258321E-1", "7.9941275011631E5", "-454047.58598434"},
      {"div", "-5.6797641258321E-1", "7.9941275011631E5", "-7.1049206120439D-07"},
      {"mul", "4.0400495728657E1", "7.0912144800218E-7", " 2.8648858031111D-05"},
      {"div", "4.0400495728657E1", "7.0912144800218E-7", " 56972604.400104"},
      {"mul", "5.2399368507246E-6", "3.4205227095467E1", " 1.7923322994494D-04"},
      {"div", "5.2399368507246E-6", "3.4205227095467E1", " 1.5319111421479D-07"},
      {"mul", "9.2201930298487E-4", "4.2501306648391E4", " 39.187025131896"},
      {"div", "9.2201930298487E-4", "4.2501306648391E4", " 2.1693904863035D-08"},
      {"mul", "4.4039835018908E13", "1.5723078121147E10", " 6.9244176644472D+23"},
      {"div", "4.4039835018908E13", "1.5723078121147E10", " 2800.9677672259"},
      {"mul", "6.6421381782019E-4", "-9.8147445458032E10", "-65190889.456978"},
      {"div", "6.6421381782019E-4", "-9.8147445458032E10", "-6.7675099919356D-15"},
      {"mul", "-6.344910563263E-7", "5.3054073772588E-3", "-3.3662335310383D-09"},
      {"div", "-6.344910563263E-7", "5.3054073772588E-3", "-1.1959327742597D-04"},
      {"mul", "3.6394648036355E-6", "1.394396101373E-4", " 5.0748555332736D-10"},
      {"div", "3.6394648036355E-6", "1.394396101373E-4", " 2.6100652462036D-02"},
      {"mul", "4.5221511761573E8", "8.2121364147025E-1", " 371365223.46511"},
      {"div", "4.5221511761573E8", "8.2121364147025E-1", " 550666835.9845"},
      {"mul", "9.7299804684784E-7", "4.7419093482617E8", " 461.38685341881"},
      {"div", "9.7299804684784E-7", "4.7419093482617E8", " 2.051911952312D-15"},
      {"mul", "-3.2926123022872E-6", "-8.3858941417879E12", " 27611498.216929"},
      {"div", "-3.2926123022872E-6", "-8.3858941417879E12", " 3.9263699810849D-19"},
      {"mul", "-7.4165563927788E-4", "7.3460904448629E1", "-5.4482694050779D-02"},
      {"div", "-7.4165563927788E-4", "7.3460904448629E1", "-1.0095923060633D-05"},
      {"mul", "5.7958146069839E4", "2.5294162015702E12", " 1.4660027368202D+17"},
      {"div", "5.7958146069839E4", "2.5294162015702E12", " 2.2913645462483D-08"},
      {"mul", "8.3426529045404E-6", "6.0361224368541E2", " 5.0357274379982D-03"},
      {"div", "8.3426529045404E-6", "6.0361224368541E2", " 1.3821212196763D-08"},
      {"mul", "-7.5125859028433E0", "6.3545640588404E-7", "-4.7739208367159D-06"},
      {"div", "-7.5125859028433E0", "6.3545640588404E-7", "-11822346.636654"},
      {"mul", "7.0970688780255E-2", "3.0728213768764E11", " 21808024961.561"},
      {"div", "7.0970688780255E-2", "3.0728213768764E11", " 2.3096262384245D-13"},
      {"mul", "7.1651692781471E8", "-2.8521734332327E5", "-2.0436305459746D+14"},
      {"div", "7.1651692781471E8", "-2.8521734332327E5", "-2512.1786756235"},
      {"mul", "-8.4385339197438E-3", "-8.0977122981945E-7", " 6.8332819900641D-09"},
      {"div", "-8.4385339197438E-3", "-8.0977122981945E-7", " 10420.886305908"},
      {"mul", "4.48842190425E1", "7.0720986587892E2", " 31742.562529126"},
      {"div", "4.48842190425E1", "7.0720986587892E2", " 6.3466618903454D-02"},
      {"mul", "1.931314876576E6", "9.9519786467333E10", " 1.9220404411803D+17"},
      {"div", "1.931314876576E6", "9.9519786467333E10", " 1.9406340639707D-05"},
      {"mul", "5.6894375109988E4", "-7.0650195163693E3", "-401959870.5237"},
      {"div", "5.6894375109988E4", "-7.0650195163693E3", "-8.0529678620373"},
      {"mul", "9.8997981063592E5", "-3.0497675391225E13", "-3.0192082908641D+19"},
      {"div", "9.8997981063592E5", "-3.0497675391225E13", "-3.2460828503695D-08"},
      {"mul", "1.5E0", "3.0000000000001E0", " 4.5000000000002"},
      {"mul", "2.5E0", "1.0000000000003E0", " 2.5000000000008"},
      {"mul", "5E-1", "3.0000000000001E0", " 1.5000000000001"},
      {"mul", "1.25E1", "8.0000000000004E0", " 100.00000000001"},
      {"mul", "-1.5E0", "3.0000000000001E0", "-4.5000000000002"},

  });
}

// Divisors whose reciprocal is a short decimal (coefficients 2^p or 5^q
// times a power of ten): signs, ties, the largest coefficient, results that
// round up to a new leading digit, and divisors one unit away from such a
// one.
TEST(DecimalArithmetic, ShortReciprocalsAgainstReference) {
  // Dividing by 8 is the same as multiplying by .125, and the extra digits then have to be
  // rounded. 1.0000000000001 / 8 is .1250000000000125 and drops to .12500000000001;
  // 1.0000000000003 / 8 is .1250000000000375 and rises to .12500000000004; 1.0000000000002 / 16
  // has the digits 6.25000000000125, a tie, and ends in 13. The last two rows divide by numbers
  // one unit from 4 and from 2, where no short reciprocal exists.
  run_table({
      {"div", "7", "2", " 3.5"},
      {"div", "-7", "2", "-3.5"},
      {"div", "7", "-0.25", "-28"},
      {"div", "-1", "-8", " .125"},
      {"div", "1", "3.125", " .32"},
      {"div", "1", "1.28", " .78125"},
      {"div", "1", "0.0078125", " 128"},
      {"div", "1", "78125", " .0000128"},
      {"div", "99999999999999", "2", " 50000000000000"},
      {"div", "99999999999999", "0.5", " 2D+14"},
      {"div", "99999999999999", "1.25", " 79999999999999"},
      {"div", "12345678901235", "8", " 1543209862654.4"},
      {"div", "99999999999999", "78125", " 1280000000"},
      {"div", "99999999999999", "128", " 781249999999.99"},
      {"div", "99999999999999", "0.064", " 1.5625D+15"},
      {"div", "-3.0000000000001", "2", "-1.5000000000001"},
      {"div", "1.0000000000001", "8", " .12500000000001"},
      {"div", "1.0000000000003", "8", " .12500000000004"},
      {"div", "1.0000000000002", "16", " 6.2500000000013D-02"},
      {"div", "-1.0000000000002", "160", "-6.2500000000013D-03"},
      {"div", "2.0000000000001", "0.032", " 62.500000000003"},
      {"div", "1E13", "6.25E-3", " 1.6D+15"},
      {"div", "12345.678", "100", " 123.45678"},
      {"div", "-12345.678", "1E-30", "-1.2345678D+34"},
      {"div", "1", "1E40", " 1D-40"},
      {"div", "1E30", "2E-30", " 5D+59"},
      {"div", "1E-63", "10", " 1D-64"},
      {"div", "2E-64", "2", " 1D-64"},
      {"div", "1.25E-64", "0.25", " 5D-64"},
      {"div", "4.9999999999999E62", "0.5", " 9.9999999999998D+62"},
      {"div", "9.9999999999999E62", "1", " 9.9999999999999D+62"},
      {"div", "9.9999999999999E62", "10", " 9.9999999999999D+61"},
      {"div", "0", "0.5", " 0"},
      {"div", "3", "4.0000000000001", " .74999999999998"},
      {"div", "3", "1.9999999999999", " 1.5000000000001"},
  });
}

// The same divisors at the ends of the range: quotients below 1E-64 become
// 0, quotients of 1E63 or more raise 6, and a zero divisor raises 11 before
// anything else.
TEST(DecimalArithmetic, ShortReciprocalsAtTheRangeEnds) {
  // Rounding does not rescue a quotient just under the range: 7.9999999999999E-64 / 8 is
  // 9.9999999999999E-65 and gives 0, not 1E-64. Near the top the sign makes no difference, and the
  // divisor may be far from 1: 1E30 / 1.28E-34 is 7.8125E63 and raises 6.
  run_table({
      {"div", "1E-64", "2", " 0"},
      {"div", "1.5E-64", "2", " 0"},
      {"div", "-1E-64", "10", " 0"},
      {"div", "7.9999999999999E-64", "8", " 0"},
      {"div", "9.9999999999999E62", "0.5", "#6"},
      {"div", "5E62", "0.5", "#6"},
      {"div", "-1E62", "0.1", "#6"},
      {"div", "-9.9999999999999E62", "-0.5", "#6"},
      {"div", "1E30", "1.28E-34", "#6"},
      {"div", "0", "0", "#11"},
  });
}

// Division by a divisor with a short reciprocal is an exact product rounded
// once, which must give bit for bit the quotient of the long division: a
// large random table over every such divisor (and divisors one unit beside
// them), with both signs, exponents across the whole range (so results
// underflow to 0 and overflow too) and dividends made to produce ties. A
// Divisor made ready once divides as / does, and fails where / raises.
TEST(DecimalArithmetic, ShortReciprocalsMatchTheLongDivision) {
  // The powers of two up to 2^7 and of five up to 5^7, fifteen entries with 1 counted once. The
  // draw below uses the indexes 0 to 14, so a change to this list has to change that range too.
  const char* exact[] = {"1", "2",  "4",   "8",   "16",   "32",    "64",   "128",
                         "5", "25", "125", "625", "3125", "15625", "78125"};
  // A fixed seed makes each run draw the same operands, so a failing pair can be reproduced.
  // Adding or moving a draw changes the operands drawn after it.
  std::mt19937_64 rng(20261226);
  auto pick = [&rng](uint64_t lo, uint64_t hi) {  // in [lo, hi]
    // Both ends are included, and `lo` must not exceed `hi`. The slight unevenness of the
    // remainder is of no importance for choosing test operands.
    return lo + rng() % (hi - lo + 1);
  };
  // The key of a quotient, or the error it raises (as a negative number:
  // keys of results are never that small).
  auto outcome = [](auto&& f) -> int64_t {
    try {
      // The key stands for the whole value, so comparing two keys compares two quotients exactly,
      // without going through text.
      return f().order_key();
    } catch (const Trap& t) {
      // Keeps the error number in the outcome: error 6 becomes INT64_MIN + 6. Two divisions agree
      // only if they raise the same error or give the same value, and one assertion checks both.
      return INT64_MIN + t.code;
    }
  };
  for (int i = 0; i < 400000; ++i) {
    // The divisor: one of the list at a random power of ten, now and then
    // its coefficient one unit up or down.
    const std::string d = exact[pick(0, 14)];
    // Pads the entry with zeros to a full 14-digit coefficient: "125" becomes 12500000000000. One
    // unit added to it then changes the last digit a number can hold, which makes the closest
    // possible neighbour.
    uint64_t dc = std::stoull(d + std::string(14 - d.size(), '0'));
    // One divisor in ten is moved off the list. The -1 is converted to an unsigned 64-bit value
    // and the addition wraps, so this subtracts one. Neighbours have no short reciprocal and must
    // be told apart from the listed coefficients.
    if (pick(0, 9) == 0) dc += pick(0, 1) ? 1 : -1;
    // From -40 to 40. With a coefficient near 1E13 to 1E14 the divisor lies between about 1E-27
    // and 1E54, so parsing it neither raises nor gives zero.
    const int dexp = static_cast<int>(pick(0, 80)) - 40;
    Decimal b = D((std::to_string(dc) + "E" + std::to_string(dexp)).c_str());
    if (pick(0, 1)) b = -b;
    // The dividend: a random, the smallest or the largest coefficient, its
    // low bits sometimes set so that halving it p times leaves a tie, or the
    // divisor's coefficient and its neighbours, whose quotients have a new
    // leading digit.
    uint64_t c = pick(0, 3) == 0 ? (pick(0, 1) ? 10000000000000ULL : 99999999999999ULL)
                                 : pick(10000000000000ULL, 99999999999999ULL);
    // One dividend in eight is built from the divisor's own coefficient, and about a third of the
    // others get the bit pattern for ties. The rest keep the coefficient drawn above.
    if (pick(0, 7) == 0) {
      // Gives dc - 1, dc or dc + 1, so the quotient's digits lie just below, at or just above a
      // power of ten. That is where a quotient gains or loses its leading digit.
      c = dc + pick(0, 2) - 1;
      // For a divisor coefficient of 10000000000000 the lower neighbour has only 13 digits. The
      // largest 14-digit coefficient replaces it, which likewise lies just under a power of ten.
      if (c < 10000000000000ULL) c = 99999999999999ULL;
    } else if (pick(0, 2) == 0) {
      const int p = static_cast<int>(pick(1, 7));
      // Clears the low p bits and sets the highest of them, so c / 2^p ends in exactly one half.
      // With p = 3, c is 8k + 4 and c / 8 is k + .5; that is a tie when k already has 14 digits.
      // The coefficient keeps its 14 digits, because 1E13 and 1E14 are both multiples of 128, the
      // largest 2^p used.
      c = (c >> p << p) | (uint64_t{1} << (p - 1));
    }
    // From -77 to 49. With a 14-digit coefficient the dividend runs from 1E-64 to
    // 9.9999999999999E62, exactly the ends of the range, so parsing does not raise and the
    // smallest and largest numbers can be drawn.
    const int aexp = static_cast<int>(pick(0, 126)) - 77;
    Decimal a = D((std::to_string(c) + "E" + std::to_string(aexp)).c_str());
    if (pick(0, 1)) a = -a;
    const int64_t got = outcome([&] { return a / b; });
    // The reference for the comparison: the general division, which makes no use of short
    // reciprocals. Both results pass through `outcome`, so an overflow has to appear in both.
    const int64_t want = outcome([&] { return decimal_detail::long_quotient(a, b); });
    ASSERT_EQ(got, want) << a << " / " << b;
    // The third route reports failure by its return value and not by raising. The lambda turns
    // false into Trap 6 to make the outcomes comparable. The divisor here is never zero, so
    // overflow is the one failure to expect.
    const int64_t ready = outcome([&] {
      Decimal q;
      return Divisor(b).divide(a, q) ? q : throw Trap{6, 0};
    });
    ASSERT_EQ(ready, want) << a << " / " << b << " made ready";
  }
}

// Each pair of a row is compared in both orders and with itself, so <, == and > are checked where
// they hold and where they do not. Among negative numbers the larger exponent is the smaller
// value: -1E10 comes before -9E9.
TEST(DecimalArithmetic, ComparisonOrdersByValue) {
  // Each row is strictly increasing.
  const std::vector<std::vector<const char*>> rows = {
      {"-9.9999999999999E62", "-1E10", "-9E9", "-1", "-1E-64", "0", "1E-64", "1E-13", "1",
       "1.0000000000001", "99999999999999", "1E14", "9.9999999999999E62"},
      {"-2", "-1.5", "-1.0000000000001", "-1", "-.99999999999999"},
  };
  for (const auto& row : rows) {
    for (size_t i = 0; i < row.size(); ++i) {
      for (size_t j = 0; j < row.size(); ++j) {
        const Decimal a = D(row[i]);
        const Decimal b = D(row[j]);
        EXPECT_EQ(a < b, i < j) << row[i] << " < " << row[j];
        EXPECT_EQ(a == b, i == j) << row[i] << " == " << row[j];
        EXPECT_EQ(a > b, i > j) << row[i] << " > " << row[j];
      }
    }
  }
  // There is one zero: the sign of "-0" is dropped on reading, and negating a zero difference
  // below gives an equal number. Trailing zeros carry no meaning either, so 1.50 equals 1.5.
  EXPECT_EQ(D("-0"), Decimal());
  EXPECT_EQ(D("0.5") - D("0.5"), -(D("0.5") - D("0.5")));
  EXPECT_EQ(D("1.50"), D("1.5"));
}

// The first byte holds the sign in its top bit and the power of ten plus 64 in the rest; the other
// seven bytes hold fourteen digits, two to a byte, with the point before the first. 1 is .1 x 10^1
// and starts with 41; 0.01 is .1 x 10^-1 and starts with 3F; -4 sets the top bit and starts with
// C1. The ends of the range follow: 01 is 10^-63 times .1, which is 1E-64, and 7F is 10^63 times
// .99999999999999.
TEST(DecimalImage, TableOfImages) {
  const struct {
    const char* value;
    const char* image;
  } table[] = {
      {"1", "41 10 00 00 00 00 00 00"},
      {"2", "41 20 00 00 00 00 00 00"},
      {"10", "42 10 00 00 00 00 00 00"},
      {"64", "42 64 00 00 00 00 00 00"},
      {"0.5", "40 50 00 00 00 00 00 00"},
      {"-4", "C1 40 00 00 00 00 00 00"},
      {"0.01", "3F 10 00 00 00 00 00 00"},
      {"0.004", "3E 40 00 00 00 00 00 00"},
      {"32766", "45 32 76 60 00 00 00 00"},
      {"-1E-15", "B2 10 00 00 00 00 00 00"},
      {"0", "00 00 00 00 00 00 00 00"},
      {"12345678901234", "4E 12 34 56 78 90 12 34"},
      {"-.98765432109876", "C0 98 76 54 32 10 98 76"},
      {"9.9999999999999E62", "7F 99 99 99 99 99 99 99"},
      {"1E-64", "01 10 00 00 00 00 00 00"},
  };
  for (const auto& row : table) {
    const Decimal v = D(row.value);
    EXPECT_EQ(hex(v.image()), row.image) << row.value;
    const std::vector<uint8_t> img = bytes(row.image);
    // The reading direction is checked against the bytes of the table, not against the image just
    // written, so the same mistake in writing and reading cannot cancel out.
    EXPECT_EQ(Decimal::from_image(img.data()), v) << row.image;
    const std::string s = v.image_string();
    ASSERT_EQ(s.size(), 8u);
    // Compared by length with memcmp, because most images contain zero bytes and a C string
    // comparison would stop at the first of them.
    EXPECT_EQ(std::memcmp(s.data(), img.data(), 8), 0) << row.value;
    EXPECT_EQ(Decimal::from_image(std::string_view(s)), v) << row.value;
  }
  // The marker is the number -1E-15, or -.1 x 10^-14. The first byte is therefore 80 for the sign
  // plus 32, which is 64 - 14 = 50 in hexadecimal.
  EXPECT_EQ(hex(Decimal::error_marker().image()), "B2 10 00 00 00 00 00 00");
  EXPECT_EQ(hex(Decimal::from_int(32766).image()), "45 32 76 60 00 00 00 00");
}

// Reading does not reject an image; it brings it into the normal form. Digits above 9 are held at
// 9, leading zero digits are shifted out with the exponent adjusted, and whatever then lies below
// 1E-64 is 0. In "42 00 00 00 00 00 00 05" the last digit is worth 5E-14, times 10^2 gives 5E-12.
// Exponent byte 0 means zero whatever digits follow.
TEST(DecimalImage, MalformedImagesReadSafely) {
  const struct {
    const char* image;
    const char* text;
  } table[] = {
      {"41 1A 00 00 00 00 00 00", " 1.9"},              // nibble above 9 reads as 9
      {"41 FF FF FF FF FF FF FF", " 9.9999999999999"},  // every nibble clamped
      {"41 01 00 00 00 00 00 00", " .1"},               // unnormalised digits
      {"42 00 00 00 00 00 00 05", " .000000000005"},
      {"00 10 00 00 00 00 00 00", " 0"},  // exponent byte 0
      {"80 00 00 00 00 00 00 00", " 0"},  // negative zero
      {"7F 00 00 00 00 00 00 00", " 0"},  // exponent without digits
      {"01 01 00 00 00 00 00 00", " 0"},  // normalising falls below 1E-64
  };
  for (const auto& row : table) {
    const std::vector<uint8_t> img = bytes(row.image);
    const Decimal v = Decimal::from_image(img.data());
    EXPECT_EQ(v.to_text(), row.text) << row.image;
    // The image written from the value read is well formed, so a second reading gives the same
    // number. A malformed image is thus put right by one pass of reading and writing.
    EXPECT_EQ(Decimal::from_image(v.image().data()), v) << row.image;
  }
  // A short string reads as if padded with zero bytes.
  EXPECT_EQ(Decimal::from_image(std::string_view("\x41\x25", 2)), D("2.5"));
}

// Covers the fourteen digit positions with the six invalid nibbles 10 to 15 each. Both arrays
// start from the same valid digits and differ only in the nibble under test, so a clamp that
// disturbed its neighbour digit would show.
TEST(DecimalImage, EveryNibbleAboveNineReadsAsNine) {
  for (int pos = 0; pos < 14; ++pos) {
    for (int bad = 10; bad < 16; ++bad) {
      uint8_t img[8] = {0x45, 0x12, 0x34, 0x56, 0x78, 0x12, 0x34, 0x56};
      uint8_t want[8];
      std::memcpy(want, img, 8);
      // Digit positions count from 0 after the exponent byte, with the even ones in the high half.
      // Position 3 is the low half of byte 2: 0x34 becomes 0x3C for nibble 12, and the expected
      // byte is 0x39.
      const int byte = 1 + pos / 2;
      const int shift = pos % 2 == 0 ? 4 : 0;
      img[byte] = static_cast<uint8_t>((img[byte] & ~(15 << shift)) | (bad << shift));
      want[byte] = static_cast<uint8_t>((want[byte] & ~(15 << shift)) | (9 << shift));
      EXPECT_EQ(Decimal::from_image(img), Decimal::from_image(want)) << "digit " << pos + 1;
    }
  }
}

// The seven factors put the random fractions at both signs and near both ends of the range. The
// index i % 7 has to follow the number of factors.
TEST(DecimalImage, RoundTripOfRandomValues) {
  DecimalRandom rnd;
  rnd.seed(3);
  const char* scales[] = {"1", "-1E-60", "1E-20", "-3", "1E14", "7E40", "1E62"};
  for (int i = 0; i < 5000; ++i) {
    const Decimal v = rnd.next() * D(scales[i % 7]);
    uint8_t img[8];
    v.to_image(img);
    EXPECT_EQ(Decimal::from_image(img), v) << v.to_text();
    // Zero is left out because its image has no nonzero digit. For other numbers the first digit
    // must not be 0, since a number with two possible images could not be compared by its bytes.
    if (!v.is_zero()) {
      EXPECT_NE(img[1] >> 4, 0) << v.to_text();  // normalised
    }
  }
}

// The plain form is used while the number fits in 14 places, and the form with D beyond that. 1E13
// is written out, 1E14 is not. .03333333333333 has 14 places after the point and stays plain; one
// more digit makes it 3.3333333333333D-02. Likewise 1E-14 is plain and 1.5E-14, which needs 15
// places, is not. No 0 is written before the point, and the exponent has a sign and at least two
// digits.
TEST(DecimalText, NumberToText) {
  const struct {
    const char* value;
    const char* text;
  } table[] = {
      {"0", " 0"},
      {"1", " 1"},
      {"-2.5", "-2.5"},
      {"100000", " 100000"},
      {"0.5", " .5"},
      {"-0.5", "-.5"},
      {"123.45", " 123.45"},
      {"-1000", "-1000"},
      {"99999999999999", " 99999999999999"},
      {"12345678901234.5", " 12345678901235"},
      {"1E13", " 10000000000000"},
      {"1E14", " 1D+14"},
      {"1.5E20", " 1.5D+20"},
      {"-1.2345678901234E20", "-1.2345678901234D+20"},
      {"1234567.8901234", " 1234567.8901234"},
      {"1E-14", " .00000000000001"},
      {"1.5E-14", " 1.5D-14"},
      {"1.2E-13", " .00000000000012"},
      {"1E-15", " 1D-15"},
      {"-1E-15", "-1D-15"},
      {"1E62", " 1D+62"},
      {"1E-64", " 1D-64"},
      {"0.03333333333333", " .03333333333333"},
      {"0.033333333333333", " 3.3333333333333D-02"},
      {"-1.2345678901234E-5", "-1.2345678901234D-05"},
  };
  for (const auto& row : table) EXPECT_EQ(D(row.value).to_text(), row.text) << row.value;
  EXPECT_EQ((D("1") / D("3")).to_text(), " .33333333333333");
  EXPECT_EQ(Decimal::from_int(100000).to_text(), " 100000");
}

// The cell text drops the leading blank and writes the exponent with "E",
// and reads back to the same value.
TEST(DecimalText, CellText) {
  const struct {
    const char* value;
    const char* text;
  } table[] = {
      {"0", "0"},
      {"12.5", "12.5"},
      {"-3", "-3"},
      {"0.5", ".5"},
      {"-0.25", "-.25"},
      {"100000", "100000"},
      {"1.5E20", "1.5E+20"},
      {"-1.2345678901234E-5", "-1.2345678901234E-05"},
      {"1E-60", "1E-60"},
      {"9.9999999999999E62", "9.9999999999999E+62"},
  };
  for (const auto& row : table) {
    // The second check below matters as much as the text: the shortened form still has to carry
    // the full 14 digits, or a number would change by being written and read again.
    const Decimal v = D(row.value);
    EXPECT_EQ(v.to_cell_text(), row.text) << row.value;
    EXPECT_EQ(Decimal::parse(v.to_cell_text()), v) << row.value;
  }
}

// Reading takes the longest number at the start and ignores the rest. An exponent letter counts
// only when digits follow it: "1E+2" uses 4 characters, "1E+" only 1. Rounding looks at the whole
// run of digits, and it comes before the check of the range: .99999999999999999E-64 becomes 1E-64,
// while 9.99999999999995E62 becomes 1E63 and raises 6. Too small a number gives 0 without an
// error.
TEST(DecimalText, TextToNumber) {
  const struct {
    const char* text;
    const char* value;  // text of the result, or "#6"
    // Characters taken, with leading blanks and the sign counted: 4 for "  12abc". It is 0 when no
    // digit was found, which tells an unreadable text from a real zero such as "0", which uses 1.
    size_t used;
  } table[] = {
      {"1E5", " 100000", 3},
      {"1e5", " 100000", 3},
      {"2.5E-3", " .0025", 6},
      {"-.5", "-.5", 3},
      {"+3", " 3", 2},
      {"  12abc", " 12", 4},
      {"12,5", " 12", 2},
      {"00012", " 12", 5},
      {"5.", " 5", 2},
      {"1E", " 1", 1},
      {"1E+", " 1", 1},
      {"1E+2", " 100", 4},
      {"1EX", " 1", 1},
      {"1.5D+20", " 1.5D+20", 7},
      {"3E5B", " 300000", 3},
      {"abc", " 0", 0},
      {"", " 0", 0},
      {".", " 0", 0},
      {"-", " 0", 0},
      {"E5", " 0", 0},
      {"0", " 0", 1},
      {"-0.000", " 0", 6},
      {"123456789012345", " 1.2345678901235D+14", 15},
      {"123456789012344999", " 1.2345678901234D+17", 18},
      {"0.1234567890123456789", " .12345678901235", 21},
      {"0.000000000000000000001", " 1D-21", 23},
      {"1E-64", " 1D-64", 5},
      {"1E-65", " 0", 5},
      {"0.99999999999999999E-64", " 1D-64", 23},
      {"1E-99999999", " 0", 11},
      {"0E99999999", " 0", 10},
      {"9.9999999999999E62", " 9.9999999999999D+62", 18},
      {"1E63", "#6", 0},
      {"9.99999999999995E62", "#6", 0},
      {"1E99999999", "#6", 0},
  };
  for (const auto& row : table) {
    // No row expects 99, so a parse that returned without setting the count would be noticed.
    size_t used = 99;
    std::string got;
    try {
      got = Decimal::parse(row.text, &used).to_text();
    } catch (const Trap& t) {
      got = "#" + std::to_string(t.code);
      // The table writes 0 for rows that raise. The count is set here, so the test makes no claim
      // about what parse leaves in it when it raises.
      used = 0;
    }
    EXPECT_EQ(got, row.value) << row.text;
    EXPECT_EQ(used, row.used) << row.text;
  }
}

// The number of digits in a text has no limit, though the exponent they add up to does. 5000 zeros
// after a 1 overflow, 5000 zeros after the point give 0 while all 5003 characters are still taken,
// and zeros in front of a 7 or behind its point change nothing.
TEST(DecimalText, LongAndGarbledText) {
  const std::string zeros(5000, '0');
  EXPECT_EQ(raised([&] { (void)Decimal::parse("1" + zeros); }), err::overflow);
  size_t used = 0;
  EXPECT_EQ(Decimal::parse("0." + zeros + "1", &used), Decimal());
  EXPECT_EQ(used, 5003u);
  EXPECT_EQ(Decimal::parse("0." + zeros.substr(0, 60) + "25"), D("2.5E-61"));
  EXPECT_EQ(Decimal::parse(zeros + "7." + zeros), D("7"));
  EXPECT_EQ(Decimal::parse("12345678901234567890.5").to_text(), " 1.2345678901235D+19");
  // The written exponent and the length of the digits are added before the range is judged: 1 with
  // 40 zeros is 1E40, and E-30 brings it to 1E10.
  EXPECT_EQ(Decimal::parse("1" + zeros.substr(0, 40) + "E-30").to_text(), " 10000000000");
  // Arbitrary bytes never fail and never read past the text.
  DecimalRandom rnd;
  rnd.seed(99);
  // Made of characters that can form a number, in mostly senseless order, plus a blank, a letter
  // that cannot occur in one and a byte above 127. The last would be negative where char is
  // signed.
  const char alphabet[] = "0123456789+-.eEdD x\xff";
  for (int i = 0; i < 5000; ++i) {
    std::string t;
    // to_int16 rounds, so the length runs from 0 to 12 and the empty text is among the cases.
    const int len = (Decimal::from_int(12) * rnd.next()).to_int16();
    // The draw is rounded as well, so it can reach the number of characters itself: 20 times .99
    // is 19.8, which rounds to 20. The remainder brings that back to index 0 and keeps the index
    // off the closing zero byte.
    for (int k = 0; k < len; ++k)
      t += alphabet[(Decimal::from_int(sizeof alphabet - 1) * rnd.next()).to_int32() %
                    static_cast<int>(sizeof alphabet - 1)];
    try {
      Decimal::parse(t, &used);
      EXPECT_LE(used, t.size()) << t;
    } catch (const Trap& trap) {
      // Random text may well spell a number that is too large, such as one with a long exponent.
      // Overflow is then the right answer, and another error number would be a failure.
      EXPECT_EQ(trap.code, err::overflow) << t;
    }
  }
}

// to_text may not lose a digit, whichever form it chooses; the factors 1E13 and 1E14 lie around
// the change from the plain form to the one with D. The count must cover the whole text, so the
// leading blank and the D exponent have to be readable too.
TEST(DecimalText, TextRoundTrip) {
  DecimalRandom rnd;
  rnd.seed(7);
  const char* scales[] = {"1", "1E-20", "1E-14", "1E-3", "1E5", "1E13", "1E14", "1E40", "-1E62"};
  for (int i = 0; i < 2000; ++i) {
    const Decimal v = rnd.next() * D(scales[i % 9]);
    const std::string t = v.to_text();
    size_t used = 0;
    EXPECT_EQ(Decimal::parse(t, &used), v) << t;
    EXPECT_EQ(used, t.size()) << t;
  }
}

// The ends of the 16-bit and 32-bit ranges go there and back. The lowest 32-bit number is written
// as -2147483647 - 1, because 2147483648 does not fit an int and has no negative int literal.
TEST(DecimalIntegers, FromInt) {
  const struct {
    int32_t v;
    const char* text;
  } table[] = {
      {0, " 0"},
      {1, " 1"},
      {-1, "-1"},
      {32767, " 32767"},
      {-32768, "-32768"},
      {2147483647, " 2147483647"},
      {-2147483647 - 1, "-2147483648"},
  };
  for (const auto& row : table) {
    EXPECT_EQ(Decimal::from_int(row.v).to_text(), row.text);
    EXPECT_EQ(Decimal::from_int(row.v).to_int32(), row.v);
  }
}

// The number is rounded first and the range checked afterwards. 32767.4 therefore passes as 32767,
// while 32767.5 becomes 32768 and raises; on the negative side -32768.4 passes and -32768.5 does
// not. Tiny values such as 1E-20 give 0 without an error.
TEST(DecimalIntegers, ToInt16RoundsAndChecksRange) {
  const struct {
    const char* value;
    // 99999 lies outside the 16-bit range, so it cannot clash with a real result.
    int32_t want;  // 99999 = overflow
  } table[] = {
      {"32767.4", 32767},
      {"40000", 99999},
      {"32767.5", 99999},
      {"-32768", -32768},
      {"-32768.4", -32768},
      {"-32768.5", 99999},
      {"2.5", 3},
      {"-2.5", -3},
      {"0.4", 0},
      {"-0.4", 0},
      {"0.5", 1},
      {"1E-20", 0},
      {"0.99999999999999", 1},
      {"1E20", 99999},
      {"-1E20", 99999},
      {"12.49999999999", 12},
  };
  for (const auto& row : table) {
    // The variable has the same name as the namespace of the error numbers. err::overflow below
    // still finds the namespace, because the lookup of a name before :: passes over variables.
    const auto err = raised([&] {
      if (row.want != 99999)
        EXPECT_EQ(D(row.value).to_int16(), row.want) << row.value;
      else
        (void)D(row.value).to_int16();
    });
    if (row.want == 99999)
      EXPECT_EQ(err, err::overflow) << row.value;
    else
      EXPECT_EQ(err, std::nullopt) << row.value;
  }
  // The 32-bit conversion follows the same rule at its own limits: .4 past the limit is rounded
  // away, .5 past it overflows.
  EXPECT_EQ(D("2147483647.4").to_int32(), 2147483647);
  EXPECT_EQ(raised([] { (void)D("2147483647.5").to_int32(); }), err::overflow);
  EXPECT_EQ(D("-2147483648.4").to_int32(), -2147483647 - 1);
  EXPECT_EQ(raised([] { (void)D("-2147483648.5").to_int32(); }), err::overflow);
}

// The marker is an ordinary number recognised by its value, not by a separate flag. A computation
// or a typed text that gives exactly -1E-15 therefore counts as the marker too, and the neighbour
// that differs in the fourteenth digit does not. Adding 0 must leave it intact.
TEST(DecimalMarker, ComparesExactly) {
  const Decimal m = Decimal::error_marker();
  EXPECT_TRUE(m.is_error_marker());
  EXPECT_TRUE((m + Decimal()).is_error_marker());
  EXPECT_TRUE(D("-1E-15").is_error_marker());
  EXPECT_TRUE(D("-0.000000000000001").is_error_marker());
  EXPECT_FALSE(D("-1.0000000000001E-15").is_error_marker());
  EXPECT_FALSE(D("1E-15").is_error_marker());
  EXPECT_FALSE(D("-1E-14").is_error_marker());
  EXPECT_FALSE(Decimal().is_error_marker());
  EXPECT_EQ(m, D("-1E-15"));
  EXPECT_NE(m, D("-1.0000000000001E-15"));
}

// The short form has the same first byte followed by six digits in three bytes, and rounds half
// away from zero. 1.234565 becomes 1.23457, 1.2345649999 becomes 1.23456, and 9999995 carries into
// a new digit to give 10000000. The carry can leave the range: 9.999995E62 would be 1E63 and
// raises 6, although the long form holds it.
TEST(DecimalShort, KeepsSixDigits) {
  const struct {
    const char* value;
    const char* image;  // or "#6"
    const char* back;
  } table[] = {
      {"1", "41 10 00 00", " 1"},
      {"32766", "45 32 76 60", " 32766"},
      {"-0.5", "C0 50 00 00", "-.5"},
      {"0.33333333333333", "40 33 33 33", " .333333"},
      {"1.234565", "41 12 34 57", " 1.23457"},
      {"-1.234565", "C1 12 34 57", "-1.23457"},
      {"1.2345649999", "41 12 34 56", " 1.23456"},
      {"9999995", "48 10 00 00", " 10000000"},
      {"0", "00 00 00 00", " 0"},
      {"1E-64", "01 10 00 00", " 1D-64"},
      {"9.99999E62", "7F 99 99 99", " 9.99999D+62"},
      {"9.999995E62", "#6", ""},
  };
  for (const auto& row : table) {
    // The error may only come from the conversion to the short form. The "#6" it gives is compared
    // with the image column, so a row that raises without expecting it fails on that comparison.
    try {
      const Decimal4 s = Decimal4::from(D(row.value));
      const auto img = s.image();
      EXPECT_EQ(hex(img.data(), 4), row.image) << row.value;
      EXPECT_EQ(s.to_decimal().to_text(), row.back) << row.value;
      EXPECT_EQ(Decimal4::from_image(img.data()), s) << row.value;
    } catch (const Trap& t) {
      EXPECT_EQ("#" + std::to_string(t.code), row.image) << row.value;
    }
  }
  // The nibbles A and F are both read as 9, as in the long form, which gives the digits 99 and the
  // value 9.9.
  const uint8_t bad[4] = {0x41, 0xAF, 0x00, 0x00};
  EXPECT_EQ(Decimal4::from_image(bad).to_decimal().to_text(), " 9.9");
}

// ROUND changes its argument in place. Ties are judged on the decimal digits, so 1.005 to 2 places
// is 1.01. A number with no digits beyond the place asked for is left alone, however large: 1E55
// to 14 places does not overflow. From 15 places on nothing is rounded at all, so 1.5E-20 survives
// there, while 1E-20 to 12 places becomes 0. A negative count raises 11, even for 0.
TEST(DecimalRound, Table) {
  const struct {
    const char* x;
    int16_t n;
    const char* want;  // text, or "#6" / "#11"
  } table[] = {
      {"1.005", 2, " 1.01"},
      {"2.345", 2, " 2.35"},
      {"-2.345", 2, "-2.35"},
      {"2.5", 0, " 3"},
      {"-2.5", 0, "-3"},
      {"0", 0, " 0"},
      {"0", 14, " 0"},
      {"123.456", 0, " 123"},
      {"-0.4", 0, " 0"},
      {"0.5", 0, " 1"},
      {"0.0049", 2, " 0"},
      {"0.005", 2, " .01"},
      {"-0.005", 2, "-.01"},
      {"9.995", 2, " 10"},
      {"99999999999999", 0, " 99999999999999"},
      {"123456789012.34", 2, " 123456789012.34"},
      {"1234567890123.4", 2, " 1234567890123.4"},
      {"0.33333333333333", 14, " .33333333333333"},
      {"0.66666666666667", 12, " .666666666667"},
      {"1.2345678901234", 12, " 1.234567890123"},
      {"1E-20", 12, " 0"},
      {"5E-13", 12, " .000000000001"},
      {"-5E-13", 12, "-.000000000001"},
      {"4.9999999999999E-13", 12, " 0"},
      {"1E-64", 14, " 0"},
      {"1E62", 0, " 1D+62"},
      {"9.9E48", 14, " 9.9D+48"},
      {"3.14159", 15, " 3.14159"},
      {"3.14159", 20, " 3.14159"},
      {"1.5E-20", 15, " 1.5D-20"},
      {"1E55", 14, " 1D+55"},
      {"1E49", 14, " 1D+49"},
      {"-1E55", 14, "-1D+55"},
      {"9.9999999999999E62", 2, " 9.9999999999999D+62"},
      {"1E55", 15, " 1D+55"},
      {"2.5", -1, "#11"},
      {"0", -3, "#11"},
  };
  for (const auto& row : table) {
    Decimal x = D(row.x);
    std::string got;
    try {
      ROUND(x, row.n);
      got = x.to_text();
    } catch (const Trap& t) {
      got = "#" + std::to_string(t.code);
    }
    EXPECT_EQ(got, row.want) << "ROUND(" << row.x << ", " << row.n << ")";
  }
  // The marker's only digit stands in the fifteenth place, so rounding to 15 places keeps it.
  // Rounding to 12 places, as in the table, would turn so small a number into 0 and lose the
  // marker.
  Decimal marker = Decimal::error_marker();
  ROUND(marker, 15);
  EXPECT_TRUE(marker.is_error_marker());
}

// rounds_to answers for ROUND without rounding: wherever it answers, it
// says whether ROUND(x, n) is the rounded number asked about. Asked about
// the rounded value, its neighbours one unit of the n-th place away on
// either side and the value of the other sign, for values that round up,
// down, at a half, into a new place and to nothing.
TEST(DecimalRound, RoundsToAgreesWithRound) {
  const char* values[] = {"2.345",
                          "-2.345",
                          "2.3449999999999",
                          "1.875",
                          "-1.875",
                          "9.995",
                          "-9.995",
                          "99.994",
                          "0.005",
                          "0.0049",
                          "123456789012.35",
                          "1234.5678901234",
                          "0.5",
                          "-0.5",
                          "7",
                          "1E-20",
                          "5E-13",
                          "4.9999999999999E-13",
                          "9.9999999999999E62",
                          "0",
                          "0.33333333333333",
                          "45.6789",
                          "-45.6751",
                          "1.1111111111115"};
  // Counts the questions that got a definite answer. Without it the test would also pass if
  // rounds_to declined each time.
  int answered = 0;
  for (const char* text : values) {
    for (int n = 0; n <= 14; ++n) {
      const Decimal x = D(text);
      Decimal rounded = x;
      ROUND(rounded, static_cast<int16_t>(n));
      // One unit of the n-th place: .01 for n = 2. With 2.345 the rounded value is 2.35, and the
      // neighbours asked about are 2.36 and 2.34.
      const Decimal unit = D(("1E-" + std::to_string(n)).c_str());
      std::vector<Decimal> asked = {rounded, -rounded};
      for (const Decimal& step : {unit, -unit}) {
        Decimal next = rounded + step;
        // The neighbour is rounded again because the sum may not fall on the grid of n places.
        // With a large number such as 9.9999999999999E62 the unit vanishes in the sum and the
        // neighbour is the rounded number itself.
        ROUND(next, static_cast<int16_t>(n));
        asked.push_back(next);
      }
      for (const Decimal& r : asked) {
        Decimal again = r;
        ROUND(again, static_cast<int16_t>(n));
        if (!(again == r)) continue;  // only numbers rounding leaves as they are
        const int said = x.rounds_to(r, n);
        // -1 means the shortcut cannot tell, and a caller then has to round and compare. It is not
        // a no, so it is neither checked nor counted.
        if (said == -1) continue;
        ++answered;
        // A 1 must mean equality and a 0 inequality. Both directions matter, since a wrong 0 is as
        // harmful as a wrong 1.
        EXPECT_EQ(said == 1, rounded == r)
            << text << " to " << n << " places against " << r.to_text();
      }
    }
  }
  EXPECT_GT(answered, 200);
  // Where it answers: one sign, one exponent, 1 to 14 digits dropped.
  const struct {
    const char* x;
    int n;
    const char* r;
    // 1 for yes, 0 for no, -1 for no answer. 9.995 does round to 10, yet the expected answer is -1
    // because the two numbers have different exponents. Different signs, a zero and 15 places give
    // -1 as well.
    int want;
  } table[] = {
      {"2.345", 2, "2.35", 1},    {"2.345", 2, "2.34", 0},   {"2.3449999999999", 2, "2.34", 1},
      {"-2.345", 2, "-2.35", 1},  {"-2.345", 2, "2.35", -1}, {"9.995", 2, "9.99", 0},
      {"9.995", 2, "10", -1},     {"1.875", 2, "1.88", 1},   {"7", 2, "7", 1},
      {"2.345", 15, "2.345", -1}, {"0", 2, "0", -1},
  };
  for (const auto& row : table)
    EXPECT_EQ(D(row.x).rounds_to(D(row.r), row.n), row.want)
        << row.x << " to " << row.n << " places against " << row.r;
}

// FIX cuts towards zero and INT goes down, so they differ on negative numbers with a fraction:
// -2.7 gives -2 and -3. Even the smallest fraction counts for INT, where -1E-20 becomes -1.
// Numbers too large to have a fraction, such as 1E20, come back unchanged.
TEST(DecimalFunctions, Simple) {
  run_table({
      {"ABS", "-3", "", " 3"},
      {"ABS", "3", "", " 3"},
      {"ABS", "0", "", " 0"},
      {"SGN", "-5", "", "-1"},
      {"SGN", "0", "", " 0"},
      {"SGN", "1E-64", "", " 1"},
      {"FIX", "2.7", "", " 2"},
      {"FIX", "-2.7", "", "-2"},
      {"FIX", "0.5", "", " 0"},
      {"FIX", "-0.5", "", " 0"},
      {"FIX", "1E20", "", " 1D+20"},
      {"FIX", "1234567890123.4", "", " 1234567890123"},
      {"FIX", "99999999999999", "", " 99999999999999"},
      {"FIX", "1E-64", "", " 0"},
      {"INT", "2.7", "", " 2"},
      {"INT", "-2.7", "", "-3"},
      {"INT", "-2", "", "-2"},
      {"INT", "-0.5", "", "-1"},
      {"INT", "-1E-20", "", "-1"},
      {"INT", "0.99999999999999", "", " 0"},
      {"INT", "-1234567890123.4", "", "-1234567890124"},
      {"INT", "-1E30", "", "-1D+30"},
  });
}

// Values from a 40-digit reference, rounded half away from zero.
TEST(DecimalFunctions, ToFourteenDigits) {
  // Several rows lie where digits are easily lost. ln 1.0000000000001 is 1E-13 less half its
  // square, 9.9999999999995E-14, and not simply 1E-13. The sine of 3.1415926535898 is the small
  // distance from there to pi, yet all 14 digits are expected. The arguments 1.5707963267948 and
  // 1.5707963267949 lie on either side of half pi, so the tangent jumps from a large positive to a
  // large negative number.
  run_table({
      {"LOG", "1", "", " 0"},
      {"LOG", "2", "", " .69314718055995"},
      {"LOG", "10", "", " 2.302585092994"},
      {"LOG", "0.5", "", "-.69314718055995"},
      {"LOG", "1.0000000000001", "", " 9.9999999999995D-14"},
      {"LOG", "0.99999999999999", "", "-.00000000000001"},
      {"LOG", "1E-60", "", "-138.15510557964"},
      {"LOG", "9.9999999999999E62", "", " 145.06286085862"},
      {"LOG", "2.7182818284590", "", " .99999999999998"},
      {"LOG", "123456.789", "", " 11.723646487186"},
      {"LOG", "0.001", "", "-6.9077552789821"},
      {"EXP", "0", "", " 1"},
      {"EXP", "1", "", " 2.718281828459"},
      {"EXP", "-1", "", " .36787944117144"},
      {"EXP", "0.5", "", " 1.6487212707001"},
      {"EXP", "10", "", " 22026.465794807"},
      {"EXP", "-10", "", " 4.5399929762485D-05"},
      {"EXP", "100", "", " 2.6881171418161D+43"},
      {"EXP", "145", "", " 9.3907412866477D+62"},
      {"EXP", "-145", "", " 1.0648786602415D-63"},
      {"EXP", "1E-10", "", " 1.0000000001"},
      {"EXP", "-1E-10", "", " .9999999999"},
      {"EXP", "2.302585092994", "", " 9.9999999999995"},
      {"EXP", "0.69314718055995", "", " 2"},
      {"EXP", "144.96", "", " 9.0225250540228D+62"},
      {"SQR", "4", "", " 2"},
      {"SQR", "2", "", " 1.4142135623731"},
      {"SQR", "0.01", "", " .1"},
      {"SQR", "1E-64", "", " 1D-32"},
      {"SQR", "3", "", " 1.7320508075689"},
      {"SQR", "99999999999999", "", " 9999999.9999999"},
      {"SQR", "0.5", "", " .70710678118655"},
      {"SQR", "6.25", "", " 2.5"},
      {"SQR", "1E62", "", " 1D+31"},
      {"SQR", "12345678987654", "", " 3513641.8411178"},
      {"SQR", "2.25", "", " 1.5"},
      {"SIN", "0", "", " 0"},
      {"COS", "0", "", " 1"},
      {"SIN", "1", "", " .8414709848079"},
      {"COS", "1", "", " .54030230586814"},
      {"SIN", "-1", "", "-.8414709848079"},
      {"COS", "-1", "", " .54030230586814"},
      {"SIN", "0.5", "", " .4794255386042"},
      {"COS", "0.5", "", " .87758256189037"},
      {"SIN", "3.1415926535898", "", "-6.7615373566167D-15"},
      {"COS", "3.1415926535898", "", "-1"},
      {"SIN", "3.1415926535897", "", " 9.3238462643383D-14"},
      {"COS", "3.1415926535897", "", "-1"},
      {"SIN", "1.5707963267949", "", " 1"},
      {"COS", "1.5707963267949", "", "-3.3807686783084D-15"},
      {"SIN", "6.2831853071796", "", " 1.3523074713233D-14"},
      {"COS", "6.2831853071796", "", " 1"},
      {"SIN", "100", "", "-.50636564110976"},
      {"COS", "100", "", " .86231887228768"},
      {"SIN", "1E-10", "", " .0000000001"},
      {"COS", "1E-10", "", " 1"},
      {"SIN", "-2.5", "", "-.59847214410396"},
      {"COS", "-2.5", "", "-.80114361554693"},
      {"SIN", "1000", "", " .826879540532"},
      {"COS", "1000", "", " .5623790762907"},
      {"SIN", "0.1", "", " 9.9833416646828D-02"},
      {"COS", "0.1", "", " .99500416527803"},
      {"TAN", "0", "", " 0"},
      {"TAN", "1", "", " 1.5574077246549"},
      {"TAN", "-1", "", "-1.5574077246549"},
      {"TAN", "0.5", "", " .54630248984379"},
      {"TAN", "1.5707963267949", "", "-2.9579071955327D+14"},
      {"TAN", "1.5707963267948", "", " 10349906393589"},
      {"TAN", "0.78539816339745", "", " 1"},
      {"TAN", "100", "", "-.58721391515693"},
      {"TAN", "1E-10", "", " .0000000001"},
      {"ATN", "0", "", " 0"},
      {"ATN", "1", "", " .78539816339745"},
      {"ATN", "-1", "", "-.78539816339745"},
      {"ATN", "0.5", "", " .46364760900081"},
      {"ATN", "1E10", "", " 1.5707963266949"},
      {"ATN", "-1E10", "", "-1.5707963266949"},
      {"ATN", "1E-10", "", " .0000000001"},
      {"ATN", "0.99999999999999", "", " .78539816339744"},
      {"ATN", "3", "", " 1.2490457723983"},
      {"POW", "2", "10", " 1024"},
      {"POW", "2", "0.5", " 1.4142135623731"},
      {"POW", "10", "-3", " .001"},
      {"POW", "10", "62", " 1D+62"},
      {"POW", "10", "-64", " 1D-64"},
      {"POW", "1.1", "2", " 1.21"},
      {"POW", "1.5", "3", " 3.375"},
      {"POW", "-2", "3", "-8"},
      {"POW", "-2", "2", " 4"},
      {"POW", "2", "-1", " .5"},
      {"POW", "3", "40", " 1.2157665459057D+19"},
      {"POW", "2", "100", " 1.2676506002282D+30"},
      {"POW", "1.0000000000001", "1E12", " 1.1051709180756"},
      {"POW", "0.5", "0.5", " .70710678118655"},
      {"POW", "7", "1.5", " 18.520259177452"},
      {"POW", "1.0001", "10000", " 2.7181459268252"},
      {"POW", "12345", "3", " 1881365963625"},
      {"POW", "99999999999999", "2", " 9.9999999999998D+27"},
      {"POW", "0.9", "-200", " 1417418549.9539"},
      {"POW", "5", "0", " 1"},
      {"POW", "0", "5", " 0"},
      {"POW", "2", "0.3333333333333", " 1.2599210498948"},
      {"POW", "1.000001", "1000000", " 2.7182804693194"},
  });
}

// Arguments whose results a 19-digit computation cannot settle without care:
// huge angles (the whole decimal argument must be reduced, not its nearest
// long double), results next to a tie (e^-1E-7 = .99999990000000499999...,
// cos 1E-7 = .99999999999999500000...04, (0.0000071845)^3 ends in ...125125),
// and near zeros of sine.
TEST(DecimalFunctions, HardCases) {
  // 355 is very near 113 pi and 710 near 226 pi, so their sines are only about 3E-5 and 6E-5. A
  // small error in reducing the angle would take up a large share of such a result. The cosine of
  // 9.9999999999999E62 asks the same of the largest number there is.
  run_table({
      {"SIN", "1E22", "", "-.85220084976719"},
      {"COS", "1E22", "", " .52321478539514"},
      {"SIN", "1E40", "", "-.56963340095364"},
      {"COS", "-5.590659231E61", "", "-.11161545407878"},
      {"TAN", "1E15", "", "-1.6724147821276"},
      {"SIN", "123456789012.34", "", "-.40923435591799"},
      {"COS", "9.9999999999999E62", "", "-.99938310080487"},
      {"SIN", "710", "", " 6.0288706691585D-05"},
      {"SIN", "355", "", "-3.0144353359488D-05"},
      {"COS", "355", "", "-.99999999954566"},
      {"SIN", "-0.000039", "", "-3.8999999990114D-05"},
      {"TAN", "0.0002", "", " 2.0000000266667D-04"},
      {"ATN", "0.0003", "", " .000299999991"},
      {"EXP", "-1E-7", "", " .9999999"},
      {"EXP", "-5E-7", "", " .99999950000012"},
      {"COS", "1E-7", "", " 1"},
      {"COS", "-0.003", "", " .99999550000337"},
      {"POW", "0.0000071845", "3", " 3.7084262567613D-16"},
      {"POW", "0.75", "-10", " 17.757726633813"},
      {"POW", "2", "-20", " 9.5367431640625D-07"},
      {"SQR", "99999999999999", "", " 9999999.9999999"},
  });
}

// Runs through each power of ten a number can hold, from 1E-64 to 1E62. The result has to equal
// the parsed number exactly, so a power that comes out one unit off in the fourteenth digit fails.
// The two lines after the loop add a fractional base and a fractional exponent.
TEST(DecimalFunctions, PowersOfTenAreExact) {
  for (int n = -64; n <= 62; ++n) {
    const Decimal p = dec_pow(Decimal::from_int(10), Decimal::from_int(n));
    EXPECT_EQ(p, D(("1E" + std::to_string(n)).c_str())) << n;
  }
  EXPECT_EQ(dec_pow(D("0.1"), D("3")), D("0.001"));
  EXPECT_EQ(dec_pow(D("100"), D("0.5")), D("10"));
}

TEST(DecimalFunctions, IntegerPowersOfExactNumbersAreExact) {
  // (b/4)^y = (25 b)^y x 10^(-2y): exact whenever that has 14 digits or fewer.
  for (int b = -12; b <= 12; ++b) {
    // Zero is left out because the loop below that strips trailing zeros would not end: 0 % 10
    // stays 0.
    if (b == 0) continue;
    const Decimal base = Decimal::from_int(b) / Decimal::from_int(4);
    // The base b/4 is 25b hundredths. For b = -3 it is -.75 and f is 75; with y = 3, num is 421875
    // and the expected text is "-421875E-6", which is -.421875.
    const uint64_t f = static_cast<uint64_t>(b < 0 ? -b : b) * 25;
    uint64_t num = 1;
    for (int y = 1; y <= 7; ++y) {
      // Stays exact in 64 bits: the largest case, 300^7, is about 2.2E17. The multiplication
      // stands before the skip below, so num is right for the next y even when this one is not
      // checked.
      num *= f;
      uint64_t stripped = num;
      while (stripped % 10 == 0) stripped /= 10;
      // Trailing zeros take no room in the coefficient, so only the digits left after stripping
      // are counted. Powers that need more than 14 are passed over, since they have to be rounded
      // and the exact text would not match.
      if (std::to_string(stripped).size() > 14) continue;
      std::string text =
          (b < 0 && y % 2 == 1 ? "-" : "") + std::to_string(num) + "E-" + std::to_string(2 * y);
      EXPECT_EQ(dec_pow(base, Decimal::from_int(y)), D(text.c_str())) << b << "/4 ^ " << y;
    }
  }
  // Negative exponents and a negative base with an odd exponent have to be exact as well. 9999999
  // squared is 99999980000001, which just fills the 14 digits.
  EXPECT_EQ(dec_pow(D("2"), D("-10")), D("0.0009765625"));
  EXPECT_EQ(dec_pow(D("-0.5"), D("-3")), D("-8"));
  EXPECT_EQ(dec_pow(D("9999999"), D("2")), D("99999980000001"));
}

// The natural logarithm of 1E63 is a little over 145.06, so EXP gives a number at 145 and raises 6
// at 145.1; at the other end e^-148 lies below 1E-64 and is 0. A negative base takes only whole
// exponents and otherwise raises 5. For a zero base the exponent decides: 0 gives 1, and a
// negative one raises 11 as a division by zero does.
TEST(DecimalFunctions, DomainAndRangeErrors) {
  run_table({
      {"LOG", "0", "", "#5"},
      {"LOG", "-1", "", "#5"},
      {"SQR", "-1E-64", "", "#5"},
      {"SQR", "0", "", " 0"},
      {"EXP", "146", "", "#6"},
      {"EXP", "145.1", "", "#6"},
      {"EXP", "1E40", "", "#6"},
      {"EXP", "-148", "", " 0"},
      {"EXP", "-1E40", "", " 0"},
      {"POW", "-2", "0.5", "#5"},
      {"POW", "0", "-1", "#11"},
      {"POW", "0", "0", " 1"},
      {"POW", "10", "63", "#6"},
      {"POW", "10", "-65", " 0"},
      {"POW", "2", "1000", "#6"},
      {"POW", "2", "-1000", " 0"},
      {"POW", "1E40", "2", "#6"},
      {"POW", "-10", "3", "-1000"},
  });
}

// Two generators with one seed must run in step for all 10000 draws, which also shows that they
// share no state: a common one would hand them alternate numbers.
TEST(DecimalRandomTest, RangeDigitsAndSeeding) {
  DecimalRandom a;
  DecimalRandom b;
  a.seed(12345);
  b.seed(12345);
  const Decimal zero;
  const Decimal one = Decimal::from_int(1);
  Decimal sum;
  bool differs = false;
  Decimal first;
  for (int i = 0; i < 10000; ++i) {
    const Decimal x = a.next();
    EXPECT_EQ(x, b.next());
    EXPECT_GE(x, zero);
    EXPECT_LT(x, one);
    // 14 digits after the point at most.
    Decimal y = x;
    // Rounding to 14 places must leave the draw as it was. A small draw could hold digits further
    // down, such as .033333333333333 with 15 places, and this shows that none does.
    ROUND(y, 14);
    EXPECT_EQ(y, x);
    if (i == 0)
      first = x;
    else if (!(x == first))
      differs = true;
    sum += x;
  }
  EXPECT_TRUE(differs);
  // The mean of 10000 uniform draws lies well within 0.5 +- 0.02.
  EXPECT_GT(sum, Decimal::from_int(4800));
  EXPECT_LT(sum, Decimal::from_int(5200));
  DecimalRandom c;
  c.seed(54321);
  // Seeding again after 10000 draws starts a's sequence anew, so the next line compares the first
  // draws of two different seeds.
  a.seed(12345);
  EXPECT_NE(a.next(), c.next());
}

// sum_overflows tells, without computing, exactly the sums that raise
// overflow: numbers near the top of the range of both signs and of every
// distance apart, including sums that round up to 1E63 only by their last
// half unit. try_add and try_sub fail exactly there and give + and -
// elsewhere.
TEST(DecimalArithmetic, SumOverflowsExactlyWhenTheSumRaises) {
  std::mt19937_64 rnd(7);
  // The first thirteen entries are chosen by hand and the rest are random. The loops below rely on
  // that number when they decide which pairs to form.
  std::vector<Decimal> near_top;
  for (const char* t : {"9.9999999999999E62", "5E62", "5.0000000000001E62", "4.9999999999999E62",
                        "1E62", "9.99999999999995E61", "1", "0", "1E48", "5E48",
                        "4.9999999999999E48", "9.9999999999999E61", "1E44"})
    near_top.push_back(Decimal::parse(t));
  for (int i = 0; i < 4000; ++i) {
    // A full 14-digit coefficient with an exponent from 40 to 49 gives numbers from 1E53 to
    // 9.9999999999999E62. Many of their sums pass 1E63 and many do not, and their exponents lie up
    // to nine places apart.
    const uint64_t coef = 10000000000000ULL + rnd() % 90000000000000ULL;
    const int e = 40 + static_cast<int>(rnd() % 10);
    near_top.push_back(Decimal::parse(std::to_string(coef) + "E" + std::to_string(e)));
  }
  for (size_t i = 0; i < near_top.size(); ++i) {
    // A pair with one of the thirteen chosen numbers is always tried. Among the random ones only
    // each 37th partner is taken, because all pairs of some 4000 numbers, with four sign
    // combinations each, would be more than 64 million sums.
    for (size_t j = 0; j < near_top.size(); j += (i < 13 || j < 13) ? 1 : 37) {
      for (const bool neg_a : {false, true}) {
        for (const bool neg_b : {false, true}) {
          const Decimal a = neg_a ? -near_top[i] : near_top[i];
          const Decimal b = neg_b ? -near_top[j] : near_top[j];
          // Hides the helper function of the same name inside this loop. It becomes true only for
          // error 6, so a sum raising another number counts as not raised; the plain a + b further
          // down would then raise again and end the test.
          bool raised = false;
          try {
            (void)(a + b);
          } catch (const Trap& t) {
            raised = t.code == 6;
          }
          ASSERT_EQ(sum_overflows(a, b), raised) << a << " + " << b;
          // 7 is a mark that shows whether the functions write to their result when they fail.
          Decimal sum = Decimal::from_int(7), difference = Decimal::from_int(7);
          ASSERT_EQ(try_add(a, b, sum), !raised) << a << " + " << b;
          // a - (-b) is the same sum as a + b, so the one flag found above serves as the expected
          // answer for both functions.
          ASSERT_EQ(try_sub(a, -b, difference), !raised) << a << " - " << -b;
          if (raised) {
            // On overflow try_add must leave its result as it was, so a caller may go on using the
            // old value after a failure.
            ASSERT_EQ(sum, Decimal::from_int(7));
          } else {
            // Here + is known not to raise, so it can serve as the expected value for both the sum
            // and the difference.
            ASSERT_EQ(sum, a + b) << a << " + " << b;
            ASSERT_EQ(difference, a + b) << a << " - " << -b;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace mox
