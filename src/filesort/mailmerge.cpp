// Mail-merge files: one line per record, fields separated by commas, texts
// in double quotes (a double quote inside a text written as a blank),
// numbers as their values, empty cells and error values as empty fields.
//
// Reading follows the comma-separated form other programs write: inside
// quotes a doubled double quote is one and commas are text; an unquoted
// field is a number when the whole field (blanks aside) is one, and a text
// otherwise, never a formula, so dates, phone numbers and part numbers
// (2004-03-05, 555-1234) stay the texts they are. A quoted field goes on
// over line ends until its closing quote, as other programs write a text
// of several lines; a cell holds one line, so each line end in it becomes
// a blank. A quote that is never closed takes the rest of the file.
// Blanks before an opening quote are dropped.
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

// A quoted field being read, perhaps over several lines. The text kept is
// bounded: far more than a cell holds, so that a text cut on storing is
// still counted, but never the rest of a large file whose quote does not
// close.
class QuotedField {
 public:
  static constexpr size_t kept_max = size_t{1} << 16;

  // Reads on from the front of `rest`, which begins with the opening quote
  // for the field's first line: the text up to the closing quote, each
  // doubled quote read as one. Whatever stands between the closing quote
  // and the next comma is dropped; `rest` continues after that comma, or is
  // used up. Without a closing quote on this line the field stays open.
  void take(std::string_view& rest) {
    size_t i = started_ ? 0 : 1;
    started_ = true;
    for (;;) {
      const size_t quote = rest.find('"', i);
      if (quote == std::string_view::npos) {
        keep(rest.substr(i));
        rest = {};
        return;
      }
      keep(rest.substr(i, quote - i));
      if (quote + 1 < rest.size() && rest[quote + 1] == '"') {
        keep("\"");
        i = quote + 2;
        continue;
      }
      const size_t comma = rest.find(',', quote + 1);
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
      closed_ = true;
      return;
    }
  }
  // The line end inside an open field.
  void line_end() { keep(" "); }
  bool closed() const { return closed_; }
  const std::string& text() const { return text_; }

 private:
  void keep(std::string_view part) {
    if (text_.size() < kept_max) text_.append(part.substr(0, kept_max - text_.size()));
  }

  std::string text_;
  bool started_ = false;
  bool closed_ = false;
};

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
      QuotedField field;
      field.take(rest);
      while (!field.closed() && !lines.at_end() && lines.next(line)) {
        field.line_end();
        rest = line;
        field.take(rest);
      }
      const std::string& text = field.text();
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
