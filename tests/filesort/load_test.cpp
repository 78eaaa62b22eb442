// Load in the worksheet form: All, Part and Consolidate, the questions of
// the dialogue, the cell loop with Esc, memory full, a file that ends too
// soon, widths and settings read back with the window and titles, and
// files of every kind of damage.
#include "filesort/load.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "filesort/files_fixture.h"
#include "filesort/sheetfile.h"
#include "platform/virtual.h"

namespace mox::test {
namespace {

using Lines = std::vector<std::string>;

// Builds worksheet files line by line, loads them, and compares the cells, widths, settings and
// screen with what the file should give. Tests of the dialogue and of the return to MOXTAB2 go
// through load, which types the name and answers into the whole command; tests of the reading
// alone use load_core, which calls load_cells directly. All state sits in t.st and the key queue,
// so tables that reload into an empty sheet call ZAP for each case and drop leftover keys where a
// case may leave some.
std::string join(const Lines& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

// A worksheet file of the records (five lines each), the widths and the
// settings.
std::string sheet(const Lines& records, const Lines& widths = {" 11 "},
                  const Lines& settings = default_sheet_settings) {
  // The order is fixed: header, records, END, widths, END, settings. The settings have no END of
  // their own; they are 31 lines known only by their position, so a test changes one by its index,
  // such as settings[4] for the decimals.
  Lines all = {"MOX-TAB 3.0"};
  all.insert(all.end(), records.begin(), records.end());
  all.push_back("END");
  all.insert(all.end(), widths.begin(), widths.end());
  all.push_back("END");
  all.insert(all.end(), settings.begin(), settings.end());
  return join(all);
}

class LoadTest : public FilesTest {
 protected:
  // Loads `name` through the whole command with the given answers after
  // the name.
  void load(const std::string& name, std::string_view answers) {
    run('L', name + "\r" + std::string(answers));
  }
  // The cell loop alone on the file, as the command runs it after its
  // questions, without the worksheet program resuming afterwards.
  SheetLoadEnd load_core(const std::string& name, SheetLoadMode mode = SheetLoadMode::all,
                         int16_t c1 = 1, int16_t r1 = 1, int16_t c2 = 255, int16_t r2 = 32767) {
    State& st = t.st;
    st.double_escape = 0;
    st.files.open_input(st.data_file, name);
    std::string header;
    // The header line has to be taken off first, because load_cells expects the file to stand at
    // the first record. Otherwise the groups of five lines would all be read one line out of step.
    st.files.read_line(st.data_file, header);
    SheetLoadEnd end = load_cells(st, mode, c1, r1, c2, r2);
    st.files.close(st.data_file);
    return end;
  }
  // Looks at the index of each cell up to max_cols and max_rows and expects 0, which means nothing
  // stored, outside the given rectangle. Cells inside it are not looked at. The ASSERT ends this
  // helper at the first stray cell, so one bad load does not print thousands of failures.
  void expect_empty_outside(int16_t c1, int16_t r1, int16_t c2, int16_t r2) {
    for (int16_t r = 1; r <= t.st.max_rows; ++r)
      for (int16_t c = 1; c <= t.st.max_cols; ++c) {
        if (c < c1 || c > c2 || r < r1 || r > r2) {
          ASSERT_EQ(index_entry(t.st, c, r), 0) << "cell " << c << "," << r;
        }
      }
  }
};

TEST_F(LoadTest, SavedWorksheetLoadsBackCellForCell) {
  // The cells share out the format fields: justify on B2, four more on C1 and the other five on
  // A3, so each field that put clears is set somewhere. D4 is an empty text, which must come back
  // as a text cell and not vanish.
  number(1, 1, "5");
  put(2, 2, 3, "Total", Decimal(), [](State& st) { st.cell_justify = 2; });
  put(3, 1, 1, "A1+B1", Decimal::from_int(5), [](State& st) {
    st.cell_decimals = 14;
    st.cell_bargraph = 3;
    st.cell_protected = 1;
    st.cell_hide = 2;
  });
  put(1, 3, 2, "-1.25", Decimal::parse("-1.25"), [](State& st) {
    st.cell_zero_blank = 2;
    st.cell_percent = 1;
    st.cell_dollar = 2;
    st.cell_parens = 2;
    st.cell_commas = 1;
  });
  text(4, 4, "");
  run('S', "RT\r");
  ASSERT_TRUE(t.has_file("RT"));
  const std::string saved = t.read_file("RT");
  // Empties the sheet, so whatever is found afterwards can only have come from the file.
  ZAP(t.st);
  load("RT", "A");
  ASSERT_EQ(t.started().back(), "MOXTAB2") << t.screen();
  // The formats read back are the formats written.
  RETRIEVE(t.st, 1, 1);
  EXPECT_EQ(t.st.cell_type, 2);
  EXPECT_EQ(t.st.cell_text, "5");
  EXPECT_EQ(t.st.cell_value, Decimal::from_int(5));
  RETRIEVE(t.st, 2, 2);
  EXPECT_EQ(t.st.cell_type, 3);
  EXPECT_EQ(t.st.cell_text, "Total");
  EXPECT_EQ(t.st.cell_justify, 2);
  RETRIEVE(t.st, 3, 1);
  EXPECT_EQ(t.st.cell_type, 1);
  EXPECT_EQ(t.st.cell_value, Decimal::from_int(5));
  EXPECT_FALSE(t.st.cell_code.empty()) << "formula code parsed at load";
  EXPECT_EQ(t.st.cell_decimals, 14);
  EXPECT_EQ(t.st.cell_bargraph, 3);
  EXPECT_EQ(t.st.cell_protected, 1);
  EXPECT_EQ(t.st.cell_hide, 2);
  RETRIEVE(t.st, 1, 3);
  EXPECT_EQ(t.st.cell_type, 2);
  EXPECT_EQ(t.st.cell_value, Decimal::parse("-1.25"));
  EXPECT_FALSE(t.st.cell_code.empty());
  EXPECT_EQ(t.st.cell_zero_blank, 2);
  EXPECT_EQ(t.st.cell_percent, 1);
  EXPECT_EQ(t.st.cell_dollar, 2);
  EXPECT_EQ(t.st.cell_parens, 2);
  EXPECT_EQ(t.st.cell_commas, 1);
  RETRIEVE(t.st, 4, 4);
  EXPECT_EQ(t.st.cell_type, 3);
  EXPECT_EQ(t.st.recompute_errors, 0);
  EXPECT_EQ(t.st.sheet_changed, 0);
  // Saving what was loaded gives the same file.
  run('S', "RT2\r");
  EXPECT_EQ(t.read_file("RT2"), saved);
  EXPECT_EQ(t.read_file("RT"), saved);
}

TEST_F(LoadTest, RecordsAreDecodedByTheirLetters) {
  // The letter alone does not settle the type. For V and F it is the entry that decides: a
  // constant makes a number (type 2), anything else a formula (type 1). So F with entry 3 becomes
  // a number and V with A1+B1 a formula that keeps its saved value 7.
  struct Case {
    Lines record;  // lines 3 to 5
    int16_t type;
    const char* text;  // the cell text, decoded
    const char* value;
  } const table[] = {
      {{"V", " 5 ", "5"}, 2, "5", "5"},
      {{"V", " 7 ", "A1+B1"}, 1, "A1+B1", "7"},  // not constant: a formula
      {{"F", " 3 ", "3"}, 2, "3", "3"},          // constant: a number
      {{"F", " 9 ", ""}, 2, "9", "9"},           // no entry: the value's text
      {{"F", "-1D-15 ", "A1/0"}, 1, "A1/0", "-1D-15"},
      {{"T", "hello", ""}, 3, "hello", "0"},
      {{"TC", "  blanks kept ", ""}, 3, "  blanks kept ", "0"},
      {{"Q", "x", "y"}, 0, "", "0"},  // unknown type: empty
      {{"", "x", "y"}, 0, "", "0"},
      {{"V", "1E999", "1"}, 2, "1", "-1D-15"},  // value beyond the numbers
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.record[0] + "/" + c.record[1] + "/" + c.record[2]);
    ZAP(t.st);
    Lines rec = {" 2 ", " 3 "};
    rec.insert(rec.end(), c.record.begin(), c.record.end());
    t.write_file("R", sheet(rec));
    // Cleared so that the count checked below belongs to this record alone. A record whose value
    // is the error marker must raise it to 1.
    t.st.recompute_errors = 0;
    load_core("R");
    RETRIEVE(t.st, 2, 3);
    EXPECT_EQ(t.st.cell_type, c.type);
    // Cell texts are stored encoded, and DECODE works on work_text, so the text is copied there
    // before it can be compared with the plain one.
    t.st.work_text = t.st.cell_text;
    DECODE(t.st);
    EXPECT_EQ(t.st.work_text, c.text);
    EXPECT_EQ(t.st.cell_value, Decimal::parse(c.value));
    EXPECT_EQ(t.st.recompute_errors, Decimal::parse(c.value).is_error_marker() ? 1 : 0);
  }
}

TEST_F(LoadTest, FormulaSavedWithTheErrorValueIsEvaluatedOnReturn) {
  // B1 is saved with the error marker although A1*2 can be worked out. With A1 at 5 the cell must
  // show 10 after the return, not the marker from the file.
  t.write_file("E", sheet({" 1 ", " 1 ", "V", " 5 ", "5", " 2 ", " 1 ", "F", "-1D-15 ", "A1*2"}));
  load("E", "A");
  ASSERT_EQ(t.started(), (std::vector<std::string>{"MOXTAB4", "MOXTAB2"})) << t.screen();
  RETRIEVE(t.st, 2, 1);
  EXPECT_EQ(t.st.cell_type, 1);
  EXPECT_EQ(t.st.cell_value, Decimal::from_int(10));
  EXPECT_EQ(t.st.sheet_file, "E");
}

TEST_F(LoadTest, HeaderLines) {
  // The start MOX-TAB is what counts: any version, none at all or even MOX-TABLE will do. Small
  // letters are refused, and so is MOX-TAB.MSG although it begins the same way.
  struct Case {
    const char* first;
    bool accepted;
  } const table[] = {
      {"MOX-TAB 3.0", true},  {"MOX-TAB 2.1", true}, {"MOX-TAB", true}, {"MOX-TABLE", true},
      {"MOX-TAB.MSG", false}, {"MOXTAB 3.0", false}, {"", false},       {"mox-tab 3.0", false},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.first);
    ZAP(t.st);
    t.keys.keys.clear();
    std::string file = sheet({" 1 ", " 1 ", "V", " 5 ", "5"});
    // The standard header is 11 characters long, so this swaps that text and leaves its line end
    // in place.
    file.replace(0, 11, c.first);
    t.write_file("H", file);
    // A refused file gets no answers queued. The script then ends inside the Load dialogue, where
    // the message can still be read.
    load("H", c.accepted ? "A" : "");
    if (c.accepted) {
      EXPECT_EQ(t.started().back(), "MOXTAB2");
      EXPECT_EQ(index_entry(t.st, 1, 1) != 0, true);
    } else {
      ASSERT_TRUE(t.script_ended());
      EXPECT_EQ(t.started().back(), "MOXTAB4");
      EXPECT_TRUE(t.shows("File is not a MOX-TAB spreadsheet.")) << t.screen();
      EXPECT_EQ(index_entry(t.st, 1, 1), 0);
    }
  }
}

TEST_F(LoadTest, MissingFileIsRefusedAndAskedAgain) {
  run('L', "NOSUCH\r");
  ASSERT_TRUE(t.script_ended());
  EXPECT_TRUE(t.shows("There is no file with this name.")) << t.screen();
  // The refused name stays on the entry line to be corrected; the compared text is filled with
  // blanks to 20 characters.
  EXPECT_EQ(t.text(t.st.entry_line, 7, 20), "/Load,NOSUCH        ");
}

TEST_F(LoadTest, PartLoadsOnlyTheRangeButAllWidthsAndSettings) {
  Lines recs;
  // Each item is a column and a row. A1, B2 and B1 lie in A1:B2, while C1 and A3 do not. B1 comes
  // after the two that are left out, so it is found only if a skipped record still uses up its
  // five lines.
  for (const char* pos : {"1 1", "2 2", "3 1", "1 3", "2 1"}) {
    std::string p(pos);
    recs.insert(recs.end(), {" " + p.substr(0, 1) + " ", " " + p.substr(2) + " ", "V", " 1 ", "1"});
  }
  Lines settings = default_sheet_settings;
  settings[4] = " 4 ";  // decimals
  t.write_file("P", sheet(recs, {" 3 ", " 4 ", " 5 "}, settings));
  load("P", "PA1:B2\r");
  ASSERT_EQ(t.started().back(), "MOXTAB2") << t.screen();
  EXPECT_NE(index_entry(t.st, 1, 1), 0);
  EXPECT_NE(index_entry(t.st, 2, 2), 0);
  EXPECT_NE(index_entry(t.st, 2, 1), 0);
  EXPECT_EQ(index_entry(t.st, 3, 1), 0);
  EXPECT_EQ(index_entry(t.st, 1, 3), 0);
  // Column C lies outside the range, yet its width is taken: the range limits the cells only.
  EXPECT_EQ(t.st.col_width[1], 3);
  EXPECT_EQ(t.st.col_width[3], 5);
  EXPECT_EQ(t.st.glob_decimals, 4);
}

TEST_F(LoadTest, ConsolidateAddsIntoNumberAndEmptyCells) {
  // A1 holds 5 and the file brings 3, giving 8 with the sheet's own three decimals kept. A text or
  // formula already in the sheet stays as it is, an empty cell takes the number without the file's
  // format (A4 gets 2.5 but not the R), and texts and formulas in the file are passed over (A5 and
  // A6 stay empty).
  put(1, 1, 2, "5", Decimal::from_int(5), [](State& st) { st.cell_decimals = 3; });
  text(1, 2, "words");
  formula(1, 3, "A1+1", Decimal::from_int(6));
  t.st.sheet_changed = 0;
  t.write_file("C",
               sheet({" 1 ",   " 1 ", "V",    " 3 ", "3",   " 1 ",  " 2 ",       "V",      " 4 ",
                      "4",     " 1 ", " 3 ",  "V",   " 5 ", "5",    " 1 ",       " 4 ",    "VR",
                      " 2.5 ", "2.5", " 1 ",  " 5 ", "T",   "text", "",          " 1 ",    " 6 ",
                      "F",     " 8 ", "A1+1", " 2 ", " 1 ", "V",    " 1.5D+20 ", "1.5D+20"}));
  load("C", "C");
  ASSERT_EQ(t.started().back(), "MOXTAB2") << t.screen();
  RETRIEVE(t.st, 1, 1);
  EXPECT_EQ(t.st.cell_type, 2);
  EXPECT_EQ(t.st.cell_text, "8");
  EXPECT_EQ(t.st.cell_decimals, 3);
  RETRIEVE(t.st, 1, 2);
  EXPECT_EQ(t.st.cell_text, "words");
  RETRIEVE(t.st, 1, 3);
  EXPECT_EQ(t.st.cell_type, 1);
  RETRIEVE(t.st, 1, 4);
  EXPECT_EQ(t.st.cell_type, 2);
  EXPECT_EQ(t.st.cell_text, "2.5");
  EXPECT_EQ(t.st.cell_justify, 0);
  EXPECT_EQ(index_entry(t.st, 1, 5), 0);
  EXPECT_EQ(index_entry(t.st, 1, 6), 0);
  // The text of a sum writes its exponent with "E", which the parser reads.
  RETRIEVE(t.st, 2, 1);
  EXPECT_EQ(t.st.cell_text, "1.5E+20");
  // Consolidating marks the sheet as changed, since it no longer matches a file; after a plain
  // load the flag is 0.
  EXPECT_EQ(t.st.sheet_changed, 1);
}

TEST_F(LoadTest, NotEmptyQuestion) {
  const std::string file = sheet({" 1 ", " 1 ", "V", " 5 ", "5"});
  // Z clears the sheet before the load, while Enter loads over it and the old C3 survives. Esc and
  // Backspace store nothing: after Esc only the name stands on the entry line, after Backspace the
  // name and ALL.
  struct Case {
    const char* answers;
    bool loaded;
    bool old_kept;
    const char* entry;  // what the entry line shows when the script ends ("" = returned)
  } const table[] = {
      {"AZ", true, false, ""},
      {"A\r", true, true, ""},
      {"Ax\r", true, true, ""},
      {"A\x1b", false, true, "/Load,F             "},
      {"A\b", false, true, "/Load,F,ALL"},
      {"C", true, true, ""},  // Consolidate never asks
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.answers);
    ZAP(t.st);
    t.keys.keys.clear();
    text(3, 3, "old");
    t.st.sheet_changed = 0;
    t.write_file("F", file);
    load("F", c.answers);
    EXPECT_EQ(index_entry(t.st, 1, 1) != 0, c.loaded) << t.screen();
    EXPECT_EQ(index_entry(t.st, 3, 3) != 0, c.old_kept);
    if (*c.entry) {
      ASSERT_TRUE(t.script_ended());
      EXPECT_EQ(t.text(t.st.entry_line, 7, static_cast<int>(strlen(c.entry))), c.entry)
          << t.screen();
    } else {
      EXPECT_EQ(t.started().back(), "MOXTAB2");
    }
  }
}

