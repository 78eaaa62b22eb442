/*
 * Checks how KEYWORD rewrites a text of the form KEYWORD(...) in place: date and time words are
 * filled from the platform clock, # from the page number, and other characters stay. Tests that
 * depend on the time set the fixed clock first, then pass a text through `expand` and compare the
 * cell text left in the state.
 */
#include "formula/keyword.h"

#include <gtest/gtest.h>

#include <string>

#include "fixtures.h"

namespace mox::testing_extfiles {
namespace {

class KeywordTest : public FormulaFilesTest {
 protected:
  std::string expand(const std::string& text) {
    st.cell_type = 3;
    st.cell_text = text;
    KEYWORD(st);
    return st.cell_text;
  }
  // The platform keeps a pointer to this clock, so a new time holds for every later expansion
  // until it is set again.
  void at(int year, int month, int day, int hour, int minute, int second) {
    clock.time = {year, month, day, hour, minute, second};
  }
};

struct Picture {
  const char* text;
  const char* expected;
};

// Capitals in a month word carry over, so MONTH gives JULY, but TODAY and DATE ignore case. DA and
// MO write bare numbers, DZ and MZ pad to two digits. The closing bracket may be missing, and only
// the last one is dropped: "YE))" keeps one.
TEST_F(KeywordTest, DateWordsAndPlaceholders) {
  at(1985, 7, 4, 14, 5, 9);
  const Picture cases[] = {
      {"KEYWORD(TODAY)", "July 4, 1985"},
      {"KEYWORD(DATE)", "July 4, 1985"},
      {"keyword(today)", "July 4, 1985"},
      {"KEYWORD(Date: date)", "July 4, 1985: July 4, 1985"},
      {"KEYWORD(MONTH)", "JULY"},
      {"KEYWORD(Month)", "July"},
      {"KEYWORD(month)", "July"},
      {"KEYWORD(MON DA)", "JUL 4"},
      {"KEYWORD(Mon)", "Jul"},
      {"KEYWORD(MO/DA/YE)", "7/4/85"},
      {"KEYWORD(MZ/DZ/YR)", "07/04/85"},
      {"KEYWORD(mz-dz-yr)", "07-04-85"},
      {"KEYWORD(YEAR)", "1985"},
      {"KEYWORD(YEAR", "1985"},
      {"KEYWORD(YE))", "85)"},
      {"KEYWORD()", ""},
      {"KEYWORD(", ""},
      {"KEYWORD(Total)", "Total"},
  };
  for (const Picture& p : cases) EXPECT_EQ(expand(p.text), p.expected) << p.text;
}

// September shows the difference between the two short forms; the longer word has to be matched
// first, or MONTH would be taken for MON with letters left over.
TEST_F(KeywordTest, MonthAbbreviationsTakeFourOrThreeLetters) {
  at(1985, 9, 21, 8, 0, 0);
  const Picture cases[] = {
      {"KEYWORD(MONT)", "SEPT"},
      {"KEYWORD(Mont)", "Sept"},
      {"KEYWORD(MON)", "SEP"},
      {"KEYWORD(MONTH DZ)", "SEPTEMBER 21"},
  };
  for (const Picture& p : cases) EXPECT_EQ(expand(p.text), p.expected) << p.text;
}

// A marker switches the hour to the 12-hour clock. Its wording sets only the style, while the time
// decides the half of the day: PM at 9 o'clock becomes AM. Hours 0 and 12 both show as 12, but
// without a marker hour 0 stays 00.
TEST_F(KeywordTest, TimeWithAndWithoutMarkers) {
  struct Timed {
    int hour, minute, second;
    const char* text;
    const char* expected;
  };
  const Timed cases[] = {
      {14, 5, 9, "KEYWORD(TIME)", "2:05:09 PM"},
      {9, 5, 9, "KEYWORD(time)", "9:05:09 AM"},
      {14, 5, 9, "KEYWORD(HZ:MI AM)", "02:05 PM"},
      {14, 5, 9, "KEYWORD(HZ:MI PM)", "02:05 PM"},
      {9, 5, 9, "KEYWORD(HZ:MI PM)", "09:05 AM"},
      {14, 5, 9, "KEYWORD(HZ:MI)", "14:05"},
      {14, 5, 9, "KEYWORD(HO:MN:SE)", "14:05:09"},
      {0, 30, 0, "KEYWORD(HO:MI a.m.)", "12:30 a.m."},
      {12, 0, 0, "KEYWORD(HO:MI a.m.)", "12:00 p.m."},
      {11, 0, 0, "KEYWORD(HO P.M.)", "11 A.M."},
      {13, 0, 0, "KEYWORD(HO am)", "1 pm"},
      {23, 59, 59, "KEYWORD(ho:mi:se pm)", "11:59:59 pm"},
      {0, 0, 0, "KEYWORD(HZ)", "00"},
  };
  for (const Timed& t : cases) {
    at(1985, 7, 4, t.hour, t.minute, t.second);
    EXPECT_EQ(expand(t.text), t.expected) << t.text << " at " << t.hour;
  }
}

// A page number of 0 is raised to 1 in the state itself, not just in the text.
TEST_F(KeywordTest, PageNumberStartsAtOne) {
  st.page_number = 0;
  EXPECT_EQ(expand("KEYWORD(Page #)"), "Page 1");
  EXPECT_EQ(st.page_number, 1);
  st.page_number = 12;
  EXPECT_EQ(expand("KEYWORD(# of #)"), "12 of 12");
}

TEST_F(KeywordTest, YearsPastTheCenturyKeepAllFourDigits) {
  at(2026, 12, 22, 6, 7, 8);
  EXPECT_EQ(expand("KEYWORD(TODAY)"), "December 22, 2026");
  EXPECT_EQ(expand("KEYWORD(DZ.MZ.YE)"), "22.12.26");
}

// The word must open the text and be followed directly by the bracket; otherwise nothing is
// replaced, not even a TODAY further on.
TEST_F(KeywordTest, OtherTextsAreLeftAlone) {
  for (const char* text : {"Total", "KEYWORD", "KEYWORDS(TODAY)", "", "A KEYWORD(TODAY)"}) {
    EXPECT_EQ(expand(text), text);
  }
}

}  // namespace
}  // namespace mox::testing_extfiles
