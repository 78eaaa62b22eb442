// Prints what the worksheet program costs a real terminal: the bytes the
// ncurses backend sends, and the time from a key to the screen, for a
// scripted run of keys on a full 64 x 256 worksheet (every cell a number,
// every fourth a formula) on an 80 x 25 terminal.
//
// The whole system runs in this process with the real curses terminal
// writing into a pseudo-terminal whose other end is drained and counted.
// Keys come from a script that hands over the next key only when the
// program waits for one, so every key is followed by the showing of the
// screen, as for a user typing. Reported: cursor moves inside the window,
// moves one row past the window (scrolled by one line), and page moves
// (whole-window redraws), each with bytes per key (mean and largest; and of
// them the characters shown, the rest being cursor moves, colours and
// attribute resets) and the time from the
// key read to the screen shown (mean and largest).
//
// Usage: bench_worksheet (run from anywhere; MOXTAB.MSG is found in the
// current directory or beside the benchmark, as the program finds it).
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "bench_util.h"
#include "console/keyboard.h"
#include "formula/formula.h"
#include "platform/platform.h"
#include "platform/terminal.h"
#include "platform/virtual.h"
#include "shared/state.h"
#include "store/cellstore.h"
#include "store/encode.h"
#include "system.h"

using namespace mox;

namespace {

using bench::Clock;

std::atomic<long> g_bytes{0};
// The bytes outside control sequences: the characters shown.
std::atomic<long> g_text_bytes{0};

// Tells the characters shown from the control sequences around them.
class TextCounter {
 public:
  void feed(unsigned char b) {
    switch (state_) {
      case State::text:
        if (b == 0x1b)
          state_ = State::escape;
        else if (b >= 0x20)
          ++g_text_bytes;
        return;
      case State::escape:
        state_ = b == '[' ? State::csi : (b == '(' || b == ')') ? State::charset : State::text;
        return;
      case State::csi:
        if (b >= 0x40 && b <= 0x7e) state_ = State::text;
        return;
      case State::charset:
        state_ = State::text;
        return;
    }
  }

 private:
  enum class State { text, escape, csi, charset };
  State state_ = State::text;
};

// Drains the terminal side of the pseudo-terminal, counting the bytes.
void drain(int master, std::atomic<bool>& stop) {
  char buf[8192];
  TextCounter text;
  while (!stop) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) continue;
    for (ssize_t i = 0; i < n; ++i) text.feed(static_cast<unsigned char>(buf[i]));
    g_bytes += n;
  }
}

