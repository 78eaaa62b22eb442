// Prints the cost of the cell store's main paths on a 64 x 256 worksheet:
// storing all 16384 cells (formulas with their code, as recalculation
// leaves them, and numbers), reading every value with fetch_value, and
// rewriting every value with the value-only store, changed and unchanged.
// A formula of two references needs two blocks in either form, so a whole
// sheet of them (32768 blocks) is more than the largest pool holds: the
// formula fill ends compacted and with memory full, and says how many cells
// it holds.
#include <chrono>
#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "shared/state.h"
#include "store/cellstore.h"
#include "store/encode.h"

using namespace mox;

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

template <class F>
double best_of(int runs, F&& f) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    auto t0 = Clock::now();
    f();
    best = std::min(best, ms_since(t0));
  }
  return best;
}

}  // namespace

int main() {
  pc::Platform platform;
  State st;
  st.pc = &platform;
  st.max_cols = 64;
  st.max_rows = 256;
  st.keep_values = 1;
  st.glob_decimals = 2;
  st.screen_width = 80;
  pool_bounds(st);
  const int cells = 64 * 256;

  // Fills the sheet; `formula` chooses formula cells with their code (two
  // blocks each in the full form, so a whole sheet of them does not fit the
  // pool and the store compacts) or number cells (one block each).
  std::string text = ref_item(1, 1) + "+" + ref_item(2, 1);
  std::string code = text + "+";
  auto fill = [&](bool formula) {
    ZAP(st);
    st.keep_values = 1;
    for (int16_t row = 1; row <= 256; ++row) {
      for (int16_t col = 1; col <= 64; ++col) {
        st.cell_type = formula ? 1 : 2;
        st.cell_text = formula ? text : "12.5";
        st.cell_code = formula ? code : "";
        st.cell_xref.clear();
        st.cell_fmt_word1 = st.cell_fmt_word2 = 0;
        st.cell_value = Decimal::from_int(row * 100 + col);
        UPDATE(st, col, row);
      }
    }
  };
  double store_formula_ms = best_of(5, [&] { fill(true); });
  bool compacted = st.keep_values == 0;
  bool full = st.memory_full == 1;
  int stored = 0;
  for (const CellEntry e : st.cell_index) stored += e != 0;
  double store_number_ms = best_of(5, [&] { fill(false); });

  Decimal sum;
  double fetch_ms = best_of(50, [&] {
    Decimal s;
    for (int16_t row = 1; row <= 256; ++row)
      for (int16_t col = 1; col <= 64; ++col) {
        fetch_value(st, col, row);
        s = st.cell_value;
      }
    sum = s;
  });

  int round = 0;
  auto rewrite = [&] {
    for (int16_t row = 1; row <= 256; ++row)
      for (int16_t col = 1; col <= 64; ++col) {
        st.cell_value = Decimal::from_int(round * 7 + col);
        st.value_only = 1;
        UPDATE(st, col, row);
      }
  };
  double changed_ms = best_of(20, [&] {
    ++round;
    rewrite();
  });
  double unchanged_ms = best_of(20, rewrite);

  std::printf("cells: %d (64 x 256)\n", cells);
  std::printf("store all formula cells:  %8.3f ms  (%6.1f ns per cell)%s%s, %d cells held\n",
              store_formula_ms, store_formula_ms * 1e6 / cells, compacted ? ", compacted" : "",
              full ? ", memory full" : "", stored);
  std::printf("store all number cells:   %8.3f ms  (%6.1f ns per cell)\n", store_number_ms,
              store_number_ms * 1e6 / cells);
  std::printf("fetch_value every cell:   %8.3f ms  (%6.1f ns per cell)\n", fetch_ms,
              fetch_ms * 1e6 / cells);
  std::printf("value-only store, new:    %8.3f ms  (%6.1f ns per cell)\n", changed_ms,
              changed_ms * 1e6 / cells);
  std::printf("value-only store, same:   %8.3f ms  (%6.1f ns per cell)\n", unchanged_ms,
              unchanged_ms * 1e6 / cells);
  std::printf("(last value read: %s)\n", sum.to_text().c_str());
  return 0;
}
