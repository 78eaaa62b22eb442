// The start-up program's display choice and its keys.
//
// The terminal stands for the PC's display adapter: a terminal without
// colours (the real terminal also counts NO_COLOR as none) is the
// monochrome adapter in its 80-column mode 7, or, narrower than 80 columns,
// a colour adapter in the 40-column mode without colour; a colour terminal
// narrower than 80 columns is a colour adapter in a 40-column mode, any
// other one a colour adapter in an 80-column mode. From that, the profile's settings and
// the cursor shape the video memory holds, `set_display_mode` chooses the
// screen width, the cursor lines, the adapter fields and the video mode, and
// sets the mode. The keys: a key typed during start-up is taken first, the
// profile's KEYIN text after it.
#pragma once

#include "shared/state.h"

namespace mox {

// PC video modes as the display services number them.
namespace video_mode {
inline constexpr int mono40 = 0;      // 40 x 25 text without colour
inline constexpr int colour40 = 1;    // 40 x 25 text in colour
inline constexpr int mono80 = 2;      // 80 x 25 text without colour
inline constexpr int colour80 = 3;    // 80 x 25 text in colour
inline constexpr int monochrome = 7;  // the monochrome adapter's 80 x 25 text
}  // namespace video_mode

// The mode the display is found in at start-up (see above).
int current_video_mode(const State& st);

// The display step: `screen_width` (40 or 80 from the mode, then any SCREEN
// WIDTH setting), `cursor_start`, `cursor_end`, `cursor_quirk`,
// `color_adapter`, `video_base`, `black_and_white` on the monochrome
// adapter (and on a terminal without colours); then the screen is fitted
// to the terminal (`fit_screen_to_terminal`) and the video mode set: 40
// columns for a 40-column width, otherwise the width but at least 80, and
// `screen_lines` lines. Returns the mode set (0 or 1 on 40 columns, 2 or 3 on wider
// screens, the even one with `black_and_white`).
int set_display_mode(State& st);

// The width every column starts with: the COLUMN WIDTH setting, or when it
// is 0, 9 on a 40-column screen and 11 on a wider one.
int16_t startup_column_width(const State& st);

// A key typed during start-up: when one is waiting it is read and appended
// to `key_queue` (an extended key as code 0 and its scan code) and the
// result is true, so the logo is skipped.
bool take_startup_key(State& st);

// The profile's KEYIN text with its bracketed codes expanded, appended to
// `key_queue` after any key typed during start-up.
void queue_keyin_text(State& st);

}  // namespace mox
