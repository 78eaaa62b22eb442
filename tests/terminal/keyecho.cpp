// A small tool for the terminal tests: runs on the real platform, shows a
// title with code page 437 line characters and a row of colours, then
// echoes the code of every key it reads (character code, or 256 + scan
// code) as "code," after "keys:". Ctrl-Q ends it normally; '!' ends it
// through std::terminate, to show that the terminal is restored on that
// path too. '$' runs an outside program (a shell saving `stty -a` in
// outside.txt) with the terminal given back meanwhile. '#' hides the
// cursor and '_' shows it again; neither is echoed.
#include <unistd.h>

#include <exception>
#include <string>

#include "platform/real.h"

using mox::pc::BiosKey;

int main(int, char** argv) {
  auto real = mox::pc::make_real_platform(argv[0]);
  mox::pc::Platform& p = real->platform;
  mox::pc::VideoMemory& v = p.video;
  v.set_mode(80, 25);

  std::string title = " key echo  pid " + std::to_string(getpid()) + " ";
  v.write_string_direct(title, 1, 1, 0x1F);
  v.write_string_direct(std::string(80 - title.size(), '\xC4'), 1,
                        static_cast<int>(title.size()) + 1, 0x1E);
  for (int c = 0; c < 16; ++c) {
    std::string cell = (c < 10 ? " " : "") + std::to_string(c) + " ";
    v.write_string_direct(cell, 2, 1 + c * 4, static_cast<uint8_t>(c << 4 | (c == 0 ? 7 : 0)));
  }
  v.write_string_direct(p.terminal->has_colour() ? "colour" : "mono", 3, 1, 0x07);
  v.write_string_direct("keys:", 5, 1, 0x0E);
  v.set_cursor(5, 7);
  v.set_cursor_shape(6, 7);

  int line = 6, col = 1;
  for (;;) {
    BiosKey k = p.read_key();
    int code = k.ch ? k.ch : 256 + k.scan;
    if (code == 17) break;
    if (code == '!') std::terminate();
    if (code == '#' || code == '_') {
      v.set_cursor_shape(code == '#' ? 32 : 6, code == '#' ? 32 : 7);
      continue;
    }
    if (code == '$') {
      mox::pc::run_outside(p.terminal, {"sh", "-c", "stty -a > outside.txt"}, false);
      continue;
    }
    std::string text = std::to_string(code) + ",";
    v.write_string_direct(text, line, col, 0x0A);
    col += static_cast<int>(text.size());
    while (col > 80) {
      col -= 80;
      ++line;
    }
    if (line > 24) {
      line = 6;
      col = 1;
    }
  }
  return 0;
}
