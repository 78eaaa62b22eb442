// The changed mark: every change that a Save would write makes Quit ask
// before the worksheet is lost; looking around and re-showing do not.
#include <gtest/gtest.h>

#include <string>

#include "entry_menu_fixture.h"

namespace mox::test::entry_menu {
namespace {

class ChangedMarkTest : public SheetTest {
 protected:
  // A1 holds 5 and the worksheet counts as saved.
  void saved_sheet() {
    t.st.smart_cursor = 0;
    run("5\r");
    t.st.sheet_changed = 0;
  }
};

TEST_F(ChangedMarkTest, ChangesThatASaveWritesSetTheMark) {
  struct Case {
    const char* keys;
    const char* what;
  } const table[] = {
      {"/FALL\rJR\r", "global justification"},
      {"/FALL\rD4\r\r", "global decimals"},
      {"/FALL\r$Y\r", "global dollar sign"},
      {"/FALL\rBN\r", "global bar graph"},
      {"/FALL\rZY\r", "global zero as blank"},
      {"/FALL\rPA\r", "protection of every cell"},
      {"/FA1\rPA\r", "protection of a cell"},
      {"/FA1\rJR\r", "justification of a cell"},
      {"/FA1\rW5\r\r", "a column width"},
      {"/GB", "border off"},
      {"/GM", "manual recalculation"},
      {"/GC", "column-by-column recalculation"},
      {"/GF", "show formulas"},
      {"/GZ", "zero as blank"},
      {"/BA1\r", "a cell blanked"},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.what);
    t.prepare_worksheet();
    saved_sheet();
    run(c.keys);
    EXPECT_EQ(t.st.sheet_changed, 1);
  }
}

TEST_F(ChangedMarkTest, TitlesSetTheMark) {
  saved_sheet();
  t.st.cursor_col = 2;
  t.st.cursor_row = 3;
  run("/TB");
  EXPECT_NE(t.st.title_row1, 0);
  EXPECT_EQ(t.st.sheet_changed, 1);
}

TEST_F(ChangedMarkTest, UnprotectingAnEmptyCellSetsTheMark) {
  saved_sheet();
  protect(2, 2);
  t.st.sheet_changed = 0;
  run("/FB2\rUA\r");
  EXPECT_FALSE(cell(2, 2).is_protected);
  EXPECT_EQ(t.st.sheet_changed, 1);
}

TEST_F(ChangedMarkTest, LookingAroundLeavesTheMarkAlone) {
  const char* const table[] = {
      "\x1b[B\x1b[C",  // arrows: the cursor moves
      "=C9\r",         // go to
      "/GS",           // the smart cursor is not part of the worksheet file
      "/FA1\rJ\x03",   // Format cancelled before an answer
      "/GA",           // automatic recalculation, which it already was
      "/T\x03",        // Title cancelled
      "!",             // recalculation
  };
  for (const char* keys : table) {
    SCOPED_TRACE(keys);
    t.prepare_worksheet();
    saved_sheet();
    run(keys);
    EXPECT_EQ(t.st.sheet_changed, 0);
  }
}

TEST_F(ChangedMarkTest, QuitAsksAfterFormatAll) {
  saved_sheet();
  run("/FALL\r$Y\r/Q");
  EXPECT_EQ(status1(), TestSystem::message(7));
}

}  // namespace
}  // namespace mox::test::entry_menu
