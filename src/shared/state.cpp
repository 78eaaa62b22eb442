#include "shared/state.h"

namespace mox {

void set_constants(State&) {}
void set_defaults(State&) {}

}  // namespace mox
