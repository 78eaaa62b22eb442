/*
 * Feeds scripted keystrokes to the range prompt on a virtual screen and checks what it leaves in
 * the shared state: the encoded range, the ending key and the text on the entry line. The decoder
 * that reads such a stored answer back is then tested alone, followed by the routines that draw a
 * cell address and a command path. Keys must be queued before the prompt runs, because a prompt
 * that wants more of them than the script holds throws pc::ScriptEnd.
 */
#include <gtest/gtest.h>

#include <vector>

#include "console/keyboard.h"
#include "store/celcoord.h"
#include "store/range_answer.h"
#include "store_fixture.h"

namespace mox::testing_store {
namespace {

// The range prompt on the virtual screen, with the two texts it shows.
class PromptTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    install_messages({{19, "Not a range of cells."}, {20, "The range is the wrong way round."}});
    // The cursor cell C5 and the last used cell G9 differ, so a one-cell default cannot be
    // mistaken for the whole used range.
    st.cursor_col = 3;
    st.cursor_row = 5;
    st.last_col = 7;
    st.last_row = 9;
  }
};

// The prompt's column in these tests.
constexpr int16_t at = 12;

// Builds the stored form of a range: two four-byte references around a colon. The prompt stores
// the colon even when a period was typed.
std::string range(int c1, int r1, int c2, int r2) {
  return ref(c1, r1) + ":" + ref(c2, r2);
}

struct RangeCase {
  const char* typed;
  int16_t values_allowed;
  std::string range_spec;
};

// An empty answer means the cursor cell, and a single cell such as B5 becomes both corners. BL256
// is column 64, row 256, the last cell of the fixture's sheet.
TEST_F(PromptTest, AcceptedAnswers) {
  const RangeCase cases[] = {
      {"", 0, range(3, 5, 3, 5)},
      {"B5", 0, range(2, 5, 2, 5)},
      {"A1.C3", 0, range(1, 1, 3, 3)},
      {"A1:C3", 0, range(1, 1, 3, 3)},
      {"b2:b2", 0, range(2, 2, 2, 2)},
      {"  D4:E9 ", 0, range(4, 4, 5, 9)},
      {"A1:BL256", 0, range(1, 1, 64, 256)},
      {"ALL", 0, "ALL"},
      {"all", 1, "ALL"},
      {"values", 1, "VALUES"},
  };
  for (const auto& c : cases) {
    // The state is shared by the cases, so an earlier result is cleared lest it pass for this one.
    st.range_spec.clear();
    keys.type(c.typed).key(13);
    ASSERT_NO_THROW(CELRANGE(st, at, "", c.values_allowed == 1)) << c.typed;
    EXPECT_EQ(st.key_code, 13) << c.typed;
    EXPECT_EQ(st.range_spec, c.range_spec) << c.typed;
    EXPECT_EQ(st.all_range, range(1, 1, 7, 9));
  }
}

// A comma ends the answer as Enter does, but stays on the screen. The six characters of "A1.B2,"
// fill columns 12 to 17, which puts out_col at 18.
TEST_F(PromptTest, CommaEndsTheAnswerAndTheAnswerJoinsThePath) {
  keys.type("a1.b2,");
  CELRANGE(st, at, "");
  EXPECT_EQ(st.range_spec, range(1, 1, 2, 2));
  EXPECT_EQ(screen_text(st.entry_line, 12, 14), "A1.B2,        ");
  EXPECT_EQ(platform.video.at(st.entry_line, 12).attr, st.entry_color);
  EXPECT_EQ(st.out_col, 18);
}

TEST_F(PromptTest, DefaultAnswerIsOffered) {
  keys.key(13);
  CELRANGE(st, at, "A1:B2");
  EXPECT_EQ(st.range_spec, range(1, 1, 2, 2));
}

// Escape, code 27, is reported as key code 3, while Backspace in an empty field leaves the prompt
// with its own code 8.
TEST_F(PromptTest, GivingUp) {
  keys.type("A1").key(27);
  CELRANGE(st, at, "");
  EXPECT_EQ(st.key_code, 3);
  keys.key(8);
  CELRANGE(st, at, "");
  EXPECT_EQ(st.key_code, 8);
}

struct RefusedCase {
  const char* typed;
  int16_t values_allowed;
  const char* message;
};

