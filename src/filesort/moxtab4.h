// The file and sort program MOXTAB4: Arrange, Load and Save.
#pragma once

#include "shared/state.h"

namespace mox {

void MOXTAB4(State& st);

}  // namespace mox
