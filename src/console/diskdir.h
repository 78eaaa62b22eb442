// The directory listing shown in the worksheet area for file-name prompts.
//
// `DISKDIR` lists the names of the files that begin with the drive or
// directory prefix in `input_buf` across the worksheet area, as many to a
// line as fit in `screen_width`, then recolours the whole screen in
// `out_attr` (the listing stays visible) and marks the window for redrawing.
// A prefix that does not begin with a capital letter is ignored (the current
// directory is listed). No matching file, or a directory that cannot be
// read, is reported through the error trap.
#pragma once

#include "shared/state.h"

namespace mox {

void DISKDIR(State& st);

}  // namespace mox
