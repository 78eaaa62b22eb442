// A command-line driver of the exchange forms on a bare worksheet, for the
// interoperation tests with other spreadsheet programs.
//
//   exchange_tool save dif|ws FILE   writes the sample sheet below to FILE
//   exchange_tool load dif|ws FILE   loads FILE from A1 by rows and prints
//                                    every cell, one per line, as
//                                    "A1 N 12.5" (number: its value),
//                                    "B1 F 25" (formula: its value),
//                                    "C1 E" (a number or formula holding
//                                    the error value) or "C1 T text"
//                                    (text, in UTF-8); then "cut n" and
//                                    "missing n" when the load cut texts
//                                    or read characters as "?"
//   exchange_tool sheet              prints the sample sheet the same way
//
// The sample sheet, six columns by four rows:
//   row 1  numbers across the range: 1E-60, 1.5E20, 9.9999999999999E62,
//          -42.125, 3.1415926535898, -7.5E-10
//   row 2  texts: a, b / He said "yes" / three leading blanks / Müller /
//          café / Straße £5 (letters code page 437 has)
//   row 3  an empty cell, the formula 2*6 worth 12, a formula holding the
//          error value, an empty cell, 0, -1E14
//   row 4  the texts 2004-03-05, 555-1234 and 12345-6789, the longest text
//          a cell holds (198 characters), x, and 0.000123
// Exit status 0 on success, 1 on a usage error, 2 on a run-time error.
#include <cstdio>
#include <string>
#include <vector>

#include "bare_state.h"
#include "filesort/exchange.h"
#include "platform/virtual.h"
#include "shared/state.h"
#include "shared/trap.h"
#include "shared/utf8.h"
#include "store/celcoord.h"
#include "store/cellstore.h"
#include "store/encode.h"

namespace {

using namespace mox;

struct Bare : BareState {
  void put(int16_t col, int16_t row, int16_t type, const std::string& text, const Decimal& v) {
    st.cell_type = type;
    st.work_text = text;
    if (type != st.type_text) ENCODE(st);
    st.cell_text = st.work_text;
    st.cell_value = v;
    st.cell_code.clear();
    st.cell_xref.clear();
    st.marker_code.clear();
    st.cell_fmt_word1 = 0;
    st.cell_fmt_word2 = 0;
    UPDATE(st, col, row);
  }
  void number(int16_t col, int16_t row, const std::string& text) {
    put(col, row, st.type_number, text, Decimal::parse(text));
  }
  void text(int16_t col, int16_t row, const std::string& text) {
    put(col, row, st.type_text, text, Decimal());
  }
};

void put_sheet(Bare& b) {
  const auto text = [&b](int16_t col, int16_t row, const char* utf8) {
    b.text(col, row, utf8_to_cp437(utf8));
  };
  b.number(1, 1, "1E-60");
  b.number(2, 1, "1.5E20");
  b.number(3, 1, "9.9999999999999E62");
  b.number(4, 1, "-42.125");
  b.number(5, 1, "3.1415926535898");
  b.number(6, 1, "-7.5E-10");
  text(1, 2, "a, b");
  text(2, 2, "He said \"yes\"");
  text(3, 2, "   three leading blanks");
  text(4, 2, "M\u00fcller");
  text(5, 2, "caf\u00e9");
  text(6, 2, "Stra\u00dfe \u00a35");
  b.put(2, 3, b.st.type_formula, "2*6", Decimal::from_int(12));
  b.put(3, 3, b.st.type_formula, "1/0", Decimal::error_marker());
  b.number(5, 3, "0");
  b.number(6, 3, "-1E14");
  text(1, 4, "2004-03-05");
  text(2, 4, "555-1234");
  text(3, 4, "12345-6789");
  std::string longest;
  for (int i = 0; longest.size() < 198; ++i) longest += static_cast<char>('a' + i % 26);
  text(4, 4, longest.c_str());
  text(5, 4, "x");
  b.number(6, 4, "0.000123");
}

void print_cells(Bare& b) {
  for (int16_t r = 1; r <= b.st.last_row; ++r) {
    for (int16_t c = 1; c <= b.st.last_col; ++c) {
      RETRIEVE(b.st, c, r);
      if (b.st.cell_type == 0) continue;
      std::string name;
      CELCOORD(b.st, c, r, name);
      std::string shown;
      if (b.st.cell_type == 3) {
        shown = "T " + cp437_to_utf8(b.st.cell_text);
      } else if (b.st.cell_value.is_error_marker()) {
        shown = "E";
      } else {
        shown = std::string(b.st.cell_type == 1 ? "F " : "N ") + b.st.cell_value.to_cell_text();
      }
      std::printf("%s %s\n", name.c_str(), shown.c_str());
    }
  }
}

int save(Bare& b, ExchangeKind kind, const std::string& file) {
  put_sheet(b);
  save_block(b.st, kind, file, {1, 1, b.st.last_col, b.st.last_row, true});
  return 0;
}

int load(Bare& b, ExchangeKind kind, const std::string& file) {
  LoadCounts counts;
  if (load_block(b.st, kind, file, {1, 1, b.st.max_cols, b.st.max_rows, true}, &counts) !=
      LoadEnd::finished) {
    return 2;
  }
  b.st.files.close(b.st.data_file);
  print_cells(b);
  if (counts.cut_texts != 0) std::printf("cut %lld\n", static_cast<long long>(counts.cut_texts));
  if (counts.missing_chars != 0)
    std::printf("missing %lld\n", static_cast<long long>(counts.missing_chars));
  return 0;
}

int usage(const char* program) {
  std::fprintf(stderr, "usage: %s save|load dif|ws FILE, or %s sheet\n", program, program);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "sheet") {
    Bare b;
    put_sheet(b);
    print_cells(b);
    return 0;
  }
  if (argc != 4) {
    return usage(argv[0]);
  }
  const std::string action = argv[1];
  const std::string form = argv[2];
  if ((action != "save" && action != "load") || (form != "dif" && form != "ws")) {
    return usage(argv[0]);
  }
  const ExchangeKind kind = form == "dif" ? ExchangeKind::dif : ExchangeKind::mailmerge;
  Bare b;
  try {
    return action == "save" ? save(b, kind, argv[3]) : load(b, kind, argv[3]);
  } catch (const Trap& trap) {
    std::fprintf(stderr, "error %d at line %d\n", trap.code, static_cast<int>(trap.line));
    return 2;
  }
}
