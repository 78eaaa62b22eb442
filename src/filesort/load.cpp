#include "filesort/load.h"

namespace mox {

void load(State&) {}

}  // namespace mox
