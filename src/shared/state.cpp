/*
 * Supplies the zeroed memory behind the cell pool and change counters, and fills a State with its
 * constants and start-up settings. Allocation and release choose between a private mapping and the
 * C heap by byte count alone, so a block must be released with the size it was requested with.
 * set_constants and set_defaults write separate fields and neither reads what the other wrote, so
 * either may run first.
 */
#include "shared/state.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

#include "shared/printers.h"

namespace mox {

namespace {

// From this size on, zeroed memory is mapped from the system.
constexpr size_t kMapFrom = size_t{1} << 20;

}  // namespace

// 65536 pool blocks of 16 bytes are 1048576 bytes and get a mapping, while 65535 blocks, 1048560
// bytes, come from calloc. Failure is thrown, so the result is never null.
void* zeroed_allocate(size_t bytes) {
  if (bytes >= kMapFrom) {
    // Anonymous pages read as zero, so nothing is cleared here; MAP_NORESERVE asks that no swap be
    // set aside for pages the caller may never touch.
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    return p;
  }
  // calloc may return null for zero bytes, which would look like failure, so one byte is requested
  // instead.
  void* p = std::calloc(bytes == 0 ? 1 : bytes, 1);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void zeroed_free(void* p, size_t bytes) noexcept {
  if (p == nullptr) return;
  // This test must match the one in zeroed_allocate: free cannot take a mapped address, nor munmap
  // a heap block.
  if (bytes >= kMapFrom)
    munmap(p, bytes);
  else
    std::free(p);
}

namespace {

// A reference item: the mark byte 255, the column byte and the row as a
// 16-bit number, low byte first.
std::string reference_item(int col, int row) {
  // Column 255, row 32767 becomes FF FF FF 7F. Small rows leave a zero high byte, so the item must
  // be handled by length, not as a C string.
  std::string item(4, '\0');
  item[0] = static_cast<char>(0xFF);
  item[1] = static_cast<char>(col & 0xFF);
  item[2] = static_cast<char>(row & 0xFF);
  item[3] = static_cast<char>((row >> 8) & 0xFF);
  return item;
}

}  // namespace

void set_constants(State& st) {
  // Truth values, cell types, justification codes.
  st.k_one = 1;
  st.k_zero = 0;
  st.k_unlit = 0;
  st.type_formula = 1;
  st.type_number = 2;
  st.type_text = 3;
  st.just_centre = 1;
  st.just_right = 2;
  st.just_left = 3;

  // Character codes of the characters the parser and the editor test.
  st.ch_ampersand = '&';
  st.ch_0 = '0';
  st.ch_1 = '1';
  st.ch_2 = '2';
  st.ch_3 = '3';
  st.ch_9 = '9';
  st.ch_A = 'A';
  st.ch_Z = 'Z';
  st.ch_star = '*';
  st.ch_at = '@';
  st.ch_backslash = '\\';
  st.ch_space = ' ';
  st.ch_blank = ' ';
  st.ch_caret = '^';
  st.ch_colon = ':';
  st.ch_comma = ',';
  st.ch_minus = '-';
  st.ch_dollar = '$';
  st.ch_equals = '=';
  st.ch_exclaim = '!';
  st.ch_greater = '>';
  st.ch_lparen = '(';
  st.ch_less = '<';
  st.ch_percent = '%';
  st.ch_dot = '.';
  st.ch_plus = '+';
  st.ch_rparen = ')';
  st.ch_slash = '/';
  st.ch_quote = 34;

  // The letters are separate members, so their addresses are gathered for the loop. Each value
  // comes from the array index, so the order must stay A to Z.
  int16_t* letters[26] = {&st.letter_A, &st.letter_B, &st.letter_C, &st.letter_D, &st.letter_E,
                          &st.letter_F, &st.letter_G, &st.letter_H, &st.letter_I, &st.letter_J,
                          &st.letter_K, &st.letter_L, &st.letter_M, &st.letter_N, &st.letter_O,
                          &st.letter_P, &st.letter_Q, &st.letter_R, &st.letter_S, &st.letter_T,
                          &st.letter_U, &st.letter_V, &st.letter_W, &st.letter_X, &st.letter_Y,
                          &st.letter_Z};
  for (int i = 0; i < 26; ++i) *letters[i] = static_cast<int16_t>('A' + i);

  // Key codes: characters, then 256 + scan code for the extended keys.
  st.k_cancel = 3;
  st.k_bell = 7;
  st.k_backspace = 8;
  st.k_tab = 9;
  st.k_enter = 13;
  st.k_ctrl_t = 20;
  st.k_escape = 27;
  st.k_255 = 255;
  st.k_shift_tab = 271;
  st.k_home = 327;
  st.k_up = 328;
  st.k_pgup = 329;
  st.k_left = 331;
  st.k_right = 333;
  st.k_end = 335;
  st.k_down = 336;
  st.k_pgdn = 337;
  st.k_ins = 338;
  st.k_del = 339;

  // The key codes are copied by value, so they must be assigned above first; on a fresh State the
  // list would otherwise hold zeros.
  st.move_keys = {st.k_up,   st.k_down, st.k_left, st.k_right, st.k_pgup, st.k_pgdn,
                  st.k_home, st.k_end,  8,         3,          4,         5,
                  18,        19,        23,        24,         26};

  // File numbers.
  st.data_file = 1;
  st.msg_file = 2;
  st.file_ext = 3;
  st.file_db_hdr = 4;
  st.file_db_dta = 5;
  st.file_db_inx = 6;
  st.scratch_file = 7;
  st.file_no_8 = 8;

  // Fixed strings.
  st.s_bell = std::string(1, '\x07');
  st.s_cr = std::string(1, '\x0D');
  st.s_crlf = "\x0D\x0A";
  st.s_esc = std::string(1, '\x1B');
  st.s_ff = std::string(1, '\x0C');
  st.ref_mark = std::string(1, static_cast<char>(0xFF));
  st.empty_block = std::string(16, '\0');
  // Nine bytes result: FF 01 01 00, the colon, then FF FF FF 7F.
  st.whole_range = reference_item(1, 1) + ":" + reference_item(255, 32767);

  st.month_names = {"January", "February", "March",     "April",   "May",      "June",
                    "July",    "August",   "September", "October", "November", "December"};
}

void set_defaults(State& st) {
  // Display and memory.
  st.computer_name = "IBM PC";
  st.printer_name = "Epson";
  st.keep_values = 1;
  st.max_cols = 64;
  st.max_rows = 256;
  st.display_method = 1;
  st.layout = "DME";
  st.screen_lines = 25;
  st.width_setting = 0;
  st.lines_setting = 0;
  st.default_width = 0;
  st.smart_cursor = 1;
  st.entry_mode = 2;
  st.black_and_white = 0;

  // Colours: 0 lets the start-up program choose each one.
  st.border_color = 0;
  st.message_color = 0;
  st.display_color = 0;
  st.entry_color = 0;
  st.cursor_color = 0;
  st.help_color = 0;
  st.protect_color = 0;
  st.graph1_color = 0;
  st.graph2_color = 0;
  st.graph3_color = 0;
  st.border_on = 1;
  st.calc_by_rows = 1;

  // Worksheet formats and calculation.
  st.glob_decimals = 2;
  st.glob_justify = 0;
  st.glob_commas = 2;
  st.glob_bargraph = 0;
  st.glob_dollar = 0;
  st.glob_parens = 0;
  st.glob_percent = 0;
  st.glob_zero_blank = 0;
  st.manual_recalc = 0;
  st.iterations = 1;
  st.global_formulas = 0;

  // Printing: the Epson codes are the defaults.
  st.print_width = 80;
  st.page_lines = 58;
  st.left_margin = 7;
  st.top_margin = 2;
  st.copies = 1;
  st.heading_top = 0;
  st.heading_bottom = 0;
  st.footing_top = 0;
  st.footing_bottom = 0;
  st.print_options.clear();
  st.pr_init.clear();
  // The lookup is case-sensitive and its result is dereferenced at once, so the printer table must
  // keep a row named exactly EPSON.
  set_printer_codes(st, *printer_codes("EPSON"));
  st.xlat_code.fill(0);
  for (auto& t : st.xlat_text) t.clear();
  st.page_number = 1;

  // Sort ranks: lower ranks sort first.
  st.sort_case = 0;
  st.sort_empty = 10;
  st.sort_spaces = 20;
  st.sort_special = 30;
  // Small and capital letters share rank 40, so rank alone puts neither first; negative, zero and
  // positive numbers follow in that order at 60, 70 and 80.
  st.sort_lower = 40;
  st.sort_upper = 40;
  st.sort_numerals = 50;
  st.sort_negative = 60;
  st.sort_zero = 70;
  st.sort_positive = 80;

  // Bar graphs and number brackets.
  st.graph1_screen = 178;
  st.graph2_screen = 219;
  st.graph3_screen = 176;
  st.graph1_print = '*';
  st.graph2_print = ']';
  st.graph3_print = '/';
  st.bracket_open = '(';
  st.bracket_close = ')';

  // Keys, files and the rest.
  st.insert_one_space = 0;
  st.smart_key.fill(0);
  // Codes and texts are emptied together, so no expansion from earlier settings remains.
  for (auto& t : st.smart_text) t.clear();
  st.default_drive.clear();
  st.default_ext.clear();
  st.exit_program.clear();
  st.keyin_text.clear();
  st.key_delay = 0;
  st.debug_on = 0;
  st.timing_on = 0;
  st.exchange_cp437 = 0;
}

}  // namespace mox
