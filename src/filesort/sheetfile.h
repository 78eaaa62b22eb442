// The worksheet file: the system's own text form of a worksheet.
//
// A file is the header line, a five-line record for every cell that holds a
// formula, number or text (column, row, attribute letters, value or text,
// entry text or external reference), "END", one width line per column,
// "END" and 31 settings lines. Numbers are written as number lines: the
// number's standard text, which starts with a blank or "-", and one blank
// after it. Lines end with CR LF (the file table writes them).
//
// This module holds the pieces of the form that do not depend on the
// dialogue: writing a cell record and the settings, and reading lines back
// into the current-cell fields and the settings. Reading trusts nothing: a
// number out of range, a letter the form does not know or an overlong line
// is ignored or cut, never stored where it does not belong.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shared/decimal.h"
#include "shared/state.h"

namespace mox::sheetfile {

inline constexpr std::string_view header = "MOX-TAB 3.0";
inline constexpr std::string_view end_mark = "END";
inline constexpr int settings_lines = 31;
// The longest text kept from a text line, an external reference and the
// print options; a cell record cannot hold more anyway.
inline constexpr size_t max_text = 200;
inline constexpr size_t max_xref = 80;
inline constexpr size_t max_options = 80;
// The widest column the worksheet draws.
inline constexpr int16_t max_width = 75;

// True for a first line a worksheet file may have: it begins with
// "MOX-TAB" and is not "MOX-TAB.MSG".
bool is_header(std::string_view line);

// True for the line "END" (blanks around it ignored).
bool is_end(std::string_view line);

// A number line: " 5 ", "-2.5 ".
std::string number_line(const Decimal& v);
std::string number_line(int v);

// The decimal value of a line, blanks ignored, read like a typed number
// (a line without digits is 0). False when the number is beyond the range
// of numbers.
bool read_number(std::string_view line, Decimal& v);
// The value of a line as a whole number within lo .. hi; false when it is
// not a number or outside the range (fractions round to the nearest).
bool read_int(std::string_view line, int32_t lo, int32_t hi, int32_t& v);

// The attribute letters of the current cell (type and format fields),
// trailing blanks removed.
std::string attribute_letters(const State& st);

// Sets `cell_type` and the format fields of the current cell from
// attribute letters, and packs the format words; a letter the form does
// not know leaves its field unset. True when position 9 marks the cell as
// external.
bool apply_attribute_letters(State& st, std::string_view letters);

// Appends the five lines of the current cell (read with RETRIEVE) at
// (col, row), each with CR LF. Uses `work_text` to decode the entry.
void append_cell_record(State& st, int16_t col, int16_t row, std::string& out);

// Appends the 31 settings lines, each with CR LF.
void append_settings(const State& st, std::string& out);

// Applies settings line `n` (1 .. 31); a value the setting cannot take
// leaves it as it was.
void read_setting(State& st, int n, std::string_view line);

// Applies width line `n` (column n); ignored beyond `max_cols` or when the
// width is not 0 .. max_width.
void read_width(State& st, int n, std::string_view line);

}  // namespace mox::sheetfile
