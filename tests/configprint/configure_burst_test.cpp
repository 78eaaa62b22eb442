// Bursts of keys of every kind through Configure, on screens of every size
// it allows: the run always ends, and the settings and the worksheet size
// stay within their limits and consistent with the cell index.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "configprint/configure_fixture.h"
#include "console/keyboard.h"

namespace mox::test::configure {
namespace {

// A small fixed generator, so that a failing burst can be replayed.
class Lcg {
 public:
  explicit Lcg(uint32_t seed) : s_(seed) {}
  uint32_t next(uint32_t n) {
    // Unsigned 32-bit arithmetic wraps by definition, so a seed gives the same sequence on every
    // platform and a failing seed can be run again.
    s_ = s_ * 1664525u + 1013904223u;
    // The low bits of a generator like this repeat after short periods, so eight are dropped
    // before the remainder is taken. n must not be zero.
    return (s_ >> 8) % n;
  }

 private:
  uint32_t s_;
};

void queue_burst(TestSystem& s, uint32_t seed, int length) {
  // The last entry, 400, is never sent as a key; it marks the place where a run of digits is
  // queued instead.
  static constexpr std::array<int, 34> pool = {
      'W',      'H',        'L',        'C',         'M',       'K',       'P', 'S', 'B',
      'F',      'Y',        'N',        'D',         'E',       '1',       '2', '0', '9',
      '-',      '=',        ' ',        ',',         ':',       13,        27,  8,   20,
      keys::up, keys::down, keys::left, keys::right, keys::del, keys::ins, 400};
  Lcg rng(seed);
  s.type("/C");
  for (int i = 0; i < length; ++i) {
    const int k = pool[rng.next(pool.size())];
    if (k == 400) {
      // A run of digits, often far beyond any limit.
      const int n = 1 + static_cast<int>(rng.next(6));
      for (int d = 0; d < n; ++d) s.key('0' + static_cast<int>(rng.next(10)));
    } else {
      s.key(k);
    }
  }
}

bool valid_colour(int c) {
  return c >= 0 && c <= 127;
}

void check_settings(const TestSystem& s) {
  const State& st = s.st;
  EXPECT_TRUE(st.screen_width >= 40 && st.screen_width <= 132) << st.screen_width;
  EXPECT_TRUE(st.screen_lines >= 7 && st.screen_lines <= 32) << st.screen_lines;
  static const std::array<std::string, 6> layouts = {"DME", "DEM", "MDE", "MED", "EDM", "EMD"};
  EXPECT_NE(std::find(layouts.begin(), layouts.end(), st.layout), layouts.end()) << st.layout;
  EXPECT_TRUE(st.max_cols >= 1 && st.max_cols <= 255);
  EXPECT_TRUE(st.max_rows >= 1 && st.max_rows <= 9999);
  // Both limits above can hold while the matrix is still too large: 64 columns leave room for 256
  // rows, and 9999 rows for one column only.
  EXPECT_LE(int{st.max_cols} * st.max_rows, 16384);
  for (int c :
       {st.border_color, st.display_color, st.message_color, st.entry_color, st.cursor_color,
        st.help_color, st.protect_color, st.graph1_color, st.graph2_color, st.graph3_color})
    EXPECT_TRUE(valid_colour(c)) << c;
  // The Smart Key table must stay packed from entry 1. Codes 376, 0, 65 in the first three entries
  // would fail at entry 3, because a zero ends the table.
  bool gap = false;
  for (int i = 1; i <= 50; ++i) {
    if (st.smart_key[i] == 0) gap = true;
    if (gap) {
      EXPECT_EQ(st.smart_key[i], 0) << "entry " << i;
    }
    EXPECT_LE(st.smart_text[i].size(), 300u);
  }
  EXPECT_EQ(st.auto_enter, 0);
  EXPECT_EQ(st.arrows_end_entry, 0);
}

TEST(ConfigureBurst, AnyKeysEndCleanlyOnEveryScreen) {
  const struct {
    int16_t width;
    int16_t lines;
    const char* layout;
    int16_t method;
  } screens[] = {
      {80, 25, "DME", 1},
      {40, 25, "MED", 1},
      {132, 32, "EMD", 2},
      {80, 7, "DEM", 2},
  };
  for (const auto& sc : screens) {
    for (uint32_t seed = 1; seed <= 25; ++seed) {
      SCOPED_TRACE("width " + std::to_string(sc.width) + " lines " + std::to_string(sc.lines) +
                   " seed " + std::to_string(seed));
      // A fresh system for each of the 25 seeds keeps one burst's settings from leaking into the
      // next.
      TestSystem s;
      s.prepare_worksheet();
      s.st.screen_width = sc.width;
      s.st.screen_lines = sc.lines;
      s.st.layout = sc.layout;
      s.st.display_method = sc.method;
      queue_burst(s, seed, 160);
      // Enough ways out to leave every dialogue and the menu.
      for (int i = 0; i < 12; ++i) s.key(27);
      s.run("MOXTAB2");
      // A run that did not use up its script ends the whole test here, since the settings of a
      // stuck dialogue would prove nothing.
      ASSERT_TRUE(s.script_ended()) << s.screen();
      check_settings(s);
      // The index is compared only when the worksheet program was started again after Configure,
      // which takes at least three starts. A burst that ended elsewhere has only its settings
      // checked.
      if (s.started().back() == "MOXTAB2" && s.started().size() >= 3) {
        EXPECT_EQ(s.st.index_cols, s.st.max_cols);
        EXPECT_EQ(s.st.index_rows, s.st.max_rows);
        EXPECT_EQ(s.st.cell_index.size(),
                  static_cast<size_t>(s.st.index_cols) * static_cast<size_t>(s.st.index_rows));
      }
    }
  }
}

}  // namespace
}  // namespace mox::test::configure
