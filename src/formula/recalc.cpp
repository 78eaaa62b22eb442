// RECALC: the whole-worksheet pass and the single-cell recalculation.

#include "formula/recalc.h"

#include <algorithm>
#include <cstring>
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

std::vector<Translation>& translations() {
  static std::vector<Translation> table;
  return table;
}

Translation* translation_of(State& st, int16_t col, int16_t row) {
  std::vector<Translation>& table = translations();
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

// A formula cell as a sweep last recalculated it, so that the next sweep
// can do again what RETRIEVE and RECALC (col, row) did without reading the
// record into strings or looking for its code: the record's bytes (all but
// its value), the current-cell fields RETRIEVE made of them, and the code
// that was evaluated. A plan is used only while the record still holds
// exactly those bytes, whatever block or position it has moved to since,
// and only for cells whose recalculation is a plain evaluation followed at
// most by a value-only store; everything else takes the ordinary way.
constexpr int kPlanBytes = 104;

struct Plan {
  bool used = false;
  int16_t keep_values = 0;
  uint8_t rec_len = 0;   // record bytes kept at the start of `bytes`
  uint8_t value_at = 0;  // where the value lies in the record
  uint8_t text_at = 0;   // where the text starts in the record
  uint8_t code_at = 0;   // where the code starts in `bytes`
  uint8_t code_len = 0;
  bool code_in_record = false;  // the record carries the code (else the cell has none)
  bool prepared_ok = false;     // `prepared` holds the code taken apart
  bool ordinary = false;        // the code is not plain: the cell takes the ordinary way
  uint64_t old_image = 0;       // the value image last read, and its number
  Decimal old_value;
  int16_t word1 = 0, word2 = 0, justify = 0, commas = 0, bargraph = 0, dollar = 0, parens = 0,
          percent = 0, hide = 0, protect = 0, zero_blank = 0, decimals = 0;
  uint8_t bytes[kPlanBytes] = {};
  PreparedFormula prepared;
};

bool plans_on = true;

std::vector<Plan>& plans() {
  static std::vector<Plan> table;
  return table;
}

std::vector<Plan>& plan_table(const State& st) {
  std::vector<Plan>& table = plans();
  const size_t cells = static_cast<size_t>(st.index_cols) * static_cast<size_t>(st.index_rows);
  if (table.size() < cells) table.resize(cells);
  return table;
}

// s = the n bytes at p. Cells of a sweep tend to have texts and code of one
// length, so the usual case is a copy into the string's own bytes, done
// here a few words at a time rather than through the general assignment.
void set_bytes(std::string& s, const char* p, size_t n) {
  if (s.size() != n || n > 32) {
    s.assign(p, n);
    return;
  }
  char* d = s.data();
  if (n >= 16) {
    char head[16], tail[16];
    std::memcpy(head, p, 16);
    std::memcpy(tail, p + n - 16, 16);
    std::memcpy(d, head, 16);
    std::memcpy(d + n - 16, tail, 16);
  } else if (n >= 8) {
    uint64_t head, tail;
    std::memcpy(&head, p, 8);
    std::memcpy(&tail, p + n - 8, 8);
    std::memcpy(d, &head, 8);
    std::memcpy(d + n - 8, &tail, 8);
  } else {
    for (size_t i = 0; i < n; ++i) d[i] = p[i];
  }
}

// The current-cell fields RETRIEVE leaves for the planned cell, whose value
// is `value`.
void retrieve_planned(State& st, const Plan& p, int32_t slot, const Decimal& value) {
  st.cell_fmt_word1 = p.word1;
  st.cell_fmt_word2 = p.word2;
  st.cell_justify = p.justify;
  st.cell_commas = p.commas;
  st.cell_bargraph = p.bargraph;
  st.cell_dollar = p.dollar;
  st.cell_parens = p.parens;
  st.cell_percent = p.percent;
  st.cell_hide = p.hide;
  st.cell_protected = p.protect;
  st.cell_zero_blank = p.zero_blank;
  st.cell_decimals = p.decimals;
  st.cell_type = 1;
  st.cell_is_external = 0;
  st.cell_value = value;
  st.rec_len = p.rec_len;
  st.cell_slot = slot;
  const char* b = reinterpret_cast<const char*>(p.bytes);
  set_bytes(st.cell_text, b + p.text_at, p.rec_len - p.text_at);
  if (p.code_in_record) {
    set_bytes(st.cell_code, b + p.code_at, p.code_len);
  } else {
    st.cell_code.clear();
  }
  st.cell_xref.clear();
}

// Recalculates the formula cell at `pos` from its plan, as RETRIEVE and
// RECALC (col, row) would; false (with nothing done that they do not do
// again) when the plan does not fit the cell or the formula needs the
// ordinary way.
enum class Planned { done, ordinary, unknown };

Planned recalc_planned(State& st, int16_t col, int16_t row, CellEntry entry, Plan& p) {
  if (!p.used || p.keep_values != st.keep_values) return Planned::unknown;
  const uint8_t* image;
  if (!record_equals(st, entry, p.bytes, p.rec_len, p.value_at, image)) return Planned::unknown;
  if (p.ordinary) return Planned::ordinary;
  // The value as a number, decoded only when it is not the one seen last.
  uint64_t w;
  std::memcpy(&w, image, 8);
  if (w != p.old_image) {
    p.old_value = Decimal::from_image(image);
    p.old_image = w;
  }
  const Decimal old = p.old_value;
  if (old.is_error_marker()) return Planned::unknown;
  retrieve_planned(st, p, entry, old);
  // FORMULA with code at hand: the parser only hands the code on.
  set_bytes(st.formula_work, reinterpret_cast<const char*>(p.bytes) + p.code_at, p.code_len);
  Decimal value;
  if (p.prepared_ok ? !evaluate_prepared(st, p.prepared, value)
                    : !evaluate_plain(st, p.bytes + p.code_at, p.code_len, value))
    return Planned::unknown;
  if (!(value == old)) {
    // store_value without its fetch_value, whose outcome is known here: a
    // formula cell with a stored value (its number is replaced at once).
    st.cell_type = 1;
    st.cell_value = value;
    st.value_only = 1;
    UPDATE(st, col, row);
  }
  return Planned::done;
}

// The plan of a formula cell that RETRIEVE has just read (its record in
// `rec`), made once RECALC (col, row) is done with it; nothing when the cell
// is not one a plan can stand for, or when the recalculation rewrote more
// than the value.
struct PlanDraft {
  bool ok = false;
  Plan p;
  std::string text, code;
};

void draft_plan(const State& st, const std::string& rec, PlanDraft& d) {
  d.ok = false;
  if (st.cell_type != 1 || st.cell_is_external != 0 || !st.cell_xref.empty() ||
      st.cell_text.empty() || st.cell_value.is_error_marker() || rec.empty() ||
      !(static_cast<uint8_t>(rec[0]) & recflag::value) ||
      rec.size() != static_cast<size_t>(st.rec_len))
    return;
  const size_t code_part = st.cell_code.empty() ? 0 : 1 + st.cell_code.size();
  if (rec.size() < st.cell_text.size() + code_part + 8) return;
  const uint8_t flags = static_cast<uint8_t>(rec[0]);
  const size_t value_at =
      2 + ((flags & recflag::word1) ? 2 : 0) + ((flags & recflag::word2) ? 2 : 0);
  if (rec.size() - st.cell_text.size() - code_part - 8 != value_at) return;
  Plan& p = d.p;
  p.rec_len = static_cast<uint8_t>(rec.size());
  p.text_at = static_cast<uint8_t>(rec.size() - st.cell_text.size());
  p.value_at = static_cast<uint8_t>(p.text_at - code_part - 8);
  p.code_in_record = !st.cell_code.empty();
  p.code_at = static_cast<uint8_t>(p.text_at - st.cell_code.size());
  p.code_len = static_cast<uint8_t>(st.cell_code.size());
  p.keep_values = st.keep_values;
  p.word1 = st.cell_fmt_word1;
  p.word2 = st.cell_fmt_word2;
  p.justify = st.cell_justify;
  p.commas = st.cell_commas;
  p.bargraph = st.cell_bargraph;
  p.dollar = st.cell_dollar;
  p.parens = st.cell_parens;
  p.percent = st.cell_percent;
  p.hide = st.cell_hide;
  p.protect = st.cell_protected;
  p.zero_blank = st.cell_zero_blank;
  p.decimals = st.cell_decimals;
  std::memcpy(p.bytes, rec.data(), rec.size());
  d.text = st.cell_text;
  d.code = st.cell_code;
  d.ok = true;
}

void show_status(State& st, int passes_left) {
  if (st.pc == nullptr) return;
  std::string note = "*CALCULATING";
  if (st.iterations > 1) note += " . . .  ITERATIVE" + Decimal::from_int(passes_left).to_text();
  SHOWMSG(st, note);
  CURSOFF(st);
}

// Finishes the plan drafted before the cell's recalculation: the code it
// ran (the record's, or the translation kept for its text), and only while
// the record still is what was drafted.
void settle_plan(State& st, int16_t col, int16_t row, CellEntry entry, PlanDraft& d, Plan& out) {
  Plan& p = d.p;
  const Translation* memo = nullptr;
  if (!p.code_in_record) {
    // Without code in the record the ordinary way runs the translation kept
    // for the text. In the full form such a cell is rare (its code did not
    // fit, or it has just been stored whole with its new code) and is left
    // to the ordinary way.
    if (st.keep_values == 1) return;
    memo = translation_of(st, col, row);
    if (memo == nullptr || memo->code.empty() || memo->text != d.text) return;
    if (static_cast<size_t>(p.rec_len) + memo->code.size() > kPlanBytes) return;
    p.code_at = p.rec_len;
    p.code_len = static_cast<uint8_t>(memo->code.size());
    std::memcpy(p.bytes + p.code_at, memo->code.data(), memo->code.size());
  }
  if (p.code_len == 0) return;
  const size_t pos = static_cast<size_t>(row - 1) * st.index_cols + col - 1;
  if (pos >= st.cell_index.size() || st.cell_index[pos] != entry) return;
  const uint8_t* image;
  if (!record_equals(st, entry, p.bytes, p.rec_len, p.value_at, image)) return;
  // Code the plain evaluation refuses (a conditional, RANDOM, LOOKUP ...)
  // is kept only as such, so that the cell is not drafted again while it
  // is unchanged.
  p.ordinary = !is_plain_code(p.bytes + p.code_at, p.code_len);
  p.prepared_ok = !p.ordinary && prepare_formula(st, p.bytes + p.code_at, p.code_len, p.prepared);
  p.used = true;
  out = p;
}

// The cell at a position of the sweep: recalculated when it is a formula
// (or a formatted empty cell), and when `recalc_values` asks for it also
// when it is a number cell.
void sweep_cell(State& st, int16_t col, int16_t row, CellEntry entry, Plan* plan_at) {
  if (entry < 0) {
    if (st.recalc_values != 1) return;
    RETRIEVE(st, col, row);
    if (st.cell_type != 2) return;
    st.cell_code.clear();
    RECALC(st, col, row);
  } else if (plan_at == nullptr) {
    RETRIEVE(st, col, row);
    RECALC(st, col, row);
  } else {
    Plan& plan = *plan_at;
    const Planned planned = recalc_planned(st, col, row, entry, plan);
    if (planned == Planned::ordinary) {
      RETRIEVE(st, col, row);
      RECALC(st, col, row);
    } else if (planned == Planned::unknown) {
      plan.used = false;
      RETRIEVE(st, col, row);
      static PlanDraft draft;
      static std::string rec;
      draft.ok = false;
      if (st.cell_type == 1 && static_cast<int>(st.cell_text.size()) + 12 <= kPlanBytes &&
          st.rec_len <= kPlanBytes) {
        read_record(st, st.cell_slot, rec);
        draft_plan(st, rec, draft);
      }
      RECALC(st, col, row);
      if (draft.ok) settle_plan(st, col, row, entry, draft, plan);
    }
  }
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
    // The plans of the sweep's cells, by index position (the table is not
    // resized during a pass).
    Plan* plan_base = plans_on ? plan_table(st).data() : nullptr;
    int until_poll = 0;
    bool stop = false;
    for (int o = 1; o <= outer && !stop; ++o) {
      const int16_t first_col = static_cast<int16_t>(st.calc_by_rows == 1 ? 1 : o);
      const int16_t first_row = static_cast<int16_t>(st.calc_by_rows == 1 ? o : 1);
      if (st.pc != nullptr) show_address(st, first_col, first_row);
      for (int n = 1; n <= inner; ++n) {
        const int16_t col = static_cast<int16_t>(st.calc_by_rows == 1 ? n : o);
        const int16_t row = static_cast<int16_t>(st.calc_by_rows == 1 ? o : n);
        const size_t pos = static_cast<size_t>(row - 1) * st.index_cols + col - 1;
        const CellEntry entry = st.cell_index[pos];
        if (entry == 0) continue;
        if (until_poll == 0) {
          if (poll_for_cancel(st)) {
            stop = true;
            break;
          }
          until_poll = recalc_poll_every;
        }
        --until_poll;
        sweep_cell(st, col, row, entry, plan_base == nullptr ? nullptr : plan_base + pos);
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

void recalc_use_plans(bool on) {
  plans_on = on;
  plans().clear();
  translations().clear();
}

}  // namespace mox
