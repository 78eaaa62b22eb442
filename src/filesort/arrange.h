// The Arrange command of MOXTAB4: sorts a block of rows by up to three key columns, or a block of
// columns by up to three key rows, and redirects the formulas that refer to the moved lines. It
// returns to MOXTAB4, which ends every command through its common return.
//
// Guarantees: nothing in the worksheet changes before the dialogue is complete and every key is
// built (a cancel, Backspace out of the first question, or too little string memory for the keys
// leaves it exactly as it was). Rows or columns move whole by exchanging their cell index
// entries; the cell records stay where they are in the pool. Afterwards every reference to a
// moved line, in formula texts and formula code, points at the line's new place, and a block that
// reached past the last used row (column) widens the used extent to cover the cells moved there.
// The worksheet then counts as changed and its window is redrawn; values are not recomputed.
#pragma once

#include "shared/state.h"

namespace mox {

void arrange(State& st);

}  // namespace mox
