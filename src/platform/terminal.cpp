#include "platform/terminal.h"

#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

// term.h names every terminal capability as a macro; these clash with the
// names of this module's interface.
#undef bell
#undef border
#undef columns
#undef lines
#undef cursor_visible

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>

#include "platform/colours.h"
#include "platform/cp437.h"
#include "platform/signals.h"

namespace mox::pc {

namespace {

// State the signal handlers reach. Only one terminal is taken over at a
// time; `g_screen_on` says the terminal is in our modes now.
CursesTerminal* g_active = nullptr;
volatile sig_atomic_t g_screen_on = 0;
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_continued = 0;
int g_wake[2] = {-1, -1};
termios g_saved_tty;
bool g_have_saved_tty = false;
// What puts the terminal's output side back: attributes off, cursor
// visible and in its own shape, the normal screen.
char g_reset[512];
size_t g_reset_len = 0;
std::terminate_handler g_previous_terminate = nullptr;
// The colour key (curses foreground * 16 + background) that colour pair 0
// shows, -1 while pair 0 keeps the curses default. Curses puts the terminal
// back into pair 0 with no attributes at the end of every update, and
// every change into it costs a full attribute reset; with pair 0 showing
// the commonest colour of the screen, most updates start and end in it and
// those resets are not sent.
int g_pair_zero_key = -1;

// The colour key of the colour that covers more than half of the first
// `rows` x `cols` cells of the video memory, -1 when none does. Only such a
// colour takes pair 0, so the choice does not flap between updates.
int commonest_colour_key(const VideoMemory& video, int rows, int cols, ColourDepth depth) {
  if (rows <= 0 || cols <= 0) return -1;
  std::array<int, 256> count{};
  for (int y = 1; y <= rows; ++y)
    for (int x = 1; x <= cols; ++x) ++count[video.at(y, x).attr];
  std::array<int, 256> by_key{};
  int best = -1;
  for (int a = 0; a < 256; ++a) {
    if (count[a] == 0) continue;
    const CellLook c = cell_look(static_cast<uint8_t>(a), depth);
    if (c.fg < 0) continue;
    const int key = c.fg * 16 + c.bg;
    by_key[key] += count[a];
    if (best < 0 || by_key[key] > by_key[best]) best = key;
  }
  return best >= 0 && by_key[best] * 2 > rows * cols ? best : -1;
}

void restore_from_signal() {
  if (!g_screen_on) return;
  g_screen_on = 0;
  ssize_t ignored = write(STDOUT_FILENO, g_reset, g_reset_len);
  (void)ignored;
  if (g_have_saved_tty) tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_tty);
}

// SIGWINCH and SIGCONT: noted for the key wait and the next showing, and
// the key wait woken.
void on_wake_signal(int sig) {
  const int saved = errno;
  if (sig == SIGWINCH)
    g_resized = 1;
  else
    g_continued = 1;
  if (g_wake[1] >= 0) {
    ssize_t ignored = write(g_wake[1], "w", 1);
    (void)ignored;
  }
  errno = saved;
}

void restore_at_exit() {
  if (g_active) g_active->restore();
}

void restore_on_terminate() {
  if (g_active) g_active->restore();
  if (g_previous_terminate)
    g_previous_terminate();
  else
    std::abort();
}

void append_reset(const char* s) {
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return;
  size_t n = std::strlen(s);
  if (g_reset_len + n >= sizeof g_reset) return;
  std::memcpy(g_reset + g_reset_len, s, n);
  g_reset_len += n;
}

int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void write_all(std::string_view s) {
  while (!s.empty()) {
    ssize_t n = write(STDOUT_FILENO, s.data(), s.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    s.remove_prefix(static_cast<size_t>(n));
  }
}

bool no_color_requested() {
  const char* v = std::getenv("NO_COLOR");
  return v != nullptr && *v != '\0';
}

// Terminals known to take DECSCUSR (cursor style) even when their
// terminfo entry does not list it.
bool cursor_styles_by_name() {
  const char* term = std::getenv("TERM");
  if (term == nullptr) return false;
  static constexpr std::string_view kKnown[] = {"xterm", "tmux",    "rxvt-unicode", "alacritty",
                                                "foot",  "kitty",   "wezterm",      "konsole",
                                                "vte",   "contour", "ghostty"};
  std::string_view t(term);
  for (auto k : kKnown)
    if (t.substr(0, k.size()) == k) return true;
  return false;
}

// The line drawing character of the terminal's alternate set for the code
// page's box and block characters 0xB0-0xDF, used when the locale cannot
// show their Unicode forms.
constexpr std::string_view kBoxAcs = "haaxuuukkuxkjjjkmvwtqnttmlvwtqnvvwwmmllnnjl00000";
static_assert(kBoxAcs.size() == 0x30);

}  // namespace

CursesTerminal::CursesTerminal() {
  pairs_.fill(-1);
  if (const char* d = std::getenv("ESCDELAY")) {
    char* end = nullptr;
    long v = std::strtol(d, &end, 10);
    if (end != d && v >= 0) esc_wait_ms_ = static_cast<int>(std::min(v, 2000L));
  }
}

CursesTerminal::~CursesTerminal() {
  restore();
  if (screen_) delscreen(screen_);
  screen_ = nullptr;
  if (g_active == this) g_active = nullptr;
}

bool CursesTerminal::take_over() {
  if (screen_) return !suspended_;
  if (finished_) return false;

  std::cout.flush();
  std::fflush(stdout);
  std::fflush(stderr);
  std::setlocale(LC_CTYPE, "");
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

  if (g_wake[0] < 0 && pipe2(g_wake, O_NONBLOCK | O_CLOEXEC) != 0) g_wake[0] = g_wake[1] = -1;
  g_have_saved_tty = tcgetattr(STDIN_FILENO, &g_saved_tty) == 0;

  // Our handlers go in before curses starts, so curses leaves these
  // signals to us.
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = on_wake_signal;
  sa.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &sa, nullptr);
  sigaction(SIGCONT, &sa, nullptr);
  install_signal_handlers();
  set_signal_reset(restore_from_signal);
  set_wake_fd(g_wake[1]);
  // From here on the key wait sees a hang-up or SIGTERM and acts on it.
  defer_requests(true);

