// Configure's Save: the name prompt, the directory listing, the file name
// rule, and files that cannot be written, which are reported and never
// leave a half-written profile in place of a good one.

#include <filesystem>
#include <string>

#include "configprint/configure_fixture.h"
#include "harness/file_size_limit.h"

namespace mox::test::configure {
namespace {

namespace fs = std::filesystem;

// The Save word and the 16-character name field as shown.
std::string field(std::string name) {
  // The resize pads a short name with blanks and would cut a long one. With the five characters of
  // the word and its comma the result is always 21 long, the length the tests read from column 18.
  name.resize(16, ' ');
  return "Save," + name;
}

// The names of the files in the test's directory that begin with `prefix`.
std::vector<std::string> files_starting(const TestSystem& t, const std::string& prefix) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(t.dir())) {
    const std::string n = e.path().filename().string();
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test. The order of the result is that of the directory and not defined.
    if (n.rfind(prefix, 0) == 0) names.push_back(n);
  }
  return names;
}

TEST_F(ConfigureTest, SaveOffersTheProfileNamedAtStartUp) {
  t.st.profile_arg = "MINE";
  run("S");
  EXPECT_EQ(entry_from(18, 21), field("MINE"));
  EXPECT_EQ(t.attr(t.st.entry_line, 30), t.st.entry_color);
  EXPECT_TRUE(t.shows(TestSystem::message(69))) << t.screen();
  // The field begins at column 18 + 5 = 23, so the cursor waits on the first letter of the offered
  // name.
  EXPECT_EQ(t.cursor_col(), 23);
}

TEST_F(ConfigureTest, SaveOffersNoNameForStatementsGivenAtStartUp) {
  // A leading slash marks statements and not a file name, so the text must not be offered as one.
  t.st.profile_arg = "/SCREEN LINES 30";
  run("S");
  EXPECT_EQ(entry_from(18, 21), field(""));
}

TEST_F(ConfigureTest, SaveFileNames) {
  // The rule behind these cases: blanks around the name and a drive in front are dropped, letters
  // become capitals, and everything from the first dot on gives way to .PRO. So A.B.C is saved as
  // A.PRO.
  const struct {
    const char* typed;
    const char* file;
  } table[] = {
      {"SET1", "SET1.PRO"}, {"set1", "SET1.PRO"},  {"SET1.TXT", "SET1.PRO"}, {"A.B.C", "A.PRO"},
      {"  X  ", "X.PRO"},   {"SET1.", "SET1.PRO"}, {"B:SET2", "SET2.PRO"},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.typed);
    TestSystem s;
    s.prepare_worksheet();
    s.st.max_cols = 100;
    s.st.max_rows = 163;
    // Saving under another name must leave the start-up name alone, which is checked after each
    // save.
    s.st.profile_arg = "KEEP";
    configure_with(s, std::string("S ") + c.typed + enter);
    EXPECT_TRUE(s.has_file(c.file)) << s.screen();
    EXPECT_EQ(s.read_file(c.file), "MAXIMUM COLUMNS 100\r\n");
    EXPECT_EQ(s.text(s.st.entry_line, 7, 11), "/Configure,");
    EXPECT_EQ(s.st.profile_arg, "KEEP");
    EXPECT_EQ(s.bells(), 0);
  }
}

TEST_F(ConfigureTest, SaveReplacesAnExistingProfile) {
  t.write_file("SET1.PRO", "OLD CURSOR\r\nTIMING\r\n");
  t.st.debug_on = 1;
  run(std::string("S SET1") + enter);
  // The old lines must be gone completely; a writer that appended or merged would leave TIMING
  // behind.
  EXPECT_EQ(t.read_file("SET1.PRO"), "DEBUG\r\n");
  EXPECT_EQ(files_starting(t, ".SET1"), std::vector<std::string>{});
}

TEST_F(ConfigureTest, SaveWithoutANameListsTheDisk) {
  for (const char* typed : {"", "B:", "  "}) {
    SCOPED_TRACE(typed);
    TestSystem s;
    s.prepare_worksheet();
    s.write_file("LISTED.PRO", "");
    s.st.profile_arg = "MINE";
    configure_with(s, std::string("S ") + typed + enter);
    EXPECT_TRUE(s.shows("LISTED.PRO")) << s.screen();
    // The field again, holding the name offered first.
    EXPECT_EQ(s.text(s.st.entry_line, 18, 21), field("MINE")) << s.screen();
    // An empty name must not be completed to a file called just .PRO.
    EXPECT_FALSE(s.has_file(".PRO"));
  }
}

TEST_F(ConfigureTest, SaveTwiceOffersTheStartUpNameAgain) {
  t.st.profile_arg = "MINE";
  run(std::string("S NEW") + enter + "S");
  EXPECT_TRUE(t.has_file("NEW.PRO"));
  // The offer comes from profile_arg, which a save does not change, and not from the name typed
  // last.
  EXPECT_EQ(entry_from(18, 21), field("MINE"));
}

