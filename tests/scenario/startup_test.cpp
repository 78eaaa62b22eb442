// The start-up program: from a fresh state to the worksheet prompt, and the
// stops it makes when the message file or the worksheet program is missing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "harness/test_system.h"
#include "startup/moxtab.h"

namespace mox::test {
namespace {

std::string blank_line() {
  return std::string(80, ' ');
}

TEST(StartUp, ReachesTheWorksheetPromptWithTheScreenInItsAreas) {
  TestSystem t;
  t.start();
  ASSERT_TRUE(t.script_ended()) << t.screen();
  EXPECT_EQ(t.started(), (std::vector<std::string>{"MOXTAB", "MOXTAB2"}));
  EXPECT_EQ(t.st.started_ok, 1);
  EXPECT_EQ(t.st.main_started, 1);
  EXPECT_EQ(t.st.exit_status, 0);
  EXPECT_EQ(t.st.screen_width, 80);
  EXPECT_EQ(t.st.sheet_top_line, 1);
  EXPECT_EQ(t.st.status_line, 23);
  EXPECT_EQ(t.st.entry_line, 25);
  EXPECT_EQ(t.st.window_rows, 21);

  // Column border, worksheet lines with their row-number border, the two
  // message lines and the entry line, each in its colour.
  EXPECT_EQ(t.attr(1, 1), 0x1F);
  EXPECT_EQ(t.attr(1, 80), 0x1F);
  // The cell cursor on A1 (line 2, columns 4 to 14) has its own colour.
  EXPECT_EQ(t.attr(2, 4), t.st.cursor_color);
  for (int line : {2, 12, 22}) {
    EXPECT_EQ(t.attr(line, 3), 0x1F) << "line " << line;
    EXPECT_EQ(t.attr(line, 15), 0x3E) << "line " << line;
    EXPECT_EQ(t.attr(line, 80), 0x3E) << "line " << line;
  }
  EXPECT_EQ(t.attr(23, 40), 0x3E);
  EXPECT_EQ(t.attr(24, 40), 0x3E);
  EXPECT_EQ(t.attr(25, 40), 0x3E);

  EXPECT_EQ(t.text(25, 6, 1), ">");
  EXPECT_EQ(t.cursor_line(), 25);
  EXPECT_EQ(t.cursor_col(), 7);
  EXPECT_TRUE(t.cursor_visible());
}

// The colours start-up gives with no profile: on a colour terminal and on
// one without colours (the monochrome adapter).
TEST(StartUp, ColourDefaultsOnColourAndMonochromeTerminals) {
  struct Colour {
    const char* name;
    int16_t State::*field;
    int on_colour, on_mono;
  };
  const Colour table[] = {
      {"border", &State::border_color, 0x1F, 0x70},
      {"display", &State::display_color, 0x3E, 0x07},
      {"message", &State::message_color, 0x3E, 0x07},
      {"entry", &State::entry_color, 0x3E, 0x07},
      {"cursor", &State::cursor_color, 0x0C, 0x70},
      {"graph1", &State::graph1_color, 0x74, 0x07},
      {"graph2", &State::graph2_color, 0x0E, 0x07},
      {"graph3", &State::graph3_color, 0x2A, 0x07},
      {"help", &State::help_color, 0x0C, 0x70},
      {"protect", &State::protect_color, 0x3E, 0x07},
  };
  for (bool colour : {true, false}) {
    SCOPED_TRACE(colour ? "colour" : "monochrome");
    TestSystem t;
    if (!colour) t.no_colour();
    t.start();
    for (const Colour& c : table)
      EXPECT_EQ(t.st.*c.field, colour ? c.on_colour : c.on_mono) << c.name;
    EXPECT_EQ(t.st.color_adapter, colour ? 1 : 0);
    EXPECT_EQ(t.st.black_and_white, colour ? 0 : 1);
    EXPECT_EQ(t.attr(1, 1), colour ? 0x1F : 0x70);
    EXPECT_EQ(t.attr(12, 10), colour ? 0x3E : 0x07);
  }
}

// Colours set before the colour step (as the profile will) are kept on a
// colour terminal and replaced on a monochrome one; graph colours survive
// both.
TEST(StartUp, ChosenColoursAgainstTheMonochromeSet) {
  for (bool colour : {true, false}) {
    State st;
    st.display_color = 0x17;
    st.cursor_color = 0x4F;
    st.graph2_color = 0x05;
    st.black_and_white = colour ? 0 : 1;
    set_colours(st);
    SCOPED_TRACE(colour ? "colour" : "monochrome");
    EXPECT_EQ(st.display_color, colour ? 0x17 : 0x07);
    EXPECT_EQ(st.cursor_color, colour ? 0x4F : 0x70);
    EXPECT_EQ(st.help_color, colour ? 0x4F : 0x70);
    EXPECT_EQ(st.protect_color, colour ? 0x17 : 0x07);
    EXPECT_EQ(st.graph2_color, 0x05);
    EXPECT_EQ(st.graph1_color, colour ? 0x74 : 0x07);
  }
}

// Record 1 of a message file with `name` in bytes 1-11 and `version` in
// bytes 13-17, the rest of the built file kept.
std::string with_header(const std::string& file, const std::string& name,
                        const std::string& version) {
  std::string out = file;
  out.replace(0, name.size(), name);
  out.replace(12, version.size(), version);
  return out;
}

TEST(StartUp, MessageFileFaultsStopTheRunWithTheirText) {
  const std::string damaged = "MOXTAB.MSG File not found, or has been damaged.";
  const std::string version = "MOXTAB.MSG File is not the same version as MOXTAB program.";
  struct Case {
    const char* what;
    std::function<void(TestSystem&, const std::string&)> spoil;
    std::string expected;
  };
  const Case table[] = {
      {"missing", [](TestSystem& t, const std::string&) { t.remove_file("MOXTAB.MSG"); }, damaged},
      {"empty", [](TestSystem& t, const std::string&) { t.write_file("MOXTAB.MSG", ""); }, damaged},
      {"foreign header",
       [](TestSystem& t, const std::string& f) {
         t.write_file("MOXTAB.MSG", with_header(f, "MOX-DEX.MSG", "3.0"));
       },
       damaged},
      {"foreign header and other version",
       [](TestSystem& t, const std::string& f) {
         t.write_file("MOXTAB.MSG", with_header(f, "MOXTAB.MSG ", "2.0"));
       },
       damaged},
      {"other version",
       [](TestSystem& t, const std::string& f) {
         t.write_file("MOXTAB.MSG", with_header(f, "MOX-TAB.MSG", "2.1"));
       },
       version},
      {"header only",
       [](TestSystem& t, const std::string& f) { t.write_file("MOXTAB.MSG", f.substr(0, 80)); },
       damaged},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.what);
    TestSystem t;
    const std::string good = t.read_file("MOXTAB.MSG");
    ASSERT_GE(good.size(), 80u * 378);
    c.spoil(t, good);
    t.type("x");
    t.start();
    EXPECT_FALSE(t.script_ended());
    EXPECT_EQ(t.started(), (std::vector<std::string>{"MOXTAB"}));
    EXPECT_EQ(t.st.started_ok, 0);
    EXPECT_NE(t.st.exit_status, 0);
    EXPECT_EQ(t.st.exit_note, c.expected);
    EXPECT_EQ(t.text(12, 1, static_cast<int>(c.expected.size())), c.expected);
    EXPECT_EQ(t.text(12, static_cast<int>(c.expected.size()) + 1, 80),
              std::string(80 - c.expected.size(), ' '));
    for (int line : {1, 11, 13, 25}) EXPECT_EQ(t.line(line), blank_line()) << "line " << line;
    EXPECT_FALSE(t.st.files.is_open(2));
    EXPECT_EQ(t.keys.keys.size(), 1u) << "the start-up program read a key";
  }
}

TEST(StartUp, MissingWorksheetProgramStopsTheRun) {
  TestSystem t;
  t.without_program("MOXTAB2");
  t.start();
  const std::string text = "MOXTAB2.EXE is not on the disk. Program terminated.";
  EXPECT_FALSE(t.script_ended());
  EXPECT_EQ(t.started(), (std::vector<std::string>{"MOXTAB"}));
  EXPECT_EQ(t.st.started_ok, 0);
  EXPECT_NE(t.st.exit_status, 0);
  EXPECT_EQ(t.st.exit_note, text);
  EXPECT_EQ(t.text(t.st.status_line, 6, static_cast<int>(text.size())), text) << t.screen();
}

// The cell pool needs 6336 paragraphs of free memory at start-up.
TEST(StartUp, TooLittleMemoryStopsTheRun) {
  const std::string text = "There is not enough RAM memory for MOX-TAB to run.";
  struct {
    int32_t paragraphs;
    bool starts;
  } const table[] = {{0, false}, {2000, false}, {6336, false}, {6337, true}, {40000, true}};
  for (const auto& c : table) {
    SCOPED_TRACE(c.paragraphs);
    TestSystem t;
    t.platform.memory_paragraphs = c.paragraphs;
    t.start();
    EXPECT_EQ(t.script_ended(), c.starts);
    EXPECT_EQ(t.st.started_ok, c.starts ? 1 : 0);
    if (c.starts) {
      EXPECT_EQ(t.started(), (std::vector<std::string>{"MOXTAB", "MOXTAB2"}));
      EXPECT_EQ(t.st.exit_status, 0);
      continue;
    }
    EXPECT_EQ(t.started(), (std::vector<std::string>{"MOXTAB"}));
    EXPECT_NE(t.st.exit_status, 0);
    EXPECT_EQ(t.st.exit_note, text);
    EXPECT_EQ(t.line(1), blank_line());
    EXPECT_EQ(t.text(2, 1, static_cast<int>(text.size())), text);
  }
}

// A clock that types the scripted keys only once the start-up program has
// slept `after_ms`: keys typed while the logo is held, not before it.
class TypingClock : public pc::FixedClock {
 public:
  TypingClock(pc::ScriptedKeys& keys, std::string text, int after_ms)
      : keys_(keys), text_(std::move(text)), after_ms_(after_ms) {}
  void sleep_ms(int n) override {
    FixedClock::sleep_ms(n);
    if (!text_.empty() && ms >= after_ms_) {
      keys_.type(text_);
      text_.clear();
    }
  }

