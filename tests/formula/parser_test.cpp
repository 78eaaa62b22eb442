/*
 * Checks how formula text becomes postfix byte code: a block of numeric constants first, then
 * operands in evaluation order with each operator after the values it takes. Two parameterized
 * tables drive it, one pairing formulas with their exact expected bytes and one pairing faulty
 * formulas with a message number. The single tests after them cover the size limits, the empty
 * text, the plain number flag and translations reused for another cell. Results come back partly
 * through the code string and partly through flags in the shared state st, so a test reads the
 * flags right after the call they belong to, before another translation overwrites them.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "formula/formula.h"
#include "formula_fixture.h"

namespace mox::testing_formula {
namespace {

// The expected code is a std::string and not a C string because it may hold zero bytes: the one
// for NOPRINT has a zero in second place, where a const char* would end.
struct CodeCase {
  const char* formula;
  std::string code;
};

// FormulaTest already brings the gtest base class, so only the parameter interface is added here;
// deriving from TestWithParam as well would bring in a second Test base.
class CodeTest : public FormulaTest, public ::testing::WithParamInterface<CodeCase> {};

// The translation has to run before the flags are looked at, since it is what sets them. The
// checks are EXPECT and not ASSERT, so a failing row reports its flags and its bytes together.
TEST_P(CodeTest, TranslatesToTheExpectedBytes) {
  const CodeCase& c = GetParam();
  const std::string code = code_of(c.formula);
  EXPECT_EQ(st.formula_error, 0) << c.formula << " msg " << st.msg_no;
  EXPECT_EQ(st.value_error, 0) << c.formula;
  EXPECT_EQ(code, c.code) << c.formula;
}

const int kRound = op::round;

// Literals enter the constants in the order they are met, repeated ones again, and slot(n) names
// the n-th counting from 1. Implied constants follow the written ones they come after: "IF A1>0
// THEN 1" lists 0, 1 and then a 0 for the absent ELSE. Operators of equal rank group to the left,
// powers too, so 2^3^2 is (2^3)^2 = 64 and not 512. 50%B1 becomes 50*100/B1. Arguments do not
// always keep their written order: NPV puts the range before the rate, and LOOKUP puts its third
// argument, 1 when left out, before the range and the searched value last.
INSTANTIATE_TEST_SUITE_P(
    Table, CodeTest,
    ::testing::Values(
        CodeCase{"42", consts({"42"}) + slot(1)}, CodeCase{"A1", ref(1, 1)},
        CodeCase{"A1+B2", ref(1, 1) + ref(2, 2) + "+"},
        CodeCase{"2+3*4", consts({"2", "3", "4"}) + slot(1) + slot(2) + slot(3) + "*+"},
        CodeCase{"(2+3)*4", consts({"2", "3", "4"}) + slot(1) + slot(2) + "+" + slot(3) + "*"},
        CodeCase{"2^3^2", consts({"2", "3", "2"}) + slot(1) + slot(2) + "^" + slot(3) + "^"},
        CodeCase{"1-2-3", consts({"1", "2", "3"}) + slot(1) + slot(2) + "-" + slot(3) + "-"},
        // A leading sign is 0 - x, its zero added when its group is done.
        CodeCase{"-5", consts({"5", "0"}) + slot(2) + slot(1) + "-"},
        CodeCase{"-2^2", consts({"2", "2", "0"}) + slot(3) + slot(1) + slot(2) + "^-"},
        CodeCase{"2*(-3)", consts({"2", "3", "0"}) + slot(1) + slot(3) + slot(2) + "-*"},
        CodeCase{"A1 MOD 3+1", consts({"3", "1"}) + ref(1, 1) + slot(1) + "\\" + slot(2) + "+"},
        CodeCase{"NOT A1=5", consts({"5", "0"}) + slot(2) + ref(1, 1) + slot(1) + "=~"},
        CodeCase{"A1 OR B1 AND C1=D1+E1*F1^G1", ref(1, 1) + ref(2, 1) + ref(3, 1) + ref(4, 1) +
                                                    ref(5, 1) + ref(6, 1) + ref(7, 1) + "^*+=&|"},
        CodeCase{"50%B1", consts({"50", "100"}) + slot(1) + slot(2) + "*" + ref(2, 1) + "/"},
        CodeCase{"A1<>B1", ref(1, 1) + ref(2, 1) + opc(op::ne)},
        CodeCase{"A1><B1", ref(1, 1) + ref(2, 1) + opc(op::ne)},
        CodeCase{"A1>=B1", ref(1, 1) + ref(2, 1) + opc(op::ge)},
        CodeCase{"A1=>B1", ref(1, 1) + ref(2, 1) + opc(op::ge)},
        CodeCase{"A1<=B1", ref(1, 1) + ref(2, 1) + opc(op::le)},
        CodeCase{"A1=<B1", ref(1, 1) + ref(2, 1) + opc(op::le)},
        CodeCase{"A1<B1", ref(1, 1) + ref(2, 1) + "<"},
        CodeCase{"2.5E-3", consts({"0.0025"}) + slot(1)},
        CodeCase{"1E5", consts({"100000"}) + slot(1)},
        CodeCase{"1E+5*.5", consts({"100000", "0.5"}) + slot(1) + slot(2) + "*"},
        CodeCase{"1.5D+20", consts({"1.5E20"}) + slot(1)}, CodeCase{"5.", consts({"5"}) + slot(1)},
        CodeCase{"A1&B1|C1", ref(1, 1) + ref(2, 1) + "&" + ref(3, 1) + "|"},
        CodeCase{"(5%A1)", consts({"5", "100"}) + slot(1) + slot(2) + "*" + ref(1, 1) + "/"},
        CodeCase{"@A1 + B1", ref(1, 1) + ref(2, 1) + "+"}, CodeCase{"((A1))", ref(1, 1)},
        CodeCase{"SUM(A1:A10)", ref(1, 1) + ref(1, 10) + opc(op::sum)},
        CodeCase{"SUM(A1.A10)", ref(1, 1) + ref(1, 10) + opc(op::sum)},
        CodeCase{"@SUM(A1:B3)+1",
                 consts({"1"}) + ref(1, 1) + ref(2, 3) + opc(op::sum) + slot(1) + "+"},
        CodeCase{"MIN(A1:A2)", ref(1, 1) + ref(1, 2) + opc(op::min)},
        CodeCase{"MAX(A1:A2)", ref(1, 1) + ref(1, 2) + opc(op::max)},
        CodeCase{"COUNT(A1:A2)", ref(1, 1) + ref(1, 2) + opc(op::count)},
        CodeCase{"AVERAGE(A1:A2)", ref(1, 1) + ref(1, 2) + opc(op::average)},
        CodeCase{"STDEV(A1:A2)", ref(1, 1) + ref(1, 2) + opc(op::stdev)},
        CodeCase{"ABS(A1)", ref(1, 1) + opc(op::abs_)},
        CodeCase{"SQR(A1*2)", consts({"2"}) + ref(1, 1) + slot(1) + "*" + opc(op::sqr)},
        CodeCase{"INT(SGN(A1))", ref(1, 1) + opc(op::sgn) + opc(op::int_)},
        CodeCase{"TAN(A1)+ATN(A1)", ref(1, 1) + opc(op::tan_) + ref(1, 1) + opc(op::atn) + "+"},
        CodeCase{"ROUND(A1,2)", consts({"2"}) + ref(1, 1) + slot(1) + opc(kRound)},
        CodeCase{"RANDOM", consts({"0"}) + slot(1) + opc(op::random)},
        CodeCase{"NPV(0.1,A1:A2)",
                 consts({"0.1"}) + ref(1, 1) + ref(1, 2) + slot(1) + opc(op::npv)},
        CodeCase{"NPV(-B1,A1:A2)",
                 consts({"0"}) + ref(1, 1) + ref(1, 2) + slot(1) + ref(2, 1) + "-" + opc(op::npv)},
        CodeCase{"LOOKUP(5,A1:A10)",
                 consts({"5", "1"}) + slot(2) + ref(1, 1) + ref(1, 10) + slot(1) + opc(op::lookup)},
        CodeCase{"LOOKUP(5,A1:A10,1)",
                 consts({"5", "1"}) + slot(2) + ref(1, 1) + ref(1, 10) + slot(1) + opc(op::lookup)},
        CodeCase{"LOOKUP(B1*2,A1.C1,(3))", consts({"2", "3"}) + slot(2) + ref(1, 1) + ref(3, 1) +
                                               ref(2, 1) + slot(1) + "*" + opc(op::lookup)},
        CodeCase{"PAYMENT(1000,0.01,12)",
                 consts({"1000", "0.01", "12"}) + slot(1) + slot(2) + slot(3) + opc(op::payment)},
        CodeCase{"RATE(A1,A2,A3)", ref(1, 1) + ref(1, 2) + ref(1, 3) + opc(op::rate)},
        CodeCase{"INTEREST(A1,A2,A3)", ref(1, 1) + ref(1, 2) + ref(1, 3) + opc(op::rate)},
        CodeCase{"PRINCIPAL(A1,A2,A3)", ref(1, 1) + ref(1, 2) + ref(1, 3) + opc(op::principal)},
        CodeCase{"PRINCIPLE(A1,A2,A3)", ref(1, 1) + ref(1, 2) + ref(1, 3) + opc(op::principal)},
        CodeCase{"TERM(A1,A2,A3)", ref(1, 1) + ref(1, 2) + ref(1, 3) + opc(op::term)},
        CodeCase{"PERIODS(A1,A2,A3)", ref(1, 1) + ref(1, 2) + ref(1, 3) + opc(op::term)},
        CodeCase{"IF A1>0 THEN 1", consts({"0", "1", "0"}) + ref(1, 1) + slot(1) + ">" +
                                       opc(op::if_) + slot(2) + opc(op::then_end) + slot(3) +
                                       opc(op::else_end)},
        CodeCase{"IF(A1>0,1,0)", consts({"0", "1", "0"}) + ref(1, 1) + slot(1) + ">" +
                                     opc(op::if_) + slot(2) + opc(op::then_end) + slot(3) +
                                     opc(op::else_end)},
        CodeCase{"IF(A1,B1)", consts({"0"}) + ref(1, 1) + opc(op::if_) + ref(2, 1) +
                                  opc(op::then_end) + slot(1) + opc(op::else_end)},
        CodeCase{"1+IF A1>0 THEN 2 ELSE 3+4", consts({"1", "0", "2", "3", "4"}) + slot(1) +
                                                  ref(1, 1) + slot(2) + ">" + opc(op::if_) +
                                                  slot(3) + opc(op::then_end) + slot(4) + slot(5) +
                                                  "+" + opc(op::else_end) + "+"},
        CodeCase{"(IF A1 THEN 1 ELSE 2)*3", consts({"1", "2", "3"}) + ref(1, 1) + opc(op::if_) +
                                                slot(1) + opc(op::then_end) + slot(2) +
                                                opc(op::else_end) + slot(3) + "*"},
        // An ELSE belongs to the nearest IF that has none.
        CodeCase{"IF A1 THEN IF B1 THEN 1 ELSE 2 ELSE 3",
                 consts({"1", "2", "3"}) + ref(1, 1) + opc(op::if_) + ref(2, 1) + opc(op::if_) +
                     slot(1) + opc(op::then_end) + slot(2) + opc(op::else_end) + opc(op::then_end) +
                     slot(3) + opc(op::else_end)},
        CodeCase{"IF A1 THEN IF B1 THEN 1 ELSE 2",
                 consts({"1", "2", "0"}) + ref(1, 1) + opc(op::if_) + ref(2, 1) + opc(op::if_) +
                     slot(1) + opc(op::then_end) + slot(2) + opc(op::else_end) + opc(op::then_end) +
                     slot(3) + opc(op::else_end)},
        CodeCase{"IF(A1,IF(B1,1,2),3)", consts({"1", "2", "3"}) + ref(1, 1) + opc(op::if_) +
                                            ref(2, 1) + opc(op::if_) + slot(1) + opc(op::then_end) +
                                            slot(2) + opc(op::else_end) + opc(op::then_end) +
                                            slot(3) + opc(op::else_end)},
        CodeCase{"IF (A1>0) THEN B1", consts({"0", "0"}) + ref(1, 1) + slot(1) + ">" +
                                          opc(op::if_) + ref(2, 1) + opc(op::then_end) + slot(2) +
                                          opc(op::else_end)},
        CodeCase{"NOPRINT", bytes({255, 0, 0xFF, 0xFF})},
        CodeCase{"PAGE(12)", bytes({255, 0, 0xFC, 0xF3})}));

// The message number tells which rule the formula broke; the flag that goes with it is the same
// for each row.
struct ErrorCase {
  const char* formula;
  int16_t msg;
};

class ErrorTest : public FormulaTest, public ::testing::WithParamInterface<ErrorCase> {};

// Calls PARSER directly and checks the three things a refused formula must leave: the error flag,
// the message number and an empty code, so that a caller has no half-built code to run.
TEST_P(ErrorTest, IsAFormulaErrorWithItsMessage) {
  const ErrorCase& c = GetParam();
  std::string code;
  // Cleared so that a number found afterwards was set by this call and is not left from an earlier
  // one.
  st.msg_no = 0;
  PARSER(st, enc(c.formula), code);
  EXPECT_EQ(st.formula_error, 1) << c.formula;
  EXPECT_EQ(st.msg_no, c.msg) << c.formula;
  EXPECT_TRUE(code.empty()) << c.formula;
}

// The rows are ordered by message. 4 is the general one for text that does not parse, unknown
// names and wrong argument counts included. 25 is for a range that is not written as one, where
// even a blank after the parenthesis counts, and 26 for a range whose corners are reversed or, in
// LOOKUP, one that spans both rows and columns. 27 concerns the arguments of NPV and LOOKUP, and
// 28 unbalanced parentheses. The more specific message can win: "MAX(A1:A2" lacks its closing
// parenthesis yet gives 25, while "ABS(1" gives 28.
INSTANTIATE_TEST_SUITE_P(
    Table, ErrorTest,
    ::testing::Values(
        ErrorCase{"2*-3", 4}, ErrorCase{"A1 AND NOT B1", 4}, ErrorCase{"1 2", 4},
        ErrorCase{"1+", 4}, ErrorCase{"*1", 4}, ErrorCase{"()", 4}, ErrorCase{"--5", 4},
        ErrorCase{"1.2.3", 4}, ErrorCase{"A1:A3", 4}, ErrorCase{"A1,B1", 4}, ErrorCase{"FOO(1)", 4},
        ErrorCase{"XYZZY", 4}, ErrorCase{"NOT(1)", 4}, ErrorCase{"sum(A1:A2)", 4},
        ErrorCase{"1#2", 4}, ErrorCase{"ROUND(1)", 4}, ErrorCase{"RATE(1,2)", 4},
        ErrorCase{"PAYMENT(1,2,3,4)", 4}, ErrorCase{"NPV(0.1)", 4}, ErrorCase{"IF A1 1", 4},
        ErrorCase{"IF A1 THEN 1 ELSE 2 ELSE 3", 4}, ErrorCase{"IF(A1,1,2,3)", 4},
        ErrorCase{"IF THEN 1", 4}, ErrorCase{"1 THEN 2", 4}, ErrorCase{"RANDOM()", 4},
        ErrorCase{"SUM (A1:A2)", 4}, ErrorCase{"SUM(A1)", 25}, ErrorCase{"SUM( A1:A10)", 25},
        ErrorCase{"MAX(A1:A2", 25}, ErrorCase{"COUNT(1:2)", 25}, ErrorCase{"SUM(A10:A1)", 26},
        ErrorCase{"SUM(B1:A2)", 26}, ErrorCase{"NPV(0.1,A2:A1)", 26},
        ErrorCase{"LOOKUP(5,A1:C3)", 26}, ErrorCase{"LOOKUP(5,A3:A1)", 26},
        ErrorCase{"NPV(0.1,A1)", 27}, ErrorCase{"NPV(A1 +1,A1:A2)", 27},
        ErrorCase{"NPV(ABS(1),A1:A2)", 27}, ErrorCase{"LOOKUP(5 ,A1:A3)", 27},
        ErrorCase{"LOOKUP(5)", 27}, ErrorCase{"LOOKUP(5,A1:A3,1,2)", 27},
        ErrorCase{"LOOKUP(5,A1:A3;1)", 27}, ErrorCase{"(1+2", 28}, ErrorCase{"1+2)", 28},
        ErrorCase{"ABS(1", 28}, ErrorCase{"LOOKUP(5,A1:A3,2", 28}, ErrorCase{"IF(A1,1", 28}));

// The literal is well formed but too large to hold, so value_error is raised and formula_error
// stays 0. Since the code is empty as well, a caller that looks only at formula_error would miss
// the failure.
TEST_F(FormulaTest, AnOverflowingLiteralIsAValueError) {
  std::string code;
  PARSER(st, enc("1E99+1"), code);
  EXPECT_EQ(st.value_error, 1);
  EXPECT_EQ(st.formula_error, 0);
  EXPECT_TRUE(code.empty());
}

// Text and code disagree on purpose: the text would give 2 and the code gives 7, so the result
// shows which one was used. PARSER leaves a code that is not empty as it is and copies it to
// formula_work, which is why a caller wanting a fresh translation must pass an empty string.
TEST_F(FormulaTest, GivenCodeIsUsedUnchanged) {
  std::string code = consts({"7"}) + slot(1);
  PARSER(st, enc("1+1"), code);
  EXPECT_EQ(code, consts({"7"}) + slot(1));
  EXPECT_EQ(st.formula_work, code);
  st.cell_decimals = -1;
  Decimal r;
  FORMULA(st, enc("1+1"), code, r);
  EXPECT_EQ(r, num("7"));
}

TEST_F(FormulaTest, AnEmptyTextTranslatesToNothing) {
  std::string code;
  // Set beforehand so that the check below proves PARSER clears the flag even when there is
  // nothing to translate.
  st.formula_error = 1;
  PARSER(st, "", code);
  EXPECT_EQ(st.formula_error, 0);
  EXPECT_TRUE(code.empty());
  // Starts at 5 so that the zero expected afterwards must have been written by FORMULA.
  Decimal r = num("5");
  FORMULA(st, "", code, r);
  EXPECT_EQ(r, Decimal());
  EXPECT_FALSE(failed());
}

// Joins n copies of s with sep between them and none at the ends: repeat("1", 3, "+") gives 1+1+1.
// With n of 0 or less the result is empty.
std::string repeat(const std::string& s, int n, const std::string& sep) {
  std::string out;
  for (int i = 0; i < n; ++i) out += (i ? sep : "") + s;
  return out;
}

TEST_F(FormulaTest, ConstantsTableHoldsTwentyFive) {
  // Equal literals are not shared, so 25 ones fill 25 places and the next one has no room.
  EXPECT_FALSE(code_of(repeat("1", 25, "+")).empty());
  EXPECT_TRUE(code_of(repeat("1", 26, "+")).empty());
  EXPECT_EQ(st.msg_no, 4);
  // The zero of a leading sign takes a place too.
  EXPECT_TRUE(code_of("-" + repeat("1", 25, "+")).empty());
  EXPECT_EQ(st.msg_no, 4);
}

TEST_F(FormulaTest, GroupTableHoldsForty) {
  // Forty nested parentheses around one reference fill the table exactly; the pair added in the
  // next check is the forty-first group.
  EXPECT_FALSE(code_of(std::string(40, '(') + "A1" + std::string(40, ')')).empty());
  EXPECT_TRUE(code_of(std::string(41, '(') + "A1" + std::string(41, ')')).empty());
  EXPECT_EQ(st.msg_no, 4);
  // Each conditional takes four groups.
  EXPECT_FALSE(code_of(repeat("IF(A1,B1,C1)", 10, "+")).empty());
  // Ten conditionals at four groups each make 40, and the closing (A1) asks for one more. The
  // conditionals stand side by side and not inside each other, so the limit counts the groups of
  // the whole formula: a group that has been closed does not give its place back.
  EXPECT_TRUE(code_of(repeat("IF(A1,B1,C1)", 10, "+") + "+(A1)").empty());
}

// Each input goes far past a limit in another way: nesting depth, number of operands, length of a
// name and number of open conditionals. Each must come back as an ordinary refusal with an empty
// code.
TEST_F(FormulaTest, DeepAndLongInputNeverOverruns) {
  const std::string deep = std::string(5000, '(') + "1" + std::string(5000, ')');
  EXPECT_TRUE(code_of(deep).empty());
  // Holds no literals and no parentheses, so the number of operands and operators is what grows
  // here, to 3000 references in 8999 characters.
  const std::string lng = repeat("A1", 3000, "+");
  std::string code = code_of(lng);
  EXPECT_TRUE(code.empty());
  EXPECT_EQ(st.msg_no, 4);
  EXPECT_TRUE(code_of(std::string(300, 'I') + "F").empty());
  EXPECT_TRUE(code_of(repeat("IF", 200, " THEN ")).empty());
}

// A lone number with at most one sign in front counts as constant, whether keep_values is on or
// off. An operator, a parenthesis, a percent sign or a reference makes it 0.
TEST_F(FormulaTest, PlainNumberCheck) {
  struct Case {
    const char* text;
    int16_t keep_values;
    int16_t constant;
  };
  // The order helps: "+5" leaves the flag at 1, so the 0 expected for "2+3" shows that PARSER
  // clears it and does not only set it.
  for (const Case& c : {Case{"12.5", 1, 1}, Case{"12.5", 0, 1}, Case{"-5", 0, 1}, Case{"+5", 0, 1},
                        Case{"2+3", 1, 0}, Case{"(5)", 1, 0}, Case{"3%", 0, 0}, Case{"A1", 1, 0}}) {
    st.keep_values = c.keep_values;
    // Declared inside the loop because PARSER would take a code left from the previous case as
    // given and not translate the text.
    std::string code;
    PARSER(st, enc(c.text), code);
    EXPECT_EQ(st.is_constant, c.constant) << c.text;
  }
}

// A translation kept for one cell serves the cells whose formula is the
// same one moved (a replicated formula): what it leaves must be exactly
// what the parser leaves for each, also where a move would wrap round the
// worksheet's edge (a range that is ordered at one cell and reversed at
// another) and for the errors, which are not kept.
TEST_F(FormulaTest, KeptTranslationsGiveWhatTheParserGives) {
  // Writes a cell's name from its column and row, both counted from 1.
  const auto name = [](int col, int row) {
    std::string s;
    for (int c = col; c > 0; c = (c - 1) / 26)
      s.insert(s.begin(), static_cast<char>('A' + (c - 1) % 26));
    return s + std::to_string(row);
  };
  // Formulas as offsets {dc, dr} from their cell, written with @k for the
  // k-th offset pair.
  struct Shape {
    const char* text;
    std::vector<std::pair<int, int>> refs;
  };
  // The last shape lacks its closing parenthesis, so it goes through the error path at each cell
  // it is tried at.
  const std::vector<Shape> shapes = {
      {"(@0+@1)/2", {{-1, 0}, {0, -1}}},
      {"SUM(@0:@1)*3", {{-2, 0}, {1, 2}}},
      {"LOOKUP(@0,@1:@2)", {{0, 1}, {1, 1}, {1, 5}}},
      {"IF @0>1 THEN @1 ELSE 2", {{0, -1}, {2, 0}}},
      {"@0+1E70", {{0, -1}}},
      {"SUM(@0:@1", {{0, -1}, {0, 1}}},
  };
  // The cells form the inner loop below, so one shape is tried at several places in a row and the
  // later ones can be served by what an earlier one left. Columns 254 and 255 put the references
  // next to the right edge.
  const std::vector<std::pair<int, int>> cells = {{5, 5},   {6, 9},   {3, 3},
                                                  {254, 5}, {255, 7}, {100, 20}};
  // Translates the same text by PARSER and then by translate_at and compares the code, the flags
  // and formula_work.
  const auto same_as_parser = [&](const std::string& text, int col, int row) {
    const std::string e = enc(text);
    st.keep_values = 1;
    // Set to 1 before both calls, so that they start alike and a call that fails to write the flag
    // shows up against one that does.
    st.is_constant = 1;
    std::string plain;
    PARSER(st, e, plain);
    // make_tuple copies the values, which is needed because translate_at writes the same fields of
    // st afterwards; a tuple of references would compare the state with itself. The message number
    // takes part only when there is a formula error.
    const auto want =
        std::make_tuple(plain, st.formula_error, st.value_error,
                        st.formula_error != 0 ? st.msg_no : 0, st.formula_work, st.is_constant);
    st.is_constant = 1;
    // A fresh empty string, so that the parser's result cannot reach the second call and pass as
    // its own.
    std::string kept;
    translate_at(st, static_cast<int16_t>(col), static_cast<int16_t>(row), e, kept);
    const auto got =
        std::make_tuple(kept, st.formula_error, st.value_error,
                        st.formula_error != 0 ? st.msg_no : 0, st.formula_work, st.is_constant);
    EXPECT_EQ(got, want) << text << " at " << col << "," << row;
  };
  for (const Shape& s : shapes) {
    for (const auto& [col, row] : cells) {
      std::string text = s.text;
      bool outside = false;
      for (size_t k = 0; k < s.refs.size(); ++k) {
        const int c = col + s.refs[k].first, r = row + s.refs[k].second;
        // Only columns are checked against an upper edge; the lowest row reached is 20 + 5 = 25.
        // Once one reference falls outside, the rest are filled with A1 just to finish the loop,
        // and the text is then dropped.
        if (c < 1 || c > 255 || r < 1) outside = true;
        const std::string mark = "@" + std::to_string(k);
        // Each mark stands exactly once in its shape, so find succeeds; a mark missing from the
        // text would make replace throw. With fewer than eleven references, @1 cannot be mistaken
        // for the start of @10.
        text.replace(text.find(mark), mark.size(), outside ? "A1" : name(c, r));
      }
      if (outside) continue;
      same_as_parser(text, col, row);
    }
  }
  // Offsets that agree only round the edge: B1:C1 at A1, and IU1:A1 (a
  // reversed range) at IT1.
  same_as_parser("SUM(B1:C1)", 1, 1);
  // The parser refuses this reversed range, so reusing the code of the call above would turn an
  // error into a working sum. The order of the two calls matters: the valid range has to come
  // first to be there for reuse.
  same_as_parser("SUM(IU1:A1)", 254, 1);
}

}  // namespace
}  // namespace mox::testing_formula
