/*
 * Exercises XTERNAL, which resolves a reference to a cell of a worksheet file or to a field of a
 * database kept in header, data and index files. A test writes its files, puts a reference text in
 * st.cell_xref and reads the outcome from the type, value, text and error fields of the same
 * State. One State serves a whole test, so a fetch starts from what the one before it left, and
 * expectations have to follow their fetch directly. A worksheet file is closed again after its
 * fetch, while a database stays open under the name in st.xdb_open, which is why several tests
 * depend on the order of their fetches.
 */
#include "formula/xternal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "fixtures.h"
#include "shared/decimal.h"

namespace mox::testing_extfiles {
namespace {

constexpr int16_t kNumber = 2;
constexpr int16_t kText = 3;

class XternalTest : public FormulaFilesTest {
 protected:
  // The reference goes in through the state and the result comes back the same way, so a second
  // fetch overwrites the first one's outcome.
  void fetch(const std::string& xref) {
    st.cell_xref = xref;
    XTERNAL(st);
  }
  // A failed reference still leaves a numeric cell: the error marker as its value, the words NO
  // DATA as its text and value_error set. Checking all four catches a failure path that leaves
  // part of an earlier result behind.
  void expect_no_data(const std::string& what) {
    EXPECT_EQ(st.cell_type, kNumber) << what;
    EXPECT_TRUE(st.cell_value.is_error_marker()) << what;
    EXPECT_EQ(st.cell_text, "NO DATA") << what;
    EXPECT_EQ(st.value_error, 1) << what;
  }
  // Value and text are checked apart because they can be spelled differently: D4 of the test sheet
  // has the value 1.5E20 and the text 1.5D+20.
  void expect_number(const std::string& value, const std::string& text, const std::string& what) {
    EXPECT_EQ(st.cell_type, kNumber) << what;
    EXPECT_EQ(st.cell_value, Decimal::parse(value)) << what << ": " << st.cell_value.to_text();
    EXPECT_EQ(st.cell_text, text) << what;
    EXPECT_EQ(st.value_error, 0) << what;
  }
  // The value must be zero, so a number left over from an earlier fetch is noticed.
  void expect_text(const std::string& text, const std::string& what) {
    EXPECT_EQ(st.cell_type, kText) << what;
    EXPECT_EQ(st.cell_text, text) << what;
    EXPECT_TRUE(st.cell_value.is_zero()) << what;
    EXPECT_EQ(st.value_error, 0) << what;
  }

  // A worksheet with a number, a text, an exponent-form value, an empty
  // entry and a formula holding the error marker.
  void write_sheet(const std::string& name) {
    // An entry is column, row, type, value and text, so {28, 300} is AB300, since AB is 26 + 2.
    // The blanks around the values are deliberate: the cell text is expected without them.
    write(name, sheet_file({
                    {1, 1, "V", " 5 ", "5"},
                    {2, 2, "TR", "Total", ""},
                    {3, 3, "F", " 12.5 ", "A1*2.5"},
                    {4, 4, "V", " 1.5D+20 ", "1.5E20"},
                    {5, 5, " L", "", ""},
                    {6, 6, "F", "-1E-15 ", "B2"},
                    {28, 300, "V", "-7 ", "-7"},
                }));
  }

