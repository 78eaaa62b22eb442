// The note under the logo that names a recovery file of an earlier run.
#include "startup/recovery_note.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "startup/logo.h"
#include "startup_fixture.h"

namespace mox::test {
namespace {

TEST(RecoveryNote, Text) {
  EXPECT_EQ(recovery_note({"BUDGET.SAV"}, 70),
            "Unsaved work was kept in BUDGET.SAV. Load it with /L.");
  EXPECT_EQ(recovery_note({"A.SAV", "B.SAV", "MOXTAB.SAV"}, 70),
            "Unsaved work was kept in A.SAV and 2 more. Load them with /L.");
  EXPECT_EQ(recovery_note({"BUDGET.SAV"}, 20), "Unsaved work was kep");
}

class RecoveryNoteScreen : public StartupTest {};

// Only worksheet files with the extension SAV are named.
TEST_F(RecoveryNoteScreen, NamesTheWorksheetFilesKept) {
  write_file("JUNK.SAV", "not a worksheet\r\n");
  write_file("PLAN.TAB", "MOX-TAB 3.0\r\n");
  st.screen_width = 80;
  show_logo(st);
  EXPECT_FALSE(show_recovery_note(st));
  EXPECT_EQ(std::string(platform.video.line_bytes(23)), std::string(80, ' '));

  write_file("plan.sav", "MOX-TAB 3.0\r\nEND\r\n");
  show_logo(st);
  EXPECT_TRUE(show_recovery_note(st));
  const std::string line(platform.video.line_bytes(23));
  EXPECT_EQ(line.substr(static_cast<size_t>(logo_column(80) - 1), 51),
            "Unsaved work was kept in plan.sav. Load it with /L.");
  EXPECT_EQ(recovery_files(st), std::vector<std::string>{"plan.sav"});
}

}  // namespace
}  // namespace mox::test
