/*
 * Fetches the value a cell's external reference in `cell_xref` names, from another worksheet file
 * or from a database of header, data and index files, and leaves it in the current-cell fields of
 * the State. XTERNAL picks the route by the reference's first character, and every lookup that
 * ends without a value becomes the "NO DATA" error. The worksheet route opens its file and closes
 * it again on each call. The database route leaves the files and field table open in the State, so
 * later references to the same database go straight to the search.
 */
#include "formula/xternal.h"

#include <cctype>
#include <string>
#include <vector>

#include "console/error.h"
#include "shared/decimal.h"
#include "shared/files.h"
#include "shared/state.h"
#include "shared/text.h"
#include "shared/trap.h"
#include "store/encode.h"

namespace mox {

namespace {

constexpr int16_t kTypeNumber = 2;
constexpr int16_t kTypeText = 3;
constexpr int kMaxFields = 1000;
// One less than kMaxRecord, because a record is one byte longer than its fields together.
constexpr int32_t kMaxWidth = 32766;
constexpr int32_t kMaxRecord = 32767;
constexpr size_t kMaxAddress = 200;

// Columns `first` .. `first` + `count` - 1 (counted from 1) of `s`, as far
// as `s` reaches.
std::string_view columns(std::string_view s, size_t first, size_t count) {
  // substr throws when the start lies beyond the end, so a short line must give an empty view
  // here; a count that is too large is simply cut.
  if (first - 1 >= s.size()) return {};
  return s.substr(first - 1, count);
}

char upper(char c) {
  // toupper is undefined for negative values, which a plain char above 127 may have, hence the
  // cast.
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

std::string to_upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = upper(c);
  return out;
}

// The text of a number to read: blanks dropped, and the exponent letter "D"
// of the system's own exponent form read as "E".
std::string number_chars(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == 'D') c = 'E';
    if (c != ' ') out.push_back(c);
  }
  return out;
}

// The number a line or field holds, read as numbers are read from text:
// blanks ignored, reading stops at the first character that does not fit,
// no digits give 0. False when the number is beyond the range of numbers.
bool read_number(std::string_view text, Decimal& out) {
  try {
    // When parse raises a Trap the assignment never happens, so `out` keeps its old value.
    out = Decimal::parse(number_chars(text));
  } catch (const Trap&) {
    return false;
  }
  return true;
}

// As read_number, but the whole text (blanks aside) must be the number.
bool read_whole_number(std::string_view text, Decimal& out) {
  const std::string s = number_chars(text);
  if (s.empty()) return false;
  size_t used = 0;
  try {
    out = Decimal::parse(s, &used);
  } catch (const Trap&) {
    return false;
  }
  // "12X" fails here because parsing stops before the X, while read_number would take it as 12.
  return used == s.size();
}

void set_no_data(State& st) {
  st.cell_type = kTypeNumber;
  st.cell_value = Decimal::error_marker();
  st.cell_text = "NO DATA";
  st.value_error = 1;
}

void set_number(State& st, const Decimal& v, std::string text) {
  st.cell_type = kTypeNumber;
  st.cell_value = v;
  st.cell_text = std::move(text);
  st.value_error = 0;
}

void set_text(State& st, std::string_view text) {
  st.cell_type = kTypeText;
  // Clears the number as well, so that no value from an earlier result stays behind the text.
  st.cell_value = Decimal();
  st.cell_text.assign(text);
  st.value_error = 0;
}

// Closes a file when the scope ends, also when a failure is raised.
class CloseOnExit {
 public:
  CloseOnExit(FileTable& files, int16_t no) : files_(files), no_(no) {}
  ~CloseOnExit() { files_.close(no_); }
  CloseOnExit(const CloseOnExit&) = delete;
  CloseOnExit& operator=(const CloseOnExit&) = delete;

 private:
  FileTable& files_;
  int16_t no_;
};

