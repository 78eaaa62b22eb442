// Mail-merge files: one line per record, fields separated by commas, texts
// in double quotes (a double quote inside a text written as a blank),
// numbers as their values, empty cells and error values as empty fields.
#include <algorithm>
#include <string>
#include <string_view>

#include "filesort/exchange.h"
#include "filesort/exchange_store.h"
#include "formula/formula.h"
#include "shared/trap.h"
#include "store/cellstore.h"
#include "store/encode.h"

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
    out += plain_number(st.cell_value);
  }
}

// An unquoted field: a number cell when it translates as a constant, a
// formula cell when it translates as a formula (its value comes with the
// next recalculation; until then it holds the error marker, the value of
// a formula not yet evaluated), and a text cell holding the field as read
// when it does not translate at all.
bool store_unquoted(State& st, BlockLoader& loader, std::string_view text) {
  st.work_text.assign(text.substr(0, kLoadedTextMax));
  encode_file_entry(st);
  const std::string encoded = st.work_text;
  std::string code;
  PARSER(st, encoded, code);
  const bool failed = st.formula_error == 1 || st.value_error == 1;
  const bool constant = st.is_constant == 1;
  st.formula_error = 0;
  st.value_error = 0;
  st.msg_no = 0;
  if (failed) return loader.store_text(text);
  if (!constant) return loader.store_formula(encoded, Decimal::error_marker());
  Decimal value;
  try {
    value = Decimal::parse(encoded);
  } catch (const Trap&) {
    return loader.store_text(text);
  }
  return loader.store_number(encoded, value);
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
    st.files.write(st.data_file, out);
    block.show_progress(st, k);
  }
}

LoadEnd read_mailmerge(State& st, const ExchangeBlock& block) {
  FileTable& files = st.files;
  const int16_t no = st.data_file;
  BlockLoader loader(st, block);
  std::string line;
  std::string_view rest;
  bool need_line = true;
  for (;;) {
    if (need_line) {
      if (files.eof(no) || loader.interrupted()) break;
      files.read_line(no, line);
      if (!loader.next_record()) break;
      rest = line;
    }
    bool go_on = true;
    if (!rest.empty() && rest.front() == '"') {
      const size_t close = rest.find('"', 1);
      std::string_view text;
      if (close == std::string_view::npos) {
        text = rest.substr(1);
        rest = {};
      } else {
        text = trim_blanks_view(rest.substr(1, close - 1));
        rest.remove_prefix(close + 1);
        if (!rest.empty() && rest.front() == ',') rest.remove_prefix(1);
      }
      go_on = text.empty() ? loader.store_empty() : loader.store_text(text);
    } else {
      const size_t comma = rest.find(',');
      std::string_view text;
      if (comma == std::string_view::npos) {
        text = rest;
        rest = {};
      } else {
        text = trim_blanks_view(rest.substr(0, comma));
        rest.remove_prefix(comma + 1);
      }
      // A field of blanks alone is as empty as no field.
      if (trim_blanks_view(text).empty() || !loader.wants_field()) {
        loader.skip_field();
      } else {
        go_on = store_unquoted(st, loader, text);
      }
    }
    if (!go_on) break;
    need_line = rest.empty();
  }
  return loader.end();
}

}  // namespace mox
