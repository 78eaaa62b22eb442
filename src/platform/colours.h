// How a PC attribute byte looks on a terminal.
//
// The attribute is the text-mode byte: foreground in bits 0-3 (bit 3 the
// intensity), background in bits 4-6, bit 7 blink. `cell_look` gives the
// terminal's rendering of it for the three kinds of terminal: 16 colours
// (the PC's bright colours are the terminal's bright ones, blink becomes a
// bright background), 8 colours (intensity as bold, blink as blink), and
// none (as the monochrome adapter showed its attributes: black on black
// invisible, blue on black underlined, a background brighter than the
// foreground reversed, intensity bold). Colours are numbered as curses
// numbers them (0 black, 1 red, 2 green, 3 yellow, 4 blue, 5 magenta,
// 6 cyan, 7 white; +8 bright).
#pragma once

#include <cstdint>

namespace mox::pc {

enum class ColourDepth { Mono, Eight, Sixteen };

struct CellLook {
  int fg = -1;  // -1 without colour
  int bg = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool underline = false;
  bool invisible = false;
  friend bool operator==(const CellLook&, const CellLook&) = default;
};

// The curses colour number of PC colour 0-15 (Black, Blue, Green, Cyan,
// Red, Magenta, Brown, White, then the bright eight).
int curses_colour(int pc_colour);

CellLook cell_look(uint8_t attr, ColourDepth depth);

}  // namespace mox::pc
