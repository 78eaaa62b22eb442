// The logo's lines in both widths, and the logo on the virtual screen.
#include "startup/logo.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "startup_fixture.h"

namespace mox::test {
namespace {

// Code page 437 double-line box characters.
const char kTL = static_cast<char>(201), kTR = static_cast<char>(187), kBL = static_cast<char>(200),
           kBR = static_cast<char>(188), kH = static_cast<char>(205), kV = static_cast<char>(186);

// Builds one horizontal edge of a box, inside + 2 characters long: edge(kTL, 53, kTR) gives 55
// characters, which fit a 56-wide line only after trimming.
std::string edge(char left, size_t inside, char right) {
  return std::string(1, left) + std::string(inside, kH) + right;
}

// Strips blanks at both ends, but no tabs or line ends. An all-blank text must return early:
// find_first_not_of gives npos there, and substr would throw on it.
std::string trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

TEST(Logo, LinesInBothWidths) {
  struct Case {
    int screen_width;
    size_t width;
    size_t main_inside;
  };
  // The form depends on a width step, not on an exact match: 132 takes the 56-wide form of 80, and
  // 60 takes the 40-wide form.
  for (const Case& c : {Case{80, 56, 53}, Case{40, 40, 38}, Case{132, 56, 53}, Case{60, 40, 38}}) {
    SCOPED_TRACE(c.screen_width);
    const auto lines = logo_lines(c.screen_width);
    for (const std::string& l : lines) EXPECT_EQ(l.size(), c.width);
    // Line numbers in this test count from 1 while lines[] counts from 0, hence n - 1. Blank lines
    // must still be filled with spaces to the full width, not left empty.
    for (int n : {1, 2, 3, 10, 15, 16, 22, 23, 24, 25})
      EXPECT_EQ(lines[n - 1], std::string(c.width, ' ')) << "line " << n;

    EXPECT_EQ(trimmed(lines[3]), edge(kTL, c.main_inside, kTR));
    EXPECT_EQ(trimmed(lines[8]), edge(kBL, c.main_inside, kBR));
    const char* inside[] = {"MOX-TAB  (tm)", "", "Version 3.0", "October 1, 1985"};
    for (int i = 0; i < 4; ++i) {
      const std::string box = trimmed(lines[4 + i]);
      // ASSERT, not EXPECT: front() and substr(1, ...) below need a box with both borders present.
      ASSERT_EQ(box.size(), c.main_inside + 2) << "line " << 5 + i;
      EXPECT_EQ(box.front(), kV);
      EXPECT_EQ(box.back(), kV);
      EXPECT_EQ(trimmed(box.substr(1, c.main_inside)), inside[i]);
      // Centred: the blanks on either side differ by at most one.
      const std::string in = box.substr(1, c.main_inside);
      // The empty row has no text to centre, and its find calls would return npos.
      if (*inside[i] != '\0') {
        const size_t left = in.find_first_not_of(' ');
        const size_t right = in.size() - 1 - in.find_last_not_of(' ');
        // The sizes are unsigned, so the smaller is taken from the larger. "MOX-TAB  (tm)" has 13
        // characters: 53 inside leaves 20 and 20, 38 inside leaves 12 and 13.
        EXPECT_LE(left > right ? left - right : right - left, 1u);
      }
    }
    for (int n = 11; n <= 14; ++n) EXPECT_NE(trimmed(lines[n - 1]), "") << "notice " << n;

    // The second box is smaller than the first, with text on its three
    // inside lines.
    const std::string top = trimmed(lines[16]);
    // The table gives no width for this box. It is read from the top edge, and the bottom edge and
    // the three rows must then agree with it.
    const size_t small = top.size() - 2;
    EXPECT_LT(small, c.main_inside);
    EXPECT_EQ(top, edge(kTL, small, kTR));
    EXPECT_EQ(trimmed(lines[20]), edge(kBL, small, kBR));
    for (int n = 18; n <= 20; ++n) {
      const std::string box = trimmed(lines[n - 1]);
      ASSERT_EQ(box.size(), small + 2) << "line " << n;
      EXPECT_EQ(box.front(), kV);
      EXPECT_EQ(box.back(), kV);
      EXPECT_NE(trimmed(box.substr(1, small)), "");
    }
  }
}

// On a shorter screen the logo gives up blank lines before text: those
// below it, then above it, then between its parts; then the smaller box;
// only below the main box and the notices is it cut.
TEST(Logo, FittedToShorterScreens) {
  const auto all = logo_lines(80);
  // Picks lines of the full 25-line logo by their numbers from 1, so each expectation below lists
  // the lines that survive.
  auto from = [&](std::initializer_list<int> numbers) {
    std::vector<std::string> out;
    for (int n : numbers) out.push_back(all[static_cast<size_t>(n - 1)]);
    return out;
  };
  // A taller screen adds no padding: 32 rows still give the 25 lines.
  EXPECT_EQ(fitted_logo_lines(80, 32), from({1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                             14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}));
  EXPECT_EQ(fitted_logo_lines(80, 24), from({1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                             13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}));
  // Five lines must go: the four blanks 22 to 25 below, then one of the three above.
  EXPECT_EQ(fitted_logo_lines(80, 20),
            from({2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}));
  // With the seven outer blanks gone, three more are needed, and these are 10, 15 and 16 between
  // the parts.
  EXPECT_EQ(fitted_logo_lines(80, 15),
            from({4, 5, 6, 7, 8, 9, 11, 12, 13, 14, 17, 18, 19, 20, 21}));
  // Once the smaller box (17 to 21) is dropped there is room again, so the blanks 10 and 15 come
  // back.
  EXPECT_EQ(fitted_logo_lines(80, 12), from({4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
  EXPECT_EQ(fitted_logo_lines(80, 10), from({4, 5, 6, 7, 8, 9, 11, 12, 13, 14}));
  EXPECT_EQ(fitted_logo_lines(80, 7), from({4, 5, 6, 7, 8, 9, 11}));
  EXPECT_EQ(fitted_logo_lines(40, 20).size(), 20u);
}

TEST(Logo, Column) {
  // The wide form stands at column 10 on 80 and on 132. The narrow one moves with half of the
  // spare columns, (79 - 40) / 2 = 19, and at 40 and 41, where that is 0, it stands at 1.
  const std::pair<int, int> table[] = {{80, 10}, {132, 10}, {40, 1}, {41, 1}, {60, 10}, {79, 19}};
  for (const auto& [width, col] : table) EXPECT_EQ(logo_column(width), col) << width;
}

using LogoScreen = StartupTest;

TEST_F(LogoScreen, ShownInTheDisplayColourWithTheCursorHidden) {
  struct Case {
    int video_columns;
    int16_t screen_width;
    int col;
  };
  // The last case sets a screen width of 60 on an 80-column display: the form and column follow
  // the setting, while the colour must still cover the 80 columns.
  for (const Case& c : {Case{80, 80, 10}, Case{40, 40, 1}, Case{80, 60, 10}}) {
    SCOPED_TRACE(c.screen_width);
    platform.video.set_mode(c.video_columns);
    // Old text in another attribute, so the checks below fail if show_logo draws over the screen
    // without clearing it.
    platform.video.write_string_direct("left over", 12, 1, 0x70);
    st.screen_width = c.screen_width;
    st.display_color = 0x1E;
    const int presents = terminal.presents;
    show_logo(st);
    const auto lines = logo_lines(c.screen_width);
    for (int n = 1; n <= 25; ++n) {
      const std::string shown(platform.video.line_bytes(n));
      // This comparison fixes the column of the logo; the trimmed one after it shows that nothing
      // else is left on the line.
      EXPECT_EQ(shown.substr(static_cast<size_t>(c.col - 1), lines[n - 1].size()), lines[n - 1])
          << "line " << n;
      EXPECT_EQ(trimmed(shown), trimmed(lines[n - 1])) << "line " << n;
      for (int col = 1; col <= c.video_columns; ++col)
        ASSERT_EQ(platform.video.at(n, col).attr, 0x1E) << "line " << n << " col " << col;
    }
    EXPECT_FALSE(platform.video.cursor_visible());
    EXPECT_GT(terminal.presents, presents);
    // find counts from 0 and c.col from 1, so their sum is the screen column of the box's left
    // side. It is looked up in terminal.shown to prove that the picture was presented and not just
    // written to video memory.
    const int box_col = c.col + static_cast<int>(lines[4].find(kV));
    EXPECT_EQ(terminal.shown.at(5, box_col).ch, static_cast<uint8_t>(kV));
  }
}

TEST_F(LogoScreen, HoldEndsAfterItsTimeOrAtAKeyThatStaysQueued) {
  const int64_t start = clock.ms;
  hold_logo(st, 1000);
  // The upper limit of 1100 leaves room for a hold that advances the clock in steps.
  EXPECT_GE(clock.ms - start, 1000);
  EXPECT_LT(clock.ms - start, 1100);
  EXPECT_EQ(keys.idle_waits, 0);

  // With a key already waiting the hold must return before any time passes, and leave the key for
  // the next reader.
  keys.type("a");
  const int64_t before_key = clock.ms;
  hold_logo(st, 1000);
  EXPECT_EQ(clock.ms, before_key);
  EXPECT_EQ(keys.keys.size(), 1u);
}

}  // namespace
}  // namespace mox::test
