// The test harness itself: its working directory, its files and its runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "harness/test_system.h"

namespace mox::test {
namespace {

namespace fs = std::filesystem;

TEST(TestSystemHarness, WorksInAFreshDirectoryWithTheMessageFileAndCleansUp) {
  const fs::path before = fs::current_path();
  // Declared outside the block because the path is still needed after both systems are destroyed,
  // when the directory must be gone.
  std::string dir;
  {
    TestSystem t;
    dir = t.dir();
    EXPECT_EQ(fs::current_path(), fs::path(dir));
    EXPECT_TRUE(t.has_file("MOXTAB.MSG"));
    EXPECT_EQ(t.read_file("MOXTAB.MSG").substr(0, 11), "MOX-TAB.MSG");
    // The explicit length of 5 keeps the bytes after the NUL; without it the string would end
    // after "a".
    t.write_file("NOTE.TXT", std::string("a\0b\r\n", 5));
    EXPECT_EQ(t.read_file("NOTE.TXT"), std::string("a\0b\r\n", 5));
    t.remove_file("NOTE.TXT");
    EXPECT_FALSE(t.has_file("NOTE.TXT"));
    TestSystem other;
    EXPECT_NE(other.dir(), dir);
  }
  EXPECT_FALSE(fs::exists(dir));
  EXPECT_EQ(fs::current_path(), before);
}

TEST(TestSystemHarness, ScriptedKeysReachThePrograms) {
  TestSystem t;
  t.type("/").key(27).type("/QY");
  t.start();
  // Key 27 leaves the menu opened by the first "/", so "/QY" quits and the run ends by itself, not
  // for want of keys.
  EXPECT_FALSE(t.script_ended());
  EXPECT_TRUE(t.keys.keys.empty());
}

TEST(TestSystemHarness, ScreenLookUps) {
  TestSystem t;
  t.type("/");
  t.start();
  EXPECT_EQ(t.entry().substr(0, 7), "A1   >/");
  // Offset 5 of the zero-based string is screen column 6, where the message text starts.
  EXPECT_EQ(t.message_line(1).substr(5, TestSystem::message(3).size()), TestSystem::message(3));
  EXPECT_TRUE(t.shows("A1   >/"));
  EXPECT_FALSE(t.shows("A1   >/Q"));
}

TEST(TestSystemHarness, MessagesReadFromTheBuiltFile) {
  EXPECT_FALSE(TestSystem::message(3).empty());
  EXPECT_FALSE(TestSystem::message(127).empty());
  // A number without a text yields an empty string, even one as far out as 100000.
  EXPECT_TRUE(TestSystem::message(2).empty());
  EXPECT_TRUE(TestSystem::message(100000).empty());
}

}  // namespace
}  // namespace mox::test
