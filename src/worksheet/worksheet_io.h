// Entry-line and message helpers shared by the worksheet program's loop and
// its commands.
//
// The entry line has the cursor cell's name in columns 1 to 5, the prompt
// character in column 6 and, from column 7, what the user is doing: the
// command path ("/" and each word or answer chosen so far, each followed by
// ","), echoed keys and the fields being edited; all of it moves right
// behind a longer cell name (`entry_shift`). Everything printed there
// through these helpers marks the line dirty (`entry_dirty` 1), so the next
// prompt erases it. None of these helpers installs the error trap: they run
// inside the command that calls them, whose trap covers them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"
#include "shared/state.h"

namespace mox {

// Entry-line column of the prompt character, and of the first typed or
// echoed character: 6 and 7, pushed right by a cursor cell name longer than
// 5 characters (`entry_shift`).
inline int16_t prompt_col(const State& st) {
  return entry_col(st, 6);
}
inline int16_t command_col(const State& st) {
  return entry_col(st, 7);
}

// Writes the cursor cell's name (blank-padded to 5 characters) and the
// prompt character after it. A progress display of a longer name (a
// recalculation, a command's walk over its cells) leaves characters behind
// a shorter one and covers the prompt; this puts the start of the line
// right again.
void show_cursor_prompt(State& st);

// Shows the command path from column 7: "/" and then each of `words`
// followed by "," ({"Format", "A1:B3"} shows "/Format,A1:B3,"). The rest of
// the line is erased; `out_col` and `edit_col` are left just after the path,
// where the next field starts.
void show_command_path(State& st, const std::vector<std::string>& words);

// Adds one word and its "," at `out_col` of the entry line (the end of the
// path shown so far) and erases the rest of the line; `out_col` and
// `edit_col` are left just after the comma.
void add_to_path(State& st, std::string_view word);

// Erases the entry line from column 7 on; `out_col` is left at 7.
void erase_entry_line(State& st);

// Marks the entry line as holding echoed text that the next prompt erases.
void set_entry_dirty(State& st);

// Shows message `msg` on the message lines and reads one key folded to upper
// case, with the cursor at column `col` of the entry line; returns
// `key_code` (Esc comes back as the cancel code 3).
int16_t ask_key(State& st, int16_t col, int16_t msg);

// When `redraw_pending` is not 0, draws the whole window again (with the
// column border when `border_drawn` is 0) and the cursor cell highlighted.
// A redraw interrupted by a movement key stays pending; the worksheet loop
// finishes it.
void redraw_if_pending(State& st);

}  // namespace mox
