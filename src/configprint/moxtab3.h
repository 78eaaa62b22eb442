// The configuration and print program MOXTAB3: Configure and Print.
#pragma once

#include "shared/state.h"

namespace mox {

void MOXTAB3(State& st);

}  // namespace mox