 private:
  pc::ScriptedKeys& keys_;
  std::string text_;
  int after_ms_;
};

// A key typed before the logo skips it; one typed while the logo is up ends
// it. Either way the key reaches the worksheet before the KEYIN text.
TEST(StartUp, KeyTypedDuringStartUpComesBeforeTheKeyinText) {
  for (bool during_logo : {false, true}) {
    SCOPED_TRACE(during_logo ? "typed while the logo is up" : "typed before the logo");
    TestSystem t;
    t.write_file("MOXTAB.PRO", "KEYIN hello[13]\r\n");
    TypingClock typing(t.keys, "x", 100);
    if (during_logo) {
      t.platform.clock = &typing;
    } else {
      t.type("x");
    }
    t.start();
    ASSERT_TRUE(t.script_ended()) << t.screen();
    EXPECT_EQ(t.text(2, 4, 6), "xhello") << t.screen();
    EXPECT_LT(typing.ms, during_logo ? 200 : 1);
  }
}

// Settings of MOXTAB.PRO in force once the worksheet program has started:
// the worksheet size (the cell index is made again at the profile's size),
// the screen width and lines, and the monochrome colours.
TEST(StartUp, ProfileSettingsReachTheWorksheet) {
  {
    TestSystem t;
    t.write_file("MOXTAB.PRO", "MAXIMUM COLUMNS 100\r\n");
    t.start();
    ASSERT_TRUE(t.script_ended()) << t.screen();
    EXPECT_EQ(t.st.max_cols, 100);
    EXPECT_EQ(t.st.max_rows, 163);
    EXPECT_EQ(t.st.index_cols, 100);
    EXPECT_EQ(t.st.index_rows, 163);
    EXPECT_EQ(t.st.cell_index.size(), 100u * 163u);
  }
  {
    TestSystem t;
    t.write_file("MOXTAB.PRO", "MAXIMUM LINES 100\r\nMAXIMUM COLUMNS 10\r\n");
    t.start();
    EXPECT_EQ(t.st.index_cols, 10);
    EXPECT_EQ(t.st.index_rows, 1638);
  }
  {
    TestSystem t;
    t.write_file("MOXTAB.PRO", "SCREEN WIDTH 40\r\nSCREEN LINES 20\r\n");
    t.start();
    ASSERT_TRUE(t.script_ended()) << t.screen();
    EXPECT_EQ(t.st.screen_width, 40);
    EXPECT_EQ(t.platform.video.columns(), 40);
    EXPECT_EQ(t.st.col_width[1], 9);
    EXPECT_EQ(t.st.entry_line, 20);
    EXPECT_EQ(t.text(20, 6, 1), ">") << t.screen();
  }
  {
    TestSystem t;
    t.write_file("MOXTAB.PRO", "BLACK AND WHITE\r\nBORDER COLOR WHITE ON BLUE\r\n");
    t.start();
    ASSERT_TRUE(t.script_ended()) << t.screen();
    EXPECT_EQ(t.st.color_adapter, 1);
    EXPECT_EQ(t.attr(1, 1), 0x70);
    EXPECT_EQ(t.attr(12, 10), 0x07);
  }
}

TEST(WorksheetPrompt, SlashQThenYEndsTheRun) {
  TestSystem t;
  t.type("/QY");
  t.start();
  EXPECT_FALSE(t.script_ended());
  EXPECT_EQ(t.started(), (std::vector<std::string>{"MOXTAB", "MOXTAB2"}));
  EXPECT_EQ(t.st.exit_status, 0);
  EXPECT_EQ(t.line(25), blank_line());
  EXPECT_EQ(t.cursor_line(), 1);
  EXPECT_EQ(t.cursor_col(), 1);
}

TEST(WorksheetPrompt, QuitAnsweredOtherwiseStaysAtThePrompt) {
  for (const char* answer : {"N", "\x1B", "\r"}) {
    SCOPED_TRACE(answer[0] == '\x1B' ? "Esc" : answer);
    // Quit asks only about a changed worksheet.
    TestSystem t;
    t.prepare_worksheet();
    t.st.sheet_changed = 1;
    t.type("/Q").type(answer);
    t.run("MOXTAB2");
    EXPECT_TRUE(t.script_ended());
    EXPECT_EQ(t.text(25, 6, 1), ">");
    EXPECT_EQ(t.text(25, 7, 10), std::string(10, ' '));
  }
}

TEST(WorksheetPrompt, MenuShowsTheCommandLineAndIgnoresUnknownLetters) {
  TestSystem t;
  t.type("/");
  t.start();
  EXPECT_EQ(t.text(25, 7, 1), "/");
  EXPECT_EQ(t.text(23, 6, static_cast<int>(TestSystem::message(3).size())), TestSystem::message(3));

  TestSystem u;
  // An unknown letter leaves the menu waiting for another; Esc then leaves.
  u.type("/").type("J");
  u.start();
  EXPECT_EQ(u.bells(), 0);
  EXPECT_EQ(u.text(25, 7, 1), "/");
  EXPECT_EQ(u.text(23, 6, static_cast<int>(TestSystem::message(3).size())), TestSystem::message(3));

  TestSystem v;
  v.type("/").type("J").key(27);
  v.start();
  EXPECT_EQ(v.text(25, 7, 1), " ");
}

}  // namespace
}  // namespace mox::test
