// Profile statements: what each one sets, which ones are invalid, and the
// rules that cut across the tables (prefix and whole matching in order,
// numbers and ranges, colours, codes, translation tables).
#include "startup/profile.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "startup_fixture.h"

namespace mox::test {
namespace {

using ProfileStatement = StartupTest;

// A member pointer picks the field, so one loop can test any int16_t field of State. A row checks
// a single field; a statement that sets two, such as MAXIMUM COLUMNS or BRACKETS, has a row for
// each.
struct FieldCase {
  std::string statement;
  int16_t State::*field;
  int expected;
};

// Each statement on a fresh default state, and the integer field it sets.
TEST_F(ProfileStatement, SetsItsField) {
  // Some expected values are derived. MAXIMUM COLUMNS n also sets max_rows to 16384 / n rounded
  // down: 100 gives 163 and 255 gives 64. A colour is background * 16 + foreground, so YELLOW ON
  // BLUE is 1 * 16 + 14 = 0x1E. SCREEN LINES rounds 31.6 to 32, and DEFAULT GRAPHICS n stores n +
  // 1. A character can be given as itself or as a code in brackets, [61] being '='; of "xyz" the
  // first is taken, in upper case.
  const FieldCase table[] = {
      {"OPTIMIZE MEMORY", &State::keep_values, 0},
      {"MAXIMUM COLUMNS 100", &State::max_cols, 100},
      {"MAXIMUM COLUMNS 100", &State::max_rows, 163},
      {"MAXIMUM COLUMNS 1", &State::max_rows, 16384},
      {"MAXIMUM COLUMNS 255", &State::max_rows, 64},
      {"MAXIMUM LINES 200", &State::max_rows, 200},
      {"MAXIMUM LINES 256", &State::max_rows, 256},
      {"DISPLAY SLOW", &State::display_method, 2},
      {"BIOS", &State::display_method, 2},
      {"ROM BIOS", &State::display_method, 2},
      {"ROMBIOS", &State::display_method, 2},
      {"SCREEN LINES 25 lines", &State::screen_lines, 25},
      {"SCREEN LINES 7", &State::screen_lines, 7},
      {"screen lines 32", &State::screen_lines, 32},
      {"SCREEN LINES 31.6", &State::screen_lines, 32},
      {"SCREEN LINES +20", &State::screen_lines, 20},
      {"SCREEN WIDTH 40", &State::width_setting, 40},
      {"SCREEN WIDTH 132", &State::width_setting, 132},
      {"COLUMN WIDTH", &State::default_width, 0},
      {"COLUMN WIDTH 75", &State::default_width, 75},
      {"COLUMN WIDTH 0.4", &State::default_width, 0},
      {"OLD CURSOR", &State::smart_cursor, 0},
      {"SMART CURSOR", &State::smart_cursor, 2},
      {"QUOTE ON TEXT", &State::entry_mode, 0},
      {"NO QUOTE ON TEXT", &State::entry_mode, 1},
      {"BLACK AND WHITE", &State::black_and_white, 1},
      {"BORDER COLOR WHITE ON BLUE", &State::border_color, 0x17},
      {"MESSAGE COLOR light red on black", &State::message_color, 0x0C},
      {"DISPLAY COLOR BRIGHT WHITE ON BROWN", &State::display_color, 0x6F},
      {"ENTRY COLOR Yellow On Cyan", &State::entry_color, 0x3E},
      {"CURSOR COLOR LIGHT MAGENTA ON WHITE", &State::cursor_color, 0x7D},
      {"HELP COLOR GRAY ON RED", &State::help_color, 0x48},
      {"PROTECT COLOR LIGHT CYAN ON MAGENTA", &State::protect_color, 0x5B},
      {"GRAPH1 COLOR LIGHT GREEN ON GREEN", &State::graph1_color, 0x2A},
      {"GRAPH2 COLOR BLACK ON CYAN", &State::graph2_color, 0x30},
      {"GRAPH3 COLOR LIGHT BLUE ON BLACK", &State::graph3_color, 0x09},
      {"BORDER COLOR YELLOW  ON  BLUE", &State::border_color, 0x1E},
      {"BORDER OFF", &State::border_on, 0},
      {"COLUMN CALCULATION", &State::calc_by_rows, 0},
      {"DEFAULT DECIMALS 0", &State::glob_decimals, 0},
      {"DEFAULT DECIMALS 12", &State::glob_decimals, 12},
      {"DEFAULT FLOATING", &State::glob_decimals, 14},
      {"DEFAULT SCIENTIFIC", &State::glob_decimals, 15},
      {"DEFAULT JUSTIFY LEFT", &State::glob_justify, 3},
      {"DEFAULT JUSTIFY R", &State::glob_justify, 2},
      {"default justify centre", &State::glob_justify, 1},
      {"DEFAULT COMMAS NO", &State::glob_commas, 0},
      {"DEFAULT NO COMMAS", &State::glob_commas, 0},
      {"DEFAULT GRAPHICS 1", &State::glob_bargraph, 2},
      {"DEFAULT GRAPHICS 3", &State::glob_bargraph, 4},
      {"DEFAULT DOLLAR SIGN", &State::glob_dollar, 2},
      {"DEFAULT $", &State::glob_dollar, 2},
      {"DEFAULT PARENTHESES", &State::glob_parens, 2},
      {"DEFAULT (", &State::glob_parens, 2},
      {"DEFAULT PERCENT", &State::glob_percent, 2},
      {"DEFAULT %", &State::glob_percent, 2},
      {"DEFAULT ZERO AS BLANK", &State::glob_zero_blank, 2},
      {"DEFAULT ZERO BLANK", &State::glob_zero_blank, 2},
      {"MANUAL CALCULATION", &State::manual_recalc, 1},
      {"ITERATIONS 1", &State::iterations, 1},
      {"ITERATIONS 99", &State::iterations, 99},
      {"GLOBAL FORMULAS", &State::global_formulas, 1},
      {"PRINTER WIDTH 132", &State::print_width, 132},
      {"PRINTER WIDTH 32000", &State::print_width, 32000},
      {"LINES PER PAGE 66", &State::page_lines, 66},
      {"LINES 60", &State::page_lines, 60},
      {"PRINTER OFFSET 5", &State::left_margin, 5},
      {"LEFT MARGIN 10", &State::left_margin, 10},
      {"TOP MARGIN 0", &State::top_margin, 0},
      {"COPIES 3", &State::copies, 3},
      {"HEADING TOP 1", &State::heading_top, 1},
      {"HEADING BOTTOM 0", &State::heading_bottom, 0},
      {"FOOTING TOP 99", &State::footing_top, 99},
      {"FOOTING BOTTOM 2", &State::footing_bottom, 2},
      {"SORT EMPTY 0", &State::sort_empty, 0},
      {"SORT SPACES 1", &State::sort_spaces, 1},
      {"SORT SPECIAL CHAR 2", &State::sort_special, 2},
      {"SORT LOWER CASE 3", &State::sort_lower, 3},
      {"SORT UPPER CASE 4", &State::sort_upper, 4},
      {"SORT NUMERALS 5", &State::sort_numerals, 5},
      {"SORT NEGATIVE 6", &State::sort_negative, 6},
      {"SORT ZERO 7", &State::sort_zero, 7},
      {"SORT POSITIVE 255", &State::sort_positive, 255},
      {"SORT Aa", &State::sort_case, 1},
      {"sort ignore case", &State::sort_case, 2},
      {"GRAPH1 SCREEN [219]", &State::graph1_screen, 219},
      {"GRAPH2 SCREEN #", &State::graph2_screen, '#'},
      {"GRAPH3 SCREEN xyz", &State::graph3_screen, 'X'},
      {"GRAPH1 PRINT +", &State::graph1_print, '+'},
      {"GRAPH2 PRINT [61]", &State::graph2_print, '='},
      {"GRAPH3 PRINT [32]", &State::graph3_print, ' '},
      {"BRACKETS <>", &State::bracket_open, '<'},
      {"BRACKETS <>", &State::bracket_close, '>'},
      {"BRACKETS [91][93]", &State::bracket_close, ']'},
      {"BRACKETS {", &State::bracket_close, '{'},
      {"INSERT ONE SPACE", &State::insert_one_space, 1},
      {"DELAY 5", &State::key_delay, 5},
      {"DELAY -3", &State::key_delay, -3},
      {"DELAY", &State::key_delay, 0},
      {"DEBUG", &State::debug_on, 1},
      {"TIMING", &State::timing_on, 1},
      {"exchange code page 437", &State::exchange_cp437, 1},
      // The texts around a statement: blanks, case, a final code 0.
      {"   border off   ", &State::border_on, 0},
      {std::string("BORDER OFF\0", 11), &State::border_on, 0},
  };
  // COLUMN WIDTH and DELAY are valid without a number and then store 0, unlike SCREEN LINES, which
  // is refused in InvalidStatements. The row with a final code 0 passes its length of 11, because
  // a string built from the bare literal would end before that code.
  for (const FieldCase& c : table) {
    SCOPED_TRACE(c.statement);
    // Defaults are restored for each row, so a row cannot pass on a value that an earlier
    // statement left behind, and a limit that depends on another setting starts from the same
    // place.
    set_defaults(st);
    EXPECT_TRUE(apply(c.statement));
    EXPECT_EQ(st.*c.field, c.expected);
  }
}

// The same scheme as FieldCase, for the string fields.
struct TextCase {
  std::string statement;
  std::string State::*field;
  std::string expected;
};

TEST_F(ProfileStatement, SetsItsText) {
  // The rules for text differ by statement. Names and the CPI codes are stored in upper case,
  // while PRINTER INIT and KEYIN keep the case as typed. KEYIN drops the blanks in front but keeps
  // those at the end, which are part of the typed keys; PRINTER INIT loses them. Codes in brackets
  // are stored as text, not converted. DEFAULT EXTENSION drops the dot and keeps three letters,
  // CALCS becoming CAL, and ON EXIT RUN keeps eight, MENUPROGRAM becoming MENUPROG.
  const TextCase table[] = {
      {"COMPUTER NAME ibm pc at", &State::computer_name, "IBM PC AT"},
      {"PRINTER NAME Diablo", &State::printer_name, "DIABLO"},
      {"SCREEN LAYOUT EMD", &State::layout, "EMD"},
      {"screen layout med", &State::layout, "MED"},
      {"PRINTER 10 CPI [27]p[18]", &State::pr_10cpi, "[27]P[18]"},
      {"PRINTER 12 CPI [27]m", &State::pr_12cpi, "[27]M"},
      {"PRINTER 17 CPI [15]", &State::pr_17cpi, "[15]"},
      {"PRINTER 6 LPI [27]2", &State::pr_6lpi, "[27]2"},
      {"PRINTER 8 LPI [27]0", &State::pr_8lpi, "[27]0"},
      {"PRINTER INIT  [27]@ reset  ", &State::pr_init, "[27]@ reset"},
      {"DEFAULT DRIVE b", &State::default_drive, "B"},
      {"DEFAULT DRIVE C:", &State::default_drive, "C"},
      {"DEFAULT EXTENSION .wks", &State::default_ext, "WKS"},
      {"DEFAULT EXTENSION CALCS", &State::default_ext, "CAL"},
      {"DEFAULT EXTENSION", &State::default_ext, ""},
      {"ON EXIT RUN menuprogram", &State::exit_program, "MENUPROG"},
      {"ON EXIT RUN dos", &State::exit_program, "DOS"},
      {"KEYIN   /fl  ", &State::keyin_text, "/fl  "},
      {"keyin [315]Hello", &State::keyin_text, "[315]Hello"},
      {"KEYIN a[600]b", &State::keyin_text, "a[600]b"},
  };
  for (const TextCase& c : table) {
    SCOPED_TRACE(c.statement);
    set_defaults(st);
    EXPECT_TRUE(apply(c.statement));
    EXPECT_EQ(st.*c.field, c.expected);
  }
}

// Invalid statements change nothing: no keyword, a number out of range, a
// colour that cannot be read, a value missing where one is needed.
TEST_F(ProfileStatement, InvalidStatements) {
  const std::string table[] = {
      "",
      "   ",
      "NONSENSE",
      "SCREEN LINES 40",
      "SCREEN LINES 6",
      "SCREEN LINES",
      "SCREEN LINES 32.5",
      "SCREEN LINES 1E99",
      "SCREEN LINES 9E9999",
      "SCREEN WIDTH 39",
      "SCREEN WIDTH 133",
      "COLUMN WIDTH 76",
      "COLUMN WIDTH -1",
      "ITERATIONS",
      "ITERATIONS 100",
      "MAXIMUM COLUMNS 0",
      "MAXIMUM COLUMNS 256",
      "MAXIMUM LINES 257",
      "MAXIMUM LINES 0",
      "DEFAULT DECIMALS 13",
      "DEFAULT GRAPHICS",
      "DEFAULT GRAPHICS 4",
      "TOP MARGIN 100",
      "COPIES 100",
      "HEADING TOP 0",
      "FOOTING TOP 0",
      "PRINTER WIDTH 32001",
      "LINES PER PAGE 0",
      "LEFT MARGIN 0",
      "SORT ZERO 256",
      "SORT ZERO -1",
      "DELAY 40000",
      "BORDER COLOR WHITE ON LIGHT BLUE",
      "BORDER COLOR WHITE",
      "BORDER COLOR PINK ON BLUE",
      "BORDER COLOR WHITE ON",
      "BORDER COLOR ON BLUE",
      "BORDER COLOR WHITEONBLUE",
      "BORDER COLOR",
      "sort aa",
      "SORT AA",
      "sort aA",
      "BORDER OFF NOW",
      "OLD CURSOR 1",
      "DEFAULT JUSTIFY",
      "DEFAULT JUSTIFY X",
      "SCREEN LAYOUT DDD",
      "SCREEN LAYOUT DM",
      "SCREEN LAYOUT",
      "GRAPH1 SCREEN",
      "GRAPH1 SCREEN [-1]",
      "GRAPH1 PRINT",
      "GRAPH1 PRINT*",
      "BRACKETS",
      "BRACKETS [-5]",
      "TRANSLATE F1 HELLO",
      "TRANSLATE TO X",
      "TRANSLATE [0] TO X",
      "TRANSLATE [-1] TO X",
      "TRANSLATE PRINT x",
      "KEYIN [-5]abc",
      "KEYIN /fl[13][-1]",
      "DEFAULT DRIVE 1",
      "DEFAULT DRIVE",
      "PROMPT NOW",
      "\x01\xff\x80",
      std::string(10000, 'Q'),
      "SCREEN LINES " + std::string(5000, '9'),
  };
  for (const std::string& s : table) {
    // The trace is cut to 60 characters because two of the statements are thousands of characters
    // long.
    SCOPED_TRACE(s.substr(0, 60));
    set_defaults(st);
    EXPECT_FALSE(apply(s));
    // These are the default values of fields that the statements above aim at. A handler that
    // stored part of its value before finding the rest invalid would show up here, for instance
    // BORDER COLOR WHITE ON leaving a foreground behind.
    EXPECT_EQ(st.screen_lines, 25);
    EXPECT_EQ(st.border_color, 0);
    EXPECT_EQ(st.graph1_screen, 178);
    EXPECT_EQ(st.bracket_open, '(');
    EXPECT_EQ(st.smart_key[1], 0);
    EXPECT_EQ(st.xlat_code[1], 0);
    EXPECT_EQ(st.keyin_text, "");
    // A refusal is told by the return value alone and does not set the error code.
    EXPECT_EQ(st.err_code, 0);
  }
}

TEST_F(ProfileStatement, MaximumLinesIsBoundByTheColumns) {
  // No defaults are restored between these statements, since the bound for lines comes from the
  // columns set before. For 100 columns it is 16384 / 100 = 163, so 200 is refused and 163, the
  // bound itself, is valid.
  EXPECT_TRUE(apply("MAXIMUM COLUMNS 100"));
  EXPECT_FALSE(apply("MAXIMUM LINES 200"));
  EXPECT_TRUE(apply("MAXIMUM LINES 163"));
  EXPECT_EQ(st.max_rows, 163);
  // Fewer columns raise the bound again: 16384 / 32 = 512, which admits 500.
  EXPECT_TRUE(apply("MAXIMUM COLUMNS 32"));
  EXPECT_TRUE(apply("MAXIMUM LINES 500"));
  EXPECT_EQ(st.max_rows, 500);
}

TEST_F(ProfileStatement, MemoryLetsColumnsAndLinesCombineFreely) {
  // Without MEMORY the written bound holds; MEMORY lifts it to 32767 lines
  // for any number of columns.
  EXPECT_TRUE(apply("MAXIMUM COLUMNS 64"));
  // The bound for 64 columns is 16384 / 64 = 256.
  EXPECT_FALSE(apply("MAXIMUM LINES 16384"));
  EXPECT_EQ(st.memory_kb, 0);
  // A missing number, a word, and one value beyond each end: 31 is too small, and 33554432 is one
  // more than the largest amount accepted below.
  for (const char* bad : {"MEMORY", "MEMORY 31", "MEMORY 33554432", "MEMORY lots"})
    EXPECT_FALSE(apply(bad)) << bad;
  EXPECT_EQ(st.memory_kb, 0);
  EXPECT_TRUE(apply("MEMORY 1048576"));
  EXPECT_EQ(st.memory_kb, 1048576);
  // Even with MEMORY set, MAXIMUM COLUMNS resets max_rows to its own quotient, 16384 / 255 = 64.
  // MAXIMUM LINES therefore has to come after it, or its value would be lost.
  EXPECT_TRUE(apply("MAXIMUM COLUMNS 255"));
  EXPECT_EQ(st.max_rows, 64);
  EXPECT_TRUE(apply("MAXIMUM LINES 32767"));
  EXPECT_EQ(st.max_rows, 32767);
  // 32767 is also the largest value the int16_t field can hold.
  EXPECT_FALSE(apply("MAXIMUM LINES 32768"));
  EXPECT_TRUE(apply("memory 33554431"));
  EXPECT_EQ(st.memory_kb, 33554431);
}

TEST_F(ProfileStatement, SortCaseComparesAsWritten) {
  // Aa and aA differ in nothing but case, so the value has to be compared before any conversion to
  // upper case, while SORT and IGNORE CASE match in any case. The three accepted values are set in
  // turn so that each check sees a change; the refused one leaves the last in place.
  EXPECT_TRUE(apply("SORT Aa"));
  EXPECT_EQ(st.sort_case, 1);
  EXPECT_TRUE(apply("  SORT aA  "));
  EXPECT_EQ(st.sort_case, 0);
  EXPECT_TRUE(apply("Sort Ignore Case"));
  EXPECT_EQ(st.sort_case, 2);
  EXPECT_FALSE(apply("SORT aa"));
  EXPECT_EQ(st.sort_case, 2);
}

TEST_F(ProfileStatement, PrintOptionsAddEachLetterOnce) {
  // LEFT MARGIN and PRINTER OFFSET share the letter O, the two heading statements share H, the two
  // footing ones F, and both spellings of DOUBLE SPACE share D. COPIES adds M, even for 0.
  for (const char* s : {"LEFT MARGIN 5", "PRINTER OFFSET 6", "DOUBLE SPACE", "TOP MARGIN 1",
                        "COPIES 2", "HEADING TOP 1", "HEADING BOTTOM 1", "FOOTING TOP 1",
                        "FOOTING BOTTOM 1", "DOUBLE-SPACE", "COPIES 0"})
    EXPECT_TRUE(apply(s)) << s;
  // The letters stand in the order of their first use, so a repeated statement neither adds a
  // letter nor moves one.
  EXPECT_EQ(st.print_options, "ODTMHF");
  set_defaults(st);
  // A refused statement must not leave its letter behind, and PRINTER WIDTH is valid but has no
  // letter.
  EXPECT_FALSE(apply("COPIES 100"));
  EXPECT_TRUE(apply("PRINTER WIDTH 100"));
  EXPECT_EQ(st.print_options, "");
}

TEST_F(ProfileStatement, PrinterNameSetsTheCodesOfKnownPrinters) {
  struct Case {
    const char* name;
    const char* cpi10;
    const char* cpi12;
    const char* cpi17;
    const char* lpi6;
    const char* lpi8;
  };
  // Held as a string so that a digit can be appended at run time; written as one literal, the
  // digit would be read as part of the hex escape.
  const std::string esc = "\x1B";
  // Several literals are split for a reason: a hex escape takes in every hex digit that follows,
  // so "\x1B" must be closed before a 6 or an E. Joining the pieces into one literal would change
  // the code. P, M, L, * and [ are no hex digits and can follow directly.
  const Case table[] = {
      {"okidata", "\x1E", "\x1C", "\x1D",
       "\x1B"
       "6",
       "\x1B"
       "8"},
      {"MPI", "\x1B^", "\x1B]", "\x1B_",
       "\x1B"
       "2",
       "\x1B"
       "0"},
      {"Toshiba",
       "\x1B*2\x1B"
       "E12",
       "\x1B*1\x1B"
       "E10",
       "\x1B*0\x1B[\x1B"
       "E12",
       "\x1BL08", "\x1BL06"},
      {"EPSON", "\x1BP\x12", "\x1BM", "\x1BP\x0F",
       "\x1B"
       "2",
       "\x1B"
       "0"},
      {"COMREX", "\x1BP\x12", "\x1BM", "\x1BP\x0F",
       "\x1B"
       "2",
       "\x1B"
       "0"},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    // From a printer with other codes, so each row is seen to set all five.
    set_defaults(st);
    // The EPSON and COMREX rows equal the start-up defaults, so without this they would pass even
    // if the name were not recognised.
    st.pr_10cpi = st.pr_12cpi = st.pr_17cpi = st.pr_6lpi = st.pr_8lpi = "x";
    EXPECT_TRUE(apply(std::string("PRINTER NAME ") + c.name));
    // A known name stores the real control characters, whereas PRINTER 10 CPI keeps the bracketed
    // text as typed.
    EXPECT_EQ(st.pr_10cpi, c.cpi10);
    EXPECT_EQ(st.pr_12cpi, c.cpi12);
    EXPECT_EQ(st.pr_17cpi, c.cpi17);
    EXPECT_EQ(st.pr_6lpi, c.lpi6);
    EXPECT_EQ(st.pr_8lpi, c.lpi8);
  }
  // The start-up defaults are the Epson codes; another name keeps the codes.
  set_defaults(st);
  // OKIDATA goes first to move the codes away from the defaults. Otherwise an unknown name that
  // reset them to the Epson codes could not be told from one that keeps them.
  EXPECT_TRUE(apply("PRINTER NAME OKIDATA"));
  EXPECT_TRUE(apply("PRINTER NAME DIABLO 630"));
  EXPECT_EQ(st.printer_name, "DIABLO 630");
  EXPECT_EQ(st.pr_10cpi, "\x1E");
  State fresh;
  set_defaults(fresh);
  // The default name is in mixed case, while a name set by the statement is stored in upper case.
  EXPECT_EQ(fresh.printer_name, "Epson");
  EXPECT_EQ(fresh.pr_10cpi, "\x1BP\x12");
  EXPECT_EQ(fresh.pr_8lpi, esc + "0");
}

TEST_F(ProfileStatement, SmartKeysFromTranslate) {
  EXPECT_TRUE(apply("TRANSLATE [315] TO Hello[13]"));
  // The key [315] is converted to its number, but the text keeps [13] as written. Entries count
  // from 1.
  EXPECT_EQ(st.smart_key[1], 315);
  EXPECT_EQ(st.smart_text[1], "Hello[13]");
  // The key is taken as written, and " TO " is found whatever its case.
  EXPECT_TRUE(apply("translate a to apple tree "));
  // The key stays a lower-case 'a', and the blank at the end of the text is dropped.
  EXPECT_EQ(st.smart_key[2], 'a');
  EXPECT_EQ(st.smart_text[2], "apple tree");
  EXPECT_TRUE(apply("TRANSLATE [376] TO  /FS "));
  EXPECT_EQ(st.smart_key[3], 376);
  // Blanks are removed from both ends of the text, here two in front and one behind.
  EXPECT_EQ(st.smart_text[3], "/FS");
  // A key already there gets a second entry; the first stays.
  EXPECT_TRUE(apply("TRANSLATE [315] TO Other"));
  // Entries are added without a search for the same key.
  EXPECT_EQ(st.smart_key[4], 315);
  EXPECT_EQ(st.smart_text[1], "Hello[13]");
  // The print table is another table.
  EXPECT_EQ(st.xlat_code[1], 0);
  // The text may hold " TO " again; only the first splits.
  EXPECT_TRUE(apply("TRANSLATE x TO go TO town"));
  EXPECT_EQ(st.smart_text[5], "go TO town");
}

TEST_F(ProfileStatement, PrintTranslationFromTranslatePrint) {
  // The word PRINT after TRANSLATE selects the print table, so the last check makes sure that the
  // key table stays empty. The text may hold several codes with plain characters between them.
  EXPECT_TRUE(apply("TRANSLATE PRINT [156] TO [27]R[3]#[27]R[0]"));
  EXPECT_EQ(st.xlat_code[1], 156);
  EXPECT_EQ(st.xlat_text[1], "[27]R[3]#[27]R[0]");
  EXPECT_EQ(st.smart_key[1], 0);
}

TEST_F(ProfileStatement, TranslationTakesTheFirstFreePlaceAndEntryFiftyWhenFull) {
  // A key of 0 marks a free entry. Filling 1 and 3 by hand leaves a gap at 2, which shows that the
  // search starts at the front and does not simply append after the last used entry.
  st.smart_key[1] = 500;
  st.smart_key[3] = 501;
  EXPECT_TRUE(apply("TRANSLATE b TO second"));
  EXPECT_EQ(st.smart_key[2], 'b');

  set_defaults(st);
  // Fills entries 1 to 49 with the keys 257 to 305. ASSERT stops at the first failure, because the
  // checks on entry 50 mean nothing unless the table is exactly one short of full.
  for (int i = 1; i <= 49; ++i)
    ASSERT_TRUE(apply("TRANSLATE [" + std::to_string(i + 256) + "] TO t" + std::to_string(i)));
  EXPECT_TRUE(apply("TRANSLATE z TO fifty"));
  EXPECT_EQ(st.smart_key[50], 'z');
  // The table is full now, yet the statement still counts as valid: it overwrites entry 50, and
  // "fifty" is lost.
  EXPECT_TRUE(apply("TRANSLATE y TO fifty-one"));
  EXPECT_EQ(st.smart_key[50], 'y');
  EXPECT_EQ(st.smart_text[50], "fifty-one");
  // The entry before keeps its key, 305, and index 0 stays unused, so the overflow touches no
  // neighbour.
  EXPECT_EQ(st.smart_key[49], 256 + 49);
  EXPECT_EQ(st.smart_text[49], "t49");
  EXPECT_EQ(st.smart_key[0], 0);
}

TEST_F(ProfileStatement, FileNames) {
  // Any extension gives way to .PRO, and a name with several dots is cut at the first one:
  // MY.SET.UP becomes MY.PRO. The drive and directory stay, and a dot inside a directory name, as
  // in SUB.D/SETUP, does not count as the start of an extension.
  const std::pair<const char*, const char*> table[] = {
      {"SETUP", "SETUP.PRO"},
      {"SETUP.TXT", "SETUP.PRO"},
      {"SETUP.", "SETUP.PRO"},
      {"A:SETUP", "A:SETUP.PRO"},
      {"MY.SET.UP", "MY.PRO"},
      {"MOXTAB.PRO", "MOXTAB.PRO"},
      {"SUB.D/SETUP", "SUB.D/SETUP.PRO"},
      {"SUB/SET.X", "SUB/SET.PRO"},
  };
  for (const auto& [name, file] : table) EXPECT_EQ(profile_name_for(name), file) << name;
}

}  // namespace
}  // namespace mox::test
