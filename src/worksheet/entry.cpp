#include "worksheet/commands.h"

namespace mox {

void cell_entry(State&) {}
void cmd_edit(State&) {}

}  // namespace mox