// A refused answer keeps the prompt asking, so the exhausted script ends the call by throwing, and
// the screen still shows the message and the typed text. A257 is one row too far, and BM1 is
// column 65 of 64.
TEST_F(PromptTest, RefusedAnswersAskAgainWithTheTextKept) {
  const RefusedCase cases[] = {
      {"C3:A1", 0, "The range is the wrong way round."},
      {"A3:A1", 0, "The range is the wrong way round."},
      {"A1:B", 0, "Not a range of cells."},
      {"A1:A99999", 0, "Not a range of cells."},
      {"A1:A257", 0, "Not a range of cells."},
      {"BM1", 0, "Not a range of cells."},
      {"VALUES", 0, "Not a range of cells."},
      {"A1+B2", 0, "Not a range of cells."},
      {"HELLO", 0, "Not a range of cells."},
  };
  for (const auto& c : cases) {
    keys.keys.clear();
    keys.type(c.typed).key(13);
    EXPECT_THROW(CELRANGE(st, at, "", c.values_allowed == 1), pc::ScriptEnd) << c.typed;
    EXPECT_EQ(screen_text(st.status_line, 6, std::string(c.message).size()), c.message) << c.typed;
    EXPECT_EQ(screen_text(st.entry_line, 12, 13),
              (std::string(c.typed) + "             ").substr(0, 13))
        << c.typed;
  }
  keys.keys.clear();
  // Code 339 is 256 plus scan code 83, the Delete key. The refusal and the corrected answer both
  // happen inside one call.
  keys.type("C3:A1").key(13).key(339).key(339).type("A1:C3").key(13);
  CELRANGE(st, at, "");
  EXPECT_EQ(st.range_spec, range(1, 1, 3, 3));
}

// The decoded answer: the words take the corners of the range they stand
// for; an encoded range its own; anything shorter than a range none.
TEST(RangeAnswerTest, Decoding) {
  // Row 300 in the cases needs both row bytes, 44 and 1, since 44 + 256 = 300; a decoder reading
  // one byte would fail there.
  const std::string whole = range(1, 1, 7, 9);
  struct Case {
    std::string answer;
    bool all, values, found;
    int c1, r1, c2, r2;
  } cases[] = {
      {range(2, 3, 4, 300), false, false, true, 2, 3, 4, 300},
      {range(2, 3, 4, 300) + "xyz", false, false, true, 2, 3, 4, 300},
      {"ALL", true, false, true, 1, 1, 7, 9},
      {"VALUES", false, true, true, 1, 1, 7, 9},
      {ref(2, 3), false, false, false, 1, 1, 1, 1},
      {"", false, false, false, 1, 1, 1, 1},
  };
  for (const auto& c : cases) {
    const RangeAnswer a = decode_range_answer(c.answer, whole);
    EXPECT_EQ(a.all, c.all) << c.answer;
    EXPECT_EQ(a.values, c.values) << c.answer;
    EXPECT_EQ(a.found, c.found) << c.answer;
    EXPECT_EQ((std::vector<int>{a.c1, a.r1, a.c2, a.r2}),
              (std::vector<int>{c.c1, c.r1, c.c2, c.r2}))
        << c.answer;
  }
  EXPECT_FALSE(decode_range_answer("ALL", "").found) << "a word needs its range";
}

// Column 28 is 26 + 2, hence AB, and 255 is 9 * 26 + 21, hence IU. The blanks after the name
// belong to the screen only; coord_text is stored without them.
TEST_F(StoreTest, ShowAddress) {
  show_address(st, 28, 12);
  EXPECT_EQ(screen_text(st.entry_line, 1, 6), "AB12  ");
  EXPECT_EQ(platform.video.at(st.entry_line, 1).attr, st.entry_color);
  EXPECT_EQ(st.coord_text, "AB12");
  EXPECT_FALSE(platform.video.cursor_visible());
  show_address(st, 255, 16384);
  EXPECT_EQ(screen_text(st.entry_line, 1, 8), "IU16384 ");
}

TEST_F(StoreTest, Posparm) {
  // The line is filled with x to show which columns are rewritten: 1 to 6 survive, and everything
  // from 7 to 80 is replaced.
  platform.video.write_string_direct(std::string(80, 'x'), st.entry_line, 1, 7);
  st.cmd_params[1] = "A1:B2";
  st.cmd_params[2] = "";
  st.cmd_params[3] = "X";
  // The index is one past the last parameter, so 1 to 3 are shown and the empty one is skipped
  // without a comma. "/A1:B2,X," takes columns 7 to 15, leaving edit_col at 16.
  st.cmd_param_next = 4;
  POSPARM(st);
  EXPECT_EQ(screen_text(st.entry_line, 1, 20), "xxxxxx/A1:B2,X,     ");
  EXPECT_EQ(st.edit_col, 16);
  EXPECT_EQ(platform.video.at(st.entry_line, 7).attr, st.entry_color);
  EXPECT_EQ(platform.video.at(st.entry_line, 80).ch, ' ');
  st.cmd_param_next = 1;
  POSPARM(st);
  EXPECT_EQ(screen_text(st.entry_line, 7, 3), "/  ");
  EXPECT_EQ(st.edit_col, 8);
  st.cmd_param_next = 40;
  POSPARM(st);
  EXPECT_EQ(screen_text(st.entry_line, 7, 10), "/A1:B2,X, ");
}

}  // namespace
}  // namespace mox::testing_store
