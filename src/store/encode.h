// Encoded entries: cell names and print directives in their 4-byte form.
//
// Before a number or formula is stored, `ENCODE` replaces every cell name
// in `work_text` (A1, AB12) by a reference item: byte 255, the column byte,
// the row as a 16-bit signed number, low byte first. The print directives
// NOPRINT, NOLF, PAGE, PAGE(n), LPI(6|8) and CPI(10|12|17) become special
// items with column byte 0 and a negative code. `DECODE` turns both back
// into their written form. Neither ever fails on any input: names beyond the
// worksheet limits are still encoded and reported through `value_error`,
// and malformed items decode to something harmless.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mox {

struct State;

// The kinds of the print directives in a special item (the low byte of the
// negated code; the argument is the high byte).
namespace directive {
inline constexpr int16_t noprint = 1;
inline constexpr int16_t nolf = 2;
inline constexpr int16_t page = 4;
inline constexpr int16_t lpi = 5;
inline constexpr int16_t cpi = 6;
}  // namespace directive

// The reference mark that opens every 4-byte item.
inline constexpr uint8_t ref_mark_byte = 255;

// Appends the 4-byte item (255, col, row low, row high) to `out`.
void append_ref(std::string& out, int col, int16_t row);
// The 4-byte item of a cell reference or special item.
std::string ref_item(int col, int16_t row);
// The column byte and row of the item starting at `item` (at least 4 bytes).
inline int item_col(std::string_view item) {
  return static_cast<uint8_t>(item[1]);
}
inline int16_t item_row(std::string_view item) {
  return static_cast<int16_t>(static_cast<uint8_t>(item[2]) | (static_cast<uint8_t>(item[3]) << 8));
}

// Encodes `work_text` in place. Sets `value_error` = 1 when a reference
// lies beyond `max_cols`, `max_rows` or column 255 (else 0), and
// `is_constant` = 1 when the text held no cell name and no run of two
// letters (else 0).
void ENCODE(State& st);
// The file program's variant: cuts `work_text` to its first 100 characters,
// then encodes it as ENCODE does.
void encode_file_entry(State& st);

// Turns every item of `work_text` back into its cell name or directive word.
void DECODE(State& st);

// The written form of one item: the cell name, or the directive word with
// its argument ("PAGE(12)"). Unknown directive kinds give "".
std::string item_text(int col, int16_t row);

}  // namespace mox
