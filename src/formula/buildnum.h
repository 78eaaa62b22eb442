// The display text of a number or formula cell.
//
// `BUILDNUM` turns the current cell's value into the text the screen and the
// printer show, for a column `draw_width` characters wide, with the cell's
// own format settings and, where the cell has none, the global ones: fixed
// decimals (0 to 13), floating (14) and scientific (15) forms, thousands
// separators, dollar sign, percent sign, negatives between the profile's
// brackets (`bracket_open`, `bracket_close`), bar graphs, zero shown blank
// and the dropped leading zero of values below 1. A value that is the error
// marker shows the print directive its code holds ("[PAGE(3)]", setting
// `cell_noprint` or `cell_nolf` for those two), the text of the text cell
// its code refers to (the cell then becomes a text cell and `DETJUST` places
// it), or "ERROR".
//
// Results: the text in `out_text`; `bar_style` 0 (no bar) or 1 to 3;
// `show_justify` left for a bar without a set justification; `fits_int` 1
// when the value lies strictly between -32766 and 32766. A text that is
// still wider than the column is left for the cell display to mark.
//
// A window redraw formats every visible cell, so the text is built in a
// fixed buffer: apart from the value's plain text and the referenced-text
// case nothing is allocated once `out_text` has grown to its working size.
// A failure inside goes to the error report and leaves the text built so
// far.
#pragma once

namespace mox {

struct State;

void BUILDNUM(State& st);

}  // namespace mox
