// Formula code made ready to run, and what the engine keeps per worksheet.
//
// Formula code is compiled once into a list of steps: items to push,
// operators, and for each conditional the steps where its branches end,
// found as the reduction finds them; code without conditionals also into
// operators with their operands (Op). run_program runs such a list on a
// stack whose entries stay items until an operator takes them, so cells are
// read when and in the order the reduction reads them; every outcome (the
// value, the flags, `msg_no`, `marker_code`, the number slots, the current
// cell's type and value left by the last read) is the reduction's.
//
// A compiled program names its cells relative to the cell whose formula it
// is (its origin, see relative_item below), so the formulas of a replicated
// range, which differ only in where they stand, share one program. The
// code it was made from is kept in the same relative form and made
// absolute again only for an error's marker code.
//
// FormulaMemo is the State's FormulaCache: one 16-byte entry per position
// of the cell index with the value of the cell's record as last decoded
// and, for a formula cell, its program, the places its results are rounded
// to and whether its error marker shows its own code. An entry holds the
// change counter of its position and is used only while the position has
// that counter. Counters are never handed out twice and travel with a
// record moved to another position (Arrange, Insert, Delete), so a match
// means the position still holds the very record the entry was made for,
// and a moved record is read afresh at its new place.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "formula/formula.h"
#include "formula/functions.h"
#include "shared/decimal.h"
#include "shared/state.h"
#include "shared/trap.h"

namespace mox {

namespace step {
inline constexpr uint8_t item = 0, unary = 1, binary = 2, range = 3, npv = 4, lookup = 5,
                         financial = 6, conditional = 7, then_end = 8, else_end = 9, fault = 10,
                         broken_conditional = 11;
}

// An operand item: a cell (col > 0), a number slot (col 0, row > 0) or a
// print directive (col 0, row < 0). A cell is named relative to the
// origin (relative.h), so its column is never 0 either.
struct Operand {
  uint8_t col;
  int16_t row;
};

// One step of compiled code.
struct Step {
  uint8_t kind;
  uint8_t op;                 // operator code, or the column of a pushed item
  int16_t row;                // the row (or slot, or directive code) of a pushed item
  uint16_t at;                // where the step lies in the code
  uint16_t to;                // a conditional's ELSE branch, or where a THEN end goes on
  uint16_t then_at, else_at;  // a conditional's branch ends in the code
};

// Code without conditionals, whose every operator finds its operands, is
// also compiled into operators with their operand items worked out in
// advance (items are still read when the operator is computed).
struct Op {
  uint8_t kind;  // a step:: kind
  uint8_t op;
  uint8_t nargs;
  Operand arg[4];
};

// An operand of the simple run, decoded when the code is compiled: a number
// slot, or a cell at the offsets (dc, dr) from the origin. The offsets are
// the item's relative column and row read as small signed numbers; where
// the origin plus them lies inside the worksheet, that is the cell the item
// names (relative_col wraps only what would otherwise fall outside).
struct SimpleArg {
  int32_t slot;    // > 0: the slot; 0: a cell
  int32_t dc, dr;  // a cell's offsets
  int32_t delta;   // dr x the form's width + dc: the offset of its index position
  // Where the lean run (which keeps no slots) finds a slot's number: the
  // program's constant `at`, or the result of its operator `at`.
  enum From : int32_t { cell, constant, result };
  From from;
  int32_t at;
};

// An operator of the simple run (+ - * /) with its operands; a division by
// a constant has its divisor made ready.
struct SimpleOp {
  uint8_t op = 0;
  bool by_constant = false;
  SimpleArg a{}, b{};
  Divisor divisor;
};

// The most operators of a program the lean run takes.
constexpr size_t kLeanMostOps = 8;

// What the simple run needs of a program besides its operators: the item
// left when they are done, and the span of the offsets of its cells, so
// that one test tells whether every cell it names lies inside the
// worksheet as the offsets say.
struct SimpleForm {
  SimpleArg last{};
  bool cells = false;
  bool lean = false;  // few enough operators for the lean run
  // The commonest programs have a shape the lean run computes straight,
  // without stepping through the operators: a cell plus or minus a
  // constant, or a sum or difference of two cells (the first operator),
  // perhaps followed by the sum or difference with a constant or a third
  // cell, or by the division by a constant (the second operator).
  enum Shape : uint8_t {
    any,
    cell_constant,
    two_cells,
    two_cells_constant,
    three_cells,
    two_cells_by_constant
  };
  Shape shape = any;
  int32_t dc_lo = 0, dc_hi = 0, dr_lo = 0, dr_hi = 0;
  int32_t width = 0;  // the index width (`index_cols`) the deltas are for
};

// Compiled code as one run sees it: its steps, its constants, the code it
// was made from (relative to the origin) and its operators when it could be
// compiled so.
struct ProgramView {
  const Step* steps = nullptr;
  const Decimal* consts = nullptr;
  const uint8_t* code = nullptr;
  const Op* ops = nullptr;
  uint16_t nsteps = 0, code_len = 0, nops = 0;
  uint8_t nconsts = 0;
  bool direct = false;
  bool simple = false;                   // direct, and only + - * / over cells and slots
  Operand last{};                        // the item left when the operators are done
  const SimpleOp* simple_ops = nullptr;  // for a simple program: its operators, one per Op
  SimpleForm form{};
};

// The column and row bytes of a cell item relative to the origin (ocol,
// orow), and back. Columns 1 to 255 map onto 1 to 255 (offsets modulo 255,
// so a cell stays distinct from a slot, whose column is 0); rows are
// offsets modulo 65536. With the origin (1, 0) both are the identity.
inline uint8_t relative_col(uint8_t col, int ocol) {
  const int d = col - ocol;
  return static_cast<uint8_t>(d < 0 ? d + 256 : d + 1);
}
inline int absolute_col(uint8_t rel, int ocol) {
  const int c = rel + ocol - 1;
  return c > 255 ? c - 255 : c;
}
inline int16_t relative_row(int16_t row, int orow) {
  return static_cast<int16_t>(static_cast<uint16_t>(row - orow));
}
inline int16_t absolute_row(int16_t rel, int orow) {
  return static_cast<int16_t>(static_cast<uint16_t>(rel + orow));
}

// Copies formula code (`header`: with its table of constants) or an
// encoded formula text into `out` with each cell item moved: made relative
// to the origin (ocol, orow) when `to_relative`, made absolute otherwise.
// Both directions find the same items, so the two are exact inverses.
void relocate(const uint8_t* code, size_t size, bool header, int ocol, int orow, bool to_relative,
              std::string& out);

class FormulaMemo : public FormulaCache {
 public:
  // What is kept for one index position. Every field is zero until used (a
  // table of zero bytes knows nothing, so a large index costs memory only
  // where cells are read).
  struct Entry {
    uint32_t change;  // the position's change counter it holds for (0: none)
    uint32_t info;    // the bits below
    int64_t value;    // the record's value, as a Decimal's order key

