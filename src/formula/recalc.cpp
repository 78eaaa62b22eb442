// RECALC: the whole-worksheet pass and the single-cell recalculation.

#include "formula/recalc.h"

#include <algorithm>
#include <string>
#include <vector>

#include "console/error.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "formula/formula.h"
#include "shared/state.h"
#include "shared/trap.h"
#include "store/celcoord.h"
#include "store/cellstore.h"

namespace mox {
namespace {

// Holds the code a translation produced while the cell is read again.
std::string& code_scratch() {
  static std::string s;
  return s;
}

// The code an error cell held, kept while it is recalculated.
std::string& marker_scratch() {
  static std::string s;
  return s;
}

// The most code and text the store keeps together with a cell.
constexpr size_t kCodeRoom = 180;

// Translations kept per cell position for cells whose code the store does
// not keep (the compact form, or code and text too long to keep together).
// A formula's code depends on its text alone, so an entry is used only
// while the cell's text is the one it was made from.
struct Translation {
  std::string text;
  std::string code;
};

Translation* translation_of(State& st, int16_t col, int16_t row) {
  static std::vector<Translation> table;
  if (col < 1 || row < 1 || col > st.index_cols || row > st.index_rows) return nullptr;
  const size_t cells = static_cast<size_t>(st.index_cols) * static_cast<size_t>(st.index_rows);
  if (table.size() < cells) table.resize(cells);
  return &table[static_cast<size_t>(row - 1) * st.index_cols + col - 1];
}

// Writes a recomputed value into the existing record of the cell.
void store_value(State& st, int16_t col, int16_t row, const Decimal& value) {
  fetch_value(st, col, row);
  st.cell_value = value;
  st.value_only = 1;
  UPDATE(st, col, row);
}

// Polls the keyboard without waiting. Esc or Ctrl-C is taken and reported;
// any other key is put back in front of the queue of keys to come, so the
// worksheet reads it after the pass as if it had not been polled. The
// caller's `key_code` is left as it was.
bool interrupt_requested(State& st) {
  if (st.pc == nullptr || st.pc->keys == nullptr) return false;
  const int16_t held = st.key_code;
  const int16_t prev = st.prev_key;
  const int16_t last = st.last_key;
  READKEY(st);
  const int16_t k = st.key_code;
  st.key_code = held;
  if (k == 0) return false;
  if (k == keys::escape || k == keys::cancel) return true;
  std::string back;
  if (k < 256) {
    back.push_back(static_cast<char>(k));
  } else {
    back.push_back('\0');
    back.push_back(static_cast<char>(k - 256));
  }
  st.key_queue.insert(0, back);
  st.prev_key = prev;
  st.last_key = last;
  return false;
}

void show_status(State& st, int passes_left) {
  if (st.pc == nullptr) return;
  st.msg_text = "*CALCULATING";
  if (st.iterations > 1)
    st.msg_text += " . . .  ITERATIVE" + Decimal::from_int(passes_left).to_text();
  SHOWMSG(st);
  CURSOFF(st);
}

// The cell at a position of the sweep: recalculated when it is a formula
// (or a formatted empty cell), and when `recalc_values` asks for it also
// when it is a number cell.
void sweep_cell(State& st, int16_t col, int16_t row, int16_t entry) {
  if (entry < 0) {
    if (st.recalc_values != 1) return;
    RETRIEVE(st, col, row);
    if (st.cell_type != 2) return;
    st.cell_code.clear();
  } else {
    RETRIEVE(st, col, row);
  }
  RECALC(st, col, row);
  if (st.cell_drawer != nullptr) st.cell_drawer->draw_cell(st, col, row);
}

void whole_pass(State& st) {
  const int passes = std::max<int>(1, st.iterations);
  for (int left = passes; left >= 1; --left) {
    show_status(st, left);
    const int cols = std::min<int>({st.last_col, st.max_cols, st.index_cols});
    int rows = std::min<int>({st.last_row, st.max_rows, st.index_rows});
    if (st.index_cols > 0)
      rows = std::min<int>(rows, static_cast<int>(st.cell_index.size() / st.index_cols));
    const int outer = st.calc_by_rows == 1 ? rows : cols;
    const int inner = st.calc_by_rows == 1 ? cols : rows;
    int until_poll = 0;
    bool stop = false;
    for (int o = 1; o <= outer && !stop; ++o) {
      const int16_t first_col = static_cast<int16_t>(st.calc_by_rows == 1 ? 1 : o);
      const int16_t first_row = static_cast<int16_t>(st.calc_by_rows == 1 ? o : 1);
      if (st.pc != nullptr) show_address(st, first_col, first_row);
      for (int n = 1; n <= inner; ++n) {
        const int16_t col = static_cast<int16_t>(st.calc_by_rows == 1 ? n : o);
        const int16_t row = static_cast<int16_t>(st.calc_by_rows == 1 ? o : n);
        const int16_t entry = st.cell_index[static_cast<size_t>(row - 1) * st.index_cols + col - 1];
        if (entry == 0) continue;
        if (until_poll == 0) {
          if (interrupt_requested(st)) {
            stop = true;
            break;
          }
          until_poll = recalc_poll_every;
        }
        --until_poll;
        sweep_cell(st, col, row, entry);
      }
    }
  }
  if (st.pc != nullptr) CURSOFF(st);
  st.msg_text.clear();
  st.msg_no = 1;
  st.recalc_values = 0;
}

}  // namespace

void RECALC(State& st, int16_t col, int16_t row) {
  const Decimal old = st.cell_value;
  const int16_t type = st.cell_type;
  std::string& old_marker_code = marker_scratch();
  old_marker_code.clear();
  if (old.is_error_marker()) old_marker_code.swap(st.cell_code);
  const bool had_no_code = st.cell_code.empty();
  Translation* memo = nullptr;
  bool remembered = false;
  if (had_no_code && !st.cell_text.empty()) {
    memo = translation_of(st, col, row);
    remembered = memo != nullptr && !memo->code.empty() && memo->text == st.cell_text;
  }
  Decimal value;
  FORMULA(st, st.cell_text, remembered ? memo->code : st.cell_code, value);
  if (st.formula_error != 0 || st.value_error != 0) value = Decimal::error_marker();
  if (!had_no_code) {
    if (!(value == old)) store_value(st, col, row, value);
    return;
  }
  if (memo != nullptr && !remembered && !st.cell_code.empty()) {
    memo->text = st.cell_text;
    memo->code = st.cell_code;
  }
  const std::string& new_code = remembered ? memo->code : st.cell_code;
  if (type == 0) return;  // an empty cell that only carries a format
  // The store keeps the code with the cell only in the full form and when
  // code and text fit; the marker also changes what the record holds.
  // Otherwise a whole store would write the same record as the value-only
  // store (or, for a number cell in the compact form, nothing at all).
  const bool keeps_code = st.keep_values == 1 && !new_code.empty() &&
                          new_code.size() + st.cell_text.size() <= kCodeRoom;
  // A cell that stays an error with the same code to show is left as it is.
  if (value.is_error_marker() && old.is_error_marker() && st.marker_code == old_marker_code) return;
  if (keeps_code || value.is_error_marker() || old.is_error_marker()) {
    // Read again (evaluation has overwritten the type and value) and
    // stored whole, so the new code is kept for the next pass.
    std::string& code = code_scratch();
    if (remembered) {
      code = memo->code;
    } else {
      code.swap(st.cell_code);
    }
    RETRIEVE(st, col, row);
    st.cell_code.swap(code);
    st.cell_value = value;
    UPDATE(st, col, row);
    return;
  }
  if (type == 2 && st.keep_values == 0) return;
  if (!(value == old)) store_value(st, col, row, value);
}

void RECALC(State& st) {
  trapped(st, [&] { whole_pass(st); });
}

}  // namespace mox
