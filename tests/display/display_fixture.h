// A worksheet on the virtual platform for the display's tests, built on the
// console fixture (its distinct area colours and screen readers): an 80 x 25
// screen in layout DME (border on line 1, rows on lines 2 to 22), a 64 x 256
// sheet in the full form, and helpers that store text, number and formula
// cells through the cell store.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "console/console_fixture.h"
#include "display/display.h"
#include "display/scrlines.h"
#include "harness/put_cell.h"
#include "platform/virtual.h"
#include "shared/state.h"
#include "store/cellstore.h"
#include "store/encode.h"

namespace mox::testing_display {

using test::kBorder;
using test::kCursor;
using test::kDisplay;
using test::kEntry;
using test::kMessage;
using test::kProtect;
inline constexpr int16_t kGraph1 = 0x1C;
inline constexpr int16_t kGraph2 = 0x1D;
inline constexpr int16_t kGraph3 = 0x1E;

// The format of a stored cell; 0 leaves a setting to the global one.
struct Fmt {
  int16_t justify = 0;
  int16_t protect = 0;
  int16_t hide = 0;
  int16_t decimals = -1;
  int16_t bargraph = 0;
};

// A key source whose one key becomes visible only after a number of polls,
// like a key typed while the window is being drawn.
class LateKey : public pc::KeySource {
 public:
  bool key_waiting() override { return ++polls >= ready_after && pending; }
  bool wait_key(int) override { return pending; }
  pc::BiosKey read_key() override {
    pending = false;
    return key;
  }
  int polls = 0;
  int ready_after = 1;
  bool pending = false;
  pc::BiosKey key{};
};

class DisplayTest : public test::ConsoleTest {
 public:  // the case tables reach the fixture through lambdas
  using ConsoleTest::attr;
  using ConsoleTest::attrs_are;
  using ConsoleTest::clock;
  using ConsoleTest::keys;
  using ConsoleTest::line_text;
  using ConsoleTest::platform;
  using ConsoleTest::st;
  using ConsoleTest::text;

  DisplayTest() {
    platform.video.set_mode(80, 25);
    st.max_cols = 64;
    st.max_rows = 256;
    st.keep_values = 1;
    st.glob_decimals = 2;
    st.glob_commas = 1;
    st.screen_lines = 25;
    st.layout = "DME";
    st.border_on = 1;
    st.graph1_color = kGraph1;
    st.graph2_color = kGraph2;
    st.graph3_color = kGraph3;
    st.marker_code = ref_item(0, 1);
    pool_bounds(st);
    ZAP(st);
    SCRLINES(st);
    widths(1, 255, 9);
    st.redraw_pending = 0;
  }

  // An empty worksheet again: window at A1, no titles, every width 9, the
  // border drawn (A to H on an 80-column screen) and no redraw due.
  void reset() {
    ZAP(st);
    SCRLINES(st);
    st.title_rows = 0;
    st.title_cols = 0;
    widths(1, 255, 9);
    st.redraw_pending = 0;
    st.global_formulas = 0;
    fill_screen('#', 0x07);
    BORDER(st);
  }

  void widths(int from, int to, int w) {
    for (int c = from; c <= to; ++c) st.col_width[static_cast<size_t>(c)] = static_cast<int16_t>(w);
  }

  void store(int16_t col, int16_t row, int16_t type, const std::string& text, Decimal value,
             const Fmt& f, const std::string& code = "") {
    // The store keeps `marker_code` with a cell holding the error value; the
    // evaluator leaves the formula's own code there.
    st.marker_code = code.empty() ? ref_item(0, 1) : code;
    st.cell_commas = st.cell_dollar = st.cell_parens = st.cell_percent = st.cell_zero_blank = 0;
    st.cell_justify = f.justify;
    st.cell_protected = f.protect;
    st.cell_hide = f.hide;
    st.cell_decimals = f.decimals;
    st.cell_bargraph = f.bargraph;
    pack_format_words(st);
    test::put_cell(st, col, row, type, text, value, code, st.cell_fmt_word1, st.cell_fmt_word2);
  }
  void text_cell(int16_t col, int16_t row, const std::string& text, const Fmt& f = {}) {
    store(col, row, 3, text, Decimal(), f);
  }
  void number_cell(int16_t col, int16_t row, const std::string& text, const Fmt& f = {}) {
    store(col, row, 2, text, Decimal::parse(text), f);
  }
  // A formula cell with its typed text and the value it evaluated to.
  void formula_cell(int16_t col, int16_t row, const std::string& typed, Decimal value,
                    const Fmt& f = {}, const std::string& code = "") {
    st.work_text = typed;
    ENCODE(st);
    store(col, row, 1, st.work_text, value, f, code);
  }
  // A cell with a format but no content.
  void empty_cell(int16_t col, int16_t row, const Fmt& f) { store(col, row, 0, "", Decimal(), f); }

  // Fills the whole screen with a character in an attribute, so that what a
  // routine did not draw is told apart.
  void fill_screen(char ch, uint8_t a) {
    for (int l = 1; l <= platform.video.lines(); ++l)
      for (int c = 1; c <= platform.video.columns(); ++c)
        platform.video.put(l, c, pc::VideoCell{static_cast<uint8_t>(ch), a});
  }
};

}  // namespace mox::testing_display
