// The note at start-up that unsaved work of an earlier run was kept.
//
// A recovery file (a worksheet file named NAME.SAV, written when an earlier
// run ended by a hang-up, a signal or a crash) in the current directory is
// named on line 23, under the logo, with how to load it. Files with the
// extension SAV that are not worksheet files are not named.
#pragma once

#include <string>
#include <vector>

#include "shared/state.h"

namespace mox {

// How long the logo stays up when the note is shown: long enough to read
// it (a key ends the wait at once).
inline constexpr int recovery_note_hold_ms = 4000;

// The recovery files of the current directory, sorted by name.
std::vector<std::string> recovery_files(State& st);

// The note's text for `files` (not empty), at most `width` characters.
std::string recovery_note(const std::vector<std::string>& files, int width);

// Shows the note on the logo when there is a recovery file; true if shown.
bool show_recovery_note(State& st);

}  // namespace mox
