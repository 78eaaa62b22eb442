// The Print command of MOXTAB3: prints a range of the worksheet to the
// printer or to a disk file, with headings, footings, margins, copies and
// printer directives. It returns to MOXTAB3, which ends it through its exit
// sequence.
#pragma once

#include "shared/state.h"

namespace mox {

void print(State& st);

}  // namespace mox
