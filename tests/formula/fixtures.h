// Files and state for the external-reference and display-text tests.
//
// The database program that writes MOX-DEX files is outside this system, so
// the tests make worksheet files and databases themselves, byte by byte,
// from the file layouts: a worksheet file is a header line, five-line cell
// entries, "END", widths and settings; a database is name.HDR (pairs of
// name and width lines), name.DTA (records of 1 + the sum of the widths)
// and name.INX (per entry two key characters for every field and the
// 16-bit number of a data record, low byte first). The writers take raw
// pieces as well, so a test can make a file damaged in one chosen way.
//
// `FormulaFilesTest` gives a state on the virtual platform with a 64 x 256
// worksheet, the file numbers and month names in place, all global formats
// off and drive T: mapped to a fresh temporary directory.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "harness/put_cell.h"
#include "platform/virtual.h"
#include "shared/state.h"
#include "store/cellstore.h"
#include "store/encode.h"

namespace mox::testing_extfiles {

inline const char* kCrLf = "\r\n";

inline std::string pad(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

// ---- Worksheet files ----

// A number line as worksheet files hold it: " 5 ", "-3 ".
inline std::string number_line(long v) {
  return (v < 0 ? "-" + std::to_string(-v) : " " + std::to_string(v)) + " ";
}

struct SheetEntry {
  int col;
  int row;
  std::string type_line;  // attribute letters, the type first
  std::string value;      // line 4: the text, or the value as a number line
  std::string entry;      // line 5
};

// A whole worksheet file: header, entries, "END", one width, "END" and 31
// settings lines.
inline std::string sheet_file(const std::vector<SheetEntry>& entries,
                              const std::string& header = "MOX-TAB 3.0") {
  std::string out = header + kCrLf;
  for (const SheetEntry& e : entries) {
    out += number_line(e.col) + kCrLf + number_line(e.row) + kCrLf + e.type_line + kCrLf + e.value +
           kCrLf + e.entry + kCrLf;
  }
  out += std::string("END") + kCrLf + number_line(11) + kCrLf + "END" + kCrLf;
  for (int i = 0; i < 31; ++i) out += number_line(0) + kCrLf;
  return out;
}

// ---- Databases ----

struct DbField {
  std::string name;
  int width;
};

inline std::string hdr_file(const std::vector<DbField>& fields) {
  std::string out;
  for (const DbField& f : fields) out += f.name + kCrLf + std::to_string(f.width) + kCrLf;
  return out;
}

// One data record: each value padded or cut to its field's width, then the
// record's last byte (not part of any field).
inline std::string dta_record(const std::vector<DbField>& fields,
                              const std::vector<std::string>& values) {
  std::string out;
  for (size_t j = 0; j < fields.size(); ++j) {
    out += pad(j < values.size() ? values[j] : "", static_cast<size_t>(fields[j].width));
  }
  return out + "\r";
}

// One index entry: the first two characters of every value, then the data
// record number. `first`, when not 0, replaces the entry's first byte ("/"
// deleted, "\\" end of the index).
inline std::string inx_entry(const std::vector<DbField>& fields,
                             const std::vector<std::string>& values, int link, char first = 0) {
  std::string out;
  for (size_t j = 0; j < fields.size(); ++j) out += pad(j < values.size() ? values[j] : "", 2);
  if (first != 0) out[0] = first;
  out.push_back(static_cast<char>(link & 0xFF));
  out.push_back(static_cast<char>((link >> 8) & 0xFF));
  return out;
}

// The end-of-index entry.
inline std::string inx_end(const std::vector<DbField>& fields) {
  return inx_entry(fields, {}, 0, '\\');
}

// A database in the layout above: the records in data file order, and the
// index entries as given.
struct Database {
  std::vector<DbField> fields;
  std::vector<std::vector<std::string>> records;
  std::string index;

  std::string hdr() const { return hdr_file(fields); }
  std::string dta() const {
    std::string out;
    for (const auto& r : records) out += dta_record(fields, r);
    return out;
  }
  // Appends an index entry for data record `n` (from 1).
  Database& entry(int n, char first = 0) {
    index += inx_entry(fields, records[static_cast<size_t>(n - 1)], n, first);
    return *this;
  }
  Database& end() {
    index += inx_end(fields);
    return *this;
  }
};

// ---- External reference texts ----

inline std::string sheet_xref(const std::string& file, const std::string& cell) {
  return "C" + pad(file, 14) + cell;
}

inline std::string db_xref(const std::string& db, const std::string& key_field,
                           const std::string& key, const std::string& occurrence,
                           const std::string& result_field) {
  return "F" + pad(db, 14) + pad(key_field, 12) + pad(key, 25) + pad(occurrence, 3) +
         pad(result_field, 12);
}

// ---- The test state ----

class FormulaFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/moxformulaXXXXXX";
    const char* made = mkdtemp(tmpl);
    ASSERT_NE(made, nullptr);
    dir_ = made;
    platform.terminal = &terminal;
    platform.keys = &keys;
    platform.clock = &clock;
    platform.memory_paragraphs = 4000;
    platform.video.set_mode(80, 25);
    platform.drives['T'] = dir_;
    st.pc = &platform;
    st.files.set_platform(&platform);
    st.file_ext = 3;
    st.file_db_hdr = 4;
    st.file_db_dta = 5;
    st.file_db_inx = 6;
    st.month_names = {"January", "February", "March",     "April",   "May",      "June",
                      "July",    "August",   "September", "October", "November", "December"};
    st.max_cols = 64;
    st.max_rows = 256;
    st.keep_values = 1;
    st.screen_width = 80;
    st.status_line = 23;
    st.entry_line = 25;
    st.bracket_open = '(';
    st.bracket_close = ')';
    st.glob_decimals = 2;
    st.glob_commas = st.glob_dollar = st.glob_percent = st.glob_parens = 1;
    st.glob_bargraph = st.glob_zero_blank = 1;
    st.glob_justify = 0;
    pool_bounds(st);
    ZAP(st);
  }

  void TearDown() override {
    st.files.close_all();
    std::filesystem::remove_all(dir_);
  }

  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(dir_ + "/" + name, std::ios::binary);
    out << bytes;
  }
  void remove(const std::string& name) const { std::filesystem::remove(dir_ + "/" + name); }

  // Writes name.HDR, name.DTA and name.INX of `db`.
  void write_db(const std::string& name, const Database& db) const {
    write(name + ".HDR", db.hdr());
    write(name + ".DTA", db.dta());
    write(name + ".INX", db.index);
  }

  // Stores a cell with no format.
  void put(int16_t col, int16_t row, int16_t type, const std::string& text,
           Decimal value = Decimal()) {
    test::put_cell(st, col, row, type, text, value);
  }

  std::string dir_;
  pc::VirtualTerminal terminal;
  pc::ScriptedKeys keys;
  pc::FixedClock clock;
  pc::Platform platform;
  State st;
};

}  // namespace mox::testing_extfiles
