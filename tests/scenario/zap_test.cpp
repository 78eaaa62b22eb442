#include <gtest/gtest.h>

#include "harness/test_system.h"

namespace mox::test {
namespace {

// A key typed while Zap clears and redraws the worksheet is not lost: it is
// the first key of the fresh worksheet.
TEST(Zap, KeyTypedDuringTheRestartReachesTheFreshWorksheet) {
  TestSystem t;
  t.type("12\r/ZY/");
  t.start();
  ASSERT_TRUE(t.script_ended()) << t.screen();
  EXPECT_EQ(t.text(t.st.entry_line, 1, 7), "A1   >/") << t.screen();
  EXPECT_EQ(t.text(1 + t.st.sheet_top_line, 4, 8).find("12"), std::string::npos) << t.screen();
}

}  // namespace
}  // namespace mox::test
