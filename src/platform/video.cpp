#include "platform/video.h"

#include <algorithm>

namespace mox::pc {

VideoMemory::VideoMemory() { set_mode(80, 25); }

void VideoMemory::set_mode(int columns, int lines) {
  columns_ = std::clamp(columns, 1, kMaxColumns);
  lines_ = std::clamp(lines, 1, kMaxLines);
  cells_.assign(static_cast<size_t>(columns_) * lines_, VideoCell{});
  cursor_line_ = 1;
  cursor_col_ = 1;
  ++version_;
}

void VideoMemory::set_cursor(int line, int col) {
  cursor_line_ = line;
  cursor_col_ = col;
  ++version_;
}

void VideoMemory::set_cursor_shape(int start, int end) {
  cursor_start_ = start;
  cursor_end_ = end;
  ++version_;
}

void VideoMemory::set_border(int colour) {
  border_ = colour;
  ++version_;
}

VideoCell VideoMemory::at(int line, int col) const {
  if (!inside(line, col)) return VideoCell{' ', 0};
  return cells_[static_cast<size_t>(line - 1) * columns_ + (col - 1)];
}

void VideoMemory::put(int line, int col, VideoCell c) {
  if (!inside(line, col)) return;
  cells_[static_cast<size_t>(line - 1) * columns_ + (col - 1)] = c;
  ++version_;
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
    cells_[pos++] = VideoCell{static_cast<uint8_t>(ch), attr};
  }
  ++version_;
}

void VideoMemory::scroll_up(int top, int bottom, int left, int right, uint8_t attr) {
  top = std::max(top, 1);
  bottom = std::min(bottom, lines_);
  left = std::max(left, 1);
  right = std::min(right, columns_);
  for (int l = top; l <= bottom; ++l)
    for (int c = left; c <= right; ++c)
      put(l, c, l < bottom ? at(l + 1, c) : VideoCell{' ', attr});
}

void VideoMemory::scroll_down(int top, int bottom, int left, int right, uint8_t attr) {
  top = std::max(top, 1);
  bottom = std::min(bottom, lines_);
  left = std::max(left, 1);
  right = std::min(right, columns_);
  for (int l = bottom; l >= top; --l)
    for (int c = left; c <= right; ++c)
      put(l, c, l > top ? at(l - 1, c) : VideoCell{' ', attr});
}

std::string_view VideoMemory::line_bytes(int line) const {
  line_cache_.assign(static_cast<size_t>(columns_), ' ');
  for (int c = 1; c <= columns_; ++c) line_cache_[c - 1] = static_cast<char>(at(line, c).ch);
  return std::string_view(line_cache_.data(), line_cache_.size());
}

}  // namespace mox::pc