// The target cell of a worksheet reference: the address encoded into a
// reference item. False when the address names no cell.
bool target_cell(State& st, std::string_view address, int& col, int& row) {
  // ENCODE works in place on `work_text`, so the caller's text and constant flag are set aside and
  // put back afterwards, whether or not a cell was found.
  const std::string saved_text = std::move(st.work_text);
  const int16_t saved_constant = st.is_constant;
  st.work_text.assign(address.substr(0, kMaxAddress));
  ENCODE(st);
  const size_t p = st.work_text.find(static_cast<char>(ref_mark_byte));
  // The mark and at least three bytes after it must be present before the item is taken apart.
  bool ok = p != std::string::npos && p + 4 <= st.work_text.size();
  if (ok) {
    const std::string_view item = std::string_view(st.work_text).substr(p);
    col = item_col(item);
    row = item_row(item);
    ok = col >= 1 && row >= 1;
  }
  st.work_text = saved_text;
  st.is_constant = saved_constant;
  return ok;
}

bool worksheet_reference(State& st) {
  // Column 1 holds the kind, columns 2 to 15 the file name, and the address runs from column 16 to
  // the end.
  const std::string_view xref = st.cell_xref;
  const std::string name(trim_blanks_view(columns(xref, 2, 14)));
  const std::string_view address =
      trim_blanks_view(xref.size() > 15 ? xref.substr(15) : std::string_view());
  int col = 0, row = 0;
  if (!target_cell(st, address, col, row)) return false;

  FileTable& files = st.files;
  // The file number may still be in use, so it is freed before it is opened again.
  files.close(st.file_ext);
  if (name.empty() || !file_exists(st.pc, name)) return false;
  files.open_input(st.file_ext, name);
  // Declared only after the file is open; from here on each return, and a Trap too, closes it.
  CloseOnExit closer(files, st.file_ext);

  std::string line;
  if (!files.read_line(st.file_ext, line)) return false;
  // The first line must begin with "MOX-TAB", yet a line that is exactly "MOX-TAB.MSG" is refused.
  if (line == "MOX-TAB.MSG" || line.compare(0, 7, "MOX-TAB") != 0) return false;

  const Decimal want_col = Decimal::from_int(col);
  const Decimal want_row = Decimal::from_int(row);
  std::string row_line, type_line;
  // Each cell takes five lines: column, row, type, value and one more. Three are read before the
  // comparison; on a mismatch the other two are skipped to stay in step. "END" where a column is
  // due, or the end of the file, means the cell is not there.
  for (;;) {
    if (!files.read_line(st.file_ext, line) || trim_blanks_view(line) == "END") return false;
    if (!files.read_line(st.file_ext, row_line)) return false;
    if (!files.read_line(st.file_ext, type_line)) return false;
    Decimal c, r;
    if (read_number(line, c) && read_number(row_line, r) && c == want_col && r == want_row) break;
    if (!files.read_line(st.file_ext, line) || !files.read_line(st.file_ext, line)) return false;
  }
  // A blank type means the cell holds nothing to fetch. "T" marks text, and any other letter is
  // read as a number.
  if (type_line.empty() || type_line[0] == ' ') return false;
  if (!files.read_line(st.file_ext, line)) return false;
  if (type_line[0] == 'T') {
    set_text(st, line);
    return true;
  }
  Decimal v;
  if (!read_number(line, v)) return false;
  // The cell shows the number as the file wrote it, without outer blanks, not formatted anew.
  set_number(st, v, std::string(trim_blanks_view(line)));
  return true;
}

// The field whose name equals `name` (compared in capitals); field 1 when
// none does.
int find_field(const State& st, std::string_view name) {
  const std::string want = to_upper(trim_blanks_view(name));
  // Fields are numbered from 1, as entry 0 of the table is no field. With duplicate names the
  // first one wins.
  for (int j = 1; j <= st.xdb_fields; ++j) {
    if (to_upper(st.xdb_field_name[static_cast<size_t>(j)]) == want) return j;
  }
  return 1;
}

// Where field j begins in a data record, counted from 1.
int32_t field_offset(const State& st, int j) {
  // With widths 5 and 10, field 3 begins at 1 + 5 + 10 = 16.
  int32_t off = 1;
  for (int k = 1; k < j; ++k) off += st.xdb_field_len[static_cast<size_t>(k)];
  return off;
}

// True when `name` is the open database and its description is whole (the
// field table is shared with the database loader, so it is checked rather
// than trusted).
bool database_open(const State& st, std::string_view name) {
  const size_t fields = st.xdb_fields > 0 ? static_cast<size_t>(st.xdb_fields) : 0;
  return !st.xdb_open.empty() && st.xdb_open == name && fields > 0 &&
         st.xdb_field_name.size() > fields && st.xdb_field_len.size() > fields &&
         st.files.is_open(st.file_db_inx) && st.files.is_open(st.file_db_dta);
}

