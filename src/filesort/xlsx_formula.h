// Formulas between the worksheet's own syntax and the syntax of workbook
// (.XLSX) files, both ways.
//
// Saving: the formula code the parser made for a cell is read back into an
// expression tree and written in the workbook syntax, operator for
// operator, so the other program computes what this system computes. A
// formula whose meaning the other syntax cannot say (print directives,
// RATE, MOD of a non-constant ROUND place count and the like) gives no
// text; the caller writes the cell's value instead.
//
// Loading: a workbook formula is read into the same tree, references moved
// by the offset of the block being loaded, and written in this system's
// syntax. Anything without an equal here (text, other sheets, names, whole
// columns, functions this system lacks, references beyond the worksheet)
// gives no text; the caller keeps the cached value.
//
// Both directions only build strings: they never touch cells. The result of
// a load translation is checked by the caller with ENCODE and PARSER.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mox {

struct State;

namespace xlsx {

// The workbook text of the formula whose code is `code` (the parser's
// output: constants, then the postfix string), without the leading "=".
// Empty when the formula has no equal there.
std::optional<std::string> formula_to_workbook(std::string_view code);

// Where a translated workbook formula lands: references move by (dcol,
// drow) and must end inside 1..max_col, 1..max_row.
struct Placement {
  int dcol = 0;
  int drow = 0;
  int max_col = 255;
  int max_row = 32767;
};

// This system's text of the workbook formula `text` (with or without its
// leading "="), cell names written out; references not marked absolute
// with "$" move by (rel_dcol, rel_drow) first (the offset of a cell that
// shares the formula of another). Empty when it has no equal here.
std::optional<std::string> formula_from_workbook(std::string_view text, const Placement& at,
                                                 int rel_dcol = 0, int rel_drow = 0);

// The number as a workbook formula or number text: plain digits with an
// optional point and exponent, "0.5" rather than ".5", "E" for the
// exponent.
std::string number_text(std::string_view plain);

}  // namespace xlsx
}  // namespace mox
