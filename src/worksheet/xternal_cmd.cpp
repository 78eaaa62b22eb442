#include "worksheet/commands.h"

namespace mox {

void cmd_xternal(State&) {}

}  // namespace mox
