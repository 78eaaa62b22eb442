// Mail-merge files: one line per record, fields separated by commas, texts
// in double quotes (a double quote inside a text written as a blank),
// numbers as their values, empty cells and error values as empty fields.
//
// Reading follows the comma-separated form other programs write: inside
// quotes a doubled double quote is one and commas are text; an unquoted
// field is a number when the whole field (blanks aside) is one, and a text
// otherwise, never a formula, so dates, phone numbers and part numbers
// (2004-03-05, 555-1234) stay the texts they are. A field does not go on
// past the end of its line: a quote that is never closed takes the rest of
// the line. Blanks before an opening quote are dropped.
#include <algorithm>
#include <string>
#include <string_view>

#include "filesort/exchange.h"
#include "filesort/exchange_store.h"
#include "store/cellstore.h"

namespace mox {

namespace {

void add_field(State& st, std::string& out) {
  if (st.cell_type == st.type_text) {
    std::string text = one_line(st.cell_text);
    std::replace(text.begin(), text.end(), '"', ' ');
    out += '"';
    out += text;
    out += '"';
  } else if ((st.cell_type == st.type_number || st.cell_type == st.type_formula) &&
             !st.cell_value.is_error_marker()) {
    out += st.cell_value.to_cell_text();
  }
}

// Takes a quoted field off the front of `rest` (which begins with its
// opening quote): the text up to the closing quote, each doubled quote read
// as one. Whatever stands between the closing quote and the next comma is
// dropped; `rest` continues after that comma, or is used up.
std::string take_quoted(std::string_view& rest) {
  std::string text;
  size_t i = 1;
  for (;;) {
    const size_t quote = rest.find('"', i);
    if (quote == std::string_view::npos) {
      text.append(rest.substr(i));
      rest = {};
      return text;
    }
    text.append(rest.substr(i, quote - i));
    if (quote + 1 < rest.size() && rest[quote + 1] == '"') {
      text.push_back('"');
      i = quote + 2;
      continue;
    }
    const size_t comma = rest.find(',', quote + 1);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    return text;
  }
}

// Takes an unquoted field off the front of `rest`: the text up to the next
// comma, or the rest of the line.
std::string_view take_unquoted(std::string_view& rest) {
  const size_t comma = rest.find(',');
  const std::string_view text = rest.substr(0, comma);
  rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  return text;
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// True when `text` is a number and nothing else (blanks aside): an optional
// sign, digits with an optional point, and an optional exponent of "E" (or
// "D", the system's older exponent letter, in either case), an optional
// sign and digits. Its size does not matter here.
bool whole_number(std::string_view text) {
  text = trim_blanks_view(text);
  size_t i = 0;
  const size_t n = text.size();
  if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
  const size_t start = i;
  while (i < n && is_digit(text[i])) ++i;
  bool any_digit = i > start;
  if (i < n && text[i] == '.') {
    const size_t point = ++i;
    while (i < n && is_digit(text[i])) ++i;
    any_digit = any_digit || i > point;
  }
  if (!any_digit) return false;
  if (i < n && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    if (i == n || !is_digit(text[i])) return false;
    while (i < n && is_digit(text[i])) ++i;
  }
  return i == n;
}

// An unquoted field that is not empty: a number cell (the error value when
// the number is beyond the range of numbers, keeping the field as its
// text) or a text cell holding the field as written.
bool store_unquoted(BlockLoader& loader, std::string_view field) {
  if (!whole_number(field)) return loader.store_text(field);
  const std::string_view number = trim_blanks_view(field);
  const Decimal value = file_number(number);
  return loader.store_number(value.is_error_marker() ? number : value.to_cell_text(), value);
}

}  // namespace

void write_mailmerge(State& st, const ExchangeBlock& b) {
  const SavedBlock block(b);
  std::string out;
  for (int32_t k = 0; k < block.records(); ++k) {
    out.clear();
    for (int32_t j = 0; j < block.fields(); ++j) {
      if (j > 0) out += ',';
      RETRIEVE(st, block.col(k, j), block.row(k, j));
      add_field(st, out);
    }
    out += "\r\n";
    st.files.write(st.data_file, file_bytes(st, out));
    block.show_progress(st, k);
  }
}

LoadEnd read_mailmerge(State& st, ExchangeLines& lines, const ExchangeBlock& block,
                       LoadCounts& counts) {
  BlockLoader loader(st, block);
  std::string line;
  std::string_view rest;
  bool need_line = true;
  for (;;) {
    if (need_line) {
      if (lines.at_end() || loader.interrupted() || !lines.next(line)) break;
      if (!loader.next_record()) break;
      rest = line;
    }
    bool go_on = true;
    // Blanks before an opening quote (a file written with ", " between
    // its fields) do not make the field unquoted.
    const size_t first = rest.find_first_not_of(' ');
    if (first != std::string_view::npos && rest[first] == '"') {
      rest.remove_prefix(first);
      const std::string text = take_quoted(rest);
      go_on = text.empty() ? loader.store_empty() : loader.store_text(text);
    } else {
      const std::string_view field = take_unquoted(rest);
      // A field of blanks alone is as empty as no field.
      if (trim_blanks_view(field).empty() || !loader.wants_field()) {
        loader.skip_field();
      } else {
        go_on = store_unquoted(loader, field);
      }
    }
    if (!go_on) break;
    need_line = rest.empty();
  }
  counts.cut_texts += loader.cut_texts();
  counts.missing_chars += lines.missing();
  return loader.end();
}

}  // namespace mox
