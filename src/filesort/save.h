// The Save command of MOXTAB4: writes the worksheet to a worksheet file, or
// a block of it to a DIF or mail-merge file, by the extension of the name.
//
// An existing file is overwritten or renamed to its backup name, as the
// user chooses. The file is written to a temporary file beside it and put
// in place only when complete; in every form the old file is kept under
// its backup name only once the new one is written and synced, just before
// it takes its place. So a failed save (full disk, no room for the
// temporary file, a directory of that name) leaves the previous file as it
// was; the failure is raised for MOXTAB4's error trap.
#pragma once

#include <functional>
#include <string>

#include "shared/state.h"

namespace mox {

void save(State& st);

// Writes the whole worksheet (cells, widths, settings) to `name` in the
// worksheet form as the data file, showing the progress; with `backup` the
// old file is kept under its backup name, once the new one is complete, as
// it takes its place (a name that is its own backup name is simply
// replaced). Clears `sheet_changed` once the file is in place.
void write_worksheet(State& st, const std::string& name, bool backup = false);

// The worksheet file's text for the whole worksheet, handed to `sink` in
// pieces of about 64 KB; with `progress` the address of the next row is
// shown after each row. It reads the cells with RETRIEVE, so the
// current-cell fields are left as the last cell read.
void worksheet_text(State& st, const std::function<void(const std::string&)>& sink, bool progress);

}  // namespace mox
