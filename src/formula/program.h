// Formula code made ready to run, and what the engine keeps per worksheet.
//
// FormulaMemo::add (into the memo's arena) and FormulaMemo::scratch (for one
// evaluation) compile formula code once into a list of steps: items to
// push, operators, and for each conditional the steps where its branches
// end, found as the reduction finds them; code without conditionals also
// into operators with their operands (Op). run_program runs such a list on
// a stack whose entries stay items until an operator takes them, so cells
// are read when and in the order the reduction reads them; every outcome
// (the value, the flags, `msg_no`, `marker_code`, the number slots, the
// current cell's type and value left by the last read) is the reduction's.
//
// FormulaMemo is the State's FormulaCache: per position of the cell index,
// the value of the cell's record as last decoded and, for a formula cell,
// its compiled code and what a pass last found. Each entry holds the change
// counter of the record's first block and is used only while the record
// there has that counter. Counters are never handed out twice, so a match
// also means the position still holds the same record: a record moved to
// another position (Arrange, Insert, Delete) is simply read afresh there.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "shared/decimal.h"
#include "shared/state.h"

namespace mox {

// One step of compiled code.
struct Step {
  uint8_t kind;
  uint8_t op;                 // operator code, or the column of a pushed item
  int16_t row;                // the row (or slot, or directive code) of a pushed item
  uint16_t at;                // where the step lies in the code
  uint16_t to;                // a conditional's ELSE branch, or where a THEN end goes on
  uint16_t then_at, else_at;  // a conditional's branch ends in the code
};

namespace step {
inline constexpr uint8_t item = 0, unary = 1, binary = 2, range = 3, npv = 4, lookup = 5,
                         financial = 6, conditional = 7, then_end = 8, else_end = 9, fault = 10,
                         broken_conditional = 11;
}

// An operand item: a cell (col > 0), a number slot (col 0, row > 0) or a
// print directive (col 0, row < 0).
struct Operand {
  uint8_t col;
  int16_t row;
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

// Compiled code: its steps, its constants and the code it was made from
// (the marker code of a failed evaluation is cut from it), and its
// operators when it could be compiled so.
struct ProgramView {
  const Step* steps = nullptr;
  const Decimal* consts = nullptr;
  const uint8_t* code = nullptr;
  const Op* ops = nullptr;
  uint16_t nsteps = 0, code_len = 0, nops = 0;
  uint8_t nconsts = 0;
  bool direct = false;
  Operand last{};  // the item left when the operators are done
};

// Where a compiled code lies in the memo's arena.
struct ProgramRef {
  uint32_t steps_at, consts_at, code_at, ops_at;
  uint16_t nsteps, code_len, nops;
  uint8_t nconsts;
  bool direct;
  Operand last;
};

class FormulaMemo : public FormulaCache {
 public:
  // The type and value of the cell's record, as last read.
  //
  // Both tables have an entry for every position of the index and are made of
  // zero bytes that are not touched until used (an entry of zeros knows
  // nothing), so a large pool costs memory here only for what is used.
  struct Value {
    uint32_t change;  // the first block's change counter they hold for (0: none)
    int16_t type;
    bool known;
    unsigned char image[sizeof(Decimal)];  // the value, as the bytes of a Decimal
    Decimal value() const {
      Decimal d;
      std::memcpy(static_cast<void*>(&d), image, sizeof d);
      return d;
    }
    void set_value(const Decimal& d) { std::memcpy(image, static_cast<const void*>(&d), sizeof d); }
  };
  // What a pass keeps of the formula cell whose record starts at a block.
  struct Slot {
    uint32_t change;     // the block's change counter these fields hold for
    bool has_plan;       // program, decimals and error_is_code are set
    bool error_is_code;  // the record holds the error marker with its own code
    int8_t decimals;     // the places results are rounded to
    ProgramRef program;
  };

  // Forgets everything kept.
  void forget();
  // Carries what was kept for a record that compaction moved.
  void record_moved(const State& st, size_t pos, uint32_t from_change, int32_t to) override;
  // Drops everything kept when the global decimals or the store's epoch
  // are no longer those it was kept for, and sizes the table for the pool.
  void check(const State& st);

  // Compiles `code` into the arena.
  ProgramRef add(const uint8_t* code, size_t size);
  ProgramView view(const ProgramRef& r) const;
  // Compiles `code` for one evaluation (valid until the next call).
  ProgramView scratch(const uint8_t* code, size_t size);
  // Notes that a program is no longer used, and rebuilds the arena when
  // most of it is such.
  void release(const ProgramRef& r);

  std::vector<Value, ZeroedAllocator<Value>> values;
  std::vector<Slot, ZeroedAllocator<Slot>> slots;
  // Working strings of the single-cell recalculation (kept here so that
  // their room is reused and belongs to this worksheet).
  std::string code_scratch, marker_scratch, ran_code;
  // Working room of compile.
  std::vector<uint16_t> step_at;
  std::vector<uint8_t> claim;

 private:
  std::vector<Step> steps_, scratch_steps_;
  std::vector<Op> ops_, scratch_ops_;
  std::vector<Decimal> consts_, scratch_consts_;
  std::vector<uint8_t> code_, scratch_code_;
  size_t garbage_ = 0;
  int16_t glob_ = -32768;
  uint32_t epoch_ = 0;
  bool checked_ = false;
};

// The State's memo, made on first use.
FormulaMemo& formula_memo(State& st);

// Runs compiled code as EVALUATE runs formula code, the result rounded to
// `decimals` places. True for a value, false for a formula or value error
// (the flags, `msg_no` and `marker_code` say which).
bool run_program(State& st, FormulaMemo& memo, const ProgramView& p, int16_t decimals,
                 Decimal& result);

}  // namespace mox
