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
  for (int i = 0; i < 1 << 20 && !refused; ++i) refused = !p.send('x');
  EXPECT_TRUE(refused);
  p.finish();
}

TEST_F(PrinterTest, StalledCommandTimesOut) {
  CommandPrinter p("sleep 1", 100);
  auto start = std::chrono::steady_clock::now();
  bool refused = false;
  for (int i = 0; i < 1 << 22 && !refused; ++i) refused = !p.send('x');
  EXPECT_TRUE(refused);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  p.finish();
}

TEST(PrinterSetting, ComesFromTheEnvironment) {
  const char* old = getenv("MOXTAB_PRINTER");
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
