// External cells: values fetched from another worksheet file or from a
// MOX-DEX database.
//
// `XTERNAL` reads the external reference text in `cell_xref` and sets the
// current cell from it. A reference text beginning with "F" names a
// database (columns 2-15 its name without extension, 16-27 the key field,
// 28-52 the key value, 53-55 the occurrence or "ALL", 56-67 the result
// field); any other names a worksheet file (columns 2-15) and a cell
// address (from column 16).
//
// Result: a number (`cell_type` 2, `cell_value`, its text in `cell_text`)
// or a text (`cell_type` 3, `cell_text`, value 0), with `value_error` 0; or,
// when nothing is found, the number cell "NO DATA" holding the error marker
// with `value_error` 1. `cell_xref` and every other field stay as they were.
//
// Files: the worksheet file is opened as `file_ext`, read from the start
// and closed on every call. A database's three files name.HDR, name.DTA and
// name.INX are opened as `file_db_hdr`, `file_db_dta` and `file_db_inx`,
// its description is read into `xdb_fields`, `xdb_field_name`,
// `xdb_field_len` and `xdb_rec_len`, and it stays open under `xdb_open`
// until another database is asked for.
//
// Files are outside input and never trusted: a missing, truncated or
// foreign file, a header with widths or a field count no database has, or
// an index entry naming a record the data file does not hold gives "NO
// DATA"; every read is bounded by what the file holds. A failure of the
// platform (a disk error) goes to the error report and also leaves "NO
// DATA", with the database closed.
#pragma once

#include <string_view>

namespace mox {

struct State;

void XTERNAL(State& st);

// Makes `name` the open database: closes the one open before, checks that
// name.HDR, name.DTA and name.INX exist, reads the header into the field
// table and opens the index and data files for reading by record. Returns
// false, with no database open and `xdb_open` empty, when a file is missing
// or the header is unusable (no fields, more than 1000 fields, a width that
// is not a number from 0 to 32766, a data record longer than 32767 bytes, a
// name without its width). Platform failures are raised as `Trap` after the
// files are closed.
bool open_database(State& st, std::string_view name);

// Closes the three database files and empties `xdb_open`.
void close_database(State& st);

}  // namespace mox