  screen_ = newterm(nullptr, stdout, stdin);
  if (screen_ == nullptr) {
    finished_ = true;
    const char* term = std::getenv("TERM");
    std::fprintf(stderr, "moxtab: cannot use this terminal (TERM=%s)\n", term ? term : "");
    std::exit(1);
  }
  set_term(screen_);
  raw();
  noecho();
  nonl();
  meta(stdscr, TRUE);
  keypad(stdscr, FALSE);
  intrflush(stdscr, FALSE);
  typeahead(-1);
  scrollok(stdscr, FALSE);
  leaveok(stdscr, FALSE);

  // Raw input as the keyboard needs it: no signals, no flow control, no
  // literal-next, no translation of CR and NL, 8 bits.
  termios t;
  if (tcgetattr(STDIN_FILENO, &t) == 0) {
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
    t.c_lflag &= ~static_cast<tcflag_t>(ISIG | IEXTEN | ICANON | ECHO);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &t);
    def_prog_mode();
  }

  setup_colours();

  const char* ss = tigetstr(const_cast<char*>("Ss"));
  decscusr_ = (ss != nullptr && ss != reinterpret_cast<const char*>(-1)) || cursor_styles_by_name();
  g_reset_len = 0;
  append_reset(tigetstr(const_cast<char*>("sgr0")));
  append_reset(tigetstr(const_cast<char*>("cnorm")));
  if (decscusr_) append_reset("\x1b[0 q");
  append_reset(tigetstr(const_cast<char*>("rmcup")));

  g_active = this;
  g_screen_on = 1;
  static bool hooks_installed = false;
  if (!hooks_installed) {
    hooks_installed = true;
    std::atexit(restore_at_exit);
    g_previous_terminate = std::set_terminate(restore_on_terminate);
  }
  dirty_ = true;
  cursor_mode_ = -1;
  return true;
}

void CursesTerminal::setup_colours() {
  colours_ = Colours::Mono;
  looks_.fill(Look{});
  drawn_.clear();
  pairs_.fill(-1);
  next_pair_ = 1;
  pair_zero_is_grey_ = false;
  g_pair_zero_key = -1;
  if (no_color_requested() || !has_colors() || start_color() != OK) return;
  const bool sixteen = COLORS >= 16;
  const int needed = sixteen ? 256 : 64;
  colours_ = sixteen ? Colours::Sixteen : Colours::Eight;
  if (COLOR_PAIRS - 1 < needed) {
    // Short of pairs (the Linux console has 64): pair 0 becomes grey on
    // black, the commonest attribute, and the rest are allocated.
    if (sixteen && COLOR_PAIRS < needed) colours_ = Colours::Eight;
    if (assume_default_colors(COLOR_WHITE, COLOR_BLACK) == OK) pair_zero_is_grey_ = true;
  }
}

