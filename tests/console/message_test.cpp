// The pending message as the key reader shows it on the two message lines.
#include <string>

#include "console/keyboard.h"
#include "console_fixture.h"

namespace mox::test {
namespace {

// Columns 6 to 80 hold exactly these 75 characters. A 40-column line has room for 35, so the cut
// text there is all L and the M part must not show.
const std::string kLong = std::string(40, 'L') + std::string(35, 'M');  // 75 characters

// SetUp installs the records and fills both message lines with '#'. A test then calls show() and
// reads the screen: a '#' still there marks a column the message code did not touch, a blank one
// it erased.
class MessageTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    MsgFileBuilder b;
    b.one_line(10, "Enter the file name.");
    b.one_line(12, "Bad entry.", '*');
    // Message 11: two lines, differently worded on narrow screens.
    b.set(msg_wide_record(11), msg_record("14", '+', "First of two.."));
    // The '+' on a first line says that a second one follows; on wide screens that line has a
    // record of its own, with its own length and flag.
    b.set(msg_wide_line2_record(11), msg_record("15", ' ', "Second of two.."));
    // The narrow record carries both lines at once. One length is padded with a zero and the other
    // with a space, and both must read as numbers (5 and 6).
    b.set(msg_narrow_record(11), narrow_record("05", '+', "First", " 6", "Second"));
    // Message 13: a length field longer than any screen allows.
    b.set(msg_wide_record(13), msg_record("80", ' ', kLong));
    b.set(msg_narrow_record(13), msg_record("80", ' ', kLong));
    // Message 14: a blank length field; message 15: one that is not a number.
    b.set(msg_wide_record(14), msg_record("  ", ' ', "Shown and erased again"));
    b.set(msg_wide_record(15), msg_record("x1", ' ', "Shown and erased again"));
    // Message 16: a second line flagged for the cursor colour.
    b.set(msg_wide_record(16), msg_record("3", '+', "One"));
    b.set(msg_wide_line2_record(16), msg_record("3", '*', "Two"));
    install_messages(b);
    fill_message_lines();
  }

  // Marks every column of both message lines so what is written shows.
  void fill_message_lines() {
    for (int l : {22, 23}) platform.video.write_string_direct(std::string(80, '#'), l, 1, 0x07);
  }

  // Shows message n the way a program does: set it, then wait for a key.
  // The script has no key, so the wait ends the run once the message is up.
  void show(int n) {
    st.msg_no = static_cast<int16_t>(n);
    // With no key waiting, GETKEY draws the message and clears msg_no before the empty script ends
    // the wait with ScriptEnd, so the checks can run after the throw.
    EXPECT_THROW(GETKEY(st), pc::ScriptEnd);
    keys.idle_waits = 0;
  }

  std::string blank(int n) const { return std::string(static_cast<size_t>(n), ' '); }
};

TEST_F(MessageTest, OneLineMessage) {
  st.out_line = 5;
  st.out_col = 7;
  st.out_attr = 0x11;
  show(10);
  EXPECT_EQ(text(22, 1, 5), "#####") << "columns 1-5 stay as they are";
  EXPECT_EQ(text(22, 6, 20), "Enter the file name.");
  EXPECT_EQ(text(22, 26, 55), blank(55));
  // attrs_are() takes the first and last column, while text() takes the first column and a count:
  // 6 to 80 here is the same stretch as text(22, 6, 75).
  EXPECT_TRUE(attrs_are(22, 6, 80, kMessage));
  EXPECT_EQ(text(23, 1, 5), "#####");
  EXPECT_EQ(text(23, 6, 75), blank(75));
  EXPECT_EQ(st.msg_no, 0);
  // The caller's print position and colour come back after the message is drawn, and the cursor
  // waits at that position, not at the end of the message.
  EXPECT_EQ(st.out_line, 5);
  EXPECT_EQ(st.out_col, 7);
  EXPECT_EQ(st.out_attr, 0x11);
  EXPECT_EQ(platform.video.cursor_line(), 5);
  EXPECT_EQ(platform.video.cursor_col(), 7);
  EXPECT_TRUE(platform.video.cursor_visible()) << "the wait shows the cursor";
}

TEST_F(MessageTest, TwoLinesThenOneLeavesTheSecondLineBlank) {
  show(11);
  EXPECT_EQ(text(22, 6, 16), "First of two..  ");
  EXPECT_EQ(text(23, 6, 16), "Second of two.. ");
  EXPECT_EQ(text(23, 21, 60), blank(60));
  show(10);
  EXPECT_EQ(text(22, 6, 21), "Enter the file name. ");
  EXPECT_EQ(text(23, 6, 75), blank(75));
}

TEST_F(MessageTest, NarrowScreensUseTheNarrowRecord) {
  set_width(40);
  fill_message_lines();
  show(11);
  EXPECT_EQ(text(22, 6, 35), "First" + blank(30));
  EXPECT_EQ(text(23, 6, 35), "Second" + blank(29));
  EXPECT_EQ(text(22, 1, 5), "#####");
}

TEST_F(MessageTest, LongMessagesAreCutToTheScreen) {
  show(13);
  // The length field says 80, yet printing starts at column 6, so the limit is the screen width
  // less 5.
  EXPECT_EQ(text(22, 6, 75), kLong) << "75 characters on 80 columns";
  set_width(40);
  fill_message_lines();
  show(13);
  EXPECT_EQ(text(22, 6, 35), kLong.substr(0, 35)) << "35 characters on 40 columns";
  EXPECT_EQ(text(23, 1, 5), "#####") << "nothing runs on into the next line";
}

