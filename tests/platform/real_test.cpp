/*
 * Checks which environment names drive_settings accepts as drives, using a lookup function passed
 * in, so the process's own environment plays no part.
 */
#include "platform/real.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace mox::pc {
namespace {

TEST(DriveSettings, EachSetLetterNamesItsDirectory) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> env;
    std::map<char, std::string> drives;
  };
  const Case cases[] = {
      {"nothing set", {}, {}},
      {"one drive", {{"MOXTAB_DRIVE_B", "/data/b"}}, {{'B', "/data/b"}}},
      {"first and last letters",
       {{"MOXTAB_DRIVE_A", "/a"}, {"MOXTAB_DRIVE_Z", "rel/z"}},
       {{'A', "/a"}, {'Z', "rel/z"}}},
      {"an empty setting is no setting", {{"MOXTAB_DRIVE_C", ""}}, {}},
      {"lower-case and other names are not drives",
       {{"MOXTAB_DRIVE_b", "/x"},
        {"MOXTAB_DRIVE_1", "/y"},
        {"MOXTAB_DRIVE_", "/z"},
        {"MOXTAB_DRIVE_BB", "/w"}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto lookup = [&](const char* name) -> const char* {
      // Like getenv, this gives null for a missing name but a pointer to an empty string for an
      // empty value, so drive_settings itself has to leave the empty one out. The pointers stay
      // valid because the table outlives the call.
      auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(drive_settings(lookup), c.drives);
  }
}

}  // namespace
}  // namespace mox::pc
