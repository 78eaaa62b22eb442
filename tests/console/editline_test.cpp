#include <functional>
#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console_fixture.h"

namespace mox::test {
namespace {

constexpr int Bs = 8, Tab = 9, Enter = 13, Esc = 27, Cancel = 3, CtrlT = 20;
// Extended keys are 256 plus the second byte of the key, so Up is 256 + 72 = 328 and Shift-Tab is
// 256 + 15 = 271.
constexpr int Up = 328, Down = 336, Left = 331, Right = 333, Home = 327;
constexpr int Ins = 338, Del = 339, ShiftTab = 271, F1 = 315;

// One edit with its expected result. The size of buf is the width of the field, and pos counts
// from 1.
struct EditCase {
  const char* name;
  std::string buf;
  int pos;
  // Called after the start position is set and just before EDITLINE, so a case can change the
  // options of this edit or the lasting state.
  std::function<void(State&, EditOptions&)> flags;
  std::vector<int> keys;
  std::string want_buf;
  int want_key;
  // Counts from 1 and may lie one past the field: filling the two characters of "ab" gives 3.
  int want_exit_pos;
  int want_bells = 0;
};

// For cases that change no switch. run calls the callback without a test, and calling an empty
// std::function would throw.
void none(State&, EditOptions&) {}

class EditLineTest : public ConsoleTest {
 protected:
  // Leaves the outcome in st, keys and term for the caller. The want_ members are not read here,
  // so a test with its own checks can fill them with anything.
  void run(const EditCase& c) {
    st.input_buf = c.buf;
    EditOptions opts;
    opts.start_pos = static_cast<int16_t>(c.pos);
    c.flags(st, opts);
    for (int k : c.keys) keys.key(k);
    term.bells = 0;
    EDITLINE(st, 24, 10, opts);
  }
};

// Bells separate cases that otherwise look alike. Typing x, y, z into "ab" drops the z with one
// bell, while auto_enter takes the same z as the end of the edit without a bell. With
// double_escape the first Esc beeps, the 'a' breaks the pair, the next Esc beeps again and the one
// after it cancels, which makes two bells.
TEST_F(EditLineTest, Cases) {
  // To read a row, take "abcde" from position 2 with 22, X, Y, Enter: insert mode pushes b and c
  // to the right, d and e fall off the end, and the result is "aXYbc" with exit position 4. With
  // insert_one_space, Ins turns "abc" into "a b" and X then overwrites the blank, giving "aXb".
  const EditCase cases[] = {
      {"typing overwrites", "     ", 1, none, {'a', 'b', Enter}, "ab   ", Enter, 3},
      {"insert mode drops the last character",
       "abcde",
       1,
       none,
       {Ins, 'X', Enter},
       "Xabcd",
       Enter,
       2},
      {"Ctrl-V switches insert mode too",
       "abcde",
       2,
       none,
       {22, 'X', 'Y', Enter},
       "aXYbc",
       Enter,
       4},
      {"Del pads with a blank", "abcde", 2, none, {Del, Enter}, "acde ", Enter, 2},
      {"Ctrl-G deletes", "abcde", 5, none, {7, Enter}, "abcd ", Enter, 5},
      {"Ctrl-T blanks the rest", "abcde", 3, none, {CtrlT, Enter}, "ab   ", Enter, 3},
      {"Backspace at 1 ends unchanged", "abc", 1, none, {Bs}, "abc", Bs, 1},
      {"Left at 1 ends as Backspace", "abc", 1, none, {Left}, "abc", Bs, 1},
      {"Ctrl-S at 1 ends as Backspace", "abc", 1, none, {19}, "abc", Bs, 1},
      {"Backspace moves left", "abc", 3, none, {Bs, 'X', Enter}, "aXc", Enter, 3},
      {"typing past the end beeps", "ab", 1, none, {'x', 'y', 'z', Enter}, "xy", Enter, 3, 1},
      {"any key past the end beeps", "ab", 3, none, {Del, Right, Enter}, "ab", Enter, 3, 2},
      {"auto_enter ends past the end",
       "ab",
       1,
       [](State&, EditOptions& o) { o.auto_enter = true; },
       {'x', 'y', 'z'},
       "xy",
       Enter,
       3},
      {"Right reprints and moves", "abc", 1, none, {Right, Right, 'X', Enter}, "abX", Enter, 4},
      {"Right steps onto a blank", "a bc", 2, none, {Right, 'X', Enter}, "a Xc", Enter, 4},
      {"space_clears: Right stays off a blank",
       "a bc",
       2,
       [](State&, EditOptions& o) { o.space_clears = true; },
       {Right, 'X', Enter},
       "aXbc",
       Enter,
       3},
      {"space_clears: Space blanks the rest",
       "abcd",
       2,
       [](State&, EditOptions& o) { o.space_clears = true; },
       {' ', Enter},
       "a   ",
       Enter,
       2},
      {"Space is typed without space_clears", "abcd", 2, none, {' ', Enter}, "a cd", Enter, 3},
      {"Tab moves right", "abc", 1, none, {Tab, 'X', Enter}, "aXc", Enter, 3},
      {"Ctrl-D moves right", "abc", 1, none, {4, 'X', Enter}, "aXc", Enter, 3},
      {"Shift-Tab moves left", "abc", 3, none, {ShiftTab, 'X', Enter}, "aXc", Enter, 3},
      {"tab_raw: Tab ends",
       "abc",
       2,
       [](State& s, EditOptions&) { s.tab_raw = 1; },
       {Tab},
       "abc",
       Tab,
       2},
      {"tab_raw: Shift-Tab ends",
       "abc",
       2,
       [](State& s, EditOptions&) { s.tab_raw = 1; },
       {ShiftTab},
       "abc",
       ShiftTab,
       2},
      {"comma_ends",
       "   ",
       1,
       [](State&, EditOptions& o) { o.comma_ends = true; },
       {'a', ','},
       "a  ",
       Enter,
       2},
      {"a comma is text otherwise", "   ", 1, none, {'a', ',', Enter}, "a, ", Enter, 3},
      {"Esc cancels", "   ", 1, none, {'a', Esc}, "a  ", Cancel, 2},
      {"Ctrl-C cancels", "   ", 1, none, {Cancel}, "   ", Cancel, 1},
      {"double_escape: one Esc beeps, two cancel",
       "   ",
       1,
       [](State&, EditOptions& o) { o.double_escape = true; },
       {Esc, 'a', Esc, Esc},
       "a  ",
       Cancel,
       2,
       2},
      {"Up and Down beep in a plain edit",
       "ab",
       1,
       none,
       {Up, Down, 5, 24, Enter},
       "ab",
       Enter,
       1,
       4},
      {"arrows_end_entry: Up ends",
       "ab",
       2,
       [](State&, EditOptions& o) { o.arrows_end_entry = true; },
       {Up},
       "ab",
       Up,
       2},
      {"arrows_end_entry: Left ends as Left",
       "ab",
       2,
       [](State&, EditOptions& o) { o.arrows_end_entry = true; },
       {Left},
       "ab",
       Left,
       2},
      {"arrows_end_entry: Ctrl-X ends as Down",
       "ab",
       1,
       [](State&, EditOptions& o) { o.arrows_end_entry = true; },
       {24},
       "ab",
       Down,
       1},
      {"arrows_end_entry: Ctrl-E ends as Up",
       "ab",
       1,
       [](State&, EditOptions& o) { o.arrows_end_entry = true; },
       {5},
       "ab",
       Up,
       1},
      {"digits_only",
       "   ",
       1,
       [](State&, EditOptions& o) { o.digits_only = true; },
       {'1', 'a', '2', Enter},
       "12 ",
       Enter,
       3,
       1},
      {"control characters beep",
       "   ",
       1,
       none,
       {1, 127, 200, F1, Home, Enter},
       "   ",
       Enter,
       1,
       5},
      {"control_chars types codes below 256",
       "   ",
       1,
       [](State&, EditOptions& o) { o.control_chars = true; },
       {1, 200, F1, Enter},
       "\x01\xC8 ",
       Enter,
       3,
       1},
      {"insert_one_space opens one blank",
       "abc",
       2,
       [](State& s, EditOptions&) { s.insert_one_space = 1; },
       {Ins, 'X', Enter},
       "aXb",
       Enter,
       3},
      {"lead_char_ends with '/'",
       "   ",
       1,
       [](State&, EditOptions& o) { o.lead_char_ends = true; },
       {'/'},
       "/  ",
       '/',
       2},
      {"lead_char_ends with '!'",
       "   ",
       1,
       [](State&, EditOptions& o) { o.lead_char_ends = true; },
       {'!'},
       "!  ",
       '!',
       2},
      {"lead_char_ends with '='",
       "   ",
       1,
       [](State&, EditOptions& o) { o.lead_char_ends = true; },
       {'='},
       "=  ",
       '=',
       2},
      {"lead_char_ends with '\"'",
       "   ",
       1,
       [](State&, EditOptions& o) { o.lead_char_ends = true; },
       {'"'},
       "\"  ",
       '"',
       2},
      {"lead_char_ends: other leading characters go on",
       "   ",
       1,
       [](State&, EditOptions& o) { o.lead_char_ends = true; },
       {'a', '/', Enter},
       "a/ ",
       Enter,
       3},
      {"lead_char_ends only at the first position",
       "   ",
       2,
       [](State&, EditOptions& o) { o.lead_char_ends = true; },
       {'/', Enter},
       " / ",
       Enter,
       3},
      {"edit_pos 0 is taken as 1", "ab", 0, none, {'x', Enter}, "xb", Enter, 2},
      {"an empty field takes nothing", "", 1, none, {'a', Enter}, "", Enter, 1, 1},
  };
  for (const auto& c : cases) {
    // These two switches live in State and outlast an edit, so one case would pass them on to the
    // next. The EditOptions need no reset, as run makes new ones.
    st.tab_raw = 0;
    st.insert_one_space = 0;
    run(c);
    EXPECT_EQ(st.input_buf, c.want_buf) << c.name;
    // Characters pushed off the end are lost and gaps are filled with blanks, so the width stays
    // the same: Del at 2 turns "abcde" into "acde ".
    EXPECT_EQ(st.input_buf.size(), c.buf.size()) << c.name;
    EXPECT_EQ(st.key_code, c.want_key) << c.name;
    EXPECT_EQ(st.edit_exit_pos, c.want_exit_pos) << c.name;
    // The position is back at its starting value after an edit, which is why the place where the
    // edit ended is read from edit_exit_pos.
    EXPECT_EQ(st.edit_pos, 1) << c.name;
    EXPECT_EQ(term.bells, c.want_bells) << c.name;
    EXPECT_TRUE(keys.keys.empty()) << c.name;
    // Keys left by an edit that ended too early would otherwise be read by the next case and make
    // it fail too.
    keys.keys.clear();
  }
}

// The switches go in through EditOptions and are checked in the State fields of the same names.
// tab_raw and insert_one_space are set in State directly and must still be set after the edit.
TEST_F(EditLineTest, FinishingClearsTheOneEditSwitches) {
  st.tab_raw = st.insert_one_space = 1;
  st.insert_mode = 1;
  st.msg_no = 40;
  run({"",
       "12",
       1,
       [](State&, EditOptions& o) {
         o.comma_ends = o.double_escape = o.space_clears = o.key_upper = true;
         o.digits_only = o.control_chars = o.lead_char_ends = true;
         o.auto_enter = o.arrows_end_entry = true;
       },
       {'3', Enter},
       "",
       0,
       0});
  // Insert mode is on, so the 3 goes in before the 1 and pushes the 2 out of the field. The
  // position is then 2, still inside the field, so auto_enter has had no reason to act.
  EXPECT_EQ(st.input_buf, "31");
  for (int16_t f : {st.comma_ends, st.double_escape, st.space_clears, st.key_upper, st.digits_only,
                    st.control_chars, st.lead_char_ends, st.insert_mode, st.msg_no})
    EXPECT_EQ(f, 0);
  EXPECT_EQ(st.auto_enter, 1) << "cleared only when it acts";
  EXPECT_EQ(st.arrows_end_entry, 1) << "cleared only when it acts";
  EXPECT_EQ(st.tab_raw, 1);
  EXPECT_EQ(st.insert_one_space, 1);
}

// Both runs end on their first character, but only the slash clears insert mode. The second run
// relies on the mode still being on after the first, so their order matters.
TEST_F(EditLineTest, AQuoteFirstKeepsInsertMode) {
  const auto lead_ends = [](State&, EditOptions& o) { o.lead_char_ends = true; };
  st.insert_mode = 1;
  run({"", "   ", 1, lead_ends, {'"'}, "", 0, 0});
  EXPECT_EQ(st.key_code, '"');
  EXPECT_EQ(st.insert_mode, 1);
  run({"", "   ", 1, lead_ends, {'/'}, "", 0, 0});
  EXPECT_EQ(st.insert_mode, 0);
}

TEST_F(EditLineTest, TheFieldIsShownInTheEntryColour) {
  platform.video.write_string_direct(std::string(80, '.'), 24, 1, 0x07);
  // X overwrites the b at 2, then Del takes out the c at 3 and a blank fills the end. The field
  // covers columns 10 to 14, so the dot in column 15 must survive.
  run({"", "abcde", 2, none, {'X', Del, Enter}, "", 0, 0});
  EXPECT_EQ(st.input_buf, "aXde ");
  EXPECT_EQ(text(24, 10, 5), "aXde ");
  EXPECT_TRUE(attrs_are(24, 10, 14, kEntry));
  EXPECT_EQ(text(24, 15, 1), ".") << "nothing beyond the field";
  EXPECT_EQ(platform.video.cursor_line(), 24);
  EXPECT_EQ(platform.video.cursor_col(), 10) << "the cursor goes back to the field start";
}

TEST_F(EditLineTest, InsertModeShowsTheTallCursorWhileEditing) {
  st.cursor_start = 6;
  st.cursor_end = 7;
  // With no idle wait allowed, the script throws as soon as the keys run out. That stops EDITLINE
  // in the middle of the edit, while the editing cursor is still set.
  keys.idle_waits_allowed = 0;
  st.input_buf = "abc";
  keys.key(Ins);
  EXPECT_THROW(EDITLINE(st, 24, 10), pc::ScriptEnd);
  EXPECT_EQ(platform.video.cursor_start(), 2);
  EXPECT_EQ(platform.video.cursor_end(), 7);
  EXPECT_EQ(platform.video.cursor_col(), 10);
}

TEST_F(EditLineTest, EditfldAndKeyboardSetTheirSwitches) {
  st.input_buf = "    ";
  keys.type("ab").key(Enter);
  EDITFLD(st, 24, 10);
  EXPECT_EQ(st.input_buf, "AB  ");
  st.input_buf = "    ";
  // No Enter is queued: the comma ends the edit, is not stored and is reported as Enter.
  keys.type("c,");
  KEYBOARD(st, 24, 10);
  EXPECT_EQ(st.input_buf, "C   ");
  EXPECT_EQ(st.key_code, Enter);
  st.input_buf = "wxyz";
  // If the space were only typed, it would replace the y and leave "AB z".
  keys.type("ab ").key(Enter);
  KEYBOARD(st, 24, 10);
  EXPECT_EQ(st.input_buf, "AB  ") << "Space clears the rest of the field";
}

TEST_F(EditLineTest, SmartKeysTypeIntoTheField) {
  st.smart_key[1] = 376;
  // [13] stands for key code 13, so the text types two letters and then ends the edit itself; the
  // script holds no Enter.
  st.smart_text[1] = "hi[13]";
  st.input_buf = "    ";
  keys.key(376);
  EDITLINE(st, 24, 10);
  EXPECT_EQ(st.input_buf, "hi  ");
  EXPECT_EQ(st.key_code, Enter);
}

}  // namespace
}  // namespace mox::test
