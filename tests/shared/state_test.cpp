// The constants and start-up defaults of the state block.
#include "shared/state.h"

#include <gtest/gtest.h>

#include <string>

namespace mox {
namespace {

struct IntField {
  const char* name;
  int16_t State::*field;
  int expected;
};

// A state with its constants and defaults set.
struct Made {
  Made() {
    set_constants(st);
    set_defaults(st);
  }
  State st;
};

TEST(StateConstants, IntegerConstants) {
  const IntField table[] = {
      {"k_one", &State::k_one, 1},
      {"k_zero", &State::k_zero, 0},
      {"type_formula", &State::type_formula, 1},
      {"type_number", &State::type_number, 2},
      {"type_text", &State::type_text, 3},
      {"just_centre", &State::just_centre, 1},
      {"just_right", &State::just_right, 2},
      {"just_left", &State::just_left, 3},
      {"ch_ampersand", &State::ch_ampersand, '&'},
      {"ch_0", &State::ch_0, 48},
      {"ch_9", &State::ch_9, 57},
      {"ch_A", &State::ch_A, 65},
      {"ch_Z", &State::ch_Z, 90},
      {"ch_at", &State::ch_at, 64},
      {"ch_backslash", &State::ch_backslash, 92},
      {"ch_space", &State::ch_space, 32},
      {"ch_blank", &State::ch_blank, 32},
      {"ch_caret", &State::ch_caret, 94},
      {"ch_colon", &State::ch_colon, 58},
      {"ch_quote", &State::ch_quote, 34},
      {"ch_slash", &State::ch_slash, 47},
      {"ch_dot", &State::ch_dot, 46},
      {"letter_A", &State::letter_A, 65},
      {"letter_M", &State::letter_M, 77},
      {"letter_Z", &State::letter_Z, 90},
      {"k_cancel", &State::k_cancel, 3},
      {"k_bell", &State::k_bell, 7},
      {"k_backspace", &State::k_backspace, 8},
      {"k_tab", &State::k_tab, 9},
      {"k_enter", &State::k_enter, 13},
      {"k_ctrl_t", &State::k_ctrl_t, 20},
      {"k_escape", &State::k_escape, 27},
      {"k_255", &State::k_255, 255},
      {"k_shift_tab", &State::k_shift_tab, 271},
      {"k_home", &State::k_home, 327},
      {"k_up", &State::k_up, 328},
      {"k_pgup", &State::k_pgup, 329},
      {"k_left", &State::k_left, 331},
      {"k_right", &State::k_right, 333},
      {"k_end", &State::k_end, 335},
      {"k_down", &State::k_down, 336},
      {"k_pgdn", &State::k_pgdn, 337},
      {"k_ins", &State::k_ins, 338},
      {"k_del", &State::k_del, 339},
      {"data_file", &State::data_file, 1},
      {"msg_file", &State::msg_file, 2},
      {"file_ext", &State::file_ext, 3},
      {"file_db_hdr", &State::file_db_hdr, 4},
      {"file_db_dta", &State::file_db_dta, 5},
      {"file_db_inx", &State::file_db_inx, 6},
      {"scratch_file", &State::scratch_file, 7},
      {"file_no_8", &State::file_no_8, 8},
  };
  Made m;
  State& st = m.st;
  for (const IntField& f : table) EXPECT_EQ(st.*f.field, f.expected) << f.name;
}

TEST(StateConstants, LettersRunAToZ) {
  Made m;
  State& st = m.st;
  const int16_t letters[] = {
      st.letter_A, st.letter_B, st.letter_C, st.letter_D, st.letter_E, st.letter_F, st.letter_G,
      st.letter_H, st.letter_I, st.letter_J, st.letter_K, st.letter_L, st.letter_M, st.letter_N,
      st.letter_O, st.letter_P, st.letter_Q, st.letter_R, st.letter_S, st.letter_T, st.letter_U,
      st.letter_V, st.letter_W, st.letter_X, st.letter_Y, st.letter_Z};
  for (int i = 0; i < 26; ++i) EXPECT_EQ(letters[i], 65 + i) << "letter " << char('A' + i);
}

TEST(StateConstants, MoveKeysInTheirOrder) {
  Made m;
  State& st = m.st;
  const int16_t expected[17] = {328, 336, 331, 333, 329, 337, 327, 335, 8,
                                3,   4,   5,   18,  19,  23,  24,  26};
  for (int i = 0; i < 17; ++i) EXPECT_EQ(st.move_keys[i], expected[i]) << "element " << i + 1;
}

TEST(StateConstants, Strings) {
  struct StrField {
    const char* name;
    std::string State::*field;
    std::string expected;
  };
  const StrField table[] = {
      {"s_bell", &State::s_bell, std::string(1, '\x07')},
      {"s_cr", &State::s_cr, std::string(1, '\x0D')},
      {"s_crlf", &State::s_crlf, std::string("\x0D\x0A")},
      {"s_esc", &State::s_esc, std::string(1, '\x1B')},
      {"s_ff", &State::s_ff, std::string(1, '\x0C')},
      {"ref_mark", &State::ref_mark, std::string(1, '\xFF')},
      {"empty_block", &State::empty_block, std::string(16, '\0')},
  };
  Made m;
  State& st = m.st;
  for (const StrField& f : table) EXPECT_EQ(st.*f.field, f.expected) << f.name;
}

// A1 and (255, 32767) as reference items joined by ":"; rows low byte first.
TEST(StateConstants, WholeRangeIsTheEncodedRangeA1ToIU32767) {
  Made m;
  State& st = m.st;
  const std::string expected("\xFF\x01\x01\x00:\xFF\xFF\xFF\x7F", 9);
  EXPECT_EQ(st.whole_range, expected);
  ASSERT_EQ(st.whole_range.size(), 9u);
  EXPECT_EQ(static_cast<uint8_t>(st.whole_range[1]), 1);    // first column
  EXPECT_EQ(static_cast<uint8_t>(st.whole_range[6]), 255);  // last column
  int last_row =
      static_cast<uint8_t>(st.whole_range[7]) | (static_cast<uint8_t>(st.whole_range[8]) << 8);
  EXPECT_EQ(last_row, 32767);
}

// The one-byte views show the scratch record's bytes as they are now, and
// nothing outside its 200 positions.
TEST(StateScratch, RecByteViewsTheRecordBuffer) {
  Made m;
  State& st = m.st;
  st.rec_buf[0] = 'a';
  st.rec_buf[199] = 'z';
  const struct {
    int pos;
    std::string_view view;
  } cases[] = {{1, "a"}, {200, "z"}, {2, std::string_view("\0", 1)}, {0, ""}, {201, ""}, {-5, ""}};
  for (const auto& c : cases) EXPECT_EQ(st.rec_byte(c.pos), c.view) << c.pos;
  st.rec_buf[0] = 'b';
  EXPECT_EQ(st.rec_byte(1), "b");
}

TEST(StateConstants, MonthNames) {
  Made m;
  State& st = m.st;
  const char* expected[12] = {"January",   "February", "March",    "April",
                              "May",       "June",     "July",     "August",
                              "September", "October",  "November", "December"};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(st.month_names[i], expected[i]) << "month " << i + 1;
}

TEST(StateDefaults, IntegerSettings) {
  const IntField table[] = {
      {"keep_values", &State::keep_values, 1},
      {"max_cols", &State::max_cols, 64},
      {"max_rows", &State::max_rows, 256},
      {"display_method", &State::display_method, 1},
      {"screen_lines", &State::screen_lines, 25},
      {"width_setting", &State::width_setting, 0},
      {"default_width", &State::default_width, 0},
      {"smart_cursor", &State::smart_cursor, 1},
      {"entry_mode", &State::entry_mode, 2},
      {"black_and_white", &State::black_and_white, 0},
      {"border_color", &State::border_color, 0},
      {"display_color", &State::display_color, 0},
      {"cursor_color", &State::cursor_color, 0},
      {"graph3_color", &State::graph3_color, 0},
      {"border_on", &State::border_on, 1},
      {"calc_by_rows", &State::calc_by_rows, 1},
      {"glob_decimals", &State::glob_decimals, 2},
      {"glob_justify", &State::glob_justify, 0},
      {"glob_commas", &State::glob_commas, 2},
      {"glob_bargraph", &State::glob_bargraph, 0},
      {"glob_dollar", &State::glob_dollar, 0},
      {"glob_parens", &State::glob_parens, 0},
      {"glob_percent", &State::glob_percent, 0},
      {"glob_zero_blank", &State::glob_zero_blank, 0},
      {"manual_recalc", &State::manual_recalc, 0},
      {"iterations", &State::iterations, 1},
      {"global_formulas", &State::global_formulas, 0},
      {"print_width", &State::print_width, 80},
      {"page_lines", &State::page_lines, 58},
      {"left_margin", &State::left_margin, 7},
      {"top_margin", &State::top_margin, 2},
      {"copies", &State::copies, 1},
      {"heading_top", &State::heading_top, 0},
      {"footing_bottom", &State::footing_bottom, 0},
      {"page_number", &State::page_number, 1},
      {"sort_case", &State::sort_case, 0},
      {"sort_empty", &State::sort_empty, 10},
      {"sort_spaces", &State::sort_spaces, 20},
      {"sort_special", &State::sort_special, 30},
      {"sort_lower", &State::sort_lower, 40},
      {"sort_upper", &State::sort_upper, 40},
      {"sort_numerals", &State::sort_numerals, 50},
      {"sort_negative", &State::sort_negative, 60},
      {"sort_zero", &State::sort_zero, 70},
      {"sort_positive", &State::sort_positive, 80},
      {"graph1_screen", &State::graph1_screen, 178},
      {"graph2_screen", &State::graph2_screen, 219},
      {"graph3_screen", &State::graph3_screen, 176},
      {"graph1_print", &State::graph1_print, '*'},
      {"graph2_print", &State::graph2_print, ']'},
      {"graph3_print", &State::graph3_print, '/'},
      {"bracket_open", &State::bracket_open, '('},
      {"bracket_close", &State::bracket_close, ')'},
      {"insert_one_space", &State::insert_one_space, 0},
      {"key_delay", &State::key_delay, 0},
      {"debug_on", &State::debug_on, 0},
      {"timing_on", &State::timing_on, 0},
  };
  Made m;
  State& st = m.st;
  for (const IntField& f : table) EXPECT_EQ(st.*f.field, f.expected) << f.name;
}

TEST(StateDefaults, TextSettingsAndEpsonCodes) {
  struct StrField {
    const char* name;
    std::string State::*field;
    std::string expected;
  };
  const StrField table[] = {
      {"computer_name", &State::computer_name, "IBM PC"},
      {"printer_name", &State::printer_name, "Epson"},
      {"layout", &State::layout, "DME"},
      {"pr_init", &State::pr_init, ""},
      {"pr_10cpi", &State::pr_10cpi,
       std::string("\x1B"
                   "P\x12")},
      {"pr_12cpi", &State::pr_12cpi,
       std::string("\x1B"
                   "M")},
      {"pr_17cpi", &State::pr_17cpi,
       std::string("\x1B"
                   "P\x0F")},
      {"pr_6lpi", &State::pr_6lpi,
       std::string("\x1B"
                   "2")},
      {"pr_8lpi", &State::pr_8lpi,
       std::string("\x1B"
                   "0")},
      {"print_options", &State::print_options, ""},
      {"default_drive", &State::default_drive, ""},
      {"default_ext", &State::default_ext, ""},
      {"exit_program", &State::exit_program, ""},
      {"keyin_text", &State::keyin_text, ""},
  };
  Made m;
  State& st = m.st;
  for (const StrField& f : table) EXPECT_EQ(st.*f.field, f.expected) << f.name;
}

// The defaults replace whatever an earlier run left (Configure compares
// against them; the Smart Key and translation tables start empty).
TEST(StateDefaults, OverwriteEarlierValues) {
  State st;
  st.glob_decimals = 7;
  st.layout = "MED";
  st.smart_key[3] = 376;
  st.smart_text[3] = "x";
  st.xlat_code[1] = 65;
  st.sort_zero = 1;
  set_defaults(st);
  EXPECT_EQ(st.glob_decimals, 2);
  EXPECT_EQ(st.layout, "DME");
  EXPECT_EQ(st.smart_key[3], 0);
  EXPECT_EQ(st.smart_text[3], "");
  EXPECT_EQ(st.xlat_code[1], 0);
  EXPECT_EQ(st.sort_zero, 70);
}

}  // namespace
}  // namespace mox
