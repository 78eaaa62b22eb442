/*
 * Checks the text screen kept in VideoMemory, a grid of character and attribute cells whose lines
 * and columns count from 1. Direct writes leave the cursor alone and run on at the screen's width,
 * while display service writes move the cursor and wrap at a column the caller gives. Version
 * counters, one for the screen and one for each line, record changes so that a reader can tell
 * what to redraw.
 */
#include "platform/video.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace mox::pc {
namespace {

std::string chars(const VideoMemory& v, int line, int col, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(v.at(line, col + i).ch));
  return s;
}

TEST(VideoMemory, DirectWriteRunsOnAndLeavesTheCursor) {
  VideoMemory v;
  v.set_cursor(3, 3);
  v.write_string_direct("ABCD", 1, 79, 0x1E);
  EXPECT_EQ(chars(v, 1, 79, 2), "AB");
  EXPECT_EQ(chars(v, 2, 1, 2), "CD");
  EXPECT_EQ(v.at(2, 2).attr, 0x1E);
  EXPECT_EQ(v.cursor_line(), 3);
  EXPECT_EQ(v.cursor_col(), 3);
}

TEST(VideoMemory, DirectWriteInFortyColumns) {
  VideoMemory v;
  v.set_mode(40);
  v.write_string_direct("XY", 1, 40, 0x70);
  EXPECT_EQ(v.at(1, 40).ch, 'X');
  EXPECT_EQ(v.at(2, 1).ch, 'Y');
}

TEST(VideoMemory, WritesOutsideTheGridAreDropped) {
  VideoMemory v;
  v.write_string_direct("ABCDE", 25, 78, 0x07);
  EXPECT_EQ(chars(v, 25, 78, 3), "ABC");
  // The copy is a snapshot to compare every line with, so a stray Q anywhere on the screen is
  // caught, not just one near its target.
  const VideoMemory before = v;
  v.write_string_direct("Q", 0, 5, 0x07);
  v.write_string_direct("Q", 5, 0, 0x07);
  v.write_string_direct("Q", 26, 1, 0x07);
  v.write_string_bios("Q", 30, 1, 0x07, 80);
  // The cursor may be placed outside the grid; write_char then changes no cell.
  v.set_cursor(0, 0);
  v.write_char('Q', 0x07);
  v.set_cursor(26, 81);
  v.write_char('Q', 0x07);
  for (int l = 1; l <= 25; ++l) EXPECT_EQ(v.line_bytes(l), before.line_bytes(l)) << l;
}

TEST(VideoMemory, BiosWriteMovesTheCursorAndWraps) {
  struct {
    int wrap;
    int col;
    int next_line_chars;
  } const cases[] = {{40, 39, 1}, {80, 79, 1}, {80, 39, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wrap);
    VideoMemory v;
    v.write_string_bios("ABC", 4, c.col, 0x2F, c.wrap);
    EXPECT_EQ(v.at(4, c.col).ch, 'A');
    EXPECT_EQ(v.at(4, c.col + 1).ch, 'B');
    if (c.next_line_chars) {
      EXPECT_EQ(v.at(5, 1).ch, 'C');
      EXPECT_EQ(v.at(5, 1).attr, 0x2F);
      EXPECT_EQ(v.cursor_line(), 5);
      EXPECT_EQ(v.cursor_col(), 1);
    } else {
      EXPECT_EQ(v.at(4, c.col + 2).ch, 'C');
      EXPECT_EQ(v.cursor_col(), c.col + 2);
    }
  }
}

TEST(VideoMemory, AttributeZeroKeepsTheColourOnScreen) {
  VideoMemory v;
  v.write_string_direct("....", 7, 1, 0x4E);
  // Attribute 0 means "keep what is there" for this write, so it cannot be used to set black on
  // black.
  v.write_string_bios("ab", 7, 1, 0, 80);
  EXPECT_EQ(chars(v, 7, 1, 4), "ab..");
  EXPECT_EQ(v.at(7, 1).attr, 0x4E);
  EXPECT_EQ(v.at(7, 2).attr, 0x4E);
}

TEST(VideoMemory, CharacterZeroRecolours) {
  VideoMemory v;
  v.write_string_direct("k", 9, 9, 0x07);
  v.set_cursor(9, 9);
  // The mirror case of attribute 0: the character stays and only its attribute changes.
  v.write_char(0, 0x71);
  EXPECT_EQ(v.at(9, 9).ch, 'k');
  EXPECT_EQ(v.at(9, 9).attr, 0x71);
}

