// Small pieces the Format, Insert and Xternal dialogs share: a field of the
// entry line opened for the line editor and the numeric value of an
// answer. Blank trimming comes from shared/text.h, the message that waits
// for Enter from console/keyboard.h.
//
// None of these installs the error trap; they run inside the command that
// calls them, whose trap covers them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shared/state.h"
#include "shared/text.h"

namespace mox {

// Prints `text`, cut or blank-padded to `width` (at least 1), on the entry
// line from column `col` and makes it the line editor's field: `input_buf`
// holds it and `out_col` is `col`. The caller then runs EDITLINE, EDITFLD or
// KEYBOARD on (`entry_line`, `col`).
void open_field(State& st, int16_t col, std::string_view text, int width);

// The numeric value of an answer as the system reads typed numbers: blanks
// at the start are skipped, then an optional sign, digits and an optional
// fraction; the value is rounded to a whole number (halves away from zero)
// and limited to the 16-bit range. An answer that does not begin with a
// number gives 0.
int16_t answer_number(std::string_view s);

}  // namespace mox
