// Delete and Replicate under bursts of keys of every kind: letters, digits,
// signs, control codes and extended keys, typed at whatever question is
// open. Each command must end (no key left unread, no question asked for
// ever), never fail, and leave a worksheet whose cells can all be read and
// whose formulas still name the cells they named when those cells were
// not themselves deleted or overwritten.
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>

#include "sheet_command_fixture.h"
#include "store/celcoord.h"
#include "store/cellstore.h"
#include "worksheet/commands.h"

namespace mox::test {
namespace {

class KeyBurstTest : public SheetCommandTest {
 protected:
  static void delete_menu(State& st) {
    int16_t what = 0;
    DELETE(st, what);
  }

  // Types `count` keys: half of them the answers the dialogues know (the
  // command letters, digits, column letters, a range colon, Enter, comma,
  // Backspace, Ctrl-C, Esc), so that the bursts get past the first
  // questions, the other half of every kind (type_burst).
  void answers_burst(unsigned seed, int count) {
    static const std::string answers = "RCFYNA123456789ABCDEFGH:\r\r\r,\b\x03\x1b";
    std::mt19937 gen(seed);
    for (int i = 0; i < count; ++i) {
      if (gen() % 2 == 0)
        t.key(static_cast<unsigned char>(answers[gen() % answers.size()]));
      else
        type_burst(gen(), 1);
    }
  }

  // Every used cell reads back without an error; the extent stays inside
  // the worksheet.
  void expect_sound(unsigned seed) {
    State& st = t.st;
    EXPECT_EQ(st.err_code, 0) << seed;
    EXPECT_GE(st.last_col, 1) << seed;
    EXPECT_LE(st.last_col, st.max_cols) << seed;
    EXPECT_GE(st.last_row, 1) << seed;
    EXPECT_LE(st.last_row, st.max_rows) << seed;
    for (int16_t c = 1; c <= st.last_col; ++c)
      for (int16_t r = 1; r <= st.last_row; ++r) {
        RETRIEVE(st, c, r);
        ASSERT_EQ(st.err_code, 0) << seed << " at " << c << "," << r;
        ASSERT_GE(st.cell_type, 0) << seed;
        ASSERT_LE(st.cell_type, 3) << seed;
      }
  }

  // Where the number 5 and the formula that doubles it are now; 0 when one
  // of them is gone.
  void find_pair(int16_t& num_col, int16_t& num_row, int16_t& f_col, int16_t& f_row) {
    num_col = num_row = f_col = f_row = 0;
    for (int16_t c = 1; c <= t.st.last_col; ++c)
      for (int16_t r = 1; r <= t.st.last_row; ++r) {
        RETRIEVE(t.st, c, r);
        if (t.st.cell_type == 2 && entry_of(c, r) == "5") num_col = c, num_row = r;
        if (t.st.cell_type == 1 && entry_of(c, r).ends_with("*2")) f_col = c, f_row = r;
      }
  }
};

TEST_F(KeyBurstTest, DeleteEndsCleanlyAndKeepsFormulasOnTheirCells) {
  for (unsigned seed = 1; seed <= 30; ++seed) {
    t.st.last_col = t.st.last_row = 1;
    ZAP(t.st);
    put(3, 3, 2, "5");
    put(5, 6, 1, "C3*2");
    put(7, 8, 3, "words");
    t.keys.keys.clear();
    answers_burst(seed, 300);
    EXPECT_TRUE(run_until_keys_used(delete_menu)) << seed;
    expect_sound(seed);
    int16_t nc, nr, fc, fr;
    find_pair(nc, nr, fc, fr);
    // A deletion that took neither cell moved both by the same rule.
    if (nc != 0 && fc != 0) {
      EXPECT_EQ(entry_of(fc, fr), col_letters(nc) + std::to_string(nr) + "*2") << seed;
    }
  }
}

TEST_F(KeyBurstTest, ReplicateEndsCleanly) {
  for (unsigned seed = 1; seed <= 30; ++seed) {
    t.st.last_col = t.st.last_row = 1;
    ZAP(t.st);
    put(1, 1, 2, "5");
    put(2, 1, 1, "A1*2");
    put(1, 2, 3, "words");
    t.keys.keys.clear();
    // Sources and targets that copy, some past the worksheet's edge, each
    // followed by keys of every kind at the questions that follow.
    static const char* const paths[] = {"A1:B1\rC4:C9\r", "B1\rB3:B7\r",     "A1:A2\rD1:F1\r",
                                        "B1\rIU3\r",      "B1\rA256:B256\r", "A1:B1\rA1:A3\r"};
    for (int round = 0; round < 15; ++round) {
      t.type(paths[(seed + static_cast<unsigned>(round)) % std::size(paths)]);
      answers_burst(seed * 100 + static_cast<unsigned>(round), 20);
    }
    EXPECT_TRUE(run_until_keys_used(REPLIC)) << seed;
    expect_sound(seed);
  }
}

}  // namespace
}  // namespace mox::test