short CursesTerminal::pair_for(int fg, int bg) {
  const int key = fg * 16 + bg;
  if (key == g_pair_zero_key) return 0;
  if (pairs_[key] >= 0) return pairs_[key];
  if (pair_zero_is_grey_ && fg == COLOR_WHITE && bg == COLOR_BLACK) return pairs_[key] = 0;
  if (next_pair_ >= COLOR_PAIRS) return 0;
  short p = next_pair_++;
  init_pair(p, static_cast<short>(fg), static_cast<short>(bg));
  return pairs_[key] = p;
}

CursesTerminal::Look CursesTerminal::look(uint8_t a) {
  Look& l = looks_[a];
  if (l.known) return l;
  const ColourDepth depth = colours_ == Colours::Sixteen ? ColourDepth::Sixteen
                            : colours_ == Colours::Eight ? ColourDepth::Eight
                                                         : ColourDepth::Mono;
  const CellLook c = cell_look(a, depth);
  l = Look{};
  if (c.fg >= 0) l.pair = pair_for(c.fg, c.bg);
  if (c.bold) l.attrs |= A_BOLD;
  if (c.blink) l.attrs |= A_BLINK;
  if (c.reverse) l.attrs |= A_REVERSE;
  if (c.underline) l.attrs |= A_UNDERLINE;
  if (c.invisible) l.attrs |= A_INVIS;
  l.known = true;
  return l;
}

void CursesTerminal::put_cell(int y, int x, uint8_t ch, uint8_t attr) {
  const Look l = look(attr);
  attr_t attrs = l.attrs;
  wchar_t wc[2] = {static_cast<wchar_t>(cp437_to_unicode(ch)), 0};
  if (wc[0] == 0 || (attrs & A_INVIS)) {
    wc[0] = L' ';
    attrs &= ~A_INVIS;
  } else if (!utf8_ && wc[0] > 0x7E) {
    // The locale cannot show every glyph: its own character when it has
    // one, a line drawing character for boxes and blocks, else '?'.
    char mb[MB_LEN_MAX];
    std::mbstate_t st{};
    if (std::wcrtomb(mb, wc[0], &st) == static_cast<size_t>(-1)) {
      if (ch >= 0xB0 && ch <= 0xDF) {
        wc[0] = static_cast<wchar_t>(kBoxAcs[ch - 0xB0]);
        attrs |= A_ALTCHARSET;
      } else {
        wc[0] = L'?';
      }
    }
  }
  cchar_t cc;
  setcchar(&cc, wc, attrs, l.pair, nullptr);
  mvwadd_wch(stdscr, y, x, &cc);
}

void CursesTerminal::set_cursor_mode(int mode) {
  if (mode == cursor_mode_) return;
  cursor_mode_ = mode;
  curs_set(mode);
}

