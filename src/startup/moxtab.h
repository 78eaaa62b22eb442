// The start-up program MOXTAB: the program the user starts.
//
// It fills the state with the system's constants and the defaults of every
// setting, checks the message file (a missing, foreign or other-version file
// stops the run with its text at line 12 and a non-zero exit status), places
// the screen areas, chooses the display and the colours, makes sure the
// worksheet program is there, sets `started_ok` and hands over to MOXTAB2.
// Nothing it does is repeated by the other programs.
#pragma once

#include "shared/state.h"

namespace mox {

void MOXTAB(State& st);

// The start-up sequence without the final hand-over: everything MOXTAB does
// before it sets `started_ok` and starts MOXTAB2. Returns false when the run
// must stop; the reason is then on the screen, in `exit_note`, and
// `exit_status` is non-zero.
bool start_up(State& st);

// The colours: with `black_and_white` the monochrome set replaces the area
// colours; otherwise every colour still 0 takes its colour default. Help
// text takes the cursor colour and protected cells the display colour when
// they are still 0.
void set_colours(State& st);

// Texts of the start-up program's fatal stops.
inline constexpr const char* msg_file_damaged = "MOXTAB.MSG File not found, or has been damaged.";
inline constexpr const char* msg_file_version =
    "MOXTAB.MSG File is not the same version as MOXTAB program.";
inline constexpr const char* not_enough_memory =
    "There is not enough RAM memory for MOX-TAB to run.";
inline constexpr const char* worksheet_missing =
    "MOXTAB2.EXE is not on the disk. Program terminated.";

}  // namespace mox
