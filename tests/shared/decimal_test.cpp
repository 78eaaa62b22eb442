// Decimal numbers: arithmetic, conversions, byte images, the short form,
// ROUND and the functions, as tables of operation, operands and expected
// result. Expected function values come from a 40-digit reference, rounded
// to 14 significant digits half away from zero.
#include "shared/decimal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "shared/trap.h"

namespace mox {
namespace {

Decimal D(const char* text) {
  return Decimal::parse(text);
}

// The error number a computation raises, or nullopt when it raises none.
template <typename F>
std::optional<int16_t> raised(F&& f) {
  try {
    f();
  } catch (const Trap& t) {
    return t.code;
  }
  return std::nullopt;
}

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

std::vector<uint8_t> bytes(const std::string& hexs) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hexs.size() + 1; i += 3)
    out.push_back(static_cast<uint8_t>(std::stoi(hexs.substr(i, 2), nullptr, 16)));
  return out;
}

// An expected result: the text of the value, or an error number.
struct Case {
  const char* op;
  const char* a;
  const char* b;
  const char* want;  // text of the result, or "#6", "#11", "#5"
};

std::string run_op(const Case& c) {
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

void run_table(const std::vector<Case>& table) {
  for (const Case& c : table) EXPECT_EQ(run_op(c), c.want) << c.op << " " << c.a << " " << c.b;
}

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
      {"sub", "-9.9999999999999E62", "1E49", "#6"},
      {"neg", "0", "", " 0"},
      {"neg", "-2.5", "", " 2.5"},
  });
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
  EXPECT_EQ(D("-0"), Decimal());
  EXPECT_EQ(D("0.5") - D("0.5"), -(D("0.5") - D("0.5")));
  EXPECT_EQ(D("1.50"), D("1.5"));
}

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
    EXPECT_EQ(Decimal::from_image(img.data()), v) << row.image;
    const std::string s = v.image_string();
    ASSERT_EQ(s.size(), 8u);
    EXPECT_EQ(std::memcmp(s.data(), img.data(), 8), 0) << row.value;
    EXPECT_EQ(Decimal::from_image(std::string_view(s)), v) << row.value;
  }
  EXPECT_EQ(hex(Decimal::error_marker().image()), "B2 10 00 00 00 00 00 00");
  EXPECT_EQ(hex(Decimal::from_int(32766).image()), "45 32 76 60 00 00 00 00");
}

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
    EXPECT_EQ(Decimal::from_image(v.image().data()), v) << row.image;
  }
  // A short string reads as if padded with zero bytes.
  EXPECT_EQ(Decimal::from_image(std::string_view("\x41\x25", 2)), D("2.5"));
}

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

TEST(DecimalText, TextToNumber) {
  const struct {
    const char* text;
    const char* value;  // text of the result, or "#6"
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
    size_t used = 99;
    std::string got;
    try {
      got = Decimal::parse(row.text, &used).to_text();
    } catch (const Trap& t) {
      got = "#" + std::to_string(t.code);
      used = 0;
    }
    EXPECT_EQ(got, row.value) << row.text;
    EXPECT_EQ(used, row.used) << row.text;
  }
}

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

TEST(DecimalIntegers, ToInt16RoundsAndChecksRange) {
  const struct {
    const char* value;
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
  EXPECT_EQ(D("2147483647.4").to_int32(), 2147483647);
  EXPECT_EQ(raised([] { (void)D("2147483647.5").to_int32(); }), err::overflow);
  EXPECT_EQ(D("-2147483648.4").to_int32(), -2147483647 - 1);
  EXPECT_EQ(raised([] { (void)D("-2147483648.5").to_int32(); }), err::overflow);
}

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
  const uint8_t bad[4] = {0x41, 0xAF, 0x00, 0x00};
  EXPECT_EQ(Decimal4::from_image(bad).to_decimal().to_text(), " 9.9");
}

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
      {"1E55", 14, "#6"},
      {"1E49", 14, "#6"},
      {"-1E55", 14, "#6"},
      {"1E55", 15, " 1D+55"},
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
  Decimal marker = Decimal::error_marker();
  ROUND(marker, 15);
  EXPECT_TRUE(marker.is_error_marker());
}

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
    if (b == 0) continue;
    const Decimal base = Decimal::from_int(b) / Decimal::from_int(4);
    const uint64_t f = static_cast<uint64_t>(b < 0 ? -b : b) * 25;
    uint64_t num = 1;
    for (int y = 1; y <= 7; ++y) {
      num *= f;
      uint64_t stripped = num;
      while (stripped % 10 == 0) stripped /= 10;
      if (std::to_string(stripped).size() > 14) continue;
      std::string text =
          (b < 0 && y % 2 == 1 ? "-" : "") + std::to_string(num) + "E-" + std::to_string(2 * y);
      EXPECT_EQ(dec_pow(base, Decimal::from_int(y)), D(text.c_str())) << b << "/4 ^ " << y;
    }
  }
  EXPECT_EQ(dec_pow(D("2"), D("-10")), D("0.0009765625"));
  EXPECT_EQ(dec_pow(D("-0.5"), D("-3")), D("-8"));
  EXPECT_EQ(dec_pow(D("9999999"), D("2")), D("99999980000001"));
}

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
  a.seed(12345);
  EXPECT_NE(a.next(), c.next());
}

}  // namespace
}  // namespace mox
