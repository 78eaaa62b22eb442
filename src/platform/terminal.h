// The real screen and keyboard: the terminal through ncurses.
//
// `CursesTerminal` shows the video memory on the terminal and reads the
// keyboard from it. It takes the terminal over only at the first showing
// or key read, so ordinary output printed before that stays on the screen;
// from then on the terminal is in raw mode (Ctrl-C, Ctrl-Z, Ctrl-S, Ctrl-Q,
// Ctrl-V, Ctrl-Y are keys, not signals or flow control). It gives the
// terminal back on every way out: the destructor, exit(), a signal whose
// default action ends the process (platform/signals.h: a hang-up or
// SIGTERM is acted on at the next key wait or poll, a fatal signal at
// once) and std::terminate.
//
// The screen: code page 437 bytes are shown as their Unicode glyphs (line
// drawing characters of the terminal when the locale is not UTF-8), the PC
// attribute byte as the terminal's colours (the 16 PC colours, bright
// foregrounds as bold on 8-colour terminals, bit 7 as a bright background
// or blink), or as normal, reverse, bold and underline on a terminal
// without colour or when NO_COLOR is set. The cursor is hidden when the
// shape's start has bit 5 set, a tall block when the shape covers more
// than half the character cell (insert mode), else the normal cursor.
// Only what changed is sent (a line where much changed is sent whole,
// which costs curses far less work than hopping over what stands there
// already), and only the lines the video memory reports changed since the
// last present are looked at; a present with an unchanged video memory
// does nothing. A terminal smaller than the video memory shows what fits and a
// note to enlarge it; one larger shows the border colour around it; a
// resize redraws at once, even while the program waits for a key, and so
// does a continue after the process was stopped (its modes are set again).
//
// The keyboard: bytes are read from standard input and decoded by
// `KeyDecoder`. A lone Esc is given after 50 ms with nothing following
// (ESCDELAY in the environment, in milliseconds, changes the wait). Waiting
// blocks in poll(); an idle program uses no CPU. When the terminal goes
// away (end of input, hang-up) the terminal is restored and the process
// ends as on SIGHUP.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/keydecode.h"
#include "platform/platform.h"

struct screen;

namespace mox::pc {

class CursesTerminal final : public Terminal, public KeySource {
 public:
  CursesTerminal();
  ~CursesTerminal() override;
  CursesTerminal(const CursesTerminal&) = delete;
  CursesTerminal& operator=(const CursesTerminal&) = delete;

  void present(const VideoMemory& video) override;
  void bell() override;
  bool has_colour() const override;
  int columns() const override;
  int lines() const override;
  void suspend() override;
  void resume() override;

  bool key_waiting() override;
  bool wait_key(int timeout_ms) override;
  BiosKey read_key() override;

  // Gives the terminal back for good; later presents and key reads do not
  // take it again.
  void restore();

  // Why the terminal named by TERM cannot show the screen (it has no
  // cursor addressing, or terminfo does not know it), as one line for the
  // user; empty when it can.
  static std::string unusable_reason();

 private:
  enum class Colours { Mono, Eight, Sixteen };
  struct Look {
    unsigned attrs = 0;
    short pair = 0;
    bool known = false;
  };

  bool take_over();
  void setup_colours();
  Look look(uint8_t attr);
  short pair_for(int fg, int bg);
  void draw(const VideoMemory& video);
  void put_cell(int y, int x, uint8_t ch, uint8_t attr);
  void set_cursor_mode(int mode);
  // Acts on a resize or a continue after a stop noted by the signal
  // handlers; true when the screen must be drawn again.
  bool catch_up();
  // Reads what the terminal has sent, waiting up to `timeout_ms` (negative:
  // until something happens); hands a held Esc on when its wait is over.
  void pump(int timeout_ms);
  [[noreturn]] void terminal_gone();

  screen* screen_ = nullptr;
  bool finished_ = false;
  bool suspended_ = false;
  bool utf8_ = true;
  Colours colours_ = Colours::Mono;
  std::array<Look, 256> looks_{};
  std::array<short, 256> pairs_{};
  short next_pair_ = 1;
  bool pair_zero_is_grey_ = false;
  bool decscusr_ = false;
  int cursor_mode_ = -1;

  // What each cell of the screen window last got from draw ((character <<
  // 8) | attribute, kNotDrawn when unknown), row by row `drawn_cols_` wide.
  static constexpr uint32_t kNotDrawn = 0xFFFFFFFF;
  std::vector<uint32_t> drawn_;
  int drawn_cols_ = 0;

  const VideoMemory* last_video_ = nullptr;
  uint64_t last_version_ = 0;
  int last_border_ = -1;
  int last_video_lines_ = 0;
  int last_video_cols_ = 0;
  bool dirty_ = true;

  KeyDecoder decoder_;
  int esc_wait_ms_ = 50;
  int64_t last_byte_ms_ = 0;
};

}  // namespace mox::pc
