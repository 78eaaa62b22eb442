#include "shared/text.h"

#include <gtest/gtest.h>

#include <string>

namespace mox {
namespace {

TEST(TrimBlanks, DropsBlanksAtBothEndsOnly) {
  EXPECT_EQ(trim_blanks("  A B  "), "A B");
  EXPECT_EQ(trim_blanks("AB"), "AB");
  EXPECT_EQ(trim_blanks(" AB"), "AB");
  EXPECT_EQ(trim_blanks("AB "), "AB");
}

TEST(TrimBlanks, BlanksAloneAndEmptyGiveEmpty) {
  EXPECT_EQ(trim_blanks(""), "");
  EXPECT_EQ(trim_blanks("    "), "");
}

TEST(TrimBlanks, OnlyTheBlankIsTrimmed) {
  // Tabs and line ends are characters of the text, not blanks.
  EXPECT_EQ(trim_blanks("\tA\t"), "\tA\t");
  EXPECT_EQ(trim_blanks(" A\r\n "), "A\r\n");
}

TEST(TrimBlanksView, IsAViewIntoTheText) {
  const std::string text = "  XY  ";
  const std::string_view v = trim_blanks_view(text);
  EXPECT_EQ(v, "XY");
  EXPECT_EQ(v.data(), text.data() + 2);
  EXPECT_TRUE(trim_blanks_view("   ").empty());
}

}  // namespace
}  // namespace mox
