// The pieces of Configure that its sub-commands share: the entry-line
// texts, the fields they are asked in, and the sub-commands kept in their
// own files (Color, Smart Keys, Save).
//
// Every routine here runs inside the Configure command, whose caller
// (MOXTAB3) holds the error trap; none installs its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "shared/state.h"

namespace mox::config {

// Where the menu's texts stand on the entry line behind a cell name of up
// to 5 characters: the command path, and the word of the sub-command after
// it. The entry-line routines below take such columns and move them right
// behind a longer name (`entry_col`), as the worksheet program does.
inline constexpr int16_t path_col = 7;
inline constexpr int16_t word_col = 18;

// Prints `text` on the entry line at `col` in the entry colour; `out_col`
// is left after it.
void entry_text(State& st, int16_t col, std::string_view text);

// Puts the cursor on the entry line at `col` and erases the line from there.
void erase_entry_from(State& st, int16_t col);

// A digit field of `width` characters on the entry line at `col`, showing
// `value`, asked until the number typed is `lo` to `hi` (a bell and the
// field again, with the text as typed, otherwise). No value when the user
// leaves it with Esc, Ctrl-C or Backspace; `key_code` then tells which.
std::optional<int16_t> digit_field(State& st, int16_t col, int width, int value, int lo, int hi);

// The sub-commands in their own files.
void color(State& st);
void smart_keys(State& st);
void save(State& st);

}  // namespace mox::config
