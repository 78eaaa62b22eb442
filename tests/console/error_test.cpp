/*
 * Checks what ERROR shows for an error code, what it tidies up and which keys end its wait. The
 * fixture installs a message file and remembers PATH, because some tests point the search path at
 * a private directory. A test queues its keys and calls report, which stores the code and line in
 * st and runs ERROR; the screen, the files and the keys left over are then examined.
 */
#include "console/error.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "console_fixture.h"

namespace mox::test {
namespace {

constexpr int Enter = 13, F1 = 315;

class ErrorTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    MsgFileBuilder b;
    // Each text carries its own number, so the screen shows which message an error code selected.
    for (int n = 91; n <= 98; ++n) b.one_line(n, "Message " + std::to_string(n) + ".");
    install_messages(b);
    const char* path = std::getenv("PATH");
    // getenv returns null when the variable is not set, and a std::string must not be made from a
    // null pointer.
    old_path = path ? path : "";
  }
  void TearDown() override {
    // The environment belongs to the whole process, so a changed PATH would reach the tests that
    // run later.
    setenv("PATH", old_path.c_str(), 1);
    ConsoleTest::TearDown();
  }

  // ERROR reads its keys before it returns, so they have to be queued before this is called.
  void report(int16_t code, int32_t line = 100) {
    st.err_code = code;
    st.err_line = Decimal4::from(Decimal::from_int(line));
    ERROR(st);
  }

  // Puts an outside program named DEBUG on the search path; it leaves a
  // file "debug-ran" in the working directory when it runs.
  void install_debug() {
    std::filesystem::create_directory(dir / "bin");
    const auto prog = dir / "bin" / "DEBUG";
    std::ofstream(prog) << "#!/bin/sh\necho ran > debug-ran\n";
    std::filesystem::permissions(prog, std::filesystem::perms::owner_all);
    // This replaces the whole search path, so no other DEBUG on the machine can be found. The
    // script still runs, since it names /bin/sh in full and echo is built into the shell.
    setenv("PATH", (dir / "bin").c_str(), 1);
  }

