#include "configprint/configure.h"

namespace mox {

void configure(State&, Moxtab3Vars&) {}

}  // namespace mox
