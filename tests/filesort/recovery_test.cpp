// The recovery file: its name, its content (the worksheet file Save would
// write, read without disturbing the cell the user is working on), when it
// is written and removed, and how often the image for a crash is built.

#include "filesort/recovery.h"

#include <gtest/gtest.h>

#include "filesort/files_fixture.h"
#include "platform/signals.h"

namespace mox::test {
namespace {

TEST(RecoveryName, BesideTheWorksheetsOwnFile) {
  const struct {
    const char* sheet;
    const char* recovery;
  } table[] = {
      {"", "MOXTAB.SAV"},
      {"BUDGET.TAB", "BUDGET.SAV"},
      {"BUDGET", "BUDGET.SAV"},
      {"A.B.C", "A.SAV"},
      {"DATA/PLAN.TAB", "DATA/PLAN.SAV"},
      {"B:PLAN.TAB", "B:PLAN.SAV"},
      // Never the worksheet's own file.
      {"PLAN.SAV", "PLAN.SAV.SAV"},
      {"plan.sav", "plan.sav.SAV"},
  };
  for (const auto& c : table) EXPECT_EQ(recovery_name(c.sheet), c.recovery) << c.sheet;
}

class RecoveryTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    number(1, 1, "12");
    text(2, 3, "Total");
    formula(1, 2, "A1*2", Decimal::parse("24"));
    t.st.sheet_changed = 1;
  }
};

TEST_F(RecoveryTest, HoldsWhatSaveWrites) {
  t.st.sheet_file = "BUDGET.TAB";
  ASSERT_TRUE(write_recovery_file(t.st));
  const std::string kept = t.read_file("BUDGET.SAV");
  run('S',
      "\x14"
      "COPY.TAB\r");
  EXPECT_EQ(kept, t.read_file("COPY.TAB"));
  EXPECT_EQ(line_at(kept, 0), "MOX-TAB 3.0");
}

TEST_F(RecoveryTest, LeavesTheCurrentCellAsItWas) {
  State& st = t.st;
  st.cell_type = 3;
  st.cell_text = "being typed";
  st.cell_value = Decimal::parse("7");
  st.cell_justify = 2;
  st.cell_decimals = 4;
  st.work_text = "work";
  st.err_code = 61;
  pc::Platform* const platform = st.pc;
  const std::string text = recovery_text(st);
  EXPECT_EQ(st.pc, platform);
  EXPECT_EQ(st.err_code, 61);
  EXPECT_NE(text.find("Total"), std::string::npos);
  EXPECT_EQ(st.cell_type, 3);
  EXPECT_EQ(st.cell_text, "being typed");
  EXPECT_EQ(st.cell_value.to_text(), Decimal::parse("7").to_text());
  EXPECT_EQ(st.cell_justify, 2);
  EXPECT_EQ(st.cell_decimals, 4);
  EXPECT_EQ(st.work_text, "work");
}

TEST_F(RecoveryTest, NothingIsWrittenWithoutUnsavedChanges) {
  t.st.sheet_changed = 0;
  EXPECT_FALSE(write_recovery_file(t.st));
  EXPECT_FALSE(t.has_file("MOXTAB.SAV"));
}

TEST_F(RecoveryTest, SaveRemovesTheWorksheetsRecoveryFile) {
  t.write_file("BUDGET.SAV", "MOX-TAB 3.0\r\n");
  t.write_file("OTHER.SAV", "MOX-TAB 3.0\r\n");
  run('S',
      "\x14"
      "BUDGET.TAB\r");
  EXPECT_TRUE(t.has_file("BUDGET.TAB"));
  EXPECT_FALSE(t.has_file("BUDGET.SAV"));
  EXPECT_TRUE(t.has_file("OTHER.SAV"));
  // Saved under a recovery file's name, the file saved stays.
  run('S',
      "\x14"
      "OTHER.SAV\rO");
  EXPECT_NE(t.read_file("OTHER.SAV"), "MOX-TAB 3.0\r\n");
  EXPECT_TRUE(t.has_file("OTHER.SAV"));
}

// The image for a crash: built at the first wait after a change, then at
// most once a second; a build put off is asked for when it is due.
TEST_F(RecoveryTest, ImageIsBuiltAtKeyWaitsAndNotTooOften) {
  State& st = t.st;
  st.sheet_file = "IMG.TAB";
  EXPECT_EQ(refresh_recovery_image(st, true), -1);
  ASSERT_TRUE(pc::write_recovery_image());
  const std::string first = t.read_file("IMG.SAV");
  EXPECT_NE(first.find("Total"), std::string::npos);

  text(2, 3, "Changed");
  t.clock.ms += 400;
  EXPECT_EQ(refresh_recovery_image(st, false), 600);
  ASSERT_TRUE(pc::write_recovery_image());
  EXPECT_EQ(t.read_file("IMG.SAV"), first);
  t.clock.ms += 600;
  EXPECT_EQ(refresh_recovery_image(st, false), -1);
  ASSERT_TRUE(pc::write_recovery_image());
  EXPECT_NE(t.read_file("IMG.SAV").find("Changed"), std::string::npos);

  // Saved: no image any more.
  st.sheet_changed = 0;
  t.remove_file("IMG.SAV");
  EXPECT_EQ(refresh_recovery_image(st, false), -1);
  EXPECT_FALSE(pc::write_recovery_image());
  EXPECT_FALSE(t.has_file("IMG.SAV"));
}

}  // namespace
}  // namespace mox::test
