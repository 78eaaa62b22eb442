/*
 * Drives CommandPrinter against real files and child processes. A job is a run of send calls
 * closed by finish, which also gives the verdict; failure then holds the reason, and resend can
 * offer a failed job again. A refused send means the destination is not ready, whereas a job taken
 * in full can still fail at finish.
 */
#include "platform/printer.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace mox::pc {
namespace {

namespace fs = std::filesystem;

class PrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "moxtab-printer-XXXXXX").string();
    // mkdtemp replaces the X's in place, so tmpl names the directory only after this call.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string read(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static bool send_all(PrinterPort& p, std::string_view text) {
    for (char c : text)
      if (!p.send(static_cast<uint8_t>(c))) return false;
    return true;
  }

  fs::path dir_;
};

TEST_F(PrinterTest, FileDestinationAppendsEachJob) {
  std::string path = (dir_ / "out.prn").string();
  CommandPrinter p(path);
  ASSERT_TRUE(send_all(p, "first\r\n"));
  p.finish();
  // The length is explicit because the job holds a zero byte, and the literal is split because E
  // would otherwise be read as a further hex digit of the escape.
  ASSERT_TRUE(send_all(p, std::string("\x1b"
                                      "E\0\xff",
                                      4)));
  p.finish();
  EXPECT_EQ(read("out.prn"), std::string("first\r\n\x1b"
                                         "E\0\xff",
                                         11));
}

TEST_F(PrinterTest, CommandReceivesTheJobOnItsInput) {
  // Blanks separate the arguments; the command runs without a shell, so
  // the shell's characters in an argument are taken literally.
  std::string path = (dir_ / "a;b").string();
  CommandPrinter p("tee   -a  " + path);
  std::string big;
  // The 17 bytes past three blocks keep the job from ending on a block boundary, so a tail left
  // unsent would show.
  for (int i = 0; i < 3 * static_cast<int>(CommandPrinter::kBlock) + 17; ++i)
    big.push_back(static_cast<char>('A' + i % 26));
  ASSERT_TRUE(send_all(p, big));
  p.finish();
  EXPECT_EQ(read("a;b"), big);
  ASSERT_TRUE(send_all(p, "more"));
  p.finish();
  EXPECT_EQ(read("a;b"), big + "more");
}

TEST_F(PrinterTest, DestinationsThatCannotStartAreNotReady) {
  const std::string cases[] = {
      "moxtab-no-such-printer-command",
      (dir_ / "no-such-dir" / "out.prn").string(),
      "   ",
  };
  for (const auto& setting : cases) {
    CommandPrinter p(setting);
    EXPECT_FALSE(p.send('x')) << setting;
    p.finish();
  }
}

TEST_F(PrinterTest, CommandThatStopsReadingIsNotReady) {
  CommandPrinter p("true", 2000);
  bool refused = false;
  // The refusal may come after many accepted bytes, so the loop allows 1048576 of them before the
  // test fails.
  for (int i = 0; i < 1 << 20 && !refused; ++i) refused = !p.send('x');
  EXPECT_TRUE(refused);
  p.finish();
}

TEST_F(PrinterTest, StalledCommandTimesOut) {
  CommandPrinter p("sleep 1", 100);
  auto start = std::chrono::steady_clock::now();
  bool refused = false;
  // sleep reads nothing from its input, so the bytes pile up until no more can be taken. The loop
  // sends enough of them to get there.
  for (int i = 0; i < 1 << 22 && !refused; ++i) refused = !p.send('x');
  EXPECT_TRUE(refused);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  p.finish();
}

// A job the destination takes but does not print is reported by finish,
// with the first line the command wrote on its error output.
TEST_F(PrinterTest, FailedJobsAreSeenAtTheEnd) {
  // The setting is split at blanks without a shell, so a script for sh -c has to be one argument:
  // ${IFS} stands for each blank and becomes one only when sh expands it. The script that kills
  // itself ends by a signal without a message, and /dev/full opens normally but fails each write.
  const struct {
    std::string setting;
    bool printed;
    const char* said;
  } table[] = {
      {"cat", true, ""},
      {"false", false, ""},
      {"sh -c cat>/dev/null;echo${IFS}no${IFS}destination>&2;echo${IFS}more>&2;exit${IFS}1", false,
       "no destination"},
      {"sh -c cat>/dev/null;kill${IFS}-9${IFS}$$", false, ""},
      {"/dev/full", false, "No space left on device"},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.setting);
    CommandPrinter p(c.setting);
    ASSERT_TRUE(send_all(p, "a short job\r\n"));
    EXPECT_EQ(p.finish(), c.printed);
    if (!c.printed) {
      EXPECT_EQ(p.failure(), c.said);
    }
  }
}

// After a failed job, resend offers the whole job again as a new one.
TEST_F(PrinterTest, AFailedJobCanBeSentAgain) {
  // The printer fails its first job and prints the next.
  {
    // The inner block closes the stream, so the whole script is on disk before sh reads it. The
    // file "tried" carries the state between runs: the first run drains its input, creates the
    // file and exits with 1, and the second finds it and prints.
    std::ofstream script(dir_ / "printer.sh");
    script
        << "cd '" << dir_.string() << "'\n"
        << "if [ -e tried ]; then cat > printed; else cat > /dev/null; touch tried; exit 1; fi\n";
  }
  CommandPrinter p("sh " + (dir_ / "printer.sh").string());
  std::string job;
  for (int i = 0; i < 3 * static_cast<int>(CommandPrinter::kBlock); ++i)
    job.push_back(static_cast<char>('a' + i % 26));
  ASSERT_TRUE(send_all(p, job));
  EXPECT_FALSE(p.finish());
  ASSERT_TRUE(p.resend());
  EXPECT_TRUE(p.finish());
  // Compared inside EXPECT_TRUE so that a mismatch reports the size and not two whole jobs.
  EXPECT_TRUE(read("printed") == job) << read("printed").size() << " bytes printed";
  // A job that printed is no longer there to send again.
  EXPECT_FALSE(p.resend());
}

TEST(PrinterSetting, ComesFromTheEnvironment) {
  const char* old = getenv("MOXTAB_PRINTER");
  // Copied at once, because the setenv calls below may invalidate the pointer. The pointer itself
  // still tells unset from empty at the end.
  std::string saved = old ? old : "";
  setenv("MOXTAB_PRINTER", "lpr -P office", 1);
  EXPECT_EQ(CommandPrinter::setting_from_environment(), "lpr -P office");
  setenv("MOXTAB_PRINTER", "", 1);
  EXPECT_EQ(CommandPrinter::setting_from_environment(), "lp");
  unsetenv("MOXTAB_PRINTER");
  EXPECT_EQ(CommandPrinter::setting_from_environment(), "lp");
  if (old) setenv("MOXTAB_PRINTER", saved.c_str(), 1);
}

}  // namespace
}  // namespace mox::pc
