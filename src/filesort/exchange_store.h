// What the exchange forms share: for loads the position in the block, the
// storing of one loaded cell and the keyboard check between records; for
// saves the text of a cell as one line.
//
// A `BlockLoader` walks the block record by record and field by field.
// `store_*` set the current cell the way a loaded cell is set (no format,
// no external reference, no code), store it when its position lies inside
// the block and the worksheet, show its address as progress and move to the
// next field; fields beyond the block are read and dropped. Positions are
// counted wide, so files with more records or fields than any worksheet
// cannot wrap them round. Once a store finds the memory full or reports an
// error, every further store is refused and `end()` tells how the load
// ends.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "filesort/exchange.h"
#include "shared/decimal.h"
#include "shared/state.h"
#include "shared/text.h"

namespace mox {

// Texts longer than a cell record can hold are cut to this before they are
// handled (the store would cut them anyway).
inline constexpr size_t kLoadedTextMax = 200;

// A cell text as one line of a written file: carriage returns and line
// feeds become blanks, so no text can break the file's line structure.
std::string one_line(std::string_view text);

// Lines of a DIF or mail-merge file (code page 437 text) as they go into
// the file: UTF-8, or unchanged when `exchange_cp437` is set.
std::string file_bytes(const State& st, std::string_view text);

// The value of a number read from a file, read as numbers are read (blanks
// skipped, up to the first character that does not fit, no digits give 0);
// a number beyond the range of numbers gives the error marker, the error
// value.
Decimal file_number(std::string_view text);

// The lines of a DIF or mail-merge file. A file that is well-formed UTF-8
// and holds multi-byte sequences is decoded to code page 437, each
// character the code page lacks read as "?" and counted; any other file is
// read as code page 437 bytes. A byte order mark in front of a UTF-8 file
// is dropped. Telling the two apart takes a first pass over the whole
// file, after which it is opened again as the data file.
class ExchangeLines {
 public:
  ExchangeLines(State& st, std::string_view name);
  // The next line, decoded; false at the end of the file.
  bool next(std::string& line);
  bool at_end() { return files_.eof(no_); }
  int64_t missing() const { return missing_; }

 private:
  FileTable& files_;
  int16_t no_;
  bool utf8_ = false;
  bool first_line_ = true;
  int64_t missing_ = 0;
};

// The shape of a block being saved: its numbers of records and fields
// (none when the block's corners are the wrong way round), the cell of
// field j of record k (both from 0), and the progress shown after record k
// (the address of column 1 of the next row, or of row 1 of the next
// column).
class SavedBlock {
 public:
  explicit SavedBlock(const ExchangeBlock& block);
  int32_t records() const { return records_; }
  int32_t fields() const { return fields_; }
  int16_t col(int32_t k, int32_t j) const;
  int16_t row(int32_t k, int32_t j) const;
  void show_progress(State& st, int32_t k) const;

 private:
  ExchangeBlock block_;
  int32_t records_;
  int32_t fields_;
};

class BlockLoader {
 public:
  BlockLoader(State& st, const ExchangeBlock& block);

  // Starts the next record at its first field; false when that record lies
  // past the end of the block (the load stops).
  bool next_record();
  // True when the next field would be stored: its position lies inside the
  // block and the worksheet, and the load has not stopped. Fields that
  // would be dropped need not be translated.
  bool wants_field() const;
  // Moves to the next field without storing anything.
  void skip_field() { ++field_; }

  // Store a number, text, formula or empty cell at the position, then move
  // on. False when the load must stop (memory full, or an error). A text
  // longer than its cell record holds is stored cut, and counted.
  bool store_number(std::string_view text, const Decimal& value);
  bool store_text(std::string_view text);
  bool store_formula(std::string_view encoded, const Decimal& value);
  bool store_empty();

  // Polls the keyboard once without waiting: true when Esc or Ctrl-C came.
  bool interrupted();

  LoadEnd end() const { return end_; }
  int64_t cut_texts() const { return cut_texts_; }

 private:
  bool store(int16_t type, std::string_view text, const Decimal& value);
  // The position of the next field, and whether it has a cell.
  int32_t next_col() const;
  int32_t next_row() const;

  State& st_;
  ExchangeBlock block_;
  int32_t records_ = 0;  // records started so far
  int32_t field_ = 0;    // fields of the current record passed so far
  bool stopped_ = false;
  LoadEnd end_ = LoadEnd::finished;
  int64_t cut_texts_ = 0;
};

// The readers of the two text forms.
LoadEnd read_dif(State& st, ExchangeLines& lines, const ExchangeBlock& block, LoadCounts& counts);
LoadEnd read_mailmerge(State& st, ExchangeLines& lines, const ExchangeBlock& block,
                       LoadCounts& counts);

}  // namespace mox
