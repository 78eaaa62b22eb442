// The whole system: the four programs registered with a program switch, and
// the run on the real platform that the executable makes.
//
// The programs run one at a time in one process: a program hands over by
// asking the switch to start another by name, and the next one starts with
// the same `State`, so the state block, the cell index and pool and the open
// files pass over untouched.
#pragma once

#include <span>

#include "platform/platform.h"
#include "shared/state.h"

namespace mox {

// One program of the system: its name and its main routine.
struct ProgramEntry {
  const char* name;
  void (*main)(State&);
};

// MOXTAB, MOXTAB2, MOXTAB3 and MOXTAB4, in that order.
std::span<const ProgramEntry> system_programs();

// Adds the four programs to the switch.
void register_programs(pc::ProgramSwitch& programs);

// Makes the state ready to run on `platform`: the platform linked in and the
// file table pointed at it.
void attach_platform(State& st, pc::Platform& platform);

// Runs the system on the real platform with the command line of the
// executable; returns the process exit status. A note a program left for
// the user (`exit_note`) is printed on the error stream after the terminal
// has been restored.
int run_system(int argc, char** argv);

}  // namespace mox
