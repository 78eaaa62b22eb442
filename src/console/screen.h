// Screen primitives: cursor, coloured printing, erasing and clearing.
//
// Every text the programs put on the screen goes through these routines.
// `POSCURSR`, `PRTSCRN` and `print_entry_at` take the place (and text) as
// arguments; the other printing routines read theirs from the state
// (`out_line`, `out_col`, `out_attr`, `out_text`, the area lines and
// colours). All of them leave the print position in `out_line` and
// `out_col`, where the next print, the erase and the message display's
// return to the cursor find it.
// Printing follows `display_method`: 1 writes straight into video memory (on
// a 40-column screen through the display services instead), 2 always goes
// through the display services; `recolour_only` = 1 only recolours what is on
// screen, and attribute 0 writes characters but keeps the colours on screen.
// `PRTATTR` and its colour entries, `CLRSCRN`, `CLRTITLE` and `STRING` catch
// a trapped error, report it and return; `POSCURSR`, `CURSON`, `CURSOFF` and
// `ERASEOL` have no trap of their own.
#pragma once

#include <string>
#include <string_view>

#include "shared/state.h"

namespace mox {

// Sets the hardware cursor to (line, col) and makes that the print position
// (`out_line`, `out_col`); a column above 256 is taken as column - 80 on the
// next line.
void POSCURSR(State& st, int16_t line, int16_t col);
// Shows the cursor: from scan line 2 (a tall block) in insert mode, else from
// `cursor_start`; always to `cursor_end`.
void CURSON(State& st);
// Hides the cursor.
void CURSOFF(State& st);

// Prints `out_text` at (`out_line`, `out_col`) in `out_attr` and advances
// `out_col` by its length. An empty text prints nothing.
void PRTATTR(State& st);
// PRTATTR of `text` at (line, col) in the worksheet area's colour
// (`display_color`); `out_col` ends just after the text.
void PRTSCRN(State& st, int16_t line, int16_t col, std::string_view text);
// As PRTATTR, after setting `out_attr` to the message, entry, border or
// protected-cell colour.
void PRTMSG(State& st);
void PRTENTRY(State& st);
void PRTBORDR(State& st);
void PRTPROT(State& st);
// PRTENTRY of `text` on the entry line from column `col`, marking the line
// dirty (`entry_dirty` 1) so the next prompt erases it. `out_line` is the
// entry line and `out_col` ends just after the text.
void print_entry_at(State& st, int16_t col, std::string_view text);

// The entry line begins with the cursor cell's name in a field of 5
// columns; the prompt character stands at column 6 and what the user types
// or is asked starts at column 7. The 6- and 7-character names of the
// 5-digit rows of a large worksheet push all of it right by as many columns
// as the name is longer: `entry_shift` is that push (0 for every name of up
// to 5 characters), and `entry_col` moves a column of the plain layout by
// it.
int16_t entry_shift(const State& st);
int16_t entry_col(const State& st, int col);

// The command path of a dialogue that keeps its answers in `cmd_params`:
// "/" and every non-empty answer 1 .. `cmd_param_next` - 1, each followed
// by ",", from `entry_col` 7 in the entry colour; the rest of the line is
// erased and `edit_col` (and `out_col`) left just after the path, where the
// next field starts.
void show_answer_path(State& st);

// Blanks from `out_col` to `screen_width` in the colour of the area the line
// belongs to; `out_col` is left as it was and the cursor stays hidden.
// Nothing happens (the cursor is not hidden) when `out_col` is beyond the
// width.
void ERASEOL(State& st);
// Clears lines 1 to 25 into their coloured areas (or all in `out_attr` with
// `clear_full`; only recolouring with `recolour_only`), sets the border to
// the display area's background, and clears both switches.
void CLRSCRN(State& st);
// Clears the frozen titles named by `input_buf`: "V" columns only, "H" rows
// only, anything else both; marks the window for redrawing.
void CLRTITLE(State& st);
// Expands bracketed decimal codes in `text`: "[65]" becomes "A", a code of
// 256 to 511 becomes the two-character extended-key form (code 0, code -
// 256), a code above 511 stays as written. A negative code is reported as an
// error and the expansion stops there.
void STRING(State& st, std::string& text);

// Sounds the bell (the effect of printing character 7).
void beep(State& st);

}  // namespace mox
