// The Configure command of MOXTAB3: the one-key menu that changes the screen
// width, height and layout, the colours, the worksheet size, the Smart Keys
// and the printer model at once, and Save, which writes the settings that
// differ from the start-up defaults to a profile. It sets
// `vars.size_changed` when the worksheet size changed, and returns to
// MOXTAB3, which ends it through its exit sequence.
#pragma once

#include "configprint/moxtab3.h"
#include "shared/state.h"

namespace mox {

void configure(State& st, Moxtab3Vars& vars);

}  // namespace mox
