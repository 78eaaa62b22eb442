// The whole system: the four programs registered with a program switch, and
// the run on the real platform that the executable makes.
#pragma once

#include "console/pc/platform.h"
#include "shared/state.h"

namespace mox {

// Adds MOXTAB, MOXTAB2, MOXTAB3 and MOXTAB4 to the switch.
void register_programs(pc::ProgramSwitch& programs);

// Makes the state ready to run on `platform`: the platform linked in and the
// file table pointed at it.
void attach_platform(State& st, pc::Platform& platform);

// Runs the system on the real platform with the command line of the
// executable; returns the process exit status.
int run_system(int argc, char** argv);

}  // namespace mox
