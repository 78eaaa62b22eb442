// A whole MOX-TAB system on the virtual platform, for the tests of the four
// programs and the scenario tests (it links every program).
//
// `TestSystem` builds a virtual screen, scripted keys, a fixed clock and a
// capturing printer, attaches a fresh `State` to them and works in a new
// temporary directory that holds a copy of the built MOXTAB.MSG (the
// directory is removed, and the previous working directory restored, when
// the object goes). A test scripts the keys, runs the system in this one
// process until the script is used up or the run ends, and then looks at
// what a user would see: the text and colours of the screen, the cursor,
// bells, files on disk.
//
//   TestSystem t;
//   t.type("/Q").type("Y");
//   t.start();                       // from the start-up program
//   EXPECT_EQ(t.started(), (std::vector<std::string>{"MOXTAB", "MOXTAB2"}));
//   EXPECT_EQ(t.line(25).substr(5, 1), ">");
//
// A single program runs with a prepared state: `prepare()` gives the state
// the start-up program leaves, `prepare_worksheet()` the state MOXTAB2 has
// at its prompt; then `run("MOXTAB4")`. Lines and columns
// are 1-based; screen text is code page 437 bytes.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/lineconsole.h"
#include "platform/platform.h"
#include "platform/virtual.h"
#include "shared/state.h"

namespace mox::test {

class TestSystem {
 public:
  TestSystem();
  ~TestSystem();
  TestSystem(const TestSystem&) = delete;
  TestSystem& operator=(const TestSystem&) = delete;

  // ---- Before the run ----
  // Queues typed text, or one PC key code (1-255 a character, 256 + scan
  // code an extended key, such as st.k_down).
  TestSystem& type(std::string_view text);
  TestSystem& key(int code);
  // The program switch will not know `name`, as if its file were missing.
  void without_program(const std::string& name);
  // A terminal without colours (the monochrome adapter).
  void no_colour() { terminal.colour = false; }

  // ---- Running ----
  // Runs the whole system from the start-up program.
  void start() { run("MOXTAB"); }
  // Runs from `program` with the state as it stands, following every
  // hand-over, until a program ends without handing over or the program
  // waits for a key the script does not have.
  void run(const std::string& program);
  // Makes the state what the start-up program leaves for the worksheet
  // program (constants, defaults, message file open, screen areas, colours,
  // `started_ok` 1), without starting anything. Fails the test if the
  // start-up sequence stops.
  void prepare();
  // As `prepare`, then the worksheet program's first start (empty worksheet
  // in a fresh pool, screen cleared into its areas) up to its prompt: the
  // state a command program finds when MOXTAB2 hands over. Keys already
  // scripted stay queued and `started()` stays empty.
  void prepare_worksheet();

  // ---- After the run ----
  // True when the run ended because the script had no key left.
  bool script_ended() const { return script_ended_; }
  // The programs in the order they started, hand-overs included.
  const std::vector<std::string>& started() const { return started_; }

  // The screen as the programs left it in video memory.
  std::string line(int n) const;
  // `len` characters of line `n` from column `col`.
  std::string text(int n, int col, int len) const;
  int attr(int n, int col) const;
  // The entry line, and message line 1 or 2, where the layout puts them.
  std::string entry() const { return line(st.entry_line); }
  std::string message_line(int k) const { return line(st.status_line + k - 1); }
  // True when `text` stands anywhere on the screen within one line.
  bool shows(std::string_view text) const;
  int cursor_line() const { return platform.video.cursor_line(); }
  int cursor_col() const { return platform.video.cursor_col(); }
  bool cursor_visible() const { return platform.video.cursor_visible(); }
  int bells() const { return terminal.bells; }
  // True while nothing has been written to the screen since it was made.
  bool screen_untouched() const { return platform.video.version() == initial_video_version_; }
  // The whole screen, one line per text line, for failure messages.
  std::string screen() const;

  // The first line of message `n` as the built message file holds it, cut
  // to its length field.
  static std::string message(int n);

  // ---- Files in the working directory ----
  const std::string& dir() const { return dir_; }
  bool has_file(const std::string& name) const;
  std::string read_file(const std::string& name) const;
  void write_file(const std::string& name, std::string_view bytes) const;
  void remove_file(const std::string& name) const;

  // The virtual platform and the state; tests may set up anything on them.
  pc::VirtualTerminal terminal;
  pc::ScriptedKeys keys;
  pc::FixedClock clock;
  pc::CapturePrinter printer;
  // The terminal lines of the start-up program (profile dialogue).
  pc::ScriptedLineConsole line_console;
  pc::ProgramSwitch programs;
  pc::Platform platform;
  State st;

 private:
  void build_switch();

  std::string dir_;
  std::string previous_dir_;
  std::set<std::string> omitted_;
  bool switch_built_ = false;
  bool script_ended_ = false;
  std::vector<std::string> started_;
  uint64_t initial_video_version_ = 0;
};

// The message file the build made, beside the test executables.
std::string built_message_file();

}  // namespace mox::test