TEST_F(LoadTest, ModeQuestionKeys) {
  t.write_file("M", sheet({" 1 ", " 1 ", "V", " 5 ", "5"}));
  // A, Enter and the comma all choose All. The question mark gets a bell and the question waits
  // for another key. The sheet is empty in each case, so the question about a sheet that is not
  // empty does not come in between.
  struct Case {
    const char* answers;
    bool loaded;
  } const table[] = {
      {"a", true}, {"\r", true}, {",", true}, {"?A", true}, {"\x1b", false}, {"P\x1b\x1b", false},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.answers);
    ZAP(t.st);
    t.keys.keys.clear();
    const int bells = t.bells();
    load("M", c.answers);
    EXPECT_EQ(index_entry(t.st, 1, 1) != 0, c.loaded) << t.screen();
    if (c.answers[0] == '?') {
      EXPECT_GT(t.bells(), bells);
    }
  }
}

// Keys from the script; once they are used up, nothing is typed for
// `quiet_polls` polls, then Esc.
class EscAfter : public pc::KeySource {
 public:
  EscAfter(pc::ScriptedKeys& inner, int quiet_polls) : inner_(inner), quiet_(quiet_polls) {}
  // Scripted keys go first, so the dialogue gets its answers before the counting starts. After
  // that each call uses up one quiet poll, which ties the moment of the Esc to the number of polls
  // and not to time.
  bool key_waiting() override {
    if (inner_.key_waiting()) return true;
    if (quiet_ > 0) {
      --quiet_;
      return false;
    }
    return quiet_ == 0;
  }
  // Asks through key_waiting, so a wait uses up a quiet poll as well.
  bool wait_key(int timeout_ms) override { return key_waiting() || inner_.wait_key(timeout_ms); }
  pc::BiosKey read_key() override {
    if (inner_.key_waiting()) return inner_.read_key();
    if (quiet_ == 0) {
      // Marks the Esc as spent. From then on key_waiting reports nothing of its own, and reads go
      // back to the script.
      quiet_ = -1;
      return pc::BiosKey{27, 1};
    }
    return inner_.read_key();
  }

