#include "filesort/moxtab4.h"

#include "console/handback.h"
#include "filesort/arrange.h"
#include "filesort/load.h"
#include "filesort/save.h"

namespace mox {

namespace {

void run_command(State& st) {
  switch (st.key_code) {
    case 'A':
      arrange(st);
      break;
    case 'L':
      load(st);
      break;
    case 'S':
      save(st);
      break;
    default:
      break;
  }
}

}  // namespace

void moxtab4_return(State& st) {
  hand_back(st);
}

void MOXTAB4(State& st) {
  if (st.started_ok == 0) return;
  // The scratch record area is part of the state and always there; the flag
  // tells the other programs so.
  st.scratch_open = 1;
  run_handed_command(st, [&] { run_command(st); });
  moxtab4_return(st);
}

}  // namespace mox
