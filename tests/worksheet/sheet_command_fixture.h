// A worksheet at its prompt on the virtual platform, for the tests of the
// Format, Insert and Xternal commands.
//
// `SheetCommandTest` prepares the worksheet program's state (empty sheet,
// 64 x 256, automatic recalculation), lets a test put cells in directly and
// runs one command on the keys the test typed. The command is called
// directly, as the command menu calls it; `run` tells whether it returned
// before the script ran out of keys (a command still asking has not).
#pragma once

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "harness/put_cell.h"
#include "harness/test_system.h"
#include "platform/virtual.h"
#include "shared/state.h"
#include "store/cellstore.h"
#include "store/encode.h"

namespace mox::test {

class SheetCommandTest : public ::testing::Test {
 protected:
  void SetUp() override { t.prepare_worksheet(); }

  // Runs `command` on the typed keys; true when it returned by itself.
  // No key is held when it starts, as after the menu letter.
  bool run(void (*command)(State&)) {
    t.st.key_code = 0;
    try {
      command(t.st);
      return true;
    } catch (const pc::ScriptEnd&) {
      // The line editor was left in the middle of a field: its switches
      // are cleared as an ended edit clears them, for the next run.
      State& st = t.st;
      st.digits_only = st.key_upper = st.space_clears = st.comma_ends = 0;
      st.lead_char_ends = st.control_chars = st.double_escape = 0;
      return false;
    }
  }

  // Types `count` keys drawn from every kind the keyboard gives (letters,
  // digits, signs, control codes, extended keys), the same for a seed.
  void type_burst(unsigned seed, int count) {
    static const std::vector<int> extended = {271, 315, 316, 324, 327, 328, 329, 331, 333,
                                              335, 336, 337, 338, 339, 376, 387, 300};
    std::mt19937 gen(seed);
    for (int i = 0; i < count; ++i) {
      const unsigned pick = gen() % 8;
      if (pick == 0)
        t.key(extended[gen() % extended.size()]);
      else if (pick == 1)
        t.key(static_cast<int>(1 + gen() % 31));
      else if (pick == 2)
        t.key(static_cast<int>(128 + gen() % 127));
      else
        t.key(static_cast<int>(32 + gen() % 95));
    }
  }

  // Runs `command` again and again until the typed keys are used up (at
  // most `limit` times); false when it had to stop at the limit.
  bool run_until_keys_used(void (*command)(State&), int limit = 2000) {
    for (int i = 0; i < limit; ++i) {
      if (t.keys.keys.empty()) return true;
      run(command);
    }
    return t.keys.keys.empty();
  }

  // Stores an entry as cell entry would leave it before recalculation:
  // type 1 formula, 2 number, 3 text; formulas and numbers are encoded.
  void put(int16_t col, int16_t row, int16_t type, const std::string& entry) {
    State& st = t.st;
    std::string text = entry;
    if (type != celltype::text) {
      st.work_text = entry;
      ENCODE(st);
      text = st.work_text;
    }
    st.cell_justify = st.cell_commas = st.cell_bargraph = st.cell_dollar = 0;
    st.cell_parens = st.cell_percent = st.cell_hide = st.cell_protected = 0;
    st.cell_zero_blank = 0;
    st.cell_decimals = -1;
    pack_format_words(st);
    put_cell(st, col, row, type, text, type == celltype::number ? Decimal::parse(entry) : Decimal(),
             "", st.cell_fmt_word1, st.cell_fmt_word2);
  }

  // The entry of (col, row) as the user wrote it ("" for an empty cell).
  std::string entry_of(int16_t col, int16_t row) {
    State& st = t.st;
    RETRIEVE(st, col, row);
    if (st.cell_type == 3) return st.cell_text;
    st.work_text = st.cell_text;
    DECODE(st);
    return st.work_text;
  }

  // The packed format words of (col, row).
  int16_t word1(int16_t col, int16_t row) {
    RETRIEVE(t.st, col, row);
    pack_format_words(t.st);
    return t.st.cell_fmt_word1;
  }
  int16_t word2(int16_t col, int16_t row) {
    RETRIEVE(t.st, col, row);
    pack_format_words(t.st);
    return t.st.cell_fmt_word2;
  }

  // The screen line of worksheet row `row` while the window starts at row 1
  // with no titles, and the text of that line right of the row numbers.
  int row_line(int row) const { return t.st.sheet_top_line + row; }
  std::string row_text(int row) const {
    std::string l = t.line(row_line(row)).substr(3);
    l.erase(l.find_last_not_of(' ') + 1);
    return l;
  }

  // The entry line from column 7, trailing blanks removed.
  std::string path() const {
    std::string l = t.entry().substr(6);
    l.erase(l.find_last_not_of(' ') + 1);
    return l;
  }

  // True when message `n` (its first line) stands on the message lines.
  bool message_shown(int n) const {
    const std::string m = TestSystem::message(n);
    return !m.empty() && (t.message_line(1).find(m) != std::string::npos ||
                          t.message_line(2).find(m) != std::string::npos);
  }

  TestSystem t;
};

}  // namespace mox::test