    int16_t type() const { return static_cast<int16_t>(info & 3); }
    bool value_known() const { return (info & kValueKnown) != 0; }
    bool has_plan() const { return (info & kPlan) != 0; }
    // The entry has a program and holds for the position's counter `now`.
    bool plan_holds(uint32_t now) const { return has_plan() && change == now && now != 0; }
    bool error_is_code() const { return (info & kErrorIsCode) != 0; }
    // The value is known and is a number an operator takes as it stands:
    // not text, not the error marker, 0 for an empty cell.
    bool plain_number() const { return (info & kPlainNumber) != 0; }
    // The entry has a program, and its value is a plain number that
    // rounding to the program's places leaves as it is: a run whose result,
    // unrounded, is that value leaves the record as it is.
    bool rounded() const { return (info & kRounded) != 0; }
    int16_t decimals() const { return static_cast<int16_t>((info >> 5) & 15); }
    uint32_t program() const { return info >> kProgramShift; }
  };
  static constexpr uint32_t kValueKnown = 4, kPlan = 8, kErrorIsCode = 16, kPlainNumber = 512,
                            kRounded = 1024;
  // Bits 5 to 8 hold the decimals; program numbers fit the 21 high bits.
  static constexpr int kProgramShift = 11;
  static constexpr uint32_t kMostPrograms = (uint32_t{1} << 21) - 1;

  static Decimal value_of(const Entry& e) {
    Decimal d;
    std::memcpy(static_cast<void*>(&d), &e.value, sizeof d);
    return d;
  }
  static void set_value(Entry& e, int16_t type, const Decimal& d);

  // Forgets everything kept.
  void forget();
  // Carries what was kept for a record that compaction moved.
  // Drops everything kept when the global decimals or the store's epoch
  // are no longer those it was kept for, sizes the table for the index, and
  // rebuilds the arena when most of it is programs no entry uses. No view
  // of a program may be held across it.
  void check(const State& st);

  // Gives the entry at `pos` the record's counter `change`; what it held for
  // another counter is dropped.
  void renew(Entry& e, uint32_t change);
  // Gives the entry the program of `code` (the code of the formula at
  // (col, row)), its results rounded to `decimals`; false when no program
  // could be kept (the entry then has none).
  bool plan(Entry& e, const uint8_t* code, size_t size, int16_t col, int16_t row, int16_t decimals,
            bool error_is_code);
  // Drops the entry's program.
  void drop_plan(Entry& e);