TEST_F(MessageTest, ABlankOrNonNumericLengthErasesWhatItPrinted) {
  for (int n : {14, 15}) {
    fill_message_lines();
    show(n);
    EXPECT_EQ(text(22, 6, 75), blank(75)) << n;
    EXPECT_EQ(text(22, 1, 5), "#####") << n;
  }
}

TEST_F(MessageTest, ABlankLengthOnANarrowScreenStaysWithinItsLine) {
  set_width(40);
  fill_message_lines();
  show(14);
  EXPECT_EQ(text(22, 6, 35), blank(35));
  EXPECT_EQ(text(23, 1, 5), "#####");
}

TEST_F(MessageTest, FlaggedMessagesUseTheCursorColour) {
  show(12);
  EXPECT_EQ(text(22, 6, 10), "Bad entry.");
  EXPECT_TRUE(attrs_are(22, 6, 15, kCursor));
  EXPECT_TRUE(attrs_are(22, 16, 80, kMessage));
  // The flag counts per line: message 16 has '+' on its first line, shown in the message colour,
  // and '*' on its second, shown in the cursor colour.
  show(16);
  EXPECT_TRUE(attrs_are(22, 6, 8, kMessage));
  EXPECT_EQ(text(23, 6, 3), "Two");
  EXPECT_TRUE(attrs_are(23, 6, 8, kCursor));
}

TEST_F(MessageTest, MessageOneBlanksBothLinesFromColumnSix) {
  show(1);
  for (int l : {22, 23}) {
    EXPECT_EQ(text(l, 1, 5), "#####") << l;
    EXPECT_EQ(text(l, 6, 75), blank(75)) << l;
    EXPECT_TRUE(attrs_are(l, 6, 80, kMessage)) << l;
  }
  EXPECT_EQ(st.msg_no, 0);
}

TEST_F(MessageTest, ATypedAheadKeySuppressesTheMessageUntilTheNextWait) {
  keys.type("x");
  st.msg_no = 10;
  GETKEY(st);
  EXPECT_EQ(st.key_code, 'x') << "the key that suppressed the message is delivered";
  EXPECT_EQ(text(22, 6, 5), "#####");
  EXPECT_EQ(st.msg_no, 10) << "the message stays pending";
  show(10);
  EXPECT_EQ(text(22, 6, 20), "Enter the file name.");
}

TEST_F(MessageTest, AdHocTexts) {
  st.msg_no = 10;
  // A leading '*' is not printed but picks the cursor colour: the 9 characters of "Disk full" take
  // columns 6 to 14.
  st.msg_text = "*Disk full";
  EXPECT_THROW(GETKEY(st), pc::ScriptEnd);
  EXPECT_EQ(text(22, 6, 10), "Disk full ");
  EXPECT_TRUE(attrs_are(22, 6, 14, kCursor));
  EXPECT_TRUE(attrs_are(22, 15, 80, kMessage));
  EXPECT_EQ(st.msg_text, "");
  EXPECT_EQ(st.msg_no, 0) << "the text overrides the number";
  fill_message_lines();
  st.msg_text = std::string(90, 'a');
  show(0);
  EXPECT_EQ(text(22, 6, 75), std::string(75, 'a'));
}

// Unlike a message number, which stays pending, a text is cleared when a typed key suppresses it.
TEST_F(MessageTest, ATypedAheadKeyDropsAnAdHocText) {
  keys.type("x");
  st.msg_text = "Gone";
  GETKEY(st);
  EXPECT_EQ(st.msg_text, "");
  EXPECT_EQ(text(22, 6, 4), "####");
}

TEST_F(MessageTest, ShowmsgShowsWithoutWaiting) {
  keys.type("x");
  SHOWMSG(st, 10);
  EXPECT_EQ(text(22, 6, 20), "Enter the file name.") << "a typed key does not suppress it";
  EXPECT_EQ(keys.keys.size(), 1u) << "and is not read";
  EXPECT_EQ(st.msg_no, 0);
  EXPECT_EQ(st.show_only, 0);
}

TEST_F(MessageTest, ShowmsgPutsTheMessageOnTheTerminalAtOnce) {
  term.presents = 0;
  SHOWMSG(st, "Saving file . . .");
  EXPECT_EQ(term.presents, 1);
  EXPECT_EQ(std::string(term.shown.line_bytes(22).substr(5, 17)), "Saving file . . .");
}

// Keys in st.key_queue suppress the message and also drop its number, whereas a key typed on the
// keyboard does not hold SHOWMSG back.
TEST_F(MessageTest, ShowmsgShowsNothingWhileKeysAreQueued) {
  st.key_queue = "abc";
  SHOWMSG(st, 10);
  EXPECT_EQ(text(22, 6, 5), "#####");
  EXPECT_EQ(st.key_queue, "abc");
  EXPECT_EQ(st.msg_no, 0);
}

TEST_F(MessageTest, NumbersOutsideTheFileShowBlanks) {
  for (int n : {2, 200, -4}) {
    fill_message_lines();
    show(n);
    EXPECT_EQ(text(22, 6, 75), blank(75)) << n;
    EXPECT_EQ(st.msg_no, 0) << n;
  }
}

}  // namespace
}  // namespace mox::test