 private:
  pc::ScriptedKeys& inner_;
  // Above 0 it is the number of polls still to pass, 0 means the Esc is ready, and -1 that it has
  // been handed out.
  int quiet_;
};

TEST_F(LoadTest, EscInTheCellLoopKeepsTheCellsReadSoFar) {
  Lines recs;
  for (int r = 1; r <= 5; ++r)
    recs.insert(recs.end(), {" 1 ", " " + std::to_string(r) + " ", "V", " 1 ", "1"});
  Lines settings = default_sheet_settings;
  settings[4] = " 5 ";
  t.write_file("ESC", sheet(recs, {" 20 "}, settings));
  // Two quiet polls let two records through: the count goes from 2 to 1 to 0, and the third poll
  // finds the Esc. Rows 1 and 2 are therefore stored and rows 3 to 5 are not.
  EscAfter keys(t.keys, 2);
  t.platform.keys = &keys;
  load("ESC", "A");
  // The script must be put back before the test ends, because keys is a local object and the
  // platform would be left pointing at one that is gone.
  t.platform.keys = &t.keys;
  for (int16_t r = 1; r <= 5; ++r) EXPECT_EQ(index_entry(t.st, 1, r) != 0, r <= 2) << r;
  // The file offers width 20 and 5 decimals. The values still standing at 11 and 2 show that Esc
  // also skips the widths and settings, while the file name is taken all the same.
  EXPECT_EQ(t.st.col_width[1], 11);
  EXPECT_EQ(t.st.glob_decimals, 2);
  EXPECT_EQ(t.st.sheet_file, "ESC");
  EXPECT_EQ(t.started().back(), "MOXTAB2");
}

