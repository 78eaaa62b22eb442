// Configure's Color sub-command: the stepping of background and foreground,
// the sample, and every screen area shown in its new colour.
#include <string>

#include "configprint/configure_fixture.h"
#include "store/cellstore.h"

namespace mox::test::configure {
namespace {

TEST_F(ConfigureTest, ColorStepsBackgroundAndForeground) {
  const struct {
    int16_t start;
    const char* keys;
    int16_t result;
  } table[] = {
      {0x7E, "B", 0x0E},  // white background: the foreground alone
      {0x70, "B", 0x10},  // black on black becomes black on blue
      {0x1F, "F", 0x10},  // bright white foreground: the background alone
      {0x0F, "F", 0x01},  // black on black becomes blue on black
      {0x10, "F", 0x12},  // blue on blue is stepped once more
      {0x3E, "B", 0x4E},    {0x3E, "F", 0x3F},  {0x3E, "BBBBB", 0x0E},
      {0x21, "B", 0x31},    {0x21, "BB", 0x41},  // 0x11 never shows
      {0x02, "B", 0x12},    {0x02, "BB", 0x32},  // 0x22 is skipped
      {0x0C, "ffff", 0x01},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(std::to_string(c.start) + " " + c.keys);
    TestSystem s;
    s.prepare_worksheet();
    s.st.help_color = c.start;
    configure_with(s, std::string("CH") + c.keys);
    EXPECT_EQ(s.st.help_color, c.result);
    EXPECT_EQ(s.bells(), 0);
  }
}

TEST_F(ConfigureTest, ColorSampleNamesTheColourInItself) {
  const struct {
    const char* key;
    const char* word;
    int sample_col;
    int16_t State::*colour;
  } table[] = {
      {"B", "Border,", 31, &State::border_color},    {"D", "Display,", 32, &State::display_color},
      {"M", "Message,", 32, &State::message_color},  {"E", "Entry,", 30, &State::entry_color},
      {"C", "Cursor,", 31, &State::cursor_color},    {"H", "Help,", 29, &State::help_color},
      {"P", "Protect,", 32, &State::protect_color},  {"1", "1Bargraph,", 34, &State::graph1_color},
      {"2", "2Bargraph,", 34, &State::graph2_color}, {"3", "3Bargraph,", 34, &State::graph3_color},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.word);
    TestSystem s;
    s.prepare_worksheet();
    s.st.*c.colour = 0x3E;
    configure_with(s, std::string("c") + c.key);
    EXPECT_EQ(s.text(s.st.entry_line, 18, 6), "Color,");
    EXPECT_EQ(s.text(s.st.entry_line, 24, c.sample_col - 24), c.word);
    EXPECT_EQ(s.text(s.st.entry_line, c.sample_col, 15), "Yellow on Cyan ") << s.screen();
    EXPECT_EQ(s.attr(s.st.entry_line, c.sample_col), 0x3E);
    EXPECT_EQ(s.attr(s.st.entry_line, c.sample_col + 13), 0x3E);
    EXPECT_TRUE(s.shows(TestSystem::message(63))) << s.screen();
  }
}

TEST_F(ConfigureTest, ColorRefusesUnknownKeysWithABell) {
  run("CX");
  EXPECT_EQ(t.bells(), 1);
  EXPECT_TRUE(t.shows(TestSystem::message(62))) << t.screen();
  run("CHX");
  EXPECT_EQ(t.bells(), 2);
  EXPECT_EQ(entry_from(29, 12), "Light Red on") << t.screen();
}

TEST_F(ConfigureTest, ColorKeysBackOutOneLevelOrToTheMenu) {
  const int16_t help = t.st.help_color;
  // Enter and Backspace at the sample choose another area; Esc goes to the
  // menu; at the area question all three go to the menu.
  run(std::string("CH") + enter);
  EXPECT_TRUE(t.shows(TestSystem::message(62))) << t.screen();
  EXPECT_EQ(entry_from(24, 10), "          ");
  run(std::string("CH") + backspace + "D");
  EXPECT_EQ(entry_from(24, 8), "Display,");
  run(std::string("CH") + esc);
  EXPECT_TRUE(at_menu()) << t.screen();
  for (const char* k : {esc, enter, backspace}) {
    run(std::string("C") + k);
    EXPECT_TRUE(at_menu()) << t.screen();
  }
  EXPECT_EQ(t.st.help_color, help);
  EXPECT_EQ(t.bells(), 0);
}

// Screen places to look at: a worksheet cell away from the cursor, the
// row border, the message lines and the entry line.
struct Places {
  int sheet_attr, border_attr, message_attr, entry_attr, cursor_attr, frame;
};

Places look(const TestSystem& s) {
  return {s.attr(10, 40),
          s.attr(10, 1),
          s.attr(s.st.status_line, 60),
          s.attr(s.st.entry_line, 70),
          s.attr(2, 4),
          s.platform.video.border()};
}

TEST_F(ConfigureTest, ColorRepaintsEveryAreaInBothDisplayMethods) {
  const struct {
    const char* area;
    int16_t State::*colour;
    int Places::*place;
  } areas[] = {
      {"D", &State::display_color, &Places::sheet_attr},
      {"B", &State::border_color, &Places::border_attr},
      {"M", &State::message_color, &Places::message_attr},
      {"E", &State::entry_color, &Places::entry_attr},
      {"C", &State::cursor_color, &Places::cursor_attr},
  };
  for (int method : {1, 2}) {
    for (const auto& a : areas) {
      SCOPED_TRACE(std::string(a.area) + " display method " + std::to_string(method));
      TestSystem s;
      s.prepare_worksheet();
      s.st.display_method = static_cast<int16_t>(method);
      configure_with(s, std::string("C") + a.area + "B");
      ASSERT_EQ(s.started().back(), "MOXTAB3");
      const int16_t now = s.st.*a.colour;
      EXPECT_EQ(look(s).*a.place, now) << s.screen();
      if (a.colour == &State::display_color) {
        EXPECT_EQ(look(s).frame, now / 16);
      }
    }
  }
}

TEST_F(ConfigureTest, ColorShowsTheNewColourBeforeTheMenuIsLeft) {
  // With the worksheet still in Configure, the window, the cursor cell and
  // the entry line already show the new colours.
  run("CDB");
  ASSERT_TRUE(still_configuring());
  EXPECT_EQ(t.st.display_color, 0x4E);
  EXPECT_EQ(t.attr(10, 40), 0x4E) << t.screen();
  EXPECT_EQ(t.attr(2, 4), t.st.cursor_color);
  EXPECT_EQ(entry_from(32, 14), "Yellow on Red ");
  EXPECT_EQ(t.attr(t.st.entry_line, 32), 0x4E);
  run("CEF");
  EXPECT_EQ(t.st.entry_color, 0x3F);
  EXPECT_EQ(t.attr(t.st.entry_line, 70), 0x3F);
  EXPECT_EQ(t.attr(t.st.entry_line, 24), 0x3F);
}

TEST_F(ConfigureTest, ColorOfBarGraphsShowsInTheirCells) {
  // A number shown as a bar of style 1 is drawn again in its new colour.
  t.st.glob_bargraph = 2;
  RETRIEVE(t.st, 2, 3);
  t.st.cell_type = t.st.type_number;
  t.st.cell_text = "3";
  t.st.cell_value = Decimal::from_int(3);
  UPDATE(t.st, 2, 3);
  run("C1F");
  ASSERT_TRUE(still_configuring());
  EXPECT_EQ(t.st.graph1_color, 0x75);
  bool found = false;
  for (int col = 15; col <= 26; ++col)
    if (t.attr(4, col) == 0x75) found = true;
  EXPECT_TRUE(found) << t.screen();
}

}  // namespace
}  // namespace mox::test::configure
