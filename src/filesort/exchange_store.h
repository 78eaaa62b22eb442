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
  // on. False when the load must stop (memory full, or an error). A number
  // too large to be rounded to the worksheet's decimals raises the overflow
  // error (6).
  bool store_number(std::string_view text, const Decimal& value);
  bool store_text(std::string_view text);
  bool store_formula(std::string_view encoded, const Decimal& value);
  bool store_empty();

  // Polls the keyboard once without waiting: true when Esc or Ctrl-C came.
  bool interrupted();

  LoadEnd end() const { return end_; }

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
};

}  // namespace mox