  // Where a compiled program lies in the arena, and how many entries use it.
  // (A simple program's SimpleOps lie beside its Ops, from ops_at.)
  struct Program {
    uint32_t steps_at, consts_at, code_at, ops_at;
    uint16_t nsteps, code_len, nops;
    uint8_t nconsts;
    bool direct, simple;
    Operand last;
    uint32_t users;
    SimpleForm form;
  };
  // The program numbered `id` (1 up, as an entry holds it); valid until a
  // program is added or check runs.
  const Program& program(uint32_t id) const { return programs_[id - 1]; }
  // The arenas of all programs' simple operators and constants, indexed by
  // a Program's ops_at and consts_at; valid until a program is added or
  // check runs.
  const SimpleOp* simple_ops() const { return simple_ops_.data(); }
  const Decimal* constants() const { return consts_.data(); }

  // The program's view; valid until a program is added or check runs.
  ProgramView view(uint32_t program) const;
  // Compiles `code` for one evaluation with its cells as they are written
  // (origin (1, 0), where relative is absolute); valid until the next call.
  ProgramView scratch(const uint8_t* code, size_t size);
  // The code of a program with its cells made absolute for the origin
  // (col, row), as the record holds it.
  static void absolute_code(const ProgramView& p, int16_t col, int16_t row, std::string& out) {
    relocate(p.code, p.code_len, true, col, row, false, out);
  }

  // A translation by PARSER of an encoded text, kept relative to the cell
  // it was made for: the code, what the translation left in
  // `formula_work`, and `is_constant` after it.
  struct Translation {
    std::string code, work;
    int16_t is_constant;
  };
  // The translations of texts met before, keyed by the relative text with
  // the two inputs besides it (`keep_values`, `is_constant`); bounded, and
  // started again when full.
  std::unordered_map<std::string, Translation> translations;
  static constexpr size_t kMostTranslations = 4096;

  std::vector<Entry, ZeroedAllocator<Entry>> entries;
  // Set by run_program: the error's marker code is the whole code.
  bool marker_is_code = false;
  // A pass that meets an error a cell holds already, showing its own code,
  // leaves that code for `marker_code` to be written when something may
  // read it (write_deferred_marker), not at every such cell: the code of
  // the program `program` made absolute for (col, row).
  void defer_marker(uint32_t program, int16_t col, int16_t row) {
    deferred_ = DeferredMarker{program, col, row};
  }
  void drop_deferred_marker() { deferred_.program = 0; }
  void write_deferred_marker(State& st) {
    if (deferred_.program != 0) write_marker_now(st);
  }
  // A pass over a full pool meets the same stores of an error again and
  // again, each bound to fail as it did: the store of the error at `pos`
  // (its record's counter `counter`, the entry's program `program`) could
  // not complete at the store's `generation`, with `keep_values` as it was
  // then. A store that is told again at the same generation and setting is
  // the same record tried on the same pool.
  void note_failed_store(size_t pos, uint32_t counter, uint32_t program, uint64_t generation,
                         int16_t keep_values);
  bool fails_again(size_t pos, uint32_t counter, uint32_t program, uint64_t generation,
                   int16_t keep_values) const {
    if (generation != failed_generation_ || keep_values != failed_keep_values_) return false;
    const auto it = failed_stores_.find(pos);
    return it != failed_stores_.end() && it->second.counter == counter &&
           it->second.program == program;
  }
  // Working strings of the single-cell recalculation (kept here so that
  // their room is reused and belongs to this worksheet).
  std::string code_scratch, marker_scratch, ran_code;
  // Working room of compile.
  std::vector<uint16_t> step_at;
  std::vector<uint8_t> claim;

 private:
  uint32_t add(const std::string& relative);
  void release(uint32_t program);
  void rebuild();

