// The file and sort program MOXTAB4: Arrange, Load and Save.
//
// The worksheet program starts it with the command letter in `key_code`
// ("A" Arrange, "L" Load, "S" Save). It stops at once, silently, when the
// start-up program has not run (`started_ok` 0). Every command, a letter it
// does not know, and a trapped error all end through the command programs'
// one return to the worksheet (console/handback.h).
#pragma once

#include "shared/state.h"

namespace mox {

void MOXTAB4(State& st);

// The return to the worksheet program shared by every command.
[[noreturn]] void moxtab4_return(State& st);

}  // namespace mox