  static std::string read_file(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::string old_path;
};

TEST_F(ErrorTest, EachErrorShowsItsText) {
  struct Case {
    int16_t code;
    std::string line1, line2;
  } cases[] = {
      {57, "Disk I/O error has occurred. Press ENTER.", ""},
      {72, "Disk I/O error has occurred. Press ENTER.", ""},
      {71, "Disk drive door open, or no disk in drive. Press ENTER.", ""},
      {61, "Message 92.", ""},
      {62, "Message 93.", ""},
      {64, "Message 94.", ""},
      {67, "Message 95.", ""},
      {68, "Message 91.", ""},
      {70, "Message 96.", ""},
      {53, "Message 98.", ""},
      {5, "A program error has occurred in MOX-TAB.",
       "Error 5 at line 1230. Press ENTER to continue."},
      {99, "A program error has occurred in MOX-TAB.",
       "Error 99 at line 1230. Press ENTER to continue."},
  };
  for (const auto& c : cases) {
    // Wipes the text of the previous case and shows that the report starts at column 6, with
    // columns 1 to 5 left alone.
    for (int l : {22, 23}) platform.video.write_string_direct(std::string(80, '#'), l, 1, 0x07);
    term.bells = 0;
    st.redraw_pending = 0;
    // The x and F1 must be read and passed over; if either ended the report, keys would be left in
    // the script.
    keys.type("x").key(F1).key(Enter);
    report(c.code, 1230);
    EXPECT_TRUE(keys.keys.empty()) << c.code << ": only Enter ends the report";
    EXPECT_EQ(text(22, 6, c.line1.size()), c.line1) << c.code;
    EXPECT_EQ(text(23, 6, c.line2.size()), c.line2) << c.code;
    EXPECT_EQ(text(22, 1, 5), "#####") << c.code;
    EXPECT_GE(term.bells, 1) << c.code;
    EXPECT_EQ(st.redraw_pending, 1) << c.code << ": Enter clears the titles";
    EXPECT_EQ(st.msg_no, 0) << c.code;
    EXPECT_EQ(st.err_code, c.code) << c.code;
  }
}

TEST_F(ErrorTest, TheProgramErrorNoticeIsInTheDisplayColour) {
  keys.key(Enter);
  report(5, 1230);
  // The ranges are the lengths of the texts: 40 characters from column 6 end at 45, and 46
  // characters end at 51.
  EXPECT_TRUE(attrs_are(22, 6, 45, kDisplay));
  EXPECT_TRUE(attrs_are(23, 6, 51, kDisplay));
  EXPECT_NE(line_text(22).find("notify the maker"), std::string::npos);
}

// Error 53 normally shows message 98. SetUp opened the file before it is removed here, so getting
// the notice also means that the report does not rely on that open file.
TEST_F(ErrorTest, WithoutTheMessageFileAnyNumberedErrorGetsTheNotice) {
  std::filesystem::remove("MOXTAB.MSG");
  keys.key(Enter);
  report(53, 77);
  EXPECT_EQ(text(22, 6, 40), "A program error has occurred in MOX-TAB.");
  EXPECT_EQ(text(23, 6, 45), "Error 53 at line 77. Press ENTER to continue.");
}

TEST_F(ErrorTest, TheMessageFileIsReopenedAfterAReport) {
  keys.key(Enter);
  report(62);
  EXPECT_TRUE(st.files.is_open(st.msg_file));
}

// Either the queued carriage return or the Smart Key text [13] would end the wait early. The typed
// Enter would then stay in the script, or the queue would be empty.
TEST_F(ErrorTest, WaitingReadsTheKeyboardNotTheQueueOrSmartKeys) {
  st.key_queue = "\r";
  st.smart_key[1] = 376;
  st.smart_text[1] = "[13]";
  keys.key(376).key(Enter);
  report(62);
  EXPECT_TRUE(keys.keys.empty());
  EXPECT_EQ(st.key_queue, "\r");
}

TEST_F(ErrorTest, DiskFullDropsThePartlyWrittenFileAndKeepsThePreviousOne) {
  std::ofstream("SHEET.WKS") << "previous";
  st.files.open_output(st.data_file, "SHEET.WKS");
  st.files.write(st.data_file, "partial");
  st.input_buf = "SHEET.WKS";
  keys.key(Enter);
  report(61);
  EXPECT_FALSE(st.files.is_open(st.data_file));
  EXPECT_EQ(read_file("SHEET.WKS"), "previous");
  // The entries are counted to catch a leftover of the partial file under whatever name it was
  // written.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 2) << "only the message file and the previous worksheet remain";
  EXPECT_EQ(text(22, 6, 11), "Message 92.");
}

TEST_F(ErrorTest, EnterClosesTheDataFileAndClearsTitles) {
  std::ofstream("IN.TXT") << "line\r\n";
  st.files.open_input(st.data_file, "IN.TXT");
  st.title_row1 = 3;
  st.title_rows = 2;
  st.title_col1 = 2;
  keys.key(Enter);
  report(62);
  EXPECT_FALSE(st.files.is_open(st.data_file));
  EXPECT_EQ(st.title_row1, 0);
  EXPECT_EQ(st.title_col1, 0);
  EXPECT_EQ(st.border_drawn, 0);
}

TEST_F(ErrorTest, AnExtendedKeyRunsDebugWhenEnabled) {
  install_debug();
  st.debug_on = 1;
  // F1 starts the program and does not end the report, so a second key is needed to finish.
  keys.key(F1).key(Enter);
  report(5);
  EXPECT_TRUE(std::filesystem::exists("debug-ran"));
  EXPECT_EQ(term.suspends, 1);
  EXPECT_TRUE(keys.keys.empty()) << "the report waits for Enter again afterwards";
}

TEST_F(ErrorTest, WithoutDebugExtendedKeysAreIgnored) {
  install_debug();
  st.debug_on = 0;
  keys.key(F1).key(Enter);
  report(5);
  EXPECT_FALSE(std::filesystem::exists("debug-ran"));
  EXPECT_EQ(term.suspends, 0);
}

TEST_F(ErrorTest, AMissingDebugProgramIsOnlyRecorded) {
  std::filesystem::create_directory(dir / "empty");
  setenv("PATH", (dir / "empty").c_str(), 1);
  st.debug_on = 1;
  keys.key(F1).key(Enter);
  report(5);
  // The failed start replaces the reported code 5 with not_found.
  EXPECT_EQ(st.err_code, err::not_found);
  EXPECT_EQ(keys.keys.size(), 1u) << "the report returned without waiting for Enter";
}

TEST_F(ErrorTest, TheTrapRecordsAndReportsAndTheCallerGoesOn) {
  keys.key(Enter);
  int32_t line = 0;
  bool after_raise = false;
  trapped(st, [&] {
    // The statement that raises the error must stay on the line right after this one, because its
    // line number is worked out as __LINE__ + 1.
    line = __LINE__ + 1;
    raise_error(err::overflow);
    after_raise = true;
  });
  // raise_error leaves the lambda at once, so the assignment after it is skipped; trapped then
  // reports the error and returns here normally.
  EXPECT_FALSE(after_raise);
  EXPECT_EQ(st.err_code, err::overflow);
  EXPECT_EQ(st.err_line, Decimal4::from(Decimal::from_int(line)));
  EXPECT_EQ(text(23, 6, 8), "Error 6 ");
  EXPECT_TRUE(keys.keys.empty());
}

}  // namespace
}  // namespace mox::test
