// The profile reader `PROFILE`: the user's settings from profile statements.
//
// A profile is a text file of statements, one setting each (screen layout
// and colours, worksheet size, default formats, printer, sort order, Smart
// Keys, start-up keystrokes); statements can also be given on the command
// line. The reader takes its input in `profile_arg`: a profile name, or
// statements beginning with '/'. Several statements on one line are
// separated by ";/". Each statement is matched against the keywords in a
// fixed order, the first match winning; a valid one updates the state, an
// invalid one (no keyword matches, a number out of range, a colour that
// cannot be read, a value that is missing where one character is needed)
// starts a dialogue in which the user skips it, re-types it or ends the run
// with Ctrl-C. The PROMPT statement asks for more statements at the end.
//
// The reader runs before the worksheet screen takes the terminal, so it
// talks through a line console (platform/lineconsole.h): plain printed
// lines and typed lines. Bad input never crashes it: every statement of any
// length and any bytes ends valid or in the dialogue.
//
// When the run must stop (a named profile that does not exist, Ctrl-C at
// the dialogue, an unexpected error), `exit_status` is non-zero afterwards
// and the caller ends the program.
#pragma once

#include <string>
#include <string_view>

#include "platform/lineconsole.h"
#include "shared/state.h"

namespace mox {

// Exit status when Ctrl-C at the dialogue ends the run (as for a program
// ended by the interrupt key), and when the run stops for any other reason.
inline constexpr int profile_interrupted_status = 130;
inline constexpr int profile_stop_status = 1;

// The file name for a profile name: ".PRO" appended when the name has no
// '.', otherwise the name up to and including its first '.' followed by
// "PRO". Only the last part of a path counts ("SUB.D/SETUP" gives
// "SUB.D/SETUP.PRO").
std::string profile_name_for(std::string_view name);

// One statement, as it stands between the ";/" separators (a leading '/'
// already dropped): true when it is valid and the state has been updated,
// false when it is invalid (nothing changed). PROMPT sets `prompt_given`.
bool apply_profile_statement(State& st, std::string_view statement, bool& prompt_given);

// Reads `profile_arg` (a profile name or statements), talking to the user
// through `console`. The profile is read as file `file_no_8` and closed at
// the end; its name is kept in `profile_file_name`.
void PROFILE(State& st, pc::LineConsole& console);
// PROFILE through the platform's line console (standard input and output
// when the platform has none).
void PROFILE(State& st);

// The start-up program's profile step: "MOXTAB.PRO" from the current
// directory when it exists, then the command line held in `profile_arg`,
// trimmed and upper-cased, when it is not empty. False when the run must
// stop.
bool read_startup_profiles(State& st);

}  // namespace mox
