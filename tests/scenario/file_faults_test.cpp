// Every write path of the system against a file system that fails: Save in
// the worksheet form, DIF and mail-merge (each with Overwrite and Backup),
// Configure's Save and Print to disk. Whatever call fails, the previous
// file stays under its own name with its content, no temporary file is
// left, and the user sees the message for the failure. A file the user
// made read-only is not replaced.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "harness/cell_entry.h"
#include "harness/test_system.h"
#include "platform/filesystem.h"

namespace mox::test {
namespace {

namespace fs = std::filesystem;
using Op = pc::FaultyFileSystem::Op;

// One way of writing the file OUT.<ext> from the worksheet prompt.
struct WritePath {
  const char* what;
  const char* file;    // the file written
  const char* backup;  // its backup name, or nullptr when it has no Backup
  // The keys from the worksheet prompt, with `answer` ("O" or "B") where
  // the question for an existing file is answered.
  std::string (*keys)(const std::string& answer);
};

// Clears a field and types `value` into it, then Enter.
std::string field(const std::string& value) {
  return "\x14" + value + "\r";
}

const WritePath kPaths[] = {
    {"Save", "OUT.TAB", "OUT.BAK",
     [](const std::string& a) { return "/S" + field("OUT.TAB") + a; }},
    {"DIF", "OUT.DIF", "OUT.BAK",
     [](const std::string& a) { return "/S" + field("OUT.DIF") + a + "\r\r"; }},
    {"mail-merge", "OUT.WS", "OUT.BAK",
     [](const std::string& a) { return "/S" + field("OUT.WS") + a + "\r\r"; }},
    {"Configure Save", "OUT.PRO", nullptr,
     [](const std::string&) { return std::string("/CSOUT\r"); }},
    {"Print to disk", "OUT.PRN", "OUT.BAK",
     [](const std::string& a) {
       return "/P" + field("A1:A3") + "\r\r" + field("") + "D" + field("OUT.PRN") + a;
     }},
};

struct Fault {
  const char* what;
  Op op;
  int nth;
  int error;
  bool backup_only;
  // The message the user sees; nullptr when the write succeeds all the
  // same (a file system without links keeps the backup by renaming).
  const char* message;
};

constexpr const char* kDiskFull = "92";
constexpr const char* kIoError = "Disk I/O error has occurred.";

const Fault kFaults[] = {
    {"no room for the temporary file", Op::create, 1, ENOSPC, false, kDiskFull},
    {"disk full while writing", Op::write, 1, ENOSPC, false, kDiskFull},
    {"file too large while writing", Op::write, 1, EFBIG, false, kDiskFull},
    {"sync fails", Op::fsync, 1, EIO, false, kIoError},
    {"close fails", Op::close, 1, EIO, false, kIoError},
    {"rename fails", Op::rename, 1, EIO, false, kIoError},
    {"final rename after the backup fails", Op::rename, 2, EIO, true, kIoError},
    {"no links: backup by rename", Op::link, 1, EPERM, true, nullptr},
};

class FileFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    t.prepare_worksheet();
    for (int16_t row = 1; row <= 3; ++row) {
      set_entry(t.st, std::to_string(row * 111));
      UPDATE(t.st, 1, row);
    }
    t.platform.fs = &faulty;
    // A profile statement, so that Configure's Save has lines to write.
    t.st.debug_on = 1;
  }

  // A fresh file: a failed commit may leave the backup a second name of
  // the file, which writing in place would change as well.
  void fresh(const std::string& name, const std::string& content) {
    t.remove_file(name);
    t.write_file(name, content);
  }

  void run(const std::string& keys) {
    t.st.double_escape = 0;
    t.type(keys);
    t.run("MOXTAB2");
  }

  bool shows_message(const char* message) const {
    const std::string text = message == kDiskFull ? TestSystem::message(92) : message;
    return t.message_line(1).find(text) != std::string::npos ||
           t.message_line(2).find(text) != std::string::npos;
  }

