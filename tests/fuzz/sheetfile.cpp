// Random bytes as a worksheet file, loaded into an empty worksheet as the
// Load command does after its questions (All, or Part of B2:E20, or
// Consolidate, by the first byte). Nothing may crash or read out of
// bounds; afterwards every setting the file can change lies within its
// limits, the window keeps a scrolling row, the file is unchanged, and
// saving what was loaded, loading that and saving again gives the same
// file (after the first save, which drops formatted empty cells).
//
// Each input runs in a temporary directory of its own (the whole system on
// the virtual platform); between inputs the fuzzer is back in the directory
// it was started in, so relative corpus paths work.
#include "filesort/sheetfile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "filesort/load.h"
#include "filesort/save.h"
#include "harness/test_system.h"
#include "platform/virtual.h"
#include "private_dir.h"
#include "shared/trap.h"
#include "store/cellstore.h"

namespace {

using namespace mox;

// The settings a worksheet file carries besides the cursor, window, titles
// and widths (which the clearing of the worksheet resets).
struct Settings {
  int16_t calc_by_rows, border_on, glob_decimals, glob_justify, glob_commas, glob_zero_blank;
  int16_t print_width, page_lines, left_margin, glob_bargraph, glob_dollar, glob_parens;
  int16_t glob_percent, manual_recalc, global_formulas, top_margin, copies, heading_top;
  int16_t heading_bottom, footing_top, footing_bottom;
  std::string print_options;
  static Settings of(const State& st) {
    return {st.calc_by_rows,   st.border_on,       st.glob_decimals,   st.glob_justify,
            st.glob_commas,    st.glob_zero_blank, st.print_width,     st.page_lines,
            st.left_margin,    st.glob_bargraph,   st.glob_dollar,     st.glob_parens,
            st.glob_percent,   st.manual_recalc,   st.global_formulas, st.top_margin,
            st.copies,         st.heading_top,     st.heading_bottom,  st.footing_top,
            st.footing_bottom, st.print_options};
  }
  void apply(State& st) const {
    st.calc_by_rows = calc_by_rows;
    st.border_on = border_on;
    st.glob_decimals = glob_decimals;
    st.glob_justify = glob_justify;
    st.glob_commas = glob_commas;
    st.glob_zero_blank = glob_zero_blank;
    st.print_width = print_width;
    st.page_lines = page_lines;
    st.left_margin = left_margin;
    st.glob_bargraph = glob_bargraph;
    st.glob_dollar = glob_dollar;
    st.glob_parens = glob_parens;
    st.glob_percent = glob_percent;
    st.manual_recalc = manual_recalc;
    st.global_formulas = global_formulas;
    st.top_margin = top_margin;
    st.copies = copies;
    st.heading_top = heading_top;
    st.heading_bottom = heading_bottom;
    st.footing_top = footing_top;
    st.footing_bottom = footing_bottom;
    st.print_options = print_options;
  }
};

Settings& initial_settings() {
  static Settings s{};
  return s;
}

// The system, made once. It works in a directory of its own; between
// inputs the fuzzer's own working directory is back.
test::TestSystem& world() {
  static test::TestSystem* t = [] {
    const int back = ::open(".", O_RDONLY | O_DIRECTORY);
    auto* s = new test::TestSystem;
    s->prepare_worksheet();
    initial_settings() = Settings::of(s->st);
    if (back < 0 || ::fchdir(back) != 0) abort();
    ::close(back);
    return s;
  }();
  return *t;
}

void check(const State& st) {
  if (st.cursor_col < 1 || st.cursor_col > st.max_cols) abort();
  if (st.cursor_row < 1 || st.cursor_row > st.max_rows) abort();
  if (st.top_row < 1 || st.top_row > st.max_rows) abort();
  if (st.left_col < 0 || st.left_col > st.max_cols) abort();
  if (st.title_rows < 0 || st.title_cols < 0 || st.window_rows < 1) abort();
  if (st.first_free_col < 1 || st.first_free_col > st.max_cols) abort();
  if (st.first_free_row < 1 || st.first_free_row > st.max_rows) abort();
  if (st.last_col > st.max_cols || st.last_row > st.max_rows) abort();
  for (int c = 1; c <= 255; ++c)
    if (st.col_width[c] < 0 || st.col_width[c] > sheetfile::max_width) abort();
  if (st.print_options.size() > sheetfile::max_options) abort();
  if (st.cell_index.size() != static_cast<size_t>(st.max_cols) * st.max_rows) abort();
}

// Loads `name` into an empty worksheet; false when the run stopped waiting
// for keys the script did not have.
bool load_into_empty(test::TestSystem& t, const std::string& name, SheetLoadMode mode) {
  State& st = t.st;
  initial_settings().apply(st);
  st.keep_values = 1;
  ZAP(st);
  st.double_escape = 0;
  st.key_queue.clear();
  t.keys.keys.clear();
  t.type("\r\r\r");
  try {
    st.files.open_input(st.data_file, name);
    std::string header;
    st.files.read_line(st.data_file, header);
    if (mode == SheetLoadMode::part)
      load_cells(st, mode, 2, 2, 5, 20);
    else
      load_cells(st, mode, 1, 1, 255, 32767);
  } catch (const pc::ScriptEnd&) {
    st.files.close(st.data_file);
    return false;
  } catch (const Trap&) {
    st.files.close(st.data_file);
    return false;
  }
  st.files.close(st.data_file);
  return true;
}

bool save_as(test::TestSystem& t, const std::string& name) {
  t.keys.keys.clear();
  t.type("\r\r\r");
  try {
    write_worksheet(t.st, name);
  } catch (const Trap&) {
    return false;
  } catch (const pc::ScriptEnd&) {
    return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  test::TestSystem& t = world();
  fuzz::InDirectory in(t.dir());
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  SheetLoadMode mode = SheetLoadMode::all;
  std::string_view body = bytes;
  if (!body.empty()) {
    mode = body[0] % 3 == 1   ? SheetLoadMode::part
           : body[0] % 3 == 2 ? SheetLoadMode::consolidate
                              : SheetLoadMode::all;
    body.remove_prefix(1);
  }
  const std::string file = std::string(sheetfile::header) + "\r\n" + std::string(body);
  t.write_file("FZ", file);
  if (!load_into_empty(t, "FZ", mode)) return 0;
  check(t.st);
  if (t.read_file("FZ") != file) abort();
  if (!save_as(t, "OUT1")) return 0;
  if (!load_into_empty(t, "OUT1", SheetLoadMode::all)) return 0;
  check(t.st);
  if (!save_as(t, "OUT2")) return 0;
  // Formatted empty cells are not saved, so the first file may still count
  // widths for columns that end up empty; from the second on, nothing
  // changes.
  if (!load_into_empty(t, "OUT2", SheetLoadMode::all)) return 0;
  if (!save_as(t, "OUT3")) return 0;
  const std::string out1 = t.read_file("OUT2");
  const std::string out2 = t.read_file("OUT3");
  if (out1 != out2) {
    fprintf(stderr, "saved after the first load:\n%s\nsaved after loading that:\n%s\n",
            out1.c_str(), out2.c_str());
    abort();
  }
  return 0;
}
