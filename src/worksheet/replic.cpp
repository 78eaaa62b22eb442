#include "worksheet/commands.h"

namespace mox {

void REPLIC(State&) {}

}  // namespace mox
