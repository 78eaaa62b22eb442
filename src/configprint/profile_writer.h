// The profile writer of Configure's Save: the settings that differ from the
// start-up defaults as profile statements, one a line, in the fixed order
// of the statement table, each written only when its condition holds.
//
// What it guarantees: the profile reader, given the lines on a fresh start,
// arrives at the same settings. Therefore a line is left out when its value
// lies outside the range the reader accepts (the statement would only be
// refused at the next start), the worksheet lines are written whenever they
// differ from what the column count alone gives, and the characters a
// profile line cannot carry as they are (line ends, the statement separator
// ";/", blanks at either end, lower-case letters where the reader folds the
// case) are written as bracketed codes, which the reader and the key reader
// expand to the same characters. Settings the reader has no statement for
// (the printer codes, DELAY, PROMPT) are never written.
//
// The file is written through the file table's temporary file: the
// previous profile stays as it was until the new one is complete.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shared/state.h"

namespace mox {

// The names of the colours 0 to 15 ("Black" ... "Bright White"), as the
// profile reader accepts them.
const std::string& colour_name(int colour);

// A colour attribute as its foreground's name, `on` and its background's
// name ("Yellow on Cyan" with " on ").
std::string colour_words(int attr, std::string_view on);

// The profile lines for the settings of `st`, without their line ends.
std::vector<std::string> profile_lines(const State& st);

// The file name Save writes for a typed name: ".PRO" appended when the name
// holds no ".", otherwise the name up to and including its first "."
// followed by "PRO".
std::string profile_file_for(std::string_view name);

// Writes the profile lines to `file_name` as `data_file`, each ended by CR
// LF, and closes it. A failure raises the system's error number (after
// which the caller discards the data file; the previous file is kept).
void write_profile(State& st, std::string_view file_name);

}  // namespace mox