// Waits until the counted bytes stop growing: everything sent has arrived.
long settled_bytes() {
  long last = -1;
  for (;;) {
    long now = g_bytes.load();
    if (now == last) return now;
    last = now;
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
}

struct Sample {
  long bytes = 0;
  long text = 0;
  double ms = 0;
};

// A key script that releases one key each time the program waits, after the
// screen was shown, and measures what that key cost.
class PacedKeys : public pc::KeySource {
 public:
  bool key_waiting() override { return released_ && !keys_.empty(); }
  bool wait_key(int) override {
    // The platform shows the screen before it waits.
    if (reading_) {
      const double ms = bench::ms_since(read_at_);
      const long bytes = settled_bytes();
      samples.push_back({bytes - bytes_at_read_, g_text_bytes - text_at_read_, ms});
      reading_ = false;
    }
    if (keys_.empty()) throw pc::ScriptEnd{};
    released_ = true;
    return true;
  }
  pc::BiosKey read_key() override {
    if (keys_.empty()) throw pc::ScriptEnd{};
    const int code = keys_.front();
    keys_.pop_front();
    released_ = false;
    bytes_at_read_ = settled_bytes();
    text_at_read_ = g_text_bytes;
    read_at_ = Clock::now();
    reading_ = true;
    pc::BiosKey k;
    if (code >= 256) {
      k.scan = static_cast<uint8_t>(code - 256);
    } else {
      k.ch = static_cast<uint8_t>(code);
    }
    return k;
  }
  // Measures from now to the next showing, as if a key had been read.
  void mark() {
    bytes_at_read_ = settled_bytes();
    text_at_read_ = g_text_bytes;
    read_at_ = Clock::now();
    reading_ = true;
  }
  void script(std::initializer_list<int> codes, int times = 1) {
    for (int i = 0; i < times; ++i)
      for (int c : codes) keys_.push_back(c);
  }
  std::vector<Sample> samples;

 private:
  std::deque<int> keys_;
  bool released_ = false;
  bool reading_ = false;
  long bytes_at_read_ = 0;
  long text_at_read_ = 0;
  Clock::time_point read_at_;
};

class SteadyClock : public pc::Clock {
 public:
  pc::DateTime now() override { return {}; }
  int64_t monotonic_ms() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  void sleep_ms(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

void fill_worksheet(State& st) {
  for (int16_t row = 1; row <= 256; ++row) {
    for (int16_t col = 1; col <= 64; ++col) {
      RETRIEVE(st, col, row);
      if ((row + col) % 4 == 0 && col > 1) {
        st.work_text = "A" + std::to_string(row) + "*2";
        ENCODE(st);
        st.cell_text = st.work_text;
        std::string code;
        Decimal v;
        FORMULA(st, st.cell_text, code, v);
        st.cell_type = st.type_formula;
        st.cell_code = code;
        st.cell_value = v;
      } else {
        st.cell_type = st.type_number;
        st.cell_text = std::to_string(row * 100 + col);
        st.cell_value = Decimal::from_int(row * 100 + col);
      }
      UPDATE(st, col, row);
      if (st.memory_full == 1) return;
    }
  }
}

void report(int out, const char* what, const std::vector<Sample>& s, size_t from, size_t to) {
  if (to <= from) return;
  long total = 0, most = 0, text = 0;
  double ms = 0, slowest = 0;
  for (size_t i = from; i < to; ++i) {
    total += s[i].bytes;
    text += s[i].text;
    most = std::max(most, s[i].bytes);
    ms += s[i].ms;
    slowest = std::max(slowest, s[i].ms);
  }
  const double n = static_cast<double>(to - from);
  dprintf(out,
          "%-34s %4zu keys  bytes/key %7.1f (max %5ld, shown characters %6.1f)  "
          "key to screen %6.3f ms (max %6.3f)\n",
          what, to - from, total / n, most, text / n, ms / n, slowest);
}

}  // namespace

int main() {
  const int out = dup(STDOUT_FILENO);
  int master = -1, slave = -1;
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) {
    std::perror("openpty");
    return 1;
  }
  setenv("TERM", "xterm-256color", 1);
  unsetenv("NO_COLOR");
  dup2(slave, STDIN_FILENO);
  dup2(slave, STDOUT_FILENO);
  std::atomic<bool> stop{false};
  std::thread drainer(drain, master, std::ref(stop));

  {
    pc::CursesTerminal terminal;
    PacedKeys keys;
    SteadyClock clock;
    pc::CapturePrinter printer;
    pc::ProgramSwitch programs;
    register_programs(programs);
    pc::Platform platform;
    platform.terminal = &terminal;
    platform.keys = &keys;
    platform.clock = &clock;
    platform.printer = &printer;
    platform.programs = &programs;
    platform.exe_dir = bench::executable_dir();
    State st;
    attach_platform(st, platform);

    // Start-up to the prompt of an empty worksheet, then fill it.
    try {
      programs.run(st, "MOXTAB");
    } catch (const pc::ScriptEnd&) {
    }
    if (st.main_started != 1) {
      dprintf(out, "the worksheet program did not start (no MOXTAB.MSG?)\n");
      stop = true;
      drainer.join();
      return 1;
    }
    fill_worksheet(st);
    st.redraw_pending = 1;
    st.border_drawn = 0;

    // The scripted run: each phase's keys, and what the report calls them.
    struct Phase {
      const char* what;
      std::initializer_list<int> keys;
      int times;
      bool reported;
    };
    const Phase phases[] = {
        {"cursor move inside the window",
         {keys::right, keys::down, keys::left, keys::up},
         30,
         true},
        {"", {keys::end}, 1, false},
        {"move one row past the window", {keys::down}, 30, true},
        {"", {keys::up}, 20, false},
        {"move one row above the window", {keys::up}, 10, true},
        {"page move (whole-window redraw)", {keys::pgdn, keys::pgup}, 10, true},
        {"", {keys::home, keys::end}, 1, false},
        {"move one column past the window", {keys::right}, 20, true},
    };
    for (const Phase& p : phases) keys.script(p.keys, p.times);
    keys.mark();
    try {
      programs.run(st, "MOXTAB2");
    } catch (const pc::ScriptEnd&) {
    }
    stop = true;
    drainer.join();
    terminal.restore();
    const auto& s = keys.samples;
    dprintf(out, "worksheet 64 x 256, %d cells stored%s, 80 x 25 terminal (xterm-256color)\n",
            st.last_row * st.last_col, st.memory_full == 1 ? " (memory full)" : "");
    report(out, "first showing of the full window", s, 0, 1);
    size_t at = 1;
    for (const Phase& p : phases) {
      const size_t n = p.keys.size() * static_cast<size_t>(p.times);
      if (p.reported) report(out, p.what, s, at, std::min(at + n, s.size()));
      at += n;
    }
  }
  close(master);
  return 0;
}
