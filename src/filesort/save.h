// The Save command of MOXTAB4: writes the worksheet, or a range of it, to a worksheet, DIF or
// mail-merge file. It returns to MOXTAB4, which ends every command through its common return.
#pragma once

#include "shared/state.h"

namespace mox {

void save(State& st);

}  // namespace mox
