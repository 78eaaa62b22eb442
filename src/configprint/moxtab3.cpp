#include "configprint/moxtab3.h"

namespace mox {

void MOXTAB3(State& st) {
  if (st.started_ok == 0) return;
}

}  // namespace mox
