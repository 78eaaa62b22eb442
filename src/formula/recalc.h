// Recalculation: bringing the formula cells of the worksheet up to date.
//
// There is no dependency graph. The whole pass sweeps the used part of the
// worksheet `iterations` times, row by row (`calc_by_rows` = 1) or column by
// column, recalculating every formula cell (and, once after a change of
// decimal places, every number cell: `recalc_values`). A sweep shows
// "*CALCULATING" (or the iterative form with the passes left) and the
// address of each new row or column as progress; Esc or Ctrl-C ends the
// current sweep between two cells. A value is written back only when it
// changed, so a sweep over an unchanged sheet stores nothing. A formula
// cell unchanged since the pass before is run from its compiled code kept
// in the State's memo (see recalc.cpp), so its text is not translated nor
// its record read again.
#pragma once

#include <cstdint>

namespace mox {

struct State;

// During a sweep the keyboard is polled before the first cell and then,
// looked at after every `recalc_poll_every` cells of work, once
// `recalc_poll_ms` have passed since the last poll (without a clock, every
// `recalc_poll_every` cells). Cells whose recalculation is a short run of
// arithmetic count for less, so that up to `recalc_look_most` of them pass
// between looks at the clock while they take less than a millisecond.
inline constexpr int recalc_poll_every = 16;
inline constexpr int recalc_poll_ms = 10;
inline constexpr int recalc_look_most = 4096;

// The whole pass.
void RECALC(State& st);

// Recalculates the cell (col, row) that `RETRIEVE` has just read into the
// current-cell fields and stores the result: the whole cell (with its new
// code) when it had no code, else only a changed value. A cell holding the
// error marker is translated again.
void RECALC(State& st, int16_t col, int16_t row);

}  // namespace mox