  // Names, cities and amounts, with the index in name order, one deleted
  // entry and one entry after the end of the index.
  Database people() {
    Database db;
    // The trailing # makes a field numeric: it is fetched as a number and can be totalled with
    // ALL. The other fields come back as text padded to their width, so BOSTON in the 8-wide CITY
    // has two blanks after it.
    db.fields = {{"NAME", 10}, {"CITY", 8}, {"AMOUNT#", 6}};
    db.records = {{"SMITH", "BOSTON", "10.5"},
                  {"SMALL", "DENVER", "20"},
                  {"JONES", "BOSTON", "5"},
                  {"SMYTHE", "AUSTIN", "7"},
                  {"SMART", "DALLAS", "100"}};
    // Occurrences are counted in the order of these entries, not of the records: JONES, SMITH,
    // SMALL. SMYTHE is marked deleted and SMART lies behind the end mark, so neither may be found
    // or totalled.
    db.entry(3).entry(1).entry(2).entry(4, '/').end().entry(5);
    return db;
  }
};

TEST_F(XternalTest, CellsOfAWorksheetMadeLargeWithMemory) {
  // Names of 5-digit rows exist only in a worksheet MEMORY made large.
  write("BIG.MOX", sheet_file({{1, 32767, "V", " 9 ", "9"},
                               {64, 20000, "TR", "far", ""},
                               {1, 9999, "V", " 3 ", "3"}}));
  // A9999 is the last entry in the file, so the two entries with larger rows have to be passed
  // over to reach it.
  fetch(sheet_xref("T:BIG.MOX", "A9999"));
  expect_number("3", "3", "a 4-digit row");
  st.memory_kb = 65536;
  st.max_cols = 64;
  st.max_rows = 32767;
  fetch(sheet_xref("T:BIG.MOX", "A32767"));
  expect_number("9", "9", "the last row");
  // BL is column 2 * 26 + 12 = 64, the last one under the limits set above.
  fetch(sheet_xref("T:BIG.MOX", "BL20000"));
  expect_text("far", "a two-letter column and a 5-digit row");
}

TEST_F(XternalTest, WorksheetCells) {
  write_sheet("SHEET1.MOX");
  fetch(sheet_xref("T:SHEET1.MOX", "A1"));
  expect_number("5", "5", "number");
  fetch(sheet_xref("T:SHEET1.MOX", "B2"));
  expect_text("Total", "text");
  // C3 holds a formula, and the fetched text is its stored value 12.5, not the formula A1*2.5.
  fetch(sheet_xref("T:SHEET1.MOX", "C3"));
  expect_number("12.5", "12.5", "formula value");
  fetch(sheet_xref("T:SHEET1.MOX", "D4"));
  expect_number("1.5E20", "1.5D+20", "exponent form");
  fetch(sheet_xref("T:SHEET1.MOX", "AB300"));
  expect_number("-7", "-7", "two-letter column");
  // Finding a cell that holds the error marker is a successful fetch: the marker arrives as the
  // value, but value_error stays 0, unlike in expect_no_data.
  fetch(sheet_xref("T:SHEET1.MOX", "F6"));
  EXPECT_EQ(st.value_error, 0);
  EXPECT_TRUE(st.cell_value.is_error_marker());
  EXPECT_FALSE(st.files.is_open(st.file_ext));
}

TEST_F(XternalTest, WorksheetReferencesThatFindNothing) {
  write_sheet("SHEET1.MOX");
  // This file and LOTUS.WKS both contain a well-formed A1 entry, so a NO DATA result for them
  // cannot come from a missing cell.
  write("MOXTAB.MSG", "MOX-TAB.MSG\r\n 1 \r\n 1 \r\nV\r\n 5 \r\n5\r\n");
  write("OLD.MOX", sheet_file({{1, 1, "V", " 9 ", "9"}}, "MOX-TAB 2.1"));
  write("LOTUS.WKS", sheet_file({{1, 1, "V", " 9 ", "9"}}, "LOTUS 1-2-3"));
  write("NOEND.MOX", "MOX-TAB 3.0\r\n 1 \r\n 1 \r\nV\r\n 5 \r\n5\r\n");
  // The second entry stops after its type line, without value and text. Asking for B2 hits the cut
  // in the entry wanted, asking for C3 hits it while skipping.
  write("CUT.MOX", "MOX-TAB 3.0\r\n 1 \r\n 1 \r\nV\r\n 5 \r\n5\r\n 2 \r\n 2 \r\nT\r\n");
  write("EMPTY.MOX", "");

  // These two fetches succeed on purpose: a different version in the header and a missing END line
  // do not prevent finding a cell that is there.
  fetch(sheet_xref("T:OLD.MOX", "A1"));
  expect_number("9", "9", "another version of the header");
  fetch(sheet_xref("T:NOEND.MOX", "A1"));
  expect_number("5", "5", "no END line");

  const std::pair<std::string, std::string> cases[] = {
      {"T:SHEET1.MOX", "E5"},   // an entry whose type line begins with a blank
      {"T:SHEET1.MOX", "Z99"},  // not in the file
      {"T:SHEET1.MOX", "XYZ"},  // not a cell name
      {"T:SHEET1.MOX", ""},     //
      {"T:MISSING.MOX", "A1"},  //
      {"", "A1"},               //
      {"T:MOXTAB.MSG", "A1"},   // the message file
      {"T:LOTUS.WKS", "A1"},    // another program's file
      {"T:NOEND.MOX", "B2"},    // end of file instead of END
      {"T:CUT.MOX", "B2"},      // cut inside the target's entry
      {"T:CUT.MOX", "C3"},      // cut inside an entry passed over
      {"T:EMPTY.MOX", "A1"},    //
  };
  for (const auto& [file, cell] : cases) {
    fetch(sheet_xref(file, cell));
    expect_no_data(file + " " + cell);
    // The failing paths must close the file as well, or the next fetch would start with it still
    // open.
    EXPECT_FALSE(st.files.is_open(st.file_ext));
  }
  fetch("");
  expect_no_data("empty reference text");
}

TEST_F(XternalTest, DatabaseLookups) {
  write_db("PEOPLE", people());
  struct Lookup {
    const char* key_field;
    const char* key;
    const char* occurrence;
    const char* result;
    int16_t type;
    const char* expected;
  };
  // An occurrence of 0 or nothing means the first match. An unknown key field or result field
  // falls back to the first field, so NOSUCH as the result gives the name JONES. ALL adds up the
  // matches: SM gives 10.5 + 20 = 30.5 and an empty key gives 5 + 10.5 + 20 = 35.5. With no match,
  // ALL gives 0 rather than NO DATA.
  const Lookup cases[] = {
      {"NAME", "SM", "1", "CITY", kText, "BOSTON  "},
      {"NAME", "SM", "2", "CITY", kText, "DENVER  "},
      {"NAME", "SMITH", "1", "AMOUNT#", kNumber, "10.5"},
      {"NAME", "sm", "", "CITY", kText, "BOSTON  "},
      {"NAME", "SM", "0", "CITY", kText, "BOSTON  "},
      {"NAME", "\"SMALL\"", "1", "CITY", kText, "DENVER  "},
      {"NAME", "\"\"SMALL\"\"", "1", "CITY", kText, "DENVER  "},
      {"name", "SMALL", "1", "city", kText, "DENVER  "},
      {"NAME", "S", "2", "CITY", kText, "DENVER  "},
      {"NAME", "", "1", "NAME", kText, "JONES     "},
      {"NAME", "", "3", "AMOUNT#", kNumber, "20"},
      {"CITY", "BOSTON", "2", "NAME", kText, "SMITH     "},
      {"NOSUCH", "JO", "1", "CITY", kText, "BOSTON  "},
      {"NAME", "JONES", "1", "NOSUCH", kText, "JONES     "},
      {"NAME", "SM", "ALL", "AMOUNT#", kNumber, "30.5"},
      {"NAME", "", "ALL", "AMOUNT#", kNumber, "35.5"},
      {"NAME", "ZZ", "ALL", "AMOUNT#", kNumber, "0"},
      {"CITY", "BOSTON", "all", "AMOUNT#", kNumber, "15.5"},
  };
  for (const Lookup& c : cases) {
    const std::string what =
        std::string(c.key_field) + "=" + c.key + " #" + c.occurrence + " " + c.result;
    fetch(db_xref("T:PEOPLE", c.key_field, c.key, c.occurrence, c.result));
    if (c.type == kText) {
      expect_text(c.expected, what);
    } else {
      expect_number(c.expected, c.expected, what);
    }
  }
}

TEST_F(XternalTest, DatabaseLookupsThatFindNothing) {
  write_db("PEOPLE", people());
  // An empty key matches the three live records, so its fifth occurrence does not exist either.
  const std::pair<const char*, const char*> cases[] = {
      {"SM", "3"},  // the third SM record is deleted, the fourth is past the end
      {"SMYTHE", "1"}, {"SMART", "1"}, {"ZZ", "1"}, {"", "5"},
  };
  for (const auto& [key, occurrence] : cases) {
    fetch(db_xref("T:PEOPLE", "NAME", key, occurrence, "CITY"));
    expect_no_data(std::string(key) + " #" + occurrence);
  }
  fetch(db_xref("T:NOSUCH", "NAME", "", "1", "CITY"));
  expect_no_data("missing database");
  EXPECT_EQ(st.xdb_open, "");
}

TEST_F(XternalTest, CandidatesComeFromTheIndexAndMatchesFromTheData) {
  Database db;
  db.fields = {{"CODE", 4}, {"PRICE#", 5}};
  // The prices are different powers of two, so a total tells exactly which records were counted: 3
  // can only be records 1 and 2.
  db.records = {{"AB12", "1"}, {"AB34", "2"}, {"XY12", "4"}, {"ab12", "8"}};
  // The index entry of record 3 claims the key AB; its data says XY.
  db.entry(1).entry(2);
  db.index += inx_entry(db.fields, {"AB", ""}, 3);
  db.entry(4).end();
  write_db("CODES", db);
  const std::pair<const char*, const char*> cases[] = {
      {"AB", "3"},    // records 1, 2 and 4 by the index; 4 is stored in small letters
      {"AB12", "1"},  // record 4 as stored differs from the key in capitals
      {"A", "3"},     // one character is compared on one index character
      {"XY", "0"},    // record 3 is not a candidate under its true key
  };
  // For AB the index offers all four records, but the stored data of records 3 and 4 does not
  // match, leaving 1 + 2 = 3. A record has to pass both the index and the data comparison.
  for (const auto& [key, total] : cases) {
    fetch(db_xref("T:CODES", "CODE", key, "ALL", "PRICE#"));
    expect_number(total, total, key);
  }
}

TEST_F(XternalTest, TheDatabaseStaysOpenUntilAnotherIsAskedFor) {
  write_db("PEOPLE", people());
  fetch(db_xref("T:PEOPLE", "NAME", "JONES", "1", "CITY"));
  expect_text("BOSTON  ", "first");
  EXPECT_EQ(st.xdb_open, "T:PEOPLE");
  EXPECT_EQ(st.xdb_fields, 3);
  // Fields are numbered from 1, so both lists have one more element than xdb_fields, with slot 0
  // belonging to no field.
  EXPECT_EQ(st.xdb_field_name, (std::vector<std::string>{"", "NAME", "CITY", "AMOUNT#"}));
  EXPECT_EQ(st.xdb_field_len, (std::vector<int16_t>{8, 10, 8, 6}));
  // The widths add up to 10 + 8 + 6 = 24, and a record takes one byte more.
  EXPECT_EQ(st.xdb_rec_len, 25);
  EXPECT_TRUE(st.files.is_open(st.file_db_inx));
  EXPECT_TRUE(st.files.is_open(st.file_db_dta));

  // The header is read once per opening: with it gone the open files serve.
  remove("PEOPLE.HDR");
  fetch(db_xref("T:PEOPLE", "NAME", "SMALL", "1", "CITY"));
  expect_text("DENVER  ", "still open");

  Database other;
  other.fields = {{"ID", 3}};
  other.records = {{"X1"}};
  other.entry(1).end();
  write_db("OTHER", other);
  fetch(db_xref("T:OTHER", "ID", "", "1", "ID"));
  expect_text("X1 ", "other");
  EXPECT_EQ(st.xdb_open, "T:OTHER");
  EXPECT_EQ(st.xdb_fields, 1);

  // PEOPLE has no header now: asking for it again closes OTHER and finds
  // nothing.
  fetch(db_xref("T:PEOPLE", "NAME", "SMALL", "1", "CITY"));
  expect_no_data("reopened without header");
  EXPECT_EQ(st.xdb_open, "");
  EXPECT_FALSE(st.files.is_open(st.file_db_inx));
  EXPECT_FALSE(st.files.is_open(st.file_db_dta));
  EXPECT_FALSE(st.files.is_open(st.file_db_hdr));
}

TEST_F(XternalTest, ABrokenDescriptionOfTheOpenDatabaseIsReadAgain) {
  write_db("PEOPLE", people());
  fetch(db_xref("T:PEOPLE", "NAME", "JONES", "1", "CITY"));
  // The count of 40 now disagrees with a width list of 2 elements. Using it would index past the
  // list, so the open database must be described afresh from its header before the lookup.
  st.xdb_fields = 40;
  st.xdb_field_len.resize(2);
  fetch(db_xref("T:PEOPLE", "NAME", "SMALL", "1", "AMOUNT#"));
  expect_number("20", "20", "read again");
  EXPECT_EQ(st.xdb_fields, 3);
  EXPECT_EQ(st.xdb_field_len.size(), 4u);
}

TEST_F(XternalTest, WorksheetReferencesLeaveTheDatabaseOpen) {
  write_db("PEOPLE", people());
  write_sheet("SHEET1.MOX");
  fetch(db_xref("T:PEOPLE", "NAME", "JONES", "1", "CITY"));
  // The sheet is read through st.file_ext, separate from the three database files, so nothing has
  // to be closed to make room for it.
  fetch(sheet_xref("T:SHEET1.MOX", "A1"));
  expect_number("5", "5", "sheet");
  EXPECT_EQ(st.xdb_open, "T:PEOPLE");
}

TEST_F(XternalTest, DamagedDatabasesGiveNoData) {
  const Database good = people();
  struct Damage {
    const char* what;
    std::string hdr, dta, inx;
    bool has_hdr = true, has_dta = true, has_inx = true;
  };
  std::string many_fields;
  // One field more than a thousand, each only one character wide, so the number of fields is what
  // is tested and not the record length.
  for (int i = 0; i < 1001; ++i) many_fields += "F" + std::to_string(i) + "\r\n1\r\n";
  std::string long_record;
  // A width of 20000 fits in an int16_t, but the sum of 60000 does not, so checking the widths one
  // by one is not enough.
  for (int i = 0; i < 3; ++i) long_record += "F" + std::to_string(i) + "\r\n20000\r\n";
  const std::string link_far = inx_entry(good.fields, {"SMITH"}, 99);
  const std::string link_zero = inx_entry(good.fields, {"SMITH"}, 0);
  // The data cut to 24 bytes is one byte short of a 25-byte record, so not even one whole record
  // can be read.
  const Damage cases[] = {
      {"no data file", good.hdr(), "", good.index, true, false, true},
      {"no index file", good.hdr(), good.dta(), "", true, true, false},
      {"no header file", "", good.dta(), good.index, false, true, true},
      {"empty header", "", good.dta(), good.index},
      {"name without width", "NAME\r\n10\r\nCITY\r\n", good.dta(), good.index},
      {"width not a number", "NAME\r\nten\r\n", good.dta(), good.index},
      {"negative width", "NAME\r\n-10\r\n", good.dta(), good.index},
      {"width too large", "NAME\r\n99999\r\n", good.dta(), good.index},
      {"record too long", long_record, good.dta(), good.index},
      {"too many fields", many_fields, good.dta(), good.index},
      {"index beyond the data", good.hdr(), good.dta(), link_far},
      {"index naming record 0", good.hdr(), good.dta(), link_zero},
      {"data cut short", good.hdr(), good.dta().substr(0, 24), good.index},
  };
  for (const Damage& d : cases) {
    // Files of the previous case are removed first, since a leftover would supply the very part
    // the next case leaves out.
    for (const char* ext : {".HDR", ".DTA", ".INX"}) remove(std::string("BAD") + ext);
    if (d.has_hdr) write("BAD.HDR", d.hdr);
    if (d.has_dta) write("BAD.DTA", d.dta);
    if (d.has_inx) write("BAD.INX", d.inx);
    fetch(db_xref("T:BAD", "NAME", "SMITH", "1", "CITY"));
    expect_no_data(d.what);
    // ALL must report the damage too, instead of passing off 0 or a partial sum as a total.
    fetch(db_xref("T:BAD", "NAME", "", "ALL", "AMOUNT#"));
    expect_no_data(std::string(d.what) + ", ALL");
    // The name and width lists must stay equally long even after a header is rejected halfway,
    // because they are indexed together.
    EXPECT_EQ(st.xdb_field_name.size(), st.xdb_field_len.size()) << d.what;
    if (!st.xdb_open.empty()) {
      EXPECT_EQ(st.xdb_field_name.size(), static_cast<size_t>(st.xdb_fields + 1)) << d.what;
    }
  }
}

TEST_F(XternalTest, IndexWithoutEndMarkOrWithAShortLastEntry) {
  Database db = people();
  db.index.clear();
  db.entry(3).entry(1);
  // Two bytes are less than an entry, so reading must stop there: JONES and SMITH give 5 + 10.5 =
  // 15.5, and a third occurrence is not found.
  db.index += "SM";  // a piece of an entry
  write_db("PEOPLE", db);
  fetch(db_xref("T:PEOPLE", "NAME", "", "ALL", "AMOUNT#"));
  expect_number("15.5", "15.5", "whole entries only");
  fetch(db_xref("T:PEOPLE", "NAME", "", "3", "NAME"));
  expect_no_data("no third entry");
}

TEST_F(XternalTest, NumericFieldsReadTheirText) {
  Database db;
  db.fields = {{"K", 1}, {"N#", 8}, {"T", 8}};
  // Blanks inside a number are ignored, so " 1 234.5" is 1234.5, while text that is no number and
  // an empty field count as 0. The total is therefore 1234.5 + 0 - 25 + 0 = 1209.5.
  db.records = {{"A", " 1 234.5", "12"}, {"B", "abc", "x"}, {"C", "-2.5E1", "y"}, {"D", "", ""}};
  db.entry(1).entry(2).entry(3).entry(4).end();
  write_db("NUMS", db);
  const std::pair<const char*, const char*> cases[] = {
      {"A", "1234.5"}, {"B", "0"}, {"C", "-25"}, {"D", "0"}};
  for (const auto& [key, value] : cases) {
    fetch(db_xref("T:NUMS", "K", key, "1", "N#"));
    expect_number(value, value, key);
  }
  fetch(db_xref("T:NUMS", "K", "", "ALL", "N#"));
  expect_number("1209.5", "1209.5", "total");
  // The content looks like a number, but the field name T has no #, so it stays text.
  fetch(db_xref("T:NUMS", "K", "A", "1", "T"));
  expect_text("12      ", "a text field keeps its blanks");
}

TEST_F(XternalTest, ADiskFailureIsReportedAndLeavesNoData) {
  write_db("PEOPLE", people());
  // A database is opened first, so the failure also has to clear an xdb_open that was already set.
  fetch(db_xref("T:PEOPLE", "NAME", "JONES", "1", "CITY"));
  ASSERT_EQ(st.xdb_open, "T:PEOPLE");
  // Reading this process's memory from its start fails with an I/O error
  // where the system has that file.
  std::FILE* mem = std::fopen("/proc/self/mem", "rb");
  // EOF alone could also mean an empty file; ferror is what tells a read error from a normal end.
  const bool fails = mem && std::getc(mem) == EOF && std::ferror(mem);
  if (mem) std::fclose(mem);
  if (!fails) GTEST_SKIP() << "no file here that fails to read";
  std::filesystem::create_symlink("/proc/self/mem", dir_ + "/FAILING.HDR");
  write("FAILING.DTA", "");
  write("FAILING.INX", "");
  // The error report waits for a key, so one is queued beforehand. The empty queue checked below
  // proves that the report really took it.
  keys.key(13);
  fetch(db_xref("T:FAILING", "NAME", "", "1", "NAME"));
  expect_no_data("disk failure");
  EXPECT_EQ(st.err_code, 57);
  EXPECT_TRUE(keys.keys.empty());
  EXPECT_EQ(st.xdb_open, "");
  EXPECT_FALSE(st.files.is_open(st.file_db_hdr));
}

}  // namespace
}  // namespace mox::testing_extfiles
