// Print: what goes out around the layout. The start codes, copies, double
// spacing and pauses between sheets, Ctrl-C while printing, the print
// translation, a printer that is not ready, and disk output with its file
// kept safe.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "configprint/printer.h"
#include "harness/file_size_limit.h"
#include "platform/printer.h"
#include "print_fixture.h"

namespace mox::test {
namespace {

namespace fs = std::filesystem;

// Two rows of text in column A, no margins.
void two_rows(PrintBench& p) {
  // The zero margins keep blanks and top lines out of the expected strings. One copy of these rows
  // is then "one", "two", a closing empty line and a form feed, 13 bytes, and the tests below
  // build on that string.
  State& st = p.t.st;
  st.left_margin = 0;
  st.top_margin = 0;
  p.put(1, 1, "\"one");
  p.put(1, 2, "\"two");
}

// S takes the single letter b without Enter and picks pr_12cpi; M gets a bare Enter, which keeps
// the 2 already in copies. The pitch code has to come out ahead of pr_init, and both just once
// although two copies follow.
TEST_F(PrintTest, PitchCodeAndInitialisationGoFirstOnce) {
  two_rows(*this);
  // A number in square brackets stands for the byte of that value, so [27] goes out as \x1b and
  // the letters after it as they are.
  t.st.pr_init = "[27]@x";
  t.st.pr_12cpi = "[27]M";
  t.st.copies = 2;
  ASSERT_TRUE(print(to_printer("A1:A2", "SM", "b" + keep))) << t.screen();
  EXPECT_EQ(t.printer.bytes,
            "\x1bM\x1b@x"
            "one\r\ntwo\r\n\r\n\f"
            "one\r\ntwo\r\n\r\n\f");
}

// C picks a pitch under option S, then backspace returns to the options question. The \x14 at the
// start of answer("") clears the S there, so the printout runs without options and no pitch code
// may reach the printer.
TEST_F(PrintTest, PitchChosenBeforeGoingBackIsDroppedWithItsOption) {
  two_rows(*this);
  ASSERT_TRUE(print(answer("A1:A2") + keep + keep + answer("S") + "C" + "\b" + answer("") + "P"))
      << t.screen();
  EXPECT_EQ(t.printer.bytes, "one\r\ntwo\r\n\r\n\f");
}

TEST_F(PrintTest, AllIsTheUsedPartOfTheWorksheet) {
  // With nothing filled, ALL still prints one empty row, then the closing empty line and the form
  // feed.
  struct Case {
    bool filled;
    std::string bytes;
  } const cases[] = {
      {false, "\r\n\r\n\f"},
      {true, "one\r\ntwo\r\n   three\r\n\r\n\f"},
  };
  for (const Case& c : cases) {
    PrintBench p;
    p.t.st.left_margin = 0;
    p.t.st.top_margin = 0;
    if (c.filled) {
      two_rows(p);
      // Justification 2 puts the text at the right edge. "three" fills the 5 characters of column
      // B exactly, so the three blanks before it are the empty column A, 3 wide.
      p.put(2, 3, "\"three", [](State& s) { s.cell_justify = 2; });
      p.t.st.col_width[1] = 3;
      p.t.st.col_width[2] = 5;
    }
    ASSERT_TRUE(p.print(p.to_printer("ALL", ""))) << p.t.screen();
    EXPECT_EQ(visible(p.t.printer.bytes), visible(c.bytes));
  }
}

TEST_F(PrintTest, CopiesBelowOneCountAsOne) {
  // A typed 0 must not end as a printout without sheets. Each value gets a bench of its own,
  // because the printer's bytes add up from one run to the next.
  for (const char* copies : {"0", "1"}) {
    PrintBench p;
    two_rows(p);
    ASSERT_TRUE(p.print(to_printer("A1:A2", "M", answer(copies)))) << p.t.screen();
    EXPECT_EQ(p.t.printer.bytes, "one\r\ntwo\r\n\r\n\f") << copies;
  }
}

TEST_F(PrintTest, DoubleSpacingCountsTheEmptyLines) {
  two_rows(*this);
  put(1, 3, "\"three");
  // Each row takes two lines, so a page of 4 holds "one" and "two" with their empty lines. "three"
  // goes to the second sheet, where its own empty line and the closing one come before the form
  // feed.
  t.st.page_lines = 4;
  ASSERT_TRUE(print(to_printer("A1:A3", "D"))) << t.screen();
  EXPECT_EQ(t.printer.bytes, "one\r\n\r\ntwo\r\n\r\n\fthree\r\n\r\n\r\n\f");
}

TEST_F(PrintTest, PauseBetweenSheetsSendsNoFormFeed) {
  // The x is meant for the pause. From the plain key script it would already be waiting while the
  // first rows print, and a key found there is dropped, which would leave the pause without an
  // answer.
  PatientKeys patient(t.keys);
  t.platform.keys = &patient;
  two_rows(*this);
  put(1, 3, "\"three");
  t.st.page_lines = 2;
  ASSERT_TRUE(print(to_printer("A1:A3", "P") + "x")) << t.screen();
  const std::string eight(16, ' ');
  std::string gap;
  // Eight line ends take the place of the form feed between the sheets; the last sheet ends
  // without one as well.
  for (int i = 0; i < 8; ++i) gap += "\r\n";
  EXPECT_EQ(t.printer.bytes, "one\r\ntwo\r\n" + gap + "three\r\n\r\n");
  EXPECT_EQ(std::count(t.printer.bytes.begin(), t.printer.bytes.end(), '\f'), 0);
}

TEST_F(PrintTest, CtrlCAtThePauseStopsThePrintout) {
  PatientKeys patient(t.keys);
  t.platform.keys = &patient;
  two_rows(*this);
  put(1, 3, "\"three");
  t.st.page_lines = 2;
  ASSERT_TRUE(print(to_printer("A1:A3", "P") + "\x03")) << t.screen();
  EXPECT_EQ(t.printer.bytes.find("three"), std::string::npos);
  // A printout stopped at the pause still finishes its job, once, and the command still hands back
  // to the worksheet program.
  EXPECT_EQ(t.printer.jobs, 1);
}

// A key typed while rows are printed: Ctrl-C or Esc stop at once, with a
// form feed unless the pause option is on; other keys are dropped.
TEST_F(PrintTest, KeysTypedWhilePrinting) {
  // The keys come straight from the script, without PatientKeys, so the key is found at the first
  // poll, before any row is sent. That is why the stopped cases hold no text, just the form feed,
  // or nothing at all with option P.
  struct Case {
    const char* options;
    std::string key;
    std::string bytes;
  } const cases[] = {
      {"", "\x03", "\f"},
      {"", "\x1b", "\f"},
      {"P", "\x03", ""},
      {"", "x", "one\r\ntwo\r\n\r\n\f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(visible(c.key) + " with options " + c.options);
    PrintBench p;
    two_rows(p);
    ASSERT_TRUE(p.print(p.to_printer("A1:A2", c.options) + c.key)) << p.t.screen();
    EXPECT_EQ(p.t.printer.bytes, c.bytes);
  }
}

TEST(PrintTranslation, TableOfCases) {
  // The character a text starts with goes out as it is; the rest is translated again, except for a
  // key whose own text is still being worked out. In the cycle, a gives x and then b; b gives y
  // and then a, which is still in work and stays a: "xya". Without that exception the two entries
  // would call each other without end. In "##" each # starts afresh, so both give "a#".
  struct Case {
    const char* name;
    std::vector<std::pair<int16_t, std::string>> table;
    std::string text;
    std::string printed;
  } const cases[] = {
      {"empty table", {}, "a#b", "a#b"},
      {"one code",
       {{'#', "[156]"}},
       "a#b#",
       "a\x9c"
       "b\x9c"},
      {"a text for one character", {{'e', "E[8]'"}}, "be", "bE\b'"},
      {"an empty text drops the character", {{'x', ""}}, "axbx", "ab"},
      {"the rest of a text is translated in turn", {{'a', "xb"}, {'b', "B"}}, "a", "xB"},
      {"the first character of a text is not", {{'a', "bb"}, {'b', "B"}}, "a", "bB"},
      {"a key's second entry is not used", {{'a', "1"}, {'a', "2"}}, "a", "1"},
      {"entries after the first empty one are not used",
       {{'a', "1"}, {0, ""}, {'b', "2"}},
       "ab",
       "1b"},
      {"a text holding its own key", {{'#', "a#"}}, "##", "a#a#"},
      {"a cycle through two entries", {{'a', "xb"}, {'b', "ya"}}, "a", "xya"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    State st;
    // The tables are filled from index 1. A lookup stops at the first empty entry, so a gap hides
    // what follows it: with {0, ""} in second place, b stays untranslated.
    size_t i = 1;
    for (const auto& [code, text] : c.table) {
      st.xlat_code[i] = code;
      st.xlat_text[i] = text;
      ++i;
    }
    EXPECT_EQ(visible(translate_print(st, c.text)), visible(c.printed));
  }
}

TEST(PrintTranslation, GrowthIsBounded) {
  State st;
  // Entries 1 to 26 give each capital letter a text holding the whole alphabet; 27 to 50 repeat
  // earlier keys and add nothing. A leads to 25 other letters, each of those to 24, and so on, so
  // leaving out keys in work is not enough to keep the result small.
  for (size_t i = 1; i <= 50; ++i) {
    st.xlat_code[i] = static_cast<int16_t>('A' + (i - 1) % 26);
    st.xlat_text[i] = "xABCDEFGHIJKLMNOPQRSTUVWXYZ";
  }
  const std::string out = translate_print(st, "A");
  // The upper bound shows that the expansion is cut off near xlat_budget, the lower one that it
  // took place and was not simply refused.
  EXPECT_LE(out.size(), xlat_budget + 4096);
  EXPECT_GT(out.size(), 1000u);
}

TEST_F(PrintTest, TranslationAppliesToEveryCharacterPrinted) {
  t.st.xlat_code[1] = '#';
  t.st.xlat_text[1] = "[156]";
  t.st.left_margin = 0;
  t.st.top_margin = 0;
  put(1, 1, "\"#1 and #2");
  // A range of one cell may be typed as that cell's name alone. Both # in the cell are replaced
  // and the text between them is left as it is.
  ASSERT_TRUE(print(to_printer("A1", ""))) << t.screen();
  EXPECT_EQ(t.printer.bytes,
            "\x9c"
            "1 and \x9c"
            "2\r\n\r\n\f");
}

TEST_F(PrintTest, NotReadyPrinterIsRetriedOnAKey) {
  PatientKeys patient(t.keys);
  t.platform.keys = &patient;
  FlakyPrinter flaky;
  // Each refusal waits for one key, so the two failures use up x and y; PatientKeys holds both
  // back until the program asks.
  flaky.failures = 2;
  t.platform.printer = &flaky;
  two_rows(*this);
  ASSERT_TRUE(print(to_printer("A1:A2", "") + "xy")) << t.screen();
  EXPECT_EQ(flaky.bytes, "one\r\ntwo\r\n\r\n\f");
  // A refused byte is offered again, not skipped: 13 bytes taken and 2 refusals make 15 offers.
  EXPECT_EQ(flaky.offers, static_cast<int>(flaky.bytes.size()) + 2);
  EXPECT_EQ(flaky.jobs, 1);
}

TEST_F(PrintTest, NotReadyPrinterShowsItsMessageAndCancels) {
  PatientKeys patient(t.keys);
  t.platform.keys = &patient;
  FlakyPrinter flaky;
  flaky.failures = 1000;
  t.platform.printer = &flaky;
  two_rows(*this);
  // k is no cancel key, so it asks for another try, which fails too. The key script is then empty,
  // the command is left at its message, and print() returns false.
  EXPECT_FALSE(print(to_printer("A1:A2", "") + "k"));
  EXPECT_TRUE(on_message_lines(TestSystem::message(56))) << t.screen();
  // The first offer and the one after k: the program does not try again without a key.
  EXPECT_EQ(flaky.offers, 2);
}

TEST_F(PrintTest, CancelAtANotReadyPrinterEndsTheCommand) {
  for (const char* cancel : {"\x03", "\x1b"}) {
    PrintBench p;
    PatientKeys patient(p.t.keys);
    p.t.platform.keys = &patient;
    FlakyPrinter flaky;
    // Three failures outlast the two offers made here, so the command cannot end because the
    // printer became ready. x tries again and the next key cancels; no byte gets through, yet the
    // job is finished once.
    flaky.failures = 3;
    p.t.platform.printer = &flaky;
    two_rows(p);
    ASSERT_TRUE(p.print(p.to_printer("A1:A2", "") + "x" + cancel)) << p.t.screen();
    EXPECT_EQ(flaky.bytes, "");
    EXPECT_EQ(flaky.offers, 2);
    EXPECT_EQ(p.t.st.print_aborted, 1);
    EXPECT_EQ(flaky.jobs, 1);
  }
}

// A printer that takes the whole job and then does not print it: message
// 56 with what the printer said under it; a key sends the job again, Ctrl-C
// or Esc gives it up.
TEST_F(PrintTest, JobThePrinterDidNotPrint) {
  // `failing` is the number of jobs that fail after their bytes were taken. With 2, x brings a
  // first resend that fails as well and y a second one that prints. A cancel key brings no resend
  // and sets print_aborted.
  const struct {
    const char* keys;
    int failing;
    int resends;
    int16_t aborted;
  } table[] = {
      {"x", 1, 1, 0},
      {"xy", 2, 2, 0},
      {"\x03", 1, 0, 1},
      {"\x1b", 1, 0, 1},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.keys);
    PrintBench p;
    PatientKeys patient(p.t.keys);
    p.t.platform.keys = &patient;
    p.t.printer.failing_jobs = c.failing;
    p.t.printer.failure_text = "lp: no default destination";
    two_rows(p);
    EXPECT_TRUE(p.print(p.to_printer("A1:A2", "") + c.keys)) << p.t.screen();
    EXPECT_EQ(p.t.printer.resends, c.resends);
    EXPECT_EQ(p.t.st.print_aborted, c.aborted);
  }
  // No key follows this time, so the command stays at its question and the screen can be read.
  PrintBench p;
  PatientKeys patient(p.t.keys);
  p.t.platform.keys = &patient;
  p.t.printer.failing_jobs = 1;
  p.t.printer.failure_text = "lp: no default destination";
  two_rows(p);
  EXPECT_FALSE(p.print(p.to_printer("A1:A2", "")));
  EXPECT_TRUE(p.on_message_lines(TestSystem::message(56))) << p.t.screen();
  EXPECT_NE(p.t.message_line(2).find("lp: no default destination"), std::string::npos)
      << p.t.screen();
}

// The real printer port: a command that cannot start, one that stops
// reading and one that hangs are all "not ready", and Ctrl-C ends the
// command.
TEST_F(PrintTest, FailingOrHangingPrinterCommands) {
  // "true" ends without reading its input, while "sleep" stays alive and does not read it either,
  // so the port meets both a closed pipe and a full one.
  for (const char* command : {"moxtab-no-such-printer-command", "true", "sleep 5"}) {
    SCOPED_TRACE(command);
    PrintBench p;
    PatientKeys patient(p.t.keys);
    p.t.platform.keys = &patient;
    pc::CommandPrinter port(command, 100);
    p.t.platform.printer = &port;
    // More than a pipe holds: about 80 000 bytes.
    for (int16_t c = 1; c <= 4; ++c) {
      // Four columns of 75 characters over 250 rows are 75 000 bytes of text, before line ends and
      // margins. A small printout could fit into the pipe and seem to be accepted by a command
      // that reads nothing.
      p.t.st.col_width[static_cast<size_t>(c)] = 75;
      for (int16_t r = 1; r <= 250; ++r) p.put(c, r, "\"" + std::string(75, 'x'));
    }
    // PatientKeys holds the Ctrl-C back until the port has failed and the program waits, so it
    // answers the message instead of stopping the rows.
    ASSERT_TRUE(p.print(p.to_printer("A1:D250", "") + "\x03")) << p.t.screen();
    EXPECT_EQ(p.t.st.print_aborted, 1);
  }
}

// ---- Disk output ----

std::string disk_keys(const std::string& range, const std::string& name,
                      const std::string& after_name = "") {
  // The options are left empty and D chooses the disk. `after_name` holds what is typed after the
  // file name, such as O or B at the question about an existing file.
  return answer(range) + keep + keep + answer("") + "D" + answer(name) + after_name;
}

TEST_F(PrintTest, DiskOutputHoldsWhatThePrinterGets) {
  std::string printer_bytes;
  {
    // A bench works in a directory of its own while it exists.
    PrintBench printed;
    two_rows(printed);
    // With a code for the letter o and a pitch chosen below, the comparison covers control codes
    // and translated text, not just plain rows.
    printed.t.st.xlat_code[1] = 'o';
    printed.t.st.xlat_text[1] = "[27]0";
    ASSERT_TRUE(printed.print(printed.to_printer("A1:A2", "S", "C")));
    printer_bytes = printed.t.printer.bytes;
  }
  two_rows(*this);
  t.st.xlat_code[1] = 'o';
  t.st.xlat_text[1] = "[27]0";
  ASSERT_TRUE(print(answer("A1:A2") + keep + keep + answer("S") + "C" + "D" + answer("out.prn")))
      << t.screen();
  EXPECT_TRUE(t.printer.bytes.empty());
  // The name is typed in small letters and kept in capitals, both on the disk and in print_file.
  EXPECT_EQ(t.read_file("OUT.PRN"), printer_bytes);
  EXPECT_EQ(t.st.print_file, "OUT.PRN");
  EXPECT_FALSE(t.st.files.is_open(t.st.data_file));
}

TEST_F(PrintTest, ExistingFileIsOverwrittenOrBackedUp) {
  struct Case {
    const char* keys;
    const char* file;
    const char* backup;
  } const cases[] = {
      {"O", "one\r\ntwo\r\n\r\n\f", nullptr},
      {"B", "one\r\ntwo\r\n\r\n\f", "old"},
  };
  // O replaces the old contents and leaves OUT.BAK alone, which the null backup stands for. B
  // moves the old contents to OUT.BAK, where they take the place of "older".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    PrintBench p;
    two_rows(p);
    p.t.write_file("OUT.PRN", "old");
    p.t.write_file("OUT.BAK", "older");
    ASSERT_TRUE(p.print(disk_keys("A1:A2", "OUT.PRN", c.keys))) << p.t.screen();
    EXPECT_EQ(p.t.read_file("OUT.PRN"), c.file);
    EXPECT_EQ(p.t.read_file("OUT.BAK"), c.backup ? c.backup : "older");
  }
}

TEST_F(PrintTest, ExistingFileQuestion) {
  two_rows(*this);
  t.write_file("OUT.PRN", "old");
  // The keys end after the name, so the command waits at the question. The comma after OUT.PRN
  // shows that the name has been accepted.
  EXPECT_FALSE(print(disk_keys("A1:A2", "OUT.PRN")));
  EXPECT_EQ(path(), "/Print,A1:A2,80,58,Disk,OUT.PRN,");
  EXPECT_TRUE(t.shows("File exists. Overwrite or Backup?")) << t.screen();
  // N and backspace return to the name: the comma goes and message 12 is back. Q is not an answer,
  // so the bell sounds and the question stays. The old file is untouched in all three cases.
  for (const char* back : {"N", "\b", "Q"}) {
    SCOPED_TRACE(back);
    PrintBench p;
    two_rows(p);
    p.t.write_file("OUT.PRN", "old");
    const int bells = p.t.bells();
    EXPECT_FALSE(p.print(disk_keys("A1:A2", "OUT.PRN", back)));
    if (std::string(back) == "Q") {
      EXPECT_GT(p.t.bells(), bells);
      EXPECT_EQ(p.path(), "/Print,A1:A2,80,58,Disk,OUT.PRN,");
    } else {
      EXPECT_TRUE(p.on_message_lines(TestSystem::message(12))) << p.t.screen();
      EXPECT_EQ(p.path(), "/Print,A1:A2,80,58,Disk,OUT.PRN");
    }
    EXPECT_EQ(p.t.read_file("OUT.PRN"), "old");
  }
}

TEST_F(PrintTest, EmptyNameOrDriveListsTheDirectory) {
  t.write_file("LISTED.PRN", "x");
  // Neither answer names a file, so the directory is listed, the dialogue stays at the name
  // question and redraw_pending is set.
  for (const char* name : {"", "A:"}) {
    PrintBench p;
    p.t.write_file("LISTED.PRN", "x");
    EXPECT_FALSE(p.print(disk_keys("A1", name)));
    EXPECT_TRUE(p.t.shows("LISTED.PRN")) << p.t.screen();
    EXPECT_TRUE(p.on_message_lines(TestSystem::message(12))) << p.t.screen();
    EXPECT_EQ(p.t.st.redraw_pending, 1);
  }
}

TEST_F(PrintTest, CancelledDiskOutputKeepsThePreviousFile) {
  two_rows(*this);
  t.write_file("OUT.PRN", "good");
  t.write_file("OUT.BAK", "older");
  // Without PatientKeys the Ctrl-C is found at the first poll, after B has been answered. OUT.BAK
  // still holding "older" shows that the previous file must not be moved before the printout is
  // complete.
  ASSERT_TRUE(print(disk_keys("A1:A2", "OUT.PRN", "B") + "\x03")) << t.screen();
  EXPECT_EQ(t.read_file("OUT.PRN"), "good");
  EXPECT_EQ(t.read_file("OUT.BAK"), "older");
  // Comparing the whole directory would catch a partial file left under any name. The names are
  // sorted because a directory_iterator gives no fixed order.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(t.dir())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"MOXTAB.MSG", "OUT.BAK", "OUT.PRN"}));
}

// A disk that fills while the printout is written: the file size limit of
// the process stands for it.
// Ctrl-C at the pause between sheets stops the printout with its pages
// whole: the file keeps them, as when the printout ends.
TEST_F(PrintTest, CtrlCAtThePauseKeepsThePagesOnDisk) {
  // The Ctrl-C has to wait for the pause here. Found while rows print, it would cancel the
  // printout and keep the old file, as in the test above.
  PatientKeys patient(t.keys);
  t.platform.keys = &patient;
  two_rows(*this);
  put(1, 3, "\"three");
  t.st.page_lines = 2;
  t.write_file("OUT.PRN", "old");
  ASSERT_TRUE(
      print(answer("A1:A3") + keep + keep + answer("P") + "D" + answer("OUT.PRN") + "O" + "\x03"))
      << t.screen();
  const std::string kept = t.read_file("OUT.PRN");
  EXPECT_EQ(kept.substr(0, 10), "one\r\ntwo\r\n");
  EXPECT_EQ(kept.find("three"), std::string::npos);
}

TEST_F(PrintTest, FullDiskKeepsThePreviousFile) {
  two_rows(*this);
  t.write_file("OUT.PRN", "good");
  bool back = false;
  {
    // The printout is 13 bytes long, so a limit of 8 stops it after "two". The inner block ends
    // the limit before the error report is answered and the files are read.
    FileSizeLimit limit(8);
    back = print(disk_keys("A1:A2", "OUT.PRN", "O"));
  }
  EXPECT_FALSE(back);
  EXPECT_TRUE(on_message_lines(TestSystem::message(92))) << t.screen();
  // The command stopped at message 92 without handing back; Enter and a run of MOXTAB2 carry on
  // from there.
  t.type("\r");
  t.run("MOXTAB2");
  EXPECT_EQ(t.read_file("OUT.PRN"), "good");
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(t.dir())) ++entries;
  EXPECT_EQ(entries, 2u) << "only the message file and the previous file";
}

// Names that cannot be written: the error report waits for Enter, then
// the worksheet; no file is left behind and the directory is untouched.
TEST_F(PrintTest, UnwritableDestinationsAreReported) {
  // NODIR does not exist, so no file can be created in it; ADIR is made below and is a directory,
  // which a file must not replace. Each has its own message.
  struct Case {
    const char* name;
    int msg;
  } const cases[] = {
      {"NODIR/OUT.PRN", 98},
      {"ADIR", 96},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrintBench p;
    two_rows(p);
    fs::create_directory(fs::path(p.t.dir()) / "ADIR");
    EXPECT_FALSE(p.print(disk_keys("A1:A2", c.name, "O")));
    EXPECT_TRUE(p.on_message_lines(TestSystem::message(c.msg))) << p.t.screen();
    p.t.type("\r");
    p.t.run("MOXTAB2");
    EXPECT_TRUE(fs::is_directory(fs::path(p.t.dir()) / "ADIR"));
    EXPECT_TRUE(fs::is_empty(fs::path(p.t.dir()) / "ADIR"));
    EXPECT_FALSE(p.t.st.files.is_open(p.t.st.data_file));
    size_t entries = 0;
    for (const auto& e : fs::directory_iterator(p.t.dir()))
      entries += e.path().filename() != "" ? 1 : 0;
    EXPECT_EQ(entries, 2u) << "only the message file and the directory";
  }
}

TEST_F(PrintTest, TheLastRowsOfAWorksheetMadeLargeWithMemory) {
  State& st = t.st;
  st.memory_kb = 8192;
  st.max_cols = 4;
  // 32767 is the largest value an int16_t holds, so a row counter of that type cannot step past
  // the last row to end a loop. The range below ends on that row.
  st.max_rows = 32767;
  ZAP(st);
  put(1, 32766, "\"one");
  put(1, 32767, "\"two");
  put(2, 32767, "=A32766");
  ASSERT_TRUE(print(to_printer("A32766:B32767", ""))) << t.screen();
  // The formula in B32767 shows the text of the cell it names.
  EXPECT_EQ(t.printer.bytes, "\r\n\r\n       one\r\n       two        one\r\n\r\n\f");
  // With borders a blank follows even a 5-digit row number.
  t.printer.bytes.clear();
  print(to_printer("A32767:A32767", "B"));
  EXPECT_NE(t.printer.bytes.find("32767 two"), std::string::npos) << visible(t.printer.bytes);
}

// The listing's names at the far corner have 7 characters: each stays whole
// and the settings after them stay in one column.
TEST_F(PrintTest, TheCellListingKeepsTheFarCornerNamesWhole) {
  State& st = t.st;
  st.memory_kb = 8192;
  // Column 64 is BL: 2 times 26 for the B, plus 12 for the L.
  st.max_cols = 64;
  st.max_rows = 32767;
  ZAP(st);
  put(63, 32766, "\"far");
  put(64, 32767, "5");
  put(1, 1, "1");
  ASSERT_TRUE(print(to_printer("A1:BL32767", "C"))) << t.screen();
  const std::string& out = t.printer.bytes;
  // The name is padded to 8 characters: A1 with six blanks, BK32766 with one. V follows for a
  // number and T for a text.
  const size_t a1 = out.find("A1      V");
  const size_t bk = out.find("BK32766 T");
  const size_t bl = out.find("BL32767 V");
  ASSERT_NE(a1, std::string::npos) << visible(out);
  ASSERT_NE(bk, std::string::npos) << visible(out);
  ASSERT_NE(bl, std::string::npos) << visible(out);
  // The distance from the line end before it is the column a name starts in. Equal starts and
  // equal padding put the settings in one column.
  EXPECT_EQ(bk - out.rfind('\n', bk), bl - out.rfind('\n', bl));
  EXPECT_EQ(a1 - out.rfind('\n', a1), bl - out.rfind('\n', bl));
}

}  // namespace
}  // namespace mox::test
