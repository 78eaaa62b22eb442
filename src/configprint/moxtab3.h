// The configuration and print program MOXTAB3: Configure and Print.
//
// The worksheet program starts it with the command letter in `key_code`
// ("C" Configure, "P" Print). It stops at once, silently, when the start-up
// program has not run (`started_ok` 0). A command starts with the key
// reader's one-edit switches off (the worksheet's prompt hands over with
// Esc set to need pressing twice). Every command, a letter it does not
// know, and a trapped error all end through the command programs' one
// return to the worksheet (console/handback.h), which here also sets
// `page_number` 1 and, when Configure changed the worksheet size, empties
// the worksheet, cuts the cell index to 1 x 1 so that MOXTAB2 makes it anew
// at the new size, and places the window again.
#pragma once

#include <cstdint>

#include "shared/state.h"

namespace mox {

// The variables of one start of MOXTAB3, zero at every start.
struct Moxtab3Vars {
  // 1 once Configure has set a new worksheet size.
  int16_t size_changed = 0;
};

void MOXTAB3(State& st);

// The exit sequence shared by every command.
[[noreturn]] void moxtab3_return(State& st, const Moxtab3Vars& vars);

}  // namespace mox
