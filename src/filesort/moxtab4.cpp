#include "filesort/moxtab4.h"

namespace mox {

void MOXTAB4(State& st) {
  if (st.started_ok == 0) return;
}

}  // namespace mox
