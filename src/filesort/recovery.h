// The recovery file: unsaved work kept when the process ends without a
// Save (a hang-up, the terminal gone, SIGTERM, a fatal signal, a crash).
//
// The file is an ordinary worksheet file, loaded with Load: NAME.SAV beside
// the worksheet's own file (NAME being its name up to the first "." of its
// last part), or MOXTAB.SAV in the current directory for a worksheet
// without a name. It is written only while the worksheet holds unsaved
// changes (`sheet_changed`), always through a temporary file renamed into
// place, so a half-written recovery file never replaces a good one.
//
// Two ways of writing it:
// - On a termination request the program writes it at its next key wait
//   or poll, outside any signal handler, from the cells as they are.
// - On a fatal signal the handler can only write bytes prepared before:
//   while the worksheet has unsaved changes, an image of the file is built
//   when the program waits for a key (at most once a second, and less
//   often for a worksheet that takes long to write out; a build put off is
//   made once the time is up, if the program still waits), so what a crash
//   keeps is the worksheet as it was at the last such wait, or, while the
//   user types without a pause, at most a second or so before.
// A normal Save of the worksheet removes its recovery file. Quit leaves a
// recovery file of an earlier run in place: it holds work the user may not
// have looked at yet, and the next start names it again.
#pragma once

#include <string>
#include <string_view>

#include "shared/state.h"

namespace mox {

// The recovery file's name (as typed names are) for the worksheet file
// `sheet_file`. A name that is already its own recovery name gets ".SAV"
// after it, so the recovery file never replaces the worksheet's own file.
std::string recovery_name(std::string_view sheet_file);

// The worksheet file text of the whole worksheet, read without changing
// the current-cell fields the program is working with.
std::string recovery_text(State& st);

// Writes the recovery file now when the worksheet has unsaved changes;
// false when there was nothing to write or it could not be written.
bool write_recovery_file(State& st);

// Removes the recovery file of the worksheet file `sheet_file`, unless it
// is that file itself. Nothing is raised.
void remove_recovery_file(State& st, std::string_view sheet_file);

// Builds or drops the image the fatal handlers write, as the worksheet's
// unsaved changes require; `force` builds it even when the last one is new.
// Returns the milliseconds after which a build put off now is due (call
// again then if the program is still waiting), or -1 when none is.
int refresh_recovery_image(State& st, bool force);

// Wires the recovery file into the platform for the run of `st`: the image
// built before key waits, the file written on a termination request.
void install_recovery(State& st);

}  // namespace mox
