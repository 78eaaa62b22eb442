/*
 * Checks the file layer against real files: name rules, path mapping, and numbered files opened
 * for text lines or fixed-length records. Each fixture test runs in a fresh scratch directory that
 * is also the current directory, so relative names reach the disk there. A test writes raw bytes
 * with spit, drives the FileTable or the free functions, then compares raw bytes, names or trap
 * codes. The table and the free functions share one Platform, whose drive settings decide where a
 * drive prefix leads.
 */
#include "shared/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/platform.h"
#include "shared/trap.h"

namespace mox {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X's in place, so the template must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/moxfilesXXXXXX";
    dir_ = mkdtemp(tmpl);
    old_ = fs::current_path();
    fs::current_path(dir_);
    table_.set_platform(&platform_);
  }
  // Files are closed first, then the scratch directory is left, and only then is it deleted, so
  // that neither an open file nor the current directory still lies inside it.
  void TearDown() override {
    table_.close_all();
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  // Binary mode keeps CR and LF as they are on disk. A missing file gives an empty string, not an
  // error.
  static std::string slurp(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static void spit(const std::string& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
  }
  // Returns 0 when nothing was thrown, so a test expecting "not 0" accepts a trap of whatever
  // other code. Exceptions other than Trap pass through and fail the test.
  int16_t trap_code(const std::function<void()>& f) {
    try {
      f();
    } catch (const Trap& t) {
      return t.code;
    }
    return 0;
  }

  std::string dir_;
  fs::path old_;
  // Declared before table_, which is given its address, so it is destroyed after the table.
  pc::Platform platform_;
  FileTable table_;
};

// The search for a dot starts after the last separator, / or \, and a drive prefix is kept. A name
// already ending in .BAK comes back unchanged, so backup and original can be the same file.
TEST(BackupName, ReplacesTheExtensionOfTheLastPart) {
  EXPECT_EQ(backup_name("SALES.TAB"), "SALES.BAK");
  EXPECT_EQ(backup_name("SALES"), "SALES.BAK");
  EXPECT_EQ(backup_name("A.B.C"), "A.BAK") << "from the first dot";
  EXPECT_EQ(backup_name("X."), "X.BAK");
  EXPECT_EQ(backup_name("B:X.TAB"), "B:X.BAK");
  EXPECT_EQ(backup_name("../D.IR/X"), "../D.IR/X.BAK") << "a dot of a directory does not count";
  EXPECT_EQ(backup_name("D.IR\\X.PRN"), "D.IR\\X.BAK");
  EXPECT_EQ(backup_name("OLD.BAK"), "OLD.BAK");
}

TEST(SameFileName, IgnoresCaseOnly) {
  EXPECT_TRUE(same_file_name("old.bak", "OLD.BAK"));
  EXPECT_TRUE(same_file_name("", ""));
  EXPECT_FALSE(same_file_name("OLD.BAK", "OLD.BA"));
  EXPECT_FALSE(same_file_name("OLD.BAK", "OLD.BAK "));
  EXPECT_FALSE(same_file_name("A", "B"));
}

TEST_F(FilesTest, TextLinesAreWrittenWithCrLfAndReadWithEitherEnding) {
  table_.open_output(1, "SHEET.MOX");
  table_.write_line(1, "MOX-TAB 3.0");
  table_.write_line(1, "");
  table_.write_line(1, "END");
  table_.close(1);
  EXPECT_EQ(slurp("SHEET.MOX"), "MOX-TAB 3.0\r\n\r\nEND\r\n");

  // The last line has no line end, yet it must still be returned as a line.
  spit("UNIX.TXT", "one\ntwo\r\nthree");
  table_.open_input(1, "UNIX.TXT");
  std::string line;
  std::vector<std::string> got;
  while (table_.read_line(1, line)) got.push_back(line);
  EXPECT_EQ(got, (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_TRUE(table_.eof(1));
  // At the end of the text input_line traps, while read_line reports the same state by returning
  // false.
  EXPECT_EQ(trap_code([&] { table_.input_line(1); }), err::read_past_end);
}

TEST_F(FilesTest, ADosEndOfFileMarkEndsTheText) {
  struct {
    const char* bytes;
    std::vector<std::string> lines;
  } const cases[] = {
      {"one\r\ntwo\r\n\x1a", {"one", "two"}},
      {"one\r\ntwo\x1a", {"one", "two"}},
      {"\x1a", {}},
      // Only the very last byte is the mark; elsewhere Ctrl-Z is text.
      {"a\x1a\r\nb\r\n", {"a\x1a", "b"}},
  };
  // In the second case the mark directly follows "two" and must not become part of that line. In
  // the third the file holds only the mark, so no line is read.
  for (const auto& c : cases) {
    spit("DOS.TXT", c.bytes);
    table_.open_input(1, "DOS.TXT");
    std::string line;
    std::vector<std::string> got;
    while (!table_.eof(1) && table_.read_line(1, line)) got.push_back(line);
    EXPECT_EQ(got, c.lines) << c.bytes;
    EXPECT_FALSE(table_.read_line(1, line));
    table_.close(1);
  }
}

TEST_F(FilesTest, OutputReplacesTheTargetOnlyWhenClosed) {
  spit("KEEP.MOX", "old contents");
  table_.open_output(1, "KEEP.MOX");
  table_.write_line(1, "new contents");
  // Until close, a reader of the target still sees the old bytes.
  EXPECT_EQ(slurp("KEEP.MOX"), "old contents");
  table_.close(1);
  EXPECT_EQ(slurp("KEEP.MOX"), "new contents\r\n");

  table_.open_output(1, "KEEP.MOX");
  table_.write_line(1, "abandoned");
  table_.discard(1);
  EXPECT_EQ(slurp("KEEP.MOX"), "new contents\r\n");
  // No temporary file is left behind either way.
  int entries = 0;
  for (auto& e : fs::directory_iterator(".")) entries += e.path().filename() != "KEEP.MOX";
  EXPECT_EQ(entries, 0);
}

TEST_F(FilesTest, NewFilesGetOrdinaryPermissions) {
  table_.open_output(1, "NEW.MOX");
  table_.close(1);
  struct stat sb;
  ASSERT_EQ(stat("NEW.MOX", &sb), 0);
  // umask can only be read by setting it, so it is put back at once. A mask of 022, for example,
  // makes the expected mode 0644.
  mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(sb.st_mode & 0777, 0666 & ~mask);
}

TEST_F(FilesTest, ExistingFilesAreFoundIgnoringCase) {
  spit("budget.mox", "x\n");
  EXPECT_TRUE(file_exists(&platform_, "BUDGET.MOX"));
  EXPECT_EQ(host_path(&platform_, "BUDGET.MOX"), "budget.mox");
  // A new file gets the name as typed.
  EXPECT_EQ(host_path(&platform_, "OTHER.MOX"), "OTHER.MOX");
  fs::create_directory("Sub");
  spit("Sub/data.dif", "y\n");
  // The directory part is matched ignoring case too, and a backslash separates parts. A directory
  // by itself does not count as a file.
  EXPECT_TRUE(file_exists(&platform_, "SUB\\DATA.DIF"));
  EXPECT_FALSE(file_exists(&platform_, "SUB"));
}

TEST_F(FilesTest, DrivePrefixesMapToDirectories) {
  spit("HERE.MOX", "x\n");
  // Drive A has no setting here, so its names are looked up in the current directory.
  EXPECT_TRUE(file_exists(&platform_, "A:HERE.MOX"));
  fs::create_directory("bdrive");
  spit("bdrive/THERE.MOX", "x\n");
  // The key is the upper-case letter; the prefix "b:" must find the same entry.
  platform_.drives['B'] = dir_ + "/bdrive";
  EXPECT_TRUE(file_exists(&platform_, "B:THERE.MOX"));
  EXPECT_TRUE(file_exists(&platform_, "b:there.mox"));
  EXPECT_FALSE(file_exists(&platform_, "B:HERE.MOX"));
  // A separator after the drive starts at that drive's root: its directory,
  // or the current one for a drive without a setting.
  fs::create_directory("bdrive/Sub");
  spit("bdrive/Sub/deep.mox", "x\n");
  EXPECT_TRUE(file_exists(&platform_, "B:\\THERE.MOX"));
  EXPECT_TRUE(file_exists(&platform_, "B:\\SUB\\DEEP.MOX"));
  EXPECT_EQ(host_path(&platform_, "B:\\SUB\\DEEP.MOX"), dir_ + "/bdrive/Sub/deep.mox");
  EXPECT_TRUE(file_exists(&platform_, "A:\\HERE.MOX"));
  EXPECT_EQ(host_path(&platform_, "A:/HERE.MOX"), "HERE.MOX");
}

TEST_F(FilesTest, FailuresRaiseTheSystemsErrorNumbers) {
  EXPECT_EQ(trap_code([&] { table_.open_input(1, "MISSING.MOX"); }), err::not_found);
  EXPECT_EQ(trap_code([&] { delete_file(&platform_, "MISSING.MOX"); }), err::not_found);
  EXPECT_EQ(trap_code([&] { table_.open_input(1, ""); }), err::bad_name);
  // Wildcards name no one file: they are refused, not made part of a name.
  spit("PLAN.MOX", "x\r\n");
  for (const char* wild : {"*.MOX", "PLAN.M?X", "B:*"}) {
    SCOPED_TRACE(wild);
    EXPECT_EQ(trap_code([&] { table_.open_output(1, wild); }), err::bad_name);
    EXPECT_EQ(trap_code([&] { table_.open_input(1, wild); }), err::bad_name);
    EXPECT_EQ(trap_code([&] { rename_file(&platform_, "PLAN.MOX", wild); }), err::bad_name);
    EXPECT_FALSE(file_exists(&platform_, wild));
  }
  // The explicit length keeps the zero byte in the name. Passed on as a C string it would end at
  // "A", which is why no file A may appear below.
  EXPECT_EQ(trap_code([&] { rename_file(&platform_, "PLAN.MOX", std::string("A\0B", 3)); }),
            err::bad_name);
  EXPECT_TRUE(fs::exists("PLAN.MOX"));
  EXPECT_FALSE(fs::exists("A"));
  EXPECT_EQ(trap_code([&] { table_.open_output(1, "NODIR/X.MOX"); }), err::not_found);
  // Root is not held back by permission bits, so the check would fail for it.
  if (geteuid() != 0) {
    fs::create_directory("ro");
    fs::permissions("ro", fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(trap_code([&] { table_.open_output(1, "RO/X.MOX"); }), err::permission_denied);
  }
  EXPECT_EQ(error_for_errno(ENOSPC), err::disk_full);
  EXPECT_EQ(error_for_errno(EMFILE), err::too_many_files);
  EXPECT_EQ(error_for_errno(EIO), err::device_io);
}

// A pipe or a device typed as a file name is refused at once: reading a
// pipe would wait for a writer and a device may never end, and writing
// would put a plain file in place of the device.
TEST_F(FilesTest, WritingThroughASymbolicLinkReplacesTheFileItNames) {
  fs::create_directory("real");
  spit("real/plan.mox", "old\r\n");
  fs::create_symlink("real/plan.mox", "PLAN.MOX");
  table_.open_output(1, "PLAN.MOX");
  table_.write_line(1, "new");
  table_.close(1);
  EXPECT_TRUE(fs::is_symlink("PLAN.MOX"));
  EXPECT_EQ(slurp("real/plan.mox"), "new\r\n");
  // The two entries are the link and the directory "real".
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 2)
      << "no temporary file left beside the link";
  EXPECT_EQ(std::distance(fs::directory_iterator("real"), fs::directory_iterator()), 1)
      << "no temporary file left beside the target";
}

TEST_F(FilesTest, PipesAndDevicesAreNotFiles) {
  ASSERT_EQ(mkfifo("PIPE.MOX", 0600), 0);
  EXPECT_EQ(trap_code([&] { table_.open_input(1, "PIPE.MOX"); }), err::bad_name);
  EXPECT_EQ(trap_code([&] { table_.open_records(1, "pipe.mox", 80); }), err::bad_name);
  EXPECT_EQ(trap_code([&] { table_.open_output(1, "PIPE.MOX"); }), err::bad_name);
  EXPECT_TRUE(fs::is_fifo("PIPE.MOX"));
  EXPECT_FALSE(file_exists(&platform_, "PIPE.MOX"));
  EXPECT_EQ(trap_code([&] { table_.open_input(1, "/dev/zero"); }), err::bad_name);
  EXPECT_EQ(trap_code([&] { table_.open_output(1, "/dev/null"); }), err::bad_name);
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  // A refused open must leave its file number free.
  EXPECT_FALSE(table_.is_open(1));
}

TEST_F(FilesTest, RecordsReadByNumberPaddedPastTheEnd) {
  spit("REC.DAT", "AAAABBBBCC");
  table_.open_records(4, "REC.DAT", 4);
  // Ten bytes make two whole records of 4; the remaining "CC" is not counted but can be read as
  // record 3, padded with blanks. Records count from 1, so 0 traps.
  EXPECT_EQ(table_.record_count(4), 2);
  EXPECT_EQ(table_.read_record(4, 2), "BBBB");
  EXPECT_EQ(table_.read_record(4, 1), "AAAA");
  EXPECT_EQ(table_.read_record(4, 3), "CC  ");
  EXPECT_EQ(table_.read_record(4, 1000), "    ");
  EXPECT_NE(trap_code([&] { table_.read_record(4, 0); }), 0);
}

TEST_F(FilesTest, OpenFilesAreKeptByNumber) {
  spit("A.TXT", "a\n");
  spit("B.TXT", "b\n");
  table_.open_input(1, "A.TXT");
  table_.open_input(3, "B.TXT");
  // Each number keeps its own reading position, and closing 1 leaves 3 open.
  EXPECT_EQ(table_.input_line(3), "b");
  EXPECT_EQ(table_.input_line(1), "a");
  table_.close(1);
  EXPECT_FALSE(table_.is_open(1));
  EXPECT_TRUE(table_.is_open(3));
  EXPECT_NE(trap_code([&] { table_.input_line(1); }), 0);
}

TEST_F(FilesTest, VeryLongLinesAreRead) {
  std::string big(1 << 20, 'x');
  spit("BIG.TXT", big + "\r\nnext\r\n");
  table_.open_input(1, "BIG.TXT");
  EXPECT_EQ(table_.input_line(1).size(), big.size());
  // Shows that reading goes on right after the CR LF of the line of 1,048,576 characters.
  EXPECT_EQ(table_.input_line(1), "next");
}

TEST_F(FilesTest, ListingMatchesAPrefixIgnoringCase) {
  spit("budget.mox", "");
  spit("BUDGET2.MOX", "");
  spit("other.mox", "");
  fs::create_directory("budgets");
  // The order is by byte value: "B" sorts before "b". Ignoring case, "budget.mox" would come
  // first, since "." is below "2". The directory "budgets" is left out.
  EXPECT_EQ(list_files(&platform_, "BUD"), (std::vector<std::string>{"BUDGET2.MOX", "budget.mox"}));
  EXPECT_EQ(list_files(&platform_, "").size(), 3u);
  EXPECT_EQ(list_files(&platform_, "A:").size(), 3u);
  // A mapped drive lists its own directory, with or without a separator.
  fs::create_directory("bdrive");
  spit("bdrive/Far.mox", "");
  spit("bdrive/near.dif", "");
  platform_.drives['B'] = dir_ + "/bdrive";
  for (const char* prefix : {"B:", "b:", "B:\\"})
    EXPECT_EQ(list_files(&platform_, prefix), (std::vector<std::string>{"Far.mox", "near.dif"}))
        << prefix;
  EXPECT_EQ(list_files(&platform_, "B:F"), (std::vector<std::string>{"Far.mox"}));
}

TEST_F(FilesTest, RenameAndDelete) {
  spit("OLD.MOX", "x");
  // The old name is found ignoring case; the new one is used as typed.
  rename_file(&platform_, "old.mox", "OLD.BAK");
  EXPECT_TRUE(fs::exists("OLD.BAK"));
  delete_file(&platform_, "old.bak");
  EXPECT_FALSE(fs::exists("OLD.BAK"));
}

}  // namespace
}  // namespace mox
