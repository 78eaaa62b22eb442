// A command-line driver of the exchange forms on a bare worksheet, for the
// interoperation tests with other spreadsheet programs.
//
//   exchange_tool save dif|ws FILE   writes the sample sheet below to FILE
//   exchange_tool load dif|ws FILE   loads FILE from A1 by rows and prints
//                                    every cell, one per line, as
//                                    "A1 N 12.5" (number: its value),
//                                    "B1 F 25" (formula: its value) or
//                                    "C1 T text" (text)
//
// The sample sheet: row 1 holds 12.5, the text Total, -3 and 0.25; row 2
// the text a "quoted" word, 1000000, an empty cell and the formula A1*2
// worth 25; row 3 the number 0, the text a, b (with its comma) and 7.
// Exit status 0 on success, 1 on a usage error, 2 on a run-time error.
#include <cstdio>
#include <string>
#include <vector>

#include "filesort/exchange.h"
#include "platform/virtual.h"
#include "shared/state.h"
#include "shared/trap.h"
#include "store/celcoord.h"
#include "store/cellstore.h"
#include "store/encode.h"

namespace {

using namespace mox;

struct Bare {
  Bare() {
    platform.terminal = &terminal;
    platform.keys = &keys;
    platform.clock = &clock;
    platform.printer = &printer;
    platform.video.set_mode(80, 25);
    st.pc = &platform;
    st.files.set_platform(&platform);
    set_constants(st);
    set_defaults(st);
    st.screen_width = 80;
    st.status_line = 22;
    st.entry_line = 24;
    pool_bounds(st);
    ZAP(st);
  }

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

  pc::VirtualTerminal terminal;
  pc::ScriptedKeys keys;
  pc::FixedClock clock;
  pc::CapturePrinter printer;
  pc::Platform platform;
  State st;
};

int save(Bare& b, ExchangeKind kind, const std::string& file) {
  b.number(1, 1, "12.5");
  b.text(2, 1, "Total");
  b.number(3, 1, "-3");
  b.number(4, 1, "0.25");
  b.text(1, 2, "a \"quoted\" word");
  b.number(2, 2, "1000000");
  b.put(4, 2, b.st.type_formula, "A1*2", Decimal::from_int(25));
  b.number(1, 3, "0");
  b.text(2, 3, "a, b");
  b.number(3, 3, "7");
  save_block(b.st, kind, file, {1, 1, b.st.last_col, b.st.last_row, true});
  return 0;
}

int load(Bare& b, ExchangeKind kind, const std::string& file) {
  if (load_block(b.st, kind, file, {1, 1, b.st.max_cols, b.st.max_rows, true}) !=
      LoadEnd::finished) {
    return 2;
  }
  b.st.files.close(b.st.data_file);
  for (int16_t r = 1; r <= b.st.last_row; ++r) {
    for (int16_t c = 1; c <= b.st.last_col; ++c) {
      RETRIEVE(b.st, c, r);
      if (b.st.cell_type == 0) continue;
      std::string name;
      CELCOORD(b.st, c, r, name);
      const char kind_letter = b.st.cell_type == 1 ? 'F' : b.st.cell_type == 2 ? 'N' : 'T';
      const std::string shown =
          b.st.cell_type == 3 ? b.st.cell_text : b.st.cell_value.to_cell_text();
      std::printf("%s %c %s\n", name.c_str(), kind_letter, shown.c_str());
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s save|load dif|ws FILE\n", argv[0]);
    return 1;
  }
  const std::string action = argv[1];
  const std::string form = argv[2];
  if ((action != "save" && action != "load") || (form != "dif" && form != "ws")) {
    std::fprintf(stderr, "usage: %s save|load dif|ws FILE\n", argv[0]);
    return 1;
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
