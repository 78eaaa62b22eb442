/*
 * Checks how the value of a cell becomes the text shown on screen: fixed, floating and scientific
 * numbers, signs and switches, bar graphs, and what a formula cell holding the error marker shows
 * instead. A case fills the cell_ fields of the shared state st, runs DETJUST and then BUILDNUM,
 * and reads out_text and the display fields. That order is needed because BUILDNUM may replace the
 * justification DETJUST has chosen. The state lives on between the cases of a test, so the helpers
 * set the fields again each time. The last test covers DETJUST alone.
 */
#include "formula/buildnum.h"

#include <gtest/gtest.h>

#include <string>

#include "fixtures.h"
#include "formula/detjust.h"
#include "shared/decimal.h"
#include "store/encode.h"

namespace mox::testing_extfiles {
namespace {

constexpr int16_t kFormula = 1;
constexpr int16_t kNumber = 2;
constexpr int16_t kText = 3;

// One formatting case: the value, the cell's settings and the column
// width, and the text expected. Settings: decimals -1 = global (2); the
// switches use the cell codes 0 not set, 1 no, 2 yes; bar 2-4 a style.
struct Case {
  const char* value;
  // Besides plain counts, 14 selects the floating form and 15 the scientific one.
  int16_t decimals;
  // Limits the digits in floating and scientific form. Fixed decimals ignore it: 123456789 with 2
  // decimals is shown in full in a column of 5.
  int16_t width;
  int16_t commas, dollar, percent, parens, zero_blank, bar;
  const char* expected;
};

// Two ways into BUILDNUM: format() for a number cell with given settings, marker() for a formula
// cell without a numeric value.
class BuildnumTest : public FormulaFilesTest {
 protected:
  std::string format(const Case& c) {
    // Set every time, since BUILDNUM can change the type of the current cell to text.
    st.cell_type = kNumber;
    st.cell_value = Decimal::parse(c.value);
    st.cell_code.clear();
    st.cell_decimals = c.decimals;
    st.draw_width = c.width;
    st.cell_commas = c.commas;
    st.cell_dollar = c.dollar;
    st.cell_percent = c.percent;
    st.cell_parens = c.parens;
    st.cell_zero_blank = c.zero_blank;
    st.cell_bargraph = c.bar;
    // Not set, so DETJUST falls back on the global setting or the type.
    st.cell_justify = 0;
    DETJUST(st);
    BUILDNUM(st);
    return st.out_text;
  }

  void run_table(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      EXPECT_EQ(format(c), c.expected)
          << "value " << c.value << ", decimals " << c.decimals << ", width " << c.width;
    }
  }