  void write_marker_now(State& st);
  // Sets the entry's kRounded bit from its value, places and program.
  static void mark_rounded(Entry& e);
  struct DeferredMarker {
    uint32_t program = 0;
    int16_t col = 0, row = 0;
  };
  DeferredMarker deferred_;
  struct FailedStore {
    uint32_t counter, program;
  };
  // The failed stores of one generation, at most kMostFailedStores.
  std::unordered_map<size_t, FailedStore> failed_stores_;
  static constexpr size_t kMostFailedStores = 65536;
  uint64_t failed_generation_ = 0;
  int16_t failed_keep_values_ = -1;
  std::vector<Program> programs_;
  std::vector<uint32_t> free_programs_;
  std::unordered_map<std::string, uint32_t> by_code_;
  std::string relative_;
  uint32_t last_program_ = 0;  // the program found last, tried first
  std::vector<Step> steps_, scratch_steps_;
  std::vector<Op> ops_, scratch_ops_;
  std::vector<SimpleOp> simple_ops_, scratch_simple_ops_;
  std::vector<Decimal> consts_, scratch_consts_;
  std::vector<uint8_t> code_, scratch_code_;
  size_t garbage_ = 0;
  int16_t width_ = 0;  // the index width of the worksheet, as check saw it
  int16_t glob_ = -32768;
  uint32_t epoch_ = 0;
  bool checked_ = false;
};

inline ProgramView FormulaMemo::view(uint32_t program) const {
  ProgramView v;
  if (program == 0 || program > programs_.size()) return v;
  const Program& r = programs_[program - 1];
  v.steps = steps_.data() + r.steps_at;
  v.ops = ops_.data() + r.ops_at;
  v.nops = r.nops;
  v.direct = r.direct;
  v.simple = r.simple;
  v.last = r.last;
  v.simple_ops = simple_ops_.data() + r.ops_at;
  v.form = r.form;
  v.consts = consts_.data() + r.consts_at;
  v.code = code_.data() + r.code_at;
  v.nsteps = r.nsteps;
  v.code_len = r.code_len;
  v.nconsts = r.nconsts;
  return v;
}

// Seeds the random numbers from the clock, the first time a run needs
// them.
void seed_random_now(State& st);
inline void seed_random(State& st) {
  if (!st.random_seeded) seed_random_now(st);
}

// What every run of compiled code begins with: the random numbers seeded,
// both flags cleared, no marker code made yet.
inline void begin_run(State& st, FormulaMemo& memo) {
  seed_random(st);
  st.formula_error = 0;
  st.value_error = 0;
  memo.marker_is_code = false;
}

// The marker code of an error that ends a run: the whole code, made
// absolute for the origin (col, row).
inline void mark_whole_code(State& st, FormulaMemo& memo, const ProgramView& p, int16_t col,
                            int16_t row) {
  FormulaMemo::absolute_code(p, col, row, st.marker_code);
  memo.marker_is_code = true;
}

// How the simple run ended: a value, a value error, the overflow of a sum
// (a formula error), or something the ordinary run must decide.
enum class Simple { value, value_error, overflow, other };

// The simple run of code compiled directly, for cells whose values the memo
// knows: it reads, computes and leaves the number slots and the current
// cell exactly as the run of the operators does, but only while every cell
// it reads is known to the memo and every operator computes. Anything else
// (a cell the memo does not know or outside the worksheet, a division by
// zero, an overflow other than a sum's) ends it with `other` before
// anything but those fields is touched, and the ordinary run then does all
// of it again. A text cell or an error marker read is the value error the
// ordinary run would end with; the overflow of a sum is the formula error
// it would end with.
//
// One SimpleRun serves many runs (a whole pass) while the index, the
// change counters, the memo's table and the worksheet's limits stay as
// they are: anything that may store a cell or add a program (the ordinary
// way) needs a new one afterwards.
class SimpleRun {
 public:
  SimpleRun(State& st, const FormulaMemo& memo)
      : st_(&st),
        cols_(std::min<int>(st.max_cols, st.index_cols)),
        rows_(std::min<int>(st.max_rows, st.index_rows)),
        index_cols_(st.index_cols),
        index_(st.cell_index.data()),
        changes_(st.cell_changes.data()),
        entries_(memo.entries.data()) {
    // A cell inside both limits lies inside the index, its counters and the
    // memo's table (which covers the whole index: check sized it).
    const size_t inside =
        static_cast<size_t>(std::max(index_cols_, 0)) * static_cast<size_t>(std::max(rows_, 0));
    if (inside > st.cell_index.size() || inside > memo.entries.size() ||
        inside > st.cell_changes.size())
      rows_ = 0;
    known_ = std::min(memo.entries.size(), st.cell_changes.size());
  }

  // The positions below known() have an entry in the memo's table and a
  // change counter.
  size_t known() const { return known_; }
  const CellEntry* index() const { return index_; }
  const uint32_t* changes() const { return changes_; }
  const FormulaMemo::Entry* entries() const { return entries_; }

  // The index position of (col, row), as far outside as it may be.
  ptrdiff_t origin_of(int col, int row) const {
    return static_cast<ptrdiff_t>(row - 1) * index_cols_ + static_cast<ptrdiff_t>(col - 1);
  }

