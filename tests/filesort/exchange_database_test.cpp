// Loading a MOX-DEX database: records in index order, deleted entries
// skipped, the end of the index, numeric and blank fields, missing files
// and the database files closed on every way out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange_fixture.h"

namespace mox::test {
namespace {

// One column of the test database: the name and the width in bytes that `header` writes out and
// `record` pads to.
struct Field {
  std::string name;
  int width;
};

// Builds the three files of a database byte by byte, so that a test decides what each holds.
// `fields` drives both the header and the record layout, and a change to it also changes the
// expected lengths, blanks and cell counts below.
class ExchangeDatabaseTest : public ExchangeTest {
 protected:
  // NAME (text, 6), AGE# (numeric, 3), TOWN (text, 5).
  std::vector<Field> fields = {{"NAME", 6}, {"AGE#", 3}, {"TOWN", 5}};

  std::string header() const {
    std::vector<std::string> lines;
    for (const Field& f : fields) {
      lines.push_back(f.name);
      // The blanks around the width check that the load reads a number such as " 6 " in spite of
      // them.
      lines.push_back(" " + std::to_string(f.width) + " ");
    }
    return crlf(lines);
  }
  // One data record: the fields padded to their widths, and the byte that
  // is not read.
  std::string record(const std::vector<std::string>& values) const {
    // Missing trailing values become blank fields. The resize also cuts a value wider than its
    // field, so a record is the same length whatever it is given: 6 + 3 + 5 and the closing byte
    // make 15.
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) {
      std::string v = i < values.size() ? values[i] : "";
      v.resize(static_cast<size_t>(fields[i].width), ' ');
      out += v;
    }
    return out + "*";
  }
  // One index entry: its first byte, the other key bytes, the record number.
  std::string entry(char first, int link) const {
    // Two key bytes for each field, then the record number, low byte first. Three fields give 6 +
    // 2 = 8 bytes, and number 5 is stored as 05 00. Record numbers count from 1.
    std::string out(2 * fields.size(), 'k');
    out[0] = first;
    out += static_cast<char>(link & 0xFF);
    out += static_cast<char>((link >> 8) & 0xFF);
    return out;
  }
  // Records and entries are joined without separators, so their place in the file follows from
  // their length alone: record 3 starts at byte 2 * 15 = 30.
  void write_database(const std::string& name, const std::vector<std::string>& records,
                      const std::vector<std::string>& index) {
    t.write_file(name + ".HDR", header());
    std::string dta;
    for (const std::string& r : records) dta += r;
    t.write_file(name + ".DTA", dta);
    std::string inx;
    for (const std::string& e : index) inx += e;
    t.write_file(name + ".INX", inx);
  }
  // The index order differs from the data order, so a load that simply read the data file through
  // would fail. The entry with "/" as its first byte is the deleted one, which leaves CARL, ANNE,
  // DORA.
  void write_people() {
    write_database("PEOPLE",
                   {record({"ANNE", " 34", "BATH"}), record({"BOB", "5", ""}),
                    record({"CARL", "", "YORK"}), record({"DORA", "71", "LEEDS"})},
                   {entry('C', 3), entry('/', 2), entry('A', 1), entry('D', 4)});
  }
  // Bypasses the dialogue, so no keys are needed; the tests of Esc and of messages run the
  // dialogue instead.
  LoadEnd load(const std::string& name, ExchangeBlock block) {
    return read_block_as(ExchangeKind::database, name, block);
  }
};

TEST_F(ExchangeDatabaseTest, RecordsInIndexOrderDeletedEntriesSkipped) {
  write_people();
  EXPECT_EQ(load("PEOPLE.HDR", {1, 1, 255, 32767, true}), LoadEnd::finished);
  // Texts and numbers keep the padding of their fields: "71" in three bytes shows as "71 ". A
  // blank numeric field becomes a number cell of value 0 with three blanks as its text.
  const std::vector<std::vector<std::string>> expected = {
      {"T:CARL  ", "N:   = 0", "T:YORK "},
      {"T:ANNE  ", "N: 34= 34", "T:BATH "},
      {"T:DORA  ", "N:71 = 71", "T:LEEDS"},
  };
  for (int16_t r = 1; r <= 3; ++r)
    for (int16_t c = 1; c <= 3; ++c) EXPECT_EQ(show(c, r), expected[r - 1][c - 1]) << c << "," << r;
  EXPECT_EQ(cells_stored(), 9);
  EXPECT_EQ(t.st.sheet_file, "PEOPLE.HDR");
  // The description stays; no database is marked open.
  EXPECT_EQ(t.st.xdb_fields, 3);
  // The sum of the widths and the unread byte: 6 + 3 + 5 + 1.
  EXPECT_EQ(t.st.xdb_rec_len, 15);
  EXPECT_EQ(t.st.xdb_field_len, (std::vector<int16_t>{8, 6, 3, 5}));
  EXPECT_EQ(t.st.xdb_field_name[2], "AGE#");
  EXPECT_TRUE(t.st.xdb_open.empty());
  EXPECT_FALSE(t.st.files.is_open(t.st.file_db_hdr));
  EXPECT_FALSE(t.st.files.is_open(t.st.file_db_dta));
  EXPECT_FALSE(t.st.files.is_open(t.st.file_db_inx));
}

TEST_F(ExchangeDatabaseTest, BlankFieldIsABlankTextCell) {
  write_database("P", {record({"", "1", ""})}, {entry('A', 1)});
  // The old text shows that a blank text field overwrites its cell, where an empty unquoted
  // mail-merge field would leave it alone.
  put_text(1, 1, "old");
  load("P.HDR", {1, 1, 255, 32767, true});
  EXPECT_EQ(show(1, 1), "T:      ");
  EXPECT_EQ(show(3, 1), "T:     ");
}

TEST_F(ExchangeDatabaseTest, BackslashEndsTheIndex) {
  // Record B stands behind the backslash entry and must not be reached, which leaves the three
  // cells of record A.
  write_database("P", {record({"A"}), record({"B"})},
                 {entry('A', 1), entry('\\', 2), entry('B', 2)});
  load("P.HDR", {1, 1, 255, 32767, true});
  EXPECT_EQ(show(1, 1), "T:A     ");
  EXPECT_EQ(cells_stored(), 3);
}

TEST_F(ExchangeDatabaseTest, ByColumnsAndFieldsBeyondTheBlockDropped) {
  write_people();
  // By columns, each record fills a column and its fields run downwards. The 2 x 2 block has no
  // room for TOWN or for DORA, the third record.
  load("PEOPLE.HDR", {2, 2, 3, 3, false});
  EXPECT_EQ(show(2, 2), "T:CARL  ");
  EXPECT_EQ(show(2, 3), "N:   = 0");
  EXPECT_EQ(show(3, 2), "T:ANNE  ");
  EXPECT_EQ(show(3, 3), "N: 34= 34");
  EXPECT_EQ(cells_stored(), 4);
}

TEST_F(ExchangeDatabaseTest, EscapeStopsTheLoadAndClosesTheDatabase) {
  write_people();
  // The two Enters answer the dialogue; Esc is then taken by the load's key poll before the first
  // record is stored, hence no cells.
  t.type(kEnter).type(kEnter).key(27);
  ASSERT_TRUE(run_load(ExchangeKind::database, "PEOPLE.HDR"));
  EXPECT_EQ(cells_stored(), 0);
  EXPECT_EQ(t.st.sheet_file, "PEOPLE.HDR");
  EXPECT_TRUE(t.st.xdb_open.empty());
  EXPECT_FALSE(t.st.files.is_open(t.st.file_db_dta));
}

TEST_F(ExchangeDatabaseTest, MissingDataOrIndexFileShowsItsMessageAndWaitsForAKey) {
  for (const char* missing : {".DTA", ".INX"}) {
    // Writing all three files again restores the one removed in the round before.
    ZAP(t.st);
    write_people();
    t.remove_file(std::string("PEOPLE") + missing);
    t.st.sheet_file = "OTHER";
    command("Load", "PEOPLE.HDR");
    // With no keys typed the dialogue stops at its first question. Each later run starts it
    // afresh, so the two Enters are typed again before the key that answers the message.
    EXPECT_FALSE(run([&] { return load_exchange(t.st, ExchangeKind::database); }, nullptr));
    t.type(kEnter).type(kEnter);
    EXPECT_FALSE(run([&] { return load_exchange(t.st, ExchangeKind::database); }, nullptr));
    EXPECT_EQ(message(), "The .DTA file or .INX file can not be found on disk for this database.");
    t.type(kEnter).type(kEnter).type("x");
    ASSERT_TRUE(run([&] { return load_exchange(t.st, ExchangeKind::database); }, nullptr));
    EXPECT_EQ(cells_stored(), 0);
    EXPECT_EQ(t.st.sheet_file, "PEOPLE.HDR");
    EXPECT_TRUE(t.st.xdb_open.empty());
  }
}

TEST_F(ExchangeDatabaseTest, AnOpenDatabaseOfExternalCellsIsClosedFirst) {
  write_people();
  write_database("OTHER", {record({"Z"})}, {entry('Z', 1)});
  // Sets up by hand the state of a database in use. Its header is open on the same file variable
  // that the load needs for PEOPLE.HDR.
  t.st.xdb_open = "OTHER";
  t.st.files.open_input(t.st.file_db_hdr, "OTHER.HDR");
  load("PEOPLE.HDR", {1, 1, 255, 32767, true});
  EXPECT_TRUE(t.st.xdb_open.empty());
  EXPECT_FALSE(t.st.files.is_open(t.st.file_db_hdr));
  EXPECT_EQ(show(1, 1), "T:CARL  ");
}

TEST_F(ExchangeDatabaseTest, EntryNamingARecordPastTheEndIsReported) {
  // Just outside records 1 and 2 on either side, and the largest number two bytes hold; 65535 is
  // stored as FF FF, which a signed 16-bit reading would turn into -1.
  for (int link : {5, 0, 65535}) {
    ZAP(t.st);
    write_database("P", {record({"A"}), record({"B"})}, {entry('A', 1), entry('B', link)});
    // The error report waits for Enter (the load's key polls would take a
    // key typed ahead).
    t.type(kEnter).type(kEnter);
    EXPECT_FALSE(run_load(ExchangeKind::database, "P.HDR")) << link;
    EXPECT_EQ(t.st.err_code, 62);
    EXPECT_EQ(message(), TestSystem::message(93));
    // The entry before the bad one was good, and its three cells stay.
    EXPECT_EQ(show(1, 1), "T:A     ");
    EXPECT_EQ(cells_stored(), 3);
    EXPECT_TRUE(t.st.xdb_open.empty());
    EXPECT_FALSE(t.st.files.is_open(t.st.file_db_inx));
  }
}

TEST_F(ExchangeDatabaseTest, HeaderWithoutFieldsLoadsNothing) {
  write_people();
  // In turn: an empty file, an empty name before a good field, a width that is no number, a name
  // without a width, and a negative width. The data and index files are in order, so the header
  // alone decides the result.
  for (const std::string& hdr : {std::string(), crlf({"", "5", "NAME", "3"}), crlf({"NAME", "x"}),
                                 crlf({"NAME"}), crlf({"NAME", "-1"})}) {
    ZAP(t.st);
    t.write_file("PEOPLE.HDR", hdr);
    EXPECT_EQ(load("PEOPLE.HDR", {1, 1, 255, 32767, true}), LoadEnd::finished);
    EXPECT_EQ(cells_stored(), 0);
    EXPECT_EQ(t.st.xdb_fields, 0);
    EXPECT_TRUE(t.st.xdb_open.empty());
  }
}

}  // namespace
}  // namespace mox::test
