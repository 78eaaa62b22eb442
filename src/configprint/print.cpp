#include "configprint/print.h"

namespace mox {

void print(State&) {}

}  // namespace mox
