// Random bytes as formulas, on a small worksheet that holds numbers, a
// text, an error value and formulas. Each input is used:
//   1. as typed text: encoded, translated and evaluated (FORMULA); the code
//      of a translation that succeeds is also evaluated by the written
//      reduction, whose outcome the evaluator's must be exactly;
//   2. as raw formula code handed straight to the evaluator, and compared
//      with the reduction the same way when it holds no conditional (code
//      the parser never makes may nest its branch ends in ways the two
//      read differently);
//   3. as the text of a formula cell, recalculated in whole passes.
// Nothing may crash, hang or read out of bounds; every outcome is a value,
// a formula error with a message or a value error, and the code of a
// translation that succeeds never holds a broken conditional.
#include "formula/formula.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "formula/recalc.h"
#include "harness/reduction.h"
#include "platform/virtual.h"
#include "shared/state.h"
#include "store/cellstore.h"
#include "store/encode.h"

namespace {

using namespace mox;

struct World {
  World() {
    platform.terminal = &terminal;
    platform.keys = &keys;
    platform.clock = &clock;
    platform.video.set_mode(80, 25);
    platform.memory_paragraphs = 4000;
    st.pc = &platform;
    st.max_cols = 8;
    st.max_rows = 8;
    st.keep_values = 1;
    st.glob_decimals = 2;
    st.iterations = 2;
    st.calc_by_rows = 1;
    st.screen_width = 80;
    st.status_line = 22;
    st.entry_line = 24;
    pool_bounds(st);
    ZAP(st);
    put(1, 1, 2, "1", Decimal::from_int(1));
    put(1, 2, 2, "4", Decimal::from_int(4));
    put(1, 3, 2, "9", Decimal::from_int(9));
    put(2, 1, 3, "text", Decimal());
    put(2, 2, 1, "1/0", Decimal::error_marker());
    put(2, 3, 2, "-3", Decimal::from_int(-3));
  }

  void put(int16_t col, int16_t row, int16_t type, const std::string& text, Decimal value) {
    st.cell_type = type;
    st.work_text = text;
    ENCODE(st);
    st.cell_text = st.work_text;
    st.cell_value = value;
    st.cell_code.clear();
    st.cell_xref.clear();
    st.cell_fmt_word1 = 0;
    st.cell_fmt_word2 = 0;
    UPDATE(st, col, row);
  }

  pc::VirtualTerminal terminal;
  pc::ScriptedKeys keys;
  pc::FixedClock clock;
  pc::Platform platform;
  State st;
};

void check_flags(const State& st) {
  if (st.formula_error != 0 && st.formula_error != 1) std::abort();
  if (st.value_error != 0 && st.value_error != 1) std::abort();
}

// What an evaluation leaves.
struct Outcome {
  Decimal result;
  int16_t type;
  Decimal value;
  int16_t formula_error, value_error, msg_no;
  std::string marker;
  std::array<Decimal, 101> slots;
  bool operator==(const Outcome&) const = default;
};

// The evaluator's outcome on `code`, or the written reduction's, from the
// same starting fields and the same random generator.
Outcome evaluate_by(State& st, const std::string& code, bool by_reduction) {
  const DecimalRandom random = st.random;
  st.cell_type = 7;
  st.cell_value = Decimal::from_int(12345);
  st.num_slots.fill(Decimal());
  st.msg_no = 0;
  st.marker_code = "unset";
  st.formula_work = code;
  Decimal result;
  if (by_reduction) {
    testing::reduce_code(st, code, result);
  } else {
    EVALUATE(st, result);
  }
  Outcome o{result,         st.cell_type, st.cell_value,  st.formula_error,
            st.value_error, st.msg_no,    st.marker_code, st.num_slots};
  st.random = random;
  return o;
}

// The evaluator gives exactly the written reduction's outcome.
void expect_as_reduction(State& st, const std::string& code) {
  if (!(evaluate_by(st, code, false) == evaluate_by(st, code, true))) std::abort();
}

bool has_conditional_byte(const std::string& code) {
  return code.find(static_cast<char>(op::if_)) != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World w;
  State& st = w.st;
  const std::string input(reinterpret_cast<const char*>(data), size);

  // 1. Typed text, as long as the line editor allows, then encoded.
  st.work_text = input.substr(0, 240);
  ENCODE(st);
  const std::string text = st.work_text;
  std::string code;
  Decimal result;
  st.msg_no = 0;
  st.cell_decimals = -1;
  FORMULA(st, text, code, result);
  check_flags(st);
  if (st.formula_error == 1 && st.msg_no == 0) std::abort();
  if (!code.empty()) {
    if (code.size() > max_code_length) std::abort();
    // The code again, as recalculation hands it over.
    std::string again = code;
    PARSER(st, text, again);
    if (again != code) std::abort();
    st.msg_no = 0;
    EVALUATE(st, result);
    check_flags(st);
    if (st.formula_error == 1 && st.msg_no == formula_msg::broken_conditional) std::abort();
    st.cell_decimals = size > 1 ? static_cast<int16_t>(data[1] % 17) - 1 : -1;
    expect_as_reduction(st, code);
  }

  // 2. Raw code.
  st.formula_work = input;
  st.cell_decimals = 15;
  EVALUATE(st, result);
  check_flags(st);
  if (!has_conditional_byte(input)) expect_as_reduction(st, input);

  // 3. A formula cell of the worksheet, recalculated.
  if (size > 0 && data[0] % 8 == 0) {
    st.cell_type = 1;
    st.cell_text = text;
    st.cell_code.clear();
    st.cell_value = Decimal::error_marker();
    st.cell_xref.clear();
    st.cell_fmt_word1 = 0;
    st.cell_fmt_word2 = 0;
    st.marker_code.clear();
    UPDATE(st, 3, 3);
    RECALC(st);
    check_flags(st);
  }

  return 0;
}
