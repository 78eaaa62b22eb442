// The message file: the layout of the built MOXTAB.MSG, and the reader on
// good, damaged, truncated, foreign and wrong-version files.
#include "shared/msgfile.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "shared/state.h"

namespace mox {
namespace {

namespace fs = std::filesystem;

// What a record that is absent or unused reads as.
const std::string blank_record(80, ' ');

// A file that can't be opened gives an empty string, which BuiltMessageFile relies on to notice
// that the file was not built.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void spit(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string built_file() {
  return slurp(fs::path(MOXTAB_BINARY_DIR) / "MOXTAB.MSG");
}

// Records count from 1 and are 80 bytes long, so record 4 starts at byte 240. A record that the
// file does not hold in full counts as blank, with no partial text. Callers must pass 1 or more,
// since the offset is computed unsigned.
std::string record_of(const std::string& file, int rec) {
  size_t at = static_cast<size_t>(rec - 1) * 80;
  if (at + 80 > file.size()) return blank_record;
  return file.substr(at, 80);
}

// A record: length field, flag, text; padded with blanks to 80 bytes.
std::string rec(std::string_view len, char flag, std::string_view text) {
  // Expects a length field of two characters and at most 77 of text; longer text would make the
  // string outgrow 80 bytes and shift the records joined after it.
  std::string r(80, ' ');
  r.replace(0, len.size(), len);
  r[2] = flag;
  r.replace(3, text.size(), text);
  return r;
}

// A narrow record with its second line in text positions 38-39 and 41-75.
std::string narrow_rec(std::string_view len1, char flag, std::string_view text1,
                       std::string_view len2, std::string_view text2) {
  // Text position 1 is byte 3, so position 38 is byte 40 and position 41 is byte 43. The first
  // text must stay within 37 positions or the second length field overwrites it.
  std::string r = rec(len1, flag, text1);
  r.replace(3 + 37, len2.size(), len2);
  r.replace(3 + 40, text2.size(), text2);
  return r;
}

// A well-formed file of `count` records whose messages are all blank.
std::vector<std::string> blank_file(int count = 381) {
  // Needs a count of at least 1, because the header is written into the first record. The name
  // takes bytes 0 to 10, byte 11 stays blank and the version starts at byte 12.
  std::vector<std::string> recs(static_cast<size_t>(count), blank_record);
  recs[0] = blank_record;
  recs[0].replace(0, 11, "MOX-TAB.MSG");
  recs[0].replace(12, 5, "3.0  ");
  return recs;
}

std::string join(const std::vector<std::string>& recs) {
  std::string s;
  for (const auto& r : recs) s += r;
  return s;
}

// Works on its own copy; text of blanks alone becomes empty.
std::string trim_right(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// ---------------------------------------------------------------------------
// The built file.

class BuiltMessageFile : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the tests need not handle an empty
  // file.
  void SetUp() override {
    file_ = built_file();
    ASSERT_FALSE(file_.empty()) << "MOXTAB.MSG was not built beside the executable";
  }
  std::string record(int r) const { return record_of(file_, r); }
  std::string file_;
};

TEST_F(BuiltMessageFile, HeaderNamesTheFileAndVersion) {
  EXPECT_EQ(file_.size() % 80, 0u);
  // 381 records make 30480 bytes. Messages 3 to 127 take three records each, 4 to 378, and the
  // remainder is the header and blank records.
  EXPECT_GE(file_.size() / 80, 381u);
  std::string h = record(1);
  EXPECT_EQ(h.substr(0, 11), "MOX-TAB.MSG");
  EXPECT_EQ(h.substr(12, 5), "3.0  ");
  EXPECT_EQ(check_msg_header(h), MsgCheck::ok);
}

// Every record of every message is well formed: the length field holds the
// exact length of the text (nothing printable beyond it), flags are known,
// no second line is flagged "+", and each line fits its screen.
TEST_F(BuiltMessageFile, EveryMessageIsWellFormed) {
  // Stricter than the decoder, which also takes " 7" or "7 " as 7: the built file must have two
  // digits, as in "07". Checking this first also keeps a malformed field from being reported as a
  // mere wrong length.
  auto digits = [](const std::string& r, size_t at) {
    return r[at] >= '0' && r[at] <= '9' && r[at + 1] >= '0' && r[at + 1] <= '9';
  };
  for (int n = msg_first_no; n <= msg_last_no; ++n) {
    SCOPED_TRACE("message " + std::to_string(n));
    std::string w1 = record(msg_wide_record(n));
    std::string w2 = record(msg_wide_line2_record(n));
    std::string nr = record(msg_narrow_record(n));

    ASSERT_TRUE(digits(w1, 0));
    MsgLine l1 = msg_line1(w1);
    EXPECT_GT(l1.length, 0);
    EXPECT_LE(l1.length, 75);
    // Trimmed text as long as the length field says means that the field neither cuts off text nor
    // counts trailing blanks.
    EXPECT_EQ(static_cast<int>(trim_right(l1.text).size()), l1.length);
    EXPECT_TRUE(std::string(" *+").find(w1[2]) != std::string::npos);
    // The text ends at byte 77, 3 + 75 - 1, and the last two bytes stay unused.
    EXPECT_EQ(w1.substr(78), "  ");

    if (w1[2] == '+') {
      ASSERT_TRUE(digits(w2, 0));
      EXPECT_NE(w2[2], '+');
      MsgLine l2 = msg_line1(w2);
      EXPECT_GT(l2.length, 0);
      EXPECT_EQ(static_cast<int>(trim_right(l2.text).size()), l2.length);
    } else {
      // Without "+" the second record must be wholly blank, so no stale second line can sit there
      // unnoticed.
      EXPECT_EQ(w2, blank_record);
    }

    ASSERT_TRUE(digits(nr, 0));
    MsgLine n1 = msg_line1(nr);
    EXPECT_GT(n1.length, 0);
    EXPECT_LE(n1.length, 35);
    EXPECT_EQ(static_cast<int>(trim_right(n1.text.substr(0, 37)).size()), n1.length);
    EXPECT_EQ(nr[3 + 39], ' ');  // text position 40 separates the lines
    if (nr[2] == '+') {
      ASSERT_TRUE(digits(nr, 3 + 37));
      MsgLine n2 = msg_narrow_line2(nr);
      EXPECT_GT(n2.length, 0);
      EXPECT_LE(n2.length, 35);
      EXPECT_EQ(static_cast<int>(trim_right(n2.text).size()), n2.length);
    } else {
      // From position 38 on the record must be blank, the second length field included.
      EXPECT_EQ(trim_right(nr.substr(3 + 37)), "");
    }
  }
}

TEST_F(BuiltMessageFile, RecordsOutsideTheMessagesAreBlank) {
  // Records 2 and 3 lie between the header and message 3, and 379 to 381 follow message 127.
  for (int r : {2, 3, 379, 380, 381}) EXPECT_EQ(record(r), blank_record) << "record " << r;
}

// The command menu names every command; its words start with the command
// letters on both screen widths.
TEST_F(BuiltMessageFile, MenuListsEveryCommand) {
  std::string wide = record(msg_wide_record(3)).substr(3, 75) + " " +
                     record(msg_wide_line2_record(3)).substr(3, 75);
  for (const char* word :
       {"Arrange", "Blank", "Configure", "Delete", "Edit", "Format", "Global", "Insert", "Load",
        "Print", "Quit", "Replicate", "Save", "Title", "Xternal", "Zap"})
    EXPECT_NE(wide.find(word), std::string::npos) << word;

  std::string nr = record(msg_narrow_record(3));
  std::string narrow = msg_line1(nr).text + " " + msg_narrow_line2(nr).text;
  std::set<char> initials;
  std::istringstream words(narrow);
  for (std::string w; words >> w;) initials.insert(w[0]);
  for (char c : std::string("ABCDEFGILPQRSTXZ")) EXPECT_EQ(initials.count(c), 1u) << c;
}

// Uses that constrain a text's shape.
TEST_F(BuiltMessageFile, TextsFitTheirPlaces) {
  // Memory full shares the status line with the cell description, which
  // continues at column 20.
  EXPECT_LE(msg_line1(record(msg_wide_record(17))).length, 14);
  EXPECT_LE(msg_line1(record(msg_narrow_record(17))).length, 14);
  // The pitch question shows the printer's name on the second line.
  EXPECT_NE(record(msg_wide_record(18))[2], '+');
  EXPECT_NE(record(msg_narrow_record(18))[2], '+');
}

// Errors and refusals show in the cursor colour on wide screens.
TEST_F(BuiltMessageFile, ErrorsAreFlagged) {
  // A record has a single flag, so "*" here also means that the message is one line on wide
  // screens, as "+" would be needed to announce a second. The narrow records are not checked.
  for (int n : {4,  17, 19, 20, 21, 22, 23, 25, 26,  27,  28,  30,  56,  72,  73,  82, 90,
                91, 92, 93, 94, 95, 96, 98, 99, 100, 108, 111, 113, 117, 118, 119, 127})
    EXPECT_EQ(record(msg_wide_record(n))[2], '*') << "message " << n;
}

// ---------------------------------------------------------------------------
// The generator refuses a faulty source and then writes nothing.

class MsgGenerator : public ::testing::Test {
 protected:
  void SetUp() override {
    // Named after the test, so that tests of this fixture do not share a directory. Removing it
    // first clears what an aborted run left behind.
    dir_ = fs::temp_directory_path() /
           ("moxmsggen_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A valid source: every message one line on both widths.
  static std::string valid_source() {
    std::string s = "# test source\n";
    // In the source "-" stands for the blank flag, since a blank itself could not be told from a
    // missing flag; the generator writes it to the record as ' '.
    for (int n = msg_first_no; n <= msg_last_no; ++n)
      s += "@ " + std::to_string(n) + "\nW1 - Message " + std::to_string(n) + "\nN1 - Msg " +
           std::to_string(n) + "\n";
    return s;
  }
  // Changes the first match only. A pattern that is not found fails the test, since otherwise a
  // case would silently run on the unchanged source.
  static std::string replace(std::string s, const std::string& from, const std::string& to) {
    size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
  }
  // Runs the generator; true when it succeeded and wrote the output.
  bool generate(const std::string& source) {
    spit(dir_ / "in.msgs", source);
    fs::path out = dir_ / "OUT.MSG";
    // Without this, output of an earlier case would look as if this run had written it.
    fs::remove(out);
    // Quotes keep paths with blanks whole. Error output goes to err.txt, which
    // RefusesFaultySources shows when a case goes wrong.
    std::string cmd = std::string("\"") + MOXTAB_BINARY_DIR + "/messages/moxtab_msggen\" \"" +
                      (dir_ / "in.msgs").string() + "\" \"" + out.string() + "\" 2>\"" +
                      (dir_ / "err.txt").string() + "\"";
    int rc = std::system(cmd.c_str());
    bool written = fs::exists(out);
    // Success must leave a file and failure must leave none, so either mismatch is reported even
    // where the caller expects a refusal.
    EXPECT_EQ(rc == 0, written) << "exit status and output disagree";
    return rc == 0 && written;
  }
  fs::path dir_;
};

TEST_F(MsgGenerator, WritesTheLayoutForAValidSource) {
  std::string src = valid_source();
  // Gives message 40 two lines on both widths. The wide second line has its own flag, while N2
  // takes none, because a narrow record has only one flag byte.
  src = replace(src, "W1 - Message 40\n", "W1 + Message 40\nW2 * Second 40\n");
  src = replace(src, "N1 - Msg 40\n", "N1 + Msg 40\nN2 Two 40\n");
  ASSERT_TRUE(generate(src));
  std::string f = slurp(dir_ / "OUT.MSG");
  // The file is filled up to 381 records although the last message ends at record 378.
  ASSERT_EQ(f.size(), 381u * 80);
  EXPECT_EQ(check_msg_header(record_of(f, 1)), MsgCheck::ok);
  // "Message 3" has 9 characters, written as "09" with a leading zero.
  EXPECT_EQ(record_of(f, msg_wide_record(3)), rec("09", ' ', "Message 3"));
  EXPECT_EQ(record_of(f, msg_wide_line2_record(3)), blank_record);
  EXPECT_EQ(record_of(f, msg_narrow_record(127)), rec("07", ' ', "Msg 127"));
  // The wide second line goes to a record of its own, with its own length and flag; the narrow one
  // goes into the same record as its first line.
  EXPECT_EQ(record_of(f, msg_wide_record(40)), rec("10", '+', "Message 40"));
  EXPECT_EQ(record_of(f, msg_wide_line2_record(40)), rec("09", '*', "Second 40"));
  EXPECT_EQ(record_of(f, msg_narrow_record(40)), narrow_rec("06", '+', "Msg 40", "06", "Two 40"));
}

TEST_F(MsgGenerator, RefusesFaultySources) {
  const std::string ok = valid_source();
  // The widest text allowed on each screen; the cases that add one more letter must be refused.
  const std::string w75(75, 'w'), n35(35, 'n');
  struct Case {
    const char* what;
    std::string source;
    bool accepted;
  };
  // Each faulty source differs from the valid one in one place. The valid source comes first: if
  // it were refused, the refusals below would prove nothing about their changes.
  const std::vector<Case> cases = {
      {"the valid source", ok, true},
      {"widest lines",
       replace(replace(ok, "W1 - Message 9\n", "W1 - " + w75 + "\n"), "N1 - Msg 9\n",
               "N1 - " + n35 + "\n"),
       true},
      {"a message missing", replace(ok, "@ 64\nW1 - Message 64\nN1 - Msg 64\n", ""), false},
      {"a number twice", ok + "@ 64\nW1 - Again\nN1 - Again\n", false},
      {"number 2", ok + "@ 2\nW1 - Two\nN1 - Two\n", false},
      {"number 128", ok + "@ 128\nW1 - Big\nN1 - Big\n", false},
      {"wide line too long", replace(ok, "W1 - Message 9\n", "W1 - " + w75 + "w\n"), false},
      {"narrow line too long", replace(ok, "N1 - Msg 9\n", "N1 - " + n35 + "n\n"), false},
      {"narrow line 2 too long", replace(ok, "N1 - Msg 9\n", "N1 + Msg 9\nN2 " + n35 + "n\n"),
       false},
      {"second line flagged +", replace(ok, "W1 - Message 9\n", "W1 + Message 9\nW2 + Again\n"),
       false},
      {"+ without a second line", replace(ok, "W1 - Message 9\n", "W1 + Message 9\n"), false},
      {"second line without +", replace(ok, "W1 - Message 9\n", "W1 - Message 9\nW2 - Line 2\n"),
       false},
      {"narrow + without a second line", replace(ok, "N1 - Msg 9\n", "N1 + Msg 9\n"), false},
      {"narrow second line without +", replace(ok, "N1 - Msg 9\n", "N1 - Msg 9\nN2 Line 2\n"),
       false},
      {"no flag", replace(ok, "W1 - Message 9\n", "W1 Message 9\n"), false},
      {"empty text", replace(ok, "W1 - Message 9\n", "W1 -\n"), false},
      {"wide line 1 missing", replace(ok, "W1 - Message 9\n", ""), false},
      {"narrow line missing", replace(ok, "N1 - Msg 9\n", ""), false},
      {"a line given twice", replace(ok, "N1 - Msg 9\n", "N1 - Msg 9\nN1 - Msg 9\n"), false},
      {"not plain ASCII", replace(ok, "W1 - Message 9\n", "W1 - Caf\xc3\xa9\n"), false},
      {"unknown tag", replace(ok, "N1 - Msg 9\n", "N1 - Msg 9\nX1 - What\n"), false},
      {"text before any message", "W1 - Stray\n" + ok, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(generate(c.source), c.accepted) << slurp(dir_ / "err.txt");
  }
}

// ---------------------------------------------------------------------------
// The reader.

class MsgReader : public ::testing::Test {
 protected:
  // The message file is looked for in the current directory and in exe_dir, so the test moves into
  // "here" and keeps "installed" apart. exe_dir is not set here; tests that need the installed
  // copy set it themselves.
  void SetUp() override {
    old_ = fs::current_path();
    dir_ = fs::temp_directory_path() /
           ("moxmsg_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "here");
    fs::create_directories(dir_ / "installed");
    fs::current_path(dir_ / "here");
    st_ = std::make_unique<State>();
    st_->pc = &platform_;
    // The file number under which the message file is opened; the tests ask the table about number
    // 2.
    st_->msg_file = 2;
    st_->files.set_platform(&platform_);
  }
  // Closes the message file and leaves the directory before deleting it.
  void TearDown() override {
    st_->files.close_all();
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  void write_here(const std::string& bytes) { spit(dir_ / "here" / "MOXTAB.MSG", bytes); }
  MsgCheck open() { return open_message_file(*st_); }

  fs::path old_, dir_;
  // Declared before st_, which holds its address, so that the State is destroyed first.
  pc::Platform platform_;
  std::unique_ptr<State> st_;
};

TEST_F(MsgReader, OpensTheBuiltFileAndReadsItsRecords) {
  std::string file = built_file();
  write_here(file);
  ASSERT_EQ(open(), MsgCheck::ok);
  EXPECT_TRUE(st_->files.is_open(2));
  for (int r : {1, 4, 5, 6, 100, 378, 381}) EXPECT_EQ(read_msg_record(*st_, r), record_of(file, r));
  // Numbers outside the file give a blank record in both directions. The file table by itself
  // traps on record 0, so read_msg_record must not let that trap through.
  EXPECT_EQ(read_msg_record(*st_, 382), blank_record);
  EXPECT_EQ(read_msg_record(*st_, 100000), blank_record);
  EXPECT_EQ(read_msg_record(*st_, 0), blank_record);
  EXPECT_EQ(read_msg_record(*st_, -3), blank_record);

  MsgView wide = read_message(*st_, 3, 80);
  EXPECT_TRUE(wide.two_lines);
  EXPECT_EQ(wide.line1.text, record_of(file, 4).substr(3, 75));
  EXPECT_EQ(wide.line2.text, record_of(file, 5).substr(3, 75));
  MsgView narrow = read_message(*st_, 3, 40);
  EXPECT_TRUE(narrow.two_lines);
  EXPECT_EQ(narrow.line1.text, record_of(file, 6).substr(3, 75));
  // The narrow second line starts at byte 43, 3 + 40, and is 35 characters long, against 75 for a
  // wide one.
  EXPECT_EQ(narrow.line2.text, record_of(file, 6).substr(43, 35));
}

TEST_F(MsgReader, FallsBackToTheInstalledCopy) {
  spit(dir_ / "installed" / "MOXTAB.MSG", join(blank_file()));
  // With only the installed copy present and exe_dir not set, nothing is found; the same call
  // succeeds once the directory is known.
  EXPECT_EQ(open(), MsgCheck::missing_or_damaged);
  platform_.exe_dir = (dir_ / "installed").string();
  EXPECT_EQ(open(), MsgCheck::ok);
  EXPECT_EQ(fs::path(st_->files.path(2)).parent_path(), dir_ / "installed");
}

TEST_F(MsgReader, TheCopyInTheCurrentDirectoryComesFirst) {
  spit(dir_ / "installed" / "MOXTAB.MSG", join(blank_file()));
  platform_.exe_dir = (dir_ / "installed").string();
  std::vector<std::string> recs = blank_file();
  // The installed copy is good, yet the result must be wrong_version: the first file found
  // decides, and the search does not go on to a better one.
  recs[0].replace(12, 3, "2.0");
  write_here(join(recs));
  EXPECT_EQ(open(), MsgCheck::wrong_version);
}

TEST_F(MsgReader, ReopeningAfterAnErrorWorks) {
  write_here(join(blank_file()));
  ASSERT_EQ(open(), MsgCheck::ok);
  st_->files.close(2);
  EXPECT_EQ(open(), MsgCheck::ok);
  // Opening again under the same number must not fail because the number is in use.
  EXPECT_EQ(open(), MsgCheck::ok);  // open while already open
  EXPECT_TRUE(st_->files.is_open(2));
}

struct BadFile {
  const char* what;
  std::string bytes;
  MsgCheck expected;
};

std::string with_header(std::string_view rec1, int records = 381) {
  std::vector<std::string> recs = blank_file(records);
  // The header text must be no longer than 80 characters, as the unsigned difference would
  // otherwise wrap to a huge count.
  recs[0] = std::string(rec1) + std::string(80 - rec1.size(), ' ');
  return join(recs);
}

TEST_F(MsgReader, DamagedForeignAndOtherVersionsAreRefused) {
  // Message 127 ends at record 378, so 378 whole records are enough and 377 are not; one byte less
  // than 378 * 80 also fails. In the header, the name at bytes 0 to 10 is compared first, and only
  // then do bytes 12 to 14 decide the version. "MOX-TAB.MSG  3.0" has " 3." there, so it is the
  // right file with a wrong version.
  const std::vector<BadFile> cases = {
      {"empty file", "", MsgCheck::missing_or_damaged},
      {"header only", join(blank_file(1)), MsgCheck::missing_or_damaged},
      {"one record short", join(blank_file(377)), MsgCheck::missing_or_damaged},
      {"exactly complete", join(blank_file(378)), MsgCheck::ok},
      {"last record cut short", join(blank_file(378)).substr(0, 378 * 80 - 1),
       MsgCheck::missing_or_damaged},
      {"worksheet file", with_header("MOX-TAB 3.0"), MsgCheck::missing_or_damaged},
      {"name in lower case", with_header("mox-tab.msg 3.0"), MsgCheck::missing_or_damaged},
      {"another name", with_header("MOX-DEX.MSG 3.0"), MsgCheck::missing_or_damaged},
      {"name and wrong version", with_header("MOX-TAB.MSG 2.1"), MsgCheck::wrong_version},
      {"name and no version", with_header("MOX-TAB.MSG"), MsgCheck::wrong_version},
      {"version shifted", with_header("MOX-TAB.MSG  3.0"), MsgCheck::wrong_version},
      {"byte 12 and bytes past 15 are free", with_header("MOX-TAB.MSGx3.0xxQQ"), MsgCheck::ok},
      {"binary noise", std::string(381 * 80, '\xff'), MsgCheck::missing_or_damaged},
      {"record 1 of zero bytes", std::string(381 * 80, '\0'), MsgCheck::missing_or_damaged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_here(c.bytes);
    EXPECT_EQ(open(), c.expected);
    // A refused file must not stay open, or later reads would take text from it.
    EXPECT_EQ(st_->files.is_open(2), c.expected == MsgCheck::ok);
    // Closes an accepted file before the next case overwrites it on disk.
    st_->files.close_all();
  }
}

TEST_F(MsgReader, MissingEverywhere) {
  platform_.exe_dir = (dir_ / "installed").string();
  EXPECT_EQ(open(), MsgCheck::missing_or_damaged);
  EXPECT_FALSE(st_->files.is_open(2));
  // A directory of that name is not a message file.
  fs::create_directories(dir_ / "here" / "MOXTAB.MSG");
  // Opening a directory by this name must give the same result as finding no file.
  EXPECT_EQ(open(), MsgCheck::missing_or_damaged);
}

// Messages can be asked for before a file is open or after opening failed; both calls must then
// return blank text and not trap.
TEST_F(MsgReader, NothingOpenReadsBlank) {
  EXPECT_EQ(read_msg_record(*st_, 1), blank_record);
  MsgView v = read_message(*st_, 5, 80);
  EXPECT_EQ(v.line1.length, 0);
  EXPECT_EQ(v.line1.text, std::string(75, ' '));
  EXPECT_FALSE(v.two_lines);
}

// Message numbers outside the file, or that are not messages, read as blank
// one-line messages.
TEST_F(MsgReader, NumbersBeyondTheFileReadBlank) {
  write_here(join(blank_file()));
  ASSERT_EQ(open(), MsgCheck::ok);
  // Message 3 starts at record 4 and each message takes three, so message 2 would fall on records
  // 1 to 3 and show the header. Three times INT_MAX / 3 still fits an int, while three times the
  // next number overflows, so the range has to be checked before the record number is computed.
  for (int n : {0, 1, 2, -1, 128, 200, 5000, INT_MAX / 3, INT_MAX / 3 + 1, INT_MAX, INT_MIN}) {
    for (int width : {80, 40}) {
      SCOPED_TRACE("message " + std::to_string(n) + " width " + std::to_string(width));
      MsgView v = read_message(*st_, n, width);
      EXPECT_EQ(v.line1.length, 0);
      EXPECT_EQ(v.line1.flag, ' ');
      EXPECT_EQ(v.line1.text, std::string(75, ' '));
      EXPECT_FALSE(v.two_lines);
    }
  }
}

// A message whose second-line record is itself flagged "+" shows two lines
// and no more; the wide record is chosen from 79 columns up.
TEST_F(MsgReader, SecondLinesNeverAskForMore) {
  std::vector<std::string> recs = blank_file();
  // Records count from 1 and the vector from 0, hence the - 1.
  recs[msg_wide_record(10) - 1] = rec("05", '+', "First");
  recs[msg_wide_line2_record(10) - 1] = rec("06", '+', "Second");
  recs[msg_narrow_record(10) - 1] = narrow_rec("03", '+', "One", "03", "Two");
  recs[msg_wide_record(11) - 1] = rec("04", '+', "Head");
  recs[msg_wide_line2_record(11) - 1] = rec("05", '*', "Alarm");
  write_here(join(recs));
  ASSERT_EQ(open(), MsgCheck::ok);

  // 79 is the smallest width that takes the wide records; 78 below takes the narrow one.
  MsgView w = read_message(*st_, 10, 79);
  EXPECT_TRUE(w.two_lines);
  EXPECT_EQ(w.line1.flag, '+');
  // Left in place, "+" would promise a third line that the file has no room for.
  EXPECT_EQ(w.line2.flag, ' ');
  EXPECT_EQ(w.line2.length, 6);
  EXPECT_EQ(trim_right(w.line2.text), "Second");

  MsgView n = read_message(*st_, 10, 78);
  EXPECT_TRUE(n.two_lines);
  // Cut at 37, because the decoded text goes on with the second line's length field and text.
  EXPECT_EQ(trim_right(n.line1.text.substr(0, 37)), "One");
  EXPECT_EQ(n.line2.length, 3);
  EXPECT_EQ(n.line2.flag, ' ');
  EXPECT_EQ(n.line2.text, "Two" + std::string(32, ' '));

  // A second wide line may still be shown in the cursor colour.
  EXPECT_EQ(read_message(*st_, 11, 80).line2.flag, '*');
}

// ---------------------------------------------------------------------------
// Decoding single records.

struct LineCase {
  const char* what;
  std::string record;
  int length;
  char flag;
  std::string text;  // the text before its trailing blanks
};

TEST(MsgDecode, Line1Fields) {
  // A length field counts only if it holds digits and blanks with at least one digit; "1x" and
  // "-5" give 0, not 1 or 5. The length is not limited to the text: "99" stays 99 beside 75
  // characters, so code that uses it as a count must limit it itself. Unknown flags become blank,
  // and a short record is read as if filled up with blanks.
  const std::vector<LineCase> cases = {
      {"plain", rec("12", ' ', "Hello there!"), 12, ' ', "Hello there!"},
      {"error flag", rec("05", '*', "Error"), 5, '*', "Error"},
      {"second line follows", rec("04", '+', "Menu"), 4, '+', "Menu"},
      {"blank length", rec("  ", ' ', "Text"), 0, ' ', "Text"},
      {"leading blank", rec(" 7", ' ', "Seven!!"), 7, ' ', "Seven!!"},
      {"trailing blank", rec("7 ", ' ', "Seven!!"), 7, ' ', "Seven!!"},
      {"letters", rec("AB", ' ', "Text"), 0, ' ', "Text"},
      {"digit and letter", rec("1x", ' ', "Text"), 0, ' ', "Text"},
      {"minus sign", rec("-5", ' ', "Text"), 0, ' ', "Text"},
      {"longer than the screen", rec("99", ' ', std::string(75, 'x')), 99, ' ',
       std::string(75, 'x')},
      {"unknown flag", rec("03", '#', "abc"), 3, ' ', "abc"},
      {"empty record", "", 0, ' ', ""},
      {"cut after the length", "12", 12, ' ', ""},
      {"cut inside the text", "05*ab", 5, '*', "ab"},
      {"control bytes", std::string("\x01\x02\x03text"), 0, ' ', "text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MsgLine l = msg_line1(c.record);
    EXPECT_EQ(l.length, c.length);
    EXPECT_EQ(l.flag, c.flag);
    // Fatal, because the text must be 75 characters whatever the record's size; callers can then
    // cut it without checking.
    ASSERT_EQ(l.text.size(), 75u);
    EXPECT_EQ(trim_right(l.text), c.text);
  }
}

TEST(MsgDecode, WideSecondLineDropsThePlusFlag) {
  EXPECT_EQ(msg_wide_line2(rec("04", '+', "Loop")).flag, ' ');
  // Only "+" is dropped; "*" still has a use on a second line, as it chooses the colour.
  EXPECT_EQ(msg_wide_line2(rec("04", '*', "Warn")).flag, '*');
  EXPECT_EQ(msg_wide_line2(rec("04", '+', "Loop")).length, 4);
}

TEST(MsgDecode, NarrowSecondLine) {
  std::string r = narrow_rec("03", '+', "One", "12", "Second line.");
  MsgLine l2 = msg_narrow_line2(r);
  EXPECT_EQ(l2.length, 12);
  EXPECT_EQ(l2.flag, ' ');
  EXPECT_EQ(l2.text, "Second line." + std::string(23, ' '));
  // Line 1 keeps its own length; line 2 stays out of its first 37 places.
  EXPECT_EQ(msg_line1(r).length, 3);
  EXPECT_EQ(trim_right(msg_line1(r).text.substr(0, 37)), "One");

  EXPECT_EQ(msg_narrow_line2(narrow_rec("03", '+', "One", "x9", "Bad")).length, 0);
  // Of 48 bytes, the text from byte 43 on keeps five characters, "Secon", and the rest is filled
  // with blanks up to 35. The length stays 12, as read from bytes 40 and 41, although less text is
  // left.
  MsgLine cut = msg_narrow_line2(r.substr(0, 48));
  EXPECT_EQ(cut.length, 12);
  EXPECT_EQ(cut.text, "Secon" + std::string(30, ' '));
  MsgLine none = msg_narrow_line2("");
  EXPECT_EQ(none.length, 0);
  EXPECT_EQ(none.text, std::string(35, ' '));
}

}  // namespace
}  // namespace mox
