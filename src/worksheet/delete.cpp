#include "worksheet/commands.h"

namespace mox {

void DELETE(State&, int16_t&) {}

}  // namespace mox
