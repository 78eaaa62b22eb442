// The real line console on standard input and output, driven through pipes:
// lines with either ending, the end of input as Enter, Ctrl-C from a pipe,
// and output that never passes control bytes on to the terminal.
#include "platform/lineconsole.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace mox::test {
namespace {

// Puts a pipe in place of file descriptor `fd` for the life of the object.
class Redirect {
 public:
  explicit Redirect(int fd) : fd_(fd) {
    saved_ = dup(fd);
    if (pipe(ends_) != 0) ADD_FAILURE() << "no pipe";
    dup2(fd == STDIN_FILENO ? ends_[0] : ends_[1], fd);
  }
  ~Redirect() {
    dup2(saved_, fd_);
    close(saved_);
    close(ends_[0]);
    close(ends_[1]);
  }
  // For standard input: what the user types, then the end of input.
  void feed(const std::string& bytes) {
    if (write(ends_[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      ADD_FAILURE() << "short write";
    close(ends_[1]);
    ends_[1] = -1;
  }
  // For standard output: what was written so far.
  std::string drain() {
    dup2(saved_, fd_);
    close(ends_[1]);
    ends_[1] = -1;
    std::string out;
    char buf[256];
    ssize_t n;
    while ((n = read(ends_[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    return out;
  }

 private:
  int fd_;
  int saved_ = -1;
  int ends_[2] = {-1, -1};
};

TEST(StdioLineConsole, ReadsLinesAndTellsCtrlCApart) {
  Redirect in(STDIN_FILENO);
  in.feed(
      "BORDER OFF\r\nscreen lines 30\n\nAB\x03"
      "CD\nlast");
  pc::StdioLineConsole console;
  std::string line;
  EXPECT_TRUE(console.read_line(line));
  EXPECT_EQ(line, "BORDER OFF");
  EXPECT_TRUE(console.read_line(line));
  EXPECT_EQ(line, "screen lines 30");
  EXPECT_TRUE(console.read_line(line));
  EXPECT_EQ(line, "");
  EXPECT_FALSE(console.read_line(line));
  EXPECT_EQ(line, "");
  // The rest of that line is still there, then the unended last line, then
  // the end of input reads as Enter.
  EXPECT_TRUE(console.read_line(line));
  EXPECT_EQ(line, "CD");
  EXPECT_TRUE(console.read_line(line));
  EXPECT_EQ(line, "last");
  EXPECT_TRUE(console.read_line(line));
  EXPECT_EQ(line, "");
  // Keys typed ahead are only thrown away on a terminal, not from a pipe.
  console.discard_pending(2);
}

TEST(StdioLineConsole, PrintsLinesWithoutControlBytes) {
  Redirect out(STDOUT_FILENO);
  pc::StdioLineConsole console;
  console.print_line("The MOXTAB.PRO file contains a statement which is not valid:");
  console.print_line(std::string("\x1B[2J\x07\x01\xC9", 6));
  const std::string shown = out.drain();
  EXPECT_EQ(shown.substr(0, shown.find('\n') + 1),
            "The MOXTAB.PRO file contains a statement which is not valid:\n");
  const std::string second = shown.substr(shown.find('\n') + 1);
  for (char c : second) {
    const auto b = static_cast<uint8_t>(c);
    EXPECT_TRUE(b >= 32 || c == '\n') << "control byte " << int{b};
  }
  EXPECT_EQ(second.back(), '\n');
}

}  // namespace
}  // namespace mox::test
