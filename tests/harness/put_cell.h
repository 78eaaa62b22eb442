// One cell stored as a test gives it, for the fixtures of every layer from
// the cell store up (it needs only the store).
//
// `put_cell` sets the current-cell fields to `type` (a `celltype`), the
// stored `text` (encoded already, for a formula or number that needs it),
// `value` and formula `code`, with no external reference and the format
// words given (0: no format), and stores them at (col, row) with a full
// store. `marker_code`, which the store keeps with a formula holding the
// error value, stays as the caller left it.
#pragma once

#include <cstdint>
#include <string_view>

#include "shared/decimal.h"
#include "shared/state.h"
#include "store/cellstore.h"

namespace mox::test {

inline void put_cell(State& st, int16_t col, int16_t row, int16_t type, std::string_view text,
                     Decimal value = Decimal(), std::string_view code = {}, int16_t fmt_word1 = 0,
                     int16_t fmt_word2 = 0) {
  st.cell_type = type;
  st.cell_text = std::string(text);
  st.cell_value = value;
  st.cell_code = std::string(code);
  st.cell_xref.clear();
  st.cell_fmt_word1 = fmt_word1;
  st.cell_fmt_word2 = fmt_word2;
  st.value_only = 0;
  UPDATE(st, col, row);
}

}  // namespace mox::test
