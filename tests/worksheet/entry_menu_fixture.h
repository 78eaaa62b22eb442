// A worksheet at its prompt, for the tests of cell entry and the command
// menu: keys are typed at the prompt, the worksheet program runs until the
// script is used up, and the test looks at the cells, the entry line, the
// status lines and the cursor.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "harness/test_system.h"
#include "store/cellstore.h"
#include "store/encode.h"

namespace mox::test::entry_menu {

// One cell as the store holds it: its type, its entry as the user reads it
// (cell names written out) and its value as text.
struct CellView {
  int type = 0;
  std::string text;
  std::string value;
  bool is_protected = false;
};

class SheetTest : public ::testing::Test {
 protected:
  void SetUp() override { t.prepare_worksheet(); }

  // Types `keys` at the worksheet prompt and runs the worksheet program
  // until it waits for a key the script does not have.
  void run(const std::string& keys) {
    t.type(keys);
    run_script();
  }
  // A run ends inside whatever waited for the next key; the next run starts
  // the worksheet program again at its prompt. The line editor's switches
  // are cleared as an edit that ended would leave them.
  void run_script() {
    State& st = t.st;
    st.comma_ends = st.space_clears = st.key_upper = st.digits_only = 0;
    st.control_chars = st.lead_char_ends = st.double_escape = 0;
    st.arrows_end_entry = st.auto_enter = st.insert_mode = 0;
    st.edit_pos = 1;
    t.run("MOXTAB2");
    ASSERT_TRUE(t.script_ended()) << t.screen();
  }

  CellView cell(int16_t col, int16_t row) {
    State& st = t.st;
    RETRIEVE(st, col, row);
    CellView c;
    c.type = st.cell_type;
    c.is_protected = st.cell_protected == 1;
    if (st.cell_type == 1 || st.cell_type == 2) {
      st.work_text = st.cell_text;
      DECODE(st);
      c.text = st.work_text;
      c.value = st.cell_value.is_error_marker() ? "ERROR" : st.cell_value.to_text();
    } else {
      c.text = st.cell_text;
    }
    return c;
  }

  // Protects cell (col, row), keeping what it holds.
  void protect(int16_t col, int16_t row) {
    State& st = t.st;
    RETRIEVE(st, col, row);
    st.cell_protected = 1;
    pack_format_words(st);
    UPDATE(st, col, row);
  }

  // The screen text of worksheet row `row` in the window (no titles, the
  // window at row 1) from screen column `col`.
  std::string row_text(int row, int col, int len) {
    return t.text(t.st.sheet_top_line + row, col, len);
  }

  // `len` characters of the entry line from column `col`.
  std::string entry_text(int col, int len) { return t.text(t.st.entry_line, col, len); }

  // The first status line from column 6, without its trailing blanks.
  std::string status1() { return trimmed(t.text(t.st.status_line, 6, t.st.screen_width - 5)); }
  std::string status2() { return trimmed(t.text(t.st.status_line + 1, 6, t.st.screen_width - 5)); }

  static std::string trimmed(std::string s) {
    size_t end = s.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
  }

  TestSystem t;
};

}  // namespace mox::test::entry_menu