void CursesTerminal::draw(const VideoMemory& video) {
  const int rows = LINES, cols = COLS;
  const int vl = video.lines(), vc = video.columns();
  const bool small = rows < vl || cols < vc;
  // Lines of the video memory unchanged since the last draw of the same
  // video memory are left as they are; the rest of the terminal (the border
  // around a smaller video memory, the note to enlarge) only changes with a
  // full draw.
  const bool same_video = &video == last_video_ && video.border() == last_border_ &&
                          vl == last_video_lines_ && vc == last_video_cols_;
  int changed_lines = 0;
  for (int l = 1; l <= vl; ++l)
    if (!same_video || video.line_version(l) > last_version_) ++changed_lines;
  if (colours_ != Colours::Mono && !pair_zero_is_grey_ &&
      (dirty_ || changed_lines * 2 >= std::min(rows, vl))) {
    const int key = commonest_colour_key(
        video, std::min(rows, vl), std::min(cols, vc),
        colours_ == Colours::Sixteen ? ColourDepth::Sixteen : ColourDepth::Eight);
    if (key >= 0 && key != g_pair_zero_key && assume_default_colors(key / 16, key % 16) == OK) {
      g_pair_zero_key = key;
      looks_.fill(Look{});
      drawn_.clear();
      // What the terminal shows in pair 0 was painted in its old colours.
      clearok(curscr, TRUE);
    }
  }
  // The note to enlarge goes on the line below the screen when there is
  // one, else on the terminal's last line.
  const int note_row = small ? std::min(vl, rows - 1) : -1;
  const int shown_rows = small ? note_row : vl;
  const int shown_cols = std::min(vc, cols);

  const int border = video.border() & 0x0F;
  const uint8_t border_attr =
      static_cast<uint8_t>(((border & 7) << 4) | (border & 8 ? 0x80 : 0) | 0x07);
  // Only the cells that differ from what was last put on the screen window
  // are put again (each costs far more than the comparison); after a
  // resize, a change of colours or a take-over, all of them.
  const size_t cells = static_cast<size_t>(rows) * static_cast<size_t>(cols);
  const bool full =
      dirty_ || note_row >= 0 || drawn_cols_ != cols || drawn_.size() != cells || !same_video;
  if (full) drawn_.assign(cells, kNotDrawn);
  drawn_cols_ = cols;
  for (int y = 0; y < rows; ++y) {
    int put = 0;  // the cells of the line put again
    if (!full && (y >= shown_rows || video.line_version(y + 1) <= last_version_)) continue;
    for (int x = 0; x < cols; ++x) {
      if (y == note_row) break;
      uint8_t ch = ' ', attr = border_attr;
      if (y < shown_rows && x < shown_cols) {
        const VideoCell c = video.at(y + 1, x + 1);
        ch = c.ch;
        attr = c.attr;
      }
      uint32_t& drawn = drawn_[static_cast<size_t>(y) * static_cast<size_t>(cols) + x];
      const uint32_t code = static_cast<uint32_t>(ch) << 8 | attr;
      if (drawn == code) continue;
      drawn = code;
      put_cell(y, x, ch, attr);
      ++put;
    }
    // A line where much has changed (a new screen, the worksheet after a
    // Load) is sent whole: curses would otherwise hop over every run of
    // characters that happens to stand there already, and working out each
    // hop costs far more than sending the characters.
    if (put * 4 > cols) wredrawln(stdscr, y, 1);
  }
  if (note_row >= 0) {
    std::string note = " Enlarge the terminal to " + std::to_string(vc) + " x " +
                       std::to_string(vl) + " to see the whole screen ";
    wmove(stdscr, note_row, 0);
    wclrtoeol(stdscr);
    wattrset(stdscr, A_REVERSE);
    mvwaddnstr(stdscr, note_row, 0, note.c_str(), std::min(cols, static_cast<int>(note.size())));
    wattrset(stdscr, A_NORMAL);
  }

  const int cy = video.cursor_line() - 1, cx = video.cursor_col() - 1;
  const bool on_screen = cy >= 0 && cy < shown_rows && cx >= 0 && cx < shown_cols;
  int mode = 0;
  if (video.cursor_visible() && on_screen) {
    const int start = video.cursor_start() & 0x1F, end = video.cursor_end() & 0x1F;
    mode = (end - start + 1) * 2 > end + 1 ? 2 : 1;
  }
  if (on_screen) wmove(stdscr, cy, cx);
  const int old_mode = cursor_mode_;
  set_cursor_mode(mode);
  wnoutrefresh(stdscr);
  doupdate();
  if (decscusr_ && mode != 0 && mode != old_mode) write_all(mode == 2 ? "\x1b[1 q" : "\x1b[3 q");

  last_video_ = &video;
  last_version_ = video.version();
  last_border_ = video.border();
  last_video_lines_ = vl;
  last_video_cols_ = vc;
  dirty_ = false;
}

bool CursesTerminal::catch_up() {
  if (!g_resized && !g_continued) return false;
  char buf[64];
  while (g_wake[0] >= 0 && read(g_wake[0], buf, sizeof buf) > 0) {
  }
  if (g_continued) {
    // Stopped and continued from outside: whoever had the terminal
    // meanwhile may have changed its modes and its contents.
    g_continued = 0;
    if (!suspended_) reset_prog_mode();
    cursor_mode_ = -1;
  }
  if (g_resized) {
    g_resized = 0;
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
      resizeterm(ws.ws_row, ws.ws_col);
  }
  clearok(curscr, TRUE);
  dirty_ = true;
  return true;
}

void CursesTerminal::present(const VideoMemory& video) {
  if (!take_over()) return;
  catch_up();
  if (!dirty_ && &video == last_video_ && video.version() == last_version_) return;
  draw(video);
}

void CursesTerminal::bell() {
  if (screen_ && !suspended_)
    beep();
  else
    write_all("\a");
}

bool CursesTerminal::has_colour() const {
  if (no_color_requested()) return false;
  if (screen_) return colours_ != Colours::Mono;
  // Not taken over yet: ask the terminal description.
  static const bool from_terminfo = [] {
    TERMINAL* old = cur_term;
    int err = 0;
    bool colour = false;
    if (setupterm(nullptr, STDOUT_FILENO, &err) == OK) {
      colour = tigetnum(const_cast<char*>("colors")) >= 8;
      TERMINAL* mine = set_curterm(old);
      del_curterm(mine);
    }
    return colour;
  }();
  return from_terminfo;
}

