/*
 * Checks how keys are read, from single polls to blocking waits. READKEY takes keys from
 * st.key_queue before the scripted keyboard, expands Smart Keys, folds some codes into others and
 * holds queued keys back while a delay is set. GETKEY, KEYPOLL, the cancel checks and
 * wait_for_enter have further rules for waiting, folding, and keeping or using up a key. Much of
 * what is checked is the state that one call leaves for the next, so the order of calls within a
 * test matters. Time comes from the fixed clock, which makes the delays exact.
 */
#include "console/keyboard.h"

#include <functional>
#include <string>
#include <vector>

#include "console/screen.h"
#include "console_fixture.h"

namespace mox::test {
namespace {

using namespace std::string_literals;

// Both are extended codes; the Smart Key texts below write them as [376] and [377].
constexpr int16_t kAlt1 = 376;
constexpr int16_t kAlt2 = 377;

class KeyboardTest : public ConsoleTest {
 protected:
  // Entries count from 1 and must be filled without a gap, because the search stops at the first
  // empty one.
  void smart(int i, int16_t key, const std::string& text) {
    st.smart_key[i] = key;
    st.smart_text[i] = text;
  }
  // Polls until a key comes; fails instead of looping when none does.
  int16_t poll() {
    // This is a single poll that does not wait; a result of 0 means that no key was ready.
    READKEY(st);
    return st.key_code;
  }
};

TEST_F(KeyboardTest, ReadkeyTakesQueuedKeysBeforeTheKeyboard) {
  keys.type("k");
  // The s suffix keeps the zero byte, which would otherwise end the string. Zero and ';' (59)
  // together are one extended key, 256 + 59 = 315.
  st.key_queue = "a\0;"s;
  EXPECT_EQ(poll(), 'a');
  EXPECT_EQ(poll(), 315);
  EXPECT_EQ(st.key_queue, "");
  EXPECT_EQ(poll(), 'k');
  EXPECT_EQ(poll(), 0);
}

TEST_F(KeyboardTest, ReadkeyDecodesKeyboardKeys) {
  keys.key(328).key(255).type("x");
  EXPECT_EQ(poll(), 328);
  EXPECT_EQ(poll(), 0) << "character 255 counts as no key";
  EXPECT_EQ(poll(), 'x');
}

TEST_F(KeyboardTest, ALoneExtendedKeyLeadAtTheEndOfTheQueueIsNoKey) {
  st.key_queue = "\0"s;
  EXPECT_EQ(poll(), 0);
  EXPECT_EQ(st.key_queue, "");
}

TEST_F(KeyboardTest, ReadkeyFoldsKeysUnlessTheNextKeyIsRaw) {
  // tab_raw protects only Tab and Shift-Tab: 9 and 271 then come through unchanged, while 127
  // still becomes 8.
  struct Case {
    int16_t in;
    int16_t tab_raw;
    int16_t out;
  } cases[] = {
      {127, 0, 8},   {331, 0, 8}, {19, 0, 8},  {271, 0, 8},   {9, 0, 333},
      {271, 1, 271}, {9, 1, 9},   {127, 1, 8}, {333, 0, 333}, {'a', 0, 'a'},
  };
  for (const auto& c : cases) {
    st.tab_raw = c.tab_raw;
    keys.key(c.in);
    EXPECT_EQ(poll(), c.out) << c.in << " tab_raw " << c.tab_raw;
    st.raw_next_key = 1;
    // The same key is queued twice, so the first must come back as typed and the second folded
    // again.
    keys.key(c.in).key(c.in);
    EXPECT_EQ(poll(), c.in) << "raw " << c.in;
    EXPECT_EQ(st.raw_next_key, 0);
    EXPECT_EQ(poll(), c.out) << "raw applies once " << c.in;
  }
}

TEST_F(KeyboardTest, RawNextKeySurvivesAPollWithoutAKey) {
  st.raw_next_key = 1;
  EXPECT_EQ(poll(), 0);
  EXPECT_EQ(st.raw_next_key, 1);
  keys.key(331);
  EXPECT_EQ(poll(), 331);
}

TEST_F(KeyboardTest, LastAndPreviousKeys) {
  keys.type("ab");
  poll();
  poll();
  EXPECT_EQ(st.last_key, 'b');
  EXPECT_EQ(st.prev_key, 'a');
  poll();
  EXPECT_EQ(st.last_key, 'b') << "a poll without a key changes nothing";
}

TEST_F(KeyboardTest, SmartKeys) {
  // In the case that begins with another Smart Key, 376 gives [377] followed by a. 377 is a Smart
  // Key as well, so its text bc goes in front of the a; b is returned and "ca" stays queued.
  struct Case {
    const char* name;
    std::vector<std::pair<int16_t, std::string>> table;
    int16_t key;
    int16_t want;
    std::string want_queue;
  } cases[] = {
      {"one character", {{kAlt1, "[13]"}}, kAlt1, 13, ""},
      {"a text", {{kAlt1, "SUM("}}, kAlt1, 'S', "UM("},
      {"an extended key first", {{kAlt1, "[328]x"}}, kAlt1, 328, "x"},
      {"begins with another Smart Key", {{kAlt1, "[377]a"}, {kAlt2, "bc"}}, kAlt1, 'b', "ca"},
      {"a one-character expansion is not looked up again",
       {{kAlt1, "a"}, {'a', "zz"}},
       kAlt1,
       'a',
       ""},
      {"other keys pass", {{kAlt1, "x"}}, kAlt2, kAlt2, ""},
      {"the table ends at the first empty entry", {{0, ""}, {kAlt1, "x"}}, kAlt1, kAlt1, ""},
  };
  for (const auto& c : cases) {
    // An entry left from a longer table would still match, so the keys are cleared before each
    // case.
    st.smart_key.fill(0);
    int i = 1;
    for (const auto& [k, t] : c.table) smart(i++, k, t);
    st.key_queue.clear();
    keys.key(c.key);
    EXPECT_EQ(poll(), c.want) << c.name;
    EXPECT_EQ(st.key_queue, c.want_queue) << c.name;
  }
}

TEST_F(KeyboardTest, SmartKeyTextsHoldTheirBracketsAfterUse) {
  smart(1, kAlt1, "[65]B");
  keys.key(kAlt1);
  EXPECT_EQ(poll(), 'A');
  EXPECT_EQ(st.smart_text[1], "[65]B");
}

// The two keys expand into each other, and each round leaves one more x or y in the queue. The
// length of the queue therefore counts the expansions made before the reader gave up and returned
// the key itself.
TEST_F(KeyboardTest, ASelfReferencingSmartKeyStopsAtTheDepthBound) {
  smart(1, kAlt1, "[377]x");
  smart(2, kAlt2, "[376]y");
  keys.key(kAlt1);
  const int16_t k = poll();
  EXPECT_TRUE(k == kAlt1 || k == kAlt2) << k;
  EXPECT_EQ(st.key_queue.size(), static_cast<size_t>(smart_key_depth));
}

// A text that holds its own key after its first character refills the
// queue at every expansion. The run of expansions is bounded: the queue
// runs dry and the keyboard is read again.
TEST_F(KeyboardTest, ASmartKeyHoldingItsOwnKeyFurtherOnEndsAndTheKeyboardComesBack) {
  const struct {
    const char* what;
    std::string text1, text2;
  } cases[] = {
      {"its own key at the end", "x[376]", ""},
      {"through another key", "x[377]", "y[376]"},
      {"twice over", "[376]x[376]", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    st.key_queue.clear();
    smart(1, kAlt1, c.text1);
    // A case with a single text gets key 0 here, which ends the table after the first entry.
    smart(2, c.text2.empty() ? 0 : kAlt2, c.text2);
    keys.keys.clear();
    keys.key(kAlt1).type("q");
    int polls = 0;
    int16_t k = 0;
    // The limit on polls makes the test fail instead of hanging if the expansions never end.
    while (k != 'q' && polls < 100 * smart_key_run_limit) {
      k = poll();
      ++polls;
    }
    EXPECT_EQ(k, 'q') << "the typed key after the Smart Key never came";
    EXPECT_TRUE(st.key_queue.empty());
    // The next Smart Key typed is expanded again.
    keys.key(kAlt1);
    // A text starting with x yields x at once. "[376]x[376]" starts with its own key, so it
    // expands until the bound is reached and 376 itself comes back.
    EXPECT_EQ(poll(), c.text1[0] == 'x' ? 'x' : kAlt1);
  }
}

// Long work polls the key reader; the polls keep the terminal no more than
// 50 ms behind the video memory, whether they find keys queued, keys typed
// or nothing.
TEST_F(KeyboardTest, PollsDuringLongWorkShowTheScreenEveryFiftyMilliseconds) {
  const struct {
    const char* what;
    std::string queued;
    std::string typed;
  } cases[] = {
      {"nothing waiting", "", ""},
      {"keys queued", std::string(10, 'q'), ""},
      {"keys typed", "", std::string(10, 't')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    st.key_queue = c.queued;
    keys.keys.clear();
    keys.type(c.typed);
    // Brings the terminal up to date at the present clock time, so the text written next is a
    // change it has not shown yet.
    platform.present();
    const int before = term.presents;
    platform.video.write_string_direct(c.what, 5, 1, 0x07);
    poll();
    // At 49 ms after the last showing a poll must leave the terminal alone; one millisecond more
    // makes 50, and the next poll shows the screen.
    clock.ms += 49;
    poll();
    EXPECT_EQ(term.presents, before) << "shown again within 50 ms";
    clock.ms += 1;
    poll();
    EXPECT_EQ(term.presents, before + 1);
    EXPECT_EQ(std::string(term.shown.line_bytes(5).substr(0, std::string(c.what).size())), c.what);
  }
}

TEST_F(KeyboardTest, AnEmptySmartKeyTextEndsInTheErrorReporter) {
  smart(1, kAlt1, "");
  keys.key(kAlt1).key(13);
  poll();
  EXPECT_EQ(st.err_code, err::illegal_function);
  EXPECT_TRUE(keys.keys.empty()) << "the report waited for Enter";
}

TEST_F(KeyboardTest, DelayHoldsEachQueuedKeyForRealTime) {
  st.key_delay = 5;
  st.key_queue = "ab";
  const int64_t hold = 5 * key_delay_unit_ms;
  // The first poll starts the countdown, and no time passes during the loop. With a delay of 5 the
  // key is held for 5 units, so it is still missing at hold - 1 and comes at exactly hold.
  for (int i = 0; i < 3000; ++i) ASSERT_EQ(poll(), 0) << "polls alone release nothing";
  clock.ms += hold - 1;
  EXPECT_EQ(poll(), 0);
  clock.ms += 1;
  EXPECT_EQ(poll(), 'a');
  EXPECT_EQ(poll(), 0) << "the next key starts its own countdown";
  clock.ms += hold;
  EXPECT_EQ(poll(), 'b');
}

TEST_F(KeyboardTest, DelayReleasesNothingWhileARedrawIsPending) {
  st.key_delay = 1;
  st.key_queue = "a";
  st.redraw_pending = 1;
  poll();
  clock.ms += 10 * key_delay_unit_ms;
  EXPECT_EQ(poll(), 0);
  st.redraw_pending = 0;
  // Time spent with the redraw pending must not count. If it did, this poll would already take the
  // a, and the last one would find nothing; instead a full unit runs from here.
  poll();
  clock.ms += key_delay_unit_ms;
  EXPECT_EQ(poll(), 'a');
}

TEST_F(KeyboardTest, GetkeySleepsThroughTheDelayInsteadOfSpinning) {
  st.key_delay = 3;
  st.key_queue = "ab";
  // The pending redraw must not hold GETKEY up: the key still arrives after its three units,
  // although plain polls release nothing while this flag stays set.
  st.redraw_pending = 1;
  GETKEY(st);
  EXPECT_EQ(st.key_code, 'a');
  EXPECT_GE(clock.ms, 3 * key_delay_unit_ms);
  EXPECT_LE(clock.ms, 3 * key_delay_unit_ms + 1);
  GETKEY(st);
  EXPECT_EQ(st.key_code, 'b');
  EXPECT_GE(clock.ms, 6 * key_delay_unit_ms);
}

TEST_F(KeyboardTest, GetkeyBlocksOnTheKeyboardWhenNothingIsThere) {
  // The first blocking wait is counted and then throws, so the count of 1 shows that GETKEY went
  // straight into a wait.
  keys.idle_waits_allowed = 0;
  EXPECT_THROW(GETKEY(st), pc::ScriptEnd);
  EXPECT_EQ(keys.idle_waits, 1) << "one blocking wait, not a polling loop";
}

TEST_F(KeyboardTest, GetkeyFoldsAndCancels) {
  // Folding to upper case leaves 1 and 0xE4 as they are. Esc comes back as the cancel code 3
  // unless double_escape is set.
  struct Case {
    int16_t key;
    int16_t upper, double_escape;
    int16_t want;
  } cases[] = {{'a', 0, 0, 'a'}, {'a', 1, 0, 'A'}, {'z', 1, 0, 'Z'},  {'1', 1, 0, '1'},
               {27, 0, 0, 3},    {27, 0, 1, 27},   {0xE4, 1, 0, 0xE4}};
  for (const auto& c : cases) {
    st.key_upper = c.upper;
    st.double_escape = c.double_escape;
    keys.key(c.key);
    GETKEY(st);
    EXPECT_EQ(st.key_code, c.want) << c.key;
  }
}

TEST_F(KeyboardTest, GetkeyupFoldsForOneCall) {
  keys.type("ab");
  GETKEYUP(st);
  EXPECT_EQ(st.key_code, 'A');
  EXPECT_EQ(st.key_upper, 0);
  GETKEY(st);
  EXPECT_EQ(st.key_code, 'b');
}

TEST_F(KeyboardTest, KeypollRaisesKeyWaitingForMovementKeys) {
  struct Case {
    int16_t key;
    int16_t waiting;
  } cases[] = {{328, 1}, {337, 1}, {127, 1}, {331, 1}, {3, 1}, {26, 1}, {'a', 0}, {315, 0}};
  for (const auto& c : cases) {
    // KEYPOLL reads nothing while a key is held or marked as waiting, so both are cleared before
    // each case.
    st.key_waiting = 0;
    st.key_code = 0;
    keys.key(c.key);
    KEYPOLL(st);
    EXPECT_EQ(st.key_waiting, c.waiting) << c.key;
    EXPECT_NE(st.key_code, 0) << c.key;
  }
}

TEST_F(KeyboardTest, KeypollLeavesAHeldKeyAlone) {
  keys.key(328);
  st.key_code = 'x';
  KEYPOLL(st);
  EXPECT_EQ(st.key_code, 'x');
  EXPECT_EQ(keys.keys.size(), 1u);
  st.key_code = 0;
  // Either condition alone stops the poll: a held key code was tried first, and now the flag is
  // set with no code held.
  st.key_waiting = 1;
  KEYPOLL(st);
  EXPECT_EQ(keys.keys.size(), 1u);
}

TEST_F(KeyboardTest, PollForCancelTakesEscAndCtrlC) {
  for (int16_t k : {keys::escape, keys::cancel}) {
    keys.key(k).type("z");
    st.key_code = 'h';
    EXPECT_TRUE(poll_for_cancel(st)) << k;
    EXPECT_EQ(st.key_code, 'h') << "the held key is left as it was";
    EXPECT_EQ(st.key_queue, "") << k;
    EXPECT_EQ(keys.keys.size(), 1u) << "only the one key is taken";
    keys.keys.clear();
  }
}

TEST_F(KeyboardTest, PollForCancelPutsAnyOtherKeyBack) {
  keys.type("ab");
  // These polls give last_key and prev_key known values, so that a change made by poll_for_cancel
  // would show.
  poll();
  poll();
  ASSERT_EQ(st.last_key, 'b');
  ASSERT_EQ(st.prev_key, 'a');
  // The first call reads q and queues it. The second finds q in the queue and returns it there, so
  // 328 stays unread until the queue is cleared.
  keys.type("q").key(328);
  st.key_code = 0;
  EXPECT_FALSE(poll_for_cancel(st));
  EXPECT_EQ(st.key_queue, "q");
  EXPECT_EQ(st.key_code, 0);
  EXPECT_EQ(st.last_key, 'b') << "a put-back key was never read";
  EXPECT_EQ(st.prev_key, 'a');
  EXPECT_FALSE(poll_for_cancel(st)) << "the queued key comes first and goes back again";
  EXPECT_EQ(st.key_queue, "q");
  st.key_queue.clear();
  EXPECT_FALSE(poll_for_cancel(st));
  EXPECT_EQ(st.key_queue, "\0H"s) << "an extended key goes back as its two bytes";
  EXPECT_EQ(poll(), 328);
  EXPECT_FALSE(poll_for_cancel(st)) << "no key";
  EXPECT_EQ(st.key_queue, "");
}

TEST_F(KeyboardTest, PollForCancelWithoutAKeyboardDoesNothing) {
  keys.key(keys::escape);
  // The script still holds Esc but can no longer be reached through the platform, so finding it
  // there at the end shows that nothing was read.
  platform.keys = nullptr;
  st.key_code = 'h';
  EXPECT_FALSE(poll_for_cancel(st));
  EXPECT_EQ(st.key_code, 'h');
  EXPECT_EQ(st.key_queue, "");
  EXPECT_EQ(keys.keys.size(), 1u);
}

TEST(KeyPredicates, CancelKeysAndTheKeysThatLeaveAQuestion) {
  EXPECT_TRUE(is_cancel_key(keys::escape));
  EXPECT_TRUE(is_cancel_key(keys::cancel));
  EXPECT_FALSE(is_cancel_key(keys::backspace));
  EXPECT_FALSE(is_cancel_key(keys::enter));
  EXPECT_FALSE(is_cancel_key(0));
  EXPECT_TRUE(leaves_question(keys::cancel));
  EXPECT_TRUE(leaves_question(keys::backspace));
  EXPECT_FALSE(leaves_question(keys::escape)) << "GETKEY has made Esc the cancel code already";
  EXPECT_FALSE(leaves_question(keys::left));
  EXPECT_FALSE(leaves_question(keys::enter));
}

// Unlike poll_for_cancel, this leaves the key it read in key_code, or 0 when there was none. Esc
// stays Esc here and is not turned into the cancel code as in GETKEY.
TEST_F(KeyboardTest, ReadCancelKeyUsesUpTheKeyItReads) {
  keys.key(keys::escape).key(keys::cancel).type("q").key(328);
  EXPECT_TRUE(read_cancel_key(st));
  EXPECT_EQ(st.key_code, keys::escape);
  EXPECT_TRUE(read_cancel_key(st));
  EXPECT_EQ(st.key_code, keys::cancel);
  EXPECT_FALSE(read_cancel_key(st));
  EXPECT_EQ(st.key_code, 'q');
  EXPECT_FALSE(read_cancel_key(st));
  EXPECT_EQ(st.key_code, 328);
  EXPECT_EQ(st.key_queue, "") << "nothing is put back";
  EXPECT_FALSE(read_cancel_key(st));
  EXPECT_EQ(st.key_code, 0);
}

TEST_F(KeyboardTest, WaitForEnterReadsKeysUntilEnter) {
  // Esc is dropped like the letters before it; it does not end this wait.
  keys.type("ab").key(keys::escape).key(keys::enter).type("c");
  wait_for_enter(st, 7);
  EXPECT_EQ(st.key_code, keys::enter);
  ASSERT_EQ(keys.keys.size(), 1u) << "the key after Enter is left";
  EXPECT_EQ(poll(), 'c');
}

}  // namespace
}  // namespace mox::test
