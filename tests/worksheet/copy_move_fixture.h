// A worksheet at its prompt for the tests of Delete and Replicate: cells are
// put in directly (formulas evaluated, as cell entry leaves them), one
// command runs on the typed keys as the menu calls it, and the test reads
// back the cells as the user wrote them, the entry line and the messages.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/virtual.h"
#include "formula/recalc.h"
#include "harness/cell_entry.h"
#include "harness/test_system.h"
#include "shared/state.h"
#include "store/cellstore.h"
#include "store/encode.h"
#include "worksheet/commands.h"

namespace mox::test {

class CopyMoveTest : public ::testing::Test {
 protected:
  // The worksheet waits at its prompt, where Esc is no cancel key; the
  // commands start from a key reader with its switches off.
  void SetUp() override {
    t.prepare_worksheet();
    t.st.double_escape = 0;
  }

  // Stores an entry: "=..." a formula (evaluated at once), a text starting
  // with a quotation mark, anything else a number.
  void put(int16_t col, int16_t row, const std::string& entry) {
    State& st = t.st;
    set_entry(st, entry);
    store_evaluated(st, col, row);
  }

  // Protects cell (col, row), keeping what it holds.
  void protect(int16_t col, int16_t row) {
    State& st = t.st;
    RETRIEVE(st, col, row);
    st.cell_protected = 1;
    pack_format_words(st);
    UPDATE(st, col, row);
  }

  // The entry of (col, row) as the user wrote it: "=" and the formula, the
  // number, '"' and the text, or "" for an empty cell.
  std::string entry(int16_t col, int16_t row) {
    State& st = t.st;
    RETRIEVE(st, col, row);
    if (st.cell_type == 0) return "";
    if (st.cell_type == 3) return "\"" + st.cell_text;
    st.work_text = st.cell_text;
    DECODE(st);
    return (st.cell_type == 1 ? "=" : "") + st.work_text;
  }

  // The value of (col, row) as text ("ERROR" for the error marker).
  std::string value(int16_t col, int16_t row) {
    State& st = t.st;
    RETRIEVE(st, col, row);
    if (st.cell_value.is_error_marker()) return "ERROR";
    std::string v = st.cell_value.to_text();
    return v.substr(v.find_first_not_of(' '));
  }

  // Runs Delete (`what` 0 the menu, 1 the row in `delete_at`) or Replicate
  // on the typed keys; true when the command returned by itself, false when
  // it was still asking when the keys ran out.
  bool run_delete(int16_t what) {
    try {
      DELETE(t.st, what);
      return true;
    } catch (const pc::ScriptEnd&) {
      return false;
    }
  }
  bool run_replicate() {
    try {
      REPLIC(t.st);
      return true;
    } catch (const pc::ScriptEnd&) {
      return false;
    }
  }

  // The entry line from column 7, trailing blanks removed.
  std::string path() const {
    std::string l = t.entry().substr(6);
    l.erase(l.find_last_not_of(' ') + 1);
    return l;
  }

  // True when `text` stands on one of the message lines.
  bool on_message_lines(const std::string& text) const {
    return !text.empty() && (t.message_line(1).find(text) != std::string::npos ||
                             t.message_line(2).find(text) != std::string::npos);
  }
  bool message_shown(int n) const { return on_message_lines(TestSystem::message(n)); }

  TestSystem t;
};

}  // namespace mox::test
