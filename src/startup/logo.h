// The start-up logo: the product's name, version and date in a double-line
// box, notice lines, and a smaller box that tells how to start working.
//
// The logo is 25 lines. On a screen of 80 columns or more each line is 56
// characters wide and stands at column 10; on a narrower screen a
// 40-character version stands at column |screen_width - 40| / 2, or 1 when
// that is 0. Lines 4-9 are the main box (product name, an empty line,
// version, date), lines 11-14 the notice lines, lines 17-21 the smaller box;
// the other lines are blank. The boxes are drawn with the double-line
// characters of code page 437.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "shared/state.h"

namespace mox {

inline constexpr int logo_lines_count = 25;

// The 25 lines of the logo for a screen `screen_width` columns wide (the
// 56-character version from 80 columns up, the 40-character one below).
std::array<std::string, logo_lines_count> logo_lines(int screen_width);

// The logo for a screen of `screen_lines` lines: all 25 lines when they
// fit; on a shorter screen the blank lines go first (those below the
// logo, then those above it, then those between its parts), then the
// smaller box, and only a screen too short even for the rest cuts it.
std::vector<std::string> fitted_logo_lines(int screen_width, int screen_lines);

// The screen column where the logo's lines start.
int logo_column(int screen_width);

// Shows the logo: the whole screen cleared in the display colour, the
// cursor hidden, the logo's lines for the screen's height printed in the
// display colour from line 1, and the screen shown on the terminal. It does
// not wait.
void show_logo(State& st);

// How long `hold_logo` keeps the logo up when the start-up program asks for
// it: about as long as loading the worksheet program once took, so the logo
// is seen before the worksheet replaces it.
inline constexpr int logo_hold_ms = 1200;

// Keeps the logo on the screen for up to `ms` milliseconds of the platform
// clock. A key typed meanwhile ends the wait at once and stays where it is,
// for the worksheet program. Polls without counting as a wait for a key, in
// steps of a few milliseconds.
void hold_logo(State& st, int ms);

}  // namespace mox
