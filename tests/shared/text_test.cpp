/*
 * Checks the blank trimming, upper-casing and column cutting helpers against literal texts, each
 * test standing alone with no shared state.
 */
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
  // Trimming stops at the first character that isn't a blank, so the line feed shields the
  // carriage return before it.
  EXPECT_EQ(trim_blanks(" A\r\n "), "A\r\n");
}

TEST(TrimBlanksView, IsAViewIntoTheText) {
  const std::string text = "  XY  ";
  const std::string_view v = trim_blanks_view(text);
  EXPECT_EQ(v, "XY");
  // Equal addresses prove that nothing was copied: the view starts past the two leading blanks, so
  // `text` must outlive it.
  EXPECT_EQ(v.data(), text.data() + 2);
  EXPECT_TRUE(trim_blanks_view("   ").empty());
}

TEST(WithoutTrailingBlanks, KeepsTheBlanksAtTheStart) {
  EXPECT_EQ(without_trailing_blanks("  A B  "), "  A B");
  EXPECT_EQ(without_trailing_blanks("AB"), "AB");
  EXPECT_EQ(without_trailing_blanks("   "), "");
  EXPECT_EQ(without_trailing_blanks(""), "");
}

TEST(AsciiUpper, OnlyTheLettersAToZChange) {
  EXPECT_EQ(ascii_upper("abc xyz"), "ABC XYZ");
  EXPECT_EQ(ascii_upper("A1+b2*3"), "A1+B2*3");
  // These four characters sit directly outside a-z and A-Z, so a range check off by one would
  // change them.
  EXPECT_EQ(ascii_upper("`{@["), "`{@[") << "the neighbours of the letters stay";
  EXPECT_EQ(ascii_upper("\x81\x84\xA4"), "\x81\x84\xA4") << "code page 437 letters stay";
  EXPECT_EQ(ascii_upper(""), "");
}

TEST(TrimmedColumns, TakesTheColumnsAsFarAsTheTextReaches) {
  const std::string x = "FSALES   .TAB  B7 ";
  // Columns count from 1 and both ends are included: 2 to 15 cuts 14 characters, then trimming
  // drops the blanks in 14 and 15.
  EXPECT_EQ(trimmed_columns(x, 2, 15), "SALES   .TAB");
  EXPECT_EQ(trimmed_columns(x, 16, x.size()), "B7");
  EXPECT_EQ(trimmed_columns(x, 16, 100), "B7") << "beyond the end the text just stops";
  EXPECT_EQ(trimmed_columns(x, 1, 1), "F");
  EXPECT_EQ(trimmed_columns(x, 7, 9), "") << "blanks alone";
  EXPECT_EQ(trimmed_columns(x, x.size(), x.size()), "") << "the last column, a blank";
  // The text has 18 columns, so a range starting at 19 gives empty.
  EXPECT_EQ(trimmed_columns(x, x.size() + 1, x.size() + 5), "");
  EXPECT_EQ(trimmed_columns("", 1, 3), "");
}

}  // namespace
}  // namespace mox