// The reference has fixed columns: name 2 to 15, key field 16 to 27, key 28 to 52, occurrence 53
// to 55, result field 56 to 67. The index is searched in order; "ALL" adds up the result field of
// every match, otherwise the wanted occurrence supplies the value.
bool database_reference(State& st) {
  const std::string_view xref = st.cell_xref;
  const std::string name(trim_blanks_view(columns(xref, 2, 14)));
  const std::string_view key_field = columns(xref, 16, 12);
  std::string_view key_text = columns(xref, 28, 25);
  while (!key_text.empty() && key_text.back() == ' ') key_text.remove_suffix(1);
  // Strips quotes from both ends, however many there are. Trailing blanks went first so that a
  // closing quote is the last character; blanks inside the quotes stay part of the key.
  for (;;) {
    if (!key_text.empty() && key_text.front() == '"') {
      key_text.remove_prefix(1);
    } else if (!key_text.empty() && key_text.back() == '"') {
      key_text.remove_suffix(1);
    } else {
      break;
    }
  }
  const std::string key = to_upper(key_text);
  const std::string occurrence = to_upper(trim_blanks_view(columns(xref, 53, 3)));
  const std::string_view result_field = columns(xref, 56, 12);
  const bool all = occurrence == "ALL";
  // A blank, unreadable or out-of-range occurrence (outside 1 to 999) means the first match.
  int32_t wanted = 1;
  if (!all) {
    Decimal n;
    if (read_number(occurrence, n) && n >= Decimal::from_int(1) && n <= Decimal::from_int(999)) {
      wanted = n.to_int32();
    }
  }

  if (!database_open(st, name) && !open_database(st, name)) return false;

  const int fields = st.xdb_fields;
  const int kf = find_field(st, key_field);
  const int rf = find_field(st, result_field);
  const size_t key_off = static_cast<size_t>(field_offset(st, kf) - 1);
  const size_t res_off = static_cast<size_t>(field_offset(st, rf) - 1);
  const size_t res_len = static_cast<size_t>(st.xdb_field_len[static_cast<size_t>(rf)]);
  const std::string& res_name = st.xdb_field_name[static_cast<size_t>(rf)];
  // A name ending in "#" marks a numeric field. This decides only how a single match is stored;
  // "ALL" reads numbers from whatever field is named.
  const bool numeric = !res_name.empty() && res_name.back() == '#';

  FileTable& files = st.files;
  const int32_t index_records = files.record_count(st.file_db_inx);
  const int32_t data_records = files.record_count(st.file_db_dta);
  // An index entry holds two key characters for each field, then a two-byte record number. With 5
  // fields, the characters of field 3 are at offset 4 and the record number at offset 10, 12 bytes
  // in all.
  const size_t key_pos = static_cast<size_t>(2 * (kf - 1));
  const size_t link_pos = static_cast<size_t>(2 * fields);
  Decimal total;
  int32_t count = 0;
  for (int32_t r = 1; r <= index_records; ++r) {
    const std::string entry = files.read_record(st.file_db_inx, r);
    if (entry.size() < link_pos + 2) return false;
    // A slash in the first byte skips the entry, a backslash ends the search.
    if (entry[0] == '/') continue;
    if (entry[0] == '\\') break;
    // The two characters in the index rule out most entries without reading the data record. An
    // empty key matches every entry.
    if (!key.empty()) {
      if (upper(entry[key_pos]) != key[0]) continue;
      if (key.size() > 1 && upper(entry[key_pos + 1]) != key[1]) continue;
    }
    // Low byte first: bytes 44 and 1 give 44 + 256 = 300. The casts keep bytes above 127 from
    // turning negative.
    const int32_t link =
        static_cast<uint8_t>(entry[link_pos]) | (static_cast<uint8_t>(entry[link_pos + 1]) << 8);
    if (link < 1 || link > data_records) return false;
    const std::string data = files.read_record(st.file_db_dta, link);
    // Only the key's own length is compared, so "AB" also matches "ABLE". The length test comes
    // first because compare throws when the offset lies beyond the record.
    if (key_off + key.size() > data.size() || data.compare(key_off, key.size(), key) != 0) {
      continue;
    }
    const std::string_view field = res_off < data.size()
                                       ? std::string_view(data).substr(res_off, res_len)
                                       : std::string_view();
    if (all) {
      Decimal v;
      // A blank field adds 0, but a number out of range makes the whole sum fail.
      if (!read_number(field, v)) return false;
      total += v;
      continue;
    }
    // For occurrence 3, the first two matches are only counted.
    if (++count < wanted) continue;
    if (numeric) {
      Decimal v;
      if (!read_number(field, v)) return false;
      set_number(st, v, v.to_cell_text());
    } else {
      set_text(st, field);
    }
    return true;
  }
  // Fewer matches than wanted is a failure, whereas "ALL" without any match gives a total of 0.
  if (!all) return false;
  set_number(st, total, total.to_cell_text());
  return true;
}

}  // namespace