TEST_F(ConfigureTest, SaveLeftWithEscapeOrBackspaceWritesNothing) {
  run(std::string("S NOPE") + esc);
  EXPECT_TRUE(at_menu()) << t.screen();
  // Backspace leaves from the first position of the field.
  run(std::string("S NOPE") + backspace);
  // Backspace after the fourth letter neither leaves the field nor erases anything: the whole name
  // is still shown.
  EXPECT_EQ(entry_from(18, 21), field("NOPE"));
  run(std::string("S") + backspace);
  EXPECT_TRUE(at_menu());
  EXPECT_EQ(files_starting(t, "NOPE"), std::vector<std::string>{});
}

// A profile that cannot be written is reported; Enter after the report
// returns to the worksheet, settings changed before stay changed.
TEST_F(ConfigureTest, SaveToAPlaceThatCannotBeWritten) {
  fs::create_directory(fs::path(t.dir()) / "DIRP.PRO");
  // The two cases fail for different reasons and have different messages: the first names a
  // directory that does not exist, the second a profile whose place is taken by a directory.
  const struct {
    const char* typed;
    int message;
  } table[] = {
      {"NODIR/X", 98},
      {"DIRP", 96},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.typed);
    TestSystem s;
    s.prepare_worksheet();
    fs::create_directory(fs::path(s.dir()) / "DIRP.PRO");
    s.st.timing_on = 1;
    configure_with(s, std::string("H 20") + enter + "S " + c.typed + enter);
    ASSERT_EQ(s.started().back(), "MOXTAB3");
    EXPECT_TRUE(s.shows(TestSystem::message(c.message))) << s.screen();
    EXPECT_EQ(s.bells(), 1);
    // The first script ended while the report was waiting, so the next key is queued and the run
    // resumes in MOXTAB3, where it stopped.
    s.type(enter);
    s.run("MOXTAB3");
    // The report's Enter ends the command through the common return.
    EXPECT_EQ(s.started().back(), "MOXTAB2") << s.screen();
    EXPECT_EQ(s.st.screen_lines, 20);
    EXPECT_TRUE(fs::is_directory(fs::path(s.dir()) / "DIRP.PRO"));
    EXPECT_EQ(files_starting(s, ".X"), std::vector<std::string>{});
    // The failed save must also close its file, or the data file number would still be in use for
    // the worksheet.
    EXPECT_FALSE(s.st.files.is_open(s.st.data_file));
  }
}

TEST_F(ConfigureTest, SaveOnAFullDiskKeepsThePreviousProfile) {
  const std::string good = "OLD CURSOR\r\nTIMING\r\n";
  t.write_file("GOOD.PRO", good);
  t.st.computer_name = "A COMPUTER WITH A LONG NAME";
  t.st.layout = "MED";
  t.st.debug_on = 1;
  {
    // The first line alone is longer than 16 bytes, so the write must fail. The block ends before
    // the checks, which lifts the limit again.
    FileSizeLimit limit(16);
    run(std::string("S GOOD") + enter + enter);
  }
  EXPECT_TRUE(back_at_worksheet()) << t.screen();
  EXPECT_EQ(t.read_file("GOOD.PRO"), good);
  EXPECT_EQ(files_starting(t, ".GOOD"), std::vector<std::string>{});
  EXPECT_FALSE(t.st.files.is_open(t.st.data_file));
  EXPECT_EQ(t.bells(), 1);
}

TEST_F(ConfigureTest, SaveOnAFullDiskShowsItsMessage) {
  t.st.computer_name = "A COMPUTER WITH A LONG NAME";
  {
    FileSizeLimit limit(8);
    // There is no second Enter here, so the run stops with the report still on the screen.
    run(std::string("S FULL") + enter);
  }
  ASSERT_TRUE(still_configuring());
  EXPECT_TRUE(t.shows(TestSystem::message(92))) << t.screen();
  EXPECT_FALSE(t.has_file("FULL.PRO"));
}

TEST_F(ConfigureTest, SaveWritesMemoryBeforeTheSizeItAllows) {
  // 64 by 256 is the default size and writes no size line, with or without a memory setting. 255
  // by 20000 is 5100000 cells, far above the usual 16384, so MEMORY has to be read before the
  // sizes that depend on it.
  const struct {
    int64_t memory_kb;
    int16_t cols, rows;
    const char* written;
  } table[] = {
      {0, 64, 256, ""},
      {1048576, 64, 256, "MEMORY 1048576\r\n"},
      {1048576, 64, 32767, "MEMORY 1048576\r\nMAXIMUM LINES 32767\r\n"},
      {4096, 255, 20000, "MEMORY 4096\r\nMAXIMUM COLUMNS 255\r\nMAXIMUM LINES 20000\r\n"},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.written);
    TestSystem s;
    s.prepare_worksheet();
    s.st.memory_kb = c.memory_kb;
    s.st.max_cols = c.cols;
    s.st.max_rows = c.rows;
    configure_with(s, std::string("S ") + "BIG" + enter);
    EXPECT_EQ(s.read_file("BIG.PRO"), c.written) << s.screen();
  }
}

}  // namespace
}  // namespace mox::test::configure
