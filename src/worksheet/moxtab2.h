// The worksheet program MOXTAB2: the grid, cell entry and the command menu.
#pragma once

#include "shared/state.h"

namespace mox {

void MOXTAB2(State& st);

}  // namespace mox
