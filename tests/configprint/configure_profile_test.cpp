// The profile writer: which lines Save writes and in what order, and the
// round trip through the profile reader, which must give back every
// setting Save keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "configprint/configure_fixture.h"
#include "configprint/profile_writer.h"
#include "console/screen.h"
#include "startup/moxtab.h"
#include "startup/profile.h"

namespace mox::test::configure {
namespace {

using Lines = std::vector<std::string>;

// Each case changes a few settings and compares the complete list of lines, so a line too many
// fails just like a missing one. An empty list says that the setting equals its default, is not
// kept by Save, or holds a value the writer leaves out.
TEST(ProfileWriter, LinesForSingleSettings) {
  const struct {
    const char* name;
    std::function<void(State&)> change;
    Lines lines;
  } table[] = {
      {"start-up defaults", [](State&) {}, {}},
      {"monochrome set",
       [](State& st) {
         // All ten colours have to match the monochrome set for the single line to stand for them;
         // no colour line may follow it.
         st.border_color = st.cursor_color = 0x70;
         st.display_color = st.message_color = st.entry_color = 0x07;
         st.help_color = 0x70;
         st.protect_color = 0x07;
         st.graph1_color = st.graph2_color = st.graph3_color = 0x07;
       },
       {"BLACK AND WHITE"}},
      {"monochrome set, bar colour of its own",
       [](State& st) {
         st.border_color = st.cursor_color = st.help_color = 0x70;
         st.display_color = st.message_color = st.entry_color = st.protect_color = 0x07;
         st.graph1_color = st.graph3_color = 0x07;
         // One colour outside the set does not undo the short form. The set is written first and
         // the odd colour after it, so that the reader applies the exception last.
         st.graph2_color = 0x0E;
       },
       {"BLACK AND WHITE", "GRAPH2 COLOR Yellow ON Black"}},
      {"Epson chosen in the menu",
       [](State& st) { st.printer_name = "Epson  "; },
       {"PRINTER NAME Epson  "}},
      {"printer named in upper case", [](State& st) { st.printer_name = "EPSON"; }, {}},
      {"computer", [](State& st) { st.computer_name = "ibm pc"; }, {}},
      {"32 columns, 256 lines",
       [](State& st) {
         // 32 columns would leave room for 16384 / 32 = 512 rows, so 256 is a choice of its own
         // and needs its own line.
         st.max_cols = 32;
         st.max_rows = 256;
       },
       {"MAXIMUM COLUMNS 32", "MAXIMUM LINES 256"}},
      {"100 columns, all their lines",
       [](State& st) {
         // 16384 / 100 rounded down is 163, the row count that follows from the column count, so
         // no line for the rows is expected.
         st.max_cols = 100;
         st.max_rows = 163;
       },
       {"MAXIMUM COLUMNS 100"}},
      {"64 columns, 100 lines", [](State& st) { st.max_rows = 100; }, {"MAXIMUM LINES 100"}},
      {"width from the Width command", [](State& st) { st.screen_width = 100; }, {}},
      {"width from the profile", [](State& st) { st.width_setting = 40; }, {"SCREEN WIDTH 40"}},
      {"border colour",
       [](State& st) { st.border_color = 0x4F; },
       {"BORDER COLOR Bright White ON Red"}},
      {"cursor colour, help following it",
       [](State& st) { st.cursor_color = st.help_color = 0x70; },
       {"CURSOR COLOR Black ON White"}},
      {"help colour of its own",
       [](State& st) { st.help_color = 0x1E; },
       {"HELP COLOR Yellow ON Blue"}},
      {"colour no profile can name", [](State& st) { st.entry_color = 0xF0; }, {}},
      {"floating", [](State& st) { st.glob_decimals = 14; }, {"DEFAULT FLOATING"}},
      {"scientific", [](State& st) { st.glob_decimals = 15; }, {"DEFAULT SCIENTIFIC"}},
      {"decimals", [](State& st) { st.glob_decimals = 0; }, {"DEFAULT DECIMALS 0"}},
      {"decimals out of range", [](State& st) { st.glob_decimals = 13; }, {}},
      {"commas set off", [](State& st) { st.glob_commas = 1; }, {"DEFAULT NO COMMAS"}},
      {"dollar set off", [](State& st) { st.glob_dollar = 1; }, {}},
      {"dollar set on", [](State& st) { st.glob_dollar = 2; }, {"DEFAULT DOLLAR SIGN"}},
      {"bar graphs", [](State& st) { st.glob_bargraph = 4; }, {"DEFAULT GRAPHICS 3"}},
      {"no bar graphs", [](State& st) { st.glob_bargraph = 1; }, {}},
      {"heading rows from row 0",
       [](State& st) {
         // The top row stays at 0 and gets no line; the bottom row alone describes rows 0 to 3.
         st.print_options = "H";
         st.heading_bottom = 3;
       },
       {"HEADING BOTTOM 3"}},
      {"heading and footing rows",
       [](State& st) {
         // The heading lines come first although F stands before H in the options: the order of
         // the letters has no influence on the order of the lines.
         st.print_options = "FH";
         st.heading_top = 1;
         st.heading_bottom = 2;
         st.footing_top = 9;
         st.footing_bottom = 10;
       },
       {"HEADING TOP 1", "HEADING BOTTOM 2", "FOOTING TOP 9", "FOOTING BOTTOM 10"}},
      {"page length the reader refuses", [](State& st) { st.page_lines = 0; }, {}},
      {"margin without its option", [](State& st) { st.left_margin = 12; }, {}},
      {"iterations", [](State& st) { st.iterations = 1; }, {}},
      {"sort ranks and case",
       [](State& st) {
         st.sort_numerals = 5;
         st.sort_case = 1;
       },
       {"SORT NUMERALS 5", "SORT Aa"}},
      {"bar characters",
       [](State& st) {
         // Bar characters are written as decimal codes even when they are printable: '#' becomes
         // [35].
         st.graph1_screen = 219;
         st.graph2_print = '#';
       },
       {"GRAPH1 SCREEN [219]", "GRAPH2 PRINT [35]"}},
      {"plain brackets",
       [](State& st) {
         st.bracket_open = '<';
         st.bracket_close = '>';
       },
       {"BRACKETS <>"}},
      {"brackets the reader would misread",
       [](State& st) {
         // An opening '[' would look like the start of a bracketed code, so it is written as [91].
         // The closing character then takes the same form, although 'x' could stand as it is.
         st.bracket_open = '[';
         st.bracket_close = 'x';
       },
       {"BRACKETS [91][120]"}},
      {"smart key",
       [](State& st) {
         st.smart_key[1] = 376;
         st.smart_text[1] = "Hello[13]";
       },
       {"TRANSLATE [376] TO Hello[13]"}},
      {"smart key text that a line cannot hold",
       [](State& st) {
         // Only what would be lost or misread is coded: the blank at either end becomes [32], the
         // semicolon [59], and carriage return and line feed [13][10]. The slash in the middle
         // stays.
         st.smart_key[1] = 65;
         st.smart_text[1] = " a;/b\r\nc ";
       },
       {"TRANSLATE [65] TO [32]a[59]/b[13][10]c[32]"}},
      {"print translation",
       [](State& st) {
         // Entry 3 is filled while 1 and 2 are left empty, so the writer must not stop at the
         // first empty entry of this table.
         st.xlat_code[3] = 156;
         st.xlat_text[3] = "[35]";
       },
       {"TRANSLATE PRINT [156] TO [35]"}},
      {"keys and exit",
       [](State& st) {
         // The assignments are deliberately not in the order of the lines: the exit program is set
         // second but written first.
         st.keyin_text = "/GF[13]";
         st.exit_program = "MENU";
         st.timing_on = 1;
       },
       {"ON EXIT RUN MENU", "KEYIN /GF[13]", "TIMING"}},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.name);
    TestSystem t;
    // Every case begins with a newly prepared state, so the changes of one case cannot add lines
    // to the next.
    t.prepare();
    c.change(t.st);
    EXPECT_EQ(profile_lines(t.st), c.lines);
  }
}

// Every setting Save keeps set away from its default, through the
// configuration dialogues where they reach it.
void change_everything(State& st) {
  st.computer_name = "Tandy 1000";
  st.printer_name = "Okidata";
  // These five printer strings have no lines of their own in the expected list. The round trip
  // still compares them, so they have to agree with what the reader sets up for the printer name
  // Okidata.
  st.pr_10cpi = "\x1E";
  st.pr_12cpi = "\x1C";
  st.pr_17cpi = "\x1D";
  st.pr_6lpi = "\x1B\x36";
  st.pr_8lpi = "\x1B\x38";
  st.keep_values = 0;
  st.max_cols = 32;
  st.max_rows = 256;
  st.smart_cursor = 2;
  st.entry_mode = 1;
  st.display_method = 2;
  st.layout = "MED";
  st.screen_lines = 30;
  // The height is kept in two fields and both are compared after the round trip. For the width
  // only width_setting is set, because a screen_width changed on its own writes no line.
  st.lines_setting = 30;
  st.width_setting = 100;
  st.default_width = 15;
  // A colour holds the background times 16 plus the foreground: 0x4F is background 4 and
  // foreground 15, written as Bright White ON Red.
  st.border_color = 0x4F;
  st.display_color = 0x17;
  st.message_color = 0x2E;
  st.entry_color = 0x30;
  st.cursor_color = 0x5A;
  st.graph1_color = 0x12;
  st.graph2_color = 0x23;
  st.graph3_color = 0x34;
  st.help_color = 0x61;
  st.protect_color = 0x0B;
  st.border_on = 0;
  st.calc_by_rows = 0;
  st.glob_decimals = 5;
  st.glob_justify = 1;
  // In these switches 1 means off and 2 means on. Commas need a line when they are off, while
  // dollar, parentheses and zero blank need one when they are on. The percent switch below is set
  // to off and so writes nothing.
  st.glob_commas = 1;
  // The stored value is one higher than the number in the profile: 3 is written as DEFAULT
  // GRAPHICS 2.
  st.glob_bargraph = 3;
  st.glob_dollar = 2;
  st.glob_parens = 2;
  st.glob_percent = 1;
  st.glob_zero_blank = 2;
  st.manual_recalc = 1;
  st.iterations = 7;
  st.global_formulas = 1;
  st.print_width = 132;
  st.page_lines = 66;
  // The print values below depend on these letters. A left margin without its option, for
  // instance, writes no line, as the table of single settings shows.
  st.print_options = "HODTMF";
  st.left_margin = 3;
  // Zero is a real choice for the top margin and must be written, whereas the heading top of 0
  // further down is left out.
  st.top_margin = 0;
  st.copies = 4;
  st.heading_top = 0;
  st.heading_bottom = 2;
  st.footing_top = 5;
  st.footing_bottom = 6;
  st.pr_init = "[27]@";
  // The nine ranks all differ, so two that were swapped in the writer or the reader would show up
  // in the comparison.
  st.sort_empty = 1;
  st.sort_spaces = 2;
  st.sort_special = 3;
  st.sort_lower = 4;
  st.sort_upper = 5;
  st.sort_numerals = 6;
  st.sort_negative = 7;
  st.sort_zero = 8;
  st.sort_positive = 255;
  st.sort_case = 2;
  st.graph1_screen = 219;
  st.graph2_screen = 42;
  st.graph3_screen = 1;
  st.graph1_print = '#';
  st.graph2_print = 'x';
  st.graph3_print = 200;
  st.bracket_open = '[';
  st.bracket_close = ';';
  st.insert_one_space = 1;
  st.smart_key[1] = 376;
  st.smart_text[1] = "Hello[13]";
  st.smart_key[2] = 315;
  st.smart_text[2] = "a;/b";
  st.smart_key[3] = 377;
  st.smart_text[3] = " lead and trail ";
  st.smart_key[4] = 'q';
  // The line break must be coded as [10] to keep the text on one line. The text also holds a code
  // and the word TO, so the reader must split the statement at the first TO only.
  st.smart_text[4] = "two\nlines [27] TO x";
  st.xlat_code[1] = 156;
  st.xlat_text[1] = "[35]";
  st.xlat_code[2] = 'e';
  st.xlat_text[2] = "E";
  st.default_drive = "B";
  st.default_ext = "WKS";
  st.exit_program = "MENU";
  st.keyin_text = "/GF[13]";
  st.debug_on = 1;
  st.timing_on = 1;
  st.exchange_cp437 = 1;
}

TEST(ProfileWriter, LinesInTheOrderOfTheStatementTable) {
  TestSystem t;
  t.prepare();
  change_everything(t.st);
  // The order counts as well as the wording. Changed settings with no line here are the five
  // printer strings, the heading top of 0 and the percent switch that is off.
  const Lines expected = {
      "COMPUTER NAME Tandy 1000",
      "PRINTER NAME Okidata",
      "OPTIMIZE MEMORY",
      "MAXIMUM COLUMNS 32",
      "MAXIMUM LINES 256",
      "SMART CURSOR",
      "NO QUOTE ON TEXT",
      "DISPLAY SLOW",
      "SCREEN LAYOUT MED",
      "SCREEN LINES 30",
      "SCREEN WIDTH 100",
      "COLUMN WIDTH 15",
      "BORDER COLOR Bright White ON Red",
      "DISPLAY COLOR White ON Blue",
      "MESSAGE COLOR Yellow ON Green",
      "ENTRY COLOR Black ON Cyan",
      "CURSOR COLOR Light Green ON Magenta",
      "GRAPH1 COLOR Green ON Blue",
      "GRAPH2 COLOR Cyan ON Green",
      "GRAPH3 COLOR Red ON Cyan",
      "HELP COLOR Blue ON Brown",
      "PROTECT COLOR Light Cyan ON Black",
      "BORDER OFF",
      "COLUMN CALCULATION",
      "DEFAULT DECIMALS 5",
      "DEFAULT JUSTIFY CENTER",
      "DEFAULT NO COMMAS",
      "DEFAULT GRAPHICS 2",
      "DEFAULT DOLLAR SIGN",
      "DEFAULT PARENTHESES",
      "DEFAULT ZERO BLANK",
      "MANUAL CALCULATION",
      "ITERATIONS 7",
      "GLOBAL FORMULAS",
      "PRINTER WIDTH 132",
      "LINES PER PAGE 66",
      "PRINTER OFFSET 3",
      "DOUBLE SPACE",
      "TOP MARGIN 0",
      "COPIES 4",
      "HEADING BOTTOM 2",
      "FOOTING TOP 5",
      "FOOTING BOTTOM 6",
      "PRINTER INIT [27]@",
      "SORT EMPTY 1",
      "SORT SPACES 2",
      "SORT SPECIAL CHAR 3",
      "SORT LOWER CASE 4",
      "SORT UPPER CASE 5",
      "SORT NUMERALS 6",
      "SORT NEGATIVE 7",
      "SORT ZERO 8",
      "SORT POSITIVE 255",
      "SORT IGNORE CASE",
      "GRAPH1 SCREEN [219]",
      "GRAPH2 SCREEN [42]",
      "GRAPH3 SCREEN [1]",
      "GRAPH1 PRINT [35]",
      "GRAPH2 PRINT [120]",
      "GRAPH3 PRINT [200]",
      "BRACKETS [91][59]",
      "INSERT ONE SPACE",
      "TRANSLATE [376] TO Hello[13]",
      "TRANSLATE [315] TO a[59]/b",
      "TRANSLATE [377] TO [32]lead and trail[32]",
      "TRANSLATE [113] TO two[10]lines [27] TO x",
      "TRANSLATE PRINT [156] TO [35]",
      "TRANSLATE PRINT [101] TO E",
      "DEFAULT DRIVE B",
      "DEFAULT EXTENSION WKS",
      "ON EXIT RUN MENU",
      "KEYIN /GF[13]",
      "DEBUG",
      "TIMING",
      "EXCHANGE CODE PAGE 437",
  };
  EXPECT_EQ(profile_lines(t.st), expected);
}

// ---- The round trip ----

// The settings a profile carries, as the system uses them: names compared
// as the reader upper-cases them, format switches as on or off, option
// letters in any order, texts with their bracketed codes expanded.
struct Settings {
  // Values are identified by their position alone, and a failure reports just that index, counted
  // from 0. Number 3, for example, is display_method. A setting not added to settings_of is not
  // covered by the round trip.
  std::vector<int> numbers;
  std::vector<std::string> texts;
};

std::string upper_trimmed(std::string s) {
  // The cast is needed because toupper is undefined for negative values, which a plain char above
  // 127 can be.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

Settings settings_of(State& st) {
  Settings s;
  // screen_width is left out on purpose, since Save does not keep it; only width_setting is
  // compared. The format switches follow separately because their raw values may differ without a
  // difference in effect.
  for (int16_t State::*f :
       {&State::keep_values,    &State::max_cols,        &State::max_rows,
        &State::display_method, &State::screen_lines,    &State::lines_setting,
        &State::width_setting,  &State::default_width,   &State::smart_cursor,
        &State::entry_mode,     &State::black_and_white, &State::border_color,
        &State::message_color,  &State::display_color,   &State::entry_color,
        &State::cursor_color,   &State::help_color,      &State::protect_color,
        &State::graph1_color,   &State::graph2_color,    &State::graph3_color,
        &State::border_on,      &State::calc_by_rows,    &State::glob_decimals,
        &State::glob_justify,   &State::glob_bargraph,   &State::manual_recalc,
        &State::iterations,     &State::global_formulas, &State::print_width,
        &State::page_lines,     &State::left_margin,     &State::top_margin,
        &State::copies,         &State::heading_top,     &State::heading_bottom,
        &State::footing_top,    &State::footing_bottom,  &State::sort_case,
        &State::sort_empty,     &State::sort_spaces,     &State::sort_special,
        &State::sort_lower,     &State::sort_upper,      &State::sort_numerals,
        &State::sort_negative,  &State::sort_zero,       &State::sort_positive,
        &State::graph1_screen,  &State::graph2_screen,   &State::graph3_screen,
        &State::graph1_print,   &State::graph2_print,    &State::graph3_print,
        &State::bracket_open,   &State::bracket_close,   &State::insert_one_space,
        &State::debug_on,       &State::timing_on,       &State::exchange_cp437})
    s.numbers.push_back(st.*f);
  // Only 2 counts as on. A switch set to 1 and one that comes back with some other value than 2
  // are therefore equal.
  for (int16_t State::*f : {&State::glob_commas, &State::glob_dollar, &State::glob_parens,
                            &State::glob_percent, &State::glob_zero_blank})
    s.numbers.push_back(st.*f == 2 ? 1 : 0);
  for (int i = 1; i <= 50; ++i) {
    s.numbers.push_back(st.smart_key[i]);
    s.numbers.push_back(st.xlat_code[i]);
  }
  std::string options = st.print_options;
  // Sorting makes the order of the letters irrelevant: HODTMF becomes DFHMOT, whatever order the
  // reader collected them in.
  std::sort(options.begin(), options.end());
  s.texts = {upper_trimmed(st.computer_name),
             upper_trimmed(st.printer_name),
             st.layout,
             options,
             st.pr_init,
             st.pr_10cpi,
             st.pr_12cpi,
             st.pr_17cpi,
             st.pr_6lpi,
             st.pr_8lpi,
             st.default_drive,
             st.default_ext,
             st.exit_program,
             st.keyin_text};
  for (int i = 1; i <= 50; ++i) {
    for (std::string* text : {&st.smart_text[i], &st.xlat_text[i]}) {
      // The expansion works on a copy, so taking the snapshot leaves the state unchanged. It is
      // needed because a;/b is written as a[59]/b, and the two match only once their codes are
      // expanded.
      std::string expanded = *text;
      STRING(st, expanded);
      s.texts.push_back(expanded);
    }
  }
  return s;
}

// Saves the settings with Configure's Save as NAME, puts every setting
// back to its default and reads the profile as the start-up program does.
void save_and_read_back(TestSystem& t, const Settings& before) {
  // Enter saves and returns to the menu; Esc then leaves the menu, which is why the worksheet
  // program must be the last one started.
  configure_with(t, std::string("S ROUND") + enter + esc);
  ASSERT_TRUE(t.has_file("ROUND.PRO")) << t.screen();
  ASSERT_EQ(t.started().back(), "MOXTAB2");
  // The defaults are restored between writing and reading, so that a changed value found
  // afterwards can only have come from the file. The profile name is set after this, out of reach
  // of the reset.
  set_defaults(t.st);
  t.st.profile_arg = "ROUND";
  PROFILE(t.st, t.line_console);
  // The reader has to accept every line in silence: a message, a bell or an exit status would mean
  // that Save wrote something the start-up program refuses.
  EXPECT_EQ(t.line_console.printed, std::vector<std::string>{}) << t.read_file("ROUND.PRO");
  EXPECT_EQ(t.line_console.bells, 0);
  EXPECT_EQ(t.st.exit_status, 0);
  // This must follow PROFILE, since it works on the state the reader has left; the colours are
  // compared only after it.
  set_colours(t.st);
  const Settings after = settings_of(t.st);
  // The loop below indexes both lists by the length of the first, so unequal lengths must stop the
  // check here.
  ASSERT_EQ(before.numbers.size(), after.numbers.size());
  for (size_t i = 0; i < before.numbers.size(); ++i)
    EXPECT_EQ(before.numbers[i], after.numbers[i]) << "number " << i;
  EXPECT_EQ(before.texts, after.texts) << t.read_file("ROUND.PRO");
}

TEST(ProfileRoundTrip, EverySettingComesBack) {
  TestSystem t;
  t.prepare_worksheet();
  change_everything(t.st);
  // The snapshot has to be taken first, because save_and_read_back overwrites the settings in
  // t.st.
  const Settings before = settings_of(t.st);
  save_and_read_back(t, before);
}

// With nothing changed the file is still created but holds no bytes, and the reader must accept it
// without a message.
TEST(ProfileRoundTrip, DefaultsWriteAnEmptyProfile) {
  TestSystem t;
  t.prepare_worksheet();
  const Settings before = settings_of(t.st);
  save_and_read_back(t, before);
  EXPECT_EQ(t.read_file("ROUND.PRO"), "");
}

TEST(ProfileRoundTrip, MonochromeDisplay) {
  TestSystem t;
  // The display type has to be chosen before the worksheet is prepared, as the preparation is what
  // sets black_and_white, checked just below.
  t.no_colour();
  t.prepare_worksheet();
  ASSERT_EQ(t.st.black_and_white, 1);
  // The monochrome set gives the bars 0x07, so 0x70 is an exception and adds the second line to
  // the file.
  t.st.graph1_color = 0x70;
  const Settings before = settings_of(t.st);
  save_and_read_back(t, before);
  EXPECT_EQ(t.read_file("ROUND.PRO"), "BLACK AND WHITE\r\nGRAPH1 COLOR Black ON White\r\n");
}

TEST(ProfileRoundTrip, SettingsChangedInTheDialogues) {
  TestSystem t;
  t.prepare_worksheet();
  // Layout, height, colours, matrix, a Smart Key and a printer, all typed.
  configure_with(t, std::string("L EDM") + enter + "H 20" + enter + "CDBBF" + esc + "C2F" + esc +
                        "M 10" + enter + " 999" + enter + "K=x[13]" + enter + esc + "PT" + esc);
  ASSERT_EQ(t.started().back(), "MOXTAB2");
  // 10 times 999 is 9990 cells, below the limit of 16384, so both numbers are kept as typed.
  EXPECT_EQ(t.st.max_cols, 10);
  EXPECT_EQ(t.st.max_rows, 999);
  const Settings before = settings_of(t.st);
  save_and_read_back(t, before);
}

}  // namespace
}  // namespace mox::test::configure