  std::vector<std::string> hidden_files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(t.dir())) {
      const std::string n = e.path().filename().string();
      if (n[0] == '.') names.push_back(n);
    }
    return names;
  }

  TestSystem t;
  pc::FaultyFileSystem faulty;
};

const std::string kOld = "the previous file\r\n";
const std::string kOlder = "an older backup\r\n";

TEST_F(FileFaults, ThePreviousFileSurvivesEveryFault) {
  for (const WritePath& path : kPaths) {
    for (const bool backup : {false, true}) {
      if (backup && path.backup == nullptr) continue;
      for (const Fault& fault : kFaults) {
        if (fault.backup_only && !backup) continue;
        SCOPED_TRACE(std::string(path.what) + (backup ? ", Backup: " : ", Overwrite: ") +
                     fault.what);
        TestSystem& s = t;
        fresh(path.file, kOld);
        if (path.backup) fresh(path.backup, kOlder);
        faulty.clear();
        faulty.fail(fault.op, fault.nth, fault.error);
        run(path.keys(backup ? "B" : "O"));
        ASSERT_TRUE(s.script_ended()) << s.screen();
        EXPECT_EQ(hidden_files(), std::vector<std::string>{});
        if (fault.message != nullptr) {
          EXPECT_TRUE(shows_message(fault.message)) << s.screen();
          EXPECT_EQ(s.read_file(path.file), kOld);
          // The backup holds the older backup, or the previous file when
          // only the last step failed; never anything new.
          if (path.backup) {
            const std::string bak = s.read_file(path.backup);
            EXPECT_TRUE(bak == kOlder || (backup && bak == kOld)) << bak;
          }
        } else {
          EXPECT_NE(s.read_file(path.file), kOld);
          EXPECT_EQ(s.read_file(path.backup), kOld);
        }
        faulty.clear();
        s.type("\r");
        s.run("MOXTAB2");
      }
    }
  }
}

TEST_F(FileFaults, BackupIsKeptOnlyWithTheNewFile) {
  for (const WritePath& path : kPaths) {
    if (path.backup == nullptr) continue;
    SCOPED_TRACE(path.what);
    fresh(path.file, kOld);
    t.remove_file(path.backup);
    faulty.clear();
    run(path.keys("B"));
    EXPECT_EQ(t.read_file(path.backup), kOld);
    EXPECT_NE(t.read_file(path.file), kOld);
    EXPECT_EQ(hidden_files(), std::vector<std::string>{});
  }
}

TEST_F(FileFaults, ReadOnlyFilesStayReadOnly) {
  for (const WritePath& path : kPaths) {
    for (const bool backup : {false, true}) {
      if (backup && path.backup == nullptr) continue;
      SCOPED_TRACE(std::string(path.what) + (backup ? ", Backup" : ", Overwrite"));
      const fs::path file = fs::path(t.dir()) / path.file;
      fresh(path.file, kOld);
      if (path.backup) t.remove_file(path.backup);
      fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
      run(path.keys(backup ? "B" : "O"));
      EXPECT_TRUE(shows_message(TestSystem::message(96).c_str())) << t.screen();
      EXPECT_EQ(t.read_file(path.file), kOld);
      EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
                fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
      if (path.backup) {
        EXPECT_FALSE(t.has_file(path.backup));
      }
      EXPECT_EQ(hidden_files(), std::vector<std::string>{});
      fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
      t.type("\r");
      t.run("MOXTAB2");
    }
  }
}

TEST_F(FileFaults, AWritableFileKeepsItsPermissions) {
  const fs::path file = fs::path(t.dir()) / "OUT.TAB";
  t.write_file("OUT.TAB", kOld);
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  run(kPaths[0].keys("O"));
  EXPECT_NE(t.read_file("OUT.TAB"), kOld);
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

}  // namespace
}  // namespace mox::test
