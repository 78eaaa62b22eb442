// The Arrange command of MOXTAB4: sorts a block of rows by up to three key columns, or a block of
// columns by up to three key rows, and redirects the formulas that refer to the moved lines. It
// returns to MOXTAB4, which ends every command through its common return.
#pragma once

#include "shared/state.h"

namespace mox {

void arrange(State& st);

}  // namespace mox
