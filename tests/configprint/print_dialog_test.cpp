// Print: the dialogue on the entry line. Each question with its message,
// field and default; Backspace back one question; Ctrl-C starting again;
// refused answers; the answers stored back into the settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "print_fixture.h"

namespace mox::test {
namespace {

using Programs = std::vector<std::string>;

// Where the dialogue waits after the typed keys: the command path with the
// field of the question, and the message asking it.
TEST_F(PrintTest, EachQuestionShowsItsPathFieldAndMessage) {
  // keep takes the value on offer and answer(text) replaces it. The expected path holds the
  // answers so far and then the value now offered. Option questions come in a fixed order whatever
  // order the letters were typed in: "MO" asks the left margin first and the copies second, giving
  // "MO,7,1". Backspace at an option question goes back to the options themselves, not to the
  // option question before it.
  struct Case {
    const char* name;
    std::string keys;
    const char* path;
    int msg;
  } const cases[] = {
      {"range", "", "/Print,ALL", 88},
      {"width", keep, "/Print,ALL,80", 15},
      {"page length", keep + keep, "/Print,ALL,80,58", 16},
      {"options", keep + keep + keep, "/Print,ALL,80,58,", 68},
      {"destination", keep + keep + keep + keep, "/Print,ALL,80,58,", 57},
      {"typed range", answer("b2:c5"), "/Print,B2:C5,80", 15},
      {"empty range is the cursor cell", answer(""), "/Print,A1,80", 15},
      {"pitch", keep + keep + keep + answer("s"), "/Print,ALL,80,58,S,", 18},
      {"left margin", keep + keep + keep + answer("O"), "/Print,ALL,80,58,O,7", 46},
      {"copies", keep + keep + keep + answer("MO") + keep, "/Print,ALL,80,58,MO,7,1", 64},
      {"top margin", keep + keep + keep + answer("T"), "/Print,ALL,80,58,T,2", 65},
      {"heading first", keep + keep + keep + answer("H"), "/Print,ALL,80,58,H,0", 66},
      {"heading last", keep + keep + keep + answer("H") + answer("3"), "/Print,ALL,80,58,H,3,0",
       67},
      {"footing first", keep + keep + keep + answer("F"), "/Print,ALL,80,58,F,0", 70},
      {"footing last", keep + keep + keep + answer("F") + answer("4"), "/Print,ALL,80,58,F,4,0",
       71},
      {"file name", keep + keep + keep + keep + "D", "/Print,ALL,80,58,Disk,", 12},
      {"Backspace from width", keep + "\b", "/Print,ALL", 88},
      {"Backspace from page length", keep + keep + "\b", "/Print,ALL,80", 15},
      {"Backspace from options", keep + keep + keep + "\b", "/Print,ALL,80,58", 16},
      {"Backspace from an option question", keep + keep + keep + answer("OT") + keep + "\b",
       "/Print,ALL,80,58,OT", 68},
      {"Backspace from destination", keep + keep + keep + answer("B") + "\b", "/Print,ALL,80,58,B",
       68},
      {"Backspace from file name", keep + keep + keep + keep + "D\b", "/Print,ALL,80,58,", 57},
      {"Ctrl-C in a field starts again", answer("A1:B2") + keep + "\x03", "/Print,ALL", 88},
      {"Esc at a key question starts again", keep + keep + keep + keep + "\x1b", "/Print,ALL", 88},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs its own bench, because answers are stored as they are given and would become
    // the next case's defaults.
    PrintBench p;
    // print() gives false when the keys run out with a question still open, and true once Print
    // has handed back.
    EXPECT_FALSE(p.print(c.keys)) << p.t.screen();
    EXPECT_TRUE(p.t.script_ended());
    EXPECT_EQ(p.path(), c.path) << p.t.screen();
    EXPECT_TRUE(p.on_message_lines(TestSystem::message(c.msg))) << p.t.screen();
    // Nothing may be sent to the printer while questions are still being asked.
    EXPECT_TRUE(p.t.printer.bytes.empty());
  }
}

TEST_F(PrintTest, PitchQuestionShowsThePrinterName) {
  t.st.printer_name = "A VERY LONG PRINTER NAME";
  EXPECT_FALSE(print(keep + keep + keep + answer("S")));
  // The name is cut to 15 characters, ending in "PRI", and the sixteenth column must be blank so
  // that the cut name does not run into the text after it.
  EXPECT_EQ(t.text(t.st.status_line + 1, 6, 16), std::string("A VERY LONG PRI") + " ");
}

// The range is the first question, so there is nothing to go back to and all three keys leave
// Print. One Esc is enough even with double_escape set. Leaving this way still puts the page
// number back to 1, though no job was started.
TEST_F(PrintTest, RangeQuestionLeavesOnEscCtrlCAndBackspace) {
  for (const std::string keys : {"\x1b", "\x03", "\b"}) {
    PrintBench p;
    p.t.st.page_number = 4;
    p.t.st.double_escape = 1;
    EXPECT_TRUE(p.print(keys)) << p.t.screen();
    EXPECT_TRUE(p.t.printer.bytes.empty());
    EXPECT_EQ(p.t.st.page_number, 1);
    EXPECT_EQ(p.t.printer.jobs, 0);
  }
}

// Answers the fields refuse: a bell, and the same question again with the
// text as typed.
TEST_F(PrintTest, RefusedAnswersBeepAndAskAgain) {
  // The path ends with the refused text and no comma, which shows that the question is still open.
  // The last row of a heading or footing may not be above its first, so 5 then 4 is refused. The
  // literal holding Ctrl-T is split because a and b are hexadecimal digits and would otherwise be
  // read as part of the escape.
  struct Case {
    const char* name;
    std::string keys;
    const char* path;
    int msg;
  } const cases[] = {
      {"width 0", keep + answer("0"), "/Print,ALL,0", 15},
      {"width 256", keep + answer("256"), "/Print,ALL,256", 15},
      {"width empty", keep + answer(""), "/Print,ALL,", 15},
      {"letters in a number field are not taken",
       keep + "\x14"
              "ab\r",
       "/Print,ALL,", 15},
      {"unknown option", keep + keep + keep + answer("BX"), "/Print,ALL,80,58,BX", 68},
      {"heading first row 0", keep + keep + keep + answer("H") + answer("0"),
       "/Print,ALL,80,58,H,0", 66},
      {"heading last above first", keep + keep + keep + answer("H") + answer("5") + answer("4"),
       "/Print,ALL,80,58,H,5,4", 67},
      {"footing last above first", keep + keep + keep + answer("F") + answer("9") + answer("2"),
       "/Print,ALL,80,58,F,9,2", 71},
      {"pitch key", keep + keep + keep + answer("S") + "Z", "/Print,ALL,80,58,S,", 18},
      {"destination key", keep + keep + keep + keep + "X", "/Print,ALL,80,58,", 57},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrintBench p;
    const int bells = p.t.bells();
    EXPECT_FALSE(p.print(c.keys)) << p.t.screen();
    EXPECT_EQ(p.path(), c.path) << p.t.screen();
    EXPECT_TRUE(p.on_message_lines(TestSystem::message(c.msg))) << p.t.screen();
    // Only a rise is checked, not the exact number of bells.
    EXPECT_GT(p.t.bells(), bells);
  }
}

TEST_F(PrintTest, AnswersAreStoredBackIntoTheSettings) {
  State& st = t.st;
  put(1, 1, "\"x");
  // D and B ask nothing more. The seven answers after the options go to O (12), M (0), T (99), H
  // (1 and 2) and F (50 and 60), in that order. The closing comma answers the destination question
  // and sends the output to the printer.
  ASSERT_TRUE(print(answer("A1") + answer("40") + answer("999") + answer("dobmthf") + answer("12") +
                    answer("0") + answer("99") + answer("1") + answer("2") + answer("50") +
                    answer("60") + ","))
      << t.screen();
  EXPECT_EQ(st.print_width, 40);
  EXPECT_EQ(st.page_lines, 999);
  // The options are stored in capitals, in the order typed.
  EXPECT_EQ(st.print_options, "DOBMTHF");
  EXPECT_EQ(st.left_margin, 12);
  EXPECT_EQ(st.copies, 0);
  EXPECT_EQ(st.top_margin, 99);
  EXPECT_EQ(st.heading_top, 1);
  EXPECT_EQ(st.heading_bottom, 2);
  EXPECT_EQ(st.footing_top, 50);
  EXPECT_EQ(st.footing_bottom, 60);
  EXPECT_FALSE(t.printer.bytes.empty());
  EXPECT_EQ(t.printer.jobs, 1);
}

// These settings are beyond what the fields accept from the keyboard. Enter must keep them whole,
// without cutting them to the field or refusing them, or simply printing would alter a profile's
// values.
TEST_F(PrintTest, ProfileValuesWiderThanTheirFieldsSurviveEnter) {
  State& st = t.st;
  st.print_width = 300;
  st.page_lines = 1000;
  st.left_margin = 100;
  st.print_options = "O";
  put(1, 1, "\"x");
  ASSERT_TRUE(print(keep + keep + keep + keep + keep + "P")) << t.screen();
  EXPECT_EQ(st.print_width, 300);
  EXPECT_EQ(st.page_lines, 1000);
  EXPECT_EQ(st.left_margin, 100);
  // The printed line proves that the margin is used in full: 100 blanks stand before the cell's
  // text.
  EXPECT_NE(t.printer.bytes.find("\n" + std::string(100, ' ') + "x\r"), std::string::npos);

  // The field shows the whole value; an answer typed over it is checked.
  EXPECT_FALSE(print(keep + keep + answer("2000") + answer("O") + answer("12345")));
  // A field grows to the length of the value it holds. The margin of 100 makes its field three
  // wide, so of "12345" only 123 is taken.
  EXPECT_EQ(path(), "/Print,ALL,300,2000,O,123,");
  EXPECT_FALSE(print(keep + answer("301")));
  EXPECT_EQ(path(), "/Print,ALL,301");
  // The limit of 255 applies to what is typed. 300 could be kept with Enter, but 301 is refused
  // and the stored 300 stays.
  EXPECT_EQ(st.print_width, 300);
}

// The print settings go into the worksheet file: an answer that changes
// one marks the worksheet changed, even when the printout is then left.
TEST_F(PrintTest, ChangedSettingsMarkTheWorksheetChanged) {
  // In the second row the three Backspaces go from page length to width, from width to range, and
  // out of Print. The new width has been stored by then, so the mark must be set although nothing
  // was printed. Typing 80 over 80 changes no value and sets no mark.
  struct Case {
    const char* what;
    std::string keys;
    int changed;
  } const table[] = {
      {"all kept", keep + keep + keep + keep + "P", 0},
      {"width changed, then left", keep + answer("66") + "\b\b\b", 1},
      {"options changed", keep + keep + keep + answer("D") + "P", 1},
      {"width typed as it was", keep + answer("80") + keep + keep + "P", 0},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.what);
    // The cases share one system, so the mark and the settings they change are put back each time;
    // otherwise the options typed in the third case would carry over to the fourth.
    t.st.sheet_changed = 0;
    t.st.print_width = 80;
    t.st.print_options.clear();
    print(c.keys);
    EXPECT_EQ(t.st.sheet_changed, c.changed) << t.screen();
  }
}

// Ctrl-C is typed at the options question and goes back to the range, but 66 and 20 are already
// stored. After the range is kept, the width question offers 66.
TEST_F(PrintTest, AStartAgainKeepsTheAnswersGivenSoFar) {
  EXPECT_FALSE(print(keep + answer("66") + answer("20") + "\x03" + keep));
  EXPECT_EQ(t.st.print_width, 66);
  EXPECT_EQ(t.st.page_lines, 20);
  EXPECT_EQ(path(), "/Print,ALL,66");
}

}  // namespace
}  // namespace mox::test

