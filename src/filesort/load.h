// The Load command of MOXTAB4: reads a worksheet file (or a DIF, mail-merge or database file) into
// the worksheet, whole, in part or added into it. It returns to MOXTAB4, which ends every command
// through its common return.
#pragma once

#include "shared/state.h"

namespace mox {

void load(State& st);

}  // namespace mox
