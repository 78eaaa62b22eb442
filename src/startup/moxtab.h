// The start-up program MOXTAB: fills the state with its constants and
// defaults, checks the message file, and starts the worksheet program.
#pragma once

#include "shared/state.h"

namespace mox {

void MOXTAB(State& st);

}  // namespace mox
