// Cells stored the way a test describes them, as one short text each.
#pragma once

#include <cstdint>
#include <string>

#include "formula/recalc.h"
#include "shared/decimal.h"
#include "shared/state.h"
#include "store/cellstore.h"
#include "store/encode.h"

namespace mox::test {

// Sets the current-cell fields for an entry: "=..." a formula (encoded, its
// value 0 until evaluated), a text after a leading quotation mark, anything
// else a number. No code, no external reference, no format.
inline void set_entry(State& st, const std::string& entry) {
  st.cell_code.clear();
  st.cell_xref.clear();
  st.cell_value = Decimal();
  st.cell_fmt_word1 = 0;
  st.cell_fmt_word2 = 0;
  if (!entry.empty() && entry[0] == '"') {
    st.cell_type = celltype::text;
    st.cell_text = entry.substr(1);
  } else {
    const bool formula = !entry.empty() && entry[0] == '=';
    st.cell_type = formula ? celltype::formula : celltype::number;
    st.work_text = formula ? entry.substr(1) : entry;
    ENCODE(st);
    st.cell_text = st.work_text;
    if (!formula) st.cell_value = Decimal::parse(entry);
  }
}

// Stores the current cell at (col, row); a formula is evaluated at once.
inline void store_evaluated(State& st, int16_t col, int16_t row) {
  UPDATE(st, col, row);
  if (st.cell_type == celltype::formula) {
    RETRIEVE(st, col, row);
    RECALC(st, col, row);
  }
}

}  // namespace mox::test
