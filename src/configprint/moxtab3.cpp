#include "configprint/moxtab3.h"

#include "configprint/configure.h"
#include "configprint/print.h"
#include "console/handback.h"
#include "display/scrlines.h"
#include "store/cellstore.h"

namespace mox {

namespace {

void run_command(State& st, Moxtab3Vars& vars) {
  switch (st.key_code) {
    case 'C':
      configure(st, vars);
      break;
    case 'P':
      print(st);
      break;
    default:
      break;
  }
}

// Empties the worksheet and leaves the cell index at 1 x 1: the worksheet
// program then makes it anew at the new `max_cols` x `max_rows` when it
// resumes. The window is placed again for the new number of rows.
void drop_worksheet_for_new_size(State& st) {
  ZAP(st);
  create_index(st, 1, 1);
  SCRLINES(st);
  st.border_drawn = 0;
}

// The worksheet program hands over from its prompt with the key reader's
// switches as its prompt had them (Esc there needs pressing twice); the
// commands here start from the plain key reader.
void clear_key_switches(State& st) {
  st.double_escape = 0;
  st.comma_ends = 0;
  st.space_clears = 0;
  st.key_upper = 0;
  st.digits_only = 0;
  st.control_chars = 0;
  st.lead_char_ends = 0;
  st.auto_enter = 0;
  st.arrows_end_entry = 0;
}

}  // namespace

void moxtab3_return(State& st, const Moxtab3Vars& vars) {
  hand_back(st, [&](State& s) {
    s.page_number = 1;
    if (vars.size_changed == 1) drop_worksheet_for_new_size(s);
  });
}

void MOXTAB3(State& st) {
  if (st.started_ok == 0) return;
  Moxtab3Vars vars;
  clear_key_switches(st);
  run_handed_command(st, [&] { run_command(st, vars); });
  moxtab3_return(st, vars);
}

}  // namespace mox
