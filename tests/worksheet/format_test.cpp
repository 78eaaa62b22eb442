// Format and Width: the prompts, every option's answer keys and the format
// words they pack, the worksheet-wide defaults of "ALL", Decimals with its
// recalculation, protection, and column widths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formula/recalc.h"
#include "sheet_command_fixture.h"
#include "store/cellstore.h"
#include "worksheet/commands.h"
#include "worksheet/view.h"

namespace mox::test {
namespace {

constexpr int kEnter = 13;
constexpr int kBackspace = 8;
constexpr int kCtrlC = 3;

class FormatTest : public SheetCommandTest {};

struct WordCase {
  const char* keys;  // option and answer, typed after the range A1
  // Justify sits in the bits 0x6000, commas in 0x1800, bargraph in 0x0700, $ in 0x00C0, ( in
  // 0x0030 and % in 0x000C. Zero in a group means the cell has no setting of its own there.
  int word1;
  // Hide sits in 0x6000, protection in 0x0800, zero-blank in 0x0600 and decimals in the low bits.
  // Decimals are packed one higher than typed, so that D0 gives 1 and stays distinct from 0, no
  // setting; F and S follow the twelve digits as 15 and 16.
  int word2;
};

// Both words are compared whole, so a case also fails when an option disturbs a neighbouring
// group. Options in one script add up: B2ZY$Y gives 0x0500 + 0x0080 in the first word and 0x0400
// in the second. JLJ and Enter shows the reverse, an empty answer taking the earlier setting away
// again.
TEST_F(FormatTest, EachOptionAnswerPacksItsFormatBits) {
  const std::vector<WordCase> cases = {
      {"JL", 0x6000, 0},   {"JR", 0x4000, 0},
      {"JC", 0x2000, 0},   {"CY", 0x1000, 0},
      {"CN", 0x0800, 0},   {"BN", 0x0700, 0},
      {"B1", 0x0600, 0},   {"B2", 0x0500, 0},
      {"B3", 0x0400, 0},   {"$Y", 0x0080, 0},
      {"$N", 0x0040, 0},   {"(Y", 0x0020, 0},
      {"(N", 0x0010, 0},   {"%Y", 0x0008, 0},
      {"%N", 0x0004, 0},   {"HB", 0, 0x6000},
      {"HS", 0, 0x4000},   {"HP", 0, 0x2000},
      {"HN", 0, 0},        {"PA", 0, 0x0800},
      {"ZY", 0, 0x0400},   {"ZN", 0, 0x0200},
      {"D0\r", 0, 1},      {"D5\r", 0, 6},
      {"D10\r", 0, 11},    {"D12\r", 0, 13},
      {"DF\r", 0, 15},     {"DS\r", 0, 16},
      {"D\r", 0, 0},       {"JLJ\r", 0, 0},
      {"CYC,", 0, 0},      {"jl", 0x6000, 0},
      {"JLCY", 0x7000, 0}, {"B2ZY$Y", 0x0580, 0x0400},
  };
  for (const WordCase& c : cases) {
    // Storing the cell anew drops the format of the previous case; otherwise CY would be read
    // together with the justify bits left by JC.
    put(1, 1, 2, "5");
    t.keys.keys.clear();
    t.type("A1\r").type(c.keys).key(kEnter);
    EXPECT_TRUE(run(cmd_format)) << c.keys;
    EXPECT_EQ(word1(1, 1), c.word1) << c.keys;
    EXPECT_EQ(word2(1, 1), c.word2) << c.keys;
    EXPECT_EQ(entry_of(1, 1), "5") << c.keys;
  }
}

// A refused key or field leaves the same question open, so the next answer in the script still
// belongs to it. In BY4N the keys Y and 4 ring once each and N is then taken, giving 0x0700. D13
// is one above the highest count of 12, so it rings, and the 4 that follows packs as 5. F counts
// only by itself, which is why D1F is refused.
TEST_F(FormatTest, RefusedAnswersRingAndAskAgain) {
  struct Case {
    const char* keys;
    int bells;
    int word1;
    int word2;
  };
  const std::vector<Case> cases = {
      {"JXL", 1, 0x6000, 0},  {"J5R", 1, 0x4000, 0},  {"BY4N", 2, 0x0700, 0},
      {"H\rB", 1, 0, 0x6000}, {"H,N", 1, 0, 0},       {"CZY", 1, 0x1000, 0},
      {"PQA", 1, 0, 0x0800},  {"D13\r 4\r", 1, 0, 5}, {"D99\r 7\r", 1, 0, 8},
      {"D-1\r 3\r", 1, 0, 4}, {"DX\r 2\r", 1, 0, 3},  {"D1F\r 6\r", 1, 0, 7},
      {"D.5\r 1\r", 1, 0, 2},
  };
  for (const Case& c : cases) {
    put(1, 1, 2, "5");
    t.keys.keys.clear();
    // The bell count runs on across runs, so it is zeroed for each case.
    t.terminal.bells = 0;
    t.type("A1\r").type(c.keys).key(kEnter);
    EXPECT_TRUE(run(cmd_format)) << c.keys;
    EXPECT_EQ(t.bells(), c.bells) << c.keys;
    EXPECT_EQ(word1(1, 1), c.word1) << c.keys;
    EXPECT_EQ(word2(1, 1), c.word2) << c.keys;
  }
}

TEST_F(FormatTest, DecimalsWithABlankBeforeTheDigitIsRefused) {
  // Ins opening one blank puts the blank before the 5: " 5".
  t.st.insert_one_space = 1;
  put(1, 1, 2, "5");
  // Backspace only moves the cursor back onto the 5 without erasing it, so Ins has a digit to push
  // to the right.
  t.type("A1\rD5").key(kBackspace).key(t.st.k_ins).key(kEnter);
  EXPECT_FALSE(run(cmd_format));
  EXPECT_EQ(t.bells(), 1);
  EXPECT_EQ(word2(1, 1), 0);
  // The path starts in screen column 7 and "/Format,A1,Decimals," is 20 characters long, so the
  // field begins at 27. The refused text is still standing there.
  EXPECT_EQ(t.text(t.st.entry_line, 27, 2), " 5");
}

TEST_F(FormatTest, PromptsShowThePathAndTheirMessages) {
  EXPECT_FALSE(run(cmd_format));
  EXPECT_EQ(path(), "/Format,");
  EXPECT_TRUE(message_shown(33));
  // The cursor stands right behind the path: 7 + 8 characters of "/Format," is 15, and below, 7 +
  // 11 is 18.
  EXPECT_EQ(t.cursor_col(), 15);
  t.type("A1:B2");
  EXPECT_FALSE(run(cmd_format));
  EXPECT_EQ(path(), "/Format,A1:B2");

  t.keys.keys.clear();
  // Enter on an untouched range field is a valid answer and gives A1.
  t.type("\r");
  EXPECT_FALSE(run(cmd_format));
  EXPECT_EQ(path(), "/Format,A1,");
  EXPECT_TRUE(message_shown(34));
  EXPECT_EQ(t.cursor_col(), 18);

  struct Case {
    const char* option;
    const char* shown;
    int msg;
  };
  const std::vector<Case> cases = {
      {"J", "/Format,A1,Justify,", 35},    {"D", "/Format,A1,Decimals,", 36},
      {"C", "/Format,A1,Commas,", 37},     {"B", "/Format,A1,Bargraph,", 38},
      {"$", "/Format,A1,$,", 39},          {"(", "/Format,A1,(,", 40},
      {"%", "/Format,A1,%,", 41},          {"H", "/Format,A1,Hide,", 42},
      {"P", "/Format,A1,Protect,", 43},    {"U", "/Format,A1,Unprotect,", 44},
      {"Z", "/Format,A1,Zero-blank,", 45}, {"W", "/Format,A1,Width,", 85},
  };
  for (const Case& c : cases) {
    t.keys.keys.clear();
    t.type("A1\r").type(c.option);
    EXPECT_FALSE(run(cmd_format)) << c.option;
    // The Width prompt is the one in this table that opens with a value in its field, the current
    // width of column A, so the expected path is completed at run time.
    const std::string width = c.option[0] == 'W' ? std::to_string(t.st.col_width[1]) : "";
    EXPECT_EQ(path(), c.shown + width) << c.option;
    EXPECT_TRUE(message_shown(c.msg)) << c.option;
  }
}

// The cells are already changed when the option prompt returns, before the command ends. Empty
// cells in the range take the format as well.
TEST_F(FormatTest, AnOptionKeepsTheRangeForTheNextOption) {
  t.type("A1:B2\rJL");
  EXPECT_FALSE(run(cmd_format));
  EXPECT_EQ(path(), "/Format,A1:B2,");
  EXPECT_TRUE(message_shown(34));
  for (int16_t c = 1; c <= 2; ++c)
    for (int16_t r = 1; r <= 2; ++r) EXPECT_EQ(word1(c, r), 0x6000) << c << "," << r;
}

// The second option must merge into the stored word instead of replacing it: 0x6000 for JL plus
// 0x1000 for CY is 0x7000. The two cells checked last lie just outside the range and must stay at
// zero.
TEST_F(FormatTest, SecondOptionOnTheSameRangeAddsToTheFirst) {
  put(2, 2, 2, "1");
  t.type("A1:B2\rJLCY").key(kEnter);
  EXPECT_TRUE(run(cmd_format));
  for (int16_t c = 1; c <= 2; ++c)
    for (int16_t r = 1; r <= 2; ++r) EXPECT_EQ(word1(c, r), 0x7000) << c << "," << r;
  EXPECT_EQ(word1(3, 3), 0);
  EXPECT_EQ(word1(1, 3), 0);
}

TEST_F(FormatTest, BackspaceStepsBack) {
  put(1, 1, 2, "5");
  put(2, 2, 2, "6");
  // At the option prompt: back to the range, asked with an empty field.
  t.type("A1\r").key(kBackspace);
  EXPECT_FALSE(run(cmd_format));
  EXPECT_EQ(path(), "/Format,");
  EXPECT_TRUE(message_shown(33));
  t.type("B2\rJL").key(kEnter);
  EXPECT_TRUE(run(cmd_format));
  // The range A1 was given up by the Backspace, so only B2 may carry the format.
  EXPECT_EQ(word1(1, 1), 0);
  EXPECT_EQ(word1(2, 2), 0x6000);

  // At an answer: back to the option prompt with the same range.
  t.type("A1\rJ").key(kBackspace).type("CY").key(kEnter);
  EXPECT_TRUE(run(cmd_format));
  EXPECT_EQ(word1(1, 1), 0x1000);
  t.type("A1\rD").key(kBackspace).type("$Y").key(kEnter);
  EXPECT_TRUE(run(cmd_format));
  // The commas from the run before are kept and $Y adds 0x0080 to them. Backing out of Decimals
  // has written nothing, so the second word is still zero.
  EXPECT_EQ(word1(1, 1), 0x1080);
  EXPECT_EQ(word2(1, 1), 0);

  // At the range prompt: the command ends.
  t.key(kBackspace);
  EXPECT_TRUE(run(cmd_format));
}

// The scripts stop at different depths: range, option, answer, and half-typed Decimals and Width
// fields. A digit typed without Enter must not reach the cell or the column. Key 27 cancels in the
// same way as Ctrl-C.
TEST_F(FormatTest, CancelLeavesTheCellsAsTheyWere) {
  put(1, 1, 2, "5");
  const int16_t width = t.st.col_width[1];
  for (const char* keys : {"", "A1\r", "A1\rJ", "A1\rD1", "A1\rW7", "A1\rP"}) {
    t.keys.keys.clear();
    t.type(keys).key(kCtrlC);
    EXPECT_TRUE(run(cmd_format)) << keys;
    EXPECT_EQ(word1(1, 1), 0) << keys;
    EXPECT_EQ(word2(1, 1), 0) << keys;
    EXPECT_EQ(t.st.col_width[1], width) << keys;
  }
  t.type("A1\rJ").key(27);
  EXPECT_TRUE(run(cmd_format));
  EXPECT_EQ(word1(1, 1), 0);
}

// Unlike a wrong answer inside an option, an unknown key at the option prompt is passed over
// without a bell. The codes above 255 cannot be characters, so they also check that the prompt
// copes with keys outside the character range.
TEST_F(FormatTest, StrayKeysAtTheOptionPromptChangeNothing) {
  put(1, 1, 2, "5");
  t.type("A1\r");
  for (int k : std::vector<int>{1, 2, 4, 9, 315, 328, 336, 'Q', 'X', '!', 'A', 'V'}) t.key(k);
  t.key(kEnter);
  EXPECT_TRUE(run(cmd_format));
  EXPECT_EQ(word1(1, 1), 0);
  EXPECT_EQ(word2(1, 1), 0);
  EXPECT_EQ(t.bells(), 0);
}

// With ALL these options write one default field in t.st and leave the cells alone, so A1 keeps
// two zero words. Defaults hold plain codes: D4 is stored as 4, where a cell packs 5, and BN as 1,
// where a cell packs 7 in its bargraph bits. Clearing Decimals restores 2 and not 0.
TEST_F(FormatTest, AllSetsTheWorksheetDefaults) {
  struct Case {
    const char* keys;
    // A pointer to member lets one loop set and check a different default for each case.
    int16_t State::*field;
    // Differs from the expected result in each case, so a command that wrote nothing would fail.
    int16_t before;
    int16_t after;
  };
  const std::vector<Case> cases = {
      {"JL", &State::glob_justify, 0, 3},     {"JR", &State::glob_justify, 0, 2},
      {"JC", &State::glob_justify, 0, 1},     {"J\r", &State::glob_justify, 3, 0},
      {"CY", &State::glob_commas, 0, 2},      {"CN", &State::glob_commas, 0, 1},
      {"C\r", &State::glob_commas, 2, 0},     {"$Y", &State::glob_dollar, 0, 2},
      {"(N", &State::glob_parens, 0, 1},      {"%Y", &State::glob_percent, 0, 2},
      {"ZY", &State::glob_zero_blank, 0, 2},  {"BN", &State::glob_bargraph, 0, 1},
      {"B3", &State::glob_bargraph, 0, 4},    {"B,", &State::glob_bargraph, 2, 0},
      {"D4\r", &State::glob_decimals, 2, 4},  {"D\r", &State::glob_decimals, 5, 2},
      {"DF\r", &State::glob_decimals, 2, 14}, {"DS\r", &State::glob_decimals, 2, 15},
  };
  put(1, 1, 2, "5");
  for (const Case& c : cases) {
    t.keys.keys.clear();
    t.st.*c.field = c.before;
    t.type("ALL\r").type(c.keys).key(kEnter);
    EXPECT_TRUE(run(cmd_format)) << c.keys;
    EXPECT_EQ(t.st.*c.field, c.after) << c.keys;
    EXPECT_EQ(word1(1, 1), 0) << c.keys;
    EXPECT_EQ(word2(1, 1), 0) << c.keys;
  }
}

// Protection and hiding are written to the cells themselves, over the rectangle from A1 to the
// last used column and row. With entries in A1 and C3 that is three by three cells, the empty ones
// included; D1 and A4 lie outside it.
TEST_F(FormatTest, AllWithHideOrProtectFormatsEveryUsedCell) {
  put(1, 1, 2, "5");
  put(3, 3, 3, "Text");
  t.type("ALL\rPA").key(kEnter);
  EXPECT_TRUE(run(cmd_format));
  for (int16_t c = 1; c <= 3; ++c)
    for (int16_t r = 1; r <= 3; ++r) {
      RETRIEVE(t.st, c, r);
      EXPECT_EQ(t.st.cell_protected, 1) << c << "," << r;
    }
  RETRIEVE(t.st, 4, 1);
  EXPECT_EQ(t.st.cell_protected, 0);
  RETRIEVE(t.st, 1, 4);
  EXPECT_EQ(t.st.cell_protected, 0);
  EXPECT_EQ(entry_of(1, 1), "5");
  EXPECT_EQ(entry_of(3, 3), "Text");

  t.type("ALL\rHS").key(kEnter);
  EXPECT_TRUE(run(cmd_format));
  // Hide and protection share the second word: 0x4000 for HS plus 0x0800 from the earlier PA.
  // Unprotecting afterwards removes only the 0x0800.
  EXPECT_EQ(word2(2, 2), 0x4800);
  t.type("ALL\rUA").key(kEnter);
  EXPECT_TRUE(run(cmd_format));
  EXPECT_EQ(word2(2, 2), 0x4000);
  EXPECT_EQ(word2(1, 1), 0x4000);
}

// The letter picks cells by content: F formulas, V numbers, T text, N cells that are not empty, A
// the whole range. PAUF protects four rows and then frees the formula in row 1, leaving 2, 3 and
// 4. A comma after U frees nothing.
TEST_F(FormatTest, ProtectAndUnprotectLettersChooseTheCells) {
  // A1 formula, A2 number, A3 text, A4 empty.
  struct Case {
    const char* keys;
    std::vector<int> protected_rows;
  };
  const std::vector<Case> cases = {
      {"PA", {1, 2, 3, 4}}, {"PF", {1}},         {"PV", {2}},   {"PT", {3}},
      {"PN", {1, 2, 3}},    {"P\r", {}},         {"PAUA", {}},  {"PAUF", {2, 3, 4}},
      {"PAUV", {1, 3, 4}},  {"PAUT", {1, 2, 4}}, {"PAUN", {4}}, {"PAU,", {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    t.keys.keys.clear();
    // Row 4 is not filled again below, so its protection from the previous case has to be removed
    // in the store. The changed field must be packed into the format words before UPDATE writes
    // the cell back.
    for (int16_t r = 1; r <= 4; ++r) {
      RETRIEVE(t.st, 1, r);
      t.st.cell_protected = 0;
      pack_format_words(t.st);
      UPDATE(t.st, 1, r);
    }
    put(1, 1, 1, "2+3");
    put(1, 2, 2, "7");
    put(1, 3, 3, "Name");
    t.type("A1:A4\r").type(c.keys).key(kEnter);
    EXPECT_TRUE(run(cmd_format)) << c.keys;
    for (int16_t r = 1; r <= 4; ++r) {
      RETRIEVE(t.st, 1, r);
      bool want = false;
      for (int p : c.protected_rows) want = want || p == r;
      EXPECT_EQ(t.st.cell_protected, want ? 1 : 0) << c.keys << " row " << r;
    }
    EXPECT_EQ(entry_of(1, 1), "2+3") << c.keys;
    EXPECT_EQ(entry_of(1, 3), "Name") << c.keys;
  }
}

// An empty cell needs a stored record only while it has a format. A positive index entry shows the
// record exists; once the last setting is cleared, the entry must fall back to 0 and the record is
// gone.
TEST_F(FormatTest, AFormattedEmptyCellStaysStoredWithItsFormat) {
  t.type("C5\rB2").key(kEnter);
  EXPECT_TRUE(run(cmd_format));
  EXPECT_GT(index_entry(t.st, 3, 5), 0);
  RETRIEVE(t.st, 3, 5);
  EXPECT_EQ(t.st.cell_type, 0);
  // The field holds the code 3 for B2, while the packed word holds 8 - 3 = 5, seen as 0x0500 in
  // the other tests.
  EXPECT_EQ(t.st.cell_bargraph, 3);
  t.type("C5\rB,").key(kEnter);
  EXPECT_TRUE(run(cmd_format));
  EXPECT_EQ(index_entry(t.st, 3, 5), 0);
}

TEST_F(FormatTest, BargraphOverARangePacksEachCell) {
  t.type("B3:B5\rB2").key(kEnter);
  EXPECT_TRUE(run(cmd_format));
  for (int16_t r = 3; r <= 5; ++r) EXPECT_EQ(word1(2, r), 0x0500) << r;
  EXPECT_EQ(word1(2, 2), 0);
  EXPECT_EQ(word1(2, 6), 0);
  EXPECT_EQ(word1(1, 3), 0);
}

// The number of decimals rounds the stored value and not just its display, so changing it must
// trigger a recalculation. 2/3 is 0.67 under the default of 2 and 0.6667 after D4. With a default
// of 0 it becomes 1 in C1, while B1 keeps its own four places.
TEST_F(FormatTest, DecimalsRecalculateAutomatically) {
  put(1, 1, 2, "2");
  put(2, 1, 1, "A1/3");
  put(3, 1, 1, "A1/3");
  RECALC(t.st);
  RETRIEVE(t.st, 2, 1);
  EXPECT_EQ(t.st.cell_value, Decimal::parse("0.67"));
  t.type("B1\rD4\r").key(kEnter);
  EXPECT_TRUE(run(cmd_format));
  RETRIEVE(t.st, 2, 1);
  EXPECT_EQ(t.st.cell_value, Decimal::parse("0.6667"));
  RETRIEVE(t.st, 3, 1);
  EXPECT_EQ(t.st.cell_value, Decimal::parse("0.67"));

  t.type("ALL\rD0\r").key(kEnter);
  EXPECT_TRUE(run(cmd_format));
  EXPECT_EQ(t.st.glob_decimals, 0);
  RETRIEVE(t.st, 3, 1);
  EXPECT_EQ(t.st.cell_value, Decimal::parse("1"));
  RETRIEVE(t.st, 2, 1);
  EXPECT_EQ(t.st.cell_value, Decimal::parse("0.6667"));
}

// Number cells loaded from older files hold their exponent with "D"; they
// keep their values when their decimals change.
TEST_F(FormatTest, DecimalsKeepTheValueOfANumberTextWithEitherExponentLetter) {
  put(1, 1, 2, "1.5D+20");
  put(2, 1, 2, "2.5E-3");
  // A dot joins the two corners of a range just as the colon does.
  t.type("A1.B1\rD4\r").key(kEnter);
  EXPECT_TRUE(run(cmd_format));
  RETRIEVE(t.st, 1, 1);
  EXPECT_EQ(t.st.cell_value, Decimal::parse("1.5E20"));
  RETRIEVE(t.st, 2, 1);
  EXPECT_EQ(t.st.cell_value, Decimal::parse("0.0025"));
}

TEST_F(FormatTest, DecimalsWithManualRecalculationEvaluateOnlyTheRange) {
  t.st.manual_recalc = 1;
  put(1, 1, 2, "2");
  put(2, 1, 1, "A1/3");
  put(3, 1, 1, "A1/3");
  RECALC(t.st);
  t.type("B1\rD3\r").key(kEnter);
  EXPECT_TRUE(run(cmd_format));
  RETRIEVE(t.st, 2, 1);
  EXPECT_EQ(t.st.cell_value, Decimal::parse("0.667"));
  // The unpacked field gives the count as typed; the extra one exists only in the packed word.
  EXPECT_EQ(t.st.cell_decimals, 3);
  RETRIEVE(t.st, 3, 1);
  EXPECT_EQ(t.st.cell_value, Decimal::parse("0.67"));
  EXPECT_EQ(t.st.recalc_values, 1);

  // "ALL" only sets the default; the values wait for the next recalculation.
  t.type("ALL\rD1\r").key(kEnter);
  EXPECT_TRUE(run(cmd_format));
  RETRIEVE(t.st, 3, 1);
  EXPECT_EQ(t.st.cell_value, Decimal::parse("0.67"));
}

TEST_F(FormatTest, WidthOfAColumnARangeAndAll) {
  const int16_t initial = t.st.col_width[3];
  t.type("B1\rW12\r").key(kEnter);
  EXPECT_TRUE(run(cmd_format));
  EXPECT_EQ(t.st.col_width[2], 12);
  EXPECT_EQ(t.st.col_width[1], initial);
  EXPECT_EQ(t.st.col_width[3], initial);

  // Only the columns of a range matter for Width, so C4:E9 sets columns 3 to 5 whatever its rows.
  // The blank before the 3 covers the first position of the field, which opens with the old width
  // in it.
  t.type("C4:E9\rW 3\r").key(kEnter);
  EXPECT_TRUE(run(cmd_format));
  for (int c = 3; c <= 5; ++c) EXPECT_EQ(t.st.col_width[c], 3) << c;
  EXPECT_EQ(t.st.col_width[6], initial);

  // Width 0 hides; 76 is asked again without the bell.
  t.type("B1\rW76\r");
  EXPECT_FALSE(run(cmd_format));
  EXPECT_EQ(t.bells(), 0);
  EXPECT_EQ(path(), "/Format,B1,Width,76");
  t.keys.keys.clear();
  t.type("B1\rW 0\r").key(kEnter);
  EXPECT_TRUE(run(cmd_format));
  EXPECT_EQ(t.st.col_width[2], 0);

  t.type("ALL\rW12\r").key(kEnter);
  EXPECT_TRUE(run(cmd_format));
  // The widths reach beyond the columns that can hold cells, and ALL sets the whole table as well
  // as the default.
  for (int c = 1; c <= 255; ++c) EXPECT_EQ(t.st.col_width[c], 12) << c;
  EXPECT_EQ(t.st.default_width, 12);
}

// For a range, the field offers the width of its first column, here 15 for D. Backspace leaves the
// width alone and keeps the range, so JL then formats D1.
TEST_F(FormatTest, WidthFieldOffersTheCurrentWidthAndStepsBack) {
  t.st.col_width[4] = 15;
  t.type("D1:F1\rW");
  EXPECT_FALSE(run(cmd_format));
  EXPECT_EQ(path(), "/Format,D1:F1,Width,15");
  EXPECT_EQ(t.cursor_col(), 27);
  t.keys.keys.clear();
  t.type("D1:F1\rW").key(kBackspace).type("JL").key(kEnter);
  EXPECT_TRUE(run(cmd_format));
  EXPECT_EQ(t.st.col_width[4], 15);
  EXPECT_EQ(word1(4, 1), 0x6000);
  // Letters are not digits: the field refuses them with the bell.
  t.type("D1\rWX\r").key(kEnter);
  EXPECT_TRUE(run(cmd_format));
  EXPECT_EQ(t.bells(), 1);
  EXPECT_EQ(t.st.col_width[4], 15);
}

// Cells and widths are not reset between seeds, so a later burst runs on whatever the earlier ones
// left. Whatever is typed, widths stay within 75, the used area stays within the sheet, and the
// entries survive, since formatting never edits them.
TEST_F(FormatTest, BurstsOfAnyKeysEndCleanly) {
  put(1, 1, 2, "5");
  put(2, 2, 1, "A1*2");
  for (unsigned seed = 1; seed <= 30; ++seed) {
    t.keys.keys.clear();
    type_burst(seed, 300);
    EXPECT_TRUE(run_until_keys_used(cmd_format)) << seed;
    for (int c = 1; c <= 255; ++c) EXPECT_LE(t.st.col_width[c], 75) << seed;
    EXPECT_LE(t.st.last_col, t.st.max_cols) << seed;
    EXPECT_LE(t.st.last_row, t.st.max_rows) << seed;
  }
  EXPECT_EQ(entry_of(1, 1), "5");
  EXPECT_EQ(entry_of(2, 2), "A1*2");
}

TEST_F(FormatTest, TheScreenShowsProtectionAndWidths) {
  t.st.protect_color = 0x4E;
  put(1, 1, 2, "5");
  put(2, 2, 3, "Text");
  put(3, 2, 2, "7");
  RECALC(t.st);
  draw_window(t.st);
  // The cells of column A start at screen column 4, so with width w its last character is at 3 + w
  // and column B begins one further on.
  const int a_end = 3 + t.st.col_width[1];
  EXPECT_EQ(t.attr(row_line(2), a_end), t.st.display_color);

  // Protected cells, empty ones included, are drawn in the protect colour.
  t.type("A2:B2\rPA").key(kEnter);
  EXPECT_TRUE(run(cmd_format));
  EXPECT_EQ(t.attr(row_line(2), a_end), 0x4E);
  EXPECT_EQ(t.attr(row_line(2), a_end + 1), 0x4E);
  EXPECT_EQ(t.attr(row_line(3), a_end), t.st.display_color);

  // Width 0 hides column B: no letter, no cells.
  t.type("B1\rW 0\r").key(kEnter);
  EXPECT_TRUE(run(cmd_format));
  const std::string border = t.line(t.st.sheet_top_line);
  EXPECT_NE(border.find('A'), std::string::npos);
  EXPECT_EQ(border.find('B'), std::string::npos);
  EXPECT_NE(border.find('C'), std::string::npos);
  EXPECT_EQ(row_text(2).find("Text"), std::string::npos);
  EXPECT_NE(row_text(2).find("7.00"), std::string::npos);

  t.type("ALL\rW 5\r").key(kEnter);
  EXPECT_TRUE(run(cmd_format));
  EXPECT_EQ(row_text(1), " 5.00");
  // Five positions per column: A2 is empty, B2 shows "Text" and one blank, C2 shows one blank and
  // 7.00. Column B is back because ALL also replaced its width of 0.
  EXPECT_EQ(row_text(2), "     Text  7.00");
}

// Runs the whole program instead of the command alone: the slash opens the menu, F picks Format,
// and the last Enter returns to the worksheet, whose entry line shows A1 again.
TEST_F(FormatTest, ReachedFromTheWorksheetPrompt) {
  put(1, 1, 2, "5");
  t.type("/FA1\rJL$Y\r");
  t.run("MOXTAB2");
  EXPECT_TRUE(t.script_ended());
  EXPECT_EQ(word1(1, 1), 0x6080);
  EXPECT_EQ(t.entry().substr(0, 6), "A1   >");
}

// With no free slot the command must end without touching a cell and report it through
// memory_full, even though the script holds a valid range and option.
TEST_F(FormatTest, FullCellStoreRefusesTheCommand) {
  t.st.free_slots = 0;
  t.type("A1\rJL").key(kEnter);
  EXPECT_TRUE(run(cmd_format));
  EXPECT_EQ(t.st.memory_full, 1);
  EXPECT_EQ(word1(1, 1), 0);
}

TEST_F(FormatTest, CellsAreVisitedFromTheLastColumnAndRowBackwards) {
  // A pool of about 2000 blocks fills up long before 64 x 256 formatted
  // empty cells are stored: the cells formatted are the last ones.
  t.platform.memory_paragraphs = 2100;
  // The smaller memory size must be in place before the pool bounds are worked out and the store
  // is emptied, or the sheet would not fill up.
  pool_bounds(t.st);
  ZAP(t.st);
  t.st.keep_values = 0;
  t.type("A1:BL256\rJL").key(kEnter);
  EXPECT_TRUE(run(cmd_format));
  EXPECT_EQ(t.st.memory_full, 1);
  EXPECT_EQ(word1(64, 256), 0x6000);
  EXPECT_EQ(word1(64, 1), 0x6000);
  // Columns 64 to 58 take 7 * 256 = 1792 records, so a pool of about 2000 still reaches the bottom
  // of column 57. Column 40 would need more than 6000.
  EXPECT_EQ(word1(57, 256), 0x6000);
  EXPECT_EQ(word1(1, 1), 0);
  EXPECT_EQ(word1(1, 256), 0);
  EXPECT_EQ(word1(40, 256), 0);
}

}  // namespace
}  // namespace mox::test
