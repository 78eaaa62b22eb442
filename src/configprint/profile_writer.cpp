/*
 * Compares the settings in the state with start-up values and turns the differing ones into text
 * lines, built in memory and then written to the data file in one go. Seven group functions append
 * to one vector through a shared `Lines` object: the caller passes the condition for a line, and
 * `Lines` adds the range check for numbers and colours. The order of the calls is the order of the
 * lines in the file, which matters where one statement affects a later one, as the memory size
 * does the worksheet size.
 */
#include "configprint/profile_writer.h"

#include <array>
#include <cctype>

#include "store/cellstore.h"

namespace mox {

namespace {

// The position in the table is the colour number, so the entries cannot be reordered: 14 has to
// find "Yellow".
const std::array<std::string, 16> colour_names = {
    "Black",     "Blue",          "Green",  "Cyan",         "Red",         "Magenta",
    "Brown",     "White",         "Gray",   "Light Blue",   "Light Green", "Light Cyan",
    "Light Red", "Light Magenta", "Yellow", "Bright White",
};

// The colours the start-up program gives a colour display, and the set of
// the monochrome display.
constexpr int16_t default_border = 0x1F;
// The high hex digit is the background and the low one the foreground, so 0x3E is Yellow on Cyan.
// The display, message and entry colours share this default.
constexpr int16_t default_area = 0x3E;
constexpr int16_t default_cursor = 0x0C;
constexpr int16_t default_graph1 = 0x74;
constexpr int16_t default_graph2 = 0x0E;
constexpr int16_t default_graph3 = 0x2A;
constexpr int16_t mono_inverse = 0x70;
constexpr int16_t mono_normal = 0x07;

// The worksheet cells in all; the reader derives the lines from the columns.
constexpr int cells_in_all = 16384;

// Serves comparisons only; the names themselves are written with their case kept. The cast to
// unsigned char is needed because `toupper` is undefined for negative values, which characters
// above 127 can be.
std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

bool in_range(int v, int lo, int hi) {
  return v >= lo && v <= hi;
}

std::string code_of(int c) {
  return "[" + std::to_string(c) + "]";
}

// A character the reader takes back unchanged from the upper-cased
// statement, outside any bracketed code.
bool plain_in_folded_value(unsigned char c) {
  // Refused characters go through `code_of` instead: "a" would come back as "A", so it is written
  // as [97], and a bare "[" would be taken for the start of a code, so it becomes [91].
  return c > ' ' && c < 127 && !(c >= 'a' && c <= 'z') && c != '[' && c != ']' && c != ';';
}

// A text kept with its case as a profile value: the characters that would
// end the line, split the statement or be trimmed away become bracketed
// codes, which expand to the same characters when the text is used.
std::string line_safe(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const bool at_edge = i == 0 || i + 1 == text.size();
    // Coding the semicolon alone is enough to break the separator: "a;/b" becomes "a[59]/b", while
    // a semicolon without a slash after it stays. Brackets pass through untouched, so codes
    // already in the text remain codes.
    const bool split = c == ';' && i + 1 < text.size() && text[i + 1] == '/';
    if (c == '\r' || c == '\n' || split || (at_edge && (c == ' ' || c == '\0')))
      out += code_of(c);
    else
      out += static_cast<char>(c);
  }
  return out;
}

// A colour the reader can take back: background 0 to 7.
bool readable_colour(int attr) {
  // 127 is background 7 times 16 plus foreground 15; 128 would need background 8.
  return in_range(attr, 0, 127);
}

// Keeps a reference to the caller's vector, which must outlive it. A value that is out of range
// drops its line silently, just as a false condition does.
class Lines {
 public:
  explicit Lines(std::vector<std::string>& out) : out_(out) {}
  void add(std::string line) { out_.push_back(std::move(line)); }
  void flag(bool when, const char* line) {
    if (when) add(line);
  }
  void number(bool when, const char* keyword, int v, int lo, int hi) {
    if (when && in_range(v, lo, hi)) add(std::string(keyword) + " " + std::to_string(v));
  }
  void colour(bool when, const char* keyword, int attr) {
    if (when && readable_colour(attr)) add(std::string(keyword) + " " + colour_words(attr, " ON "));
  }
  void text(bool when, const char* keyword, const std::string& value) {
    if (when) add(std::string(keyword) + " " + value);
  }

