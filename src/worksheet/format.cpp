#include "worksheet/commands.h"

namespace mox {

void cmd_format(State&) {}

}  // namespace mox
