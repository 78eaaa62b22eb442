// The Load command of MOXTAB4: reads a worksheet file into the worksheet,
// whole (All), only the cells inside a range (Part), or added into the
// number cells already there (Consolidate); files named with the
// extensions of the exchange forms go to their loaders.
//
// The worksheet form is read one record at a time straight into the cell
// store; formulas are translated once, in the full storage form, so the
// worksheet program need not translate them again, and only formulas saved
// with the error value are evaluated again (`recompute_errors`). The file is
// outside input: a record at a position outside the worksheet, a number
// beyond every range or a broken record is skipped or read as far as it
// goes; the load never stores outside the worksheet and never changes the
// file.
#pragma once

#include <cstdint>
#include <string>

#include "shared/state.h"

namespace mox {

void load(State& st);

enum class SheetLoadMode { all, part, consolidate };

// How the cell loop ended.
enum class SheetLoadEnd {
  complete,     // the cells, widths and settings were read (or the file ended)
  interrupted,  // Esc or Ctrl-C: the cells read so far stay
  store_error,  // a store failed with an error (reported): Load starts again
};

// Reads the worksheet file open as the data file, its header line already
// read, from the cells on: the cell loop (Part: only cells inside columns
// c1..c2 and rows r1..r2), the widths and the settings, then the title and
// window fields for the loaded worksheet; the data file is left open.
// The title and window fields for a loaded worksheet, from `title_row1`,
// `title_col1`, `first_free_row` and `first_free_col`. Titles that do not
// fit the window as it is (from a damaged or foreign file) are dropped.
void place_window(State& st);

SheetLoadEnd load_cells(State& st, SheetLoadMode mode, int16_t c1, int16_t r1, int16_t c2,
                        int16_t r2);

}  // namespace mox