  // Runs the simple operators `ops` (with the program's `consts` and
  // `form`) for the origin (ocol, orow), whose index position is `origin`
  // (origin_of); the final value, unrounded, in `result`.
  __attribute__((always_inline)) Simple run(const SimpleOp* ops, size_t nops, const Decimal* consts,
                                            size_t nconsts, const SimpleForm& form, int ocol,
                                            int orow, ptrdiff_t origin, Decimal& result) {
    if (inside(form, ocol, orow))
      return run_ops<true>(ops, nops, consts, nconsts, form, ocol, orow, origin, result);
    return run_ops<false>(ops, nops, consts, nconsts, form, ocol, orow, 0, result);
  }

  // The lean run of the program numbered `id` in `memo` for the origin
  // (ocol, orow) at the index position `origin`: the outcome `run` would
  // give (and for a value, the value), found without touching the State
  // (the slots and the current cell are left as they were). It takes only
  // a simple program whose form is lean, with every cell inside as the
  // offsets say and known to the memo (or an empty position); for anything
  // else, or what `run` would leave to the ordinary run, it gives `other`.
  // A caller that lets the State be seen afterwards does `run` for the cell
  // first, so that the State is what it would have been; for an error,
  // `error_slots` receives how many number slots that run writes. What the run needs
  // of the program is kept from one call to the next while the program
  // stays the same.
  __attribute__((always_inline)) Simple run_lean(const FormulaMemo& memo, uint32_t id, int ocol,
                                                 int orow, ptrdiff_t origin, Decimal& result,
                                                 size_t& error_slots) {
    prepare_lean(memo, id);
    if (!lean_.inside.contain(ocol, orow)) return Simple::other;
    const SimpleForm& form = *lean_.form;
    const SimpleOp* ops = lean_.ops;
    const Decimal* consts = lean_.consts;
    // For an error, the slots `run` writes: the constants, and the result
    // of each operator done. (For a value it writes all of the program's.)
    size_t done = 0;
    const Simple got = form.shape != SimpleForm::any
                           ? lean_shape(form.shape, origin, result, done)
                           : lean_ops(ops, consts, form, origin, result, done);
    if (__builtin_expect(got != Simple::value, 0)) error_slots = lean_.nconsts + done;
    return got;
  }

  // Makes ready what the lean run needs of the program `id`. The last two
  // programs are kept, so that cells of two programs in turn (the first
  // column of a row and the rest) do not take them again each time.
  __attribute__((always_inline)) void prepare_lean(const FormulaMemo& memo, uint32_t id) {
    if (__builtin_expect(id == lean_.id, 1)) return;
    std::swap(lean_, lean_before_);
    if (id != lean_.id) take_lean(memo, id);
  }
  // The shape of the program made ready last (`any` when it has none or
  // cannot take the lean run).
  SimpleForm::Shape lean_shape_taken() const {
    return lean_.form != nullptr ? lean_.form->shape : SimpleForm::any;
  }
  // How many origins from (ocol, orow) on, stepping along its row
  // (`by_rows`) or its column, have every cell of that program inside: 0
  // when (ocol, orow) has not.
  int lean_inside_from(bool by_rows, int ocol, int orow) const {
    if (!lean_.inside.contain(ocol, orow)) return 0;
    return 1 + (by_rows ? lean_.inside.col_hi - ocol : lean_.inside.row_hi - orow);
  }

  // A program of a shape (not `any`) taken apart: the offsets of its cells'
  // index positions, whether each operator subtracts, and its constant or
  // divisor.
  struct ShapeParts {
    ptrdiff_t da = 0, db = 0, dc = 0;  // the first, second and third cell
    bool sub1 = false, sub2 = false;   // the first and second operator subtract
    Decimal constant;
    const Divisor* divisor = nullptr;
  };
  // The parts of the program made ready last.
  const ShapeParts& lean_parts() const { return lean_.parts; }

  // The program of the shape `kShape` with the parts `p` for the origin at
  // the index position `origin` (inside), its cells read by `cell(at, out)`
  // (which gives a Simple): a value (unrounded), a value error, a sum's
  // overflow, or other (a division by zero, or what `cell` leaves to the
  // ordinary run). For an error, `done` receives how many operators gave
  // their result.
  template <SimpleForm::Shape kShape, class Cell>
  __attribute__((always_inline)) static Simple shape_value(const ShapeParts& p, ptrdiff_t origin,
                                                           const Cell& cell, Decimal& result,
                                                           size_t& done) {
    Decimal a, b, r;
    Simple got = cell(origin + p.da, a);
    if (got != Simple::value) return got;
    if constexpr (kShape == SimpleForm::cell_constant) return sum(p.sub1, a, p.constant, result);
    got = cell(origin + p.db, b);
    if (got != Simple::value) return got;
    if constexpr (kShape == SimpleForm::two_cells) return sum(p.sub1, a, b, result);
    got = sum(p.sub1, a, b, r);
    if (got != Simple::value) return got;
    if constexpr (kShape == SimpleForm::two_cells_by_constant) {
      try {
        return p.divisor->divide(r, result) ? Simple::value : Simple::other;
      } catch (const Trap&) {
        return Simple::other;
      }
    } else {
      if constexpr (kShape == SimpleForm::two_cells_constant)
        b = p.constant;
      else
        got = cell(origin + p.dc, b);
      if (got == Simple::value) got = sum(p.sub2, r, b, result);
      if (got != Simple::value) done = 1;
      return got;
    }
  }

