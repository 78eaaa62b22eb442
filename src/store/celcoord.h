// Cell names, the range prompt and the command path on the entry line.
//
// `CELCOORD` turns a column and row into the cell name (C7, AB12, IU16384);
// `show_address` shows such a name at the start of the entry line as the
// progress display of long loops and as the cursor cell's name. `CELRANGE`
// is the one prompt through which commands ask for a range: it returns only
// a well-formed range within the worksheet limits (or "ALL", or "VALUES"
// where allowed), asking again with the user's text kept otherwise.
// `POSPARM` redraws the command path ("/" and the answers so far).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mox {

struct State;

// The column letters of `col`: A..Z for 1..26, then AA..IU. No range check.
std::string col_letters(int col);

// Sets `text` to the name of cell (col, row). No range checks are made.
void CELCOORD(State& st, int16_t col, int16_t row, std::string& text);

// Hides the cursor and prints the name of (col, row), blank-padded to 5
// characters, at column 1 of the entry line in the entry-line colour. The
// name is left in `coord_text`.
void show_address(State& st, int16_t col, int16_t row);

// Asks for a range from column `col` of the entry line, offering
// `default_answer` (the pending message is shown as the question). On
// return `range_spec` holds the 9-byte encoded range (top-left item, ":",
// bottom-right item), "ALL" or "VALUES" (the latter only with
// `values_allowed`); `input_buf` holds the answer as typed and `all_range`
// A1 to (`last_col`, `last_row`). When the user gave up, `key_code` is the
// cancel code or Backspace and `range_spec` is not to be used.
// `decode_range_answer` (store/range_answer.h) reads the answer.
void CELRANGE(State& st, int16_t col, std::string_view default_answer, bool values_allowed = false);

// Prints "/" and every non-empty answer 1 .. `cmd_param_next` - 1 of
// `cmd_params`, each followed by ",", from column 7 of the entry line (moved
// right behind a cell name longer than 5 characters, see `entry_col`) in
// the entry-line colour; erases the rest of the line and sets `edit_col`
// just after the printed text (show_answer_path of the console).
void POSPARM(State& st);

}  // namespace mox
