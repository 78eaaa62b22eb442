/*
 * Checks how a PC attribute byte turns into terminal colours and effects. One test pins the
 * renumbering of the 16 colours that curses_colour does; the other passes whole attributes through
 * cell_look at three colour depths and compares every field of the result, so an unwanted effect
 * fails a row as surely as a missing one.
 */
#include "platform/colours.h"

#include <gtest/gtest.h>

namespace mox::pc {
namespace {

// The renumbering swaps bits 0 and 2 and keeps bits 1 and 3: 3 becomes 6, and 9 becomes 12.
TEST(Colours, PcOrderToCursesNumbers) {
  // Black, Blue, Green, Cyan, Red, Magenta, Brown, White; then bright.
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int c = 0; c < 16; ++c) EXPECT_EQ(curses_colour(c), expected[c]) << "PC colour " << c;
}

TEST(Colours, LookTable) {
  // At 16 colours each half of the byte is renumbered alone: 0x4E splits into 14, giving
  // foreground 11, and 4, giving background 1. In monochrome 0x01 underlines, but 0x31 with the
  // same foreground is reversed instead.
  struct {
    int attr;
    ColourDepth depth;
    CellLook look;
  } const cases[] = {
      // 16 colours: bright foregrounds and, for bit 7, bright backgrounds.
      {0x07, ColourDepth::Sixteen, {7, 0}},
      {0x1F, ColourDepth::Sixteen, {15, 4}},
      {0x4E, ColourDepth::Sixteen, {11, 1}},
      {0x36, ColourDepth::Sixteen, {3, 6}},
      {0x9A, ColourDepth::Sixteen, {10, 12}},
      {0xF0, ColourDepth::Sixteen, {0, 15}},
      // 8 colours: intensity as bold, bit 7 as blink.
      {0x1F, ColourDepth::Eight, {7, 4, true}},
      {0x08, ColourDepth::Eight, {0, 0, true}},
      {0xC1, ColourDepth::Eight, {4, 1, false, true}},
      // Monochrome.
      {0x07, ColourDepth::Mono, {}},
      {0x0F, ColourDepth::Mono, {-1, -1, true}},
      {0x70, ColourDepth::Mono, {-1, -1, false, false, true}},
      {0x78, ColourDepth::Mono, {-1, -1, true, false, true}},
      {0x01, ColourDepth::Mono, {-1, -1, false, false, false, true}},
      {0x09, ColourDepth::Mono, {-1, -1, true, false, false, true}},
      {0x00, ColourDepth::Mono, {-1, -1, false, false, false, false, true}},
      {0x87, ColourDepth::Mono, {-1, -1, false, true}},
      {0x1E, ColourDepth::Mono, {-1, -1, true}},
      {0x31, ColourDepth::Mono, {-1, -1, false, false, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attr);
    CellLook l = cell_look(static_cast<uint8_t>(c.attr), c.depth);
    EXPECT_EQ(l.fg, c.look.fg);
    EXPECT_EQ(l.bg, c.look.bg);
    EXPECT_EQ(l.bold, c.look.bold);
    EXPECT_EQ(l.blink, c.look.blink);
    EXPECT_EQ(l.reverse, c.look.reverse);
    EXPECT_EQ(l.underline, c.look.underline);
    EXPECT_EQ(l.invisible, c.look.invisible);
  }
}

}  // namespace
}  // namespace mox::pc