TEST_F(LoadTest, FileEndingInsideTheCells) {
  const Lines rec1 = {" 1 ", " 1 ", "V", " 1 ", "1"};
  const Lines rec2 = {" 1 ", " 2 ", "V", " 2 ", "2"};
  // The second record is cut after 0 to 4 of its five lines, and no END follows. The complete
  // first record must stay, and the broken one must store nothing, even with only its last line
  // missing.
  for (size_t cut = 0; cut < 5; ++cut) {
    SCOPED_TRACE(cut);
    ZAP(t.st);
    t.keys.keys.clear();
    Lines all = {"MOX-TAB 3.0"};
    all.insert(all.end(), rec1.begin(), rec1.end());
    all.insert(all.end(), rec2.begin(), rec2.begin() + static_cast<long>(cut));
    std::string bytes = join(all);
    if (cut == 4) bytes.pop_back();  // no line end after the last line either
    t.write_file("CUT", bytes);
    load("CUT", "A");
    ASSERT_TRUE(t.script_ended());
    EXPECT_TRUE(t.shows(TestSystem::message(99))) << t.screen();
    EXPECT_NE(index_entry(t.st, 1, 1), 0);
    EXPECT_EQ(index_entry(t.st, 1, 2), 0);
    // Enter goes on as at the end of the cells: a file without widths and
    // settings changes neither.
    ZAP(t.st);
    t.keys.keys.clear();
    load("CUT", "Ax\r");
    EXPECT_EQ(t.started().back(), "MOXTAB2") << t.screen();
    EXPECT_NE(index_entry(t.st, 1, 1), 0);
    EXPECT_EQ(t.st.col_width[1], 11);
    EXPECT_EQ(t.read_file("CUT"), bytes);
  }
}

