#include "worksheet/commands.h"

namespace mox {

void command_menu(State&) {}
void cmd_blank(State&) {}
void cmd_global(State&) {}
void cmd_title(State&) {}
void cmd_zap(State&) {}

}  // namespace mox
