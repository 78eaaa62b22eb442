/*
 * Checks the translation between typed formulas and their stored form, in which cell names and
 * print directives become four-byte items. ENCODE and DECODE both rewrite work_text in place, so a
 * test must load it first and copy out any result it needs later. ENCODE also sets value_error and
 * is_constant. Fixed tables pin down single cases, round trips and generated texts check that the
 * two directions agree, and the last test covers the naming of cells by column and row.
 */
#include "store/encode.h"

#include <gtest/gtest.h>

#include "store/celcoord.h"
#include "store_fixture.h"

namespace mox::testing_store {
namespace {

// A directive uses the same item as a cell reference, with column 0, which no cell has, and a
// negative code in place of the row.
std::string directive(int code) {
  return ref_item(0, static_cast<int16_t>(code));
}

// A reference outside the sheet is still encoded; value_error is what reports it.
struct EncodeCase {
  std::string text;
  std::string encoded;
  int value_error;
  int is_constant;
};

class EncodeTest : public StoreTest {};

// An item is the mark 255, the column, then the row with its low byte first. A directive's code is
// -(argument * 256 + kind): PAGE is kind 4, so PAGE(12) gives -(3072 + 4) = -3076. LPI(6) gives
// -(1536 + 5) = -1541. An E after a digit belongs to the number, so 2E3 stays as it is while E3
// alone is a cell.
TEST_F(EncodeTest, Table) {
  const EncodeCase cases[] = {
      {"A1+B2", bytes({255, 1, 1, 0, '+', 255, 2, 2, 0}), 0, 0},
      {"2E3", "2E3", 0, 1},
      {"1E5+2", "1E5+2", 0, 1},
      {"E3", ref(5, 3), 0, 0},
      {"12.5", "12.5", 0, 1},
      {"A0", "A0", 0, 1},
      {"A12345", "A12345", 0, 1},
      {"a1", "a1", 0, 1},
      {"X", "X", 0, 1},
      {"AB1", ref(28, 1), 0, 0},
      {"AZ7", ref(52, 7), 0, 0},
      {"BA10", ref(53, 10), 0, 0},
      {"IU1", ref(255, 1), 1, 0},  // beyond the 64 columns of the sheet
      {"IV1", ref(255, 1), 1, 0},  // column 256 becomes 255
      {"BL1", ref(64, 1), 0, 0},
      {"BM1", ref(65, 1), 1, 0},
      {"A256", ref(1, 256), 0, 0},
      {"A257", ref(1, 257), 1, 0},
      {"A1234", ref(1, 1234), 1, 0},  // five characters lose their first
      {"AB1234", ref(28, 1234), 1, 0},
      {"C12*D123", ref(3, 12) + "*" + ref(4, 123), 0, 0},
      {"SUM(A1:A3)", "SUM(" + ref(1, 1) + ":" + ref(1, 3) + ")", 0, 0},
      {"SUM(B5)", "SUM(" + ref(2, 5) + ")", 0, 0},
      {"LOOKUP(A1,B1.B5)", "LOOKUP(" + ref(1, 1) + "," + ref(2, 1) + "." + ref(2, 5) + ")", 0, 0},
      {"STDEV(C1:C2)", "STDEV(" + ref(3, 1) + ":" + ref(3, 2) + ")", 0, 0},
      // Two letters and the next character are stepped over together.
      {"ABC1", "ABC1", 0, 0},
      {"XY", "XY", 0, 0},
      {"NOPRINT", directive(-1), 0, 0},
      {"NOLF", directive(-2), 0, 0},
      {"PAGE", directive(-4), 0, 0},
      {"PAGE(12)", directive(-(12 * 256 + 4)), 0, 0},
      {"PAGE(1)", directive(-(256 + 4)), 0, 0},
      {"PAGE(100)", directive(-(100 * 256 + 4)), 0, 0},
      {"PAGE(12", "PAGE(12", 0, 0},
      {"PAGE(1234)", "PAGE(1234)", 0, 0},
      {"PAGE(200)", "PAGE(200)", 0, 0},  // its code would not fit 16 bits
      {"PAGE(127)", directive(-(127 * 256 + 4)), 0, 0},
      {"PAGE( 3)", directive(-(3 * 256 + 4)), 0, 0},
      {"PAGE( )", directive(-4), 0, 0},  // no digits: the argument 0
      {"PAGE()", "PAGE()", 0, 0},        // ")" too close to be the end
      {"PAGE(A)", "PAGE(A)", 0, 0},      // not a number
      {"PAGE(3)A1", directive(-(3 * 256 + 4)) + ref(1, 1), 0, 0},
      {"LPI(6)", directive(-1541), 0, 0},
      {"LPI(8)", directive(-2053), 0, 0},
      {"LPI(7)", "LPI(7)", 0, 0},
      {"CPI(10)", directive(-2566), 0, 0},
      {"CPI(12)", directive(-3078), 0, 0},
      {"CPI(17)", directive(-4358), 0, 0},
      {"NOPRINT A1", directive(-1) + " " + ref(1, 1), 0, 0},
      {"IF A1>0 THEN B1", "IF " + ref(1, 1) + ">0 THEN " + ref(2, 1), 0, 0},
  };
  for (const auto& c : cases) {
    st.work_text = c.text;
    // The value 7 is neither answer, so the checks below fail if ENCODE leaves either flag unset.
    st.value_error = 7;
    st.is_constant = 7;
    ENCODE(st);
    EXPECT_EQ(st.work_text, c.encoded) << c.text;
    EXPECT_EQ(st.value_error, c.value_error) << c.text;
    EXPECT_EQ(st.is_constant, c.is_constant) << c.text;
  }
}

// The limits come from the state and not from constants: A65 would fit the fixture's 256 rows but
// fails once max_rows is 64.
TEST_F(EncodeTest, LimitsFollowTheSheet) {
  st.max_cols = 255;
  st.max_rows = 64;
  st.work_text = "IU64";
  ENCODE(st);
  EXPECT_EQ(st.work_text, ref(255, 64));
  EXPECT_EQ(st.value_error, 0);
  st.work_text = "A65";
  ENCODE(st);
  EXPECT_EQ(st.value_error, 1);
}

// The text has 98 + 3 = 101 characters, so the final 1 is lost. The A left over names no cell,
// which is why the result still counts as a constant.
TEST_F(EncodeTest, FileVariantCutsTo100Characters) {
  std::string text(98, '1');
  text += "+A1";
  st.work_text = text;
  encode_file_entry(st);
  EXPECT_EQ(st.work_text, std::string(98, '1') + "+A");
  EXPECT_EQ(st.is_constant, 1);

  // A name cut by the limit is encoded as what is left of it.
  st.work_text = std::string(97, '1') + "+A12";
  // The limit applies before encoding: 101 characters become 100, and the item for A1 then makes
  // the result 102 bytes long.
  encode_file_entry(st);
  EXPECT_EQ(st.work_text, std::string(97, '1') + "+" + ref(1, 1));
  EXPECT_EQ(st.is_constant, 0);
}

struct DecodeCase {
  std::string encoded;
  std::string text;
};

// Decoding does not check the sheet's limits, so row 16384 is named although the fixture has 256
// rows. A directive whose argument is 0 comes back without parentheses.
TEST_F(EncodeTest, DecodeTable) {
  const DecodeCase cases[] = {
      {bytes({255, 1, 1, 0, '+', 255, 2, 2, 0}), "A1+B2"},
      {"no items", "no items"},
      {directive(-(12 * 256 + 4)), "PAGE(12)"},
      {directive(-4), "PAGE"},
      {directive(-1) + directive(-2), "NOPRINTNOLF"},
      {directive(-1541) + "x" + directive(-4358), "LPI(6)xCPI(17)"},
      {ref(255, 16384) + ")", "IU16384)"},
      {ref(27, 300), "AA300"},
      {directive(-3), ""},                           // unknown directive kind
      {bytes({'A', 255, 7}), bytes({'A', 255, 7})},  // a cut item stays as it is
      {bytes({255}), bytes({255})},
  };
  for (const auto& c : cases) {
    st.work_text = c.encoded;
    DECODE(st);
    EXPECT_EQ(st.work_text, c.text);
  }
}

// These texts are already in the form DECODE writes. One such as "PAGE( 3)" would not belong here,
// as its blank is not stored.
TEST_F(EncodeTest, RoundTrips) {
  st.max_cols = 255;
  st.max_rows = 64;
  const char* texts[] = {
      "A1+B2",        "SUM(A1:A10)*2", "IF A1>0 THEN B2 ELSE C3", "PAGE(12)",
      "NOPRINT",      "IU64-AA1",      "LOOKUP(A1,B1:B9,2)",      "CPI(17)LPI(8)NOLF",
      "(Z9+AZ9)/BA9", "2E3+E3",        "RATE(A1,B1,C1)",          "PAGE(5)A1",
  };
  for (const char* t : texts) {
    st.work_text = t;
    ENCODE(st);
    EXPECT_EQ(st.value_error, 0) << t;
    // Without this check, an ENCODE that did nothing would pass the round trip.
    EXPECT_NE(st.work_text, t);
    DECODE(st);
    EXPECT_EQ(st.work_text, t);
  }
}

// Any typed text, however garbled: the text that decoding its encoding
// gives encodes to that same encoding again, and decodes to itself. (Raw
// bytes that no typing makes, the reference mark among them, are the
// encode fuzz target's.)
TEST_F(EncodeTest, DecodeAfterEncodeIsStable) {
  // The seed is fixed, so a failure repeats on the next run. The unsigned arithmetic wraps by
  // definition, and bits 16 to 23 are used because the low bits of such a generator repeat
  // quickly.
  uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0xFF;
  };
  const char alphabet[] = "AB1E9(PAGE)0:.+ ";
  for (int n = 0; n < 2000; ++n) {
    std::string t;
    int len = next() % 40;
    // Odd rounds draw from the printable characters 32 to 126, even rounds from an alphabet rich
    // in pieces of names and directives. Subtracting 1 from the array size keeps its terminating
    // zero out.
    for (int i = 0; i < len; ++i)
      t.push_back(n % 2 ? static_cast<char>(32 + next() % 95)
                        : alphabet[next() % (sizeof alphabet - 1)]);
    st.work_text = t;
    ENCODE(st);
    // Copied now, because the following DECODE overwrites work_text.
    const std::string encoded = st.work_text;
    DECODE(st);
    const std::string decoded = st.work_text;
    ENCODE(st);
    EXPECT_EQ(st.work_text, encoded) << testing::PrintToString(t);
    DECODE(st);
    EXPECT_EQ(st.work_text, decoded) << testing::PrintToString(t);
  }
}

struct CoordCase {
  int col;
  int row;
  const char* name;
};

// Column letters count in 26s without a zero, so multiples of 26 are the edge cases: 52 is 26 +
// 26, AZ, and 53 is 2 * 26 + 1, BA. Likewise 234 is 8 * 26 + 26, HZ.
TEST(Celcoord, Names) {
  const CoordCase cases[] = {
      {1, 1, "A1"},       {26, 1, "Z1"},          {27, 1, "AA1"},    {52, 3, "AZ3"},
      {53, 1, "BA1"},     {78, 1, "BZ1"},         {79, 1, "CA1"},    {255, 1, "IU1"},
      {1, 1000, "A1000"}, {28, 16384, "AB16384"}, {234, 12, "HZ12"},
  };
  State st;
  for (const auto& c : cases) {
    std::string text;
    CELCOORD(st, static_cast<int16_t>(c.col), static_cast<int16_t>(c.row), text);
    EXPECT_EQ(text, c.name);
  }
}

}  // namespace
}  // namespace mox::testing_store
