// Prints the cost of drawing the worksheet on an 80 x 25 screen whose
// window (8 columns of width 9, 21 rows) is full: numbers with commas and
// two decimals, texts, and formulas holding their values. For a whole-window
// redraw and for a cursor move inside the window (the old cell drawn plain,
// the new one highlighted) it reports the processing time, the heap
// allocations made, and how many screen cells changed, which is what the
// terminal backend has to send (for the redraw: the first one, on a blank
// screen; redrawing an unchanged window changes nothing).
#include "display/display.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "bench_util.h"
#include "display/scrlines.h"
#include "platform/virtual.h"
#include "shared/state.h"
#include "store/cellstore.h"
#include "store/encode.h"

using namespace mox;

namespace {

long g_allocations = 0;

using bench::Clock;
using bench::us_since;

std::vector<pc::VideoCell> snapshot(const pc::VideoMemory& v) {
  std::vector<pc::VideoCell> cells;
  for (int l = 1; l <= v.lines(); ++l)
    for (int c = 1; c <= v.columns(); ++c) cells.push_back(v.at(l, c));
  return cells;
}

int changed(const std::vector<pc::VideoCell>& a, const std::vector<pc::VideoCell>& b) {
  int n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += a[i] == b[i] ? 0 : 1;
  return n;
}

void put(State& st, int16_t col, int16_t row, int16_t type, const std::string& text,
         Decimal value) {
  st.cell_type = type;
  st.cell_text = text;
  st.cell_value = value;
  st.cell_code.clear();
  st.cell_xref.clear();
  st.cell_fmt_word1 = 0;
  st.cell_fmt_word2 = 0;
  UPDATE(st, col, row);
}

}  // namespace

void* operator new(std::size_t n) {
  ++g_allocations;
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

int main() {
  bench::VirtualPc vpc;
  State st;
  vpc.attach(st);
  st.max_cols = 64;
  st.max_rows = 256;
  st.keep_values = 1;
  st.glob_decimals = 2;
  st.glob_commas = 2;
  st.screen_width = 80;
  st.screen_lines = 25;
  st.layout = "DME";
  st.display_color = 0x17;
  st.border_color = 0x30;
  st.cursor_color = 0x70;
  st.protect_color = 0x1E;
  pool_bounds(st);
  ZAP(st);
  SCRLINES(st);
  for (int c = 1; c <= 255; ++c) st.col_width[static_cast<size_t>(c)] = 9;

  int cells = 0;
  for (int16_t r = 1; r <= 21; ++r) {
    for (int16_t c = 1; c <= 8; ++c) {
      const int kind = (r + c) % 3;
      if (kind == 0) {
        const std::string n = std::to_string(r * 1000 + c) + ".25";
        put(st, c, r, 2, n, Decimal::parse(n));
      } else if (kind == 1) {
        put(st, c, r, 3, "Item " + std::to_string(r), Decimal());
      } else {
        st.work_text = "A1+B2*3";
        ENCODE(st);
        put(st, c, r, 1, st.work_text, Decimal::parse("1234.5678"));
      }
      ++cells;
    }
  }

  // Whole-window redraws: the first to warm up, then the best of many.
  const int runs = 200;
  double best_full = 1e30;
  long full_allocs = 0;
  int full_changed = 0;
  for (int i = 0; i <= runs; ++i) {
    st.redraw_pending = 1;
    st.border_drawn = 0;
    const auto before = snapshot(vpc.platform.video);
    const long a0 = g_allocations;
    const auto t0 = Clock::now();
    SCREEN(st);
    const double us = us_since(t0);
    if (i == 0) {
      full_changed = changed(before, snapshot(vpc.platform.video));
      continue;
    }
    full_allocs = g_allocations - a0;
    if (us < best_full) best_full = us;
  }

  // Cursor moves to the right along row 10 and back, inside the window.
  double best_move = 1e30;
  long move_allocs = 0;
  int move_changed = 0;
  st.cursor_row = 10;
  for (int i = 0; i < runs; ++i) {
    const int16_t from = static_cast<int16_t>(1 + i % 7);
    const int16_t to = static_cast<int16_t>(from + 1);
    st.cursor_col = from;
    DISPCELL(st, from, 10, 1);
    const auto before = snapshot(vpc.platform.video);
    const long a0 = g_allocations;
    const auto t0 = Clock::now();
    st.cursor_col = to;
    DISPCELL(st, from, 10, 0);
    DISPCELL(st, to, 10, 1);
    const double us = us_since(t0);
    move_allocs = g_allocations - a0;
    if (us < best_move) best_move = us;
    move_changed = std::max(move_changed, changed(before, snapshot(vpc.platform.video)));
  }

  std::printf("window of %d cells on 80 x 25\n", cells);
  std::printf("full redraw:  %8.1f us  %5ld allocations  %5d screen cells changed\n", best_full,
              full_allocs, full_changed);
  std::printf("cursor move:  %8.1f us  %5ld allocations  %5d screen cells changed (at most)\n",
              best_move, move_allocs, move_changed);
  return 0;
}
