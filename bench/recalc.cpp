// Recalculation speed: prints, for two 64 x 256 worksheets, the time to
// enter and to store every cell and the time of one whole recalculation
// pass over the unchanged sheet.
//
//   neighbours: 16384 formula cells, each from its left and upper
//               neighbours ((left + up) / 2; the first row and column
//               count on from 1)
//   row sums:   256 rows of 63 numbers, each row ending in SUM over them
//
// A full 64 x 256 sheet does not fit the pool in the full form (two blocks
// a cell at least), so the store switches itself to the compact form, which
// keeps no formula code; the half sheet shows the full form, where every
// formula's code is stored with it.
//
//   plus:       16384 formula cells, each left + up + 1 (the values pass the
//               largest number towards the far corner: those cells hold
//               the error marker)
//   large, largeplus: the two neighbour sheets at 64 x 16384 = 1,048,576
//               formula cells, with 128 MB of cell memory (a twentieth of
//               the passes)
//   scaling:    both neighbour sheets at both sizes, passes of the two
//               sizes timed in turn (a fifth of the passes, as rounds):
//               how the time per formula cell at 1,048,576 cells compares
//               with the time at 16,384, unmoved by the machine's speed
//               changing between the two; and left + up + 1 once more
//               with the larger sheet made of 64 copies of the smaller,
//               so that both hold the same mix of numbers and errors
//
// sc, when installed, recalculates the same sheets in the same run, in
// rounds that each follow passes of this program's; its time per formula
// cell and the median of the rounds' ratios are shown.
//
// Usage: bench_recalc [passes] [sheet]   (passes default 200; the best and
// the median pass are shown; sheet is "neighbours", "half", "plus",
// "large", "largeplus", "scaling" or "sums" to run only that one, for profiling; "nosc" as the
// third argument leaves sc out)

#include "formula/recalc.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "formula/formula.h"
#include "platform/virtual.h"
#include "sc_peer.h"
#include "shared/state.h"
#include "store/celcoord.h"
#include "store/cellstore.h"
#include "store/encode.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

struct Sheet {
  mox::pc::Platform platform;
  mox::pc::VirtualTerminal terminal;
  mox::pc::ScriptedKeys keys;
  mox::pc::FixedClock clock;
  mox::State st;

  // A worksheet of 64 x `rows` cells; `memory_kb` as the MEMORY statement
  // sets it (0: the written pool).
  explicit Sheet(int16_t rows = 256, int64_t memory_kb = 0) {
    platform.terminal = &terminal;
    platform.keys = &keys;
    platform.clock = &clock;
    platform.video.set_mode(80, 25);
    st.pc = &platform;
    mox::set_constants(st);
    mox::set_defaults(st);
    st.max_cols = 64;
    st.max_rows = rows;
    st.memory_kb = memory_kb;
    st.keep_values = 1;
    st.iterations = 1;
    st.calc_by_rows = 1;
    st.status_line = 22;
    st.entry_line = 24;
    mox::pool_bounds(st);
    mox::ZAP(st);
  }

  // One prepared cell: encoded text, code and value as entry makes them.
  struct Cell {
    int16_t col, row, type;
    std::string text, code;
    mox::Decimal value;
  };

  // Encodes, translates, evaluates and stores one typed entry.
  Cell enter(int16_t col, int16_t row, const std::string& typed) {
    st.work_text = typed;
    mox::ENCODE(st);
    Cell c{col, row, 0, st.work_text, "", {}};
    st.cell_decimals = -1;
    mox::FORMULA(st, c.text, c.code, c.value);
    const bool number = st.is_constant == 1;
    if (st.formula_error || st.value_error) c.value = mox::Decimal::error_marker();
    c.type = number ? 2 : 1;
    store(c);
    return c;
  }

  void store(const Cell& c) {
    st.cell_type = c.type;
    st.cell_text = c.text;
    st.cell_code = c.code;
    st.cell_value = c.value;
    st.cell_xref.clear();
    st.cell_fmt_word1 = 0;
    st.cell_fmt_word2 = 0;
    mox::UPDATE(st, c.col, c.row);
  }
};

std::string name(int col, int row) {
  return mox::col_letters(col) + std::to_string(row);
}

struct Figures {
  double enter_ms, store_ms, first_ms, best_ms, median_ms, changed_ms;
  int formulas, writes;
};

// Typed entries and the cell each goes to.
using Cells = std::vector<std::pair<std::pair<int, int>, std::string>>;

// The neighbour sheet of 64 x `rows` (neighbour_formula). With `block`
// rows, the sheet is that many rows over again, each block begun as the
// first.
Cells neighbour_cells(int rows, bool plus, int block = 0) {
  Cells cells;
  for (int r = 1; r <= rows; ++r) {
    const bool first_row = r == 1 || (block > 0 && (r - 1) % block == 0);
    for (int c = 1; c <= 64; ++c)
      cells.push_back({{c, r}, mox::bench::neighbour_formula(plus, c, r, first_row)});
  }
  return cells;
}

