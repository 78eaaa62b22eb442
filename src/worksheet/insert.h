// Row insertion without prompts, for Ctrl-N at the worksheet prompt.
//
// `insert_row_at_cursor` opens an empty row at the cursor row exactly as
// Insert Row does once its row is known: the rows from there down move one
// row down, and every formula reference to a row at or below it follows its
// data. With the last row already used it changes nothing and leaves message
// 90 for the prompt to show; with the cell store full it sets
// `memory_full`. It installs the common error trap.
#pragma once

#include "shared/state.h"

namespace mox {

void insert_row_at_cursor(State& st);

}  // namespace mox
