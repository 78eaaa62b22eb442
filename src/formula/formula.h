// The formula engine: translation of formulas into code, and evaluation.
//
// `PARSER` translates an encoded formula (cell names and print directives
// already 4-byte items, everything else plain text) into formula code: an
// optional table of up to 25 numeric constants (a count byte, then 8-byte
// number images) followed by a postfix string of 4-byte operand items and
// one-byte operator codes. `EVALUATE` reduces that code to one value,
// reading cells through `fetch_value`, and `FORMULA` is the entry point that
// does both. Neither ever fails on any input: a malformed formula is a
// formula error (`formula_error` = 1 with a message number in `msg_no`), a
// value that cannot be computed is a value error (`value_error` = 1); the
// caller then stores the error marker. Limits (25 constants, 40 groups, 100
// number slots, a bounded code length) are checked, never overrun.
// EVALUATE compiles the code into steps and runs them (program.h);
// recalculation keeps the compiled code of each formula cell in the
// State's memo and runs it again from there.
#pragma once

#include <cstdint>
#include <string>

#include "shared/decimal.h"

namespace mox {

struct State;

// Operator codes of the postfix string. Codes below 25 take one operand,
// 25 to 135 two, 136 and above three (LOOKUP four).
namespace op {
inline constexpr uint8_t abs_ = 1, atn = 2, cos_ = 3, exp_ = 4, fix = 5, int_ = 6, log_ = 7,
                         sgn = 8, sin_ = 9, sqr = 10, tan_ = 11, random = 12;
inline constexpr uint8_t if_ = 20, then_end = 21, else_end = 22;
inline constexpr uint8_t ne = 29, ge = 30, le = 31;
inline constexpr uint8_t and_ = 38, mul = 42, add = 43, sub = 45, div = 47;
inline constexpr uint8_t lt = 60, eq = 61, gt = 62;
inline constexpr uint8_t mod = 92, pow = 94, or_ = 124, not_ = 126;
inline constexpr uint8_t round = 129;
inline constexpr uint8_t min = 130, max = 131, sum = 132, count = 133, average = 134, stdev = 135;
inline constexpr uint8_t npv = 140, lookup = 145;
inline constexpr uint8_t rate = 150, principal = 151, term = 152, payment = 153;
}  // namespace op

// The byte that starts a 4-byte operand item (the mark, the column, the
// row's low and high byte).
inline constexpr uint8_t item_mark = 255;

// The row of the operand item at `item`.
inline int16_t item_row(const uint8_t* item) {
  return static_cast<int16_t>(item[2] | (item[3] << 8));
}

// The number of operand items each operator code takes (0 for a byte that
// is no operator), as a table so that a run looks it up without branching.
struct OperandCounts {
  uint8_t n[256];
  constexpr OperandCounts() : n() {
    for (int c = op::abs_; c <= op::random; ++c) n[c] = 1;
    n[op::if_] = 1;
    for (uint8_t c :
         {op::ne,  op::ge,  op::le,  op::and_,  op::mul,     op::add,  op::sub,  op::div,
          op::lt,  op::eq,  op::gt,  op::mod,   op::pow,     op::or_,  op::not_, op::round,
          op::min, op::max, op::sum, op::count, op::average, op::stdev})
      n[c] = 2;
    for (uint8_t c : {op::npv, op::rate, op::principal, op::term, op::payment}) n[c] = 3;
    n[op::lookup] = 4;
  }
};
inline constexpr OperandCounts operand_counts;

// The position of the code `target` (then_end or else_end) that belongs to
// the conditional whose code lies before `from` in code[0..size): a nested
// conditional deepens the level, a `target` at a deeper level closes it.
// std::string::npos when it is missing.
size_t find_branch_end(const uint8_t* code, size_t size, size_t from, uint8_t target);

// Limits of one formula.
inline constexpr int max_constants = 25;
inline constexpr int max_groups = 40;
inline constexpr int max_slots = 100;
// The longest formula code the parser produces; longer code is a formula
// error (message 4). Far above anything an entry of the line editor needs.
inline constexpr size_t max_code_length = 4096;

// Messages of the parser and evaluator.
namespace formula_msg {
inline constexpr int16_t syntax = 4;
inline constexpr int16_t range_form = 25;
inline constexpr int16_t range_reversed = 26;
inline constexpr int16_t argument_shape = 27;
inline constexpr int16_t parentheses = 28;
inline constexpr int16_t broken_conditional = 100;
}  // namespace formula_msg

// Translates `text` (an encoded formula) into `code` unless `code` already
// holds code, which is then used unchanged. `formula_work` receives the
// text, or the code when there is one. Clears `formula_error` and
// `value_error` first. A syntax error sets `formula_error` = 1 and `msg_no`
// (4, 25, 26, 27 or 28) and leaves `code` unchanged; a numeric literal that
// overflows sets `value_error` = 1 and produces no code. `is_constant` is
// cleared when the text shows an operator or a parenthesis, and, when
// `keep_values` = 0, when the text read as a number differs from its
// constant.
void PARSER(State& st, const std::string& text, std::string& code);

// PARSER for the formula of cell (col, row), with the same outcome: a text
// that reads as one translated before for a cell in the same place relative
// to it (a replicated formula) takes that translation, moved to this cell,
// from the State's memo instead of being translated again.
void translate_at(State& st, int16_t col, int16_t row, const std::string& text, std::string& code);

// Evaluates the code in `formula_work` into `result`, rounded to the
// current cell's decimals (`cell_decimals`, or `glob_decimals` when -1).
// Clears both flags first; on an error `result` is not rounded and
// `marker_code` receives the code the display shows for the cell.
void EVALUATE(State& st, Decimal& result);

// Translates (unless `code` holds code) and evaluates. On a parser error
// `result` is left unchanged and `marker_code` is emptied. `text` and
// `code` may be fields of the state (`cell_text`, `cell_code`).
void FORMULA(State& st, const std::string& text, std::string& code, Decimal& result);

// Keeps `code`, the translation of the formula cell (col, row) that has
// just been stored from the current-cell fields, compiled in the State's
// memo, so that the next recalculation runs it without reading the cell's
// record or translating its text. A cell holding the error marker is kept
// only when its record shows its own code for the error, as a run of the
// code would show it.
void keep_compiled(State& st, int16_t col, int16_t row, const std::string& code);

}  // namespace mox