 private:
  std::vector<std::string>& out_;
};

void display_lines(const State& st, Lines& out) {
  out.text(upper(st.computer_name) != "IBM PC", "COMPUTER NAME", st.computer_name);
  out.text(upper(st.printer_name) != "EPSON", "PRINTER NAME", st.printer_name);
  out.flag(st.keep_values == 0, "OPTIMIZE MEMORY");
  // MEMORY comes before the worksheet size, which it lets grow.
  if (st.memory_kb >= min_memory_kb && st.memory_kb <= max_memory_kb)
    out.text(true, "MEMORY", std::to_string(st.memory_kb));
  // Guards the division below against 0 columns. An unusable count gets no MAXIMUM COLUMNS line
  // either, so the lines are then compared with 16384 / 64 = 256.
  const bool cols_ok = in_range(st.max_cols, 1, 255);
  out.number(st.max_cols != 64, "MAXIMUM COLUMNS", st.max_cols, 1, 255);
  // The reader gives the lines the columns allow unless told otherwise.
  const int derived = cols_ok ? cells_in_all / st.max_cols : cells_in_all / 64;
  // Without a memory size the upper bound is the derived count itself, so only a smaller number
  // can be written: 128 columns derive 128 lines, and then 100 is written but 200 is not.
  out.number(st.max_rows != derived, "MAXIMUM LINES", st.max_rows, 1,
             st.memory_kb > 0 ? most_rows(st, st.max_cols) : derived);
  // Flags for the same setting test values that exclude each other, so one line at most comes out;
  // a `smart_cursor` of 1 gives neither.
  out.flag(st.smart_cursor == 0, "OLD CURSOR");
  out.flag(st.smart_cursor == 2, "SMART CURSOR");
  out.flag(st.entry_mode == 0, "QUOTE ON TEXT");
  out.flag(st.entry_mode == 1, "NO QUOTE ON TEXT");
  out.flag(st.display_method == 2, "DISPLAY SLOW");
  out.text(st.layout != "DME", "SCREEN LAYOUT", st.layout);
  // The lines asked for, not the lines a smaller terminal left of them.
  const int16_t lines = st.lines_setting != 0 ? st.lines_setting : 25;
  out.number(lines != 25, "SCREEN LINES", lines, 7, 32);
  out.number(st.width_setting != 0, "SCREEN WIDTH", st.width_setting, 40, 132);
  out.number(st.default_width != 0, "COLUMN WIDTH", st.default_width, 0, 75);
}

void colour_lines(const State& st, Lines& out) {
  // One statement stands for all five colours, so all five must match. If a single one differs,
  // each is compared with its colour default instead and gets a line of its own where needed.
  const bool mono = st.border_color == mono_inverse && st.display_color == mono_normal &&
                    st.message_color == mono_normal && st.entry_color == mono_normal &&
                    st.cursor_color == mono_inverse;
  out.flag(mono, "BLACK AND WHITE");
  if (!mono) {
    out.colour(st.border_color != default_border, "BORDER COLOR", st.border_color);
    out.colour(st.display_color != default_area, "DISPLAY COLOR", st.display_color);
    out.colour(st.message_color != default_area, "MESSAGE COLOR", st.message_color);
    out.colour(st.entry_color != default_area, "ENTRY COLOR", st.entry_color);
    out.colour(st.cursor_color != default_cursor, "CURSOR COLOR", st.cursor_color);
  }
  // With the monochrome set the start-up program gives the bar graphs its
  // normal colour, so that is what they are compared with then.
  out.colour(st.graph1_color != (mono ? mono_normal : default_graph1), "GRAPH1 COLOR",
             st.graph1_color);
  out.colour(st.graph2_color != (mono ? mono_normal : default_graph2), "GRAPH2 COLOR",
             st.graph2_color);
  out.colour(st.graph3_color != (mono ? mono_normal : default_graph3), "GRAPH3 COLOR",
             st.graph3_color);
  // These two have no fixed default: they are compared with the current cursor and display
  // colours, and a line appears only where they depart from them.
  out.colour(st.help_color != st.cursor_color, "HELP COLOR", st.help_color);
  out.colour(st.protect_color != st.display_color, "PROTECT COLOR", st.protect_color);
  out.flag(st.border_on == 0, "BORDER OFF");
  out.flag(st.calc_by_rows == 0, "COLUMN CALCULATION");
}

void format_lines(const State& st, Lines& out) {
  // 14 and 15 are codes for a format, not counts of decimals, and must be picked out before the
  // range check, which would drop them. 13 writes nothing.
  if (st.glob_decimals == 14)
    out.add("DEFAULT FLOATING");
  else if (st.glob_decimals == 15)
    out.add("DEFAULT SCIENTIFIC");
  else
    out.number(st.glob_decimals != 2, "DEFAULT DECIMALS", st.glob_decimals, 0, 12);
  out.flag(st.glob_justify == 1, "DEFAULT JUSTIFY CENTER");
  out.flag(st.glob_justify == 2, "DEFAULT JUSTIFY RIGHT");
  out.flag(st.glob_justify == 3, "DEFAULT JUSTIFY LEFT");
  // A format setting is on only at 2; 0 and 1 both mean off, and the reader
  // gives 0 for off and 2 for on.
  out.flag(st.glob_commas != 2, "DEFAULT NO COMMAS");
  // The stored value is one higher than the number in the statement: a stored 3 is written as
  // DEFAULT GRAPHICS 2, and 0 or 1 writes no line.
  out.number(in_range(st.glob_bargraph, 2, 4), "DEFAULT GRAPHICS", st.glob_bargraph - 1, 1, 3);
  out.flag(st.glob_dollar == 2, "DEFAULT DOLLAR SIGN");
  out.flag(st.glob_parens == 2, "DEFAULT PARENTHESES");
  out.flag(st.glob_percent == 2, "DEFAULT PERCENT");
  out.flag(st.glob_zero_blank == 2, "DEFAULT ZERO BLANK");
  out.flag(st.manual_recalc == 1, "MANUAL CALCULATION");
  out.number(st.iterations > 1, "ITERATIONS", st.iterations, 1, 99);
  out.flag(st.global_formulas == 1, "GLOBAL FORMULAS");
}

void print_lines(const State& st, Lines& out) {
  // An option's value is written only while its letter is in `print_options`, whatever the field
  // still holds.
  auto option = [&](char letter) { return st.print_options.find(letter) != std::string::npos; };
  out.number(st.print_width != 80, "PRINTER WIDTH", st.print_width, 1, 32000);
  out.number(st.page_lines != 58, "LINES PER PAGE", st.page_lines, 1, 32000);
  out.number(option('O'), "PRINTER OFFSET", st.left_margin, 1, 32000);
  out.flag(option('D'), "DOUBLE SPACE");
  out.number(option('T'), "TOP MARGIN", st.top_margin, 0, 99);
  out.number(option('M'), "COPIES", st.copies, 0, 99);
  // Either line of a pair sets its letter, so a first row of 0 (which the
  // reader refuses) is left out and the last row alone keeps the letter.
  out.number(option('H'), "HEADING TOP", st.heading_top, 1, 99);
  out.number(option('H'), "HEADING BOTTOM", st.heading_bottom, 0, 99);
  out.number(option('F'), "FOOTING TOP", st.footing_top, 1, 99);
  out.number(option('F'), "FOOTING BOTTOM", st.footing_bottom, 0, 99);
  out.text(!st.pr_init.empty(), "PRINTER INIT", st.pr_init);
}

void sort_lines(const State& st, Lines& out) {
  // Each preset must equal what a fresh start gives. A value equal to its preset is left out, so a
  // wrong number here would lose that setting on the next start.
  const struct {
    const char* keyword;
    int16_t value;
    int16_t preset;
  } ranks[] = {
      {"SORT EMPTY", st.sort_empty, 10},          {"SORT SPACES", st.sort_spaces, 20},
      {"SORT SPECIAL CHAR", st.sort_special, 30}, {"SORT LOWER CASE", st.sort_lower, 40},
      {"SORT UPPER CASE", st.sort_upper, 40},     {"SORT NUMERALS", st.sort_numerals, 50},
      {"SORT NEGATIVE", st.sort_negative, 60},    {"SORT ZERO", st.sort_zero, 70},
      {"SORT POSITIVE", st.sort_positive, 80},
  };
  for (const auto& r : ranks) out.number(r.value != r.preset, r.keyword, r.value, 0, 255);
  out.flag(st.sort_case == 1, "SORT Aa");
  out.flag(st.sort_case == 2, "SORT IGNORE CASE");
}

void character_lines(const State& st, Lines& out) {
  const struct {
    const char* keyword;
    int16_t code;
    int16_t preset;
  } graphs[] = {
      {"GRAPH1 SCREEN", st.graph1_screen, 178}, {"GRAPH2 SCREEN", st.graph2_screen, 219},
      {"GRAPH3 SCREEN", st.graph3_screen, 176}, {"GRAPH1 PRINT", st.graph1_print, '*'},
      {"GRAPH2 PRINT", st.graph2_print, ']'},   {"GRAPH3 PRINT", st.graph3_print, '/'},
  };
  // The code is written in brackets even for a plain character, so one form serves all: 177 gives
  // "GRAPH1 SCREEN [177]".
  for (const auto& g : graphs)
    if (g.code != g.preset && in_range(g.code, 1, 255))
      out.add(std::string(g.keyword) + " " + code_of(g.code));
  // The statement carries both characters, so a change to either writes the pair: "<" with an
  // unchanged ")" gives "BRACKETS <)".
  if (st.bracket_open != '(' || st.bracket_close != ')') {
    std::string both;
    for (int16_t c : {st.bracket_open, st.bracket_close}) {
      // Only the low byte is kept, which also brings a negative value into 0 to 255.
      const int b = c & 0xFF;
      both += plain_in_folded_value(static_cast<unsigned char>(b))
                  ? std::string(1, static_cast<char>(b))
                  : code_of(b);
    }
    out.add("BRACKETS " + both);
  }
  out.flag(st.insert_one_space != 0, "INSERT ONE SPACE");
}

void key_lines(const State& st, Lines& out) {
  // Entry 0 is passed over; the key and text tables are read in step by the same index.
  for (size_t i = 1; i < st.smart_key.size(); ++i)
    if (st.smart_key[i] != 0 && in_range(st.smart_key[i], 1, 511))
      out.add("TRANSLATE " + code_of(st.smart_key[i]) + " TO " + line_safe(st.smart_text[i]));
  // An empty entry is skipped here, whereas `PRINTER` takes the first one as the end of its table,
  // so entries after a gap are still written.
  for (size_t i = 1; i < st.xlat_code.size(); ++i)
    if (st.xlat_code[i] != 0 && in_range(st.xlat_code[i], 1, 511))
      out.add("TRANSLATE PRINT " + code_of(st.xlat_code[i]) + " TO " + line_safe(st.xlat_text[i]));
  out.text(!st.default_drive.empty(), "DEFAULT DRIVE", st.default_drive);
  out.text(!st.default_ext.empty(), "DEFAULT EXTENSION", st.default_ext);
  out.text(!st.exit_program.empty(), "ON EXIT RUN", st.exit_program);
  out.text(!st.keyin_text.empty(), "KEYIN", st.keyin_text);
  out.flag(st.debug_on == 1, "DEBUG");
  out.flag(st.timing_on == 1, "TIMING");
  out.flag(st.exchange_cp437 == 1, "EXCHANGE CODE PAGE 437");
}

}  // namespace

