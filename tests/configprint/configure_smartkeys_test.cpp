// Configure's Smart Keys page: the page, the 300-character field and its
// cursor moves, storing, freeing and the table kept without gaps.
#include <string>

#include "configprint/configure_fixture.h"
#include "console/keyboard.h"

namespace mox::test::configure {
namespace {

constexpr int16_t alt_1 = 376, alt_2 = 377, alt_minus = 386, alt_equals = 387;

void define(State& st, int entry, int16_t code, const std::string& text) {
  st.smart_key[entry] = code;
  st.smart_text[entry] = text;
}

TEST_F(ConfigureTest, SmartKeyPageListsTheTwelveKeys) {
  define(t.st, 1, alt_2, "second");
  define(t.st, 2, 315, "F1 text");  // not one of the page's keys
  define(t.st, 3, alt_equals, std::string(90, 'x'));
  define(t.st, 4, alt_2, "second again");
  run("K");
  ASSERT_TRUE(still_configuring());
  EXPECT_EQ(t.text(1, 77, 3), "KEY");
  EXPECT_EQ(t.text(2, 1, 80), std::string(79, '\xC4') + " ");
  const char* labels = "1234567890-=";
  for (int i = 0; i < 12; ++i) EXPECT_EQ(t.text(i + 5, 1, 2), std::string(1, labels[i]) + " ");
  EXPECT_EQ(t.text(5, 3, 10), "          ");
  // The last entry of a key is the one listed.
  EXPECT_EQ(t.text(6, 1, 15), "2 second again ");
  EXPECT_EQ(t.text(16, 1, 80), "= " + std::string(75, 'x') + "   ");
  EXPECT_FALSE(t.shows("F1 text"));
  EXPECT_EQ(t.text(21, 1, 46), "Which Smart Key to define? (ESCAPE to exit)\x10 \x11");
  EXPECT_EQ(t.cursor_line(), 21);
  EXPECT_EQ(t.cursor_col(), 45);
  EXPECT_TRUE(t.cursor_visible());
  EXPECT_EQ(t.attr(1, 77), t.st.display_color);
}

TEST_F(ConfigureTest, SmartKeyFieldShowsTheTextAndRunsOverThreeLines) {
  define(t.st, 1, alt_minus, "[13]abc");
  run("K-");
  EXPECT_EQ(t.text(20, 1, 19), "SmartKey - \x10[13]abc");
  // 300 characters from line 20, column 13, then the closing mark.
  EXPECT_EQ(t.text(21, 1, 80), std::string(80, ' '));
  EXPECT_EQ(t.text(23, 72, 2), " \x11");
  EXPECT_EQ(t.attr(20, 13), t.st.entry_color);
  EXPECT_EQ(t.cursor_line(), 20);
  EXPECT_EQ(t.cursor_col(), 13);
}

TEST_F(ConfigureTest, SmartKeyTextIsStoredAsTyped) {
  run(std::string("K1Hello[13]") + enter);
  ASSERT_TRUE(still_configuring());
  EXPECT_EQ(t.st.smart_key[1], alt_1);
  EXPECT_EQ(t.st.smart_text[1], "Hello[13]");
  EXPECT_EQ(t.text(5, 1, 12), "1 Hello[13] ");
  // Control characters are text here.
  run(std::string("K2a\x01\x1a") + enter + esc);
  EXPECT_EQ(t.st.smart_key[2], alt_2);
  EXPECT_EQ(t.st.smart_text[2], "a\x01\x1a");
  EXPECT_TRUE(at_menu()) << t.screen();
}

TEST_F(ConfigureTest, SmartKeyEditIsCancelledWithEscape) {
  define(t.st, 1, alt_1, "old");
  run(std::string("K1new") + esc);
  EXPECT_EQ(t.st.smart_text[1], "old");
  EXPECT_EQ(t.text(21, 1, 26), "Which Smart Key to define?");
}

TEST_F(ConfigureTest, SmartKeyCursorMovesWrapAroundTheField) {
  // Each case: keys moving the cursor, then "Z" typed where it stands.
  const struct {
    const char* name;
    std::vector<int> moves;
    int position;  // where Z lands, 1-based
  } table[] = {
      {"up from 10", {9 * 333, 328}, 250},
      {"down from 250", {9 * 333, 328, 336}, 10},
      {"up from 100", {99 * 333, 328}, 20},
      {"down from 100", {99 * 333, 336}, 180},
      {"down from 227", {226 * 333, 336}, 300},
      {"down from 228", {227 * 333, 336}, 1},
      {"left at 1", {331}, 300},
      {"backspace at 1", {8}, 300},
      {"right at 300", {331, 333}, 1},
      {"left at 5", {4 * 333, 331}, 4},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.name);
    TestSystem s;
    s.prepare_worksheet();
    s.type("/CK1");
    for (int m : c.moves) {
      // n x Right is written as n * 333.
      if (m % 333 == 0 && m / 333 > 1) {
        for (int i = 0; i < m / 333; ++i) s.key(333);
      } else {
        s.key(m);
      }
    }
    s.type(std::string("Z") + enter);
    s.run("MOXTAB2");
    ASSERT_EQ(s.st.smart_key[1], alt_1) << c.name;
    const std::string& text = s.st.smart_text[1];
    ASSERT_EQ(text.size(), static_cast<size_t>(c.position)) << "'" << text << "'";
    EXPECT_EQ(text.back(), 'Z');
  }
}

TEST_F(ConfigureTest, SmartKeyTypingPastTheEndStoresTheText) {
  run("K1" + std::string(300, 'q') + "r");
  EXPECT_EQ(t.st.smart_text[1], std::string(300, 'q'));
  // The next edit does not inherit the field's switches: an arrow in the
  // Save field moves the cursor and does not end it.
  EXPECT_EQ(t.st.auto_enter, 0);
  EXPECT_EQ(t.st.arrows_end_entry, 0);
}

TEST_F(ConfigureTest, SmartKeyClearedTextFreesTheEntryAndClosesTheGap) {
  define(t.st, 1, 315, "F1");
  define(t.st, 2, alt_1, "one");
  define(t.st, 3, 316, "F2");
  run(std::string("K1") + "\x14" + enter);  // Ctrl-T clears the field
  EXPECT_EQ(t.st.smart_key[1], 315);
  EXPECT_EQ(t.st.smart_key[2], 316);
  EXPECT_EQ(t.st.smart_text[2], "F2");
  EXPECT_EQ(t.st.smart_key[3], 0);
  EXPECT_EQ(t.st.smart_text[3], "");
  // The key reader still finds the later definition.
  t.st.key_queue = std::string("\0<", 2);
  READKEY(t.st);
  EXPECT_EQ(t.st.key_code, 'F');
}

TEST_F(ConfigureTest, SmartKeyNewDefinitionReplacesEveryOlderOne) {
  define(t.st, 1, alt_2, "first");
  define(t.st, 2, 315, "F1");
  define(t.st, 3, alt_2, "second");
  run(std::string("K2\x14new") + enter);
  EXPECT_EQ(t.st.smart_key[1], alt_2);
  EXPECT_EQ(t.st.smart_text[1], "new");
  EXPECT_EQ(t.st.smart_key[2], 315);
  EXPECT_EQ(t.st.smart_key[3], 0);
  EXPECT_EQ(t.text(6, 1, 6), "2 new ");
}

TEST_F(ConfigureTest, SmartKeyFullTableTakesNoNewKey) {
  for (int i = 1; i <= 50; ++i) define(t.st, i, static_cast<int16_t>(400 + i), "x");
  run(std::string("K1abc") + enter);
  for (int i = 1; i <= 50; ++i) EXPECT_EQ(t.st.smart_key[i], 400 + i);
  EXPECT_EQ(t.bells(), 0);
}

TEST_F(ConfigureTest, SmartKeyPageLeftRedrawsTheWorksheet) {
  for (const char* k : {esc, enter, backspace}) {
    SCOPED_TRACE(testing::PrintToString(std::string(k)));
    TestSystem s;
    s.prepare_worksheet();
    configure_with(s, std::string("KX") + k);
    EXPECT_EQ(s.text(s.st.entry_line, 7, 11), "/Configure,") << s.screen();
    EXPECT_EQ(s.text(1, 4, 11), "     A     ") << s.screen();
    EXPECT_FALSE(s.shows("Which Smart Key"));
    EXPECT_EQ(s.st.redraw_pending, 0);
  }
}

}  // namespace
}  // namespace mox::test::configure
