// The worksheet program's commands, as the main loop and the command menu
// call them. Each runs on the shared state, talks to the user on the entry
// and message lines, and returns to the worksheet loop (or hands over to
// another program, which ends MOXTAB2). Every command installs the common
// error trap, so a failure is reported and the loop goes on.
#pragma once

#include <cstdint>

#include "shared/state.h"

namespace mox {

// Sets one of the settings a Save writes into the worksheet file (global
// formats, recalculation, border, show-formulas); a value that differs from
// the one in force marks the worksheet changed, so Quit asks before it is
// lost.
inline void set_sheet_setting(State& st, int16_t& field, int16_t value) {
  if (field == value) return;
  field = value;
  st.sheet_changed = 1;
}

// Cell entry: the key in `key_code` starts a text, number or formula entry
// at the cursor cell (entry.cpp).
void cell_entry(State& st);
// Edit: the cursor cell's entry opened again in the line editor (entry.cpp).
void cmd_edit(State& st);

// The one-key command menu opened by "/" or Ctrl-K (menu.cpp), and the short
// commands it runs itself.
void command_menu(State& st);
void cmd_blank(State& st);
void cmd_global(State& st);
void cmd_title(State& st);
void cmd_zap(State& st);

// Format, with Width as one of its options (format.cpp).
void cmd_format(State& st);

// Insert of a row or a column (insert.cpp) and Xternal (xternal_cmd.cpp).
void cmd_insert(State& st);
void cmd_xternal(State& st);

// Delete of a row, a column or a file: `what` 0 asks which; Ctrl-Y passes
// the row in `delete_at` (delete.cpp). Replicate (replic.cpp).
void DELETE(State& st, int16_t& what);
void REPLIC(State& st);

// The commands that run in the other programs: "A", "L", "S" hand over to
// MOXTAB4, "C", "P" to MOXTAB3, after checking the program is there
// (moxtab2.cpp). Returns only when the program is missing.
void hand_over(State& st, char letter);
// Quit, with its save question, the exit program and the final screen
// (moxtab2.cpp).
void cmd_quit(State& st);

}  // namespace mox
