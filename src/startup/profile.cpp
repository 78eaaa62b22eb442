#include "startup/profile.h"

#include <array>
#include <optional>
#include <utility>

#include "console/error.h"
#include "console/screen.h"
#include "shared/decimal.h"
#include "shared/files.h"
#include "shared/printers.h"
#include "shared/text.h"
#include "shared/trap.h"
#include "store/cellstore.h"

namespace mox {

namespace {

std::string_view trim_left(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

std::string_view tail(std::string_view s, size_t from) {
  return from < s.size() ? s.substr(from) : std::string_view{};
}

// Expands the bracketed codes of `text` at once. False when a bracket
// holds a negative code, for which no character exists: the statement is
// then invalid. The error reporter needs the worksheet screen, which is not
// up yet, so the expansion runs without the platform and the error it
// records is taken back.
bool expand_now(State& st, std::string& text) {
  pc::Platform* platform = st.pc;
  const int16_t saved_code = st.err_code;
  const Decimal4 saved_line = st.err_line;
  st.pc = nullptr;
  st.err_code = 0;
  STRING(st, text);
  const bool ok = st.err_code == 0;
  st.pc = platform;
  st.err_code = saved_code;
  st.err_line = saved_line;
  return ok;
}

// A statement being matched: its keyword text (upper-cased, blanks around
// removed), its written text (case kept, leading blanks removed) and the
// length of the keyword that matched.
struct Match {
  State& st;
  const std::string& key;
  const std::string& written;
  size_t keyword_length;
  bool& prompt_given;

  // The rest after the keyword, blanks around removed; upper-cased, or as
  // written.
  std::string value() const { return std::string(trim_blanks_view(tail(key, keyword_length))); }
  std::string written_value() const {
    return std::string(trim_blanks_view(tail(written, keyword_length)));
  }
};

// The number at the start of `value` when it lies in lo..hi (limits
// included), rounded to the nearest integer. No number reads as 0; a
// number too large for the number type is out of every range.
std::optional<int16_t> number_in(std::string_view value, int32_t lo, int32_t hi) {
  Decimal d;
  try {
    d = Decimal::parse(value);
  } catch (const Trap&) {
    return std::nullopt;
  }
  if (d < Decimal::from_int(lo) || d > Decimal::from_int(hi)) return std::nullopt;
  return d.to_int16();
}

constexpr std::array<const char*, 16> colour_names = {
    "BLACK",     "BLUE",          "GREEN",  "CYAN",        "RED",         "MAGENTA",
    "BROWN",     "WHITE",         "GRAY",   "LIGHT BLUE",  "LIGHT GREEN", "LIGHT CYAN",
    "LIGHT RED", "LIGHT MAGENTA", "YELLOW", "BRIGHT WHITE"};

int colour_number(std::string_view name) {
  const std::string u = ascii_upper(trim_blanks_view(name));
  for (size_t i = 0; i < colour_names.size(); ++i)
    if (u == colour_names[i]) return static_cast<int>(i);
  return -1;
}

// "FOREGROUND ON BACKGROUND": the attribute background x 16 + foreground;
// the background is one of the first eight colours.
std::optional<int16_t> colour_value(std::string_view value) {
  const size_t on = value.find(" ON ");
  if (on == std::string_view::npos) return std::nullopt;
  const int fg = colour_number(value.substr(0, on));
  const int bg = colour_number(value.substr(on + 4));
  if (fg < 0 || bg < 0 || bg > 7) return std::nullopt;
  return static_cast<int16_t>(bg * 16 + fg);
}

void add_print_option(State& st, char letter) {
  if (st.print_options.find(letter) == std::string::npos) st.print_options += letter;
}

using Apply = bool (*)(Match&);

template <int16_t State::*Field, int16_t Value>
bool set_flag(Match& m) {
  m.st.*Field = Value;
  return true;
}

template <int16_t State::*Field, int32_t Lo, int32_t Hi>
bool set_number(Match& m) {
  const auto n = number_in(m.value(), Lo, Hi);
  if (!n) return false;
  m.st.*Field = *n;
  return true;
}

// SCREEN LINES: the lines asked for, kept apart from the lines the screen
// gets, which the terminal's height may limit.
bool set_screen_lines(Match& m) {
  if (!set_number<&State::screen_lines, 7, 32>(m)) return false;
  m.st.lines_setting = m.st.screen_lines;
  return true;
}

template <int16_t State::*Field, int32_t Lo, int32_t Hi, char Letter>
bool set_print_number(Match& m) {
  if (!set_number<Field, Lo, Hi>(m)) return false;
  add_print_option(m.st, Letter);
  return true;
}

template <int16_t State::*Field>
bool set_colour(Match& m) {
  const auto attr = colour_value(m.value());
  if (!attr) return false;
  m.st.*Field = *attr;
  return true;
}

template <std::string State::*Field>
bool set_codes(Match& m) {
  m.st.*Field = m.value();
  return true;
}

// The first character of the value with its codes expanded.
template <int16_t State::*Field>
bool set_character(Match& m) {
  std::string v = m.value();
  if (!expand_now(m.st, v) || v.empty()) return false;
  m.st.*Field = static_cast<uint8_t>(v.front());
  return true;
}

// The bar characters for printing: the value starts two characters after
// the keyword, with nothing removed.
template <int16_t State::*Field>
bool set_print_character(Match& m) {
  std::string v(tail(m.key, m.keyword_length + 1));
  if (!expand_now(m.st, v) || v.empty()) return false;
  m.st.*Field = static_cast<uint8_t>(v.front());
  return true;
}

bool set_computer_name(Match& m) {
  m.st.computer_name = m.value();
  return true;
}

bool set_printer_name(Match& m) {
  State& st = m.st;
  st.printer_name = m.value();
  if (const PrinterCodes* codes = printer_codes(st.printer_name)) set_printer_codes(st, *codes);
  return true;
}

bool set_max_cols(Match& m) {
  const auto n = number_in(m.value(), 1, 255);
  if (!n) return false;
  m.st.max_cols = *n;
  m.st.max_rows = static_cast<int16_t>(16384 / *n);
  return true;
}

// Without MEMORY the lines may only be lowered from what the columns
// allow; with it (given before) any number of lines up to 32767.
bool set_max_rows(Match& m) {
  const int32_t most = m.st.memory_kb > 0 ? most_rows(m.st, m.st.max_cols) : m.st.max_rows;
  const auto n = number_in(m.value(), 1, most);
  if (!n) return false;
  m.st.max_rows = *n;
  return true;
}

// The cell memory in kilobytes. Whether the machine has that much is
// found when the worksheet sets up its pool.
bool set_memory(Match& m) {
  Decimal d;
  try {
    d = Decimal::parse(m.value());
  } catch (const Trap&) {
    return false;
  }
  if (d < Decimal::from_int(static_cast<int32_t>(min_memory_kb)) ||
      d > Decimal::from_int(static_cast<int32_t>(max_memory_kb)))
    return false;
  m.st.memory_kb = d.to_int32();
  return true;
}

bool set_layout(Match& m) {
  const std::string v = m.value();
  for (const char* layout : {"DME", "DEM", "EDM", "EMD", "MED", "MDE"}) {
    if (v == layout) {
      m.st.layout = v;
      return true;
    }
  }
  return false;
}

bool set_bargraph(Match& m) {
  const auto n = number_in(m.value(), 1, 3);
  if (!n) return false;
  m.st.glob_bargraph = static_cast<int16_t>(*n + 1);
  return true;
}

bool add_double_space(Match& m) {
  add_print_option(m.st, 'D');
  return true;
}

bool set_printer_init(Match& m) {
  m.st.pr_init = m.written_value();
  return true;
}

bool set_brackets(Match& m) {
  std::string v = m.value();
  if (!expand_now(m.st, v) || v.empty()) return false;
  m.st.bracket_open = static_cast<uint8_t>(v.front());
  m.st.bracket_close = static_cast<uint8_t>(v.back());
  return true;
}

// One entry of a translation table: "key TO text". The key part has its
// codes expanded: its first character is the key, or when that is code 0
// the extended key 256 + the second character. The text keeps its codes.
// The entry takes the first free place of 1-49, or place 50 when those are
// all taken.
bool add_translation(Match& m, std::array<int16_t, 51>& keys, std::array<std::string, 51>& texts) {
  const std::string v = m.value();
  const std::string w = m.written_value();
  const size_t to = v.find(" TO ");
  if (to == std::string::npos) return false;
  std::string key(trim_blanks_view(std::string_view(w).substr(0, to)));
  if (!expand_now(m.st, key) || key.empty()) return false;
  int16_t code = static_cast<uint8_t>(key[0]);
  if (code == 0) {
    if (key.size() < 2) return false;
    code = static_cast<int16_t>(256 + static_cast<uint8_t>(key[1]));
  }
  size_t place = 50;
  for (size_t i = 1; i < 50; ++i) {
    if (keys[i] == 0) {
      place = i;
      break;
    }
  }
  keys[place] = code;
  texts[place] = std::string(trim_blanks_view(std::string_view(w).substr(to + 4)));
  return true;
}

bool add_print_translation(Match& m) {
  return add_translation(m, m.st.xlat_code, m.st.xlat_text);
}
bool add_smart_key(Match& m) {
  return add_translation(m, m.st.smart_key, m.st.smart_text);
}

bool set_drive(Match& m) {
  const std::string v = m.value();
  if (v.empty() || v[0] < 'A' || v[0] > 'Z') return false;
  m.st.default_drive = v.substr(0, 1);
  return true;
}

bool set_extension(Match& m) {
  std::string v = m.value();
  if (!v.empty() && v[0] == '.') v.erase(0, 1);
  m.st.default_ext = v.substr(0, 3);
  return true;
}

bool set_exit_program(Match& m) {
  m.st.exit_program = m.value().substr(0, 8);
  return true;
}

// The keystrokes are kept with their codes and expanded at the end of
// start-up; a code that can never be expanded makes the statement invalid
// here, where the user can re-type it, instead of an error report then.
bool set_keyin(Match& m) {
  std::string text(trim_left(tail(m.written, m.keyword_length)));
  std::string expanded = text;
  if (!expand_now(m.st, expanded)) return false;
  m.st.keyin_text = std::move(text);
  return true;
}

bool set_prompt(Match& m) {
  m.prompt_given = true;
  return true;
}

// How a keyword is compared: the keyword text begins with it (the rest is
// the value), equals it, or the written text with blanks around removed
// equals it (case counts).
enum class Kind { prefix, whole, written_whole };

struct Keyword {
  const char* text;
  Kind kind;
  Apply apply;
};

// Every statement, in the order they are tested; the first match wins.
constexpr Keyword keywords[] = {
    // Display and memory.
    {"COMPUTER NAME", Kind::prefix, set_computer_name},
    {"PRINTER NAME", Kind::prefix, set_printer_name},
    {"OPTIMIZE MEMORY", Kind::whole, set_flag<&State::keep_values, 0>},
    {"MEMORY", Kind::prefix, set_memory},
    {"MAXIMUM COLUMNS", Kind::prefix, set_max_cols},
    {"MAXIMUM LINES", Kind::prefix, set_max_rows},
    {"DISPLAY SLOW", Kind::whole, set_flag<&State::display_method, 2>},
    {"BIOS", Kind::whole, set_flag<&State::display_method, 2>},
    {"ROM BIOS", Kind::whole, set_flag<&State::display_method, 2>},
    {"ROMBIOS", Kind::whole, set_flag<&State::display_method, 2>},
    {"SCREEN LAYOUT", Kind::prefix, set_layout},
    {"SCREEN LINES", Kind::prefix, set_screen_lines},
    {"SCREEN WIDTH", Kind::prefix, set_number<&State::width_setting, 40, 132>},
    {"COLUMN WIDTH", Kind::prefix, set_number<&State::default_width, 0, 75>},
    {"OLD CURSOR", Kind::whole, set_flag<&State::smart_cursor, 0>},
    {"SMART CURSOR", Kind::whole, set_flag<&State::smart_cursor, 2>},
    {"QUOTE ON TEXT", Kind::whole, set_flag<&State::entry_mode, 0>},
    {"NO QUOTE ON TEXT", Kind::whole, set_flag<&State::entry_mode, 1>},
    {"BLACK AND WHITE", Kind::whole, set_flag<&State::black_and_white, 1>},
    // Colours.
    {"BORDER COLOR", Kind::prefix, set_colour<&State::border_color>},
    {"MESSAGE COLOR", Kind::prefix, set_colour<&State::message_color>},
    {"DISPLAY COLOR", Kind::prefix, set_colour<&State::display_color>},
    {"ENTRY COLOR", Kind::prefix, set_colour<&State::entry_color>},
    {"CURSOR COLOR", Kind::prefix, set_colour<&State::cursor_color>},
    {"HELP COLOR", Kind::prefix, set_colour<&State::help_color>},
    {"PROTECT COLOR", Kind::prefix, set_colour<&State::protect_color>},
    {"GRAPH1 COLOR", Kind::prefix, set_colour<&State::graph1_color>},
    {"GRAPH2 COLOR", Kind::prefix, set_colour<&State::graph2_color>},
    {"GRAPH3 COLOR", Kind::prefix, set_colour<&State::graph3_color>},
    {"BORDER OFF", Kind::whole, set_flag<&State::border_on, 0>},
    {"COLUMN CALCULATION", Kind::whole, set_flag<&State::calc_by_rows, 0>},
    // Worksheet defaults and calculation.
    {"DEFAULT DECIMALS", Kind::prefix, set_number<&State::glob_decimals, 0, 12>},
    {"DEFAULT FLOATING", Kind::whole, set_flag<&State::glob_decimals, 14>},
    {"DEFAULT SCIENTIFIC", Kind::whole, set_flag<&State::glob_decimals, 15>},
    {"DEFAULT JUSTIFY L", Kind::prefix, set_flag<&State::glob_justify, 3>},
    {"DEFAULT JUSTIFY R", Kind::prefix, set_flag<&State::glob_justify, 2>},
    {"DEFAULT JUSTIFY C", Kind::prefix, set_flag<&State::glob_justify, 1>},
    {"DEFAULT COMMAS NO", Kind::whole, set_flag<&State::glob_commas, 0>},
    {"DEFAULT NO COMMAS", Kind::whole, set_flag<&State::glob_commas, 0>},
    {"DEFAULT GRAPHICS", Kind::prefix, set_bargraph},
    {"DEFAULT DOLLAR SIGN", Kind::whole, set_flag<&State::glob_dollar, 2>},
    {"DEFAULT $", Kind::whole, set_flag<&State::glob_dollar, 2>},
    {"DEFAULT PARENTHESES", Kind::whole, set_flag<&State::glob_parens, 2>},
    {"DEFAULT (", Kind::whole, set_flag<&State::glob_parens, 2>},
    {"DEFAULT PERCENT", Kind::whole, set_flag<&State::glob_percent, 2>},
    {"DEFAULT %", Kind::whole, set_flag<&State::glob_percent, 2>},
    {"DEFAULT ZERO AS BLANK", Kind::whole, set_flag<&State::glob_zero_blank, 2>},
    {"DEFAULT ZERO BLANK", Kind::whole, set_flag<&State::glob_zero_blank, 2>},
    {"MANUAL CALCULATION", Kind::whole, set_flag<&State::manual_recalc, 1>},
    {"ITERATIONS", Kind::prefix, set_number<&State::iterations, 1, 99>},
    {"GLOBAL FORMULAS", Kind::whole, set_flag<&State::global_formulas, 1>},
    // Printing.
    {"PRINTER WIDTH", Kind::prefix, set_number<&State::print_width, 1, 32000>},
    {"LINES PER PAGE", Kind::prefix, set_number<&State::page_lines, 1, 32000>},
    {"LINES", Kind::prefix, set_number<&State::page_lines, 1, 32000>},
    {"PRINTER OFFSET", Kind::prefix, set_print_number<&State::left_margin, 1, 32000, 'O'>},
    {"LEFT MARGIN", Kind::prefix, set_print_number<&State::left_margin, 1, 32000, 'O'>},
    {"DOUBLE SPACE", Kind::whole, add_double_space},
    {"DOUBLE-SPACE", Kind::whole, add_double_space},
    {"TOP MARGIN", Kind::prefix, set_print_number<&State::top_margin, 0, 99, 'T'>},
    {"COPIES", Kind::prefix, set_print_number<&State::copies, 0, 99, 'M'>},
    {"HEADING TOP", Kind::prefix, set_print_number<&State::heading_top, 1, 99, 'H'>},
    {"HEADING BOTTOM", Kind::prefix, set_print_number<&State::heading_bottom, 0, 99, 'H'>},
    {"FOOTING TOP", Kind::prefix, set_print_number<&State::footing_top, 1, 99, 'F'>},
    {"FOOTING BOTTOM", Kind::prefix, set_print_number<&State::footing_bottom, 0, 99, 'F'>},
    {"PRINTER 10 CPI", Kind::prefix, set_codes<&State::pr_10cpi>},
    {"PRINTER 12 CPI", Kind::prefix, set_codes<&State::pr_12cpi>},
    {"PRINTER 17 CPI", Kind::prefix, set_codes<&State::pr_17cpi>},
    {"PRINTER 6 LPI", Kind::prefix, set_codes<&State::pr_6lpi>},
    {"PRINTER 8 LPI", Kind::prefix, set_codes<&State::pr_8lpi>},
    {"PRINTER INIT", Kind::prefix, set_printer_init},
    {"TRANSLATE PRINT", Kind::prefix, add_print_translation},
    // Sorting.
    {"SORT EMPTY", Kind::prefix, set_number<&State::sort_empty, 0, 255>},
    {"SORT SPACES", Kind::prefix, set_number<&State::sort_spaces, 0, 255>},
    {"SORT SPECIAL CHAR", Kind::prefix, set_number<&State::sort_special, 0, 255>},
    {"SORT LOWER CASE", Kind::prefix, set_number<&State::sort_lower, 0, 255>},
    {"SORT UPPER CASE", Kind::prefix, set_number<&State::sort_upper, 0, 255>},
    {"SORT NUMERALS", Kind::prefix, set_number<&State::sort_numerals, 0, 255>},
    {"SORT NEGATIVE", Kind::prefix, set_number<&State::sort_negative, 0, 255>},
    {"SORT ZERO", Kind::prefix, set_number<&State::sort_zero, 0, 255>},
    {"SORT POSITIVE", Kind::prefix, set_number<&State::sort_positive, 0, 255>},
    {"SORT aA", Kind::written_whole, set_flag<&State::sort_case, 0>},
    {"SORT Aa", Kind::written_whole, set_flag<&State::sort_case, 1>},
    {"SORT IGNORE CASE", Kind::whole, set_flag<&State::sort_case, 2>},
    // Bar graphs, brackets, keys and the rest.
    {"GRAPH1 SCREEN", Kind::prefix, set_character<&State::graph1_screen>},
    {"GRAPH2 SCREEN", Kind::prefix, set_character<&State::graph2_screen>},
    {"GRAPH3 SCREEN", Kind::prefix, set_character<&State::graph3_screen>},
    {"GRAPH1 PRINT", Kind::prefix, set_print_character<&State::graph1_print>},
    {"GRAPH2 PRINT", Kind::prefix, set_print_character<&State::graph2_print>},
    {"GRAPH3 PRINT", Kind::prefix, set_print_character<&State::graph3_print>},
    {"BRACKETS", Kind::prefix, set_brackets},
    {"INSERT ONE SPACE", Kind::whole, set_flag<&State::insert_one_space, 1>},
    {"TRANSLATE", Kind::prefix, add_smart_key},
    {"DEFAULT DRIVE", Kind::prefix, set_drive},
    {"DEFAULT EXTENSION", Kind::prefix, set_extension},
    {"ON EXIT RUN", Kind::prefix, set_exit_program},
    {"KEYIN", Kind::prefix, set_keyin},
    {"DELAY", Kind::prefix, set_number<&State::key_delay, -32768, 32767>},
    {"DEBUG", Kind::whole, set_flag<&State::debug_on, 1>},
    {"TIMING", Kind::whole, set_flag<&State::timing_on, 1>},
    {"EXCHANGE CODE PAGE 437", Kind::whole, set_flag<&State::exchange_cp437, 1>},
    {"PROMPT", Kind::whole, set_prompt},
};

bool matches(const Keyword& k, const std::string& key, const std::string& written) {
  const std::string_view text(k.text);
  switch (k.kind) {
    case Kind::prefix:
      return key.starts_with(text);
    case Kind::whole:
      return key == text;
    case Kind::written_whole:
      return trim_blanks_view(written) == text;
  }
  return false;
}

// The texts a statement is matched by: the keyword text (upper-cased,
// blanks around removed, then a final code 0 removed) and the written text
// (leading blanks removed, then a final code 0 removed).
std::string keyword_text(std::string_view statement) {
  std::string key(trim_blanks_view(ascii_upper(statement)));
  if (!key.empty() && key.back() == '\0') key.pop_back();
  return key;
}

std::string written_text(std::string_view statement) {
  std::string written(trim_left(statement));
  if (!written.empty() && written.back() == '\0') written.pop_back();
  return written;
}

// The reader's work through one call.
struct Reader {
  State& st;
  pc::LineConsole& console;
  bool prompt_given = false;
  bool stop = false;
};

void print_invalid(Reader& r, const std::string& statement) {
  pc::LineConsole& c = r.console;
  c.discard_pending(2);
  c.bell();
  c.print_line("The " + r.st.profile_file_name + " file contains a statement which is not valid:");
  c.print_line("");
  c.print_line(std::string(10, ' ') + keyword_text(statement));
  c.print_line("");
  c.print_line("Press ENTER to ignore this statement and continue. Press Control-C");
  c.print_line("to return to DOS. Or re-type the statement and press ENTER.");
  c.print_line("");
}

// Works off `pending`, statement by statement; an invalid statement runs
// the dialogue, and a re-typed one goes in front of the rest. Sets `stop`
// when Ctrl-C ends the run.
void run_statements(Reader& r, std::string pending) {
  while (!pending.empty() && !r.stop) {
    std::string statement;
    const size_t sep = pending.find(";/");
    if (sep == std::string::npos) {
      statement = std::move(pending);
      pending.clear();
    } else {
      statement = pending.substr(0, sep);
      pending.erase(0, sep + 2);
    }
    if (!statement.empty() && statement.front() == '/') statement.erase(0, 1);
    if (apply_profile_statement(r.st, statement, r.prompt_given)) continue;
    print_invalid(r, statement);
    std::string typed;
    if (!r.console.read_line(typed)) {
      r.stop = true;
      r.st.exit_status = profile_interrupted_status;
      return;
    }
    if (typed.empty()) continue;
    pending = pending.empty() ? typed : typed + ";/" + pending;
  }
}

// More statements typed at the end, as long as the user types any.
void run_prompt(Reader& r) {
  while (r.prompt_given && !r.stop) {
    pc::LineConsole& c = r.console;
    c.discard_pending(1);
    c.print_line("");
    c.print_line("The PROMPT command was specified. Enter any valid profile command");
    c.print_line("and press ENTER. When completed, press ENTER to start MOX-TAB.");
    c.print_line("");
    std::string typed;
    if (!c.read_line(typed)) {
      r.stop = true;
      r.st.exit_status = profile_interrupted_status;
      return;
    }
    if (typed.empty()) return;
    run_statements(r, typed);
  }
}

bool profile_exists(const State& st, const std::string& name) {
  try {
    return file_exists(st.pc, name);
  } catch (const Trap&) {
    return false;
  }
}

void read_profile(Reader& r) {
  State& st = r.st;
  const std::string arg = st.profile_arg;
  if (!arg.empty() && arg.front() == '/') {
    run_statements(r, arg);
    run_prompt(r);
    return;
  }
  const std::string name = profile_name_for(arg);
  if (!profile_exists(st, name)) {
    r.console.print_line(name + " file was not found. Program terminated.");
    st.exit_status = profile_stop_status;
    return;
  }
  st.files.open_input(st.file_no_8, name);
  st.profile_file_name = name;
  std::string line;
  while (!r.stop && st.files.read_line(st.file_no_8, line)) {
    if (!line.empty()) run_statements(r, line);
  }
  run_prompt(r);
  st.files.close(st.file_no_8);
}

pc::LineConsole& console_of(State& st) {
  static pc::StdioLineConsole standard;
  if (st.pc != nullptr && st.pc->line_console != nullptr) return *st.pc->line_console;
  return standard;
}

}  // namespace

std::string profile_name_for(std::string_view name) {
  const size_t slash = name.find_last_of('/');
  const size_t base = slash == std::string_view::npos ? 0 : slash + 1;
  const size_t dot = name.find('.', base);
  if (dot == std::string_view::npos) return std::string(name) + ".PRO";
  return std::string(name.substr(0, dot + 1)) + "PRO";
}

bool apply_profile_statement(State& st, std::string_view statement, bool& prompt_given) {
  const std::string key = keyword_text(statement);
  const std::string written = written_text(statement);
  for (const Keyword& k : keywords) {
    if (!matches(k, key, written)) continue;
    Match m{st, key, written, std::string_view(k.text).size(), prompt_given};
    return k.apply(m);
  }
  return false;
}

void PROFILE(State& st, pc::LineConsole& console) {
  Reader r{st, console};
  const bool clean = trapped(st, [&] { read_profile(r); });
  if (clean) return;
  if (st.files.is_open(st.file_no_8)) st.files.close(st.file_no_8);
  if (st.exit_status == 0) st.exit_status = profile_stop_status;
}

void PROFILE(State& st) {
  PROFILE(st, console_of(st));
}

bool read_startup_profiles(State& st) {
  const std::string command_line = ascii_upper(trim_blanks_view(st.profile_arg));
  if (profile_exists(st, "MOXTAB.PRO")) {
    st.profile_arg = "MOXTAB.PRO";
    PROFILE(st);
    if (st.exit_status != 0) return false;
  }
  st.profile_arg = command_line;
  if (!command_line.empty()) {
    PROFILE(st);
    if (st.exit_status != 0) return false;
  }
  return true;
}

}  // namespace mox