 private:
  // The operator `o` (not a division by a constant) on a and b into `r`:
  // value, the overflow of a sum, or other for a division by zero. Any
  // other error is raised.
  __attribute__((always_inline)) static Simple compute(const SimpleOp& o, const Decimal& a,
                                                       const Decimal& b, Decimal& r) {
    switch (o.op) {
      case op::add:
        return try_add(a, b, r) ? Simple::value : Simple::overflow;
      case op::sub:
        return try_sub(a, b, r) ? Simple::value : Simple::overflow;
      case op::mul:
        r = a * b;
        return Simple::value;
      default:
        if (b.is_zero()) return Simple::other;
        r = a / b;
        return Simple::value;
    }
  }

  // a + b, or a - b when `sub`: the value, or the overflow of the sum.
  __attribute__((always_inline)) static Simple sum(bool sub, const Decimal& a, const Decimal& b,
                                                   Decimal& r) {
    const bool ok = sub ? try_sub(a, b, r) : try_add(a, b, r);
    return ok ? Simple::value : Simple::overflow;
  }

  // The operators of a lean program stepped through one by one; for an
  // error, `done` receives how many of them gave their result.
  __attribute__((always_inline)) Simple lean_ops(const SimpleOp* ops, const Decimal* consts,
                                                 const SimpleForm& form, ptrdiff_t origin,
                                                 Decimal& result, size_t& done) const {
    Decimal res[kLeanMostOps];
    try {
      for (size_t i = 0; i < lean_.nops; ++i) {
        const Simple got = lean_op(ops[i], consts, res, origin, res[i]);
        if (got != Simple::value) {
          done = i;
          return got;
        }
      }
    } catch (const Trap&) {
      return Simple::other;
    }
    done = lean_.nops;
    return lean_arg(form.last, consts, res, origin, result);
  }

  // The program made ready last, of the shape `shape` (not `any`); `done`
  // as for lean_ops.
  __attribute__((always_inline)) Simple lean_shape(SimpleForm::Shape shape, ptrdiff_t origin,
                                                   Decimal& result, size_t& done) const {
    const auto cell = [this](ptrdiff_t at, Decimal& out) { return lean_cell(at, out); };
    const ShapeParts& p = lean_.parts;
    switch (shape) {
      case SimpleForm::cell_constant:
        return shape_value<SimpleForm::cell_constant>(p, origin, cell, result, done);
      case SimpleForm::two_cells:
        return shape_value<SimpleForm::two_cells>(p, origin, cell, result, done);
      case SimpleForm::two_cells_constant:
        return shape_value<SimpleForm::two_cells_constant>(p, origin, cell, result, done);
      case SimpleForm::three_cells:
        return shape_value<SimpleForm::three_cells>(p, origin, cell, result, done);
      case SimpleForm::two_cells_by_constant:
        return shape_value<SimpleForm::two_cells_by_constant>(p, origin, cell, result, done);
      case SimpleForm::any:
        break;
    }
    return Simple::other;
  }

  // One operator of the lean run, its result into `r`.
  __attribute__((always_inline)) Simple lean_op(const SimpleOp& o, const Decimal* consts,
                                                const Decimal* res, ptrdiff_t origin,
                                                Decimal& r) const {
    Decimal a, b;
    Simple got = lean_arg(o.a, consts, res, origin, a);
    if (got != Simple::value) return got;
    if (o.by_constant) return o.divisor.divide(a, r) ? Simple::value : Simple::other;
    got = lean_arg(o.b, consts, res, origin, b);
    if (got != Simple::value) return got;
    return compute(o, a, b, r);
  }

  // The origins for which every cell of a program of the form `form` lies
  // inside the worksheet as its offsets say: each is then read at the
  // origin's position plus its delta.
  struct Origins {
    int col_lo = 1, col_hi = 0, row_lo = 1, row_hi = 0;  // none
    bool contain(int ocol, int orow) const {
      return ocol >= col_lo && ocol <= col_hi && orow >= row_lo && orow <= row_hi;
    }
  };
  __attribute__((always_inline)) Origins inside_origins(const SimpleForm& form) const {
    if (!form.cells) return Origins{INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX};
    if (form.width != index_cols_) return Origins{};
    return Origins{1 - form.dc_lo, cols_ - form.dc_hi, 1 - form.dr_lo, rows_ - form.dr_hi};
  }
  __attribute__((always_inline)) bool inside(const SimpleForm& form, int ocol, int orow) const {
    return inside_origins(form).contain(ocol, orow);
  }