TEST_F(LoadTest, MemoryFullStoresWhatFitsAndSaysSo) {
  // A pool of about 3000 blocks, far fewer than the file's cells need.
  TestSystem& small = t;
  small.platform.memory_paragraphs = 3000;
  // The bounds of the pool come from the memory size, so they are worked out again after the
  // change; ZAP then sets up an empty sheet within them.
  pool_bounds(small.st);
  ZAP(small.st);
  Lines recs;
  // These are 16 times 160, or 2560, text cells. They are written row by row, so A1 is stored
  // first and P160 would be last, which is why those two are checked once the pool has run out.
  for (int r = 1; r <= 160; ++r)
    for (int c = 1; c <= 16; ++c)
      recs.insert(recs.end(), {" " + std::to_string(c) + " ", " " + std::to_string(r) + " ", "T",
                               "a text of some length", ""});
  Lines settings = default_sheet_settings;
  settings[4] = " 6 ";
  small.write_file("BIG", sheet(recs, {" 9 "}, settings));
  small.st.double_escape = 0;
  small.st.key_code = 'L';
  small.type("BIG\rA");
  small.run("MOXTAB4");
  ASSERT_TRUE(small.script_ended());
  EXPECT_TRUE(small.shows(TestSystem::message(82))) << small.screen();
  EXPECT_EQ(small.st.memory_full, 1);
  EXPECT_NE(index_entry(small.st, 1, 1), 0);
  EXPECT_EQ(index_entry(small.st, 16, 160), 0);
  // With Enter typed ahead the load goes on to the widths and settings.
  small.keys.keys.clear();
  ZAP(small.st);
  small.st.memory_full = 0;
  run('L', "BIG\rA\r");
  EXPECT_EQ(small.started().back(), "MOXTAB2") << small.screen();
  EXPECT_EQ(small.st.col_width[1], 9);
  EXPECT_EQ(small.st.glob_decimals, 6);
  // With no room left the command does not even ask for a name.
  small.st.free_slots = 0;
  small.st.memory_full = 0;
  small.st.double_escape = 0;
  small.st.key_code = 'L';
  small.run("MOXTAB4");
  EXPECT_EQ(small.st.memory_full, 1);
  EXPECT_EQ(small.started().back(), "MOXTAB2");
}

TEST_F(LoadTest, TextsLongerThanACellHoldsAreCutAndCounted) {
  // A text cell without format holds 198 characters; a right-justified one
  // gives two of them to its format.
  t.write_file("LONG", sheet({" 1 ", " 1 ", "T", std::string(250, 'a'), "",  //
                              " 1 ", " 2 ", "T", std::string(198, 'b'), "",  //
                              " 1 ", " 3 ", "TR", std::string(198, 'c'), ""}));
  t.st.double_escape = 0;
  t.st.key_code = 'L';
  t.type("LONG\rA");
  t.run("MOXTAB4");
  ASSERT_TRUE(t.script_ended());
  // Two is the right count: the 250 letters are cut to 198 and the 198 of the right-justified cell
  // to 196, but the 198 without a format fit exactly and are not counted.
  EXPECT_TRUE(t.shows("2 texts were longer than a cell holds and were cut. Press ENTER."))
      << t.screen();
  RETRIEVE(t.st, 1, 1);
  EXPECT_EQ(t.st.cell_text, std::string(198, 'a'));
  RETRIEVE(t.st, 1, 2);
  EXPECT_EQ(t.st.cell_text, std::string(198, 'b'));
  RETRIEVE(t.st, 1, 3);
  EXPECT_EQ(t.st.cell_text, std::string(196, 'c'));
  // With Enter typed ahead the load goes on to the worksheet.
  t.keys.keys.clear();
  ZAP(t.st);
  run('L', "LONG\rA\r");
  EXPECT_EQ(t.started().back(), "MOXTAB2") << t.screen();
}

