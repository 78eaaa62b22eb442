// The worksheet display: the column-letter border, worksheet lines with
// their row numbers, single cells, and the line moves used when the window
// scrolls.
//
// These routines draw what the window fields say (`top_row`, `window_rows`,
// `left_col`, `right_col`, the frozen titles); which cells are in the window
// is the worksheet loop's decision. The worksheet lines start on the line
// after `sheet_top_line`: the frozen title rows first, then `window_rows`
// scrolling rows. The row-number border takes screen columns 1 to 3, 1 to
// 4 while `top_row` is 950 or more, and 1 to 5 from 9950 on (the 5-digit
// rows of a large worksheet); cells follow it, title columns first.
//
// A cell is drawn at most `screen_width` - 6 characters wide; a column of
// width 0 is not drawn. Left-justified text spills over into the empty
// cells to its right while no title columns are frozen; numbers wider than
// their column show as a row of "<"; bars too long are cut with "<" or ">".
// Nothing is ever written past the last screen column.
//
// Every routine installs the common error trap: a failure is reported, the
// drawing abandoned, and `err_code` tells the worksheet loop to restart.
// The drawing routines fetch cells into the current-cell fields and may
// change them for showing (a keyword text expanded, a formula that shows
// another cell's text turned into text), and show-formulas mode decodes
// through `work_text`: a caller that needs a cell afterwards reads it again.
// Empty cells are never fetched; runs of empty cells are printed as one run
// of blanks, and the shown text of a cell is built without allocating.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/video.h"
#include "shared/state.h"

namespace mox {

// The width of the row-number border for a window whose first scrolling
// row is `top_row`: wide enough for the numbers it can show.
inline int row_border_width(int top_row) {
  return top_row >= 9950 ? 5 : top_row >= 950 ? 4 : 3;
}

// Draws the whole window: the column border when `border_drawn` is 0, the
// cursor row and the highlighted cursor cell first, then the title rows and
// the scrolling rows, polling the keyboard after each line. A movement key
// (`key_waiting` 1) stops the drawing; `redraw_pending` is then the progress
// mark from which the next call resumes (it starts again from the top when
// the window has moved meanwhile). When complete, it writes the cursor
// cell's name on the entry line and sets `redraw_pending` to 0.
void SCREEN(State& st);

// Draws the column letters on `sheet_top_line`, centred in their widths,
// and fixes `right_col` as the last scrolling column that fits (`left_col`
// itself is always drawn); sets `border_drawn` to 1.
void BORDER(State& st);

// Draws worksheet row `row` on its screen line with its row number: the
// cells and their spill-over, runs of empty cells as blanks and the rest of
// the line erased. A row not in the window draws nothing; a row beyond
// `max_rows` shows as an erased line. While `redraw_pending` is not 0 the
// line also takes part in the progress mark of the window drawing.
void DISPLINE(State& st, int16_t row);

// Draws cell (col, row) of the scrolling part of the window, highlighted
// when `lit` is 1, then repairs the spill-over of a text cell to its left
// that covered this cell (not after a sideways move off it, lit 0 with the
// cursor still on the row: the next highlighted cell repairs it). Does
// nothing outside `left_col` .. `right_col` and the scrolling rows.
void DISPCELL(State& st, int16_t col, int16_t row, int16_t lit);

// Draws cell (col, row) at its place, highlighted when `lit` is 1 (then
// `lit_col`/`lit_row` name it), title cells included. Leaves in
// `overflow_used` how many screen columns after the cell its text covered
// and in `draw_width` the width it was drawn. A cell not on the screen is
// not drawn.
void DISPCELL_INPLACE(State& st, int16_t col, int16_t row, int16_t lit);

// Move the band of screen lines `out_line` .. `scroll_bottom` up (DELLINE)
// or down (INSLINE) by one line. With `display_method` 1 the characters and
// colours are copied inside video memory and the freed line keeps its old
// content; with 2 the display services scroll the band and blank the freed
// line in `display_color`. A band of one line is left alone. The caller
// redraws the freed line with DISPLINE.
void DELLINE(State& st);
void INSLINE(State& st);

namespace display {

// The worksheet program's cell drawing for lower layers (recalculation
// redraws each cell it recalculates): draws the cell in place when it is on
// the screen, highlighted when it is the highlighted cursor cell.
//
// A pass redraws every recalculated cell in the window, most of them
// unchanged. A cell whose record, place, colours and format settings are
// those of its last drawing here, and whose place on the screen still shows
// what that drawing put there, would be drawn again exactly as it is, so
// the drawing is skipped. This is done only for a number (not the error)
// shown within its own column through the direct write (nothing else on
// the screen moves, not even the cursor); every other cell is drawn every
// time. One drawer
// belongs to one State.
class WorksheetCellDrawer : public CellDrawer {
 public:
  void draw_cell(State& st, int16_t col, int16_t row) override;
  // The window's columns and rows and the frozen titles.
  ShownCells shown(const State& st) const override;

  // The settings a drawing depends on besides the cell's record and place.
  using Settings = std::array<int16_t, 26>;

 private:
  // What one place of the screen (line, column) got from the last drawing
  // that started there.
  struct Drawn {
    int16_t col = 0, row = 0;
    int16_t width = 0;
    bool lit = false;
    uint32_t change = 0, epoch = 0;
    uint32_t settings = 0;
  };
  // The settings of the last drawing, and their number: a change of any
  // of them gives a new number.
  Settings settings_{};
  uint32_t settings_id_ = 1;
  std::vector<Drawn> drawn_;
  // What those drawings wrote, cell by cell of the screen.
  std::vector<pc::VideoCell> wrote_;
};

}  // namespace display

}  // namespace mox
