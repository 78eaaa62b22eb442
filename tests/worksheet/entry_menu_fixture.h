// A worksheet at its prompt, for the tests of cell entry and the command
// menu: keys are typed at the prompt, the worksheet program runs until the
// script is used up, and the test looks at the cells, the entry line, the
// status lines and the cursor.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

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

// Stands between the platform and the harness's terminal and keeps the
// entry line of every screen shown, so that a test sees words that stood
// there only until the next prompt erased them.
class EntryLineRecorder : public pc::Terminal {
 public:
  explicit EntryLineRecorder(TestSystem& t) : t_(t) {}
  void present(const pc::VideoMemory& video) override {
    t_.terminal.present(video);
    entry_lines.emplace_back(video.line_bytes(t_.st.entry_line));
  }
  void bell() override { t_.terminal.bell(); }
  bool has_colour() const override { return t_.terminal.has_colour(); }
  int columns() const override { return t_.terminal.columns(); }
  int lines() const override { return t_.terminal.lines(); }
  void suspend() override { t_.terminal.suspend(); }
  void resume() override { t_.terminal.resume(); }

  std::vector<std::string> entry_lines;

 private:
  TestSystem& t_;
};

// The harness's clock, except that every reading is 50 ms later than the
// one before: the platform then shows the screen at every poll of the
// keyboard, and the recorder sees what stood on it between two keys.
class TickingClock : public pc::Clock {
 public:
  explicit TickingClock(TestSystem& t) : t_(t) {}
  pc::DateTime now() override { return t_.clock.now(); }
  int64_t monotonic_ms() override { return t_.clock.ms += 50; }
  void sleep_ms(int ms) override { t_.clock.sleep_ms(ms); }

 private:
  TestSystem& t_;
};

class SheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t.prepare_worksheet();
    t.platform.terminal = &recorder;
    t.platform.clock = &ticking;
  }

  // True when the entry line showed `text` from column 7 at some moment of
  // the last run.
  bool entry_line_showed(std::string_view text) const {
    for (const std::string& l : recorder.entry_lines)
      if (l.size() >= 6 + text.size() && std::string_view(l).substr(6, text.size()) == text)
        return true;
    return false;
  }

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
    recorder.entry_lines.clear();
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
  EntryLineRecorder recorder{t};
  TickingClock ticking{t};
};

}  // namespace mox::test::entry_menu
