#include "filesort/save.h"

namespace mox {

void save(State&) {}

}  // namespace mox
