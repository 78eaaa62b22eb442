#include "filesort/arrange.h"

namespace mox {

void arrange(State&) {}

}  // namespace mox
