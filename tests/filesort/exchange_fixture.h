// A worksheet at its prompt on the virtual platform, for the tests of the
// DIF, mail-merge and database exchange.
//
// `ExchangeTest` prepares the state MOXTAB4 finds (empty sheet, 64 x 256,
// message file open, working in a fresh temporary directory), lets a test
// put cells in directly, read them back, write files as other programs
// would, and run the exchange dialogues on scripted keys as the Load and
// Save dialogues call them (file name in element 2 of the command path,
// the data file open for reading on Load).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/virtual.h"
#include "filesort/exchange.h"
#include "harness/test_system.h"
#include "shared/state.h"
#include "store/cellstore.h"
#include "store/encode.h"

namespace mox::test {

// Lines joined with CR LF after each.
inline std::string crlf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

struct Cell {
  int16_t type = 0;
  std::string text;
  Decimal value;
};

inline Decimal num(std::string_view text) {
  return Decimal::parse(text);
}

class ExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t.prepare_worksheet();
    clear_editor_switches();
  }

  // The worksheet's prompt, and a dialogue left waiting by the end of the
  // script, leave the line editor's switches set as for a field still
  // being edited; the command menu has cleared them when MOXTAB4 starts.
  void clear_editor_switches() {
    State& st = t.st;
    st.digits_only = st.key_upper = st.space_clears = st.comma_ends = 0;
    st.lead_char_ends = st.control_chars = st.double_escape = 0;
  }

  void put(int16_t col, int16_t row, int16_t type, const std::string& text, Decimal value) {
    State& st = t.st;
    st.cell_type = type;
    st.work_text = text;
    if (type != st.type_text) ENCODE(st);
    st.cell_text = st.work_text;
    st.cell_value = value;
    st.cell_code.clear();
    st.cell_xref.clear();
    st.marker_code.clear();
    st.cell_fmt_word1 = 0;
    st.cell_fmt_word2 = 0;
    UPDATE(st, col, row);
  }
  void put_number(int16_t col, int16_t row, const std::string& text) {
    put(col, row, t.st.type_number, text, num(text));
  }
  void put_text(int16_t col, int16_t row, const std::string& text) {
    put(col, row, t.st.type_text, text, Decimal());
  }
  void put_formula(int16_t col, int16_t row, const std::string& text, Decimal value) {
    put(col, row, t.st.type_formula, text, value);
  }

  Cell cell(int16_t col, int16_t row) {
    State& st = t.st;
    RETRIEVE(st, col, row);
    Cell c{st.cell_type, st.cell_text, st.cell_value};
    if (c.type == st.type_number || c.type == st.type_formula) {
      st.work_text = c.text;
      DECODE(st);
      c.text = st.work_text;
    }
    return c;
  }
  // The cell as "N:text=value", "T:text", "F:text=value" or "" (empty).
  std::string show(int16_t col, int16_t row) {
    const Cell c = cell(col, row);
    switch (c.type) {
      case 1:
        return "F:" + c.text + "=" + c.value.to_text();
      case 2:
        return "N:" + c.text + "=" + c.value.to_text();
      case 3:
        return "T:" + c.text;
      default:
        return "";
    }
  }
  // The number of non-empty cells in the whole index.
  int cells_stored() {
    int n = 0;
    for (int16_t e : t.st.cell_index) n += e != 0 ? 1 : 0;
    return n;
  }

  // Runs the Save or Load block dialogue for `name` on the keys typed.
  // True when it returned by itself (false when it still waits for a key).
  bool run_save(ExchangeKind kind, const std::string& name, ExchangeEnd* end = nullptr) {
    command("Save", name);
    return run([&] { return save_exchange(t.st, kind); }, end);
  }
  bool run_load(ExchangeKind kind, const std::string& name, ExchangeEnd* end = nullptr) {
    command("Load", name);
    if (t.has_file(name)) t.st.files.open_input(t.st.data_file, name);
    const bool returned = run([&] { return load_exchange(t.st, kind); }, end);
    t.st.files.close(t.st.data_file);
    return returned;
  }

  // The first message line from its text column, without trailing blanks.
  std::string message() const {
    std::string m = t.message_line(1).substr(5);
    m.erase(m.find_last_not_of(' ') + 1);
    return m;
  }

  // Saves the block straight, without the dialogue, to T.DIF or T.WS.
  void write_block_as(ExchangeKind kind, ExchangeBlock block) {
    save_block(t.st, kind, kind == ExchangeKind::dif ? "T.DIF" : "T.WS", block);
  }
  // Loads the block straight from `name`, then the end of Load.
  LoadEnd read_block_as(ExchangeKind kind, const std::string& name, ExchangeBlock block) {
    const LoadEnd end = load_block(t.st, kind, name, block);
    t.st.files.close(t.st.data_file);
    if (end == LoadEnd::finished) end_of_load(t.st, name);
    return end;
  }

  void command(const std::string& word, const std::string& name) {
    t.st.cmd_params.fill(std::string());
    t.st.cmd_params[1] = word;
    t.st.cmd_params[2] = name;
    t.st.cmd_param_next = 3;
    t.st.key_code = 0;
  }

  template <class F>
  bool run(F&& body, ExchangeEnd* end) {
    try {
      const ExchangeEnd e = body();
      if (end != nullptr) *end = e;
      return true;
    } catch (const pc::ScriptEnd&) {
      clear_editor_switches();
      return false;
    }
  }

  TestSystem t;
};

// Keys of the dialogues.
inline constexpr char kEnter[] = "\r";
inline constexpr char kEsc[] = "\x1b";
inline constexpr char kBack[] = "\x08";
// Ctrl-T empties the range field from the cursor on.
inline constexpr char kClear[] = "\x14";

}  // namespace mox::test