namespace mox::test {
namespace {

TEST(PrintFromTheWorksheet, MenuPrintHandsOverPrintsAndReturns) {
  TestSystem t;
  t.prepare_worksheet();
  // With no margins the output is short enough to compare byte for byte.
  t.st.left_margin = 0;
  t.st.top_margin = 0;
  // The text goes into A1 and /P picks Print from the menu. The answers that follow are range,
  // width, page length, empty options and P for the printer.
  t.type("hello\r/P").type(answer("A1") + keep + keep + answer("") + "P");
  t.run("MOXTAB2");
  EXPECT_TRUE(t.script_ended());
  // Print is a program of its own: the worksheet program starts it and is started again when it
  // ends.
  EXPECT_EQ(t.started(), (Programs{"MOXTAB2", "MOXTAB3", "MOXTAB2"}));
  EXPECT_EQ(t.printer.bytes, "hello\r\n\r\n\f");
  EXPECT_EQ(t.printer.jobs, 1);
  EXPECT_EQ(t.text(t.st.entry_line, 1, 6), "A1   >") << t.screen();
}

}  // namespace
}  // namespace mox::test

namespace mox::test {
namespace {

// Bursts of keys of every kind through the dialogue and the printing: every
// run ends, the settings stay within what the fields allow, and a command
// that handed back left no file open.
TEST(PrintKeyBursts, AnyKeysEndCleanly) {
  // Enter is listed six times among the 37 keys so that bursts get through the questions instead
  // of staying at the first ones. The codes above 255 are keys that give no character, such as the
  // arrows.
  const std::vector<int> alphabet = {'\r', '\r', '\r', '\r', '\r', '\r', '\b', 3,   ',', ' ',
                                     20,   '0',  '1',  '2',  '5',  '9',  'D',  'P', 'C', 'S',
                                     'B',  'O',  'M',  'T',  'H',  'F',  'A',  'N', 'x', ':',
                                     '.',  328,  331,  333,  336,  339,  338};
  // A fixed seed makes every execution type the same keys. The multiplication wraps at 32 bits by
  // design, and the result comes from the upper bits because the low bits of such a generator
  // repeat after short cycles.
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7fff;
  };
  for (int run = 0; run < 300; ++run) {
    // The generator runs on from one burst to the next, so the keys of a given run depend on all
    // the runs before it; a single run cannot be repeated by starting the loop at its number.
    SCOPED_TRACE("run " + std::to_string(run));
    PrintBench p;
    p.put(1, 1, "\"text");
    p.put(2, 2, "=PAGE(3)");
    p.put(1, 3, "12.5");
    // This Enter takes the range on offer, so the random keys begin at the width question.
    p.t.type("\r");
    for (int k = 0; k < 40; ++k) p.t.key(alphabet[next() % alphabet.size()]);
    // The print program is started directly here, without the worksheet program, so the key that
    // chose it has to be set by hand.
    p.t.st.key_code = 'P';
    p.t.run("MOXTAB3");
    EXPECT_TRUE(p.t.script_ended());
    const State& st = p.t.st;
    EXPECT_GE(st.print_width, 1);
    // The upper limits hold because this bench starts with settings inside them; a larger value
    // already stored would be kept by Enter.
    EXPECT_LE(st.print_width, 255);
    EXPECT_LE(st.left_margin, 99);
    // A second program in the list means that Print has handed back. Otherwise the keys ran out
    // while it was still at work, and an open file then says nothing.
    if (p.t.started().size() > 1) {
      EXPECT_FALSE(st.files.is_open(st.data_file));
    }
  }
}

}  // namespace
}  // namespace mox::test