TEST(VideoMemory, ScrollsAWindow) {
  VideoMemory v;
  for (int l = 1; l <= 5; ++l)
    v.write_string_direct(std::string(10, static_cast<char>('0' + l)), l, 1, 0x07);
  v.scroll_up(2, 4, 3, 6, 0x1F);
  EXPECT_EQ(chars(v, 1, 1, 10), "1111111111");
  EXPECT_EQ(chars(v, 2, 1, 10), "2233332222");
  EXPECT_EQ(chars(v, 3, 1, 10), "3344443333");
  EXPECT_EQ(chars(v, 4, 1, 10), "44    4444");
  EXPECT_EQ(v.at(4, 3).attr, 0x1F);
  EXPECT_EQ(chars(v, 5, 1, 10), "5555555555");
  v.scroll_down(2, 4, 3, 6, 0x07);
  EXPECT_EQ(chars(v, 2, 1, 10), "22    2222");
  EXPECT_EQ(chars(v, 3, 1, 10), "3333333333");
  EXPECT_EQ(chars(v, 4, 1, 10), "4444444444");
}

// Only bit 5 of the start value hides the cursor: 0x26 is 6 with that bit added, and 6 alone is
// visible.
TEST(VideoMemory, CursorShapeHidesWithBitFive) {
  const struct {
    int start;
    bool visible;
  } cases[] = {{6, true}, {2, true}, {0, true}, {32, false}, {0x26, false}};
  for (const auto& c : cases) {
    VideoMemory v;
    v.set_cursor_shape(c.start, 7);
    EXPECT_EQ(v.cursor_visible(), c.visible) << c.start;
  }
}

// The terminal skips a showing when the version did not change, so every
// change must move it on.
TEST(VideoMemory, EveryChangeMovesTheVersion) {
  // Each change runs on a fresh screen and must differ from its initial state, since setting the
  // cursor, shape or border to its present value does not move the version.
  const std::function<void(VideoMemory&)> changes[] = {
      [](VideoMemory& v) {
        v.put(1, 1, VideoCell{'x', 0x07});
      },
      [](VideoMemory& v) { v.write_string_direct("x", 2, 2, 0x07); },
      [](VideoMemory& v) { v.write_string_bios("x", 2, 2, 0x07, 80); },
      [](VideoMemory& v) { v.write_char('x', 0); },
      [](VideoMemory& v) { v.set_cursor(4, 4); },
      [](VideoMemory& v) { v.set_cursor_shape(2, 7); },
      [](VideoMemory& v) { v.set_border(1); },
      [](VideoMemory& v) { v.scroll_up(1, 25, 1, 80, 0x07); },
      [](VideoMemory& v) { v.scroll_down(1, 25, 1, 80, 0x07); },
      [](VideoMemory& v) { v.set_mode(40); },
  };
  for (size_t i = 0; i < std::size(changes); ++i) {
    VideoMemory v;
    const uint64_t before = v.version();
    changes[i](v);
    EXPECT_NE(v.version(), before) << "change " << i;
  }
}

// The terminal redraws only the lines whose version moved past its last
// drawing, and nothing when the version stands: writing what the screen
// already holds changes no line (the display services still move the
// cursor on the way), and a change moves only its own lines.
TEST(VideoMemory, OnlyRealChangesMoveTheVersions) {
  // Setting a mode moves every line's version, even when the width stays at 80.
  std::vector<int> every_line;
  for (int line = 1; line <= 25; ++line) every_line.push_back(line);
  struct Case {
    const char* what;
    std::function<void(VideoMemory&)> change;
    bool moves;              // the version moves
    std::vector<int> lines;  // the lines whose version moves
  };
  const Case cases[] = {
      {"the same text again, direct",
       [](VideoMemory& v) { v.write_string_direct("AB", 3, 5, 0x1E); },
       false,
       {}},
      {"the same text again, display services",
       [](VideoMemory& v) { v.write_string_bios("AB", 3, 5, 0x1E, 80); },
       true,
       {}},
      {"the cursor where it is", [](VideoMemory& v) { v.set_cursor(3, 6); }, false, {}},
      {"the cursor shape and border as they are",
       [](VideoMemory& v) {
         v.set_cursor_shape(v.cursor_start(), v.cursor_end());
         v.set_border(v.border());
       },
       false,
       {}},
      {"one character changed",
       [](VideoMemory& v) { v.write_string_direct("AC", 3, 5, 0x1E); },
       true,
       {3}},
      {"an attribute changed",
       [](VideoMemory& v) {
         v.put(3, 6, VideoCell{'B', 0x07});
       },
       true,
       {3}},
      {"a write running on into the next line",
       [](VideoMemory& v) { v.write_string_direct("XYZ", 4, 79, 0x07); },
       true,
       {4, 5}},
      {"a new mode", [](VideoMemory& v) { v.set_mode(80); }, true, every_line},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VideoMemory v;
    v.write_string_bios("AB", 3, 5, 0x1E, 80);
    const uint64_t before = v.version();
    c.change(v);
    EXPECT_EQ(v.version() != before, c.moves);
    for (int line = 1; line <= 25; ++line) {
      const bool expected = std::find(c.lines.begin(), c.lines.end(), line) != c.lines.end();
      // Line versions are on the same scale as the screen's version, so a line changed after the
      // snapshot is above it and an untouched line is not. Checking all 25 lines also catches a
      // change that marks too many.
      EXPECT_EQ(v.line_version(line) > before, expected) << "line " << line;
    }
  }
}

}  // namespace
}  // namespace mox::pc
