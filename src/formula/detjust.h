// The justification a cell is shown with.
//
// `DETJUST` sets `show_justify` from the current-cell fields: the cell's own
// justification when it has one, else the global one when that is set, else
// left for text cells and right for everything else. Codes: 1 centre,
// 2 right, 3 left (0 = not set). It reads nothing but the state and never
// fails.
#pragma once

namespace mox {

struct State;

void DETJUST(State& st);

}  // namespace mox
