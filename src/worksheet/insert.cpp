#include "worksheet/commands.h"

namespace mox {

void cmd_insert(State&) {}

}  // namespace mox
