// RATE against a reference: the rate that makes the payment formula give
// the payment, found in 60-digit arithmetic and rounded to 14 digits
// (rate_reference.py prints the table). Small rates, where the payment
// hardly depends on the rate, are the cases a loose search gets wrong.
#include <gtest/gtest.h>

#include "formula_fixture.h"

namespace mox::testing_formula {
namespace {

class RateTest : public FormulaTest {
 protected:
  void SetUp() override {
    FormulaTest::SetUp();
    decimals = 15;
  }
};

TEST_F(RateTest, FindsTheRootToTheFourteenthDigit) {
  struct Case {
    const char* formula;
    const char* rate;
  } const table[] = {
      {"RATE(100,100.005,1)", "5E-5"},
      {"RATE(100,100.0001,1)", "1E-6"},
      {"RATE(1000,88.85,12)", "1.000215778465E-2"},
      {"RATE(1000,88.852789,12)", "1.0007125900854E-2"},
      {"RATE(200000,1199.1,360)", "4.9999931931192E-3"},
      {"RATE(100,10.5,10)", "8.9707518593254E-3"},
      {"RATE(100,50,3)", "2.3375192852826E-1"},
      {"RATE(1,1000,1)", "9.99E+2"},
      {"RATE(1000,100.001,10)", "1.8181768595357E-6"},
      {"RATE(12,1.0000001,12)", "1.538461495069E-8"},
      {"RATE(100,34,3)", "9.9670504448364E-3"},
      {"RATE(100,60,2.5)", "2.697220151343E-1"},
      {"RATE(0.03,0.0101,3)", "4.9917149560486E-3"},
      {"RATE(5E20,6E19,10)", "3.4601537996533E-2"},
  };
  for (const Case& c : table) {
    const Decimal r = eval(c.formula);
    EXPECT_FALSE(failed()) << c.formula;
    EXPECT_EQ(r, num(c.rate)) << c.formula << " gave " << r.to_text();
  }
}

TEST_F(RateTest, EdgesOfTheRange) {
  // A payment that only repays the principal: no interest at all.
  EXPECT_EQ(eval("RATE(100,25,4)"), Decimal());
  EXPECT_FALSE(failed());
  // Payments that never repay the principal, and operands not above 0.
  for (const char* f : {"RATE(1000,10,12)", "RATE(100,24.999,4)", "RATE(0,10,12)",
                        "RATE(100,-10,12)", "RATE(100,10,0)"}) {
    eval(f);
    EXPECT_EQ(st.value_error, 1) << f;
    EXPECT_EQ(st.formula_error, 0) << f;
  }
}

}  // namespace
}  // namespace mox::testing_formula
