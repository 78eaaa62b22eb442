// The state block's scratch views and the start-up defaults' reset.
#include "shared/state.h"

#include <gtest/gtest.h>

#include <string>

namespace mox {
namespace {

// A state with its constants and defaults set.
struct Made {
  Made() {
    set_constants(st);
    set_defaults(st);
  }
  State st;
};

// The one-byte views show the scratch record's bytes as they are now, and
// nothing outside its 200 positions.
TEST(StateScratch, RecByteViewsTheRecordBuffer) {
  Made m;
  State& st = m.st;
  st.rec_buf[0] = 'a';
  st.rec_buf[199] = 'z';
  const struct {
    int pos;
    std::string_view view;
  } cases[] = {{1, "a"}, {200, "z"}, {2, std::string_view("\0", 1)}, {0, ""}, {201, ""}, {-5, ""}};
  for (const auto& c : cases) EXPECT_EQ(st.rec_byte(c.pos), c.view) << c.pos;
  st.rec_buf[0] = 'b';
  EXPECT_EQ(st.rec_byte(1), "b");
}

// The defaults replace whatever an earlier run left (Configure compares
// against them; the Smart Key and translation tables start empty).
TEST(StateDefaults, OverwriteEarlierValues) {
  State st;
  st.glob_decimals = 7;
  st.layout = "MED";
  st.smart_key[3] = 376;
  st.smart_text[3] = "x";
  st.xlat_code[1] = 65;
  st.sort_zero = 1;
  set_defaults(st);
  EXPECT_EQ(st.glob_decimals, 2);
  EXPECT_EQ(st.layout, "DME");
  EXPECT_EQ(st.smart_key[3], 0);
  EXPECT_EQ(st.smart_text[3], "");
  EXPECT_EQ(st.xlat_code[1], 0);
  EXPECT_EQ(st.sort_zero, 70);
}

}  // namespace
}  // namespace mox
