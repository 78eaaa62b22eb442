/*
 * Splits the attribute into its fields, then settles for each depth which fields become colours
 * and which become text effects.
 */
#include "platform/colours.h"

namespace mox::pc {

int curses_colour(int pc_colour) {
  // PC numbers hold blue in bit 0 and red in bit 2, curses the reverse: 1 gives 4, and 12 gives 1
  // + 8 = 9.
  static constexpr int kColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kColour[pc_colour & 7] + (pc_colour & 8);
}

CellLook cell_look(uint8_t attr, ColourDepth depth) {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  const bool blink = (attr & 0x80) != 0;
  CellLook l;
  switch (depth) {
    case ColourDepth::Sixteen:
      l.fg = curses_colour(fg);
      l.bg = curses_colour(bg + (blink ? 8 : 0));
      break;
    case ColourDepth::Eight:
      l.fg = curses_colour(fg & 7);
      l.bg = curses_colour(bg);
      l.bold = (fg & 8) != 0;
      l.blink = blink;
      break;
    case ColourDepth::Mono: {
      // Brightness order of the eight colours, for choosing reverse video.
      static constexpr int kLuma[8] = {0, 1, 4, 5, 2, 3, 6, 7};
      // The order matters: 0x70 fails the first two tests, then rank 7 above 0 reverses it.
      if (bg == 0 && (fg & 7) == 0)
        l.invisible = true;
      else if (bg == 0 && (fg & 7) == 1)
        l.underline = true;
      else if (kLuma[bg] > kLuma[fg & 7])
        l.reverse = true;
      l.bold = (fg & 8) != 0;
      l.blink = blink;
      break;
    }
  }
  return l;
}

}  // namespace mox::pc
