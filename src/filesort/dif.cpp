// DIF files: the header items, then per record "-1,0" and "BOT" and two
// lines per field, then "-1,0" and "EOD".
//
// Numbers are written with "E" for the exponent and the error value as the
// quoted text "ERROR", the forms today's spreadsheets read. Reading takes a
// string's doubled double quotes (as other programs write a quote inside a
// text) as one, and a string whose line does not end in its closing quote
// goes on over the next lines, as other programs write a text of several
// lines; a cell holds one line, so each line end in it becomes a blank.
#include <string>
#include <string_view>

#include "filesort/exchange.h"
#include "filesort/exchange_store.h"
#include "store/cellstore.h"

namespace mox {

namespace {

void add_line(std::string& out, std::string_view text) {
  out.append(text);
  out.append("\r\n");
}

// The two lines of one field for the current cell.
void add_field(State& st, std::string& out) {
  if (st.cell_type == st.type_number || st.cell_type == st.type_formula) {
    if (st.cell_value.is_error_marker()) {
      add_line(out, "1,0");
      add_line(out, "\"ERROR\"");
    } else {
      add_line(out, "0," + st.cell_value.to_cell_text());
      add_line(out, "V");
    }
    return;
  }
  add_line(out, "1,0");
  if (st.cell_type == st.type_text) {
    add_line(out, "\"" + one_line(st.cell_text) + "\"");
  } else {
    add_line(out, "\"\"");
  }
}

// The type of a number line: the whole number before its comma, read
// without overflow. -1 stands for every negative type and 2 for every type
// above 1; false when the text is not a whole number.
bool line_type(std::string_view text, int& type) {
  text = trim_blanks_view(text);
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
  const size_t first = text.find_first_not_of('0');
  if (first == std::string_view::npos) {
    type = 0;
  } else if (negative) {
    type = -1;
  } else {
    type = text.substr(first) == "1" ? 1 : 2;
  }
  return true;
}

// A string line without one leading and one trailing double quote, and
// with each pair of double quotes inside read as one.
std::string unquoted(std::string_view s) {
  if (!s.empty() && s.front() == '"') s.remove_prefix(1);
  if (!s.empty() && s.back() == '"') s.remove_suffix(1);
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    out.push_back(s[i]);
    if (s[i] == '"' && i + 1 < s.size() && s[i + 1] == '"') ++i;
  }
  return out;
}

// True when a string line opens a quote that its line does not close: it
// begins with a double quote and does not end with another. The system's
// own strings always end in their quote, whatever quotes they hold.
bool string_goes_on(std::string_view s) {
  return !s.empty() && s.front() == '"' && (s.size() == 1 || s.back() != '"');
}

// Adds the following lines of a string that goes on, up to the line that
// ends in its closing quote or the end of the file. The text kept is
// bounded, far above what a cell holds so that the cut is still counted;
// the lines beyond are read and dropped, so the fields after the string
// keep their places.
void read_rest_of_string(ExchangeLines& lines, std::string& text) {
  constexpr size_t kept_max = size_t{1} << 16;
  std::string more;
  bool open = string_goes_on(text);
  while (open && !lines.at_end() && lines.next(more)) {
    open = more.empty() || more.back() != '"';
    if (text.size() < kept_max) text.append(" " + more.substr(0, kept_max - text.size()));
  }
}

}  // namespace

void write_dif(State& st, const ExchangeBlock& b) {
  const SavedBlock block(b);
  std::string out;
  add_line(out, "TABLE");
  add_line(out, "0,1");
  add_line(out, "\"\"");
  add_line(out, "VECTORS");
  add_line(out, "0," + std::to_string(block.fields()));
  add_line(out, "\"\"");
  add_line(out, "TUPLES");
  add_line(out, "0," + std::to_string(block.records()));
  add_line(out, "\"\"");
  add_line(out, "DATA");
  add_line(out, "0,0");
  add_line(out, "\"\"");
  st.files.write(st.data_file, file_bytes(st, out));
  for (int32_t k = 0; k < block.records(); ++k) {
    out.clear();
    add_line(out, "-1,0");
    add_line(out, "BOT");
    for (int32_t j = 0; j < block.fields(); ++j) {
      RETRIEVE(st, block.col(k, j), block.row(k, j));
      add_field(st, out);
    }
    st.files.write(st.data_file, file_bytes(st, out));
    block.show_progress(st, k);
  }
  out.clear();
  add_line(out, "-1,0");
  add_line(out, "EOD");
  st.files.write(st.data_file, out);
}

LoadEnd read_dif(State& st, ExchangeLines& lines, const ExchangeBlock& block, LoadCounts& counts) {
  std::string line;
  std::string text;
  for (;;) {
    if (!lines.next(line) || line == "EOD") return LoadEnd::finished;
    if (line == "DATA") break;
  }
  // The "0,0" and string lines of DATA, and the "-1,0" and "BOT" of the
  // first record.
  for (int i = 0; i < 4; ++i) {
    if (!lines.next(line)) return LoadEnd::finished;
  }
  BlockLoader loader(st, block);
  loader.next_record();
  for (;;) {
    if (lines.at_end() || loader.interrupted()) break;
    lines.next(line);
    if (!lines.next(text)) text.clear();
    const size_t comma = line.find(',');
    const std::string_view number_line(line);
    int type = 2;
    if (!line_type(number_line.substr(0, comma), type)) type = 2;
    bool go_on = true;
    if (type < 0) {
      const std::string_view word = trim_blanks_view(text);
      if (word == "BOT") {
        go_on = loader.next_record();
      } else if (word == "EOD") {
        go_on = false;
      }
    } else if (type == 0) {
      // The value indicators NA and ERROR, which other programs write for
      // a cell without a value, and a number beyond the range of numbers
      // give the error value.
      const std::string_view digits =
          comma == std::string::npos ? std::string_view() : number_line.substr(comma + 1);
      const std::string_view indicator = trim_blanks_view(text);
      const bool no_value = indicator == "NA" || indicator == "ERROR";
      const Decimal value = no_value ? Decimal::error_marker() : file_number(digits);
      const std::string_view shown = no_value ? indicator : trim_blanks_view(digits);
      go_on = loader.store_number(value.is_error_marker() ? shown : value.to_cell_text(), value);
    } else if (type == 1) {
      read_rest_of_string(lines, text);
      const std::string s = unquoted(text);
      if (s.empty()) {
        loader.skip_field();
      } else {
        go_on = loader.store_text(s);
      }
    } else {
      loader.skip_field();
    }
    if (!go_on) break;
  }
  counts.cut_texts += loader.cut_texts();
  counts.missing_chars += lines.missing();
  return loader.end();
}

}  // namespace mox
