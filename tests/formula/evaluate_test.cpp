/*
 * Checks the evaluator in two ways: typed formulas are encoded, translated and evaluated, and
 * hand-made code goes straight to EVALUATE. The table cases share one worksheet and run through a
 * single parameterized test, which also holds the evaluator against a second reduction of the same
 * code. The remaining tests look at state the evaluator leaves behind: error flags, message
 * number, marker code and random seed. Everything passes through the fixture's `st`, so decimals
 * and input code have to be set before a run and the flags read before the next one.
 */
#include <gtest/gtest.h>

#include <string>

#include "formula/formula.h"
#include "formula_fixture.h"
#include "harness/reduction.h"

namespace mox::testing_formula {
namespace {

// A value error must come with formula_error 0. A formula error must carry message 4, and its
// value_error flag is not looked at.
enum class Outcome { value, value_error, formula_error };

// A sign right after another operator is refused when the formula is
// translated (write 0 OR (-5)), so those cases are formula errors here.

struct EvalCase {
  const char* formula;
  Outcome outcome;
  const char* expected;  // the value, for Outcome::value
};

EvalCase V(const char* f, const char* v) {
  return {f, Outcome::value, v};
}
EvalCase VE(const char* f) {
  return {f, Outcome::value_error, ""};
}
EvalCase FE(const char* f) {
  return {f, Outcome::formula_error, ""};
}

// The worksheet the evaluation table reads:
//   A1:A8  2 4 4 4 5 5 7 9      B1 "Head", B2 3, B3 4
//   C1:C3  empty                D1 1, D2 "x", D3 2
//   E1 1, E2 error marker, E3 2 F1 110, F2 121
//   G1:G3  1 4 9, H1:H3 10 40 90, I1:I3 100 400 900
//   A10:C10 1 4 9, A11:C11 10 40 90, J1 "label"
class EvalTest : public FormulaTest, public ::testing::WithParamInterface<EvalCase> {
 protected:
  // The base SetUp must run first, since it prepares the sheet these cells are put into. Tests
  // depend on the exact cells, so a changed value or a newly filled empty cell shifts results in
  // the tables below.
  void SetUp() override {
    FormulaTest::SetUp();
    // The mean is 5 and the squared deviations add up to 32. STDEV gives 2 because it divides by
    // the count (32/8 = 4), not by the count less one.
    const char* a[] = {"2", "4", "4", "4", "5", "5", "7", "9"};
    for (int16_t r = 1; r <= 8; ++r) put_number(1, r, a[r - 1]);
    put_text(2, 1, "Head");
    put_number(2, 2, "3");
    put_number(2, 3, "4");
    put_number(4, 1, "1");
    put_text(4, 2, "x");
    put_number(4, 3, "2");
    put_number(5, 1, "1");
    // put_formula evaluates 1/0 at once, finds that it failed and stores the error marker as the
    // value. That is what makes E2 an error cell for the range and cell cases.
    put_formula(5, 2, "1/0");
    put_number(5, 3, "2");
    put_number(6, 1, "110");
    put_number(6, 2, "121");
    const char* g[] = {"1", "4", "9"};
    const char* h[] = {"10", "40", "90"};
    const char* i[] = {"100", "400", "900"};
    for (int16_t r = 1; r <= 3; ++r) {
      put_number(7, r, g[r - 1]);
      put_number(8, r, h[r - 1]);
      put_number(9, r, i[r - 1]);
      // Here r is the column: the keys of G1:G3 also lie across row 10 with their results below in
      // row 11, so LOOKUP can be tried along a row as well as down a column.
      put_number(r, 10, g[r - 1]);
      put_number(r, 11, h[r - 1]);
    }
    put_text(10, 1, "label");
    // With the fixture's default of -1 the two global decimals would apply, and 1/3 would come
    // back as 0.33.
    decimals = 15;
  }
};

// The evaluator's outcome on `code`, or the written reduction's.
struct Evaluated {
  Decimal result;
  int16_t formula_error, value_error, msg_no, type;
  Decimal value;
  std::string marker;
  // Compares the error flags, message number, cell fields and marker code along with the result,
  // so two runs that agree on the number but differ in a side effect still count as different.
  bool operator==(const Evaluated&) const = default;
};
// Both routes start from the same message number, marker code and full copy of the code, so what
// one run does to formula_work cannot reach the next.
Evaluated evaluate_by(State& st, const std::string& code, bool by_reduction) {
  st.msg_no = 0;
  st.marker_code.clear();
  st.formula_work = code;
  // A formula with RANDOM moves the generator on. Saving its state and putting it back afterwards
  // lets the second route draw the same numbers as the first.
  const DecimalRandom random = st.random;
  Decimal r;
  if (by_reduction) {
    testing::reduce_code(st, code, r);
  } else {
    EVALUATE(st, r);
  }
  st.random = random;
  return {
      r, st.formula_error, st.value_error, st.msg_no, st.cell_type, st.cell_value, st.marker_code};
}

TEST_P(EvalTest, Evaluates) {
  const EvalCase& c = GetParam();
  // The evaluator and the written reduction agree on the code (when the
  // text translates).
  const std::string code = code_of(c.formula);
  // evaluate_by does not set the decimals as eval does. Without this line the comparison would run
  // with whatever rounding the state held before.
  st.cell_decimals = decimals;
  // code_of gives an empty string when translation fails, as for "0 OR -5". There is then nothing
  // to compare, and only the outcome from eval below is checked.
  if (!code.empty()) {
    EXPECT_TRUE(evaluate_by(st, code, false) == evaluate_by(st, code, true)) << c.formula;
  }
  const Decimal r = eval(c.formula);
  switch (c.outcome) {
    case Outcome::value:
      EXPECT_FALSE(failed()) << c.formula << " msg " << st.msg_no;
      EXPECT_EQ(r, num(c.expected)) << c.formula << " gave " << r.to_text();
      break;
    case Outcome::value_error:
      EXPECT_EQ(st.value_error, 1) << c.formula;
      EXPECT_EQ(st.formula_error, 0) << c.formula;
      break;
    case Outcome::formula_error:
      EXPECT_EQ(st.formula_error, 1) << c.formula;
      EXPECT_EQ(st.msg_no, 4) << c.formula;
      break;
  }
}

// Powers group from the left: 2^3^2 is 8^2 = 64. The sign comes after the power, so -2^2 is -4.
// MOD rounds its operands: 7.6 becomes 8 and leaves 0, where cutting to 7 would leave 1. MOD binds
// tighter than +: with A1 = 2, A1 MOD 3+1 is 2+1 = 3. NOT binds looser than =, so NOT A1=5 negates
// a false comparison. a%b tells what percentage a is of b: 50%200 is 25.
INSTANTIATE_TEST_SUITE_P(
    Operators, EvalTest,
    ::testing::Values(V("1+2*3^2", "19"), V("2^3^2", "64"), V("-2^2", "-4"), V("2*(-3)", "-6"),
                      V("10-4-3", "3"), V("12/4/3", "1"), V("+7", "7"), V("0.5*4", "2"),
                      V("1/3", "0.33333333333333"), VE("1/0"), V("50%200", "25"), V("7 MOD 3", "1"),
                      V("-7 MOD 3", "-1"), V("7 MOD (-3)", "1"), V("7.6 MOD 2", "0"), FE("1 MOD 0"),
                      FE("40000 MOD 3"), V("A1 MOD 3+1", "3"), V("3=3", "1"), V("3=4", "0"),
                      V("3<2", "0"), V("2<3", "1"), V("3>2", "1"), V("3<>3", "0"), V("3<>4", "1"),
                      V("3<=3", "1"), V("4<=3", "0"), V("3>=4", "0"), V("4=>4", "1"),
                      V("2 AND 0", "0"), V("2 AND (-1)", "1"), V("0 OR (-5)", "1"), FE("0 OR -5"),
                      V("0 OR 0", "0"), V("NOT 0", "1"), V("NOT 7", "0"), V("NOT A1=5", "1"),
                      V("1 OR 0 AND 0", "1"), V("(1 OR 0) AND 0", "0"), V("1+1=2 AND 3>2", "1"),
                      FE("1E62*1000"), FE("0^-1"), FE("(-8)^0.5")));

// INT goes down to -3 for -2.5, while FIX cuts to -2. ROUND takes halves away from zero on both
// sides and cuts a fractional number of places: 1.9 counts as 1, giving 2.3. Arguments outside a
// function's domain, such as SQR(-1), are value errors, but a result too large, as in EXP(1000),
// is a formula error.
INSTANTIATE_TEST_SUITE_P(
    Functions, EvalTest,
    ::testing::Values(V("ABS(-3)", "3"), V("ABS(3)", "3"), V("INT(-2.5)", "-3"), V("INT(2.5)", "2"),
                      V("FIX(-2.5)", "-2"), V("SGN(-4)", "-1"), V("SGN(0)", "0"), V("SGN(9)", "1"),
                      V("SQR(16)", "4"), VE("SQR(-1)"), V("SQR(0)", "0"), VE("LOG(0)"),
                      VE("LOG(-1)"), V("LOG(1)", "0"), V("EXP(0)", "1"), V("SIN(0)", "0"),
                      V("COS(0)", "1"), V("TAN(0)", "0"), V("ATN(0)", "0"), FE("EXP(1000)"),
                      V("ROUND(2.345,2)", "2.35"), V("ROUND(-2.345,2)", "-2.35"),
                      V("ROUND(2.5,0)", "3"), V("ROUND(2.345,1.9)", "2.3"),
                      V("ROUND(2.345,20)", "2.345"), VE("ROUND(2.5,-1)")));

// NPV discounts the first amount by one period: 110/1.1 + 121/1.21 = 200. Skipped text uses up no
// period, so B1:B2 gives 3/1.1. LOOKUP takes the last key not above the argument: 5 stops at key 4
// and reads 40 one column over. The third argument replaces that offset and is rounded: 1.6 acts
// as 2 and reads 100 from I1. From column G, -6 reaches A2 and -7 leaves the sheet. An argument
// below the first key gives 0, and so does an empty result cell.
INSTANTIATE_TEST_SUITE_P(
    Ranges, EvalTest,
    ::testing::Values(
        V("SUM(A1:A8)", "40"), V("COUNT(A1:A8)", "8"), V("AVERAGE(A1:A8)", "5"),
        V("MIN(A1:A8)", "2"), V("MAX(A1:A8)", "9"), V("STDEV(A1:A8)", "2"), V("SUM(A1.B3)", "17"),
        V("SUM(C1:C3)", "0"), V("COUNT(C1:C3)", "0"), VE("AVERAGE(C1:C3)"), VE("MIN(C1:C3)"),
        VE("MAX(C1:C3)"), VE("STDEV(C1:C3)"),
        // A text heading in the first corner: skipped by SUM and STDEV only.
        V("SUM(B1:B3)", "7"), V("STDEV(B1:B3)", "0.5"), VE("MIN(B1:B3)"), VE("MAX(B1:B3)"),
        VE("COUNT(B1:B3)"), VE("AVERAGE(B1:B3)"),
        // Text inside the range is skipped by every range function.
        V("COUNT(D1:D3)", "2"), V("MIN(D1:D3)", "1"), V("AVERAGE(D1:D3)", "1.5"), VE("SUM(E1:E3)"),
        VE("COUNT(E1:E3)"), V("NPV(0.1,F1:F2)", "200"), V("NPV(0,F1:F2)", "231"),
        VE("NPV(-1,F1:F2)"), VE("NPV(0.1,C1:C3)"), VE("NPV(B1,F1:F2)"), VE("NPV(E2,F1:F2)"),
        VE("NPV(0.1,E1:E3)"), V("NPV(0.1,B1:B2)", "2.7272727272727"), V("LOOKUP(5,G1:G3)", "40"),
        V("LOOKUP(0,G1:G3)", "0"), V("LOOKUP(100,G1:G3)", "90"), V("LOOKUP(4,G1:G3)", "40"),
        V("LOOKUP(9,G1:G3,2)", "900"), V("LOOKUP(3.9,G1:G3,1.6)", "100"),
        V("LOOKUP(5,G1:G3,0)", "4"), V("LOOKUP(5,G1:G3,-6)", "4"), V("LOOKUP(5,A10:C10)", "40"),
        V("LOOKUP(100,A10.C10)", "90"), VE("LOOKUP(1,D1:D3)"), V("LOOKUP(0.5,D1:D3)", "0"),
        VE("LOOKUP(5,G1:G3,-7)"), VE("LOOKUP(1,G1:G3,3)"), V("LOOKUP(5,G1:G3,3)", "0")));

// ROUND keeps the expected values short where the result has a long fraction. With 1000 owed at
// 0.01 the interest is 10 a period: a payment of 5 falls short and is a value error, while exactly
// 10 is a formula error. Twelve payments of 10 never return 1000, so RATE has no answer to give.
// Ten payments of 100 repay exactly 1000, hence the interest of 0.
INSTANTIATE_TEST_SUITE_P(Financial, EvalTest,
                         ::testing::Values(V("ROUND(PRINCIPAL(100,0.01,12),3)", "1125.508"),
                                           V("ROUND(PAYMENT(1000,0.01,12),6)", "88.852789"),
                                           V("ROUND(TERM(1000,88.85,0.01),4)", "11.9998"),
                                           V("ROUND(RATE(1000,88.85,12),5)", "0.01"),
                                           V("ROUND(INTEREST(1000,100,10),3)", "0"),
                                           VE("RATE(1000,10,12)"), VE("TERM(1000,5,0.01)"),
                                           FE("TERM(1000,10,0.01)"), VE("PAYMENT(0,0.01,12)"),
                                           VE("PAYMENT(1000,-0.01,12)"),
                                           VE("PRINCIPAL(100,0.01,0)"), VE("RATE(1000,B1,12)")));

// ELSE takes in everything after it: 1+IF 0 THEN 2 ELSE 3+4 is 1+7 = 8, and with a true condition
// the +4 is dropped too, leaving 1+2 = 3. An ELSE belongs to the nearest open IF. A missing ELSE
// branch yields 0. The text in B1 is an error only when its branch is the chosen one.
INSTANTIATE_TEST_SUITE_P(
    Conditionals, EvalTest,
    ::testing::Values(V("IF 1 THEN 5 ELSE 1/0", "5"), V("IF 0 THEN 1/0 ELSE 6", "6"),
                      V("IF 0 THEN 5", "0"), V("IF(0,1)", "0"), V("IF(2>1,7,8)", "7"),
                      V("1+IF 1>0 THEN 2 ELSE 3+4", "3"), V("1+IF 0 THEN 2 ELSE 3+4", "8"),
                      V("IF 1 THEN IF 0 THEN 1 ELSE 2 ELSE 3", "2"),
                      V("IF 0 THEN IF 0 THEN 1 ELSE 2 ELSE 3", "3"),
                      V("IF(1,IF(1,11,12),13)+IF(0,1,IF(0,2,3))", "14"),
                      V("(IF 1 THEN 4 ELSE 5)*2", "8"), VE("IF 1/0 THEN 1 ELSE 2"),
                      VE("IF 1 THEN B1 ELSE 2"), V("IF 0 THEN B1 ELSE 2", "2")));

// An empty cell reads as 0, but text and the error marker are value errors, even where multiplying
// by 0 could hide them.
INSTANTIATE_TEST_SUITE_P(Cells, EvalTest,
                         ::testing::Values(V("A1+A2", "6"), V("C1", "0"), V("C1+1", "1"), VE("B1"),
                                           VE("B1+1"), VE("E2"), VE("E2*0"), VE("NOPRINT"),
                                           VE("NOPRINT+1")));

// -1 hands the choice to the global decimals. Any other cell setting wins over them, 0 included:
// {0, 2} rounds 2/3 to 1, not to 0.67. At 15 decimals the result still stops at 14 digits.
TEST_F(FormulaTest, ResultIsRoundedToTheCellDecimals) {
  struct Case {
    int16_t cell, global;
    const char* expected;
  };
  for (const Case& c : {Case{-1, 2, "0.67"}, Case{0, 2, "1"}, Case{-1, 0, "1"},
                        Case{4, 2, "0.6667"}, Case{15, 2, "0.66666666666667"}}) {
    decimals = c.cell;
    st.glob_decimals = c.global;
    EXPECT_EQ(eval("2/3"), num(c.expected)) << c.cell << " " << c.global;
  }
}

TEST_F(FormulaTest, RandomNumbersLieInTheUnitInterval) {
  decimals = 15;
  // Starting outside the unit interval makes the first draw count as different from its
  // predecessor.
  Decimal last = num("-1");
  int differ = 0;
  for (int i = 0; i < 50; ++i) {
    const Decimal r = eval("RANDOM");
    EXPECT_FALSE(failed());
    EXPECT_GE(r, Decimal());
    EXPECT_LT(r, num("1"));
    if (!(r == last)) ++differ;
    last = r;
  }
  // Neighbouring draws may happen to be equal, so a few repeats among the 50 are allowed, while a
  // generator that is stuck still fails.
  EXPECT_GT(differ, 40);
  EXPECT_TRUE(st.random_seeded);
}

TEST_F(FormulaTest, MarkerCodeTellsTheDisplayWhatToShow) {
  put_text(3, 3, "Hello");
  put_number(1, 1, "1");
  put_number(1, 2, "4");
  put_number(1, 3, "9");
  // The key found for 5 is 4 in A2, so the LOOKUP below ends on this text next to it, whose item
  // becomes the marker code.
  put_text(2, 2, "forty");
  put_number(2, 3, "90");
  decimals = 15;
  // A lone reference to a text cell: the code as it was.
  eval("C3");
  EXPECT_EQ(st.value_error, 1);
  EXPECT_EQ(st.marker_code, ref(3, 3));
  // A print directive.
  eval("NOPRINT");
  EXPECT_EQ(st.value_error, 1);
  EXPECT_EQ(st.marker_code, bytes({255, 0, 0xFF, 0xFF}));
  // After a conditional: the code as the conditional left it.
  eval("IF 1 THEN C3 ELSE 2");
  EXPECT_EQ(st.value_error, 1);
  EXPECT_EQ(st.marker_code, ref(3, 3));
  // LOOKUP ending on a text cell: that cell's item.
  eval("LOOKUP(5,A1:A3)");
  EXPECT_EQ(st.value_error, 1);
  EXPECT_EQ(st.marker_code, ref(2, 2));
  // Anything else: the whole code, which the display shows as ERROR.
  eval("C3+1");
  // Code that holds constants starts with their count and values, followed by the items in postfix
  // order: the reference to C3, slot 1 with the constant 1, then the operator.
  EXPECT_EQ(st.marker_code, consts({"1"}) + ref(3, 3) + slot(1) + "+");
  // A translation error leaves no stale marker code behind.
  eval("1+");
  EXPECT_EQ(st.formula_error, 1);
  EXPECT_TRUE(st.marker_code.empty());
}

// Runs hand-made code through the evaluator.
class CodeEvalTest : public FormulaTest {
 protected:
  // Skips the parser, so a test can run code that no typed formula would produce. Clearing msg_no
  // keeps a number left by an earlier run from satisfying the next check.
  Decimal run(const std::string& code) {
    st.formula_work = code;
    st.cell_decimals = 15;
    st.msg_no = 0;
    Decimal r;
    EVALUATE(st, r);
    return r;
  }
};

// The cases include an operator with too few operands, values left over at the end, slots that
// hold nothing (0, 7 and 101 when only slot 1 is filled), a THEN end without its IF, and SUM over
// constants instead of cell references. Each has to stop with an error flag, not read past the
// code or the slots.
TEST_F(CodeEvalTest, StructuralFaultsAreFormulaErrors) {
  const std::string one = consts({"1"});
  for (const std::string& code :
       {one + slot(1) + opc(200), one + opc(op::add), one + slot(1) + opc(op::add),
        one + slot(1) + slot(1), one + slot(1) + slot(1) + "+" + slot(1), one + slot(7),
        one + slot(0), one + slot(101) + opc(op::abs_), slot(1) + opc(13),
        one + slot(1) + opc(op::then_end), bytes({255, 1}), bytes({5, 255, 0, 1, 0}),
        one + slot(1) + slot(1) + opc(op::sum)}) {
    run(code);
    EXPECT_EQ(st.formula_error, 1) << ::testing::PrintToString(code);
    EXPECT_EQ(st.msg_no, 4);
  }
}

// The condition is the constant 1, so the THEN branch is entered. The first code lacks its THEN
// end, the second only its ELSE end. Message 100 sets both apart from the other structural faults,
// which give 4.
TEST_F(CodeEvalTest, AConditionalWithoutItsEndsIsFormulaError100) {
  const std::string c = consts({"1", "2"});
  run(c + slot(1) + opc(op::if_) + slot(2));
  EXPECT_EQ(st.formula_error, 1);
  EXPECT_EQ(st.msg_no, 100);
  run(c + slot(1) + opc(op::if_) + slot(2) + opc(op::then_end) + slot(2));
  EXPECT_EQ(st.msg_no, 100);
}

// The sheet has 64 columns and 256 rows, both counted from 1. The last code starts a range inside
// the sheet and ends it in column 65, so the second corner is checked too.
TEST_F(CodeEvalTest, CellsOutsideTheWorksheetAreValueErrors) {
  for (const std::string& code :
       {ref(65, 1), ref(1, 257), ref(1, 0), ref(1, -3), ref(1, 1) + ref(65, 3) + opc(op::sum)}) {
    run(code);
    EXPECT_EQ(st.value_error, 1) << ::testing::PrintToString(code);
  }
}

TEST_F(CodeEvalTest, HundredSlotsAreShared) {
  // n constants and one slot per operator: 100 in all is the most.
  std::string code = consts({"1"}) + slot(1);
  for (int i = 0; i < 99; ++i) code += slot(1) + "+";
  EXPECT_EQ(run(code), num("100"));
  EXPECT_EQ(st.formula_error, 0);
  // This operator would need slot 101: the constant and the 99 earlier results already fill the
  // hundred.
  code += slot(1) + "+";
  run(code);
  EXPECT_EQ(st.formula_error, 1);
  EXPECT_EQ(st.msg_no, 4);
  // The same through the parser: 100 references added up use 99 slots.
  std::string text = "A1";
  // The text now has 102 references and 101 operators, one slot too many.
  for (int i = 0; i < 101; ++i) text += "+A1";
  std::string c;
  Decimal r;
  FORMULA(st, enc(text), c, r);
  EXPECT_EQ(st.formula_error, 1);
  // Cuts the last "+A1", leaving 100 operators, which just fit because a formula without constants
  // gives all its slots to results.
  text.resize(text.size() - 3);
  c.clear();
  FORMULA(st, enc(text), c, r);
  EXPECT_EQ(st.formula_error, 0);
}

TEST_F(CodeEvalTest, OnlyTheChosenBranchIsEvaluated) {
  // The THEN branch divides by zero; the condition is 0.
  const std::string c = consts({"0", "1", "7"});
  // Shows the layout of a conditional: condition, IF, THEN branch, THEN end, ELSE branch, ELSE
  // end. The skipped branch holds 1/0, which would raise a value error if it were evaluated.
  EXPECT_EQ(run(c + slot(1) + opc(op::if_) + slot(2) + slot(1) + "/" + opc(op::then_end) + slot(3) +
                opc(op::else_end)),
            num("7"));
  EXPECT_FALSE(failed());
}

// MIN, MAX and COUNT compare and count: numbers whose sum would pass the
// largest number are no error for them.
TEST_F(FormulaTest, OnlySumAndAverageAddTheRange) {
  put_number(1, 1, "6E62");
  put_number(1, 2, "5E62");
  decimals = 15;
  const struct {
    const char* formula;
    const char* expected;  // null: a formula error (the sum overflows)
  } cases[] = {{"MAX(A1:A2)", "6E62"},
               {"MIN(A1:A2)", "5E62"},
               {"COUNT(A1:A2)", "2"},
               {"SUM(A1:A2)", nullptr},
               {"AVERAGE(A1:A2)", nullptr}};
  for (const auto& c : cases) {
    const Decimal r = eval(c.formula);
    if (c.expected == nullptr) {
      EXPECT_EQ(st.formula_error, 1) << c.formula;
    } else {
      EXPECT_FALSE(failed()) << c.formula;
      EXPECT_EQ(r, num(c.expected)) << c.formula;
    }
  }
}

}  // namespace
}  // namespace mox::testing_formula
