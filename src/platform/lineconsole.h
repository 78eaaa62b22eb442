// The line console: ordinary lines on the terminal before the full screen.
//
// The start-up program talks to the user before the worksheet screen takes
// the terminal: the profile reader prints its dialogues and messages as
// plain lines and reads typed lines. `LineConsole` is that conversation:
// print a line, sound the bell, read a line (telling Ctrl-C apart from a
// typed answer), and throw away keys typed ahead. Texts are code page 437
// bytes both ways.
//
// `StdioLineConsole` works on standard input and output with the terminal
// in its ordinary (cooked) mode, so the terminal's own line editing and
// echo apply. `ScriptedLineConsole` plays given answers and keeps what was
// printed, for tests.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mox::pc {

class LineConsole {
 public:
  virtual ~LineConsole() = default;
  // Prints `text` and ends the line.
  virtual void print_line(std::string_view text) = 0;
  virtual void bell() = 0;
  // Reads one typed line, without its ending, into `line`. False when the
  // user pressed Ctrl-C instead; the end of the input reads as an empty
  // line, so a run without a keyboard never waits for ever.
  virtual bool read_line(std::string& line) = 0;
  // Throws away up to `count` keystrokes typed ahead and not yet read.
  virtual void discard_pending(int count) = 0;
};

// The real console on standard input and output. Output is shown as the
// Unicode glyphs of the code page 437 bytes on a UTF-8 terminal (so control
// bytes of a damaged file show as glyphs, never as terminal commands), and
// as plain ASCII with "?" for the rest on other terminals. Typed UTF-8 is
// taken back to code page 437 where it can be, "?" where not. Ctrl-C while
// a line is read (the interrupt signal of the terminal, or byte 3 from a
// pipe) ends the read with false.
class StdioLineConsole : public LineConsole {
 public:
  void print_line(std::string_view text) override;
  void bell() override;
  bool read_line(std::string& line) override;
  void discard_pending(int count) override;
};

// Answers from a script. Each answer is a typed line, or std::nullopt for
// Ctrl-C; when the script has none left a read gives an empty line (Enter).
// `pending` counts keys typed ahead; discarding takes them from there.
class ScriptedLineConsole : public LineConsole {
 public:
  void print_line(std::string_view text) override { printed.emplace_back(text); }
  void bell() override { ++bells; }
  bool read_line(std::string& line) override;
  void discard_pending(int count) override;

  ScriptedLineConsole& answer(std::string_view text) {
    answers.emplace_back(std::string(text));
    return *this;
  }
  ScriptedLineConsole& ctrl_c() {
    answers.emplace_back(std::nullopt);
    return *this;
  }

  std::deque<std::optional<std::string>> answers;
  std::vector<std::string> printed;
  int bells = 0;
  int reads = 0;
  int pending = 0;
  int discarded = 0;
};

}  // namespace mox::pc