std::string CursesTerminal::unusable_reason() {
  const char* term = std::getenv("TERM");
  const std::string name = term != nullptr ? term : "";
  if (name.empty()) return "moxtab: TERM is not set; set it to your terminal type (such as xterm).";
  TERMINAL* old = cur_term;
  int err = 0;
  if (setupterm(const_cast<char*>(name.c_str()), STDOUT_FILENO, &err) != OK)
    return "moxtab: terminal type \"" + name + "\" is unknown to terminfo; set TERM to yours.";
  const char* cup = tigetstr(const_cast<char*>("cup"));
  const bool addressable = cup != nullptr && cup != reinterpret_cast<const char*>(-1);
  TERMINAL* mine = set_curterm(old);
  del_curterm(mine);
  if (!addressable)
    return "moxtab: terminal \"" + name + "\" cannot move the cursor; use a full-screen terminal.";
  return {};
}

int CursesTerminal::columns() const {
  if (screen_ && !suspended_) return COLS;
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
  return 80;
}

int CursesTerminal::lines() const {
  if (screen_ && !suspended_) return LINES;
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0) return ws.ws_row;
  return 25;
}

void CursesTerminal::suspend() {
  if (!screen_ || suspended_) return;
  if (decscusr_) write_all("\x1b[0 q");
  endwin();
  suspended_ = true;
  g_screen_on = 0;
}

void CursesTerminal::resume() {
  if (!screen_ || !suspended_ || finished_) return;
  suspended_ = false;
  g_screen_on = 1;
  clearok(curscr, TRUE);
  cursor_mode_ = -1;
  dirty_ = true;
  catch_up();
  if (last_video_)
    draw(*last_video_);
  else
    doupdate();
}

void CursesTerminal::restore() {
  if (finished_ && !screen_) return;
  finished_ = true;
  if (screen_ && !suspended_) {
    if (decscusr_) write_all("\x1b[0 q");
    curs_set(1);
    endwin();
    suspended_ = true;
  }
  g_screen_on = 0;
}

void CursesTerminal::terminal_gone() {
  restore();
  stop_now(SIGHUP);
}

void CursesTerminal::pump(int timeout_ms) {
  if (!take_over()) return;
  if (const int sig = stop_requested()) stop_now(sig);
  if (catch_up() && last_video_) draw(*last_video_);
  int wait = timeout_ms;
  if (decoder_.holding()) {
    const int64_t left = last_byte_ms_ + esc_wait_ms_ - now_ms();
    if (left <= 0) {
      decoder_.time_passed();
      return;
    }
    wait = wait < 0 ? static_cast<int>(left) : std::min(wait, static_cast<int>(left));
  }
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {g_wake[0], POLLIN, 0}};
  const int n = poll(fds, g_wake[0] >= 0 ? 2 : 1, wait);
  if (n < 0) return;
  if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
    char buf[256];
    ssize_t got = read(STDIN_FILENO, buf, sizeof buf);
    if (got > 0) {
      decoder_.feed(std::string_view(buf, static_cast<size_t>(got)));
      last_byte_ms_ = now_ms();
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
      terminal_gone();
    }
  }
  if (const int sig = stop_requested()) stop_now(sig);
  if (catch_up() && last_video_) draw(*last_video_);
  if (decoder_.holding() && now_ms() - last_byte_ms_ >= esc_wait_ms_) decoder_.time_passed();
}

bool CursesTerminal::key_waiting() {
  if (!decoder_.has_key()) pump(0);
  return decoder_.has_key();
}

bool CursesTerminal::wait_key(int timeout_ms) {
  const int64_t deadline = now_ms() + std::max(timeout_ms, 0);
  for (;;) {
    if (decoder_.has_key()) return true;
    if (finished_) return false;
    if (timeout_ms < 0) {
      pump(-1);
      continue;
    }
    const int64_t left = deadline - now_ms();
    if (left <= 0) {
      pump(0);
      return decoder_.has_key();
    }
    pump(static_cast<int>(left));
  }
}

BiosKey CursesTerminal::read_key() {
  while (!decoder_.has_key()) {
    if (finished_) return BiosKey{27, 0};
    pump(-1);
  }
  return decoder_.next_key();
}

}  // namespace mox::pc
