#include "filesort/load.h"

#include <algorithm>

#include "console/keyboard.h"
#include "console/screen.h"
#include "display/scrlines.h"
#include "filesort/exchange.h"
#include "filesort/filename.h"
#include "filesort/sheetfile.h"
#include "formula/formula.h"
#include "formula/xternal.h"
#include "shared/files.h"
#include "shared/text.h"
#include "shared/trap.h"
#include "store/celcoord.h"
#include "store/cellstore.h"
#include "store/encode.h"
#include "store/range_answer.h"

namespace mox {

namespace {

using namespace filedlg;

constexpr int16_t memory_full_msg = 82;
constexpr int16_t file_ends_msg = 99;

// Where the dialogue goes after a question.
enum class Step { go, back_to_name, back_to_mode, leave };

struct Block {
  int16_t c1 = 1, r1 = 1, c2 = 255, r2 = 32767;
};

// The block a range answer names; "ALL" is the whole worksheet.
Block block_of(const State& st, std::string_view range) {
  Block b;
  const RangeAnswer a = decode_range_answer(range, st.whole_range);
  if (!a.found) return b;
  b.c1 = a.c1;
  b.r1 = a.r1;
  b.c2 = a.c2;
  b.r2 = a.r2;
  return b;
}

std::string cut(std::string_view s, size_t n) {
  return std::string(s.substr(0, std::min(s.size(), n)));
}

// The cell loop's reading of the data file: every line, and whether the
// file ended.
struct Lines {
  State& st;
  bool ended = false;
  bool next(std::string& line) {
    if (ended) return false;
    if (!st.files.read_line(st.data_file, line)) ended = true;
    return !ended;
  }
};

// Sets the current cell from the three lines of a record after its
// position.
void decode_record(State& st, int16_t col, int16_t row, std::string_view letters,
                   std::string_view l4, std::string_view l5) {
  st.cell_code.clear();
  st.marker_code.clear();
  st.cell_xref.clear();
  st.cell_is_external = 0;
  st.cell_text.clear();
  st.cell_value = Decimal();
  const bool external = sheetfile::apply_attribute_letters(st, letters);
  if (st.cell_type == celltype::empty) {
    // An unknown type letter: an empty cell, which keeps only its format.
  } else if (st.cell_type == celltype::text) {
    st.cell_text = cut(l4, sheetfile::max_text);
    if (external) st.cell_xref = cut(l5, sheetfile::max_xref);
  } else if (st.cell_type == celltype::number && external) {
    st.cell_text = cut(trim_blanks(l4), sheetfile::max_text);
    if (!sheetfile::read_number(l4, st.cell_value)) st.cell_value = Decimal::error_marker();
    st.cell_xref = cut(l5, sheetfile::max_xref);
  } else {
    if (!sheetfile::read_number(l4, st.cell_value)) st.cell_value = Decimal::error_marker();
    st.work_text = l5.empty() ? st.cell_value.to_cell_text() : cut(l5, sheetfile::max_text);
    encode_file_entry(st);
    st.cell_text = st.work_text;
    st.cell_type = st.is_constant == 1 ? 2 : 1;
  }
  if (!st.cell_xref.empty()) XTERNAL(st);
  st.value_error = 0;
  if (st.cell_type == celltype::formula || st.cell_type == celltype::number) {
    // In the compact form the store keeps no code, but a formula's
    // translation is handed to recalculation once the cell is stored.
    if (st.keep_values == 1 || st.cell_type == celltype::formula) {
      translate_at(st, col, row, st.cell_text, st.cell_code);
      if (st.formula_error == 1) st.cell_code.clear();
    }
    if (st.cell_value.is_error_marker()) st.recompute_errors = 1;
  }
}

// A consolidated record: the value added into an empty or number cell.
// False when the cell stays as it is.
bool consolidate_record(State& st, int16_t col, int16_t row, std::string_view l4) {
  Decimal add;
  if (!sheetfile::read_number(l4, add)) return false;
  RETRIEVE(st, col, row);
  if (st.cell_type == celltype::formula || st.cell_type == celltype::text) return false;
  Decimal sum;
  try {
    sum = (st.cell_type == celltype::number ? st.cell_value : Decimal()) + add;
  } catch (const Trap&) {
    // The sum is beyond the range of numbers: the cell keeps its value.
    return false;
  }
  st.cell_type = celltype::number;
  st.cell_value = sum;
  st.cell_text = sum.to_cell_text();
  st.cell_code.clear();
  st.marker_code.clear();
  return true;
}

// Stores the current cell at (col, row) unless memory is full. False when
// the store failed with an error (it has been reported).
bool store_loaded(State& st, int16_t col, int16_t row, bool keep_changed, bool& lost) {
  if (st.memory_full == 1) {
    lost = true;
    return true;
  }
  const int16_t changed = st.sheet_changed;
  const bool wanted =
      st.cell_type != celltype::empty || st.cell_fmt_word1 != 0 || st.cell_fmt_word2 != 0;
  st.err_code = 0;
  UPDATE(st, col, row);
  if (keep_changed) st.sheet_changed = changed;
  if (st.err_code != 0) return false;
  if (wanted && st.store_failed == 1) lost = true;
  if (st.store_failed != 1 && st.cell_type == celltype::formula)
    keep_compiled(st, col, row, st.cell_code);
  return true;
}

SheetLoadEnd cell_loop(State& st, SheetLoadMode mode, const Block& b, Lines& in, bool& lost,
                       LoadCounts& counts) {
  std::string l1, l2, l3, l4, l5;
  const int32_t cols = std::min<int32_t>(std::min<int16_t>(st.max_cols, st.index_cols), 255);
  const int32_t rows = std::min<int16_t>(st.max_rows, st.index_rows);
  int16_t shown_row = 0;
  for (;;) {
    if (cancel_requested(st)) return SheetLoadEnd::interrupted;
    if (!in.next(l1)) break;
    if (sheetfile::is_end(l1)) return SheetLoadEnd::complete;
    if (!in.next(l2) || !in.next(l3) || !in.next(l4) || !in.next(l5)) break;
    int32_t col = 0, row = 0;
    if (!sheetfile::read_int(l1, 1, 255, col) || !sheetfile::read_int(l2, 1, 32767, row)) continue;
    // A place beyond this worksheet: the cell is not loaded, and the end
    // of the Load says how many were left out (a Part load asked for
    // fewer cells on purpose).
    if (col > cols || row > rows) {
      if (mode != SheetLoadMode::part) ++counts.outside;
      continue;
    }
    const auto c = static_cast<int16_t>(col);
    const auto r = static_cast<int16_t>(row);
    if (mode == SheetLoadMode::part && (c < b.c1 || c > b.c2 || r < b.r1 || r > b.r2)) continue;
    bool keep_changed = true;
    if (mode == SheetLoadMode::consolidate) {
      if (l3.empty() || l3[0] != 'V' || !consolidate_record(st, c, r, l4)) continue;
      keep_changed = false;
    } else {
      decode_record(st, c, r, l3, l4, l5);
      if (st.cell_type == celltype::text && l4.size() > text_room(st)) ++counts.cut_texts;
    }
    if (!store_loaded(st, c, r, keep_changed, lost)) return SheetLoadEnd::store_error;
    if (r != shown_row) {
      show_address(st, 1, r);
      shown_row = r;
    }
  }
  wait_for_enter(st, file_ends_msg);
  return SheetLoadEnd::complete;
}

// The question whether to load over a worksheet that is not empty.
Step ask_not_empty(State& st) {
  if (st.last_col <= 1 && st.last_row <= 1) return Step::go;
  const int16_t col = st.out_col;
  for (;;) {
    const int16_t k = ask_text_key(
        st, col, "Spreadsheet area is not empty. Press Z to zap, or ENTER to load over it.");
    if (k == keys::cancel) return Step::back_to_name;
    if (k == keys::backspace) return Step::back_to_mode;
    if (k == keys::enter) return Step::go;
    if (k == 'Z') {
      ZAP(st);
      SCRLINES(st);
      st.clear_full = 0;
      st.recolour_only = 0;
      CLRSCRN(st);
      return Step::go;
    }
  }
}

// All, Part or Consolidate; Part asks for the range.
Step ask_mode(State& st, SheetLoadMode& mode, Block& block) {
  for (;;) {
    show_path(st, 3);
    const int16_t col = st.out_col;
    print_entry_at(st, col, "ALL");
    const int16_t k = ask_text_key(st, col, "All, Part or Consolidate?");
    if (k == keys::cancel || k == keys::backspace) return Step::back_to_name;
    if (k == 'A' || k == keys::enter || k == ',') {
      mode = SheetLoadMode::all;
      st.cmd_params[3] = "ALL";
    } else if (k == 'C') {
      mode = SheetLoadMode::consolidate;
      st.cmd_params[3] = "Consolidate";
    } else if (k == 'P') {
      mode = SheetLoadMode::part;
      st.cmd_params[3] = "Part";
      show_path(st, 4);
      st.msg_text = "Enter the range of cells to be loaded.";
      CELRANGE(st, st.out_col, "");
      if (st.key_code == keys::cancel || st.key_code == keys::backspace) continue;
      block = block_of(st, st.range_spec);
      return Step::go;
    } else {
      beep(st);
      continue;
    }
    block = block_of(st, st.whole_range);
    show_path(st, 4);
    return Step::go;
  }
}

}  // namespace

void place_window(State& st) {
  if (st.title_row1 != 0) {
    const int rows = st.first_free_row - st.title_row1;
    if (rows < 0 || rows >= st.window_rows) {
      st.title_row1 = 0;
    } else {
      st.title_rows = static_cast<int16_t>(rows);
      st.window_rows = static_cast<int16_t>(st.window_rows - rows);
    }
  }
  if (st.title_row1 == 0) {
    st.first_free_row = 1;
    st.title_rows = 0;
  }
  if (st.title_col1 != 0) {
    const int cols = st.first_free_col - st.title_col1;
    // Title columns as the Title command freezes them fit the screen beside
    // the row numbers with room for a scrolling column.
    int width = 0;
    for (int c = st.title_col1; c < st.first_free_col && c <= 255; ++c) width += st.col_width[c];
    if (cols < 0 || width >= st.screen_width - 5)
      st.title_col1 = 0;
    else
      st.title_cols = static_cast<int16_t>(cols);
  }
  if (st.title_col1 == 0) {
    st.first_free_col = 1;
    st.title_cols = 0;
  }
  if (st.title_row1 == 0 && st.title_col1 == 0) st.left_col = 0;
  st.border_drawn = 0;
  st.redraw_pending = 1;
}

SheetLoadEnd load_cells(State& st, SheetLoadMode mode, int16_t c1, int16_t r1, int16_t c2,
                        int16_t r2) {
  SHOWMSG(st, "Loading file . . .");
  st.input_buf = "B";
  CLRTITLE(st);
  Lines in{st};
  bool lost = false;
  LoadCounts counts;
  const SheetLoadEnd end = cell_loop(st, mode, Block{c1, r1, c2, r2}, in, lost, counts);
  if (end == SheetLoadEnd::complete) {
    if (lost) wait_for_enter(st, memory_full_msg);
    report_load_counts(st, counts);
    std::string line;
    for (int n = 1; in.next(line) && !sheetfile::is_end(line); ++n)
      sheetfile::read_width(st, n, line);
    for (int n = 1; n <= sheetfile::settings_lines && in.next(line); ++n)
      sheetfile::read_setting(st, n, line);
  }
  place_window(st);
  return end;
}

void load(State& st) {
  std::string offer;
  for (;;) {
    if (st.free_slots <= 0) {
      st.memory_full = 1;
      return;
    }
    std::string name;
    if (!ask_file_name(st, true, offer, name)) return;
    offer = name;
    st.files.open_input(st.data_file, name);
    ExchangeKind kind{};
    if (exchange_kind_for(name, true, kind)) {
      const ExchangeEnd end = load_exchange(st, kind);
      st.files.close(st.data_file);
      if (end == ExchangeEnd::done) return;
      if (end == ExchangeEnd::restart) offer.clear();
      continue;
    }
    std::string first;
    if (!st.files.read_line(st.data_file, first) || !sheetfile::is_header(first)) {
      st.files.close(st.data_file);
      st.msg_text = "*File is not a MOX-TAB spreadsheet.";
      continue;
    }
    SheetLoadMode mode = SheetLoadMode::all;
    Block block;
    Step step = Step::back_to_mode;
    while (step == Step::back_to_mode) {
      step = ask_mode(st, mode, block);
      if (step == Step::go && mode != SheetLoadMode::consolidate) step = ask_not_empty(st);
    }
    if (step != Step::go) {
      st.files.close(st.data_file);
      continue;
    }
    const SheetLoadEnd end = load_cells(st, mode, block.c1, block.r1, block.c2, block.r2);
    st.files.close(st.data_file);
    if (end == SheetLoadEnd::store_error) continue;
    st.sheet_file = name;
    return;
  }
}

}  // namespace mox
