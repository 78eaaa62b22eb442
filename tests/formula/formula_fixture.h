// A worksheet on the virtual platform for the formula engine's tests (the
// store's fixture: a 64 x 256 sheet in the full form, 2 global decimals, an
// 80-column screen) with helpers that encode, translate and evaluate
// formulas and put cells.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "formula/formula.h"
#include "shared/state.h"
#include "store/cellstore.h"
#include "store/encode.h"
#include "store/store_fixture.h"

namespace mox::testing_formula {

using testing_store::bytes;
using testing_store::ref;

// Pieces of expected formula code.
inline std::string slot(int k) {
  return ref_item(0, static_cast<int16_t>(k));
}
inline std::string opc(int code) {
  return std::string(1, static_cast<char>(code));
}
inline std::string img(const char* number) {
  return Decimal::parse(number).image_string();
}
inline std::string consts(std::initializer_list<const char*> numbers) {
  std::string s(1, static_cast<char>(numbers.size()));
  for (const char* n : numbers) s += img(n);
  return s;
}
inline Decimal num(const char* text) {
  return Decimal::parse(text);
}

class FormulaTest : public testing_store::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    st.marker_code.clear();
    st.iterations = 1;
    st.calc_by_rows = 1;
    st.type_formula = 1;
    st.type_number = 2;
    st.type_text = 3;
  }

  // The encoded form of an entry as typed.
  std::string enc(const std::string& text) {
    st.work_text = text;
    ENCODE(st);
    return st.work_text;
  }

  // Translates a typed formula; the code, or "" after an error.
  std::string code_of(const std::string& text) {
    std::string code;
    st.msg_no = 0;
    const std::string e = enc(text);
    st.is_constant = 0;
    PARSER(st, e, code);
    if (st.formula_error || st.value_error) return "";
    return code;
  }

  // Translates and evaluates a typed formula in the current cell's
  // decimals (the global ones unless set).
  Decimal eval(const std::string& text) {
    std::string code;
    Decimal result;
    st.msg_no = 0;
    const std::string e = enc(text);
    st.cell_decimals = decimals;
    FORMULA(st, e, code, result);
    return result;
  }
  bool failed() const { return st.formula_error != 0 || st.value_error != 0; }

  void put_number(int16_t col, int16_t row, const char* text) {
    put(col, row, 2, text, num(text), "");
  }
  void put_text(int16_t col, int16_t row, const std::string& text) {
    put(col, row, 3, text, Decimal(), "");
  }
  // A formula cell with its code and value as entry would leave them.
  void put_formula(int16_t col, int16_t row, const std::string& text) {
    const std::string e = enc(text);
    std::string code;
    Decimal value;
    st.cell_decimals = -1;
    FORMULA(st, e, code, value);
    if (failed()) value = Decimal::error_marker();
    put(col, row, 1, e, value, code);
  }
  Decimal value_at(int16_t col, int16_t row) {
    RETRIEVE(st, col, row);
    return st.cell_value;
  }

  int16_t decimals = -1;
};

}  // namespace mox::testing_formula
