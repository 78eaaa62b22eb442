// Statement numbers locate the raise: module number x 10000 + line.
#include "shared/trap.h"

#include <gtest/gtest.h>

#include "shared/decimal.h"

namespace mox {
namespace {

TEST(Trap, StatementNumbersNameTheModuleAndTheLine) {
  const struct {
    const char* file;
    int line;
    int32_t want;
  } cases[] = {
      {"/build/src/shared/decimal.cpp", 335, 10335},
      {"src/console/keyboard.cpp", 12, 110012},
      {"worksheet/moxtab2.cpp", 1, trap_module("worksheet/moxtab2.cpp") * 10000 + 1},
      {"/x/tests/console/error_test.cpp", 77, 77},
      {"/x/src/shared/not_decimal.cpp", 5, 5},
      {"/x/src/myshared/decimal.cpp", 5, 5},
      {"src/shared/decimal.cpp", 12345, 19999},
  };
  for (const auto& c : cases) EXPECT_EQ(statement_number(c.file, c.line), c.want) << c.file;
  EXPECT_GT(trap_module("worksheet/moxtab2.cpp"), 0);
}

// A failure inside a module reports that module: division by zero in the
// decimal arithmetic.
TEST(Trap, ARaiseInAModuleCarriesItsNumber) {
  try {
    (void)(Decimal::from_int(1) / Decimal());
    FAIL() << "no trap";
  } catch (const Trap& t) {
    EXPECT_EQ(t.code, err::division_by_zero);
    EXPECT_EQ(t.line / 10000, trap_module("shared/decimal.cpp"));
    EXPECT_GT(t.line % 10000, 0);
  }
}

}  // namespace
}  // namespace mox