// A file saved from a larger worksheet: the cells that have no place here
// are left out and counted; a Part load, which asks for fewer, is silent.
TEST_F(LoadTest, CellsBeyondTheWorksheetAreCounted) {
  // The records below are chosen for a sheet of 64 by 256, so another size would make the expected
  // count wrong.
  ASSERT_EQ(t.st.max_cols, 64);
  ASSERT_EQ(t.st.max_rows, 256);
  // Column 65, the cell at 255 and 32767, and row 257 are the three left out. Column 64 with row
  // 256 is the last corner that still has a place and must be loaded.
  t.write_file("WIDE", sheet({" 1 ",   " 1 ",     "V", " 5 ", "5",  //
                              " 65 ",  " 1 ",     "V", " 6 ", "6",  //
                              " 255 ", " 32767 ", "V", " 7 ", "7",  //
                              " 2 ",   " 257 ",   "V", " 8 ", "8",  //
                              " 64 ",  " 256 ",   "V", " 9 ", "9"}));
  t.st.double_escape = 0;
  t.st.key_code = 'L';
  t.type("WIDE\rA");
  t.run("MOXTAB4");
  EXPECT_TRUE(t.shows("3 cells lie beyond the worksheet and were not loaded. Press ENTER."))
      << t.screen();
  fetch_value(t.st, 1, 1);
  EXPECT_EQ(t.st.cell_value, Decimal::from_int(5));
  fetch_value(t.st, 64, 256);
  EXPECT_EQ(t.st.cell_value, Decimal::from_int(9));
  t.keys.keys.clear();
  ZAP(t.st);
  // BL is column 64 (2 times 26 plus 12), so this range is the whole sheet. The same three cells
  // are left out, this time without a report.
  run('L', "WIDE\rPA1:BL256\r");
  EXPECT_FALSE(t.shows("beyond the worksheet")) << t.screen();
  fetch_value(t.st, 64, 256);
  EXPECT_EQ(t.st.cell_value, Decimal::from_int(9));
}

TEST_F(LoadTest, WidthsBeyondTheWorksheetAreIgnored) {
  Lines widths;
  // Column c gets width c modulo 20, for example 1 for column 1 and 4 for column 64. Entries 2 and
  // 3 of the list belong to columns 3 and 4 and are then spoilt, so those columns must keep 11.
  for (int c = 1; c <= 70; ++c) widths.push_back(" " + std::to_string(c % 20) + " ");
  widths[2] = " 99 ";  // not a width
  widths[3] = "-1 ";
  Lines settings = default_sheet_settings;
  settings[4] = " 7 ";
  t.write_file("W", sheet({" 1 ", " 1 ", "V", " 5 ", "5"}, widths, settings));
  ASSERT_EQ(t.st.max_cols, 64);
  // A marker just past the last column: the file has width 5 for column 65, so a load that ran on
  // would replace the 11.
  t.st.col_width[65] = 11;
  load_core("W");
  EXPECT_EQ(t.st.col_width[1], 1);
  EXPECT_EQ(t.st.col_width[3], 11);
  EXPECT_EQ(t.st.col_width[4], 11);
  EXPECT_EQ(t.st.col_width[64], 4);
  EXPECT_EQ(t.st.col_width[65], 11);
  // The settings are found only if the surplus widths are read up to END as well and not taken for
  // settings.
  EXPECT_EQ(t.st.glob_decimals, 7);
}

TEST_F(LoadTest, SettingsAreReadBack) {
  // Several settings are stored as another number than the one in the file: F for the decimals
  // becomes 14, R for the justification 2, N and Y become 1 and 2, and the bar graph's 3 becomes
  // 4. The others checked below are taken as they stand, except the left column.
  Lines s = {" 3 ", " 9 ", " 0 ", " 0 ", "F",   "R",   "N",    "Y",   " 132 ", " 66 ", "PB",
             " 5 ", "3",   "Y",   "N",   "Y",   " 1 ", " 1 ",  " 4 ", " 2 ",   " 1 ",  " 2 ",
             " 7 ", " 8 ", " 4 ", " 2 ", " 0 ", " 0 ", " 77 ", " 1 ", " 1 "};
  t.write_file("S", sheet({}, {" 11 "}, s));
  load_core("S");
  const State& st = t.st;
  EXPECT_EQ(st.cursor_col, 3);
  EXPECT_EQ(st.cursor_row, 9);
  EXPECT_EQ(st.calc_by_rows, 0);
  EXPECT_EQ(st.border_on, 0);
  EXPECT_EQ(st.glob_decimals, 14);
  EXPECT_EQ(st.glob_justify, 2);
  EXPECT_EQ(st.glob_commas, 1);
  EXPECT_EQ(st.glob_zero_blank, 2);
  EXPECT_EQ(st.print_width, 132);
  EXPECT_EQ(st.page_lines, 66);
  EXPECT_EQ(st.print_options, "PB");
  EXPECT_EQ(st.left_margin, 5);
  EXPECT_EQ(st.glob_bargraph, 4);
  EXPECT_EQ(st.glob_dollar, 2);
  EXPECT_EQ(st.glob_parens, 1);
  EXPECT_EQ(st.glob_percent, 2);
  EXPECT_EQ(st.manual_recalc, 1);
  EXPECT_EQ(st.global_formulas, 1);
  EXPECT_EQ(st.top_margin, 4);
  EXPECT_EQ(st.copies, 2);
  EXPECT_EQ(st.heading_top, 1);
  EXPECT_EQ(st.heading_bottom, 2);
  EXPECT_EQ(st.footing_top, 7);
  EXPECT_EQ(st.footing_bottom, 8);
  EXPECT_EQ(st.top_row, 4);
  EXPECT_EQ(st.left_col, 0);  // no titles: the window's columns are placed again
  // Tells the worksheet program to draw the window and the border again, since the loaded settings
  // may have moved both.
  EXPECT_EQ(st.redraw_pending, 1);
  EXPECT_EQ(st.border_drawn, 0);
}

