// RECALC: the whole-worksheet pass and the single-cell recalculation.
//
// The whole pass recalculates a formula cell whose record is unchanged
// since the pass before (its position's change counter says so) from what the
// State's memo keeps of it: its compiled code, the places its results are
// rounded to and its value. Everything else (a changed or new cell, one
// that draws random numbers, a result that would change what the record
// holds beyond its value) takes the ordinary way, RETRIEVE and the
// single-cell entry, after which the memo takes the cell in again. Both
// ways store the same.

#include "formula/recalc.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "console/error.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "formula/formula.h"
#include "formula/program.h"
#include "shared/messages.h"
#include "shared/state.h"
#include "shared/trap.h"
#include "store/celcoord.h"
#include "store/cellstore.h"

namespace mox {
namespace {

// The most code and text the store keeps together with a cell.
constexpr size_t kCodeRoom = 180;

// Writes a recomputed value into the existing record of the cell.
void store_value(State& st, int16_t col, int16_t row, const Decimal& value) {
  fetch_value(st, col, row);
  st.cell_value = value;
  st.value_only = 1;
  UPDATE(st, col, row);
}

// What the single-cell recalculation does once the cell (read with
// RETRIEVE, its code in `cell_code` or translated there when
// `had_no_code`) has been evaluated to `value`: the cell had the value
// `old` and the type `type`, and showed `old_marker_code` for an error.
// True when the cell was to be stored whole and the store could not
// complete.
bool settle(State& st, FormulaMemo& memo, int16_t col, int16_t row, const Decimal& old,
            int16_t type, bool had_no_code, Decimal value, const std::string& old_marker_code) {
  if (st.formula_error != 0 || st.value_error != 0) value = Decimal::error_marker();
  if (!had_no_code) {
    if (!(value == old)) store_value(st, col, row, value);
    return false;
  }
  if (type == celltype::empty) return false;  // an empty cell that only carries a format
  // The store keeps the code with the cell only in the full form and when
  // code and text fit; the marker also changes what the record holds.
  // Otherwise a whole store would write the same record as the value-only
  // store (or, for a number cell in the compact form, nothing at all).
  const bool keeps_code = st.keep_values == 1 && !st.cell_code.empty() &&
                          st.cell_code.size() + st.cell_text.size() <= kCodeRoom;
  // A cell that stays an error with the same code to show is left as it is.
  if (value.is_error_marker() && old.is_error_marker() && st.marker_code == old_marker_code)
    return false;
  if (keeps_code || value.is_error_marker() || old.is_error_marker()) {
    // Read again (evaluation has overwritten the type and value) and
    // stored whole, so the new code is kept for the next pass; the marker
    // code is the one this evaluation made.
    std::string& code = memo.code_scratch;
    code.swap(st.cell_code);
    std::string marker;
    marker.swap(st.marker_code);
    RETRIEVE(st, col, row);
    st.marker_code.swap(marker);
    st.cell_code.swap(code);
    st.cell_value = value;
    UPDATE(st, col, row);
    return st.store_failed == 1;
  }
  if (type == celltype::number && st.keep_values == 0) return false;
  if (!(value == old)) store_value(st, col, row, value);
  return false;
}

// RECALC (col, row); `ran` receives the code evaluated (empty when the
// text did not translate).
void recalc_cell(State& st, FormulaMemo& memo, int16_t col, int16_t row, std::string& ran) {
  const Decimal old = st.cell_value;
  const int16_t type = st.cell_type;
  std::string& old_marker_code = memo.marker_scratch;
  old_marker_code.clear();
  if (old.is_error_marker()) old_marker_code.swap(st.cell_code);
  const bool had_no_code = st.cell_code.empty();
  Decimal value;
  FORMULA(st, st.cell_text, st.cell_code, value);
  ran = st.cell_code;
  settle(st, memo, col, row, old, type, had_no_code, value, old_marker_code);
}

// The memo's entry for the index position `pos` holding `entry` (a
// positive index entry), or null.
FormulaMemo::Entry* entry_of(const State& st, FormulaMemo& memo, size_t pos, CellEntry entry) {
  if (entry <= 0 || pos >= memo.entries.size() || pos >= st.cell_changes.size()) return nullptr;
  return &memo.entries[pos];
}

// Takes the formula cell at `pos`, just recalculated the ordinary way
// from `code` with results rounded to `decimals`, into the memo.
void take_in(State& st, FormulaMemo& memo, size_t pos, int16_t col, int16_t row, int16_t type,
             int16_t decimals, const std::string& code, const Decimal& value) {
  const CellEntry entry = st.cell_index[pos];
  FormulaMemo::Entry* e = entry_of(st, memo, pos, entry);
  if (e == nullptr) return;
  memo.drop_plan(*e);
  if (type == celltype::formula && code.empty()) return;
  const uint32_t change = st.cell_changes[pos];
  if (change == 0) return;
  bool error_is_code = false;
  if (value.is_error_marker()) {
    // What the record shows for the error: kept only when it is the code
    // itself, as a failure of the code with no conditional leaves it.
    std::string marker;
    marker.swap(st.marker_code);
    RETRIEVE(st, col, row);
    const bool same = st.cell_value.is_error_marker() && st.cell_code == code;
    st.marker_code.swap(marker);
    if (!same) return;
    error_is_code = true;
  }
  memo.renew(*e, change);
  FormulaMemo::set_value(*e, type, type == celltype::formula ? value : Decimal());
  memo.plan(*e, reinterpret_cast<const uint8_t*>(code.data()),
            type == celltype::formula ? code.size() : 0, col, row, decimals, error_is_code);
}

// take_in with the value the record now holds.
void take_in_stored(State& st, FormulaMemo& memo, size_t pos, int16_t col, int16_t row,
                    int16_t type, int16_t decimals, const std::string& code) {
  if (type != celltype::empty && type != celltype::formula) return;
  int16_t now_type;
  Decimal now_value;
  if (!peek_value_at(st, pos, now_type, now_value)) return;
  take_in(st, memo, pos, col, row, type, decimals, code, now_value);
}

// The ordinary way for the cell at a position of the sweep.
void ordinary(State& st, FormulaMemo& memo, size_t pos, int16_t col, int16_t row) {
  RETRIEVE(st, col, row);
  const int16_t type = st.cell_type;
  const int16_t decimals = st.cell_decimals == -1 ? st.glob_decimals : st.cell_decimals;
  recalc_cell(st, memo, col, row, memo.ran_code);
  take_in_stored(st, memo, pos, col, row, type, decimals, memo.ran_code);
}

// Recalculates the formula cell at `pos` from what the memo keeps (its
// entry has a program and holds for the record's counter): its compiled
// code is run, and a result that changes more than the value the record
// holds is stored as the single-cell recalculation stores it.
//
// `after_run` is the part after the run: the memo's entry was `kept`, the
// run gave `value` (ok) or an error.
void after_run(State& st, FormulaMemo& memo, size_t pos, int16_t col, int16_t row, CellEntry entry,
               const FormulaMemo::Entry& kept, bool ok, Decimal value);

// Whether a run of the program of the memo's entry `kept` leaves its record
// as it is: the value it holds, or the error it holds showing its own code.
bool leaves_record(const FormulaMemo& memo, const FormulaMemo::Entry& kept, bool ok,
                   const Decimal& value) {
  const Decimal old = FormulaMemo::value_of(kept);
  if (ok) return !old.is_error_marker() && value == old;
  return old.is_error_marker() && kept.error_is_code() && memo.marker_is_code;
}

void from_memo(State& st, FormulaMemo& memo, size_t pos, int16_t col, int16_t row,
               CellEntry entry) {
  const FormulaMemo::Entry kept = memo.entries[pos];
  const ProgramView program = memo.view(kept.program());
  Decimal value;
  const bool ok = run_program(st, memo, program, col, row, kept.decimals(), value);
  after_run(st, memo, pos, col, row, entry, kept, ok, value);
}

void after_run(State& st, FormulaMemo& memo, size_t pos, int16_t col, int16_t row, CellEntry entry,
               const FormulaMemo::Entry& kept, bool ok, Decimal value) {
  if (leaves_record(memo, kept, ok, value)) return;
  const Decimal old = FormulaMemo::value_of(kept);
  if (ok && !old.is_error_marker()) {
    const int16_t keep = st.keep_values;
    st.cell_type = celltype::formula;
    st.cell_value = value;
    st.value_only = 1;
    UPDATE(st, col, row);
    FormulaMemo::Entry& e = memo.entries[pos];
    if (keep == st.keep_values && st.cell_index[pos] == entry && e.change == kept.change) {
      e.change = st.cell_changes[pos];
      FormulaMemo::set_value(e, celltype::formula, value);
    }
    return;
  }
  std::string code;
  FormulaMemo::absolute_code(memo.view(kept.program()), col, row, code);
  // The error stays with the same code to show: nothing is stored.
  if (!ok && old.is_error_marker() && kept.error_is_code() && st.marker_code == code) return;
  // An error whose marker code is the cell's code makes the same record
  // each time: a store of it that could not complete fails again while the
  // pool stays as it was.
  const uint32_t counter = st.cell_changes[pos];
  const bool same_record = !ok && memo.marker_is_code;
  if (same_record &&
      memo.fails_again(pos, counter, kept.program(), store_generation(st), st.keep_values)) {
    repeat_failed_store(st);
    return;
  }
  // As the single-cell recalculation goes on after its evaluation: the
  // cell read, its code the compiled one (the translation of its text).
  std::string marker;
  marker.swap(st.marker_code);
  RETRIEVE(st, col, row);
  const Decimal had = st.cell_value;
  const int16_t type = st.cell_type;
  std::string& old_marker_code = memo.marker_scratch;
  old_marker_code.clear();
  if (had.is_error_marker()) old_marker_code.swap(st.cell_code);
  const bool had_no_code = st.cell_code.empty();
  if (had_no_code) st.cell_code = code;
  st.marker_code.swap(marker);
  if (settle(st, memo, col, row, had, type, had_no_code, value, old_marker_code) && same_record)
    memo.note_failed_store(pos, counter, kept.program(), store_generation(st), st.keep_values);
  memo.ran_code.swap(code);
  take_in_stored(st, memo, pos, col, row, type, kept.decimals(), memo.ran_code);
}

void show_status(State& st, int passes_left) {
  if (st.pc == nullptr) return;
  std::string note = "*CALCULATING";
  if (st.iterations > 1) note += " . . .  ITERATIVE" + Decimal::from_int(passes_left).to_text();
  SHOWMSG(st, note);
  CURSOFF(st);
}

// A formula cell of the sweep that the simple run does not settle by
// itself: run from what the memo keeps, or the ordinary way.
[[gnu::noinline]] void sweep_kept(State& st, FormulaMemo& memo, size_t pos, int16_t col,
                                  int16_t row, CellEntry entry) {
  const FormulaMemo::Entry* e = entry_of(st, memo, pos, entry);
  if (e != nullptr && e->plan_holds(st.cell_changes[pos])) {
    from_memo(st, memo, pos, col, row, entry);
  } else {
    ordinary(st, memo, pos, col, row);
  }
}

// A simple run that ended with an error (`outcome`) for the cell whose memo
// entry was `kept`: the flags and marker code set, and stored unless the
// record holds that error already (true when it was stored, after
// `before_more`). The marker code of an error the record holds already is
// written later.
template <class BeforeMore>
[[gnu::noinline]] bool simple_error(State& st, FormulaMemo& memo, size_t pos, int16_t col,
                                    int16_t row, CellEntry entry, const FormulaMemo::Entry& kept,
                                    Simple outcome, BeforeMore& before_more) {
  memo.marker_is_code = true;
  if (leaves_record(memo, kept, false, Decimal::error_marker())) {
    error_flags(st, outcome);
    memo.defer_marker(kept.program(), col, row);
    return false;
  }
  memo.drop_deferred_marker();
  Decimal value;
  end_simple(st, memo, memo.view(kept.program()), col, row, kept.decimals(), outcome, value);
  before_more();
  after_run(st, memo, pos, col, row, entry, kept, false, Decimal());
  return true;
}

// The cell the lean run settled last, whose run has left nothing in the
// State yet: its index position plus one (0: none), its program, and for
// an error the number slots its run writes (-1 for a value: all of the
// program's). Only the last such cell is run to settle the State, which is
// exact while no cell before it wrote slots beyond its own: a cell whose
// run writes fewer slots than the one waiting has that one settled first.
struct LeanPending {
  size_t pos_after = 0;
  uint32_t program = 0;
  int32_t error_slots = -1;
};

// How many number slots the run of the waiting cell `p` writes.
size_t slots_of(const FormulaMemo& memo, const LeanPending& p) {
  if (p.pos_after == 0) return 0;
  if (p.error_slots >= 0) return static_cast<size_t>(p.error_slots);
  const FormulaMemo::Program& program = memo.program(p.program);
  return static_cast<size_t>(program.nconsts) + program.nops;
}

// Whether the cell `next` may wait in place of `waiting` without settling
// it: its run writes no fewer slots. Told without a look at the programs
// when both ran one program to the same end (both values, or errors at the
// same operator), as along most rows.
__attribute__((always_inline)) inline bool may_replace(const FormulaMemo& memo,
                                                       const LeanPending& waiting,
                                                       const LeanPending& next) {
  if (next.program == waiting.program && next.error_slots == waiting.error_slots) return true;
  return slots_of(memo, next) >= slots_of(memo, waiting);
}

// Whether the lean run settles the formula cell at (col, row), index
// position `pos`, whose memo entry `kept` holds its program: its result,
// rounded, is the value its record holds, or it ends with the error the
// record holds showing its own code (whose marker code is then deferred,
// as simple_error defers it). When it does, `settled` receives the cell as
// it then waits.
__attribute__((always_inline)) inline bool lean_settles(FormulaMemo& memo, SimpleRun& fast,
                                                        const FormulaMemo::Entry& kept, int col,
                                                        int row, size_t pos, LeanPending& settled) {
  Decimal value;
  size_t error_slots = 0;
  const Simple outcome = fast.run_lean(memo, kept.program(), col, row, static_cast<ptrdiff_t>(pos),
                                       value, error_slots);
  if (outcome == Simple::value) {
    ROUND(value, kept.decimals());
    settled = LeanPending{pos + 1, kept.program(), -1};
    return leaves_record(memo, kept, true, value);
  }
  if (outcome == Simple::other) return false;
  if (!FormulaMemo::value_of(kept).is_error_marker() || !kept.error_is_code()) return false;
  memo.defer_marker(kept.program(), static_cast<int16_t>(col), static_cast<int16_t>(row));
  settled = LeanPending{pos + 1, kept.program(), static_cast<int32_t>(error_slots)};
  return true;
}

// Leaves the State as the run of the pending cell would have left it (the
// slots, the current cell, the flags), before anything may see the State:
// the cells it read and its memo entry are unchanged since, so the run
// reads what the lean run read.
void settle_lean(State& st, FormulaMemo& memo, SimpleRun& fast, LeanPending& lean) {
  if (lean.pos_after == 0) return;
  const size_t pos = lean.pos_after - 1;
  lean = LeanPending{};
  const size_t width = static_cast<size_t>(st.index_cols);
  const auto col = static_cast<int16_t>(pos % width + 1);
  const auto row = static_cast<int16_t>(pos / width + 1);
  const FormulaMemo::Program& program = memo.program(fast.entries()[pos].program());
  begin_run(st, memo);
  Decimal value;
  const Simple outcome = fast.run(memo.simple_ops() + program.ops_at, program.nops,
                                  memo.constants() + program.consts_at, program.nconsts,
                                  program.form, col, row, static_cast<ptrdiff_t>(pos), value);
  // An error the record holds already, as simple_error leaves it.
  if (outcome != Simple::value) {
    memo.marker_is_code = true;
    error_flags(st, outcome);
  }
}

// The cell at a position of the sweep: recalculated when it is a formula
// (or a formatted empty cell), and when `recalc_values` asks for it also
// when it is a number cell. A formula cell whose record is unchanged and
// whose program is simple is run here with `fast`: by the lean run when
// `try_lean` and it can (the cell is then left in `lean`), else by the
// simple run. Whatever else runs, the drawing of the cell among it, has the
// lean cell settled first and leaves `fast` made afresh. True when what it
// cost is bounded by a few operations (nothing to do, or the simple run),
// so that the keyboard poll can count many such cells between looks at the
// clock. `before_more` is called before anything beyond the simple run and
// the redraw (the ordinary way, a store of more than the value), which may
// show the screen or read the keyboard.
template <class BeforeMore>
bool sweep_cell(State& st, FormulaMemo& memo, SimpleRun& fast, LeanPending& lean, bool try_lean,
                bool may_show, size_t pos, int16_t col, int16_t row, CellEntry entry,
                BeforeMore&& before_more) {
  // Before work that may read a cell's marker code, show the screen or
  // read the keyboard.
  const auto more = [&] {
    before_more();
    memo.write_deferred_marker(st);
  };
  bool light = false;
  if (entry < 0) {
    if (st.recalc_values != 1) return true;
    settle_lean(st, memo, fast, lean);
    more();
    RETRIEVE(st, col, row);
    if (st.cell_type != celltype::number) return false;
    st.cell_code.clear();
    recalc_cell(st, memo, col, row, memo.ran_code);
    fast = SimpleRun(st, memo);
  } else {
    bool settled = false;
    if (pos < fast.known()) {
      const FormulaMemo::Entry kept = fast.entries()[pos];
      if (kept.plan_holds(fast.changes()[pos])) {
        LeanPending next;
        // A cell drawn next is run once, by the simple run, rather than by
        // the lean run and again to settle it for the drawer.
        if (try_lean && !may_show && lean_settles(memo, fast, kept, col, row, pos, next)) {
          if (!may_replace(memo, lean, next)) settle_lean(st, memo, fast, lean);
          lean = next;
          settled = light = true;
        }
        const FormulaMemo::Program& program = memo.program(kept.program());
        if (!settled && program.simple) {
          // The simple run, which leaves the State as the ordinary run
          // does: the lean cell before is settled first.
          settle_lean(st, memo, fast, lean);
          begin_run(st, memo);
          Decimal value;
          const Simple outcome =
              fast.run(memo.simple_ops() + program.ops_at, program.nops,
                       memo.constants() + program.consts_at, program.nconsts, program.form, col,
                       row, static_cast<ptrdiff_t>(pos), value);
          if (outcome == Simple::value) {
            ROUND(value, kept.decimals());
            if (!leaves_record(memo, kept, true, value)) {
              more();
              after_run(st, memo, pos, col, row, entry, kept, true, value);
              fast = SimpleRun(st, memo);
            }
            settled = true;
          } else if (outcome != Simple::other) {
            if (simple_error(st, memo, pos, col, row, entry, kept, outcome, before_more))
              fast = SimpleRun(st, memo);
            settled = true;
          }
          light = settled;
        }
      }
    }
    if (!settled) {
      settle_lean(st, memo, fast, lean);
      more();
      sweep_kept(st, memo, pos, col, row, entry);
      fast = SimpleRun(st, memo);
    }
  }
  if (may_show) {
    settle_lean(st, memo, fast, lean);
    memo.write_deferred_marker(st);
    st.cell_drawer->draw_cell(st, col, row);
    fast = SimpleRun(st, memo);  // the drawer may read cells, and the memo with them
  }
  return light;
}

// The formula cells of one program from (col, row) at the position `pos`
// on, along the inner loop (by rows: the column moves; else the row, the
// position by `width`), at most `most`, every one inside for that program
// (made ready in `fast`), while each record is unchanged and each result,
// rounded, is the value its record holds, every cell it reads a plain
// number: a replicated range, taken by a loop made for its program's shape
// `kShape`. Returns how many it passed. Values of one program write the
// same slots, so only the last of them needs to wait to be settled. The
// cell it stops at is left to the general step, which tells what it is.
template <bool kByRows, SimpleForm::Shape kShape>
[[gnu::noinline]] int lean_along(const SimpleRun& fast, uint32_t program, size_t pos, size_t width,
                                 int most) {
  const size_t pos_step = kByRows ? 1 : width;
  const CellEntry* index = fast.index();
  const FormulaMemo::Entry* entries = fast.entries();
  const uint32_t* changes = fast.changes();
  // Its parts are copied, so that they stay at hand through the loop.
  const SimpleRun::ShapeParts parts = fast.lean_parts();
  // Only a plain number the memo knows goes on; anything else is left to
  // the general step.
  const auto plain = [entries, changes](ptrdiff_t at, Decimal& out) {
    const size_t p = static_cast<size_t>(at);
    const FormulaMemo::Entry& e = entries[p];
    if (e.change != changes[p] || !e.plain_number()) return Simple::other;
    out = FormulaMemo::value_of(e);
    return Simple::value;
  };
  int k = 0;
  for (; k < most; ++k, pos += pos_step) {
    if (index[pos] <= 0) break;
    const FormulaMemo::Entry kept = entries[pos];
    if (!kept.plan_holds(changes[pos]) || kept.program() != program) break;
    Decimal value;
    size_t done = 0;
    if (SimpleRun::shape_value<kShape>(parts, static_cast<ptrdiff_t>(pos), plain, value, done) !=
        Simple::value)
      break;
    const Decimal old = FormulaMemo::value_of(kept);
    // A value the record holds already rounded to the places needs no
    // rounding of the result, only a comparison with it.
    if (kept.rounded()) {
      if (value == old) continue;
      const int same = value.rounds_to(old, kept.decimals());
      if (same == 1) continue;
      if (same == 0) break;
    }
    ROUND(value, kept.decimals());
    if (old.is_error_marker() || !(value == old)) break;
  }
  return k;
}

// lean_along for the shape of the program made ready last in `fast`.
template <bool kByRows>
int lean_along_shape(const SimpleRun& fast, uint32_t program, size_t pos, size_t width, int most) {
  switch (fast.lean_shape_taken()) {
    case SimpleForm::cell_constant:
      return lean_along<kByRows, SimpleForm::cell_constant>(fast, program, pos, width, most);
    case SimpleForm::two_cells:
      return lean_along<kByRows, SimpleForm::two_cells>(fast, program, pos, width, most);
    case SimpleForm::two_cells_constant:
      return lean_along<kByRows, SimpleForm::two_cells_constant>(fast, program, pos, width, most);
    case SimpleForm::three_cells:
      return lean_along<kByRows, SimpleForm::three_cells>(fast, program, pos, width, most);
    case SimpleForm::two_cells_by_constant:
      return lean_along<kByRows, SimpleForm::two_cells_by_constant>(fast, program, pos, width,
                                                                    most);
    case SimpleForm::any:
      break;
  }
  return 0;
}

// The cells of the sweep from (col, row) at the index position `pos` on,
// stepping along the inner loop, at most `most` positions, while each is
// empty, a number cell left as it is (unless `recalc_numbers`), or a
// formula cell the lean run settles with its record as it is; it stops at
// any other cell, and before a cell that is not empty once `until_look`
// light cells have gone by. Returns how many positions it passed; each
// cell that was not empty counts one off `until_look`, and `lean` holds the
// last cell the lean run settled; `tried` says whether the cell it stopped
// at is one the lean run was tried on. The cells it passes need nothing
// else of the pass: no store, no drawing, no poll; a waiting cell that must
// be settled before the next is settled on the way.
// The sweep goes by rows (`kByRows`: the column moves) or by columns (the
// row moves, the position by `width`).
template <bool kByRows>
[[gnu::noinline]] int lean_stretch(State& st, FormulaMemo& memo, SimpleRun& fast,
                                   bool recalc_numbers, size_t pos, size_t width, int col, int row,
                                   int most, int& until_look, LeanPending& lean, bool& tried) {
  const size_t pos_step = kByRows ? 1 : width;
  constexpr int col_step = kByRows ? 1 : 0;
  constexpr int row_step = kByRows ? 0 : 1;
  const CellEntry* index = fast.index();
  const FormulaMemo::Entry* entries = fast.entries();
  const uint32_t* changes = fast.changes();
  // Only positions the memo's table and the counters cover.
  const size_t known = fast.known();
  if (pos >= known || pos_step == 0) return 0;
  most = static_cast<int>(
      std::min<size_t>(static_cast<size_t>(most), (known - pos + pos_step - 1) / pos_step));
  bool tried_here = false;
  int left = until_look;
  LeanPending last = lean;
  // A program whose loop made for its shape stopped at its first cell is
  // not tried that way again until the lean run gives it a value.
  uint32_t along_stopped = 0;
  int k = 0;
  for (; k < most; ++k, pos += pos_step, col += col_step, row += row_step) {
    const CellEntry entry = index[pos];
    if (entry == 0) continue;
    if (left <= 0) break;
    if (entry < 0) {
      if (recalc_numbers) break;
      --left;
      continue;
    }
    const FormulaMemo::Entry kept = entries[pos];
    if (!kept.plan_holds(changes[pos])) break;
    const uint32_t program = kept.program();
    if (program != along_stopped) {
      // A replicated range goes by in the loop made for its shape.
      fast.prepare_lean(memo, program);
      const int along = std::min({most - k, left, fast.lean_inside_from(kByRows, col, row)});
      const int m = along > 0 ? lean_along_shape<kByRows>(fast, program, pos, width, along) : 0;
      if (m > 0) {
        const size_t end = pos + static_cast<size_t>(m - 1) * pos_step;
        const LeanPending next{end + 1, program, -1};
        if (!may_replace(memo, last, next)) settle_lean(st, memo, fast, last);
        last = next;
        left -= m;
        k += m - 1;
        pos = end;
        col += (m - 1) * col_step;
        row += (m - 1) * row_step;
        continue;
      }
      along_stopped = program;
    }
    tried_here = true;
    LeanPending next;
    if (!lean_settles(memo, fast, kept, col, row, pos, next)) break;
    tried_here = false;
    if (next.error_slots < 0 && fast.lean_shape_taken() != SimpleForm::any) along_stopped = 0;
    if (!may_replace(memo, last, next)) settle_lean(st, memo, fast, last);
    last = next;
    --left;
  }
  until_look = left;
  lean = last;
  tried = tried_here;
  return k;
}

void whole_pass(State& st) {
  FormulaMemo& memo = formula_memo(st);
  pc::Clock* clock = st.pc != nullptr ? st.pc->clock : nullptr;
  const int passes = std::max<int>(1, st.iterations);
  for (int left = passes; left >= 1; --left) {
    show_status(st, left);
    memo.check(st);
    SimpleRun fast(st, memo);
    LeanPending lean;
    // The cells outside these the drawer would not draw anyway.
    const ShownCells shown =
        st.cell_drawer != nullptr ? st.cell_drawer->shown(st) : ShownCells::none();
    const int cols = std::min<int>({st.last_col, st.max_cols, st.index_cols});
    int rows = std::min<int>({st.last_row, st.max_rows, st.index_rows});
    if (st.index_cols > 0)
      rows = std::min<int>(rows, static_cast<int>(st.cell_index.size() / st.index_cols));
    // Neither the order nor the index's width changes during a pass.
    const bool by_rows = st.calc_by_rows == 1;
    const size_t width = static_cast<size_t>(std::max<int16_t>(st.index_cols, 0));
    const int outer = by_rows ? rows : cols;
    const int inner = by_rows ? cols : rows;
    // The keyboard is read before the first cell and then whenever
    // `recalc_poll_ms` have passed since the last poll; a read of the
    // terminal costs far more than a cell. Whether the time has come is
    // looked at after `stride` cells of work: a cell that ran the simple run
    // (or had nothing to do) is one cell, any other costs as much as
    // stride / `recalc_poll_every` of them, so that at most
    // `recalc_poll_every` such cells pass between looks, as before. The
    // stride doubles, up to `recalc_look_most`, while the looks come within
    // a millisecond or so of each other, and falls back when they do not.
    int stride = recalc_poll_every;
    int until_look = 0;
    bool first_poll = true;
    int64_t polled_at = 0;
    int64_t looked_at = 0;
    bool stop = false;
    // The address of the first cell of the row or column the sweep is in,
    // shown as progress. It is put on the screen before anything that can
    // show the screen or read the keyboard (the poll, a cell that takes
    // more than the simple run, the end of the pass), so the screen is the
    // same at every such moment as if it were shown at the start of each
    // row or column; the addresses of rows in between never reach the
    // screen and are not written.
    int16_t address_col = 0;
    int16_t address_row = 0;
    const auto show_progress = [&] {
      if (address_row == 0) return;
      show_address(st, address_col, address_row);
      address_row = 0;
    };
    // What a cell that is not light costs of the stride.
    int heavy = stride / recalc_poll_every;
    // Along the inner loop the column (by rows) or the row moves by one,
    // and the index position with it.
    const int16_t col_step = by_rows ? 1 : 0;
    const int16_t row_step = by_rows ? 0 : 1;
    const size_t pos_step = by_rows ? 1 : width;
    for (int o = 1; o <= outer && !stop; ++o) {
      if (st.pc != nullptr) {
        address_col = static_cast<int16_t>(by_rows ? 1 : o);
        address_row = static_cast<int16_t>(by_rows ? o : 1);
      }
      // Whether the drawer may draw in this row (by rows) or column.
      const bool outer_shown = by_rows ? shown.row_may_show(o) : shown.col_may_show(o);
      int16_t col = static_cast<int16_t>(by_rows ? 1 : o);
      int16_t row = static_cast<int16_t>(by_rows ? o : 1);
      size_t pos = static_cast<size_t>(row - 1) * width + static_cast<size_t>(col - 1);
      int n = 1;
      const auto advance = [&](int k) {
        n += k;
        col = static_cast<int16_t>(col + k * col_step);
        row = static_cast<int16_t>(row + k * row_step);
        pos += static_cast<size_t>(k) * pos_step;
      };
      // The first inner position from which a cell may show.
      int shown_from = outer_shown ? shown.next_shown(1, by_rows) : INT32_MAX;
      bool stretching = true;
      while (n <= inner) {
        if (n > shown_from) shown_from = outer_shown ? shown.next_shown(n, by_rows) : INT32_MAX;
        // Up to the next cell that may show, the cells the lean run settles
        // go by in one stretch.
        const int most = std::min(inner + 1, shown_from) - n;
        bool tried = false;
        if (most > 0 && stretching) {
          const bool numbers = st.recalc_values == 1;
          const int k = by_rows ? lean_stretch<true>(st, memo, fast, numbers, pos, width, col, row,
                                                     most, until_look, lean, tried)
                                : lean_stretch<false>(st, memo, fast, numbers, pos, width, col, row,
                                                      most, until_look, lean, tried);
          advance(k);
          if (n > inner) break;
          // A stretch that ends at its first cell is not begun again until
          // a cell is settled by the lean run on the way below.
          stretching = k > 0 || !tried;
        }
        const CellEntry entry = fast.index()[pos];
        if (entry == 0) {
          advance(1);
          continue;
        }
        if (until_look <= 0) {
          const int64_t now = clock != nullptr ? clock->monotonic_ms() : 0;
          if (first_poll || clock == nullptr || now - polled_at >= recalc_poll_ms) {
            first_poll = false;
            polled_at = now;
            settle_lean(st, memo, fast, lean);
            show_progress();
            if (poll_for_cancel(st)) {
              stop = true;
              break;
            }
          }
          if (clock != nullptr)
            stride =
                now - looked_at <= 1 ? std::min(stride * 2, recalc_look_most) : recalc_poll_every;
          heavy = stride / recalc_poll_every;
          looked_at = now;
          until_look = stride;
        }
        const bool may_show =
            outer_shown && (by_rows ? shown.col_may_show(col) : shown.row_may_show(row));
        const bool light =
            sweep_cell(st, memo, fast, lean, !tried, may_show, pos, col, row, entry, show_progress);
        until_look -= light ? 1 : heavy;
        if (lean.pos_after == pos + 1) stretching = true;
        advance(1);
      }
    }
    settle_lean(st, memo, fast, lean);
    show_progress();
  }
  if (st.pc != nullptr) CURSOFF(st);
  st.msg_text.clear();
  st.msg_no = msgs::clear_lines;
  st.recalc_values = 0;
}

}  // namespace

void RECALC(State& st, int16_t col, int16_t row) {
  FormulaMemo& memo = formula_memo(st);
  memo.check(st);
  recalc_cell(st, memo, col, row, memo.ran_code);
}

void keep_compiled(State& st, int16_t col, int16_t row, const std::string& code) {
  if (code.empty() || st.cell_type != celltype::formula) return;
  if (col < 1 || row < 1 || col > st.index_cols || row > st.index_rows) return;
  const size_t pos = static_cast<size_t>(row - 1) * static_cast<size_t>(st.index_cols) +
                     static_cast<size_t>(col - 1);
  if (pos >= st.cell_index.size()) return;
  FormulaMemo& memo = formula_memo(st);
  memo.check(st);
  const int16_t decimals = st.cell_decimals == -1 ? st.glob_decimals : st.cell_decimals;
  take_in(st, memo, pos, col, row, celltype::formula, decimals, code, st.cell_value);
}

void RECALC(State& st) {
  trapped(st, [&] { whole_pass(st); });
  formula_memo(st).write_deferred_marker(st);
}

}  // namespace mox
