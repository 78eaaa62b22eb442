/*
 * Stores the grid row by row in one vector and stamps changes with a counter that only grows. Cell
 * writes compare before they store, and a real change stamps both the counter and its line.
 * Cursor, shape and border changes raise the counter alone, so no line counts as changed.
 */
#include "platform/video.h"

#include <algorithm>

namespace mox::pc {

VideoMemory::VideoMemory() {
  set_mode(80, 25);
}

void VideoMemory::set_mode(int columns, int lines) {
  // The clamp keeps each line number a valid index into line_version_, which has kMaxLines + 1
  // slots.
  columns_ = std::clamp(columns, 1, kMaxColumns);
  lines_ = std::clamp(lines, 1, kMaxLines);
  cells_.assign(static_cast<size_t>(columns_) * lines_, VideoCell{});
  cursor_line_ = 1;
  cursor_col_ = 1;
  all_lines_changed();
}

void VideoMemory::all_lines_changed() {
  ++version_;
  line_version_.fill(version_);
}

void VideoMemory::set_cursor(int line, int col) {
  if (line == cursor_line_ && col == cursor_col_) return;
  cursor_line_ = line;
  cursor_col_ = col;
  ++version_;
}

void VideoMemory::set_cursor_shape(int start, int end) {
  if (start == cursor_start_ && end == cursor_end_) return;
  cursor_start_ = start;
  cursor_end_ = end;
  ++version_;
}

void VideoMemory::set_border(int colour) {
  if (colour == border_) return;
  border_ = colour;
  ++version_;
}

VideoCell VideoMemory::at(int line, int col) const {
  if (!inside(line, col)) return VideoCell{' ', 0};
  return cells_[static_cast<size_t>(line - 1) * columns_ + (col - 1)];
}

void VideoMemory::put(int line, int col, VideoCell c) {
  if (!inside(line, col)) return;
  VideoCell& cell = cells_[static_cast<size_t>(line - 1) * columns_ + (col - 1)];
  if (cell == c) return;
  cell = c;
  line_changed(line);
}

void VideoMemory::write_char(uint8_t ch, uint8_t attr) {
  if (!inside(cursor_line_, cursor_col_)) return;
  VideoCell c = at(cursor_line_, cursor_col_);
  if (ch != 0) c.ch = ch;
  if (attr != 0) c.attr = attr;
  put(cursor_line_, cursor_col_, c);
}

void VideoMemory::write_string_bios(std::string_view text, int line, int col, uint8_t attr,
                                    int wrap_col) {
  for (char ch : text) {
    set_cursor(line, col);
    write_char(static_cast<uint8_t>(ch), attr);
    ++col;
    // The test follows the advance, so column wrap_col itself is still written: with 80, column 81
    // becomes column 1 of the next line.
    if (col >= wrap_col + 1) {
      col = 1;
      ++line;
    }
  }
}

void VideoMemory::write_string_direct(std::string_view text, int line, int col, uint8_t attr) {
  if (line < 1 || col < 1) return;
  size_t pos = static_cast<size_t>(line - 1) * columns_ + (col - 1);
  for (char ch : text) {
    if (pos >= cells_.size()) break;
    const VideoCell c{static_cast<uint8_t>(ch), attr};
    if (!(cells_[pos] == c)) {
      cells_[pos] = c;
      line_changed(static_cast<int>(pos / static_cast<size_t>(columns_)) + 1);
    }
    ++pos;
  }
}

void VideoMemory::scroll_up(int top, int bottom, int left, int right, uint8_t attr) {
  top = std::max(top, 1);
  bottom = std::min(bottom, lines_);
  left = std::max(left, 1);
  right = std::min(right, columns_);
  // Going downwards reads each line before it is overwritten; the reverse order would spread the
  // blank line over the whole region.
  for (int l = top; l <= bottom; ++l)
    for (int c = left; c <= right; ++c) put(l, c, l < bottom ? at(l + 1, c) : VideoCell{' ', attr});
  // A scroll counts as a change even where it moved blanks onto blanks.
  ++version_;
}

void VideoMemory::scroll_down(int top, int bottom, int left, int right, uint8_t attr) {
  top = std::max(top, 1);
  bottom = std::min(bottom, lines_);
  left = std::max(left, 1);
  right = std::min(right, columns_);
  for (int l = bottom; l >= top; --l)
    for (int c = left; c <= right; ++c) put(l, c, l > top ? at(l - 1, c) : VideoCell{' ', attr});
  // A scroll counts as a change even where it moved blanks onto blanks.
  ++version_;
}

// The view points into line_cache_, which the next call refills; a line outside the grid reads as
// spaces.
std::string_view VideoMemory::line_bytes(int line) const {
  line_cache_.assign(static_cast<size_t>(columns_), ' ');
  for (int c = 1; c <= columns_; ++c) line_cache_[c - 1] = static_cast<char>(at(line, c).ch);
  return std::string_view(line_cache_.data(), line_cache_.size());
}

}  // namespace mox::pc
