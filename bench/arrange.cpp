// Prints the time Arrange takes to put 9999 rows of one column in order by
// that column: the whole command from the answers to the end (keys built
// from the cells, the sort, the moves in the cell index and the scan of
// every cell for formulas), for random numbers ascending and descending,
// numbers already in order and in reverse order, and random texts. Each
// figure is the best of several runs, each on a freshly filled column.
#include "filesort/arrange.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>

#include "bench_util.h"
#include "display/scrlines.h"
#include "platform/virtual.h"
#include "shared/state.h"
#include "store/cellstore.h"
#include "store/encode.h"

using namespace mox;

namespace {

using bench::Clock;
using bench::ms_since;

constexpr int rows = 9999;

void put(State& st, int16_t row, int16_t type, const std::string& text, Decimal value) {
  st.cell_type = type;
  st.cell_text = text;
  st.cell_value = value;
  st.cell_code.clear();
  st.cell_xref.clear();
  st.cell_fmt_word1 = 0;
  st.cell_fmt_word2 = 0;
  st.value_only = 0;
  UPDATE(st, 1, row);
}

enum class Fill { random_numbers, ascending_numbers, descending_numbers, random_texts };

void fill(State& st, Fill how, unsigned seed) {
  ZAP(st);
  st.keep_values = 1;
  std::mt19937 gen(seed);
  for (int r = 1; r <= rows; ++r) {
    int v = 0;
    switch (how) {
      case Fill::random_numbers:
        v = static_cast<int>(gen() % 2000000) - 1000000;
        break;
      case Fill::ascending_numbers:
        v = r;
        break;
      case Fill::descending_numbers:
        v = rows - r;
        break;
      case Fill::random_texts: {
        std::string t;
        const int len = 3 + static_cast<int>(gen() % 10);
        for (int i = 0; i < len; ++i)
          t.push_back(static_cast<char>((gen() % 2 ? 'a' : 'A') + static_cast<int>(gen() % 26)));
        put(st, static_cast<int16_t>(r), 3, t, Decimal());
        continue;
      }
    }
    const std::string text = std::to_string(v);
    put(st, static_cast<int16_t>(r), 2, text, Decimal::parse(text));
  }
}

// One Arrange by column A in the given order; its time in milliseconds.
double arrange_once(State& st, pc::ScriptedKeys& keys, char order) {
  keys.type("C");
  keys.type(" A\r");
  keys.type(std::string(1, order));
  keys.type("\r");
  st.key_code = 0;
  const auto t0 = Clock::now();
  arrange(st);
  return ms_since(t0);
}

// The order the default settings give texts of letters: by the first
// letter, a small letter before its capital, then by the rest with case
// ignored.
std::string text_order(std::string t) {
  const bool capital = !t.empty() && t[0] >= 'A' && t[0] <= 'Z';
  for (char& c : t)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  if (!t.empty()) t.insert(1, 1, capital ? '1' : '0');
  return t;
}

bool in_order(State& st, char order, Fill how) {
  std::string prev_text;
  Decimal prev;
  for (int r = 1; r <= rows; ++r) {
    RETRIEVE(st, 1, static_cast<int16_t>(r));
    if (st.cell_type == 0) return false;
    if (how == Fill::random_texts) {
      const std::string t = text_order(st.cell_text);
      if (r > 1 && (order == 'A' ? t < prev_text : t > prev_text)) return false;
      prev_text = t;
    } else {
      if (r > 1 && (order == 'A' ? st.cell_value < prev : st.cell_value > prev)) return false;
      prev = st.cell_value;
    }
  }
  return true;
}

}  // namespace

int main() {
  bench::VirtualPc vpc;
  pc::ScriptedKeys& keys = vpc.keys;
  State st;
  vpc.attach(st);
  st.max_cols = 1;
  st.max_rows = rows;
  st.keep_values = 1;
  st.screen_width = 80;
  st.screen_lines = 25;
  st.layout = "DME";
  pool_bounds(st);
  ZAP(st);
  SCRLINES(st);

  struct Case {
    const char* what;
    Fill how;
    char order;
  } const cases[] = {
      {"random numbers, ascending", Fill::random_numbers, 'A'},
      {"random numbers, descending", Fill::random_numbers, 'D'},
      {"numbers already in order", Fill::ascending_numbers, 'A'},
      {"numbers in reverse order", Fill::descending_numbers, 'A'},
      {"random texts, ascending", Fill::random_texts, 'A'},
  };
  std::printf("Arrange %d rows of one column by one key (best of 5)\n", rows);
  for (const Case& c : cases) {
    double best = 1e30;
    bool ok = true;
    for (unsigned run = 1; run <= 5; ++run) {
      fill(st, c.how, run);
      best = std::min(best, arrange_once(st, keys, c.order));
      ok = ok && in_order(st, c.order, c.how);
    }
    std::printf("  %-30s %8.2f ms%s\n", c.what, best, ok ? "" : "  (NOT IN ORDER)");
  }
  return 0;
}