  // A formula cell holding the error marker with the given code.
  void marker(const std::string& code) {
    st.cell_type = kFormula;
    st.cell_value = Decimal::error_marker();
    st.cell_code = code;
    st.cell_decimals = -1;
    st.draw_width = 11;
    st.cell_justify = 0;
    // Cleared here because BUILDNUM sets these flags but does not take them back.
    st.cell_noprint = st.cell_nolf = 0;
    DETJUST(st);
    BUILDNUM(st);
  }
};

// Surplus digits are cut, not rounded: 12.345 gives 12.34. The zero before the point is dropped
// when decimals follow, so 0 is ".00" with two decimals but "0" with none.
TEST_F(BuildnumTest, FixedDecimalsPadCutAndDropTheLeadingZero) {
  run_table({
      {"5", 2, 11, 0, 0, 0, 0, 0, 0, "5.00"},
      {"-5", 2, 11, 0, 0, 0, 0, 0, 0, "-5.00"},
      {"5", -1, 11, 0, 0, 0, 0, 0, 0, "5.00"},
      {"0", 2, 11, 0, 0, 0, 0, 0, 0, ".00"},
      {"0", 0, 11, 0, 0, 0, 0, 0, 0, "0"},
      {"0.5", 2, 11, 0, 0, 0, 0, 0, 0, ".50"},
      {"-0.5", 1, 11, 0, 0, 0, 0, 0, 0, "-.5"},
      {"12.345", 2, 11, 0, 0, 0, 0, 0, 0, "12.34"},
      {"7", 0, 11, 0, 0, 0, 0, 0, 0, "7"},
      {"1.5", 12, 11, 0, 0, 0, 0, 0, 0, "1.500000000000"},
      {"123456789", 2, 5, 0, 0, 0, 0, 0, 0, "123456789.00"},
      {"100000.5", 1, 11, 0, 0, 0, 0, 0, 0, "100000.5"},
      {"-32767", 0, 11, 0, 0, 0, 0, 0, 0, "-32767"},
  });
}

// After three separators the remaining digits stay together: 1234567890123 gives 1234,567,890,123.
// A commas code of 1 means no and gives plain digits.
TEST_F(BuildnumTest, ThousandsSeparatorsAtMostThree) {
  run_table({
      {"1234567.89", 2, 15, 2, 0, 0, 0, 0, 0, "1,234,567.89"},
      {"1234", 0, 11, 2, 0, 0, 0, 0, 0, "1,234"},
      {"123", 0, 11, 2, 0, 0, 0, 0, 0, "123"},
      {"-1234.5", 1, 11, 2, 0, 0, 0, 0, 0, "-1,234.5"},
      {"123456", 0, 11, 2, 0, 0, 0, 0, 0, "123,456"},
      {"1234567890123", 0, 20, 2, 0, 0, 0, 0, 0, "1234,567,890,123"},
      {"1234", 0, 11, 1, 0, 0, 0, 0, 0, "1234"},
  });
}

// With parentheses on, a number that is not negative gets a blank at its end, so its digits line
// up with those of a bracketed one. Percent adds the sign without multiplying: 50 shows as 50%.
TEST_F(BuildnumTest, DollarPercentAndParentheses) {
  run_table({
      {"-5", 2, 11, 0, 2, 0, 2, 0, 0, "($5.00)"},
      {"5", 2, 11, 0, 2, 0, 2, 0, 0, "$5.00 "},
      {"-5", 2, 11, 0, 2, 0, 0, 0, 0, "-$5.00"},
      {"1234.5", 2, 11, 2, 2, 0, 0, 0, 0, "$1,234.50"},
      {"50", 0, 11, 0, 0, 2, 0, 0, 0, "50%"},
      {"-0.25", 2, 11, 0, 0, 2, 2, 0, 0, "(.25%)"},
      {"12", 0, 11, 0, 0, 0, 2, 0, 0, "12 "},
  });
}

TEST_F(BuildnumTest, ParenthesesUseTheProfileBrackets) {
  st.bracket_open = '<';
  st.bracket_close = '>';
  // The last field, the expected text, is not read by format() and is left empty.
  EXPECT_EQ(format({"-7", 0, 11, 0, 0, 0, 2, 0, 0, ""}), "<7>");
}

// The value is rounded at its decimals with halves going up, and is blank if that gives zero. With
// 2 decimals this covers -0.005 up to but not including 0.005. So 0.005 is not blank although its
// cut text reads .00, and neither is -0.006. The blank is a single space; dollar sign and
// parentheses go too.
TEST_F(BuildnumTest, ZeroAsBlankLooksAtTheValueAtItsDecimals) {
  run_table({
      {"0.004", 2, 11, 0, 0, 0, 0, 2, 0, " "},
      {"-0.005", 2, 11, 0, 0, 0, 0, 2, 0, " "},
      {"-0.006", 2, 11, 0, 0, 0, 0, 2, 0, "-.00"},
      {"0.005", 2, 11, 0, 0, 0, 0, 2, 0, ".00"},
      {"0", 0, 11, 0, 0, 0, 0, 2, 0, " "},
      {"0.4", 0, 11, 0, 0, 0, 0, 2, 0, " "},
      {"0", 2, 11, 0, 2, 0, 2, 2, 0, " "},
      {"0.004", 2, 11, 0, 0, 0, 0, 1, 0, ".00"},
  });
}

// Floating form rounds to what fits, where fixed decimals cut. In width 11 pi keeps nine decimals,
// and one less with a minus sign. In width 9 the number 1234567.5 needs seven digits and two
// places kept for separators, which leaves no room for decimals: 1234568.
TEST_F(BuildnumTest, FloatingShowsWhatTheColumnHasRoomFor) {
  run_table({
      {"1234.5678", 14, 11, 0, 0, 0, 0, 0, 0, "1234.5678"},
      {"3.1415926535898", 14, 11, 0, 0, 0, 0, 0, 0, "3.141592654"},
      {"-3.1415926535898", 14, 11, 0, 0, 0, 0, 0, 0, "-3.14159265"},
      {"0.5", 14, 11, 0, 0, 0, 0, 0, 0, ".5"},
      {"0.66666666666667", 14, 11, 0, 0, 0, 0, 0, 0, ".6666666667"},
      {"100", 14, 11, 0, 0, 0, 0, 0, 0, "100"},
      {"0", 14, 11, 0, 0, 0, 0, 0, 0, "0"},
      // The room keeps a place for each separator the integer part could
      // have, whether or not separators are shown.
      {"1234567.5", 14, 9, 0, 0, 0, 0, 0, 0, "1234568"},
      {"1234.5678", 14, 11, 2, 0, 0, 0, 0, 0, "1,234.5678"},
      {"1234.5678", 14, 9, 0, 2, 0, 0, 0, 0, "$1234.57"},
      // Rounding up can carry into a new digit; the display marks the
      // overlong text.
      {"9.9999", 14, 5, 0, 0, 0, 0, 0, 0, "10.000"},
  });
}

// The suffix is kept whole and the digits before it are rounded to the room left: -12345 in width
// 9 gives -1.235E+4, exactly nine characters. An exponent of zero is not shown, so 5.5 stays 5.5.
// Separators have no effect, while dollar and percent go around the whole text.
TEST_F(BuildnumTest, ScientificFormMovesThePointAndKeepsTheSuffix) {
  run_table({
      {"12345", 15, 9, 0, 0, 0, 0, 0, 0, "1.2345E+4"},
      {"0.00123", 15, 9, 0, 0, 0, 0, 0, 0, "1.23E-3"},
      {"0.5", 15, 9, 0, 0, 0, 0, 0, 0, "5E-1"},
      {"-12345", 15, 9, 0, 0, 0, 0, 0, 0, "-1.235E+4"},
      {"123456", 15, 6, 0, 0, 0, 0, 0, 0, "1.2E+5"},
      {"12300", 15, 11, 0, 0, 0, 0, 0, 0, "1.23E+4"},
      {"5.5", 15, 9, 0, 0, 0, 0, 0, 0, "5.5"},
      {"0", 15, 9, 0, 0, 0, 0, 0, 0, "0"},
      {"12345", 15, 9, 2, 0, 0, 0, 0, 0, "1.2345E+4"},
      {"12345", 15, 11, 0, 2, 2, 0, 0, 0, "$1.2345E+4%"},
  });
}

// A value whose own text has an exponent cannot be shown with fixed or floating decimals, so the
// decimals setting is passed over. The width still counts: 1.23456789E30 in 9 places gives
// 1.235E+30.
TEST_F(BuildnumTest, ExponentFormTextIsShownScientificInEveryForm) {
  run_table({
      {"1.5E20", 2, 11, 0, 0, 0, 0, 0, 0, "1.5E+20"},
      {"-1.5E20", 14, 11, 0, 0, 0, 0, 0, 0, "-1.5E+20"},
      {"1E-20", 2, 11, 0, 0, 0, 0, 0, 0, "1E-20"},
      {"1.23456789E30", 0, 9, 0, 0, 0, 0, 0, 0, "1.235E+30"},
  });
}

TEST_F(BuildnumTest, BarGraphs) {
  struct Bar {
    const char* value;
    // The cell's style wins over the global one; 0 takes the global style and 1 means no bar. The
    // style shown is one less than the code: 2 to 4 become 1 to 3.
    int16_t cell_style, glob_style;
    int16_t justify;
    std::string expected;
    int16_t bar_style, show_justify;
  };
  // The length is the rounded value: 3.4 gives three stars, 3.5 four. At the upper end 74.4 gives
  // 74, while 74.6 rounds to 75 and is drawn with 76, as is 80. A negative value has no bar and
  // shows ERROR. Bars use justification 3 unless the cell sets its own.
  const Bar bars[] = {
      {"3.4", 2, 1, 0, "***", 1, 3},
      {"3.5", 3, 1, 0, "****", 2, 3},
      {"80", 4, 1, 0, std::string(76, '*'), 3, 3},
      {"74.6", 2, 1, 0, std::string(76, '*'), 1, 3},
      {"74.4", 2, 1, 0, std::string(74, '*'), 1, 3},
      {"0", 2, 1, 0, "", 1, 3},
      {"-1", 2, 1, 0, "ERROR", 0, 2},
      {"2", 0, 3, 0, "**", 2, 3},
      {"2", 1, 3, 0, "2.00", 0, 2},
      {"2", 2, 1, 1, "**", 1, 1},
  };
  for (const Bar& b : bars) {
    // Done by hand and not through format(), because the global style and the cell's justification
    // vary here.
    st.glob_bargraph = b.glob_style;
    st.cell_value = Decimal::parse(b.value);
    st.cell_type = kNumber;
    st.cell_code.clear();
    st.cell_decimals = 2;
    st.draw_width = 11;
    st.cell_bargraph = b.cell_style;
    st.cell_justify = b.justify;
    DETJUST(st);
    BUILDNUM(st);
    EXPECT_EQ(st.out_text, b.expected) << b.value;
    EXPECT_EQ(st.bar_style, b.bar_style) << b.value;
    EXPECT_EQ(st.show_justify, b.show_justify) << b.value;
  }
}

TEST_F(BuildnumTest, FitsIntTellsWhetherTheValueIsInIntegerRange) {
  // The range ends at 32765 on both sides: 32765.9 still fits, 32766 and -32766 do not.
  const std::pair<const char*, int16_t> cases[] = {{"32765.9", 1}, {"32766", 0}, {"-32765", 1},
                                                   {"-32766", 0},  {"0", 1},     {"1E20", 0}};
  for (const auto& [value, fits] : cases) {
    // Called for its effect on fits_int; the text it returns is ignored.
    format({value, 2, 11, 0, 0, 0, 0, 0, 0, ""});
    EXPECT_EQ(st.fits_int, fits) << value;
  }
}

TEST_F(BuildnumTest, PrintDirectivesShowTheirWords) {
  struct Directive {
    int16_t code;
    const char* text;
    int16_t noprint, nolf;
  };
  // The code is negative, and its size is the argument times 256 plus the number of the directive:
  // 1 NOPRINT, 2 NOLF, 4 PAGE, 5 LPI, 6 CPI. So 2053 is 8 * 256 + 5, LPI(8), and 4358 is 17 * 256
  // + 6, CPI(17). An unknown directive shows nothing. The size of -32768 does not fit in 16 bits,
  // which makes it the edge case.
  const Directive cases[] = {
      {-4, "[PAGE]", 0, 0},       {-(3 * 256 + 4), "[PAGE(3)]", 0, 0}, {-1, "[NOPRINT]", 1, 0},
      {-2, "[NOLF]", 0, 1},       {-2053, "[LPI(8)]", 0, 0},           {-1541, "[LPI(6)]", 0, 0},
      {-4358, "[CPI(17)]", 0, 0}, {-2566, "[CPI(10)]", 0, 0},          {-3, "", 0, 0},
      {-32768, "", 0, 0},
  };
  for (const Directive& d : cases) {
    marker(ref_item(0, d.code));
    EXPECT_EQ(st.out_text, d.text) << d.code;
    EXPECT_EQ(st.cell_noprint, d.noprint) << d.code;
    EXPECT_EQ(st.cell_nolf, d.nolf) << d.code;
  }
}

TEST_F(BuildnumTest, PrintFlagsAreOnlyEverSet) {
  // The first directive sets the no-print flag. BUILDNUM is then called directly for [PAGE], as
  // marker() would clear the flag and hide what is tested.
  marker(ref_item(0, -1));
  st.cell_value = Decimal::error_marker();
  st.cell_code = ref_item(0, -4);
  BUILDNUM(st);
  EXPECT_EQ(st.out_text, "[PAGE]");
  EXPECT_EQ(st.cell_noprint, 1);
}

// A lone reference can stand for a text, but just when it leads to a text cell. The codes here
// fail that in different ways, and each must end in ERROR with the cell still a formula.
TEST_F(BuildnumTest, MarkerWithoutADirectiveOrTextShowsError) {
  put(2, 3, kNumber, "42", Decimal::from_int(42));
  const std::string codes[] = {
      "",
      ref_item(2, 3),                         // a number cell
      ref_item(9, 9),                         // an empty cell
      ref_item(0, 1),                         // a constant slot
      ref_item(2, 3) + ref_item(1, 1) + "+",  // more than one item
      std::string(4, 'x'),
  };
  for (const std::string& code : codes) {
    marker(code);
    // The length of the code serves as the label, as the code itself is not readable text.
    EXPECT_EQ(st.out_text, "ERROR") << code.size();
    EXPECT_EQ(st.cell_type, kFormula);
  }
}

TEST_F(BuildnumTest, ReferenceToATextCellShowsItsTextAsText) {
  put(2, 3, kText, "Total");
  // Values that the text cell does not have, to show that looking at it does not overwrite the
  // formula cell's fields.
  st.cell_protected = 1;
  st.cell_decimals = 4;
  st.cell_commas = 2;
  marker(ref_item(2, 3));
  EXPECT_EQ(st.out_text, "Total");
  // The current cell is treated as a text from here on, so the type in the state changes although
  // the stored cell is a formula.
  EXPECT_EQ(st.cell_type, kText);
  EXPECT_EQ(st.cell_text, "Total");
  // DETJUST gave 2 for a formula; BUILDNUM replaces it with 3, the default of a text.
  EXPECT_EQ(st.show_justify, 3);
  // The formula cell's own fields survive the look at the other cell.
  EXPECT_EQ(st.cell_code, ref_item(2, 3));
  EXPECT_EQ(st.cell_protected, 1);
  EXPECT_EQ(st.cell_commas, 2);
  EXPECT_TRUE(st.cell_value.is_error_marker());
}

TEST_F(BuildnumTest, ReferencedTextKeepsAJustificationThatIsSet) {
  put(2, 3, kText, "Total");
  st.glob_justify = 2;
  marker(ref_item(2, 3));
  EXPECT_EQ(st.show_justify, 2);

  st.glob_justify = 0;
  // The first half left the type as text, so it is put back. marker() cannot be used for this half
  // because it resets cell_justify to 0.
  st.cell_type = kFormula;
  st.cell_value = Decimal::error_marker();
  st.cell_code = ref_item(2, 3);
  st.cell_justify = 1;
  DETJUST(st);
  BUILDNUM(st);
  EXPECT_EQ(st.out_text, "Total");
  EXPECT_EQ(st.show_justify, 1);
}

// The first setting that is not 0 decides, the cell's before the global one. With both at 0 a text
// gets 3 and any other type 2, type 0 included.
TEST(Detjust, CellThenGlobalThenByType) {
  struct Just {
    int16_t cell, global, type, expected;
  };
  const Just cases[] = {
      {0, 0, 3, 3}, {0, 0, 2, 2}, {0, 0, 1, 2}, {0, 0, 0, 2}, {0, 1, 3, 1},
      {0, 3, 2, 3}, {2, 1, 3, 2}, {1, 0, 3, 1}, {3, 2, 2, 3},
  };
  for (const Just& j : cases) {
    State st;
    st.cell_justify = j.cell;
    st.glob_justify = j.global;
    st.cell_type = j.type;
    DETJUST(st);
    EXPECT_EQ(st.show_justify, j.expected)
        << "cell " << j.cell << " global " << j.global << " type " << j.type;
  }
}

}  // namespace
}  // namespace mox::testing_extfiles