void close_database(State& st) {
  st.files.close(st.file_db_hdr);
  st.files.close(st.file_db_dta);
  st.files.close(st.file_db_inx);
  // The empty name is what makes database_open report false; the field table itself is left as it
  // was.
  st.xdb_open.clear();
}

bool open_database(State& st, std::string_view name) {
  close_database(st);
  // The name is copied after `xdb_open` has been cleared, so `name` must not be a view of that
  // string.
  const std::string base(name);
  if (base.empty()) return false;
  for (const char* ext : {".HDR", ".DTA", ".INX"}) {
    if (!file_exists(st.pc, base + ext)) return false;
  }
  FileTable& files = st.files;
  try {
    files.open_input(st.file_db_hdr, base + ".HDR");
    // Entry 0 is a placeholder, so that fields count from 1.
    std::vector<std::string> names{std::string()};
    std::vector<int16_t> widths{0};
    // Starts at 1 for the byte that follows the last field: widths 5 and 10 give a record of 16.
    int32_t rec_len = 1;
    std::string line, width_line;
    // The header holds two lines a field, name then width, until a blank name or the end of the
    // file.
    while (files.read_line(st.file_db_hdr, line)) {
      std::string field(trim_blanks_view(columns(line, 1, 12)));
      if (field.empty()) break;
      Decimal w;
      if (!files.read_line(st.file_db_hdr, width_line) || !read_whole_number(width_line, w) ||
          w < Decimal() || w > Decimal::from_int(kMaxWidth) ||
          static_cast<int>(names.size()) > kMaxFields) {
        close_database(st);
        return false;
      }
      const int32_t width = w.to_int32();
      rec_len += width;
      // Tested at each field while the sum is still 32 bits wide, since it is stored as an int16_t
      // later.
      if (rec_len > kMaxRecord) {
        close_database(st);
        return false;
      }
      names.push_back(std::move(field));
      widths.push_back(static_cast<int16_t>(width));
    }
    const int fields = static_cast<int>(names.size()) - 1;
    if (fields < 1) {
      close_database(st);
      return false;
    }
    // Entry 0 now takes the index record length: two bytes a field plus two for the record number.
    widths[0] = static_cast<int16_t>(2 * fields + 2);
    files.open_records(st.file_db_inx, base + ".INX", widths[0]);
    files.open_records(st.file_db_dta, base + ".DTA", rec_len);
    // The State receives the new table only after both record files have opened, and the name
    // last, so a failed open never passes for an open database.
    st.xdb_fields = static_cast<int16_t>(fields);
    st.xdb_field_name = std::move(names);
    st.xdb_field_len = std::move(widths);
    st.xdb_rec_len = static_cast<int16_t>(rec_len);
    st.xdb_open = base;
    return true;
  } catch (const Trap&) {
    // Closes whatever was opened, then passes the Trap on for XTERNAL to record.
    close_database(st);
    throw;
  }
}

void XTERNAL(State& st) {
  bool found = false;
  try {
    // Only "F" selects the database; an empty reference takes the worksheet route too.
    const bool database = !st.cell_xref.empty() && st.cell_xref[0] == 'F';
    found = database ? database_reference(st) : worksheet_reference(st);
  } catch (const Trap& trap) {
    // A Trap may come from either route, so both the worksheet file and the database are closed
    // before it is reported.
    st.files.close(st.file_ext);
    close_database(st);
    record_trap(st, trap);
    ERROR(st);
  }
  // Runs after a Trap as well, since `found` is then still false, so the cell gets "NO DATA" there
  // too.
  if (!found) set_no_data(st);
}

}  // namespace mox