// Enters every cell, stores the prepared cells afresh in a cleared sheet
// and makes the first pass, timing each into `f`; the prepared cells.
std::vector<Sheet::Cell> load(Sheet& s, const Cells& cells, Figures& f) {
  std::vector<Sheet::Cell> prepared;
  prepared.reserve(cells.size());
  auto t0 = Clock::now();
  for (const auto& [pos, typed] : cells)
    prepared.push_back(
        s.enter(static_cast<int16_t>(pos.first), static_cast<int16_t>(pos.second), typed));
  f.enter_ms = ms_since(t0);
  for (const auto& c : prepared) f.formulas += c.type == 1;

  mox::ZAP(s.st);
  t0 = Clock::now();
  for (const auto& c : prepared) s.store(c);
  f.store_ms = ms_since(t0);

  t0 = Clock::now();
  mox::RECALC(s.st);  // settles values computed in entry order
  f.first_ms = ms_since(t0);
  return prepared;
}

Figures measure(Sheet& s, const Cells& cells, int passes) {
  Figures f{};
  const std::vector<Sheet::Cell> prepared = load(s, cells, f);
  std::vector<double> times;
  const int changed_before = s.st.sheet_changed;
  s.st.sheet_changed = 0;
  for (int i = 0; i < passes; ++i) {
    const auto t0 = Clock::now();
    mox::RECALC(s.st);
    times.push_back(ms_since(t0));
  }
  f.writes = s.st.sheet_changed;
  s.st.sheet_changed = changed_before;
  std::sort(times.begin(), times.end());
  f.best_ms = times.front();
  f.median_ms = times[times.size() / 2];

  // Passes after a change of the first cell, which every other value of
  // the neighbour sheet depends on: each pass rewrites the values.
  std::vector<double> changed;
  const Sheet::Cell first = prepared.front();
  for (int i = 0; i < std::max(1, passes / 10); ++i) {
    Sheet::Cell c = first;
    s.st.work_text = i % 2 == 0 ? "2+0" : "1+0";
    mox::ENCODE(s.st);
    c.text = s.st.work_text;
    c.code.clear();
    s.store(c);
    const auto t0 = Clock::now();
    mox::RECALC(s.st);
    changed.push_back(ms_since(t0));
  }
  std::sort(changed.begin(), changed.end());
  f.changed_ms = changed[changed.size() / 2];
  return f;
}

// This process's processor time, in milliseconds.
double cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// sc's time per formula cell on the same cells, and the ratio to it. Both
// are processor time, taken in rounds so that both meet the machine as it
// is at that moment (its speed moves by half between runs): each round
// times passes of the sheet `s` for 20 ms or more, and then sc's runs; the
// ratio shown is the median of the rounds' own, with their range.
void print_peer(Sheet& s, const Cells& cells, const Figures& f, bool with_sc) {
  if (!with_sc) return;
  std::string lets;
  for (const auto& [pos, typed] : cells)
    lets += "let " + mox::bench::sc_formula(name(pos.first, pos.second)) + " = " +
            mox::bench::sc_formula(typed) + "\n";
  constexpr int kRounds = 5;
  std::vector<double> sc_ns, ratios;
  for (int round = 0; round < kRounds; ++round) {
    int passes = 0;
    const double from = cpu_ms();
    double spent = 0;
    while (spent < 20) {
      mox::RECALC(s.st);
      ++passes;
      spent = cpu_ms() - from;
    }
    // sc's 100 recalculations of a small sheet take some 50 ms, not much
    // more than its runs' own time varies by: three pairs, their median.
    const double seconds = mox::bench::sc_recalc_seconds(lets, f.formulas > 100000 ? 1 : 3);
    if (seconds < 0) {
      std::printf("  sc: not installed\n");
      return;
    }
    sc_ns.push_back(seconds * 1e9 / f.formulas);
    ratios.push_back(spent * 1e6 / passes / f.formulas / sc_ns.back());
  }
  const auto [least, most] = std::minmax_element(ratios.begin(), ratios.end());
  std::printf(
      "  sc, one recalculation: %7.1f ns per formula cell; ratio (a pass / sc, processor time, "
      "the median of %d rounds) %.2f, from %.2f to %.2f\n",
      mox::bench::median(sc_ns), kRounds, mox::bench::median(ratios), *least, *most);
}

// 1,048,576 cells: 64 x 16384 with 128 MB of cell memory.
constexpr int64_t kLargeMemory = 128 * 1024;