const std::string& colour_name(int colour) {
  // The mask keeps the index within the 16 names for any number passed in. The reference points
  // into a constant table and stays valid while the program runs.
  return colour_names[static_cast<size_t>(colour & 0x0F)];
}

std::string colour_words(int attr, std::string_view on) {
  // For 0x74 the low digit 4 gives Red and the high digit 7 gives White, so " ON " yields "Red ON
  // White".
  return colour_name(attr & 0x0F) + std::string(on) + colour_name((attr >> 4) & 0x0F);
}

std::vector<std::string> profile_lines(const State& st) {
  std::vector<std::string> lines;
  Lines out(lines);
  display_lines(st, out);
  colour_lines(st, out);
  format_lines(st, out);
  print_lines(st, out);
  sort_lines(st, out);
  character_lines(st, out);
  key_lines(st, out);
  return lines;
}

std::string profile_file_for(std::string_view name) {
  // The search for the dot starts after the last slash, so dots in directory names do not count:
  // "a.b/budget" becomes "a.b/budget.PRO", and "x/plan.v1.old" becomes "x/plan.PRO".
  const size_t leaf = name.rfind('/') == std::string_view::npos ? 0 : name.rfind('/') + 1;
  const size_t dot = name.find('.', leaf);
  if (dot == std::string_view::npos) return std::string(name) + ".PRO";
  return std::string(name.substr(0, dot + 1)) + "PRO";
}

void write_profile(State& st, std::string_view file_name) {
  // The lines are complete before the file is opened, so once it is open only writing and closing
  // remain.
  const std::vector<std::string> lines = profile_lines(st);
  st.files.open_output(st.data_file, file_name);
  for (const std::string& line : lines) st.files.write_line(st.data_file, line);
  st.files.close(st.data_file);
}

}  // namespace mox
