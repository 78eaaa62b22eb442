// A worksheet prepared for the file program's commands: the system at the
// worksheet prompt on the virtual platform, cells put in through the store,
// and MOXTAB4 run with a command letter and scripted keys.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "harness/test_system.h"
#include "shared/decimal.h"
#include "store/cellstore.h"
#include "store/encode.h"

namespace mox::test {

// The settings lines of a worksheet file with the start-up defaults and the
// cursor, window and titles as a fresh worksheet has them.
inline const std::vector<std::string> default_sheet_settings = {
    " 1 ", " 1 ", " 1 ", " 1 ", " 2 ", " ",   "Y",   " ",   " 80 ", " 58 ", "",
    " 7 ", " ",   " ",   " ",   " ",   " 0 ", " 0 ", " 2 ", " 1 ",  " 0 ",  " 0 ",
    " 0 ", " 0 ", " 1 ", " 1 ", " 0 ", " 0 ", " 0 ", " 1 ", " 1 ",
};

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override { t.prepare_worksheet(); }

  // A cell as the worksheet stores it: formats cleared, then `fmt` may set
  // them before the store.
  template <class Fmt>
  void put(int16_t col, int16_t row, int16_t type, std::string_view text, Decimal value, Fmt fmt) {
    State& st = t.st;
    st.cell_justify = st.cell_commas = st.cell_bargraph = st.cell_dollar = 0;
    st.cell_parens = st.cell_percent = st.cell_hide = st.cell_protected = 0;
    st.cell_zero_blank = 0;
    st.cell_decimals = -1;
    st.cell_xref.clear();
    st.cell_code.clear();
    st.marker_code.clear();
    fmt(st);
    pack_format_words(st);
    st.cell_type = type;
    st.cell_value = value;
    if (type == 3) {
      st.cell_text = std::string(text);
    } else {
      st.work_text = std::string(text);
      ENCODE(st);
      st.cell_text = st.work_text;
    }
    UPDATE(st, col, row);
  }
  void put(int16_t col, int16_t row, int16_t type, std::string_view text, Decimal value) {
    put(col, row, type, text, value, [](State&) {});
  }
  void number(int16_t col, int16_t row, std::string_view text) {
    put(col, row, 2, text, Decimal::parse(text));
  }
  void text(int16_t col, int16_t row, std::string_view s) { put(col, row, 3, s, Decimal()); }
  void formula(int16_t col, int16_t row, std::string_view s, Decimal value) {
    put(col, row, 1, s, value);
  }

  // Runs MOXTAB4 with the command letter and the keys typed. A run that
  // ended at the worksheet prompt left the prompt's own Esc handling on;
  // the prompt clears it whenever it hands over.
  void run(char letter, std::string_view keys) {
    t.st.double_escape = 0;
    t.st.key_code = letter;
    t.type(keys);
    t.run("MOXTAB4");
  }
  void run(char letter, std::string_view keys, const std::vector<int>& more) {
    t.st.double_escape = 0;
    t.st.key_code = letter;
    t.type(keys);
    for (int k : more) t.key(k);
    t.run("MOXTAB4");
  }

  // The file's lines split at CR LF; a line ending without CR shows as a
  // line ending in "<LF>".
  static std::vector<std::string> lines_of(const std::string& bytes) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < bytes.size()) {
      size_t lf = bytes.find('\n', at);
      if (lf == std::string::npos) {
        out.push_back(bytes.substr(at) + "<no end>");
        break;
      }
      std::string line = bytes.substr(at, lf - at);
      if (!line.empty() && line.back() == '\r')
        line.pop_back();
      else
        line += "<LF>";
      out.push_back(line);
      at = lf + 1;
    }
    return out;
  }

  // Line `i` (from 0) of the file's bytes, "<missing>" past the end.
  static std::string line_at(const std::string& bytes, size_t i) {
    const std::vector<std::string> all = lines_of(bytes);
    return i < all.size() ? all[i] : "<missing>";
  }

  // Reads cell (col, row) into the current cell.
  State& cell(int16_t col, int16_t row) {
    RETRIEVE(t.st, col, row);
    return t.st;
  }

  TestSystem t;
};

}  // namespace mox::test
