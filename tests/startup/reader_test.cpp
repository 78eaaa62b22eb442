// The profile reader on files and command-line statements: lines and
// separators, the invalid-statement dialogue with its re-typing and Ctrl-C,
// PROMPT, a missing profile, and the start-up order of MOXTAB.PRO and the
// command line. Bad files end in the dialogue, never in a crash.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "startup/profile.h"
#include "startup_fixture.h"

namespace mox::test {
namespace {

using ProfileReader = StartupTest;

// The seven lines printed for one refused statement; other tests count dialogues by that number.
// The key is the statement as the dialogue shows it, trimmed and in upper case, and the file name
// may be empty.
std::vector<std::string> invalid_dialogue(const std::string& file, const std::string& key) {
  return {"The " + file + " file contains a statement which is not valid:",
          "",
          "          " + key,
          "",
          "Press ENTER to ignore this statement and continue. Press Control-C",
          "to return to DOS. Or re-type the statement and press ENTER.",
          ""};
}

// These four lines are printed again before each answer that PROMPT reads, including the one that
// ends it.
const std::vector<std::string> prompt_text = {
    "", "The PROMPT command was specified. Enter any valid profile command",
    "and press ENTER. When completed, press ENTER to start MOX-TAB.", ""};

TEST_F(ProfileReader, ReadsEveryLineAndSkipsEmptyOnes) {
  // The file mixes both line ends, an empty line, a line that starts with a slash and one that
  // ends in a separator. Neither the empty line nor the nothing after the last ;/ may count as a
  // statement, which the empty console.printed below confirms.
  write_file("SETUP.PRO",
             "BORDER OFF\r\n\r\nDISPLAY COLOR YELLOW ON BLUE;/SCREEN LINES 30\r\n"
             "/DEBUG\nsort ignore case;/TIMING;/\r\n");
  st.profile_arg = "SETUP";
  PROFILE(st, console);
  EXPECT_EQ(st.exit_status, 0);
  EXPECT_TRUE(console.printed.empty());
  EXPECT_EQ(st.border_on, 0);
  EXPECT_EQ(st.display_color, 0x1E);
  EXPECT_EQ(st.screen_lines, 30);
  EXPECT_EQ(st.debug_on, 1);
  EXPECT_EQ(st.sort_case, 2);
  EXPECT_EQ(st.timing_on, 1);
  EXPECT_EQ(st.profile_file_name, "SETUP.PRO");
  // The reader must close the profile itself when it reaches the end.
  EXPECT_FALSE(st.files.is_open(st.file_no_8));
}

TEST_F(ProfileReader, AnotherExtensionIsReplaced) {
  write_file("SETUP.PRO", "BORDER OFF\r\n");
  // Both files exist, so the result tells which one was opened: DEBUG would be on if SETUP.TXT had
  // been read.
  write_file("SETUP.TXT", "DEBUG\r\n");
  st.profile_arg = "SETUP.TXT";
  PROFILE(st, console);
  EXPECT_EQ(st.border_on, 0);
  EXPECT_EQ(st.debug_on, 0);
}

TEST_F(ProfileReader, MissingProfileStopsTheRun) {
  st.profile_arg = "NOSUCH.TXT";
  PROFILE(st, console);
  // The message gives the name that was looked for, with its extension replaced, not the one
  // typed.
  EXPECT_EQ(console.printed,
            (std::vector<std::string>{"NOSUCH.PRO file was not found. Program terminated."}));
  EXPECT_NE(st.exit_status, 0);
  // The run stops without waiting for an answer, unlike an invalid statement.
  EXPECT_EQ(console.reads, 0);
}

TEST_F(ProfileReader, StatementsFromTheCommandLine) {
  // The slash in front marks the argument as statements; without it the text is taken as a profile
  // name.
  st.profile_arg = "/DISPLAY COLOR YELLOW ON BLUE;/BORDER OFF";
  PROFILE(st, console);
  EXPECT_EQ(st.display_color, 0x1E);
  EXPECT_EQ(st.border_on, 0);
  EXPECT_TRUE(console.printed.empty());
  EXPECT_EQ(st.exit_status, 0);
}

TEST_F(ProfileReader, InvalidStatementDialogueAndEnterSkipsIt) {
  write_file("MOXTAB.PRO", "BORDER OFF\r\nScreen Lines 40\r\nDEBUG\r\n");
  st.profile_arg = "MOXTAB.PRO";
  // Three keys are waiting, but the dialogue discards no more than two before it reads.
  console.pending = 3;
  console.answer("");
  PROFILE(st, console);
  EXPECT_EQ(console.printed, invalid_dialogue("MOXTAB.PRO", "SCREEN LINES 40"));
  EXPECT_EQ(console.bells, 1);
  EXPECT_EQ(console.discarded, 2);
  EXPECT_EQ(console.reads, 1);
  // Enter skips just the one statement: the lines before and after it still take effect.
  EXPECT_EQ(st.screen_lines, 25);
  EXPECT_EQ(st.border_on, 0);
  EXPECT_EQ(st.debug_on, 1);
  EXPECT_EQ(st.exit_status, 0);
}

TEST_F(ProfileReader, BlankLineIsAnEmptyInvalidStatement) {
  // A line of blanks is not an empty line: it is reported, as a statement with no text.
  write_file("MOXTAB.PRO", "   \r\n");
  st.profile_arg = "MOXTAB.PRO";
  PROFILE(st, console);
  EXPECT_EQ(console.printed, invalid_dialogue("MOXTAB.PRO", ""));
}

// A re-typed statement goes in front of the rest of its line and is tested
// again, reported again while it is still invalid.
TEST_F(ProfileReader, RetypedStatementIsProcessedNext) {
  write_file("MOXTAB.PRO", "SCREEN LINES 40;/SCREEN LINES 20;/BORDER OFF\r\nDEBUG\r\n");
  st.profile_arg = "MOXTAB.PRO";
  // The first answer is invalid too and brings the dialogue back. The second holds two statements,
  // which go in front of the rest of the line.
  console.answer("screen lines 33").answer("SCREEN LINES 30;/MANUAL CALCULATION");
  PROFILE(st, console);
  std::vector<std::string> expected = invalid_dialogue("MOXTAB.PRO", "SCREEN LINES 40");
  const auto second = invalid_dialogue("MOXTAB.PRO", "SCREEN LINES 33");
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(console.printed, expected);
  // The re-typed 30 was set first and then replaced by the 20 that still stood in the line. Had
  // the answer been placed behind the rest, this would be 30.
  EXPECT_EQ(st.screen_lines, 20);
  EXPECT_EQ(st.manual_recalc, 1);
  EXPECT_EQ(st.border_on, 0);
  EXPECT_EQ(st.debug_on, 1);
}

TEST_F(ProfileReader, RetypedStatementAloneTakesEffect) {
  write_file("MOXTAB.PRO", "SCREEN LINES 40\r\n");
  st.profile_arg = "MOXTAB.PRO";
  console.answer("SCREEN LINES 30");
  PROFILE(st, console);
  // With nothing after it on the line, the re-typed value remains.
  EXPECT_EQ(st.screen_lines, 30);
  EXPECT_EQ(console.reads, 1);
}

TEST_F(ProfileReader, CtrlCAtTheDialogueEndsTheRun) {
  // Something is left to do at each level: the rest of the line, another line and a PROMPT. Ctrl-C
  // must drop them all.
  write_file("MOXTAB.PRO", "NONSENSE;/BORDER OFF\r\nDEBUG\r\nPROMPT\r\n");
  st.profile_arg = "MOXTAB.PRO";
  console.ctrl_c();
  PROFILE(st, console);
  EXPECT_EQ(st.exit_status, profile_interrupted_status);
  EXPECT_EQ(st.border_on, 1);
  EXPECT_EQ(st.debug_on, 0);
  // Seven lines are a single dialogue, so the PROMPT line was not reached. The file has to be
  // closed on this way out as well.
  EXPECT_EQ(console.printed.size(), 7u);
  EXPECT_FALSE(st.files.is_open(st.file_no_8));
}

// Statements from the command line name the profile file opened last, or
// none.
TEST_F(ProfileReader, CommandLineDialogueNamesTheLastProfileFile) {
  st.profile_arg = "/NONSENSE";
  PROFILE(st, console);
  // No profile has been opened yet, so the name in the message is empty.
  EXPECT_EQ(console.printed, invalid_dialogue("", "NONSENSE"));

  write_file("SETUP.PRO", "BORDER OFF\r\n");
  st.profile_arg = "SETUP";
  PROFILE(st, console);
  console.printed.clear();
  // This second call opens no file, so the name must come from the state that the call before left
  // behind.
  st.profile_arg = "/BAD ONE";
  PROFILE(st, console);
  EXPECT_EQ(console.printed, invalid_dialogue("SETUP.PRO", "BAD ONE"));
}

TEST_F(ProfileReader, PromptAsksUntilAnEmptyLine) {
  write_file("MOXTAB.PRO", "PROMPT\r\n");
  st.profile_arg = "MOXTAB.PRO";
  // More keys than the prompts and the dialogue can discard, so the count at the end is not
  // limited by the supply.
  console.pending = 10;
  console.answer("BORDER OFF;/DEBUG")
      .answer("NONSENSE")
      .answer("")
      .answer("")
      .answer("MANUAL CALCULATION");
  PROFILE(st, console);
  // The first answer runs two statements and brings the prompt back, NONSENSE leads to the
  // dialogue, and after its empty answer the prompt appears a third time. That makes three prompt
  // texts with one dialogue before the last.
  std::vector<std::string> expected = prompt_text;
  expected.insert(expected.end(), prompt_text.begin(), prompt_text.end());
  const auto dialogue = invalid_dialogue("MOXTAB.PRO", "NONSENSE");
  expected.insert(expected.end(), dialogue.begin(), dialogue.end());
  expected.insert(expected.end(), prompt_text.begin(), prompt_text.end());
  EXPECT_EQ(console.printed, expected);
  EXPECT_EQ(st.border_on, 0);
  EXPECT_EQ(st.debug_on, 1);
  // The first empty answer skips the invalid statement, the second ends the
  // prompting: the last answer is never read.
  EXPECT_EQ(st.manual_recalc, 0);
  // The answer left over is MANUAL CALCULATION.
  EXPECT_EQ(console.answers.size(), 1u);
  // One pending key before each prompt, two before the dialogue.
  EXPECT_EQ(console.discarded, 5);
  EXPECT_FALSE(st.files.is_open(st.file_no_8));
}

TEST_F(ProfileReader, PromptFromTheCommandLine) {
  st.profile_arg = "/PROMPT";
  console.answer("SCREEN LINES 20");
  PROFILE(st, console);
  EXPECT_EQ(st.screen_lines, 20);
  // One read takes the statement; the next finds no answer queued and ends the prompting.
  EXPECT_EQ(console.reads, 2);
}

TEST_F(ProfileReader, CtrlCAtThePromptEndsTheRun) {
  st.profile_arg = "/PROMPT";
  console.ctrl_c();
  PROFILE(st, console);
  // The same status as for Ctrl-C at the dialogue, so a caller need not tell the two apart.
  EXPECT_EQ(st.exit_status, profile_interrupted_status);
}

// The start-up step: MOXTAB.PRO first, then the command line, trimmed and
// upper-cased, which overrides it.
TEST_F(ProfileReader, StartUpReadsMoxtabProThenTheCommandLine) {
  write_file("MOXTAB.PRO", "SCREEN LINES 20\r\nBORDER OFF\r\n");
  // SCREEN LINES is set in both places to show which wins, and BORDER OFF just in the file to show
  // that its other settings survive.
  st.profile_arg = "  /screen lines 30;/keyin abc ";
  EXPECT_TRUE(read_startup_profiles(st));
  EXPECT_EQ(st.screen_lines, 30);
  EXPECT_EQ(st.border_on, 0);
  // KEYIN itself keeps the case of its text, but the command line was converted before it was
  // read.
  EXPECT_EQ(st.keyin_text, "ABC");
  EXPECT_EQ(st.profile_arg, "/SCREEN LINES 30;/KEYIN ABC");
}

TEST_F(ProfileReader, StartUpWithoutProfileOrCommandLineReadsNothing) {
  st.profile_arg = "";
  // A missing MOXTAB.PRO is no error, in contrast to a profile named on the command line.
  EXPECT_TRUE(read_startup_profiles(st));
  EXPECT_TRUE(console.printed.empty());
  EXPECT_EQ(st.profile_file_name, "");
}

TEST_F(ProfileReader, StartUpNamedProfile) {
  write_file("MOXTAB.PRO", "SCREEN LINES 20\r\n");
  write_file("SETUP.PRO", "SCREEN LINES 22\r\n");
  st.profile_arg = "setup.txt";
  EXPECT_TRUE(read_startup_profiles(st));
  // The named profile is read after MOXTAB.PRO, so its 22 replaces the 20, and its name is the one
  // kept.
  EXPECT_EQ(st.screen_lines, 22);
  EXPECT_EQ(st.profile_file_name, "SETUP.PRO");

  st.profile_arg = "missing";
  // A false result tells the caller to stop; the reason is in the message and the exit status.
  EXPECT_FALSE(read_startup_profiles(st));
  EXPECT_EQ(console.printed.back(), "MISSING.PRO file was not found. Program terminated.");
  EXPECT_NE(st.exit_status, 0);
}

TEST_F(ProfileReader, CtrlCInMoxtabProStopsBeforeTheCommandLine) {
  write_file("MOXTAB.PRO", "NONSENSE\r\n");
  st.profile_arg = "/BORDER OFF";
  console.ctrl_c();
  EXPECT_FALSE(read_startup_profiles(st));
  // The border would be off if the command line had still been read.
  EXPECT_EQ(st.border_on, 1);
}

// Damaged and hostile files: every statement ends valid or in the dialogue,
// answered here by Enter.
TEST_F(ProfileReader, BadFilesEndInTheDialogue) {
  struct Case {
    const char* what;
    std::string bytes;
    size_t dialogues;
  };
  std::string binary;
  // This text holds a line feed in its middle, so each copy in the table counts as two lines and
  // the pair as four invalid statements. A lone carriage return or code 26 must therefore not end
  // a line or the file.
  for (int i = 0; i < 256; ++i) binary += static_cast<char>(i);
  std::string many;
  // Far more translations than the 50 entries. The keys wrap after 256 values, so the last one is
  // 256 + 43 = 299.
  for (int i = 0; i < 300; ++i)
    many += "TRANSLATE [" + std::to_string(256 + i % 256) + "] TO k\r\n";
  const Case table[] = {
      {"very long line", std::string(200000, 'X') + "\r\nBORDER OFF\r\n", 1},
      {"very long valid statement", "KEYIN " + std::string(100000, 'k') + "\r\n", 0},
      {"binary bytes", binary + "\r\n" + binary + "\n", 4},
      {"missing values", "SCREEN LINES\r\nGRAPH1 SCREEN\r\nBORDER COLOR\r\nTRANSLATE\r\n", 4},
      {"numbers out of range", "SCREEN LINES 99999999999999999999\r\nDELAY -99999\r\n", 2},
      {"unknown colours", "BORDER COLOR MAUVE ON TEAL;/CURSOR COLOR RED ON YELLOW\r\n", 2},
      {"empty statements between separators", ";/;/;/\r\n", 3},
      {"hundreds of translations", many, 0},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.what);
    set_defaults(st);
    console.printed.clear();
    write_file("BAD.PRO", c.bytes);
    st.profile_arg = "BAD";
    // Cleared for each row so that the check after the call speaks for this file alone.
    st.exit_status = 0;
    PROFILE(st, console);
    EXPECT_EQ(st.exit_status, 0);
    EXPECT_EQ(console.printed.size(), 7 * c.dialogues);
    EXPECT_FALSE(st.files.is_open(st.file_no_8));
  }
  // The last of the hundreds of translations holds entry 50.
  EXPECT_EQ(st.smart_key[49], 256 + 48);
  EXPECT_EQ(st.smart_key[50], 256 + 299 % 256);
}

}  // namespace
}  // namespace mox::test
