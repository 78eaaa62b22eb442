// The printout of the Print command: the worksheet laid out in strips and
// pages, or the cell listing, sent through `PRINTER`.
//
// `print_output` sends the pitch code and `pr_init` once, then prints every
// copy of the range as the screen would show it: `print_width` characters
// of each line per strip, pages of `page_lines` lines with the top margin,
// the column-letter line and the heading rows at every page top and the
// footing rows at every page end, row numbers, double spacing, pauses
// between sheets, and the directives held in the worksheet (dot commands in
// text cells, bracket directives in formula cells). With the listing it
// prints one line per cell with its format settings instead, once.
//
// Guarantees:
// - It ends: every loop runs over the rows and columns of the range, the
//   heading and footing rows never start a page of their own, and strips end
//   once no line has anything beyond the current one.
// - A page top on a sheet that has nothing on it yet sends no form feed and
//   no pause, so a printout never begins with an empty sheet; every strip
//   after the first starts on a new sheet.
// - Ctrl-C or Esc while rows are printed, Ctrl-C at a pause, and a cancel
//   at a printer that is not ready end the printout at once; it then returns
//   false. Disk failures are raised as they happen.
#pragma once

#include <cstdint>
#include <string>

#include "shared/state.h"

namespace mox {

struct PrintJob {
  int16_t first_col = 1;
  int16_t first_row = 1;
  int16_t last_col = 1;
  int16_t last_row = 1;
  bool double_space = false;  // D
  bool pause = false;         // P
  bool listing = false;       // C
  bool borders = false;       // B
  bool heading = false;       // H
  bool footing = false;       // F
  // The pitch code chosen under S, bracketed codes not yet expanded.
  std::string pitch_code;
};

// The number of body lines of a page: `page_lines`, less the footing rows
// and one line when the footing is printed (a first footing row of at
// least 1 and a last row not above it). 0 or less means pages never fill.
int body_lines(const State& st, bool footing);

// Prints the job to `print_dest`; false when the user stopped it in the
// middle of a page (stopped at the pause between sheets, the pages printed
// are whole and the printout counts as done).
bool print_output(State& st, const PrintJob& job);

}  // namespace mox
