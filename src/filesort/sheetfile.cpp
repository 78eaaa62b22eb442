/*
 * Converts between the worksheet's fields and the lines of its text file, one cell record, setting
 * or width at a time. Small pairs of functions map a field to a letter and back, and the record
 * and settings code is built from them. Cells pass through the current-cell fields of the state:
 * the writer expects them filled, and the reader fills them for its caller to store. Settings and
 * widths have no labels, so a line's position alone says which field it belongs to. Values the
 * reader cannot use leave a setting unchanged and a cell format unset.
 */
#include "filesort/sheetfile.h"

#include <algorithm>

#include "shared/text.h"
#include "shared/trap.h"
#include "store/cellstore.h"
#include "store/encode.h"

namespace mox::sheetfile {

namespace {

constexpr std::string_view crlf = "\r\n";

void put_line(std::string& out, std::string_view text) {
  out.append(text);
  out.append(crlf);
}

// Letters of the three-state fields (0 not set, 1 no, 2 yes).
char yes_no_letter(int16_t v) {
  return v == 1 ? 'N' : v == 2 ? 'Y' : ' ';
}
// `keep` is the result for an unknown letter: cell attributes pass 0 (not set), settings pass
// their present value.
int16_t yes_no_value(char c, int16_t keep) {
  return c == ' ' ? 0 : c == 'N' ? 1 : c == 'Y' ? 2 : keep;
}

char justify_letter(int16_t v) {
  return v == 3 ? 'L' : v == 2 ? 'R' : v == 1 ? 'C' : ' ';
}
int16_t justify_value(char c, int16_t keep) {
  return c == ' ' ? 0 : c == 'L' ? 3 : c == 'R' ? 2 : c == 'C' ? 1 : keep;
}

// Values 2 to 4 are written as the digits 1 to 3, so 3 becomes "2".
char bargraph_letter(int16_t v) {
  return v == 1 ? 'N' : (v >= 2 && v <= 4) ? static_cast<char>('0' + v - 1) : ' ';
}
int16_t bargraph_value(char c, int16_t keep) {
  if (c == ' ') return 0;
  if (c == 'N') return 1;
  // "Y" is accepted as another spelling of "1"; the writer does not produce it.
  if (c == 'Y') return 2;
  if (c >= '1' && c <= '3') return static_cast<int16_t>(c - '0' + 1);
  return keep;
}

// Decimals of a cell: -1 not set, 0 .. 13 a digit-like character, 14 "F",
// 15 "S".
char decimals_letter(int16_t d) {
  if (d == 14) return 'F';
  if (d == 15) return 'S';
  // Values 10 to 13 run on past "9" in the character table: 10 is ":", 11 ";", 12 "<" and 13 "=".
  // The reader undoes this with the same subtraction.
  if (d >= 0 && d <= 13) return static_cast<char>('0' + d);
  return ' ';
}
int16_t decimals_value(char c) {
  if (c == 'F') return 14;
  if (c == 'S') return 15;
  if (c >= '0' && c <= '0' + 13) return static_cast<int16_t>(c - '0');
  return -1;
}

char hide_letter(int16_t v) {
  return v == 1 ? 'P' : v == 2 ? 'S' : v == 3 ? 'B' : ' ';
}
int16_t hide_value(char c) {
  return c == 'P' ? 1 : c == 'S' ? 2 : c == 'B' ? 3 : 0;
}

// The first character of a letter line; an empty line reads as a blank.
char letter_of(std::string_view line) {
  return line.empty() ? ' ' : line[0];
}

// The field is touched only when the line is a number in range. The cast loses nothing as long as
// callers keep `lo` and `hi` within 16 bits.
void set_int(std::string_view line, int32_t lo, int32_t hi, int16_t& field) {
  int32_t v = 0;
  if (read_int(line, lo, hi, v)) field = static_cast<int16_t>(v);
}

}  // namespace

bool is_header(std::string_view line) {
  return line.substr(0, 7) == "MOX-TAB" && line != "MOX-TAB.MSG";
}

bool is_end(std::string_view line) {
  return trim_blanks_view(line) == end_mark;
}

std::string number_line(const Decimal& v) {
  return v.to_text() + " ";
}

std::string number_line(int v) {
  return number_line(Decimal::from_int(v));
}

bool read_number(std::string_view line, Decimal& v) {
  std::string compact;
  compact.reserve(std::min<size_t>(line.size(), 64));
  for (char c : line) {
    // Blanks are dropped wherever they stand, so "1 2" reads as 12.
    if (c == ' ') continue;
    compact.push_back(c);
    // Nothing after this many characters can still be part of a number
    // that the form writes; a megabyte of digits is not read to its end.
    if (compact.size() >= 64) break;
  }
  try {
    v = Decimal::parse(compact);
    return true;
  } catch (const Trap&) {
    return false;
  }
}

bool read_int(std::string_view line, int32_t lo, int32_t hi, int32_t& v) {
  // The line as the form writes it, a few digits between blanks, is read
  // at once; anything else is read as a decimal number.
  size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  // " 5 " gives `first` 1, one digit and `plain` 5. A sign, a point or a second group of digits
  // leaves `i` short of the end, and the decimal path takes over.
  const size_t first = i;
  int32_t plain = 0;
  // Nine digits at most: 999999999 still fits 32 bits, while a tenth digit could overflow `plain`.
  while (i < line.size() && i - first < 9 && line[i] >= '0' && line[i] <= '9')
    plain = plain * 10 + (line[i++] - '0');
  const size_t digits = i - first;
  while (i < line.size() && line[i] == ' ') ++i;
  if (digits > 0 && i == line.size()) {
    if (plain < lo || plain > hi) return false;
    v = plain;
    return true;
  }
  Decimal d;
  if (!read_number(line, d)) return false;
  // A rough test before the conversion, so that a huge number never reaches `to_int32`. It is one
  // wider on each side because rounding can bring a value into range: with `lo` 1, 0.6 passes here
  // and becomes 1. The exact test follows.
  if (d < Decimal::from_int(lo) - Decimal::from_int(1) ||
      d > Decimal::from_int(hi) + Decimal::from_int(1))
    return false;
  int32_t n = d.to_int32();
  if (n < lo || n > hi) return false;
  v = n;
  return true;
}

// The position gives each letter its meaning. A formula with two decimals and the dollar sign
// becomes "F 2  Y". The first letter is never blank, so trimming always leaves at least one
// character.
std::string attribute_letters(const State& st) {
  std::string s(12, ' ');
  s[0] = st.cell_type == celltype::formula ? 'F' : st.cell_type == celltype::text ? 'T' : 'V';
  s[1] = justify_letter(st.cell_justify);
  s[2] = decimals_letter(st.cell_decimals);
  s[3] = yes_no_letter(st.cell_commas);
  s[4] = bargraph_letter(st.cell_bargraph);
  s[5] = yes_no_letter(st.cell_dollar);
  s[6] = yes_no_letter(st.cell_parens);
  s[7] = yes_no_letter(st.cell_percent);
  s[8] = st.cell_is_external == 1 ? 'Y' : ' ';
  s[9] = hide_letter(st.cell_hide);
  s[10] = st.cell_protected == 1 ? 'Y' : ' ';
  s[11] = yes_no_letter(st.cell_zero_blank);
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

bool apply_attribute_letters(State& st, std::string_view letters) {
  std::string s(letters.substr(0, std::min<size_t>(letters.size(), 12)));
  // Padding restores the blanks trimmed by the writer, so all twelve positions can be read even
  // from an empty line.
  s.resize(12, ' ');
  const char type = s[0];
  st.cell_type = type == 'F' ? 1 : type == 'V' ? 2 : type == 'T' ? 3 : 0;
  st.cell_justify = justify_value(s[1], 0);
  st.cell_decimals = decimals_value(s[2]);
  st.cell_commas = yes_no_value(s[3], 0);
  st.cell_bargraph = bargraph_value(s[4], 0);
  st.cell_dollar = yes_no_value(s[5], 0);
  st.cell_parens = yes_no_value(s[6], 0);
  st.cell_percent = yes_no_value(s[7], 0);
  st.cell_hide = hide_value(s[9]);
  st.cell_protected = s[10] == 'Y' ? 1 : 0;
  st.cell_zero_blank = yes_no_value(s[11], 0);
  pack_format_words(st);
  // The external mark is returned and not stored; the caller has to set `cell_is_external` itself.
  return s[8] == 'Y';
}

// Both branches must give exactly five lines, since a reader counts lines to find the next record.
// A text cell without a reference therefore still gets an empty fifth line.
void append_cell_record(State& st, int16_t col, int16_t row, std::string& out) {
  put_line(out, number_line(col));
  put_line(out, number_line(row));
  put_line(out, attribute_letters(st));
  const bool external = st.cell_is_external == 1;
  if (st.cell_type == celltype::text) {
    put_line(out, st.cell_text);
    put_line(out, external ? std::string_view(st.cell_xref) : std::string_view());
    return;
  }
  put_line(out, number_line(st.cell_value));
  // For an external number the reference takes the place of the entry text; an external formula
  // still writes its entry.
  if (st.cell_type == celltype::number && external) {
    put_line(out, st.cell_xref);
    return;
  }
  // Decoding works on `work_text`, which leaves the encoded `cell_text` alone.
  st.work_text = st.cell_text;
  DECODE(st);
  put_line(out, st.work_text);
}

// The order here must match the case numbers of `read_setting`; a line added or dropped in the
// middle would shift all later settings.
void append_settings(const State& st, std::string& out) {
  auto num = [&](int v) { put_line(out, number_line(v)); };
  auto letter = [&](char c) { put_line(out, std::string_view(&c, 1)); };
  num(st.cursor_col);
  num(st.cursor_row);
  num(st.calc_by_rows);
  num(st.border_on);
  if (st.glob_decimals == 14)
    letter('F');
  else if (st.glob_decimals == 15)
    letter('S');
  else
    num(st.glob_decimals);
  letter(justify_letter(st.glob_justify));
  letter(yes_no_letter(st.glob_commas));
  letter(yes_no_letter(st.glob_zero_blank));
  num(st.print_width);
  num(st.page_lines);
  put_line(out, st.print_options);
  num(st.left_margin);
  letter(bargraph_letter(st.glob_bargraph));
  letter(yes_no_letter(st.glob_dollar));
  letter(yes_no_letter(st.glob_parens));
  letter(yes_no_letter(st.glob_percent));
  num(st.manual_recalc);
  num(st.global_formulas);
  num(st.top_margin);
  num(st.copies);
  num(st.heading_top);
  num(st.heading_bottom);
  num(st.footing_top);
  num(st.footing_bottom);
  num(st.top_row);
  num(st.left_col);
  num(st.title_row1);
  num(st.title_col1);
  num(0);
  num(st.first_free_col);
  num(st.first_free_row);
}

void read_setting(State& st, int n, std::string_view line) {
  // Positions are checked against the size of this worksheet. A file from a larger one with its
  // cursor in row 900 leaves the cursor where it was if only 500 rows exist here.
  const int32_t cols = std::clamp<int32_t>(st.max_cols, 1, 255);
  const int32_t rows = std::max<int32_t>(st.max_rows, 1);
  const char c = letter_of(line);
  switch (n) {
    case 1:
      set_int(line, 1, cols, st.cursor_col);
      break;
    case 2:
      set_int(line, 1, rows, st.cursor_row);
      break;
    case 3:
      set_int(line, 0, 1, st.calc_by_rows);
      break;
    case 4:
      set_int(line, 0, 1, st.border_on);
      break;
    case 5:
      // The letters are tested first because the writer puts "F" and "S" here in place of 14 and
      // 15.
      if (c == 'F')
        st.glob_decimals = 14;
      else if (c == 'S')
        st.glob_decimals = 15;
      else
        set_int(line, 0, 15, st.glob_decimals);
      break;
    case 6:
      st.glob_justify = justify_value(c, st.glob_justify);
      break;
    case 7:
      st.glob_commas = yes_no_value(c, st.glob_commas);
      break;
    case 8:
      st.glob_zero_blank = yes_no_value(c, st.glob_zero_blank);
      break;
    case 9:
      set_int(line, 1, 255, st.print_width);
      break;
    case 10:
      set_int(line, 0, 32767, st.page_lines);
      break;
    case 11:
      st.print_options = std::string(line.substr(0, std::min(line.size(), max_options)));
      break;
    case 12:
      set_int(line, 0, 255, st.left_margin);
      break;
    case 13:
      st.glob_bargraph = bargraph_value(c, st.glob_bargraph);
      break;
    case 14:
      st.glob_dollar = yes_no_value(c, st.glob_dollar);
      break;
    case 15:
      st.glob_parens = yes_no_value(c, st.glob_parens);
      break;
    case 16:
      st.glob_percent = yes_no_value(c, st.glob_percent);
      break;
    case 17:
      set_int(line, 0, 1, st.manual_recalc);
      break;
    case 18:
      set_int(line, 0, 1, st.global_formulas);
      break;
    case 19:
      set_int(line, 0, 32767, st.top_margin);
      break;
    case 20:
      set_int(line, 0, 32767, st.copies);
      break;
    case 21:
      set_int(line, 0, rows, st.heading_top);
      break;
    case 22:
      set_int(line, 0, rows, st.heading_bottom);
      break;
    case 23:
      set_int(line, 0, rows, st.footing_top);
      break;
    case 24:
      set_int(line, 0, rows, st.footing_bottom);
      break;
    case 25:
      set_int(line, 1, rows, st.top_row);
      break;
    case 26:
      set_int(line, 0, cols, st.left_col);
      break;
    case 27:
      set_int(line, 0, rows, st.title_row1);
      break;
    case 28:
      set_int(line, 0, cols, st.title_col1);
      break;
    case 30:
      set_int(line, 1, cols, st.first_free_col);
      break;
    case 31:
      set_int(line, 1, rows, st.first_free_row);
      break;
    default:
      break;
  }
}

void read_width(State& st, int n, std::string_view line) {
  if (n < 1 || n > std::min<int>(st.max_cols, 255)) return;
  // Width 0 is allowed; a width above `max_width` leaves the column as it was.
  set_int(line, 0, max_width, st.col_width[static_cast<size_t>(n)]);
}

}  // namespace mox::sheetfile
