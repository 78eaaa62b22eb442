#include "filesort/moxtab4.h"

#include "console/error.h"
#include "console/keyboard.h"
#include "console/screen.h"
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
  trapped(st, [&] { st.files.close(st.data_file); });
  st.msg_no = 14;
  SHOWMSG(st);
  st.out_line = st.entry_line;
  st.out_col = 7;
  ERASEOL(st);
  st.mem_show_count = 0;
  st.pc->programs->start("MOXTAB2");
}

void MOXTAB4(State& st) {
  if (st.started_ok == 0) return;
  // The scratch record area is part of the state and always there; the flag
  // tells the other programs so.
  st.scratch_open = 1;
  try {
    run_command(st);
  } catch (const Trap& trap) {
    // A data file left open by a failed command is dropped, never kept half
    // written: the file on disk stays as it was before the command.
    st.files.discard(st.data_file);
    record_trap(st, trap);
    ERROR(st);
  }
  moxtab4_return(st);
}

}  // namespace mox
