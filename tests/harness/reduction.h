// The written reduction of formula code, for tests: the oracle the
// evaluator's results are compared with.
#pragma once

#include <string>

#include "shared/decimal.h"

namespace mox {
struct State;
namespace testing {

// EVALUATE by the written reduction, on `code` (what `formula_work` would
// hold): the same inputs, outputs and flags.
void reduce_code(State& st, const std::string& code, Decimal& result);

}  // namespace testing
}  // namespace mox