  // What the lean run needs of the program `id`: its operators, constants
  // and form, and the origins for which every cell lies inside (none when
  // the program cannot take the lean run).
  struct LeanProgram {
    uint32_t id = 0;
    const SimpleOp* ops = nullptr;
    const Decimal* consts = nullptr;
    const SimpleForm* form = nullptr;
    size_t nops = 0, nconsts = 0;
    Origins inside;
    ShapeParts parts;  // for a program of a shape
  };
  void take_lean(const FormulaMemo& memo, uint32_t id);

  // An operand of the lean run: a constant, an earlier operator's result,
  // or a cell inside.
  __attribute__((always_inline)) Simple lean_arg(const SimpleArg& a, const Decimal* consts,
                                                 const Decimal* res, ptrdiff_t origin,
                                                 Decimal& out) const {
    if (a.from == SimpleArg::constant) {
      out = consts[a.at];
      return Simple::value;
    }
    if (a.from == SimpleArg::result) {
      out = res[a.at];
      return Simple::value;
    }
    return lean_cell(origin + a.delta, out);
  }

  // The cell at the index position `at` (inside) as an operand of the lean
  // run, told as cell_at tells it: a plain number, an empty position, or a
  // text or the error marker, which is the value error.
  __attribute__((always_inline)) Simple lean_cell(ptrdiff_t at, Decimal& out) const {
    const size_t pos = static_cast<size_t>(at);
    const FormulaMemo::Entry& e = entries_[pos];
    if (__builtin_expect(e.change == changes_[pos], 1)) {
      if (__builtin_expect(e.plain_number(), 1)) {
        out = FormulaMemo::value_of(e);
        return Simple::value;
      }
      if (e.value_known() &&
          (e.type() == celltype::text || FormulaMemo::value_of(e).is_error_marker()))
        return Simple::value_error;
      if (e.value_known()) return Simple::other;
    }
    if (index_[pos] != 0) return Simple::other;
    out = Decimal();
    return Simple::value;
  }

  template <bool kInside>
  __attribute__((always_inline)) Simple run_ops(const SimpleOp* ops, size_t nops,
                                                const Decimal* consts, size_t nconsts,
                                                const SimpleForm& form, int ocol, int orow,
                                                ptrdiff_t origin, Decimal& result) {
    for (size_t k = 0; k < nconsts; ++k) st_->num_slots[k + 1] = consts[k];
    size_t next = nconsts + 1u;
    try {
      for (const SimpleOp *o = ops, *end = ops + nops; o != end; ++o) {
        Decimal a, b, r;
        Simple got = arg<kInside>(o->a, ocol, orow, origin, a);
        if (got != Simple::value) return got;
        if (o->by_constant) {
          if (!o->divisor.divide(a, r)) return Simple::other;
        } else {
          got = arg<kInside>(o->b, ocol, orow, origin, b);
          if (got != Simple::value) return got;
          got = compute(*o, a, b, r);
          if (got != Simple::value) return got;
        }
        st_->num_slots[next++] = r;
      }
    } catch (const Trap&) {
      return Simple::other;
    }
    return arg<kInside>(form.last, ocol, orow, origin, result);
  }

  // A slot is read only after it has its number: the direct compilation
  // sees to that.
  template <bool kInside>
  __attribute__((always_inline)) Simple arg(const SimpleArg& a, int ocol, int orow,
                                            ptrdiff_t origin, Decimal& out) {
    if (a.slot != 0) {
      out = st_->num_slots[static_cast<size_t>(a.slot)];
      return Simple::value;
    }
    if (kInside) return cell_at(static_cast<size_t>(origin + a.delta), out);
    int col = ocol + a.dc;
    col += col < 1 ? 255 : col > 255 ? -255 : 0;
    const int row = static_cast<int16_t>(static_cast<uint16_t>(orow + a.dr));
    if (col > cols_ || row < 1 || row > rows_) return Simple::other;
    return cell_at(static_cast<size_t>(row - 1) * static_cast<size_t>(index_cols_) +
                       static_cast<size_t>(col - 1),
                   out);
  }

