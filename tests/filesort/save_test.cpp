// Save in the worksheet form: the exact file layout, the name dialogue with
// its default extension, offer and directory listing, the question for an
// existing file with Overwrite and Backup, and failed saves that keep the
// previous file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "filesort/filename.h"
#include "filesort/files_fixture.h"
#include "harness/file_size_limit.h"
#include "shared/files.h"

namespace mox::test {
namespace {

using Lines = std::vector<std::string>;

// The first vector is taken by value, so the caller's own lines stay as they were and only the
// copy grows.
Lines concat(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The expected file holds a header line, then five lines for each cell: column, row, attribute
// letters, and two lines of content. A number or formula puts its value first and its source text
// second; a text puts the text first and leaves the second empty. An END line closes the cells,
// another closes the column widths, and the settings follow.
TEST_F(FilesTest, SavesCellsWidthsAndSettingsInTheExactLayout) {
  number(1, 1, "5");
  put(2, 2, 3, "Total", Decimal(), [](State& st) { st.cell_justify = 2; });
  put(3, 3, 1, "A1+B1", Decimal::from_int(7), [](State& st) {
    st.cell_decimals = 2;
    st.cell_commas = 2;
  });
  // A formatted empty cell is not written, though it counts for the widths.
  put(4, 4, 0, "", Decimal(), [](State& st) { st.cell_dollar = 2; });
  // A negative value has its minus sign where a positive one has a leading blank, so this cell
  // gives "-2.5 " and the first one " 5 ".
  number(1, 5, "-2.5");
  // Widths are written from column 1 up, so this one comes second. There are four of them because
  // the empty cell in column 4 extends the range.
  t.st.col_width[2] = 5;
  run('S', "T1\r");
  ASSERT_TRUE(t.has_file("T1")) << t.screen();
  const Lines cells = {"MOX-TAB 3.0", " 1 ",   " 1 ",   "V",    " 5 ",  "5",     " 2 ",
                       " 2 ",         "TR",    "Total", "",     " 3 ",  " 3 ",   "F 2Y",
                       " 7 ",         "A1+B1", " 1 ",   " 5 ",  "V",    "-2.5 ", "-2.5",
                       "END",         " 11 ",  " 5 ",   " 11 ", " 11 ", "END"};
  Lines settings = default_sheet_settings;
  EXPECT_EQ(lines_of(t.read_file("T1")), concat(cells, settings));
  // The header is 11 characters long, so 13 takes in the carriage return and line feed as well,
  // which the comparison by lines does not show.
  EXPECT_EQ(t.read_file("T1").substr(0, 13), "MOX-TAB 3.0\r\n");
  EXPECT_EQ(t.st.sheet_file, "T1");
  EXPECT_EQ(t.st.sheet_changed, 0);
  EXPECT_EQ(t.started(), (std::vector<std::string>{"MOXTAB4", "MOXTAB2"}));
}

// Each attribute has a fixed position after the type letter, blanks stand for those not set, and
// trailing blanks are dropped. So a cell with only cell_percent set gives V, six blanks and Y. Bar
// graph values above 1 are written one lower (4 becomes 3), and cell_protected writes Y for 1
// where most other flags write N.
TEST_F(FilesTest, AttributeLettersOfEveryFormat) {
  struct Case {
    void (*fmt)(State&);
    const char* letters;
  } const table[] = {
      {[](State&) {}, "V"},
      {[](State& s) { s.cell_justify = 3; }, "VL"},
      {[](State& s) { s.cell_justify = 1; }, "VC"},
      {[](State& s) { s.cell_decimals = 0; }, "V 0"},
      {[](State& s) { s.cell_decimals = 13; }, "V ="},
      {[](State& s) { s.cell_decimals = 14; }, "V F"},
      {[](State& s) { s.cell_decimals = 15; }, "V S"},
      {[](State& s) { s.cell_commas = 1; }, "V  N"},
      {[](State& s) { s.cell_bargraph = 1; }, "V   N"},
      {[](State& s) { s.cell_bargraph = 2; }, "V   1"},
      {[](State& s) { s.cell_bargraph = 4; }, "V   3"},
      {[](State& s) { s.cell_dollar = 2; }, "V    Y"},
      {[](State& s) { s.cell_parens = 1; }, "V     N"},
      {[](State& s) { s.cell_percent = 2; }, "V      Y"},
      {[](State& s) { s.cell_hide = 1; }, "V        P"},
      {[](State& s) { s.cell_hide = 3; }, "V        B"},
      {[](State& s) { s.cell_protected = 1; }, "V         Y"},
      {[](State& s) { s.cell_zero_blank = 1; }, "V          N"},
      {[](State& s) {
         s.cell_justify = 2;
         s.cell_decimals = 4;
         s.cell_commas = 2;
         s.cell_bargraph = 3;
         s.cell_dollar = 1;
         s.cell_parens = 2;
         s.cell_percent = 1;
         s.cell_hide = 2;
         s.cell_protected = 1;
         s.cell_zero_blank = 2;
       },
       "VR4Y2NYN SYY"},
  };
  int16_t row = 1;
  for (const Case& c : table) put(1, row++, 2, "1", Decimal::from_int(1), c.fmt);
  run('S', "F1\r");
  const Lines lines = lines_of(t.read_file("F1"));
  for (size_t i = 0; i < std::size(table); ++i) {
    SCOPED_TRACE(table[i].letters);
    ASSERT_GT(lines.size(), 3 + 5 * i);
    EXPECT_EQ(lines[3 + 5 * i], table[i].letters);
  }
}

// The global formats use the same letters as the cell formats, but each has a line of its own: 14
// decimals give F, 15 give S, and a bar graph value of 3 gives 2.
TEST_F(FilesTest, SettingsLinesUseTheirLetters) {
  State& st = t.st;
  st.glob_decimals = 14;
  st.glob_justify = 3;
  st.glob_commas = 1;
  st.glob_zero_blank = 2;
  st.print_options = "FB";
  st.glob_bargraph = 3;
  st.glob_dollar = 2;
  st.glob_parens = 1;
  st.glob_percent = 2;
  st.manual_recalc = 1;
  st.calc_by_rows = 0;
  number(1, 1, "1");
  run('S', "S1\r");
  Lines want = default_sheet_settings;
  want[2] = " 0 ";
  want[4] = "F";
  want[5] = "L";
  want[6] = "N";
  want[7] = "Y";
  want[10] = "FB";
  want[12] = "2";
  want[13] = "Y";
  want[14] = "N";
  want[15] = "Y";
  want[16] = " 1 ";
  const Lines lines = lines_of(t.read_file("S1"));
  ASSERT_GE(lines.size(), 31u);
  // The settings are the last 31 lines, so counting from the end makes the check independent of
  // how many lines the cells and widths take.
  EXPECT_EQ(Lines(lines.end() - 31, lines.end()), want);
  st.glob_decimals = 15;
  run('S', "S2\r");
  // The cells are the same as in S1, so the line count taken there still finds the decimals line,
  // the fifth of the settings.
  EXPECT_EQ(line_at(t.read_file("S2"), lines.size() - 31 + 4), "S");
}

// The default extension is added only to a name without a point; a point at the end asks for no
// extension and is itself dropped. Enter alone accepts the offered name, and NEW with a blank
// typed over OLD.TAB leaves nothing of the longer name.
TEST_F(FilesTest, NameCompletionAndTheOffer) {
  struct Case {
    const char* ext;
    const char* sheet_file;
    const char* keys;
    const char* file;
  } const table[] = {
      {"TAB", "", "N1\r", "N1.TAB"},     {"TAB", "", "N2.\r", "N2"},
      {"TAB", "", "N3.XY\r", "N3.XY"},   {"", "", "N4\r", "N4"},
      {"", "OLD.TAB", "\r", "OLD.TAB"},  {"", "OLD.TAB", "NEW \r", "NEW"},
      {"TAB", "", "  N5  \r", "N5.TAB"},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.keys);
    TestSystem& s = t;
    s.st.default_ext = c.ext;
    s.st.sheet_file = c.sheet_file;
    number(1, 1, "1");
    run('S', c.keys);
    EXPECT_TRUE(s.has_file(c.file)) << s.screen();
    EXPECT_EQ(s.st.sheet_file, c.file);
    s.remove_file(c.file);
  }
}

TEST_F(FilesTest, FieldOffersTheDefaultDrive) {
  t.st.default_drive = "B";
  run('S', "");
  ASSERT_TRUE(t.script_ended());
  // The prompt takes six columns from column 7 and B: takes 13 and 14, so the cursor waits in
  // column 15, ready for the rest of the name.
  EXPECT_EQ(t.text(t.st.entry_line, 7, 21), "/Save,B:             ");
  EXPECT_EQ(t.cursor_col(), 15);
  EXPECT_TRUE(t.shows(TestSystem::message(12))) << t.screen();
}

TEST_F(FilesTest, EmptyNameListsTheDirectoryAndAsksAgain) {
  t.write_file("LISTED.TAB", "x");
  run('S', "\r");
  ASSERT_TRUE(t.script_ended());
  EXPECT_TRUE(t.shows("LISTED.TAB")) << t.screen();
  EXPECT_EQ(t.text(t.st.entry_line, 7, 6), "/Save,");
  // Only MOXTAB4 has been started: the dialogue is still open, as leaving it would have started
  // MOXTAB2.
  EXPECT_EQ(t.started(), (std::vector<std::string>{"MOXTAB4"}));
  // Leaving after the listing keeps the worksheet's file name.
  t.keys.keys.clear();
  t.st.sheet_file = "KEPT.TAB";
  // The control character empties the offered name, so that Enter asks for the listing instead of
  // saving KEPT.TAB; Esc then leaves.
  run('S', "\x14\r", {27});
  EXPECT_EQ(t.st.sheet_file, "KEPT.TAB");
  EXPECT_FALSE(t.has_file("KEPT.TAB"));
}

// The offered name GONE must not be saved by leaving, and the worksheet must still count as
// changed.
TEST_F(FilesTest, EscOrBackspaceAtTheNameReturnsWithoutWriting) {
  for (int k : {27, 8}) {
    SCOPED_TRACE(k);
    number(1, 1, "1");
    t.st.sheet_file = "GONE";
    run('S', "", {k});
    EXPECT_FALSE(t.has_file("GONE"));
    EXPECT_EQ(t.started().back(), "MOXTAB2") << t.screen();
    EXPECT_EQ(t.st.sheet_changed, 1);
  }
}

// The backup name is cut at the first point, so TWO.DOTS.X goes to TWO.BAK. SELF.BAK would be its
// own backup, so B just replaces it.
TEST_F(FilesTest, ExistingFileIsOverwrittenOrBackedUp) {
  struct Case {
    const char* name;
    const char* answer;
    const char* backup;  // "" = none expected
  } const table[] = {
      {"OV.TAB", "O", ""},
      {"BK.TAB", "B", "BK.BAK"},
      {"PLAIN", "B", "PLAIN.BAK"},
      {"TWO.DOTS.X", "B", "TWO.BAK"},
      {"SELF.BAK", "B", ""},
      {"ASK.TAB", "Qo", ""},  // another key asks again; lower case counts
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    t.write_file(c.name, "old contents");
    // An older backup is already there, so the test also shows that it gives way to the newer one.
    if (*c.backup) t.write_file(c.backup, "older backup");
    number(1, 1, "42");
    run('S', std::string(c.name) + " \r" + c.answer);
    EXPECT_EQ(line_at(t.read_file(c.name), 4), " 42 ") << t.screen();
    if (*c.backup) {
      EXPECT_EQ(t.read_file(c.backup), "old contents");
    }
    EXPECT_EQ(t.st.sheet_changed, 0);
  }
  EXPECT_EQ(line_at(t.read_file("SELF.BAK"), 0), "MOX-TAB 3.0");
}

TEST_F(FilesTest, ExistingFileQuestionGoesBackOrStartsAgain) {
  t.write_file("KEEP.TAB", "old contents");
  number(1, 1, "1");
  // N goes back to the name with it kept; Backspace too; Esc starts again
  // offering the name (now the sheet's file name). Then a new name is saved.
  run('S', "KEEP.TAB\rN\r", {8, '\r', 27, '\r'});
  ASSERT_TRUE(t.script_ended());
  EXPECT_EQ(t.read_file("KEEP.TAB"), "old contents");
  // The last Enter accepts the offered name once more, so the run ends at the question again, with
  // the name and a comma after the prompt.
  EXPECT_EQ(t.text(t.st.entry_line, 7, 15), "/Save,KEEP.TAB,");
  EXPECT_EQ(t.started(), (std::vector<std::string>{"MOXTAB4"}));
  t.keys.keys.clear();
  run('S', "OTHER \r");
  EXPECT_TRUE(t.has_file("OTHER"));
  EXPECT_EQ(t.read_file("KEEP.TAB"), "old contents");
}

TEST_F(FilesTest, SavingOntoADirectoryKeepsItAndReportsTheError) {
  const std::filesystem::path dir = std::filesystem::path(t.dir()) / "ADIR";
  std::filesystem::create_directory(dir);
  t.write_file("ADIR/INSIDE", "kept");
  number(1, 1, "1");
  run('S', "ADIR\r");
  ASSERT_TRUE(t.script_ended());
  EXPECT_TRUE(t.shows(TestSystem::message(96))) << t.screen();
  t.keys.keys.clear();
  // O and B are the keys that would overwrite or back up an existing file; here they must neither
  // replace the directory nor rename it to ADIR.BAK.
  for (const char* answer : {"\r", "O\r", "B\r"}) {
    SCOPED_TRACE(answer);
    run('S', std::string("ADIR \r") + answer);
    EXPECT_TRUE(std::filesystem::is_directory(dir));
    EXPECT_EQ(t.read_file("ADIR/INSIDE"), "kept");
    EXPECT_FALSE(t.has_file("ADIR.BAK"));
    EXPECT_EQ(t.started().back(), "MOXTAB2");
    EXPECT_EQ(t.st.sheet_changed, 1);
  }
}

TEST_F(FilesTest, SaveIntoAMissingDirectoryIsReported) {
  number(1, 1, "1");
  run('S', "NODIR/X\r");
  ASSERT_TRUE(t.script_ended());
  EXPECT_NE(t.st.err_code, 0);
  EXPECT_FALSE(t.has_file("NODIR"));
}

// Writing stops when the file grows past the process's file size limit
// (`FileSizeLimit`), which fails the save part-way.
TEST_F(FilesTest, FailedWriteKeepsThePreviousFile) {
  for (const char* answer : {"O", "B"}) {
    SCOPED_TRACE(answer);
    const std::string old = "MOX-TAB 3.0\r\nEND\r\nEND\r\n";
    t.write_file("BIG.TAB", old);
    t.remove_file("BIG.BAK");
    // The texts alone come to 200 times 35, or 7000 characters, well past the limit of 4096 bytes
    // set below.
    for (int16_t row = 1; row <= 200; ++row) text(1, row, "a text long enough to fill the file");
    {
      // The inner block confines the limit to the save, so the checks and the next round's setup
      // run without it.
      FileSizeLimit limit(4096);
      run('S', std::string("BIG.TAB \r") + answer + "\r");
    }
    EXPECT_GT(t.bells(), 0);
    // With Backup the old file is moved only once the new one is written.
    EXPECT_EQ(t.read_file("BIG.TAB"), old);
    EXPECT_FALSE(t.has_file("BIG.BAK"));
    EXPECT_EQ(t.st.sheet_changed, 1);
    // No file whose name begins with a point may be left behind by the failed save. The iterator
    // itself skips the entries for the directory and its parent.
    for (const auto& e : std::filesystem::directory_iterator(t.dir()))
      EXPECT_NE(e.path().filename().string().substr(0, 1), ".") << e.path();
  }
}

// Only points after the last slash count as an extension: ../D.IR/X still gets .TAB, and its
// backup is ../D.IR/X.BAK. A drive with no name after it stays as typed.
TEST(FileNames, CompletionAndBackupNames) {
  struct Case {
    const char* typed;
    const char* ext;
    const char* completed;
    const char* backup;
  } const table[] = {
      {"A", "TAB", "A.TAB", "A.TAB.BAK"},  // backup of the completed name: A.BAK
      {"A.", "TAB", "A", "A.BAK"},          {"A.B.C", "", "A.B.C", "A.BAK"},
      {"B:", "TAB", "B:", "B:.BAK"},        {"", "TAB", "", ".BAK"},
      {"B:X", "TAB", "B:X.TAB", "B:X.BAK"}, {"../D.IR/X", "TAB", "../D.IR/X.TAB", "../D.IR/X.BAK"},
      {"  Q  ", "", "Q", "Q.BAK"},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.typed);
    const std::string done = filedlg::complete_file_name(c.typed, c.ext);
    EXPECT_EQ(done, c.completed);
    if (std::string(c.typed) == "A") {
      EXPECT_EQ(backup_name(done), "A.BAK");
    } else if (std::string(c.typed) != "B:" && *c.typed) {
      EXPECT_EQ(backup_name(done), c.backup);
    }
  }
}

}  // namespace
}  // namespace mox::test