TEST_F(LoadTest, TitlesAndWindowAfterALoad) {
  // The number of title rows is the first free row less the first title row: 1 and 4 give 3, and
  // the window loses as many. Title columns work the same way, 2 and 5 giving 3, but cost no rows.
  // The left column 2 from the file is kept only where there are titles.
  struct Case {
    const char* title_row1;
    const char* title_col1;
    const char* free_col;
    const char* free_row;
    int16_t title_rows, title_cols, window_less, left_col;
  } const table[] = {
      {" 1 ", " 0 ", " 1 ", " 4 ", 3, 0, 3, 2},   {" 0 ", " 2 ", " 5 ", " 1 ", 0, 3, 0, 2},
      {" 2 ", " 1 ", " 3 ", " 5 ", 3, 2, 3, 2},   {" 0 ", " 0 ", " 9 ", " 9 ", 0, 0, 0, 0},
      {" 5 ", " 0 ", " 1 ", " 2 ", 0, 0, 0, 0},    // first free row above the titles
      {" 1 ", " 0 ", " 1 ", " 200 ", 0, 0, 0, 0},  // more title rows than the window
  };
  // Taken once, before the loop, and there is no ZAP between the cases. Each load must therefore
  // give back the rows taken by the titles before it: the second case expects the full window
  // after the first has taken three.
  const int16_t window = t.st.window_rows;
  for (const Case& c : table) {
    SCOPED_TRACE(std::string(c.title_row1) + c.title_col1 + c.free_col + c.free_row);
    Lines s = default_sheet_settings;
    s[25] = " 2 ";
    s[26] = c.title_row1;
    s[27] = c.title_col1;
    s[29] = c.free_col;
    s[30] = c.free_row;
    t.write_file("TT", sheet({}, {" 11 "}, s));
    load_core("TT");
    EXPECT_EQ(t.st.title_rows, c.title_rows);
    EXPECT_EQ(t.st.title_cols, c.title_cols);
    EXPECT_EQ(t.st.window_rows, window - c.window_less);
    EXPECT_EQ(t.st.left_col, c.left_col);
    if (c.title_rows == 0 && c.window_less == 0) {
      EXPECT_EQ(t.st.first_free_row, 1);
    }
  }
}

TEST_F(LoadTest, DamagedRecordsStoreNothingOutsideTheWorksheet) {
  // Each damaged record is followed by a sound one that must still load.
  const Lines bad[] = {
      {" 0 ", " 1 ", "V", " 1 ", "1"},
      {"-1 ", " 1 ", "V", " 1 ", "1"},
      {" 65 ", " 1 ", "V", " 1 ", "1"},
      {" 256 ", " 1 ", "V", " 1 ", "1"},
      {" 70000 ", " 1 ", "V", " 1 ", "1"},
      {" 1 ", " 0 ", "V", " 1 ", "1"},
      {" 1 ", " 257 ", "V", " 1 ", "1"},
      {" 1 ", "-32768 ", "V", " 1 ", "1"},
      {" 1 ", " 1E300 ", "V", " 1 ", "1"},
      {" 1E999 ", " 1 ", "V", " 1 ", "1"},
      {"abc", " 1 ", "V", " 1 ", "1"},
      {" 1.4 ", " 2 ", "VZZZZZZZZZZZZZZZZZZ", "\xff\xff\x01", "\xff\x01\x01"},
      {" 1 ", " 3 ", "T", std::string(1 << 20, 'x'), std::string(1 << 20, 'y')},
      {" 1 ", " 4 ", "V", std::string(1 << 20, '9'), std::string(1 << 20, '+')},
      {" 1 ", " 5 ", "V        Y", " 1 ", std::string(300, 'C')},
      {" 1 ", " 6 ", "F", " 1 ", "SUM(A1:IU9999)+((((((((((((((((((((((((((((((((((((((1"},
      {" 1 ", " 7 ", "V ~~~~~~~~~~", " 1 ", "1"},
  };
  for (const Lines& rec : bad) {
    SCOPED_TRACE(rec[0].substr(0, 20) + "/" + rec[1].substr(0, 20) + "/" + rec[2].substr(0, 20));
    ZAP(t.st);
    Lines recs = rec;
    // The sound cell B9 can be read only if the damaged record used up exactly its five lines,
    // whatever they held.
    recs.insert(recs.end(), {" 2 ", " 9 ", "T", "sound", ""});
    const std::string bytes = sheet(recs);
    t.write_file("BAD", bytes);
    // A text cut to what its cell holds, and a cell whose place lies
    // beyond the worksheet, are reported, and the load waits.
    if (rec[2] == "T" || rec[0] == " 65 " || rec[1] == " 257 ") t.type("\r");
    load_core("BAD");
    RETRIEVE(t.st, 2, 9);
    EXPECT_EQ(t.st.cell_text, "sound");
    expect_empty_outside(1, 1, 2, 9);
    // The used area must not grow either: a refused place that still moved last_col or last_row
    // would widen whatever works up to the last used cell.
    EXPECT_LE(t.st.last_col, 2);
    EXPECT_LE(t.st.last_row, 9);
    EXPECT_EQ(t.read_file("BAD"), bytes);
  }
}

TEST_F(LoadTest, SettingsOutOfRangeKeepTheirValues) {
  // 99999 is more than a 16-bit setting can hold, so each numeric setting has to keep its earlier
  // value and not a wrapped one. The options are a text and are cut to max_options.
  Lines s(31, " 99999 ");
  s[10] = std::string(5000, 'P');
  t.write_file("SR", sheet({}, {" 11 "}, s));
  const int16_t cursor_col = t.st.cursor_col;
  load_core("SR");
  const State& st = t.st;
  EXPECT_EQ(st.cursor_col, cursor_col);
  EXPECT_EQ(st.glob_decimals, 2);
  EXPECT_EQ(st.print_width, 80);
  EXPECT_EQ(st.top_row, 1);
  EXPECT_EQ(st.left_col, 0);
  EXPECT_EQ(st.title_row1, 0);
  EXPECT_EQ(st.title_rows, 0);
  EXPECT_LE(st.print_options.size(), sheetfile::max_options);
  Lines neg(31, "-5 ");
  t.write_file("SN", sheet({}, {" 11 "}, neg));
  load_core("SN");
  // st refers to the live state, so these lines see the second load, in which -5 stands for each
  // setting.
  EXPECT_EQ(st.cursor_row, 1);
  EXPECT_EQ(st.copies, 1);
  EXPECT_EQ(st.title_col1, 0);
}