// The per-cell time of a pass at both sizes of one neighbour sheet, taken
// in turn so that both meet the machine as it is at that moment (its speed
// moves by half between runs): each round times 64 passes over the 16,384
// cells and one over the 1,048,576, as many cells passed, the two in turn
// first, and gives the ratio of the larger sheet's time to the smaller's.
// With `blocks`, the larger sheet is the smaller one 64 times over, so
// that both hold the same cells (the left + up + 1 sheet of 1,048,576
// cells is mostly error cells, where the smaller one is mostly numbers).
void print_scaling(const char* title, bool plus, bool blocks, int rounds) {
  Sheet small(256, 0);
  Sheet large(16384, kLargeMemory);
  Figures unused{};
  load(small, neighbour_cells(256, plus), unused);
  load(large, neighbour_cells(16384, plus, blocks ? 256 : 0), unused);
  constexpr int kSmallPasses = 64;
  const auto time = [](Sheet& s, int passes) {
    const auto t0 = Clock::now();
    for (int i = 0; i < passes; ++i) mox::RECALC(s.st);
    return ms_since(t0);
  };
  time(small, 1);
  time(large, 1);
  std::vector<double> ratios;
  for (int i = 0; i < std::max(1, rounds); ++i) {
    double small_ms = 0, large_ms = 0;
    if (i % 2 == 0) {
      small_ms = time(small, kSmallPasses);
      large_ms = time(large, 1);
    } else {
      large_ms = time(large, 1);
      small_ms = time(small, kSmallPasses);
    }
    ratios.push_back(large_ms / small_ms);
  }
  std::sort(ratios.begin(), ratios.end());
  std::printf(
      "%s, one pass per formula cell at 1,048,576 cells over 16,384, taken in turn: median %.2f "
      "(middle half %.2f to %.2f, %zu rounds)\n",
      title, ratios[ratios.size() / 2], ratios[ratios.size() / 4], ratios[ratios.size() * 3 / 4],
      ratios.size());
}

void print(const char* title, const Figures& f) {
  std::printf("%s\n", title);
  std::printf("  enter all cells (encode, translate, evaluate, store): %8.3f ms\n", f.enter_ms);
  std::printf("  store all cells (UPDATE of prepared cells):          %8.3f ms\n", f.store_ms);
  std::printf("  first pass after storing (nothing kept from a pass before): %8.3f ms\n",
              f.first_ms);
  std::printf("  one whole pass, best:   %8.3f ms  %7.1f ns per formula cell\n", f.best_ms,
              f.best_ms * 1e6 / f.formulas);
  std::printf("  one whole pass, median: %8.3f ms  %7.1f ns per formula cell\n", f.median_ms,
              f.median_ms * 1e6 / f.formulas);
  std::printf("  formula cells: %d; stores during the timed passes: %s\n", f.formulas,
              f.writes ? "some" : "none");
  std::printf("  one pass after the first cell changed, median: %8.3f ms\n", f.changed_ms);
}

}  // namespace

int main(int argc, char** argv) {
  const int passes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  const std::string only = argc > 2 ? argv[2] : "";
  const bool with_sc = !(argc > 3 && std::string(argv[3]) == "nosc");
  const auto wanted = [&](const char* sheet) { return only.empty() || only == sheet; };

  // The neighbour sheets: (left + up) / 2, or left + up + 1 (`plus`).
  const auto neighbours = [&](const char* sheet, const char* title, int rows, bool plus,
                              int64_t memory_kb, int sheet_passes) {
    if (!wanted(sheet)) return;
    Sheet s(static_cast<int16_t>(rows), memory_kb);
    const Cells cells = neighbour_cells(rows, plus);
    const Figures f = measure(s, cells, sheet_passes);
    std::printf("(%s form of the store)\n", s.st.keep_values == 1 ? "full" : "compact");
    print(title, f);
    print_peer(s, cells, f, with_sc);
  };
  const int large_passes = std::max(1, passes / 20);
  neighbours("neighbours", "neighbours: 64 x 256 formula cells", 256, false, 0, passes);
  neighbours("half", "neighbours, half the sheet: 64 x 128 formula cells", 128, false, 0, passes);
  neighbours("plus", "plus: 64 x 256 formula cells, left + up + 1", 256, true, 0, passes);
  neighbours("large", "neighbours: 64 x 16384 formula cells (1,048,576)", 16384, false,
             kLargeMemory, large_passes);
  neighbours("largeplus", "plus: 64 x 16384 formula cells (1,048,576), left + up + 1", 16384, true,
             kLargeMemory, large_passes);
  if (wanted("scaling")) {
    print_scaling("neighbours", false, false, passes / 5);
    print_scaling("plus", true, false, passes / 5);
    print_scaling("plus, the larger sheet the smaller 64 times over", true, true, passes / 5);
  }
  if (wanted("sums")) {
    Sheet s;
    Cells cells;
    for (int r = 1; r <= 256; ++r) {
      for (int c = 1; c <= 63; ++c) cells.push_back({{c, r}, std::to_string((r * 7 + c) % 100)});
      cells.push_back({{64, r}, "SUM(" + name(1, r) + ":" + name(63, r) + ")"});
    }
    const Figures f = measure(s, cells, passes);
    std::printf("(%s form of the store)\n", s.st.keep_values == 1 ? "full" : "compact");
    print("row sums: 256 rows of 63 numbers and a SUM", f);
    print_peer(s, cells, f, with_sc);
  }
  return 0;
}