  // An entry whose value is known holds a counter that is not 0, and a
  // position keeps its counter while its index entry stays, so an entry
  // that holds for the position's counter needs no look at the index; only
  // a cell the memo does not know may be empty.
  __attribute__((always_inline)) Simple cell_at(size_t pos, Decimal& out) {
    const FormulaMemo::Entry& e = entries_[pos];
    if (__builtin_expect(e.change != changes_[pos] || !e.value_known(), 0)) {
      if (index_[pos] != 0) return Simple::other;
      st_->cell_type = celltype::empty;
      st_->cell_value = Decimal();
      out = Decimal();
      return Simple::value;
    }
    const int16_t type = e.type();
    const Decimal v = FormulaMemo::value_of(e);
    st_->cell_type = type;
    st_->cell_value = v;
    if (type == celltype::text || v.is_error_marker()) {
      st_->value_error = 1;
      return Simple::value_error;
    }
    out = type == celltype::empty ? Decimal() : v;
    return Simple::value;
  }

  State* st_;
  int cols_, rows_;  // the cells inside both the worksheet and the index
  // What the run reads for every cell, taken once (a run stores nothing).
  int index_cols_;
  const CellEntry* index_;
  const uint32_t* changes_;
  const FormulaMemo::Entry* entries_;
  size_t known_;
  LeanProgram lean_, lean_before_;
};

inline void SimpleRun::take_lean(const FormulaMemo& memo, uint32_t id) {
  lean_ = LeanProgram{};
  lean_.id = id;
  const FormulaMemo::Program& p = memo.program(id);
  if (!p.simple || !p.form.lean) return;
  lean_.ops = memo.simple_ops() + p.ops_at;
  lean_.consts = memo.constants() + p.consts_at;
  lean_.form = &p.form;
  lean_.nops = p.nops;
  lean_.nconsts = p.nconsts;
  lean_.inside = inside_origins(p.form);
  const SimpleForm::Shape shape = p.form.shape;
  if (shape == SimpleForm::any) return;
  const SimpleOp* ops = lean_.ops;
  ShapeParts& parts = lean_.parts;
  parts.da = ops[0].a.delta;
  parts.sub1 = ops[0].op == op::sub;
  if (shape == SimpleForm::cell_constant) {
    parts.constant = lean_.consts[ops[0].b.at];
    return;
  }
  parts.db = ops[0].b.delta;
  if (shape == SimpleForm::two_cells) return;
  parts.sub2 = ops[1].op == op::sub;
  if (shape == SimpleForm::two_cells_by_constant) parts.divisor = &ops[1].divisor;
  if (shape == SimpleForm::two_cells_constant) parts.constant = lean_.consts[ops[1].b.at];
  if (shape == SimpleForm::three_cells) parts.dc = ops[1].b.delta;
}

// The flags of an error a simple run ended with, besides the `value_error`
// its read of a text or an error marker has set: the overflow of a sum is
// a formula error.
inline void error_flags(State& st, Simple outcome) {
  if (outcome != Simple::overflow) return;
  st.formula_error = 1;
  st.msg_no = formula_msg::syntax;
}

// What a simple run that ended with `outcome` (not `other`) leaves, for the
// formula of (col, row) compiled as `p`: a value is rounded to `decimals`
// places, an error gets the flags and the marker code the operator run
// gives it.
inline void end_simple(State& st, FormulaMemo& memo, const ProgramView& p, int16_t col, int16_t row,
                       int16_t decimals, Simple outcome, Decimal& result) {
  switch (outcome) {
    case Simple::value:
      ROUND(result, decimals < 0 ? 0 : decimals);
      break;
    case Simple::overflow:
    case Simple::value_error:
      error_flags(st, outcome);
      mark_whole_code(st, memo, p, col, row);
      break;
    case Simple::other:
      break;
  }
}

// The simple run of `p` (p.simple) for the formula of (col, row) with
// `fast`, begun as every run is, and ended by end_simple. Simple::other
// decides nothing; the ordinary run then does all of it (run_program).
__attribute__((always_inline)) inline Simple run_simple(State& st, FormulaMemo& memo,
                                                        SimpleRun& fast, const ProgramView& p,
                                                        int16_t col, int16_t row, int16_t decimals,
                                                        Decimal& result) {
  begin_run(st, memo);
  const Simple outcome = fast.run(p.simple_ops, p.nops, p.consts, p.nconsts, p.form, col, row,
                                  fast.origin_of(col, row), result);
  end_simple(st, memo, p, col, row, decimals, outcome, result);
  return outcome;
}

// The State's memo, made on first use.
FormulaMemo& formula_memo(State& st);

// Runs compiled code as EVALUATE runs formula code, its cells relative to
// (col, row), the result rounded to `decimals` places. True for a value,
// false for a formula or value error (the flags, `msg_no` and
// `marker_code` say which).
bool run_program(State& st, FormulaMemo& memo, const ProgramView& p, int16_t col, int16_t row,
                 int16_t decimals, Decimal& result);

}  // namespace mox
