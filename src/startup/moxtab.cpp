#include "startup/moxtab.h"

namespace mox {

void MOXTAB(State& st) {
  set_constants(st);
  set_defaults(st);
  st.started_ok = 1;
  st.pc->programs->start("MOXTAB2");
}

}  // namespace mox
