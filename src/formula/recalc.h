// Recalculation: bringing the formula cells of the worksheet up to date.
//
// There is no dependency graph. The whole pass sweeps the used part of the
// worksheet `iterations` times, row by row (`calc_by_rows` = 1) or column by
// column, recalculating every formula cell (and, once after a change of
// decimal places, every number cell: `recalc_values`). A sweep shows
// "*CALCULATING" (or the iterative form with the passes left) and the
// address of each new row or column as progress; Esc or Ctrl-C ends the
// current sweep between two cells. Formula code is translated only when the
// cell has none (and a translation is kept aside, by cell position and text,
// for cells whose code the store does not keep, as in the compact form); a
// value is written back only when it changed, so a sweep over an unchanged
// sheet stores nothing and allocates nothing.
#pragma once

#include <cstdint>

namespace mox {

struct State;

// Cells between two polls of the keyboard during a sweep (the first cell of
// every sweep is always preceded by a poll).
inline constexpr int recalc_poll_every = 16;

// The whole pass.
void RECALC(State& st);

// The whole pass keeps, for each formula cell it recalculates in the plain
// way (an evaluation and at most a value-only store), what it read and ran,
// and recalculates the unchanged cell from that in the next pass; a cell
// whose record has changed in any way takes the ordinary way (RETRIEVE,
// then the single-cell entry). Both ways leave the same worksheet and the
// same state. Switching the plans off makes every cell take the ordinary
// way, so the two can be compared; either switch forgets all that was kept
// (plans and the translations kept for cells without stored code), so
// that what follows starts afresh.
void recalc_use_plans(bool on);

// Recalculates the cell (col, row) that `RETRIEVE` has just read into the
// current-cell fields and stores the result: the whole cell (with its new
// code) when it had no code, else only a changed value. A cell holding the
// error marker is translated again.
void RECALC(State& st, int16_t col, int16_t row);

}  // namespace mox
