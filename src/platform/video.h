// The PC text screen: video memory, cursor and border.
//
// `VideoMemory` is the grid of (character, attribute) cells that the system
// writes, with the cursor position, the cursor shape and the border colour.
// It offers the two write paths of the PC: straight into video memory (the
// cursor does not move, text runs on into the next line as the memory does)
// and through the display services (cursor set before each character, wrap
// at a given column, attribute 0 keeps the colour already on screen).
// Characters are code page 437 bytes. Lines and columns are 1-based;
// anything outside the grid is ignored, never written.
//
// A terminal backend (terminal.h) shows the grid; `version()` grows with
// every change, and `line_version(line)` is the version at the last change
// of that line's cells, so a backend can skip the work for what did not
// change. Writing what a cell already holds, or setting the cursor where it
// is, is no change.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace mox::pc {

struct VideoCell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  friend bool operator==(const VideoCell&, const VideoCell&) = default;
};

class VideoMemory {
 public:
  static constexpr int kMaxColumns = 132;
  static constexpr int kMaxLines = 32;

  VideoMemory();

  // Video mode: 40 or 80 columns (wider logical widths up to 132 are
  // allowed), and the number of lines. Setting the mode clears the screen to
  // blanks in attribute 7 and puts the cursor at 1,1.
  void set_mode(int columns, int lines = 25);
  int columns() const { return columns_; }
  int lines() const { return lines_; }

  void set_cursor(int line, int col);
  int cursor_line() const { return cursor_line_; }
  int cursor_col() const { return cursor_col_; }
  // Cursor shape in scan lines; a start with bit 5 set (32) hides it.
  void set_cursor_shape(int start, int end);
  int cursor_start() const { return cursor_start_; }
  int cursor_end() const { return cursor_end_; }
  bool cursor_visible() const { return (cursor_start_ & 0x20) == 0; }
  void set_border(int colour);
  int border() const { return border_; }

  // Display-services write of one character at the cursor; the cursor does
  // not move. attr 0 writes the character only; ch 0 rewrites the character
  // already there, so only the attribute changes.
  void write_char(uint8_t ch, uint8_t attr);
  // Display-services string write: for each character set the cursor, write
  // it (attribute rules as write_char) and advance; reaching `wrap_col`
  // continues at column 1 of the next line.
  void write_string_bios(std::string_view text, int line, int col, uint8_t attr, int wrap_col);
  // Direct write into video memory at (line, col): character and attribute
  // pairs, running on into the following lines; the cursor does not move.
  void write_string_direct(std::string_view text, int line, int col, uint8_t attr);

  // Scrolls lines top..bottom (columns left..right) up or down by one line;
  // the line opened is filled with blanks in `attr`.
  void scroll_up(int top, int bottom, int left, int right, uint8_t attr);
  void scroll_down(int top, int bottom, int left, int right, uint8_t attr);

  VideoCell at(int line, int col) const;
  // The `n` cells from (line, col) on, which must lie within the line
  // (null otherwise).
  const VideoCell* span(int line, int col, int n) const {
    if (!inside(line, col) || n < 0 || col - 1 + n > columns_) return nullptr;
    return &cells_[static_cast<size_t>(line - 1) * columns_ + (col - 1)];
  }
  void put(int line, int col, VideoCell c);
  // The characters of one line as bytes, columns 1..columns().
  std::string_view line_bytes(int line) const;

  uint64_t version() const { return version_; }
  // The version at the last change of the characters or attributes of
  // `line`: a line whose version is not above an earlier `version()` holds
  // what it held then.
  uint64_t line_version(int line) const {
    return line >= 1 && line <= lines_ ? line_version_[static_cast<size_t>(line)] : version_;
  }

 private:
  // Notes a change of the cells of `line`.
  void line_changed(int line) { line_version_[static_cast<size_t>(line)] = ++version_; }
  void all_lines_changed();
  bool inside(int line, int col) const {
    return line >= 1 && line <= lines_ && col >= 1 && col <= columns_;
  }
  int columns_ = 80;
  int lines_ = 25;
  std::vector<VideoCell> cells_;
  mutable std::vector<char> line_cache_;
  int cursor_line_ = 1;
  int cursor_col_ = 1;
  int cursor_start_ = 6;
  int cursor_end_ = 7;
  int border_ = 0;
  uint64_t version_ = 0;
  std::array<uint64_t, kMaxLines + 1> line_version_{};
};

}  // namespace mox::pc
