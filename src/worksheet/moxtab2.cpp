#include "worksheet/moxtab2.h"

namespace mox {

void MOXTAB2(State& st) {
  if (st.started_ok == 0) return;
}

}  // namespace mox
