// Small text helpers every program uses on typed answers and file lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mox {

// The part of `s` without blanks at either end, as a view into `s`.
std::string_view trim_blanks_view(std::string_view s);

// The text without blanks at either end, as a string of its own.
std::string trim_blanks(std::string_view s);

// The text without blanks at its end (those at its start stay).
std::string without_trailing_blanks(std::string_view s);

// The text with the letters a to z made capitals; every other byte (the
// code page 437 letters among them) stays as it is.
std::string ascii_upper(std::string_view s);

// Columns `from` .. `to` (counted from 1) of `s`, as far as `s` reaches,
// without blanks at either end; empty when `from` lies beyond `s`.
std::string trimmed_columns(std::string_view s, size_t from, size_t to);

}  // namespace mox