TEST_F(LoadTest, RandomBytesNeverHarmTheWorksheet) {
  // A fixed start value gives the same files on each run, so a failing round can be repeated by
  // its number. The byte is taken from the higher bits because the low ones of such a generator
  // repeat after a few steps.
  uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<uint8_t>(seed >> 16);
  };
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    std::string bytes = "MOX-TAB 3.0\r\n";
    const int n = 50 + round * 40;
    for (int i = 0; i < n; ++i) {
      uint8_t b = next();
      // Lean towards line ends, digits and blanks so that records form.
      if (b < 40)
        bytes += "\r\n";
      else if (b < 120)
        bytes += static_cast<char>('0' + b % 10);
      else if (b < 140)
        bytes += ' ';
      else
        bytes += static_cast<char>(next());
    }
    ZAP(t.st);
    t.write_file("RND", bytes);
    t.keys.keys.clear();
    // Damaged input can bring up reports that wait for Enter, such as the one for a file that ends
    // too soon; without these keys the load would stop there.
    t.type("\r\r\r");
    load_core("RND");
    expect_empty_outside(1, 1, t.st.max_cols, t.st.max_rows);
    // Whatever title numbers the bytes happen to form, at least one row must be left for the
    // window.
    EXPECT_GE(t.st.title_rows, 0);
    EXPECT_GE(t.st.window_rows, 1);
    EXPECT_EQ(t.read_file("RND"), bytes);
  }
}

TEST(LoadAndSave, TypedWorksheetSavedAndLoadedThroughTheMenu) {
  TestSystem t;
  // Entries typed at the worksheet prompt, saved, and the file loaded back
  // over them with the worksheet cleared first (Z).
  t.type("12\r").key(333);
  t.type("'Total\r").key(333);
  t.type("A1*2\r");
  t.type("/SBOOK\r");
  // A asks for all cells, and Z answers the question that comes because the sheet still holds the
  // typed entries.
  t.type("/LBOOK\rAZ");
  t.start();
  ASSERT_TRUE(t.script_ended()) << t.screen();
  // MOXTAB and MOXTAB2 come from the start; each of the two commands then adds MOXTAB4 and the
  // return to MOXTAB2.
  EXPECT_EQ(t.started(), (std::vector<std::string>{"MOXTAB", "MOXTAB2", "MOXTAB4", "MOXTAB2",
                                                   "MOXTAB4", "MOXTAB2"}));
  RETRIEVE(t.st, 1, 1);
  EXPECT_EQ(t.st.cell_value, Decimal::from_int(12));
  RETRIEVE(t.st, 2, 1);
  EXPECT_EQ(t.st.cell_text, "Total");
  RETRIEVE(t.st, 3, 1);
  EXPECT_EQ(t.st.cell_type, 1);
  EXPECT_EQ(t.st.cell_value, Decimal::from_int(24));
  EXPECT_EQ(t.st.sheet_file, "BOOK");
  EXPECT_EQ(t.st.sheet_changed, 0);
  EXPECT_TRUE(t.shows("24.00")) << t.screen();
}

TEST_F(LoadTest, ExchangeExtensionsGoToTheirForms) {
  number(1, 1, "12.5");
  text(2, 1, "word");
  t.st.sheet_changed = 1;
  // The keys answer the name, the range and the direction in turn. The extension alone leads to
  // the DIF form, as the first line TABLE shows.
  run('S', "X.DIF\rALL\rR");
  ASSERT_EQ(t.started().back(), "MOXTAB2") << t.screen();
  ASSERT_TRUE(t.has_file("X.DIF"));
  EXPECT_EQ(line_at(t.read_file("X.DIF"), 0), "TABLE");
  EXPECT_EQ(t.st.sheet_file, "X.DIF");
  // An exchange file does not hold the whole worksheet, so the sheet still counts as changed after
  // it is written.
  EXPECT_EQ(t.st.sheet_changed, 1);
  ZAP(t.st);
  load("X.DIF", "A1\rR");
  ASSERT_EQ(t.started().back(), "MOXTAB2") << t.screen();
  RETRIEVE(t.st, 1, 1);
  EXPECT_EQ(t.st.cell_value, Decimal::parse("12.5"));
  RETRIEVE(t.st, 2, 1);
  EXPECT_EQ(t.st.cell_text, "word");
  EXPECT_EQ(t.st.sheet_file, "X.DIF");
  // Esc in the block dialogue starts Load again from the name, offering
  // nothing; Backspace goes back to the name with it kept.
  t.keys.keys.clear();
  run('L', "X.DIF\r", {27});
  ASSERT_TRUE(t.script_ended());
  EXPECT_EQ(t.text(t.st.entry_line, 7, 20), "/Load,              ") << t.screen();
  t.keys.keys.clear();
  run('L', "X.DIF\r", {8});
  ASSERT_TRUE(t.script_ended());
  EXPECT_EQ(t.text(t.st.entry_line, 7, 20), "/Load,X.DIF         ") << t.screen();
}

}  // namespace
}  // namespace mox::test
